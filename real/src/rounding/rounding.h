// Rounding a record to a format, in every direction, and the conversions
// and one-pass kernels built on it.  Private to the module.
#ifndef REAL_SRC_ROUNDING_ROUNDING_H
#define REAL_SRC_ROUNDING_ROUNDING_H

#include "real/real.h"
#include "real/rounding.h"

// Rounding to a format.

// Rounds *R in place to FMT: a binary value to FMT's precision (ties to
// even, or towards zero for a format with round_towards_zero) and exponent
// range, once, from the 160 bits and the sticky bit.  Past the largest finite
// value, and for an infinity in a format without one, R becomes what
// FMT->overflow says: an infinity (the encoder writes the largest value for
// a format without one), the format's NaN, or the largest finite value of
// its sign.  Below the subnormal range a zero, signed when FMT has signed
// zeros (the least value where FMT has no zero).  A negative nonzero value
// in a format without a sign becomes its NaN.  A subnormal leaves in a
// shifted form: exponent emin and the significand shifted right by emin -
// exponent, so bit 159 is clear, which is the form the encoders read
// (real_convert normalizes it back).  A NaN keeps the top FMT->p bits of its
// payload; in a format with a single NaN it becomes that NaN, and in one
// that saturates, the largest finite value of its sign.  A decimal value is
// rounded by the decimal module to a decimal FMT and converted to binary
// first otherwise.
void round_for_format(const real_format *fmt, real_value *r);

// A rounding direction and tininess rule in, the IEEE flags raised out.
struct round_control {
  real::rounding direction;
  real::tininess tininess;
  real::status flags;  // real::status_ bits, ORed in, never cleared
};

// round_for_format in CTL's direction: the kept bits go up by one unit when
// the direction says so from the first lost bit, the sticky bits below it
// and the sign.  Flags: inexact for every lost bit; overflow (with inexact)
// past the largest finite value, where a direction leading towards zero
// from the value (toward zero; upward for a negative value, downward for a
// positive one) gives the largest finite value of its sign and the others
// FMT's overflow kind; underflow for an inexact tiny result (CTL's
// tininess rule); invalid for a signalling NaN (made quiet), an infinity
// into a format without one, a NaN into a format without NaNs, a negative
// value into a format without a sign.  A format without subnormals flushes
// a tiny result to zero in every direction.  Ties to even gives the bits
// round_for_format gives, except that a signalling NaN leaves quiet.
void round_for_format_directed(const real_format *fmt, real_value *r,
                               round_control *ctl);
// real_convert_fmt in CTL's direction (round_for_format_directed, then the
// subnormal shift undone).  R may be A.
void convert_directed(real_value *r, const real_format *fmt,
                      const real_value *a, round_control *ctl);
// The same with the request in registers and the flags raised returned.
real::status convert_rounded(real_value *r, const real_format *fmt,
                             const real_value *a, real::rounding direction,
                             real::tininess tininess);
// R = A + B (A - B when SUBTRACT) rounded once to FMT in DIRECTION, the
// flags raised in *FLAGS, as do_add and convert_rounded give it, when that
// takes one pass in registers: binary normal A and B whose significands
// have their low 64 bits clear and whose exponents lie less than 64 apart
// (the sum is exact), a normal sum in the normal range of a binary FMT of at
// most 62 bits without special rules, whose rounding does not carry out of
// the top bit.  Otherwise false, with R and *FLAGS untouched.
bool add_rounded(real_value *r, real::status *flags, const real_format *fmt,
                 const real_value *a, const real_value *b, bool subtract,
                 real::rounding direction, real::tininess tininess);
// The same for A * B: binary normal A and B whose significands lie in their
// top 64 bits, normalized, with an exponent sum far from both limits (the
// product is one 64 x 64-bit product), in the normal range of such an FMT.
bool multiply_rounded(real_value *r, real::status *flags,
                      const real_format *fmt, const real_value *a,
                      const real_value *b, real::rounding direction,
                      real::tininess tininess);

// The normal binary value R rounded to an integer in CTL's direction, in
// place; inexact when that changed it.
void round_to_integral_directed(real_value *r, round_control *ctl);

#endif
