// The math functions of real/math.h: their names, and evaluate, which
// decides the special operands by rule for every format, hands decimal
// formats to the decimal module, and evaluates binary formats with MPFR
// rounded to odd, then rounds once in the context's direction.
#include <cstring>

#include "host/dfp.h"
#include "real/api-kernel.h"
#include "real/math-internal.h"
#include "real/real-internal.h"

namespace real {

namespace {

struct function_entry {
  const char *name;
  math_arity arity;
};

constexpr math_arity one = math_arity::one_value;
constexpr math_arity two = math_arity::two_values;
constexpr math_arity integer = math_arity::value_and_integer;

// In the order of the enumerators.
constexpr function_entry functions[] = {
    {"exp", one},          {"exp2", one},    {"exp10", one},
    {"expm1", one},        {"exp2m1", one},  {"exp10m1", one},
    {"log", one},          {"log2", one},    {"log10", one},
    {"log1p", one},        {"log2p1", one},  {"log10p1", one},
    {"sin", one},          {"cos", one},     {"tan", one},
    {"sinpi", one},        {"cospi", one},   {"tanpi", one},
    {"asin", one},         {"acos", one},    {"atan", one},
    {"atan2", two},        {"asinpi", one},  {"acospi", one},
    {"atanpi", one},       {"atan2pi", two}, {"sinh", one},
    {"cosh", one},         {"tanh", one},    {"asinh", one},
    {"acosh", one},        {"atanh", one},   {"pow", two},
    {"pown", integer},     {"powr", two},    {"rootn", integer},
    {"compound", integer}, {"hypot", two},   {"cbrt", one},
    {"rsqrt", one},        {"erf", one},     {"erfc", one},
    {"tgamma", one},       {"lgamma", one},
};
static_assert(sizeof functions / sizeof functions[0] == math_function_count,
              "one entry for each function");

const function_entry &entry(math_function f) {
  return functions[static_cast<int>(f)];
}

// The bits MPFR computes for FMT: two beyond the format's precision, the
// fewest that make rounding to odd sound.  Every format has p <= 158 (the
// record itself has 158), so they fit the record's 160.
int evaluation_bits(const real_format *fmt) {
  real_assert(fmt->p + 2 <= SIG_TOTAL_BITS);
  return fmt->p + 2;
}
}  // namespace

const char *math_function_name(math_function f) { return entry(f).name; }

math_arity math_function_arity(math_function f) { return entry(f).arity; }

bool math_function_by_name(const char *name, math_function *f) {
  for (int i = 0; i < math_function_count; i++)
    if (std::strcmp(functions[i].name, name) == 0) {
      *f = static_cast<math_function>(i);
      return true;
    }
  return false;
}

value evaluate(context &ctx, const real_format *fmt, math_function f,
               const value &x, const value &y, long long n) {
  const math_arity arity = entry(f).arity;
  const value none;
  const real_value &a = x.record();
  const real_value &b = arity == two ? y.record() : none.record();
  real_value r;
  status flags = 0;
  if (math_special_case(f, a, b, n, &r, &flags)) {
    ctx.raise(flags);
    return convert(ctx, fmt, value(r));
  }
  if (fmt->b == 10) {
    ctx.raise(decimal_real_math_rounded(&r, fmt, f, &a, &b, n, ctx.rounding()));
    return value(r);
  }
  // A decimal operand is read at 160 bits with a sticky bit, and F of that
  // reading is rounded once.
  const op_status s = math_round_to_odd(
      &r, f, binary_operand(a), binary_operand(b), n, evaluation_bits(fmt));
  return kernel_rounded(ctx, fmt, r, s);
}

#define REAL_MATH_UNARY(name)                                        \
  value name(context &ctx, const real_format *fmt, const value &x) { \
    return evaluate(ctx, fmt, math_function::name, x);               \
  }
#define REAL_MATH_BINARY(name)                                     \
  value name(context &ctx, const real_format *fmt, const value &x, \
             const value &y) {                                     \
    return evaluate(ctx, fmt, math_function::name, x, y);          \
  }
#define REAL_MATH_INTEGER(name)                                    \
  value name(context &ctx, const real_format *fmt, const value &x, \
             long long n) {                                        \
    return evaluate(ctx, fmt, math_function::name, x, value(), n); \
  }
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
