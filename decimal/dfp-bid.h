// Private glue of the decimal module: Intel's decimal library in its variant
// with arguments and results by value and the rounding mode and status flags
// passed to every call, and the way a decimal real_value holds its value.
#ifndef REAL_HOST_DFP_BID_H
#define REAL_HOST_DFP_BID_H

#define DECIMAL_CALL_BY_REFERENCE 0
#define DECIMAL_GLOBAL_ROUNDING 0
#define DECIMAL_GLOBAL_EXCEPTION_FLAGS 0
#include <bid_conf.h>
#include <bid_functions.h>
#include <gmp.h>

#include <cstdint>
#include <string>

#include "real/real.h"
#include "real/rounding.h"

// A decimal real_value holds a decimal128 value in the BID encoding in
// sig[0] (least significant 32 bits) to sig[3].  sig[4] is zero except for a
// value read from text of more than 34 digits, where it tells how the
// dropped digits compare with half a unit of the last kept one.  The
// exponent is zero except after real_ldexp, which scales a value by writing
// its exponent field: a normal decimal value is its decimal128 number times
// 2^exponent, and every entry point applies that scale first.
// Its cl, sign and signalling agree with that value.
typedef BID_UINT128 dfp128;

// How the digits dropped from a long text compare with half a unit of the
// last kept digit, as sig[4] holds it.
enum text_tail { TAIL_NONE, TAIL_BELOW_HALF, TAIL_HALF, TAIL_ABOVE_HALF };

// The three interchange formats by their number of image bits.
enum dfp_width { DFP_32, DFP_64, DFP_128 };

// The decimal128 value of R.  A binary R is converted, correctly rounded to
// decimal128; for a decimal R the header decides class and sign, since
// callers such as real_copysign edit only the header.
dfp128 dfp_value_of(const real_value *r);

// Makes R the decimal value X.
void dfp_set_value(real_value *r, dfp128 x);

// The width of the decimal format FMT.
dfp_width dfp_width_of_format(const real_format *fmt);

// The value of R (binary or decimal) rounded once to W, held in decimal128.
dfp128 dfp_value_in_width(const real_value *r, dfp_width w);

// Between decimal128 and the narrower widths; NaNs keep their signalling
// state and their payload (zero when it does not fit), and a narrowing of
// a number rounds to nearest, ties to even.
uint32_t dfp_narrow_to_32(dfp128 x);
uint64_t dfp_narrow_to_64(dfp128 x);
dfp128 dfp_widen_32(uint32_t y);
dfp128 dfp_widen_64(uint64_t y);

// Sign, coefficient (high and low 64 bits) and exponent of a finite X.  A
// non-canonical coefficient reads as zero.
void dfp_finite_parts(dfp128 x, bool *sign, uint64_t *coeff_hi,
                      uint64_t *coeff_lo, int *exp);

// R = the value of the hexadecimal text S (just after its "0x"): hexadecimal
// digits with an optional point and an optional binary exponent "p[+-]d",
// read exactly, as a decimal record that rounds once to any width; negated
// when SIGN.  Text without digits reads as zero.
void decimal_read_hexadecimal(real_value *r, bool sign, const char *s);

// The decimal digits of M * 2^E (M > 0), exactly: M << E for E >= 0, else
// M * 5^-E, whose digits stand for the number times 10^E.  *EXP10 gets the
// power of ten of the last digit (0 or E).  M is overwritten.
std::string dyadic_decimal_digits(mpz_t m, long e, long *exp10);

// N = the 128-bit coefficient HI * 2^64 + LO; N is initialised.
inline void mpz_set_coefficient(mpz_t n, uint64_t hi, uint64_t lo) {
  mpz_set_ui(n, static_cast<unsigned long>(hi));
  mpz_mul_2exp(n, n, 64);
  mpz_add_ui(n, n, static_cast<unsigned long>(lo));
}

// The library's rounding mode for the direction D, and the real::status
// flags of its exception flags F.
_IDEC_round decimal_library_rounding(real::rounding d);
real::status decimal_library_status(_IDEC_flags f);

#endif
