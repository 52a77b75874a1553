// The two halves of the math functions (real/math.h) below evaluate: the
// rules that decide special operands, poles and domain errors for every
// format, and the evaluation of the other operands with MPFR for the
// binary formats.  Private to the module.
#ifndef REAL_MATH_INTERNAL_H
#define REAL_MATH_INTERNAL_H

#include "real/math.h"
#include "real/src/ops/ops.h"

namespace real {

// Decides F (X), F (X, Y) or F (X, N) (by F's arity; the other operands
// are ignored) when C23's Annex F or IEEE 754-2019's section 9.2 defines
// the result by a rule rather than by the function's value, or when the
// result is exact and the value alone would be hard to pin down in
// decimal: NaN operands (a signalling one raises invalid), zeros,
// infinities, poles (division by zero, an infinity), domain errors
// (invalid, the default NaN), the integers and halves of sinpi, cospi and
// tanpi, the exact values of the pi functions (asinpi(1) = 1/2,
// atan2pi(y, y) = 1/4...).  Returns true with *R the exact result (to be
// rounded to the format) and *FLAGS what the rule raises; false, with *R
// and *FLAGS unchanged, for operands the function's value decides.  X and
// Y may be binary or decimal records.
bool math_special_case(math_function f, const real_value &x,
                       const real_value &y, long long n, real_value *r,
                       status *flags);

// R = F of the binary records X (and Y or N) that math_special_case left,
// rounded to odd at Q bits (Q <= 160): the value MPFR gives toward
// zero at Q bits with MPFR's inexactness ORed into the last of them, in a
// record.  The status has real::status_inexact for an inexact result,
// real::status_invalid (a quiet NaN) or real::status_division_by_zero (an
// infinity) when MPFR raises them, and real::status_overflow or
// real::status_underflow for a result past the record's exponent range.
real::status math_round_to_odd(real_value *r, math_function f,
                               const real_value &x, const real_value &y,
                               long long n, int q);

}  // namespace real

#endif
