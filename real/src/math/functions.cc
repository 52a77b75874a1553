// The math functions of real/math.h: their names, and evaluate, which
// decides the special operands by rule for every format, hands decimal
// formats to the decimal module, and evaluates binary formats with MPFR
// rounded to odd, then rounds once in the context's direction.
#include <cstring>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/api/kernel.h"
#include "real/src/base/portability.h"
#include "real/src/core/decimal.h"
#include "real/src/core/record.h"
#include "real/src/math/fast.h"
#include "real/src/math/math-internal.h"

namespace real {

namespace {

struct function_entry {
  const char *name;
  math_arity arity;
};

// In the order of the enumerators.
#define REAL_MATH_ENTRY_ONE(name) {#name, math_arity::one_value},
#define REAL_MATH_ENTRY_TWO(name) {#name, math_arity::two_values},
#define REAL_MATH_ENTRY_INTEGER(name) {#name, math_arity::value_and_integer},
constexpr function_entry functions[] = {REAL_MATH_FUNCTIONS(
    REAL_MATH_ENTRY_ONE, REAL_MATH_ENTRY_TWO, REAL_MATH_ENTRY_INTEGER)};
#undef REAL_MATH_ENTRY_ONE
#undef REAL_MATH_ENTRY_TWO
#undef REAL_MATH_ENTRY_INTEGER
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
  if (REAL_UNLIKELY(is_stochastic(ctx.rounding())))
    return projected_result(ctx, fmt, [&](context &c, const real_format *w) {
      return evaluate(c, w, f, x, y, n);
    });
  const math_arity arity = entry(f).arity;
  const value none;
  const real_value &a = x.record();
  const real_value &b =
      arity == math_arity::two_values ? y.record() : none.record();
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
  // reading is rounded once.  The fast path gives the same record as MPFR
  // when its error bound decides it.
  const real_value xb = binary_operand(a), yb = binary_operand(b);
  const int q = evaluation_bits(fmt);
  if (math_fast_round_to_odd(&r, f, xb, yb, q))
    return kernel_rounded(ctx, fmt, r, status_inexact);
  const real::status s = math_round_to_odd(&r, f, xb, yb, n, q);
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
REAL_MATH_FUNCTIONS(REAL_MATH_UNARY, REAL_MATH_BINARY, REAL_MATH_INTEGER)
#undef REAL_MATH_UNARY
#undef REAL_MATH_BINARY
#undef REAL_MATH_INTEGER

}  // namespace real
