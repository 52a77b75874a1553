// An exact model of the P3109 interim report's internal functions, on GMP
// rationals and written from the report's clauses line by line, with no
// code of the library: decoding (§4.7.2), rounding to precision (§4.7.4),
// saturation (§4.7.5), encoding (§4.7.6) and projection (§4.7.3).  The
// tests compare the library's descriptors and real::project with it.
#ifndef REAL_TESTS_P3109_MODEL_H
#define REAL_TESTS_P3109_MODEL_H

#include <gmpxx.h>

#include <cstdint>
#include <string>

#include "real/rounding.h"

namespace model {

// A closed extended real: a rational, ±∞ or NaN.
struct xreal {
  // The member v counts only when kind is finite. The factories set it to 0 for the other kinds,
  // so code that reads v must test kind first, or rely on that 0 deliberately.
  enum kind_t { finite, plus_inf, minus_inf, nan } kind = finite;
  mpq_class v = 0;

  static xreal of(const mpq_class &q) { return {finite, q}; }
  static xreal inf(bool negative) {
    return {negative ? minus_inf : plus_inf, 0};
  }
  static xreal not_a_number() { return {nan, 0}; }
  // NaN equals NaN here, unlike IEEE comparison, so a test can compare two results directly.
  // Infinities compare by kind alone.
  bool operator==(const xreal &o) const {
    return kind == o.kind && (kind != finite || v == o.v);
  }
};

inline std::string text(const xreal &x) {
  switch (x.kind) {
    case xreal::plus_inf:
      return "+inf";
    case xreal::minus_inf:
      return "-inf";
    case xreal::nan:
      return "nan";
    default:
      return x.v.get_str();
  }
}

struct format {
  // A code has k bits, of which p - 1 hold the fraction. The rest hold the exponent and, when
  // is_signed, one sign bit; extended says that the format has infinities.
  int k, p;
  bool is_signed, extended;

  // The bias is half the number of exponent codes. For k = 8, p = 4 it is 1 << 3 = 8 when signed
  // and 1 << 4 = 16 when unsigned, which has one more exponent bit. A signed format needs k > p,
  // or the shift count is negative.
  int bias() const { return 1 << (is_signed ? k - p - 1 : k - p); }
};

// 2^E as a rational.
inline mpq_class pow2(long e) {
  mpq_class r = 1;
  // GMP's shift count is unsigned, so a negative power goes into the denominator. The other half
  // of the fraction stays 1, which keeps it in lowest terms.
  if (e >= 0)
    mpz_mul_2exp(r.get_num_mpz_t(), r.get_num_mpz_t(), e);
  else
    mpz_mul_2exp(r.get_den_mpz_t(), r.get_den_mpz_t(), -e);
  return r;
}

// floor(log2(X)) for a rational X > 0.
inline long floor_log2(const mpq_class &x) {
  // The difference of the bit lengths is the answer or one more than it, and the loops settle
  // which. For 1/3 the lengths are 1 and 2, so e starts at -1; 1/2 > 1/3 lowers it to -2. X must
  // be positive: for 0 the first loop would not end.
  long e = static_cast<long>(mpz_sizeinbase(x.get_num_mpz_t(), 2)) -
           static_cast<long>(mpz_sizeinbase(x.get_den_mpz_t(), 2));
  while (pow2(e) > x)
    e--;
  while (pow2(e + 1) <= x)
    e++;
  return e;
}

inline mpz_class floor_of(const mpq_class &x) {
  mpz_class r;
  // This division rounds towards minus infinity, so negative arguments are floored too and not
  // truncated.
  mpz_fdiv_q(r.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
  return r;
}

// §4.7.2 ωDecodeAux.
inline xreal decode(const format &f, uint32_t x) {
  // Signed codes from half upwards are the negative ones. The shifts need k below 32.
  const uint32_t half = 1u << (f.k - 1), all = 1u << f.k;
  // This is the code where a negative zero would sit, so the format has a single zero and its NaN
  // takes that place. For k = 8 NaN is 0x80, and with infinities +inf is 0x7f and -inf 0xff.
  if (f.is_signed && x == half)
    return xreal::not_a_number();
  if (!f.is_signed && x == all - 1)
    return xreal::not_a_number();
  if (f.is_signed && f.extended && x == half - 1)
    return xreal::inf(false);
  if (f.is_signed && f.extended && x == all - 1)
    return xreal::inf(true);
  if (!f.is_signed && f.extended && x == all - 2)
    return xreal::inf(false);
  if (f.is_signed && half < x && x < all) {
    // The special codes have returned already, so x - half decodes to a finite nonzero value and
    // negating v is enough.
    xreal m = decode(f, x - half);
    m.v = -m.v;
    return m;
  }
  // For signed k = 8, p = 4, code 67 splits into t = 3 and e_biased = 8; with b = 8 the value is
  // (1 + 3/8) * 2^0 = 1.375. With p = 1 the modulus is 1, t is 0 and the whole code is exponent.
  const uint32_t t = x % (1u << (f.p - 1));
  const uint32_t e_biased = x / (1u << (f.p - 1));
  const int b = f.bias();
  const mpq_class frac = mpq_class(t) * pow2(1 - f.p);
  // Exponent code 0 has no implicit leading 1 and shares the scale of exponent code 1, so the
  // values run evenly down to zero.
  if (e_biased == 0)
    return xreal::of(frac * pow2(1 - b));
  return xreal::of((1 + frac) * pow2(static_cast<long>(e_biased) - b));
}

// §4.7.6 ωEncode, for X in the datum set of F.
inline uint32_t encode(const format &f, const xreal &x) {
  const uint32_t half = 1u << (f.k - 1), all = 1u << f.k;
  if (x.kind == xreal::nan)
    return f.is_signed ? half : all - 1;
  if (x.kind == xreal::plus_inf)
    return f.is_signed ? half - 1 : all - 2;
  // Only a signed format has a code for minus infinity; saturate gives an unsigned one NaN or its
  // minimum instead.
  if (x.kind == xreal::minus_inf)  // ωEncode(X < 0) = ωEncode(-X) + 2^(K-1)
    return (half - 1) + half;
  if (x.v < 0)
    return encode(f, xreal::of(-x.v)) + half;
  // Zero must leave before floor_log2, which needs a positive argument.
  if (x.v == 0)
    return 0;
  const int b = f.bias();
  // The lower limit 1 - b is the exponent of the subnormals. Below it the significand shrinks
  // instead of the exponent.
  const long e = std::max(floor_log2(x.v), 1L - b);
  // For a datum, s is a whole number. In the format above 1.375 gives e = 0 and s = 11, so t = 3
  // and the code is 3 + (0 + 8) * 8 = 67, the inverse of decode.
  const mpq_class s = x.v * pow2(-e) * pow2(f.p - 1);
  const mpz_class si = floor_of(s);
  const uint32_t t = static_cast<uint32_t>(
      mpz_class(si % mpz_class(1u << (f.p - 1))).get_ui());
  // Without the leading bit the value is subnormal: its exponent code is 0 and t is the whole
  // code.
  if (si < mpz_class(1u << (f.p - 1)))
    return t;
  return t + static_cast<uint32_t>(e + b) * (1u << (f.p - 1));
}

// The random bits of a stochastic mode.
struct random_bits {
  // n is the number of random bits and r their value. r must be below 2^n, otherwise the
  // stochastic modes would move even exact values.
  unsigned n = 0;
  uint32_t r = 0;
};

inline bool is_even(const mpz_class &z) { return mpz_even_p(z.get_mpz_t()); }

// RNITE of §4.7.4.
inline mpz_class rnite(const mpq_class &x) {
  const mpz_class f = floor_of(x);
  const mpq_class rest = x - f;
  // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  if (rest < mpq_class(1, 2) || (rest == mpq_class(1, 2) && is_even(f)))
    return f;
  return f + 1;
}

// §4.7.4 ωRoundToPrecision.
inline xreal round_to_precision(int p, int b, real::rounding mu, random_bits rb,
                                const xreal &x) {
  if (x.kind != xreal::finite || x.v == 0)
    return x;
  const mpq_class ax = abs(x.v);
  // q is the exponent of one unit in the last place, held constant below the smallest normal. With
  // p = 4, b = 8 and x = 1.4, q is -3 and s_tilde 11.2, hence fl = 11 and nu = 0.2.
  const long q = std::max(floor_log2(ax), 1L - b) - p + 1;
  const mpq_class s_tilde = ax * pow2(-q);
  const mpz_class fl = floor_of(s_tilde);
  const mpq_class nu = s_tilde - fl;
  // Parity is that of the code, not just of the significand. With p = 1 the significand is 0 or 1
  // and the code of a nonzero value is q + b, so the exponent decides.
  const bool code_is_even =
      p > 1 ? is_even(fl) : (fl == 0 || ((q + b) % 2 == 0));
  const mpz_class two_n = mpz_class(1) << rb.n;
  const mpq_class half(1, 2);
  bool away = false;
  switch (mu) {
    case real::rounding::toward_zero:
      away = false;
      break;
    case real::rounding::upward:
      // The magnitude is what gets rounded, so the directed modes must look at the sign: upward
      // moves away from zero only for positive x, downward only for negative.
      away = nu > 0 && x.v > 0;
      break;
    case real::rounding::downward:
      away = nu > 0 && x.v < 0;
      break;
    case real::rounding::ties_to_away:
      away = nu >= half;
      break;
    case real::rounding::ties_to_even:
      away = nu > half || (nu == half && !code_is_even);
      break;
    case real::rounding::to_odd:
      // An inexact value with an even code below it moves up to the odd neighbour; one with an odd
      // code stays.
      away = nu > 0 && code_is_even;
      break;
    case real::rounding::stochastic_a:
      // Cuts nu to n bits and moves away when adding r carries. With n = 2 and nu = 0.4,
      // floor(1.6) = 1, so only r = 3 of the four values moves away.
      away = floor_of(nu * mpq_class(two_n)) + rb.r >= two_n;
      break;
    case real::rounding::stochastic_b:
      // Keeps one more bit of nu and places r at the middle of its step. With n = 2 and nu = 0.4,
      // 3 + 2r + 1 >= 8 holds for r = 2 and 3. With n = 0 this becomes nearest with ties away from
      // zero.
      away = floor_of(nu * mpq_class(two_n * 2)) + (2 * mpz_class(rb.r) + 1) >=
             two_n * 2;
      break;
    case real::rounding::stochastic_c:
      // Rounds nu to n bits instead of cutting it: for n = 2 and nu = 0.4, 1.6 becomes 2, so r = 2
      // and 3 move away.
      away = rnite(nu * mpq_class(two_n)) + rb.r >= two_n;
      break;
  }
  const mpz_class s = away ? fl + 1 : fl;
  // The result has no upper limit on its exponent, and fl + 1 may reach the next power of two.
  // Overflow is left to saturate.
  return xreal::of((x.v < 0 ? -1 : 1) * mpq_class(s) * pow2(q));
}

// §4.7.5 ωSaturate, the rows in the report's order.
inline xreal saturate(const xreal &mlo, const xreal &mhi, real::saturation sat,
                      real::rounding round, const xreal &x, bool is_signed,
                      bool extended) {
  using real::rounding;
  using real::saturation;
  const bool pinf = x.kind == xreal::plus_inf,
             ninf = x.kind == xreal::minus_inf;
  const bool fin = x.kind == xreal::finite;
  if (x.kind == xreal::nan)
    return x;
  if (fin && mlo.v <= x.v && x.v <= mhi.v)
    return x;
  // The test for fin matters because an infinity carries v = 0, which would otherwise be compared
  // as a number. From here on x is infinite or out of range.
  const bool below = fin && x.v < mlo.v, above = fin && x.v > mhi.v;
  if (sat == saturation::finite) {
    if (pinf || above)
      return mhi;
    if (ninf || below)
      return mlo;
  }
  // Infinities pass through where the format has them, while finite values past the range are
  // clamped.
  if (sat == saturation::propagate) {
    if (pinf && extended)
      return x;
    if (pinf)
      return mhi;
    if (ninf && is_signed && extended)
      return x;
    if (ninf)
      return mlo;
    if (below)
      return mlo;
    if (above)
      return mhi;
  }
  // SatNone.
  if (pinf && extended)
    return x;
  if (pinf)
    return mhi;
  if (ninf && is_signed && extended)
    return x;
  // An unsigned format has nothing to stand for minus infinity, so the result is NaN and not zero.
  if (ninf && !is_signed)
    return xreal::not_a_number();
  if (ninf)
    return mlo;
  // The unsigned maximum with infinities has code all - 3, which is odd, so rounding to odd stops
  // there. In a signed format the maximum is half - 2, even, and infinity is the odd code, so that
  // case falls through to infinity.
  if (round == rounding::to_odd && !is_signed && extended && above)
    return mhi;
  // A direction that points back towards the range stops at its end and does not reach infinity.
  if ((round == rounding::toward_zero || round == rounding::downward) && above)
    return mhi;
  if ((round == rounding::toward_zero || round == rounding::upward) && below)
    return mlo;
  if (is_signed && extended && below)
    return xreal::inf(true);
  // Reached by negative values that no direction brought back to zero.
  if (!is_signed && below)
    return xreal::not_a_number();
  if (below)
    return mlo;
  if (extended && above)
    return xreal::inf(false);
  return mhi;
}

// MaxFiniteOf and MinFiniteOf as datums.
inline xreal max_finite(const format &f) {
  const uint32_t half = 1u << (f.k - 1), all = 1u << f.k;
  // The largest finite code lies just below the special ones: for k = 8, 0x7f signed or 0xfe
  // unsigned, and one less when +inf takes that code.
  const uint32_t code = f.is_signed ? half - 1 - (f.extended ? 1 : 0)
                                    : all - 2 - (f.extended ? 1 : 0);
  return decode(f, code);
}
inline xreal min_finite(const format &f) {
  if (!f.is_signed)
    return xreal::of(0);
  xreal m = max_finite(f);
  m.v = -m.v;
  return m;
}

struct projection {
  real::rounding mode;
  real::saturation sat;
  random_bits rb;
};

// §4.7.3 ωProject: the code point.
inline uint32_t project(const format &f, const projection &rho,
                        const xreal &x) {
  if (x.kind == xreal::nan)
    return encode(f, x);
  // Rounding comes before the range check, so a value slightly past the maximum may still round
  // back to it. For signed k = 8, p = 4 with infinities the maximum is 224; to nearest, 230
  // becomes 14 * 16 = 224 and does not overflow.
  const xreal r = round_to_precision(f.p, f.bias(), rho.mode, rho.rb, x);
  const xreal s = saturate(min_finite(f), max_finite(f), rho.sat, rho.mode, r,
                           f.is_signed, f.extended);
  // s is now a datum of f or a special value, as encode requires.
  return encode(f, s);
}

// The square root of a rational X > 0 as a rational that every rounding to
// a precision below 100 bits treats alike: exact when the root is
// rational at 2^-M (M about 120 bits below the root's leading bit),
// otherwise the root truncated there plus half a unit, strictly between
// the root's neighbours on that grid.
inline xreal sqrt_of(const mpq_class &x) {
  // Scaling by the even power 2^(2m) shifts the root by exactly m bits, so the integer root s has
  // about 120 bits.
  const long m = 120 - floor_log2(x) / 2;
  mpq_class scaled = x * pow2(2 * m);
  const mpz_class whole = floor_of(scaled);
  mpz_class s;
  mpz_sqrt(s.get_mpz_t(), whole.get_mpz_t());
  // s * s is an integer, so a scaled value with a fraction part can never compare equal, even
  // though the root was taken of its floor.
  const bool exact = scaled == mpq_class(s * s);
  // The true root lies strictly between s and s + 1 here. The added half keeps it off the grid, so
  // rounding sees an inexact value on the correct side of each tie.
  mpq_class root = mpq_class(s) + (exact ? mpq_class(0) : mpq_class(1, 2));
  return xreal::of(root * pow2(-m));
}

// The report's ω-functions (§4.10, §4.11) on closed extended reals.
inline bool inf(const xreal &x) {
  return x.kind == xreal::plus_inf || x.kind == xreal::minus_inf;
}
inline bool is_nan(const xreal &x) { return x.kind == xreal::nan; }
inline int sign_of(const xreal &x) {
  if (x.kind == xreal::plus_inf)
    return 1;
  if (x.kind == xreal::minus_inf)
    return -1;
  // NaN carries v = 0 and so gives 0; callers that care test for NaN first.
  return sgn(x.v);
}
inline xreal neg(const xreal &x) {
  if (x.kind == xreal::plus_inf)
    return xreal::inf(true);
  if (x.kind == xreal::minus_inf)
    return xreal::inf(false);
  if (x.kind == xreal::nan)
    return x;
  return xreal::of(-x.v);
}

// §4.10.3.
inline xreal omega_add(const xreal &x, const xreal &y) {
  if (is_nan(x) || is_nan(y))
    return xreal::not_a_number();
  if (inf(x) && inf(y) && x.kind != y.kind)
    return xreal::not_a_number();
  // Two infinities that get here have the same sign, so either one is the sum.
  if (inf(x))
    return x;
  if (inf(y))
    return y;
  return xreal::of(x.v + y.v);
}
inline xreal omega_subtract(const xreal &x, const xreal &y) {
  if (is_nan(x) || is_nan(y))
    return xreal::not_a_number();
  if (inf(x) && x.kind == y.kind)
    return xreal::not_a_number();
  if (y.kind == xreal::plus_inf)
    return xreal::inf(true);
  if (x.kind == xreal::plus_inf)
    return x;
  if (y.kind == xreal::minus_inf)
    return xreal::inf(false);
  if (x.kind == xreal::minus_inf)
    return x;
  return xreal::of(x.v - y.v);
}
// §4.10.4.
inline xreal omega_multiply(const xreal &x, const xreal &y) {
  if (is_nan(x) || is_nan(y))
    return xreal::not_a_number();
  if (inf(x) || inf(y)) {
    // Infinity times zero has no value; any other product with an infinity takes its sign from
    // both factors.
    if (sign_of(x) == 0 || sign_of(y) == 0)
      return xreal::not_a_number();
    return xreal::inf(sign_of(x) * sign_of(y) < 0);
  }
  return xreal::of(x.v * y.v);
}
// §4.10.5.
inline xreal omega_divide(const xreal &x, const xreal &y) {
  if (is_nan(x) || is_nan(y))
    return xreal::not_a_number();
  if (inf(x) && inf(y))
    return xreal::not_a_number();
  // Division by zero gives NaN even for an infinite or nonzero x: with a single unsigned zero, no
  // sign could be chosen for an infinity.
  if (!inf(y) && y.v == 0)
    return xreal::not_a_number();
  if (inf(x))
    return xreal::inf(sign_of(x) * sign_of(y) < 0);
  if (inf(y))
    return xreal::of(0);
  return xreal::of(x.v / y.v);
}
// §4.10.8.
inline xreal omega_sqrt(const xreal &x) {
  if (is_nan(x) || x.kind == xreal::minus_inf || (!inf(x) && x.v < 0))
    return xreal::not_a_number();
  if (x.kind == xreal::plus_inf || x.v == 0)
    return x;
  return sqrt_of(x.v);
}
inline xreal omega_recip(const xreal &x) {
  if (is_nan(x) || (!inf(x) && x.v == 0))
    return xreal::not_a_number();
  if (inf(x))
    return xreal::of(0);
  return xreal::of(1 / x.v);
}
inline xreal omega_rsqrt(const xreal &x) {
  // Zero is refused here, unlike in omega_sqrt, because its reciprocal is NaN.
  if (is_nan(x) || x.kind == xreal::minus_inf || (!inf(x) && x.v <= 0))
    return xreal::not_a_number();
  if (x.kind == xreal::plus_inf)
    return xreal::of(0);
  // The reciprocal is an exact rational, so the root is the only step that approximates.
  return sqrt_of(1 / x.v);
}
// §4.10.1.
inline xreal omega_abs(const xreal &x) { return sign_of(x) < 0 ? neg(x) : x; }

// X < Y on non-NaN closed extended reals.
inline bool less(const xreal &x, const xreal &y) {
  if (x.kind == xreal::plus_inf || y.kind == xreal::minus_inf)
    return false;
  // The first test removed +inf on the left and -inf on the right, so the operands differ here and
  // the answer is true.
  if (x.kind == xreal::minus_inf || y.kind == xreal::plus_inf)
    return !(x == y);
  return x.v < y.v;
}

// §4.11.1 and §4.11.2, the rows of each table in order.
inline xreal omega_minimum(const xreal &x, const xreal &y) {
  if (is_nan(x) || is_nan(y))
    return xreal::not_a_number();
  return less(x, y) ? x : y;
}
inline xreal omega_maximum(const xreal &x, const xreal &y) {
  if (is_nan(x) || is_nan(y))
    return xreal::not_a_number();
  return less(x, y) ? y : x;
}
inline xreal omega_minimum_magnitude(const xreal &x, const xreal &y) {
  if (is_nan(x) || is_nan(y))
    return xreal::not_a_number();
  const xreal ax = omega_abs(x), ay = omega_abs(y);
  if (less(ax, ay))
    return x;
  if (less(ay, ax))
    return y;
  // Equal magnitudes are settled by sign: of -2 and 2 the minimum is -2, and
  // omega_maximum_magnitude gives 2.
  return less(x, y) ? x : y;
}
inline xreal omega_maximum_magnitude(const xreal &x, const xreal &y) {
  if (is_nan(x) || is_nan(y))
    return xreal::not_a_number();
  const xreal ax = omega_abs(x), ay = omega_abs(y);
  if (less(ay, ax))
    return x;
  if (less(ax, ay))
    return y;
  return less(x, y) ? y : x;
}
// The Number variants: a NaN beside a value gives the value.
template <class F>
xreal number_variant(F f, const xreal &x, const xreal &y) {
  // With two NaNs this returns y, itself NaN, so f is never called with one.
  if (is_nan(x))
    return y;
  if (is_nan(y))
    return x;
  return f(x, y);
}
// §4.11.3.
inline xreal omega_minimum_finite(const xreal &x, const xreal &y) {
  if (is_nan(x))
    return y;
  if (is_nan(y))
    return x;
  // A finite operand wins over an infinity of either sign: for -inf and 3 the result is 3. NaN was
  // handled before, so NaN beside an infinity gives the infinity.
  if (inf(x) && !inf(y))
    return y;
  if (inf(y) && !inf(x))
    return x;
  return less(x, y) ? x : y;
}
inline xreal omega_maximum_finite(const xreal &x, const xreal &y) {
  if (is_nan(x))
    return y;
  if (is_nan(y))
    return x;
  if (inf(x) && !inf(y))
    return y;
  if (inf(y) && !inf(x))
    return x;
  // Both operands are finite or both infinite here, so the ordinary order applies.
  return less(x, y) ? y : x;
}

}  // namespace model

#endif
