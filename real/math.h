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
#include "real/export.h"

REAL_EXPORT_BEGIN

namespace real {

// The functions by their C names, each once: X1 (name) for those of one
// value, X2 (name) for two (atan2 (y, x) and atan2pi (y, x) in C's order
// of operands), XN (name) for a value and an integer.
// clang-format off
#define REAL_MATH_FUNCTIONS(X1, X2, XN)                                   \
  X1(exp) X1(exp2) X1(exp10) X1(expm1) X1(exp2m1) X1(exp10m1)             \
  X1(log) X1(log2) X1(log10) X1(log1p) X1(log2p1) X1(log10p1)             \
  X1(sin) X1(cos) X1(tan) X1(sinpi) X1(cospi) X1(tanpi)                   \
  X1(asin) X1(acos) X1(atan) X2(atan2)                                    \
  X1(asinpi) X1(acospi) X1(atanpi) X2(atan2pi)                            \
  X1(sinh) X1(cosh) X1(tanh) X1(asinh) X1(acosh) X1(atanh)                \
  X2(pow) XN(pown) X2(powr) XN(rootn) XN(compound) X2(hypot)              \
  X1(cbrt) X1(rsqrt) X1(erf) X1(erfc) X1(tgamma) X1(lgamma)
// clang-format on

#define REAL_MATH_ENUMERATOR(name) name,
enum class math_function : unsigned char {
  REAL_MATH_FUNCTIONS(REAL_MATH_ENUMERATOR, REAL_MATH_ENUMERATOR,
                      REAL_MATH_ENUMERATOR)
};
#undef REAL_MATH_ENUMERATOR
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
REAL_MATH_FUNCTIONS(REAL_MATH_UNARY, REAL_MATH_BINARY, REAL_MATH_INTEGER)
#undef REAL_MATH_UNARY
#undef REAL_MATH_BINARY
#undef REAL_MATH_INTEGER

}  // namespace real

REAL_EXPORT_END

#endif
