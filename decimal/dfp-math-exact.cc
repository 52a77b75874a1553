// The exact tests of the decimal math functions: whether F(x) is exactly a
// given decimal b, on integers.  A Ziv loop cannot decide such a point from
// enclosures alone when b is not dyadic, so the loop asks here once its
// enclosure has stayed across b.
//
// Which functions can take a decimal value at a decimal operand that MPFR
// does not see exactly (a non-dyadic operand, or a non-dyadic result):
// - x^r for rational x and r (pow, powr, pown, rootn, compound, hypot,
//   cbrt, rsqrt) is rational exactly when x is a perfect n-th power of a
//   rational, r = m/n in lowest terms; tested here.
// - 10^x, 2^x (exp10, exp2 and their m1 forms) of a rational x are rational
//   only for an integer x (10^(m/n) rational needs n | m), and log10(x),
//   log2(x) (and their p1 forms) of a rational x are rational only at powers
//   of the base; tested here as powers.
// - atan2pi(y, x) rational means tan(pi r) = y/x rational, which (Niven)
//   leaves y/x in {0, 1, -1}: the quarter turns of |y| = |x|, tested here.
// - exp, expm1, log, log1p, the circular and hyperbolic functions and their
//   inverses are transcendental at every nonzero algebraic operand
//   (Lindemann-Weierstrass), so away from the dyadic operands MPFR decides
//   exactly (0, 1) they are never a decimal number.
// - sinpi, cospi, tanpi, asinpi, acospi, atanpi: by Niven's theorem the
//   rational values at rational operands are 0, +-1/2, +-1 (tanpi: 0, +-1),
//   taken at dyadic operands or at operands that are not decimal (1/6), and
//   asinpi, acospi, atanpi of those give 1/6, 1/3, 1/4... which are either
//   dyadic or not decimal: none reaches a decimal boundary unseen by MPFR.
// - erf, erfc, tgamma and lgamma at non-dyadic operands: no decimal value
//   is known there (and none is expected); the loop's cap is the fallback.
// When F(x) is not b, dfp_math_side tells which side of b it lies on, for
// the values that can come closer to b than the loop's precision: on
// integers for the algebraic functions, and from the function's shape
// beside the points where it touches a decimal (sin x < x, cos x < 1,
// tgamma (x) < 1/x near 0).
#include "decimal/dfp-math.h"

namespace {

using real::math_function;

// A rational in lowest terms.
struct rational {
  mpq_t q;
  rational() { mpq_init(q); }
  explicit rational(const dfp_fraction &f) {
    mpq_init(q);
    mpz_set(mpq_numref(q), f.num);
    mpz_set(mpq_denref(q), f.den);
    if (f.neg)
      mpz_neg(mpq_numref(q), mpq_numref(q));
    mpq_canonicalize(q);
  }
  ~rational() { mpq_clear(q); }
  rational(const rational &) = delete;
  rational &operator=(const rational &) = delete;
};

// Z = the exact N-th root of the nonnegative Z; false when there is none.
bool exact_root(mpz_t z, unsigned long n) {
  if (n == 1 || mpz_cmp_ui(z, 1) <= 0)
    return true;
  // An N-th power of an integer above 1 has at least N bits.
  if (n > mpz_sizeinbase(z, 2))
    return false;
  return mpz_root(z, z, n) != 0;
}

// Z = Z^E; false when the power would have more than LIMIT bits (and so
// cannot be the integer it is compared with, of at most LIMIT bits).
bool bounded_power(mpz_t z, const mpz_t e, size_t limit) {
  if (mpz_cmp_ui(z, 1) <= 0)
    return true;
  if (!mpz_fits_ulong_p(e))
    return false;
  const unsigned long k = mpz_get_ui(e);
  if ((mpz_sizeinbase(z, 2) - 1) * static_cast<double>(k) > limit)
    return false;
  mpz_pow_ui(z, z, k);
  return true;
}

// Whether BASE^EXPONENT, both rational, is exactly the rational TARGET
// (a real power: an odd root of a negative base is negative).
bool power_is(const mpq_t base, const mpq_t exponent, const mpq_t target) {
  const int sb = mpq_sgn(base), st = mpq_sgn(target);
  mpz_t m, u, v;
  mpz_init_set(m, mpq_numref(exponent));
  const unsigned long n_max = 1ul << 20;
  const bool n_small = mpz_cmp_ui(mpq_denref(exponent), n_max) <= 0;
  const unsigned long n = n_small ? mpz_get_ui(mpq_denref(exponent)) : 0;
  bool result = false;
  if (sb == 0) {
    mpz_clear(m);
    return st == 0 && mpz_sgn(m) > 0;
  }
  mpz_init_set(u, mpq_numref(base));
  mpz_init_set(v, mpq_denref(base));
  mpz_abs(u, u);
  // A negative base has a real power only for an odd denominator; its sign
  // is that of an odd numerator.
  const bool neg = sb < 0 && mpz_odd_p(m);
  if (st != 0 && n_small && (sb > 0 || n % 2 == 1) && (st < 0) == neg &&
      exact_root(u, n) && exact_root(v, n)) {
    if (mpz_sgn(m) < 0) {
      mpz_swap(u, v);
      mpz_neg(m, m);
    }
    mpz_t tu, tv;
    mpz_init_set(tu, mpq_numref(target));
    mpz_init_set(tv, mpq_denref(target));
    mpz_abs(tu, tu);
    if (bounded_power(u, m, mpz_sizeinbase(tu, 2)) &&
        bounded_power(v, m, mpz_sizeinbase(tv, 2)))
      result = mpz_cmp(u, tu) == 0 && mpz_cmp(v, tv) == 0;
    mpz_clears(tu, tv, nullptr);
  }
  mpz_clears(m, u, v, nullptr);
  return result;
}

// Whether BASE^EXPONENT = TARGET + ADD for a small integer BASE and ADD.
bool integer_base_power_is(unsigned long base, const mpq_t exponent,
                           const mpq_t target, long add) {
  rational b, t;
  mpq_set_ui(b.q, base, 1);
  mpq_set_si(t.q, add, 1);
  mpq_add(t.q, t.q, target);
  return power_is(b.q, exponent, t.q);
}

// Whether log_BASE(X + ADD) = TARGET.
bool integer_base_log_is(unsigned long base, const mpq_t x, long add,
                         const mpq_t target) {
  rational b, arg;
  mpq_set_ui(b.q, base, 1);
  mpq_set_si(arg.q, add, 1);
  mpq_add(arg.q, arg.q, x);
  return power_is(b.q, target, arg.q);
}

bool atan2pi_is(const mpq_t y, const mpq_t x, const mpq_t target) {
  rational ay, ax, want;
  mpq_abs(ay.q, y);
  mpq_abs(ax.q, x);
  if (mpq_sgn(ax.q) == 0 || !mpq_equal(ay.q, ax.q))
    return false;
  mpq_set_si(want.q, mpq_sgn(x) > 0 ? 1 : 3, 4);
  if (mpq_sgn(y) < 0)
    mpq_neg(want.q, want.q);
  return mpq_equal(want.q, target) != 0;
}

// The side tests below say where F(x) lies beside a boundary b when the
// enclosure keeps straddling b: -1 below, 1 above, 0 not known.  They are
// only asked about a b that F(x) is not (dfp_math_value_is said so), and
// each answer holds for every operand it is given, not only near b.

// Whether A = B as rationals.
bool equal(const mpq_t a, const mpq_t b) { return mpq_equal(a, b) != 0; }

// The sign of a real power BASE^(M/K) - TARGET (K odd when BASE < 0; M
// and K not both even then), compared on integers as |BASE|^M against
// |TARGET|^K; 0 when those integers would exceed LIMIT_BITS.
int power_side(const mpq_t base, const mpz_t m, unsigned long k,
               const mpq_t target) {
  constexpr double LIMIT_BITS = 1 << 22;
  const int sb = mpq_sgn(base), st = mpq_sgn(target);
  if (k == 0 || (sb < 0 && k % 2 == 0))
    return 0;
  if (sb == 0)
    return mpz_sgn(m) > 0 ? -st : 0;
  const int sr = sb > 0 || mpz_even_p(m) ? 1 : -1;
  if (sr != st)
    return sr > st ? 1 : -1;
  if (!mpz_fits_slong_p(m))
    return 0;
  const long e = mpz_get_si(m);
  const unsigned long a = static_cast<unsigned long>(e < 0 ? -e : e);
  mpz_t u, v, tu, tv;
  mpz_init_set(u, mpq_numref(base));
  mpz_init_set(v, mpq_denref(base));
  mpz_init_set(tu, mpq_numref(target));
  mpz_init_set(tv, mpq_denref(target));
  mpz_abs(u, u);
  mpz_abs(tu, tu);
  if (e < 0)
    mpz_swap(u, v);
  const double bits =
      static_cast<double>(mpz_sizeinbase(u, 2) + mpz_sizeinbase(v, 2)) * a +
      static_cast<double>(mpz_sizeinbase(tu, 2) + mpz_sizeinbase(tv, 2)) * k;
  int side = 0;
  if (bits <= LIMIT_BITS) {
    // |BASE|^M = U^A / V^A against TU^K / TV^K.
    mpz_pow_ui(u, u, a);
    mpz_pow_ui(v, v, a);
    mpz_pow_ui(tu, tu, k);
    mpz_pow_ui(tv, tv, k);
    mpz_mul(u, u, tv);
    mpz_mul(tu, tu, v);
    const int c = mpz_cmp(u, tu);
    side = (c > 0) - (c < 0);
    side = sr > 0 ? side : -side;
  }
  mpz_clears(u, v, tu, tv, nullptr);
  return side;
}

// power_side for an integer exponent E.
int integer_power_side(const mpq_t base, long e, const mpq_t target) {
  mpz_t m;
  mpz_init_set_si(m, e);
  const int side = power_side(base, m, 1, target);
  mpz_clear(m);
  return side;
}

// The side of BASE^X - (B + ADD) for an integer X (10^x and 2^x of other
// rationals are irrational and keep their distance from every decimal).
int integer_base_power_side(unsigned long base, const mpq_t x, const mpq_t b,
                            long add) {
  if (mpz_cmp_ui(mpq_denref(x), 1) != 0 || !mpz_fits_slong_p(mpq_numref(x)))
    return 0;
  rational bb, t;
  mpq_set_ui(bb.q, base, 1);
  mpq_set_si(t.q, add, 1);
  mpq_add(t.q, t.q, b);
  return integer_power_side(bb.q, mpz_get_si(mpq_numref(x)), t.q);
}

// The side of log_BASE(X + ADD) - B for an integer B: log_BASE is
// increasing, so it is the side of X + ADD - BASE^B.
int integer_base_log_side(unsigned long base, const mpq_t x, long add,
                          const mpq_t b) {
  if (mpz_cmp_ui(mpq_denref(b), 1) != 0 || !mpz_fits_slong_p(mpq_numref(b)))
    return 0;
  rational bb, arg;
  mpq_set_ui(bb.q, base, 1);
  mpq_set_si(arg.q, add, 1);
  mpq_add(arg.q, arg.q, x);
  if (mpq_sgn(arg.q) <= 0)
    return 0;
  return -integer_power_side(bb.q, mpz_get_si(mpq_numref(b)), arg.q);
}

// The side of X^Y - B for rational X and Y: on integers when Y's
// denominator is small, else only beside B = 1, where x^y - 1 has the sign
// of (x - 1) y for x > 0.
int real_power_side(const mpq_t x, const mpq_t y, const mpq_t b) {
  rational one;
  mpq_set_ui(one.q, 1, 1);
  if (equal(b, one.q) && mpq_sgn(x) > 0) {
    const int c = mpq_cmp(x, one.q);
    return ((c > 0) - (c < 0)) * mpq_sgn(y);
  }
  if (mpz_cmp_ui(mpq_denref(y), 1ul << 20) > 0)
    return 0;
  return power_side(x, mpq_numref(y), mpz_get_ui(mpq_denref(y)), b);
}

// The side of F(x) - x for the odd functions that touch the identity at 0:
// for x > 0, sin x, tanh x, asinh x, atan x and log1p x lie below x (their
// derivatives are below 1 past 0), sinh x, asin x, atanh x and expm1 x
// above it, and tan x too while x < 1 < pi/2 (past its first pole it takes
// every value); the odd ones mirror that below 0, and log1p x < x, expm1 x
// > x hold on both sides.
int identity_side(math_function f, const mpq_t x) {
  const int s = mpq_sgn(x);
  switch (f) {
    case math_function::sin:
    case math_function::tanh:
    case math_function::asinh:
    case math_function::atan:
      return -s;
    case math_function::tan: {
      rational one, a;
      mpq_set_ui(one.q, 1, 1);
      mpq_abs(a.q, x);
      return mpq_cmp(a.q, one.q) < 0 ? s : 0;
    }
    case math_function::sinh:
    case math_function::asin:
    case math_function::atanh:
      return s;
    case math_function::expm1:
      return s == 0 ? 0 : 1;
    case math_function::log1p:
      return s == 0 ? 0 : -1;
    default:
      return 0;
  }
}

// The side of F(x) - B where B is one of the bounds F never reaches or
// the value F takes only at 0: cos x < 1 and cosh x > 1 for x != 0,
// exp x - 1 and 1 - erfc x have the sign of x, |erf x| < 1, |tanh x| < 1,
// 0 < erfc x < 2.
int bound_side(math_function f, const mpq_t x, const mpq_t b) {
  const int s = mpq_sgn(x);
  rational one, minus_one, two;
  mpq_set_si(one.q, 1, 1);
  mpq_set_si(minus_one.q, -1, 1);
  mpq_set_si(two.q, 2, 1);
  const bool at_one = equal(b, one.q), at_minus_one = equal(b, minus_one.q);
  switch (f) {
    case math_function::cos:
      return at_one && s != 0 ? -1 : 0;
    case math_function::cosh:
      return at_one && s != 0 ? 1 : 0;
    case math_function::exp:
      return at_one ? s : 0;
    case math_function::erfc:
      return at_one ? -s : equal(b, two.q) ? -1 : 0;
    case math_function::erf:
    case math_function::tanh:
      return at_one ? -1 : at_minus_one ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace

bool dfp_math_value_is(math_function f, const dfp_fraction &x_value,
                       const dfp_fraction &y_value, long long n,
                       const dfp_fraction &b_value) {
  const rational x(x_value), y(y_value), b(b_value);
  rational e, base;
  switch (f) {
    case math_function::exp10:
      return integer_base_power_is(10, x.q, b.q, 0);
    case math_function::exp10m1:
      return integer_base_power_is(10, x.q, b.q, 1);
    case math_function::exp2:
      return integer_base_power_is(2, x.q, b.q, 0);
    case math_function::exp2m1:
      return integer_base_power_is(2, x.q, b.q, 1);
    case math_function::log10:
      return integer_base_log_is(10, x.q, 0, b.q);
    case math_function::log10p1:
      return integer_base_log_is(10, x.q, 1, b.q);
    case math_function::log2:
      return integer_base_log_is(2, x.q, 0, b.q);
    case math_function::log2p1:
      return integer_base_log_is(2, x.q, 1, b.q);
    case math_function::pow:
    case math_function::powr:
      return power_is(x.q, y.q, b.q);
    case math_function::pown:
      mpq_set_si(e.q, 1, 1);
      mpz_set_si(mpq_numref(e.q), static_cast<long>(n));
      return power_is(x.q, e.q, b.q);
    case math_function::rootn:
      // No root of a decimal is exact for |n| beyond a few thousand.
      if (n == 0 || n < -(1ll << 40) || n > (1ll << 40))
        return false;
      mpq_set_si(e.q, n < 0 ? -1 : 1, 1);
      mpz_set_si(mpq_denref(e.q), static_cast<long>(n < 0 ? -n : n));
      return power_is(x.q, e.q, b.q);
    case math_function::compound:
      mpq_set_ui(base.q, 1, 1);
      mpq_add(base.q, base.q, x.q);
      mpz_set_si(mpq_numref(e.q), static_cast<long>(n));
      return power_is(base.q, e.q, b.q);
    case math_function::hypot: {
      rational yy;
      mpq_mul(base.q, x.q, x.q);
      mpq_mul(yy.q, y.q, y.q);
      mpq_add(base.q, base.q, yy.q);
      mpq_set_si(e.q, 1, 2);
      return power_is(base.q, e.q, b.q);
    }
    case math_function::cbrt:
      mpq_set_si(e.q, 1, 3);
      return power_is(x.q, e.q, b.q);
    case math_function::rsqrt:
      mpq_set_si(e.q, -1, 2);
      return power_is(x.q, e.q, b.q);
    case math_function::atan2pi:
      // atan2pi (y, x): X holds the first operand.
      return atan2pi_is(x.q, y.q, b.q);
    default:
      return false;
  }
}

int dfp_math_side(math_function f, const dfp_fraction &x_value,
                  const dfp_fraction &y_value, long long n,
                  const dfp_fraction &b_value) {
  const rational x(x_value), y(y_value), b(b_value);
  rational base, e, t;
  if (equal(b.q, x.q) && identity_side(f, x.q) != 0)
    return identity_side(f, x.q);
  if (bound_side(f, x.q, b.q) != 0)
    return bound_side(f, x.q, b.q);
  switch (f) {
    case math_function::exp10:
      return integer_base_power_side(10, x.q, b.q, 0);
    case math_function::exp10m1:
      return integer_base_power_side(10, x.q, b.q, 1);
    case math_function::exp2:
      return integer_base_power_side(2, x.q, b.q, 0);
    case math_function::exp2m1:
      return integer_base_power_side(2, x.q, b.q, 1);
    case math_function::log10:
      return integer_base_log_side(10, x.q, 0, b.q);
    case math_function::log10p1:
      return integer_base_log_side(10, x.q, 1, b.q);
    case math_function::log2:
      return integer_base_log_side(2, x.q, 0, b.q);
    case math_function::log2p1:
      return integer_base_log_side(2, x.q, 1, b.q);
    case math_function::pow:
    case math_function::powr:
      return real_power_side(x.q, y.q, b.q);
    case math_function::pown:
      return integer_power_side(x.q, static_cast<long>(n), b.q);
    case math_function::compound:
      mpq_set_ui(base.q, 1, 1);
      mpq_add(base.q, base.q, x.q);
      if (mpq_sgn(base.q) <= 0)
        return 0;
      mpq_set_si(e.q, static_cast<long>(n), 1);
      return real_power_side(base.q, e.q, b.q);
    case math_function::rootn:
      if (n == 0 || n < -(1ll << 40) || n > (1ll << 40))
        return 0;
      mpq_set_si(e.q, n < 0 ? -1 : 1, 1);
      mpz_set_si(mpq_denref(e.q), static_cast<long>(n < 0 ? -n : n));
      return real_power_side(x.q, e.q, b.q);
    case math_function::hypot:
      // x^2 + y^2 against b^2.
      mpq_mul(base.q, x.q, x.q);
      mpq_mul(t.q, y.q, y.q);
      mpq_add(base.q, base.q, t.q);
      mpq_set_si(e.q, 1, 2);
      return real_power_side(base.q, e.q, b.q);
    case math_function::cbrt:
      mpq_set_si(e.q, 1, 3);
      return real_power_side(x.q, e.q, b.q);
    case math_function::rsqrt:
      mpq_set_si(e.q, -1, 2);
      return real_power_side(x.q, e.q, b.q);
    case math_function::atan2:
      // atan2 (y, x) = atan (y / x) for x > 0 (X holds y), below y / x in
      // magnitude.
      if (mpq_sgn(y.q) <= 0 || mpq_sgn(x.q) == 0)
        return 0;
      mpq_div(t.q, x.q, y.q);
      return equal(t.q, b.q) ? -mpq_sgn(t.q) : 0;
    case math_function::tgamma:
      // tgamma (x) - 1/x = (tgamma (1 + x) - 1) / x < 0 for 0 < |x| < 1:
      // tgamma (1 + x) < 1 on (0, 1) and > 1 on (-1, 0).
      mpq_set_ui(t.q, 1, 1);
      mpq_abs(e.q, x.q);
      if (mpq_sgn(x.q) == 0 || mpq_cmp(e.q, t.q) >= 0)
        return 0;
      mpq_inv(t.q, x.q);
      return equal(t.q, b.q) ? -1 : 0;
    default:
      return 0;
  }
}
