// The fast evaluation of the math functions for short binary formats: an
// approximation in 128-bit fixed point with a proven error bound, and a
// test whether that bound decides the result rounded to odd at Q bits.
// When it does, the record is the one the MPFR evaluation would give, so
// the context API's one rounding (and its flags) is unchanged; when it does
// not, the caller evaluates with MPFR.  Integer arithmetic only: nothing
// depends on the host's floating-point unit, its rounding mode, its
// precision or the compiler's contraction of floating-point expressions.
// The error analysis of each kernel is in docs/math.md.  Module private.
#ifndef REAL_SRC_MATH_FAST_H
#define REAL_SRC_MATH_FAST_H

#include <mpfr.h>

#include <cstdint>

#include "real/math.h"
#include "real/plugin/realmpfr.h"
#include "real/src/base/portability.h"
#include "real/value.h"

namespace real {

// The largest Q the fast path serves: the formats of at most 62 bits of
// precision, binary64 and below, evaluated at p + 2 bits.
constexpr int fast_math_max_bits = 64;

// R = F (X) or F (X, Y) rounded to odd at Q bits (as math_round_to_odd
// gives it, inexact), for binary records X and Y that math_special_case
// left; false, with *R unspecified, when the fast path does not decide it
// (an operand of more than 64 significant bits, an argument outside the
// kernel's range, a function without a kernel, a result too close to the
// grid of Q-bit numbers for the kernel's error bound).
bool math_fast_round_to_odd(real_value *r, math_function f, const real_value &x,
                            const real_value &y, int q);

namespace fast {

using u128 = real_u128;
using i128 = real_i128;

// A binary operand of at most 64 significant bits: (-1)^SIGN * M * 2^(E -
// 64), M with its top bit set.
struct operand {
  uint64_t m;
  int e;
  int sign;
};

// Reads X (a finite nonzero binary record); false for more than 64 bits.
bool read_operand(const real_value &x, operand *o);

// An approximation of a nonzero real v: |v| lies within ERR * 2^(E - 128)
// of M * 2^(E - 128), M has its top bit set, and v has the sign SIGN.
struct approximation {
  u128 m;
  u128 err;
  int e;
  int sign;
};

// *R = v rounded to odd at Q <= 64 bits, when no Q-bit number lies within
// the error bound of A (then v is no Q-bit number either, and its
// truncation is known); false otherwise.
bool round_to_odd(const approximation &a, int q, real_value *r);

// *R = x moved toward 0 (BELOW) or away from it by a nonzero amount less
// than |x| 2^-65, rounded to odd at Q bits: the odd one of x's two Q-bit
// neighbours, or of the two around x (x has at most 64 bits, so it lies at
// least |x| 2^-64 away from every other Q-bit number).
void nudged(const operand &x, int q, bool below, real_value *r);

// Decides F (x) without a kernel where F (x) lies within |y| 2^-65 of a
// simple value y (1 for exp (x) and cos (x) of tiny x, x for sin (x), -1 for
// expm1 of a large negative x): the result nudged from y.
bool decide_nearly_linear(math_function f, const operand &x, int q,
                          real_value *r);

// The high 128 bits of A * B, less than the exact quotient A * B / 2^128
// by less than 3.
inline u128 mul_high(u128 a, u128 b) {
  const uint64_t a1 = static_cast<uint64_t>(a >> 64),
                 a0 = static_cast<uint64_t>(a);
  const uint64_t b1 = static_cast<uint64_t>(b >> 64),
                 b0 = static_cast<uint64_t>(b);
  const u128 cross =
      (static_cast<u128>(a1) * b0 >> 64) + (static_cast<u128>(a0) * b1 >> 64);
  return static_cast<u128>(a1) * b1 + cross;
}

// Normalizes A.m (nonzero) to have its top bit set, scaling A.err along.
inline void normalize(approximation *a) {
  const int z = a->m >> 64 ? real_clz64(static_cast<uint64_t>(a->m >> 64))
                           : 64 + real_clz64(static_cast<uint64_t>(a->m));
  a->m <<= z;
  a->err <<= z;
  a->e -= z;
}

inline int leading_zeros(u128 v) {
  return v >> 64 ? real_clz64(static_cast<uint64_t>(v >> 64))
                 : 64 + real_clz64(static_cast<uint64_t>(v));
}

// A positive constant K * 2^(E - 128), K rounded to nearest with its top
// bit set (an error of at most half a unit).
struct constant {
  u128 k;
  int e;
};

// A * C, the bound grown by the product's truncation and C's rounding.
approximation times(const approximation &a, const constant &c);

// |A| + |B|, or |A| - |B| (SUBTRACT), the bounds added; false when the
// difference is not known to be positive.
bool sum_of(const approximation &a, const approximation &b, bool subtract,
            approximation *r);

// The tables and constants of the kernels are computed once, with MPFR at
// 256 bits: round (V * 2^SCALE) for 0 <= V * 2^SCALE < 2^128 (V is
// consumed), and the constant V (positive).
u128 fixed_of(mpfr_ptr v, int scale);
// While the tables are computed: MPFR's widest exponent range, and the
// caller's MPFR flags kept.
class table_scope {
 public:
  table_scope() : range_(mpfr_get_emin_min(), mpfr_get_emax_max()) {}
  ~table_scope() { mpfr_flags_restore(flags_, MPFR_FLAGS_ALL); }
  table_scope(const table_scope &) = delete;
  table_scope &operator=(const table_scope &) = delete;

 private:
  mpfr_range_scope range_;
  mpfr_flags_t flags_ = mpfr_flags_save();
};
constant constant_of(mpfr_ptr v);

// A / B, the relative bounds added (and B's at most 2^-10); the sign is
// the product's.
bool quotient_of(const approximation &a, const approximation &b,
                 approximation *r);

// The kernels: *A approximates F (x) for an operand that read_operand
// accepted; false when X lies outside the kernel's range.
// exp, exp2 and exp10 as 2^(x log2 (BASE)) (BASE 0 for e), for 2^-68 <=
// |x| < 2^12.
bool exp_approximation(int base, const operand &x, approximation *a);
// log, log2 and log10 as ln (x) / ln (BASE) (BASE 0 for e), for x > 0
// other than 1 with an exponent within 2^14.
bool log_approximation(int base, const operand &x, approximation *a);

// log1p, for x > -1 with |x| >= 2^-65: its series below 2^-15, the
// logarithm of 1 + x (exact in 80 bits) up to 2^64, ln x + 1/x above.
bool log1p_approximation(const operand &x, approximation *a);
// pow (x, y) as 2^(y log2 x), for x > 0 and |y| < 2^40.
bool pow_approximation(const operand &x, const operand &y, approximation *a);
// expm1, for 2^-68... any |x| < 2^12: the series of (e^x - 1)/x below
// 2^-12, e^x - 1 above.
bool expm1_approximation(const operand &x, approximation *a);
// sinh and cosh (COSH), for |x| < 2^12: (e^|x| -+ e^-|x|) / 2, and sinh by
// its series below 1/4.
bool sinh_cosh_approximation(bool cosh, const operand &x, approximation *a);
// sinh (x) = x S (x^2) for |x| < 1/4, the series of sin without its signs.
bool sinh_series(const operand &x, approximation *a);

// sin and cos (COSINE), for |x| < 2^1100, x's remainder modulo pi/2 not
// too small for the reduction's 320 bits of 2/pi.
bool sin_cos_approximation(bool cosine, const operand &x, approximation *a);

// The approximation the fast path makes of F (X), when it has a kernel
// for F and X: what math_fast_round_to_odd tests (for the tests of the
// bounds).
bool approximate(math_function f, const operand &x, const operand &y,
                 approximation *a);

}  // namespace fast
}  // namespace real

#endif
