// The IEEE operations of real.h, rounded to nearest: the exact kernels of
// ops.h for binary formats, the decimal module's operations for decimal
// ones.
#include "real/src/core/decimal.h"
#include "real/src/core/kernels.h"
#include "real/src/ops/ops.h"

namespace {

// The binary record of an operand for the nearest-even operations: X
// itself, or for a decimal value its conversion to the internal format (to
// nearest at 160 bits), in SCRATCH.  The context API reads decimal operands
// to odd instead (real::binary_operand).
const real_value *binary_record_nearest(const real_value *x,
                                        real_value *scratch) {
  // A binary operand comes back as X itself with SCRATCH untouched, so the result may point at
  // either: SCRATCH must outlive its use, and callers must not write through it.
  if (!x->decimal)
    return x;
  real_convert_fmt(scratch, &real_internal_format, x);
  return scratch;
}

// Reduces the decimal module's status to the one bit that the functions here return; the other
// flags are dropped.
bool decimal_inexact(unsigned status) {
  return (status & real::status_inexact) != 0;
}

// Whether |R| is at least FMT's smallest normal value; the upper end of the range is not tested,
// so an infinity passes.
bool in_range_of(const real_format *fmt, const real_value *r) {
  real_value min;
  real_min_normal(&min, fmt);
  const real_value magnitude = real_value_abs(r);
  return do_compare(&magnitude, &min, 0) >= 0;
}

// op_min_max chooses among the operands without rounding them, so the conversion here is what
// brings the winner into FMT. The kernel's status is dropped.
void extremum(real_value *r, const real_format *fmt, const real_value *x,
              const real_value *y, op_extremum kind) {
  real_value t;
  op_min_max(&t, x, y, kind);
  real_convert_fmt(r, fmt, &t);
}

}  // namespace

bool real_fma(real_value *r, const real_format *fmt, const real_value *a,
              const real_value *b, const real_value *c) {
  // The base of FMT, not that of the operands, selects the path; a binary format may still be
  // given decimal operands.
  if (fmt->b == 10)
    return decimal_inexact(decimal_real_fma(r, fmt, a, b, c));
  real_value ta, tb, tc, wide;
  const real::status s =
      op_fma(&wide, binary_record_nearest(a, &ta),
             binary_record_nearest(b, &tb), binary_record_nearest(c, &tc));
  // This is the only rounding to FMT: the product and sum reach it as one value with a sticky bit.
  // On this path R is written after the operands are read, so it may be one of them.
  return op_round_nearest(r, fmt, &wide, s);
}

bool real_sqrt(real_value *r, const real_format *fmt, const real_value *x) {
  if (fmt->b == 10)
    return decimal_inexact(decimal_real_sqrt(r, fmt, x));
  real_value t, wide;
  const real_value *a = binary_record_nearest(x, &t);
  // The precision of FMT selects the kernel: 53 bits take the 64-bit root, 113 bits the 160-bit
  // one.
  const real::status s = op_sqrt_for(fmt, &wide, a);
  return op_round_nearest(r, fmt, &wide, s);
}

namespace {

bool remainder_nearest(real_value *r, const real_format *fmt,
                       const real_value *x, const real_value *y,
                       bool remainder_p) {
  if (fmt->b == 10)
    return decimal_inexact(decimal_real_remainder(r, fmt, x, y, remainder_p));
  real_value ta, tb, wide;
  // For X = 5 and Y = 3, 5 mod 6 is 5, so the quotient is odd and 2 is left. fmod returns that 2;
  // the IEEE remainder sees 2 * 2 > 3 and returns 2 - 3 = -1.
  const real::status s =
      op_remainder(&wide, binary_record_nearest(x, &ta),
                   binary_record_nearest(y, &tb), remainder_p);
  return op_round_nearest(r, fmt, &wide, s);
}

}  // namespace

bool real_remainder(real_value *r, const real_format *fmt, const real_value *x,
                    const real_value *y) {
  return remainder_nearest(r, fmt, x, y, true);
}

bool real_fmod(real_value *r, const real_format *fmt, const real_value *x,
               const real_value *y) {
  return remainder_nearest(r, fmt, x, y, false);
}

bool real_nextafter(real_value *r, const real_format *fmt, const real_value *x,
                    const real_value *y) {
  // When both operands are NaNs, X's is the one kept.
  if (x->cl == rvc_nan || y->cl == rvc_nan) {
    real_value t;
    op_quiet_nan(&t, x->cl == rvc_nan ? x : y);
    real_convert_fmt(r, fmt, &t);
    return false;
  }
  real_value from;
  // The step must start from a value of FMT, so X is rounded first; Y is compared unrounded.
  real_convert_fmt(&from, fmt, x);
  const int c = do_compare(&from, y, 0);
  // Equal operands give Y, not X, which matters when they differ only in sign, as -0 and +0 do.
  if (c == 0) {
    real_convert_fmt(r, fmt, y);
    return false;
  }
  real_value t;
  if (c < 0)
    real_nextup(&t, &from, fmt);
  else
    real_nextdown(&t, &from, fmt);
  *r = t;
  // Stepping from the largest finite value to an infinity counts as an overflow.
  if (real_isfinite(&from) && real_isinf(&t))
    return true;
  // A result below the normal range, zero included, also returns true, although the step itself
  // loses no bits. Leaving an infinity for the largest finite value returns false.
  return real_isfinite(&t) && !in_range_of(fmt, &t);
}

bool real_scalbn(real_value *r, const real_format *fmt, const real_value *x,
                 long n) {
  if (fmt->b == 10)
    return decimal_inexact(decimal_real_scalbn(r, fmt, x, n));
  real_value t, wide;
  // The scaled value keeps all its bits unless it leaves the record's exponent range, so a result
  // that is subnormal in FMT is rounded just once.
  const real::status s =
      op_scale_binary(&wide, binary_record_nearest(x, &t), n);
  return op_round_nearest(r, fmt, &wide, s);
}

bool real_logb(real_value *r, const real_format *fmt, const real_value *x) {
  if (fmt->b == 10)
    return decimal_inexact(decimal_real_logb(r, fmt, x));
  real_value t, wide;
  // For 10 = 0.625 * 2^4 the kernel gives 3. A zero gives -Inf without the inexact bit, so the
  // function returns false.
  const real::status s = op_logb_binary(&wide, binary_record_nearest(x, &t));
  return op_round_nearest(r, fmt, &wide, s);
}

void real_frexp(real_value *r, const real_format *fmt, const real_value *x,
                int *exp) {
  *exp = 0;
  // Zeros, infinities and NaNs have no exponent to extract and leave *EXP at 0.
  if (x->cl != rvc_normal) {
    real_value t;
    if (x->cl == rvc_nan)
      op_quiet_nan(&t, x);
    else
      t = *x;
    real_convert_fmt(r, fmt, &t);
    return;
  }
  if (fmt->b == 10) {
    // The leading digit's exponent plus one puts the value in [0.1, 1).
    real_value e;
    // For 250 the exponent is 2, so the scale is 3 and the result 0.25.
    decimal_real_logb(&e, fmt, x);
    const int scale = static_cast<int>(real_to_integer(&e)) + 1;
    decimal_real_scalbn(r, fmt, x, -scale);
    *exp = scale;
    return;
  }
  real_value scratch;
  // A copy is needed because the record may be X itself, and its exponent is overwritten below.
  real_value t = *binary_record_nearest(x, &scratch);
  *exp = exponent_of(&t);
  // A normal record is 0.1xxx in binary times 2^e, so exponent 0 puts the magnitude in [0.5, 1): 8
  // becomes 0.5 with *EXP = 4.
  set_exponent(&t, 0);
  real_convert_fmt(r, fmt, &t);
}

void real_minimum(real_value *r, const real_format *fmt, const real_value *x,
                  const real_value *y) {
  extremum(r, fmt, x, y, op_minimum);
}

void real_maximum(real_value *r, const real_format *fmt, const real_value *x,
                  const real_value *y) {
  extremum(r, fmt, x, y, op_maximum);
}

void real_minimum_number(real_value *r, const real_format *fmt,
                         const real_value *x, const real_value *y) {
  extremum(r, fmt, x, y, op_minimum_number);
}

void real_maximum_number(real_value *r, const real_format *fmt,
                         const real_value *x, const real_value *y) {
  extremum(r, fmt, x, y, op_maximum_number);
}

void real_fmin(real_value *r, const real_format *fmt, const real_value *x,
               const real_value *y) {
  extremum(r, fmt, x, y, op_fmin);
}

void real_fmax(real_value *r, const real_format *fmt, const real_value *x,
               const real_value *y) {
  extremum(r, fmt, x, y, op_fmax);
}

bool real_quantize(real_value *r, const real_format *fmt, const real_value *x,
                   const real_value *y) {
  // Only decimal formats have a quantum to match; a binary one aborts.
  if (fmt->b != 10)
    fancy_abort(__FILE__, __LINE__, __func__);
  return decimal_inexact(decimal_real_quantize(r, fmt, x, y));
}

bool real_same_quantum(const real_format *fmt, const real_value *x,
                       const real_value *y) {
  if (fmt->b != 10)
    fancy_abort(__FILE__, __LINE__, __func__);
  // Here the result is the answer itself, not an inexact indication as in real_quantize.
  return decimal_real_same_quantum(fmt, x, y);
}
