// The exact kernels of the IEEE 754 operations beyond the four of
// real_arithmetic: fused multiply-add, square root, remainder and fmod,
// scaling and the binary exponent.  Private to the module.
//
// A kernel computes on binary records as they are (decimal values go to the
// decimal module before these are reached) and never rounds to a format.
// Its value is the exact result truncated to 160 bits with every lost bit
// ORed into bit 0, the sticky bit: that is rounding to odd at 160 bits, from
// which rounding to any format of at most 158 bits in any direction gives
// the correctly rounded result.  Beside the value it returns a real::status:
// what the rounding that follows needs to raise the IEEE flags and to pick
// the result of the directions that the value alone does not decide.
#ifndef REAL_OPS_H
#define REAL_OPS_H

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "real/src/significand/record-pieces.h"

// A kernel's status is a real::status: real::status_inexact when nonzero
// bits were lost (the sticky bit is set; never for a NaN, an infinity or a
// zero unless real::status_underflow says so); real::status_invalid when
// the operation is invalid (a signalling NaN operand, 0 * Inf in a fused
// multiply-add, the square root of a negative value, the remainder of an
// infinity or by zero...), the value a quiet NaN;
// real::status_division_by_zero for an exact infinity from finite operands
// (logB of zero).  The range bits speak of the record, not of a format:
// real::status_overflow when the exact result lies beyond the largest
// magnitude a record holds (the value an infinity of the result's sign,
// inexact set; rounding towards zero, or away from the sign, makes it the
// largest finite value), real::status_underflow when it is nonzero but below
// the smallest magnitude a record holds (a zero of the result's sign, inexact
// set; rounding away from zero makes it the least positive value of a
// format).  One private bit above the public ones:
namespace real {
// The value is a zero from the exact cancellation of terms of opposite
// signs (or a sum of zeros of opposite signs): +0 here, and -0 when
// rounding towards negative infinity.
constexpr status status_cancelled_zero = status_all + 1;
static_assert((status_cancelled_zero & status_all) == 0,
              "the kernels' private bit lies above the IEEE flags");
}  // namespace real

// R = A * B + C from the exact 320-bit product and an exact sum, one
// truncation at the end.  NaN operands give the first NaN of A, B, C, quiet
// (real::status_invalid when any operand signals); 0 * Inf is invalid whatever
// C is, a quiet NaN C included; Inf - Inf is invalid.  R may be an operand.
real::status op_fma(real_value *r, const real_value *a, const real_value *b,
                    const real_value *c);

// op_fma by its general path alone: op_fma takes a faster path when A, B and
// C have at most 64 significant bits and the product and the addend lie
// within 250 bits of each other, with the same result bit for bit, and the
// tests compare the two.
real::status op_fma_wide(real_value *r, const real_value *a,
                         const real_value *b, const real_value *c);

// R = the square root of A: -0 for -0, +Inf for +Inf, a quiet NaN with
// real::status_invalid for values below zero (-Inf included), a NaN quiet
// (invalid when it signalled).  R may be A.
real::status op_sqrt(real_value *r, const real_value *a);

// R = the square root of A rounded to odd at 64 bits, for A of at most 64
// significant bits: the root's top 64 bits, truncated, with bit 0 (the
// sticky bit) set when the root is inexact.  Rounding R to a precision of
// at most 62 bits, in any direction, gives the correctly rounded root, the
// same as rounding op_sqrt's result; the status is op_sqrt's.  Wider
// operands and special values get op_sqrt's result.  R may be A.
real::status op_sqrt_short(real_value *r, const real_value *a);

// The root of A as the rounding to FMT needs it: a format of at most 62 bits
// needs the root only to 64 bits, rounded to odd (op_sqrt_short); wider ones
// get op_sqrt's.  R may be A.
inline real::status op_sqrt_for(const real_format *fmt, real_value *r,
                                const real_value *a) {
  return fmt->p <= 62 ? op_sqrt_short(r, a) : op_sqrt(r, a);
}

// op_sqrt by its general path alone, for every significand: op_sqrt takes a
// faster path for significands of at most 64 bits, with the same result bit
// for bit, and the tests compare the two.
real::status op_sqrt_wide(real_value *r, const real_value *a);

// R = X - N * Y, where N is X / Y rounded to the nearest integer, ties to
// even (REMAINDER_P, the IEEE remainder), or truncated towards zero (C's
// fmod).  The result is exact (no real::status_inexact), a zero takes X's sign;
// an infinite X or a zero Y is invalid, an infinite Y gives X.  Exponents may
// differ by up to 2^26: the power of two is reduced modulo Y by squaring and
// multiplying.  NaN operands give the first NaN, quiet.  R may be an operand.
real::status op_remainder(real_value *r, const real_value *x,
                          const real_value *y, bool remainder_p);

// R = X * 2^N, exact unless the result leaves the record's exponent range
// (real::status_overflow or real::status_underflow).  NaNs quiet (invalid when
// signalling).
real::status op_scale_binary(real_value *r, const real_value *x, long n);

// R = floor(log2 |X|) as a value (exact), -Inf with
// real::status_division_by_zero for zeros, +Inf for infinities, a NaN quiet
// (invalid when signalling).
real::status op_logb_binary(real_value *r, const real_value *x);

// The extremum operations: IEEE 754-2019 minimum and maximum (a NaN
// operand gives a NaN), minimumNumber and maximumNumber (a NaN beside a
// number gives the number, and two NaNs a NaN), and C's fmin and fmax
// (IEEE 754-2008 minNum and maxNum: as the number operations, but a
// signalling NaN operand gives a quiet NaN).  All order -0 below +0;
// between equal values (members of one decimal cohort) A is chosen.
enum op_extremum {
  op_minimum,
  op_maximum,
  op_minimum_number,
  op_maximum_number,
  op_fmin,
  op_fmax,
};

// R = the extremum KIND of A and B (binary or decimal records, never
// rounded): one of the operands, or the first NaN quiet.  A signalling
// operand makes it real::status_invalid.  R may be an operand.
real::status op_min_max(real_value *r, const real_value *a, const real_value *b,
                        op_extremum kind);

// A NaN operand made into the result of an operation: quiet, its payload
// and sign kept; real::status_invalid when it signalled.
real::status op_quiet_nan(real_value *r, const real_value *nan);

// R = the kernel result WIDE rounded to nearest, ties to even, into FMT (as
// real_convert_fmt rounds); returns whether the rounded result differs from
// the exact one (STATUS has real::status_inexact, or the rounding lost bits).
bool op_round_nearest(real_value *r, const real_format *fmt,
                      const real_value *wide, real::status status);

#endif
