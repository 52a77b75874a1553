// Reference versions of the format layer, written as directly as the
// definitions read: rounding to a binary format on the reference
// primitives, the IEEE single, double and quad decoders that clear the
// record and fill it field by field, reading an MPFR number through a
// second MPFR value and an mpz export, reading decimal text through a
// heap-allocated MPFR value, and the bit-at-a-time long division that
// yields a decimal digit.  Each has the contract of the fast function of
// the same name and must agree with it bit for bit.
#ifndef REAL_TESTS_REFERENCE_FORMATS_H
#define REAL_TESTS_REFERENCE_FORMATS_H

#include <mpfr.h>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/formats/codecs.h"
#include "real/src/rounding/rounding.h"
#include "real/src/text/text.h"

namespace ref {

// The pieces of the rounding.
void underflow_to_zero(const real_format *fmt, real_value *r);
// Whether any significand bit below bit N is set.
bool any_bit_below(const real_value *r, unsigned int n);
// Rounds R to nearest at bit NP2, ties to even; false when the carry took
// the exponent past EMAX2 and R became an infinity.
bool round_to_nearest_even(real_value *r, unsigned int np2, int emax2);
void round_normal_for_format(const real_format *fmt, real_value *r);

// Whether the reference rounding models the binary format FMT: values past
// the range are infinities, and the format has a sign, a zero, IEEE NaNs and
// a full top binade.  The accelerator formats with other rules
// (float8_e4m3fn, FNUZ, E8M0, FP6, FP4) are checked against a peer library
// instead (tests/peer).
inline bool models_format(const real_format *fmt) {
  return fmt->b == 2 && fmt->overflow == real_overflow::infinity &&
         fmt->has_sign && fmt->has_zero && fmt->max_sig_gap == 0 &&
         fmt->nan_encoding == real_nan_encoding::ieee;
}

// round_for_format for binary values of any class (not decimal ones).
void round_for_format(const real_format *fmt, real_value *r);
// real_convert to the binary format FMT: rounding, then a subnormal's
// shifted form normalized.
void real_convert(real_value *r, const real_format *fmt, const real_value *a);

// The pieces of the decoders.
void start_decoded(real_value *r, real_value_class cl, int sign);
void decode_zero(const real_format *fmt, real_value *r, int sign);
bool nan_is_signalling(const real_format *fmt, bool msb);

// The IEEE decoders, as the descriptors' decode functions.
void decode_ieee_single(const real_format *fmt, real_value *r, const long *buf);
void decode_ieee_double(const real_format *fmt, real_value *r, const long *buf);
void decode_ieee_quad(const real_format *fmt, real_value *r, const long *buf);
void decode_ieee_half(const real_format *fmt, real_value *r, const long *buf);

// The image of R, a value rounded to FMT, when FMT is written by the IEEE
// half, single or double codec and R is a binary normal value (a subnormal
// in its shifted form included), put together bit by bit under the
// word-order option; says whether it wrote it.
bool encode_ieee_word(const real_format *fmt, long *buf, const real_value *r);

// real_from_mpfr.
void real_from_mpfr(real_value *r, mpfr_srcptr m, mpfr_rnd_t rnd);
// Decimal digit text that begins with a digit and whose exponent fits a
// long, read as real_from_string reads it; returns as real_from_string does.
int read_decimal(real_value *r, const char *str);
// rtd_divmod: one decimal digit of NUM / DEN, NUM left as the remainder.
unsigned long rtd_divmod(real_value *num, real_value *den);

}  // namespace ref

#endif
