// The elementary and special functions of C's <math.h>, correctly rounded
// to every format of the catalogue in each of the five rounding directions,
// with the IEEE exception flags, on the context API (real/api.h).
//
// Each function computes F of its operands as exact values (a wider operand
// is read exactly, as by the other operations of the API) and rounds the
// exact result once to FMT in the context's direction: the result is the
// one a correctly rounded implementation of F in FMT gives, for every
// argument, whatever the host.  The rounding is the API's own (overflow by
// direction, the tininess rule, the formats without subnormals, infinities
// or NaNs, spu_single truncating, double-double on its 106-bit grid with
// binary64's exponent range), so a function raises
// - invalid for a signalling NaN operand and for a domain error (log of a
//   negative value, asin of 2, pow of a negative value to a non-integer,
//   sin of an infinity...), giving a quiet NaN;
// - division by zero for a pole (log(0), atanh(1), pow(0, -1), lgamma of a
//   non-positive integer...), giving an infinity;
// - overflow, underflow and inexact as the rounded result shows them, and
//   nothing when the result is exact (exp(0), log2(8), pow(2, 10),
//   cbrt(-27), hypot(3, 4), sinpi(1/2)...).
// The special operands (zeros, infinities, NaNs) give the results of C23's
// Annex F; a quiet NaN operand gives itself unless the function defines a
// number for it (pow(1, NaN) = 1, pown(NaN, 0) = 1, hypot(Inf, NaN) = Inf).
//
// Binary formats compute with MPFR; decimal formats in the decimal module,
// correctly rounded in decimal.
#ifndef REAL_MATH_H
#define REAL_MATH_H

#include "real/api.h"

namespace real {

// The functions, by their C names.
enum class math_function : unsigned char {
  exp,
  exp2,
  exp10,
  expm1,
  exp2m1,
  exp10m1,
  log,
  log2,
  log10,
  log1p,
  log2p1,
  log10p1,
  sin,
  cos,
  tan,
  sinpi,
  cospi,
  tanpi,
  asin,
  acos,
  atan,
  atan2,
  asinpi,
  acospi,
  atanpi,
  atan2pi,
  sinh,
  cosh,
  tanh,
  asinh,
  acosh,
  atanh,
  pow,
  pown,
  powr,
  rootn,
  compound,
  hypot,
  cbrt,
  rsqrt,
  erf,
  erfc,
  tgamma,
  lgamma,
};
constexpr int math_function_count = static_cast<int>(math_function::lgamma) + 1;

// What a function takes besides the format: one value (exp(x)), two values
// (pow(x, y), atan2(y, x), hypot(x, y)) or a value and an integer (pown(x,
// n), rootn(x, n), compound(x, n)).
enum class math_arity : unsigned char {
  one_value,
  two_values,
  value_and_integer
};

// The C name of F ("exp", "atan2pi"...), and its arity.
const char *math_function_name(math_function f);
math_arity math_function_arity(math_function f);
// The function whose C name is NAME; false (F unchanged) for any other text.
bool math_function_by_name(const char *name, math_function *f);

// F applied to X, to X and Y, or to X and N, by F's arity (the operands it
// does not take are ignored), rounded once to FMT in CTX's direction, the
// flags it raises ORed into CTX.
value evaluate(context &ctx, const real_format *fmt, math_function f,
               const value &x, const value &y = value(), long long n = 0);

// The functions one by one, each evaluate () of its enumerator.
#define REAL_MATH_UNARY(name) \
  value name(context &ctx, const real_format *fmt, const value &x);
#define REAL_MATH_BINARY(name)                                     \
  value name(context &ctx, const real_format *fmt, const value &x, \
             const value &y);
#define REAL_MATH_INTEGER(name) \
  value name(context &ctx, const real_format *fmt, const value &x, long long n);
REAL_MATH_UNARY(exp)
REAL_MATH_UNARY(exp2)
REAL_MATH_UNARY(exp10)
REAL_MATH_UNARY(expm1)
REAL_MATH_UNARY(exp2m1)
REAL_MATH_UNARY(exp10m1)
REAL_MATH_UNARY(log)
REAL_MATH_UNARY(log2)
REAL_MATH_UNARY(log10)
REAL_MATH_UNARY(log1p)
REAL_MATH_UNARY(log2p1)
REAL_MATH_UNARY(log10p1)
REAL_MATH_UNARY(sin)
REAL_MATH_UNARY(cos)
REAL_MATH_UNARY(tan)
REAL_MATH_UNARY(sinpi)
REAL_MATH_UNARY(cospi)
REAL_MATH_UNARY(tanpi)
REAL_MATH_UNARY(asin)
REAL_MATH_UNARY(acos)
REAL_MATH_UNARY(atan)
// atan2(y, x) and atan2pi(y, x), C's order of operands.
REAL_MATH_BINARY(atan2)
REAL_MATH_UNARY(asinpi)
REAL_MATH_UNARY(acospi)
REAL_MATH_UNARY(atanpi)
REAL_MATH_BINARY(atan2pi)
REAL_MATH_UNARY(sinh)
REAL_MATH_UNARY(cosh)
REAL_MATH_UNARY(tanh)
REAL_MATH_UNARY(asinh)
REAL_MATH_UNARY(acosh)
REAL_MATH_UNARY(atanh)
REAL_MATH_BINARY(pow)
REAL_MATH_INTEGER(pown)
REAL_MATH_BINARY(powr)
REAL_MATH_INTEGER(rootn)
REAL_MATH_INTEGER(compound)
REAL_MATH_BINARY(hypot)
REAL_MATH_UNARY(cbrt)
REAL_MATH_UNARY(rsqrt)
REAL_MATH_UNARY(erf)
REAL_MATH_UNARY(erfc)
REAL_MATH_UNARY(tgamma)
REAL_MATH_UNARY(lgamma)
#undef REAL_MATH_UNARY
#undef REAL_MATH_BINARY
#undef REAL_MATH_INTEGER

}  // namespace real

#endif
