// The operations of the P3109 report (real/p3109.h): each ω-function on the
// closed extended reals, its special operands by the report's pattern
// tables, its finite case on the exact kernels (rounded to odd at 160 bits
// where the result is not exact), then one projection into the result
// format.
#include <gmp.h>

#include <algorithm>

#include "host/system.h"
#include "real/p3109.h"
#include "real/real-primitives.h"
#include "real/real.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"
#include "real/src/math/math-internal.h"
#include "real/src/ops/ops.h"

namespace real {
namespace p3109 {
namespace {

// A closed extended real as a record: the NaN (quiet, no sign), +0 for
// either zero, and the finite nonzero values and infinities as they are.
// Decimal records are not of the binary formats these operations serve
// and read as the NaN.
real_value canonical(const real_value &x) {
  real_value r = x;
  if (x.cl == rvc_nan || x.decimal)
    get_canonical_qnan(&r, 0);
  else if (x.cl == rvc_zero)
    get_zero(&r, 0);
  return r;
}

bool is_nan(const real_value &x) { return x.cl == rvc_nan; }
bool is_inf(const real_value &x) { return x.cl == rvc_inf; }
bool is_zero(const real_value &x) { return x.cl == rvc_zero; }
bool is_finite(const real_value &x) { return !is_nan(x) && !is_inf(x); }
bool negative(const real_value &x) { return x.sign != 0 && !is_zero(x); }

real_value nan_value() {
  real_value r;
  get_canonical_qnan(&r, 0);
  return r;
}
real_value inf_value(bool negative_p) {
  real_value r;
  get_inf(&r, negative_p ? 1 : 0);
  return r;
}
real_value zero_value() {
  real_value r;
  get_zero(&r, 0);
  return r;
}

// The projection of the ω-result W into FR, the flags ORed into *FLAGS;
// DOMAIN_ERROR marks a NaN that the ω-function made of non-NaN operands.
real_value projected(const real_format *fr, const real_value &w,
                     const projection &rho, status *flags,
                     bool domain_error = false) {
  real_value r;
  status s = project(&r, fr, &w, rho);
  if (domain_error)
    s |= status_invalid;
  if (flags)
    *flags |= s;
  return r;
}

// The ω-result of a domain error: the NaN, with invalid.
real_value invalid(const real_format *fr, const projection &rho,
                   status *flags) {
  return projected(fr, nan_value(), rho, flags, true);
}

// W, a kernel's result truncated to 160 bits that lost bits when LOST,
// rounded to odd there: the sticky bit ORed into bit 0.
real_value rounded_to_odd(real_value w, bool lost) {
  if (lost && w.cl == rvc_normal)
    w.sig[0] |= 1;
  return w;
}

// -1, 0 or 1 as the finite or infinite X is below, equal to or above Y.
int order(const real_value &x, const real_value &y) {
  return do_compare(&x, &y, 0);
}

// |X| against |Y|.
int magnitude_order(const real_value &x, const real_value &y) {
  const real_value ax = real_value_abs(&x), ay = real_value_abs(&y);
  return order(ax, ay);
}

// The exact sum of the finite records TERMS, rounded to odd at 160 bits:
// the significands as integers on the exponent of the least significant
// term, added by GMP.
real_value exact_sum(const real_value *terms, int n) {
  int low = 0;
  bool any = false;
  for (int i = 0; i < n; i++)
    if (terms[i].cl == rvc_normal) {
      const int e = exponent_of(&terms[i]) - SIG_TOTAL_BITS;
      low = any ? std::min(low, e) : e;
      any = true;
    }
  if (!any)
    return zero_value();
  mpz_t sum, term;
  mpz_init(sum);
  mpz_init(term);
  for (int i = 0; i < n; i++) {
    if (terms[i].cl != rvc_normal)
      continue;
    mpz_import(term, SIG_WORD_COUNT, -1, sizeof(uint32_t), 0, 0, terms[i].sig);
    mpz_mul_2exp(term, term,
                 static_cast<mp_bitcnt_t>(exponent_of(&terms[i]) -
                                          SIG_TOTAL_BITS - low));
    if (terms[i].sign)
      mpz_sub(sum, sum, term);
    else
      mpz_add(sum, sum, term);
  }
  real_value r = zero_value();
  if (mpz_sgn(sum) != 0) {
    r.cl = rvc_normal;
    r.sign = mpz_sgn(sum) < 0;
    mpz_abs(sum, sum);
    const long bits = static_cast<long>(mpz_sizeinbase(sum, 2));
    bool lost = false;
    if (bits > SIG_TOTAL_BITS) {
      const mp_bitcnt_t drop = static_cast<mp_bitcnt_t>(bits - SIG_TOTAL_BITS);
      lost = mpz_scan1(sum, 0) < drop;
      mpz_fdiv_q_2exp(sum, sum, drop);
    } else {
      mpz_mul_2exp(sum, sum, static_cast<mp_bitcnt_t>(SIG_TOTAL_BITS - bits));
    }
    size_t words = 0;
    mpz_export(r.sig, &words, -1, sizeof(uint32_t), 0, 0, sum);
    set_exponent(&r, static_cast<int>(low + bits));
    r = rounded_to_odd(r, lost);
  }
  mpz_clear(sum);
  mpz_clear(term);
  return r;
}

// X + Y (X - Y when SUBTRACT) of finite X and Y, rounded to odd at 160
// bits.  The sum is exact first: real_arithmetic drops a term wholly below
// the other's 160 bits, which truncates a difference away from zero.
real_value finite_sum(const real_value &x, const real_value &y, bool subtract) {
  real_value terms[2] = {x, y};
  if (subtract)
    terms[1].sign ^= 1;
  return exact_sum(terms, 2);
}

}  // namespace

real_value decode(const real_format *fmt, uint32_t code) {
  long buf[REAL_MAX_IMAGE_WORDS] = {static_cast<long>(code)};
  real_value r;
  real_from_target_fmt(&r, buf, fmt);
  return r;
}

uint32_t encode(const real_format *fmt, const real_value &x) {
  long buf[REAL_MAX_IMAGE_WORDS];
  real_to_target_fmt(buf, &x, fmt);
  const int bits = real_format_image_bits(fmt);
  const uint32_t word = static_cast<uint32_t>(buf[0]);
  return bits >= 32 ? word : word & ((1u << bits) - 1);
}

real_value convert(const real_format *fr, const real_value &x,
                   const projection &rho, status *flags) {
  return projected(fr, canonical(x), rho, flags);
}

real_value abs(const real_format *fr, const real_value &x,
               const projection &rho, status *flags) {
  real_value w = canonical(x);
  if (!is_nan(w))
    w.sign = 0;
  return projected(fr, w, rho, flags);
}

real_value negate(const real_format *fr, const real_value &x,
                  const projection &rho, status *flags) {
  real_value w = canonical(x);
  if (!is_nan(w) && !is_zero(w))
    w.sign ^= 1;
  return projected(fr, w, rho, flags);
}

real_value sqrt(const real_format *fr, const real_value &x,
                const projection &rho, status *flags) {
  const real_value a = canonical(x);
  if (is_nan(a))
    return projected(fr, a, rho, flags);
  if (negative(a))
    return invalid(fr, rho, flags);
  if (is_inf(a) || is_zero(a))
    return projected(fr, a, rho, flags);
  real_value w;
  op_sqrt(&w, &a);
  return projected(fr, w, rho, flags);
}

real_value recip(const real_format *fr, const real_value &x,
                 const projection &rho, status *flags) {
  const real_value a = canonical(x);
  if (is_nan(a))
    return projected(fr, a, rho, flags);
  if (is_zero(a))
    return invalid(fr, rho, flags);
  if (is_inf(a))
    return projected(fr, zero_value(), rho, flags);
  real_value one = zero_value(), w;
  one.cl = rvc_normal;
  set_exponent(&one, 1);
  one.sig[SIG_WORD_COUNT - 1] = SIG_TOP_WORD_MSB;
  const bool lost = real_arithmetic(&w, RDIV_EXPR, &one, &a);
  return projected(fr, rounded_to_odd(w, lost), rho, flags);
}

real_value rsqrt(const real_format *fr, const real_value &x,
                 const projection &rho, status *flags) {
  const real_value a = canonical(x);
  if (is_nan(a))
    return projected(fr, a, rho, flags);
  if (negative(a) || is_zero(a))
    return invalid(fr, rho, flags);
  if (is_inf(a))
    return projected(fr, zero_value(), rho, flags);
  real_value w;
  math_round_to_odd(&w, math_function::rsqrt, a, a, 0, SIG_TOTAL_BITS);
  return projected(fr, w, rho, flags);
}

real_value copysign(const real_format *fr, const real_value &x,
                    const real_value &y, const projection &rho, status *flags) {
  real_value a = canonical(x);
  const real_value b = canonical(y);
  if (is_nan(a) || is_nan(b))
    return projected(fr, nan_value(), rho, flags);
  if (!is_zero(a))
    a.sign = negative(b);
  return projected(fr, a, rho, flags);
}

real_value add(const real_format *fr, const real_value &x, const real_value &y,
               const projection &rho, status *flags) {
  const real_value a = canonical(x), b = canonical(y);
  if (is_nan(a) || is_nan(b))
    return projected(fr, nan_value(), rho, flags);
  if (is_inf(a) && is_inf(b) && a.sign != b.sign)
    return invalid(fr, rho, flags);
  if (is_inf(a) || is_inf(b))
    return projected(fr, is_inf(a) ? a : b, rho, flags);
  return projected(fr, finite_sum(a, b, false), rho, flags);
}

real_value subtract(const real_format *fr, const real_value &x,
                    const real_value &y, const projection &rho, status *flags) {
  const real_value a = canonical(x), b = canonical(y);
  if (is_nan(a) || is_nan(b))
    return projected(fr, nan_value(), rho, flags);
  if (is_inf(a) && is_inf(b) && a.sign == b.sign)
    return invalid(fr, rho, flags);
  if (is_inf(b))
    return projected(fr, inf_value(!b.sign), rho, flags);
  if (is_inf(a))
    return projected(fr, a, rho, flags);
  return projected(fr, finite_sum(a, b, true), rho, flags);
}

real_value multiply(const real_format *fr, const real_value &x,
                    const real_value &y, const projection &rho, status *flags) {
  const real_value a = canonical(x), b = canonical(y);
  if (is_nan(a) || is_nan(b))
    return projected(fr, nan_value(), rho, flags);
  if (is_inf(a) || is_inf(b)) {
    if (is_zero(a) || is_zero(b))
      return invalid(fr, rho, flags);
    return projected(fr, inf_value(a.sign != b.sign), rho, flags);
  }
  real_value w;
  const bool lost = real_arithmetic(&w, MULT_EXPR, &a, &b);
  if (w.cl == rvc_zero)
    w.sign = 0;
  return projected(fr, rounded_to_odd(w, lost), rho, flags);
}

real_value divide(const real_format *fr, const real_value &x,
                  const real_value &y, const projection &rho, status *flags) {
  const real_value a = canonical(x), b = canonical(y);
  if (is_nan(a) || is_nan(b))
    return projected(fr, nan_value(), rho, flags);
  if ((is_inf(a) && is_inf(b)) || is_zero(b))
    return invalid(fr, rho, flags);
  if (is_inf(a))
    return projected(fr, inf_value(a.sign != b.sign), rho, flags);
  if (is_inf(b) || is_zero(a))
    return projected(fr, zero_value(), rho, flags);
  real_value w;
  const bool lost = real_arithmetic(&w, RDIV_EXPR, &a, &b);
  return projected(fr, rounded_to_odd(w, lost), rho, flags);
}

real_value fma(const real_format *fr, const real_value &x, const real_value &y,
               const real_value &z, const projection &rho, status *flags) {
  const real_value a = canonical(x), b = canonical(y), c = canonical(z);
  if (is_nan(a) || is_nan(b) || is_nan(c))
    return projected(fr, nan_value(), rho, flags);
  const bool infinite_product = is_inf(a) || is_inf(b);
  if (infinite_product && (is_zero(a) || is_zero(b)))
    return invalid(fr, rho, flags);
  const bool product_sign = a.sign != b.sign;
  if (infinite_product) {
    if (is_inf(c) && c.sign != product_sign)
      return invalid(fr, rho, flags);
    return projected(fr, inf_value(product_sign), rho, flags);
  }
  if (is_inf(c))
    return projected(fr, c, rho, flags);
  real_value w;
  op_fma(&w, &a, &b, &c);
  if (w.cl == rvc_zero)
    w.sign = 0;
  return projected(fr, w, rho, flags);
}

real_value faa(const real_format *fr, const real_value &x, const real_value &y,
               const real_value &z, const projection &rho, status *flags) {
  const real_value terms[3] = {canonical(x), canonical(y), canonical(z)};
  bool plus_inf = false, minus_inf = false;
  for (const real_value &t : terms) {
    if (is_nan(t))
      return projected(fr, nan_value(), rho, flags);
    plus_inf |= is_inf(t) && !t.sign;
    minus_inf |= is_inf(t) && t.sign;
  }
  if (plus_inf && minus_inf)
    return invalid(fr, rho, flags);
  if (plus_inf || minus_inf)
    return projected(fr, inf_value(minus_inf), rho, flags);
  return projected(fr, exact_sum(terms, 3), rho, flags);
}

namespace {

// The ω-extremum of A and B, neither of them the NaN: the minimum or
// maximum by value, or by magnitude with ties by value.
const real_value &by_value(const real_value &a, const real_value &b,
                           bool maximum) {
  const bool a_below = order(a, b) < 0;
  return maximum ? (a_below ? b : a) : (a_below ? a : b);
}

const real_value &by_magnitude(const real_value &a, const real_value &b,
                               bool maximum) {
  const int m = magnitude_order(a, b);
  if (m == 0)
    return by_value(a, b, maximum);
  return (m < 0) != maximum ? a : b;
}

bool is_maximum(extremum k) {
  return k == extremum::maximum || k == extremum::maximum_number ||
         k == extremum::maximum_magnitude ||
         k == extremum::maximum_magnitude_number ||
         k == extremum::maximum_finite;
}

bool skips_nan(extremum k) {
  return k == extremum::minimum_number || k == extremum::maximum_number ||
         k == extremum::minimum_magnitude_number ||
         k == extremum::maximum_magnitude_number ||
         k == extremum::minimum_finite || k == extremum::maximum_finite;
}

}  // namespace

real_value extremum_of(extremum kind, const real_format *fr,
                       const real_value &x, const real_value &y,
                       const projection &rho, status *flags) {
  const real_value a = canonical(x), b = canonical(y);
  if (is_nan(a) || is_nan(b)) {
    if (!skips_nan(kind) || (is_nan(a) && is_nan(b)))
      return projected(fr, nan_value(), rho, flags);
    return projected(fr, is_nan(a) ? b : a, rho, flags);
  }
  const bool maximum = is_maximum(kind);
  switch (kind) {
    case extremum::minimum_magnitude:
    case extremum::maximum_magnitude:
    case extremum::minimum_magnitude_number:
    case extremum::maximum_magnitude_number:
      return projected(fr, by_magnitude(a, b, maximum), rho, flags);
    case extremum::minimum_finite:
    case extremum::maximum_finite:
      // A finite operand beats an infinite one; two infinities compare.
      if (is_finite(a) != is_finite(b))
        return projected(fr, is_finite(a) ? a : b, rho, flags);
      return projected(fr, by_value(a, b, maximum), rho, flags);
    default:
      return projected(fr, by_value(a, b, maximum), rho, flags);
  }
}

real_value clamp(const real_format *fr, const real_value &x,
                 const real_value &lo, const real_value &hi,
                 const projection &rho, status *flags) {
  const real_value a = canonical(x), l = canonical(lo), h = canonical(hi);
  if (is_nan(a) || is_nan(l) || is_nan(h))
    return projected(fr, nan_value(), rho, flags);
  if (order(l, h) > 0)
    return invalid(fr, rho, flags);
  const bool l_plus_inf = is_inf(l) && !l.sign,
             h_minus_inf = is_inf(h) && h.sign;
  if (l_plus_inf && is_inf(h) && !h.sign)
    return projected(fr, h, rho, flags);
  if (h_minus_inf && is_inf(l) && l.sign)
    return projected(fr, l, rho, flags);
  if (h_minus_inf || l_plus_inf)
    return invalid(fr, rho, flags);
  if (order(a, l) <= 0)
    return projected(fr, l, rho, flags);
  if (order(a, h) >= 0)
    return projected(fr, h, rho, flags);
  return projected(fr, a, rho, flags);
}

namespace {

using F = math_function;

// The kernel's result of F at 160 bits rounded to odd, for finite operands
// in F's domain: the rule's exact value where C's rules give one (sinpi of
// an integer, atan2pi(y, y)...), MPFR's otherwise; a result past the
// record's range is a finite value past every format's.
real_value finite_function(F f, const real_value &x, const real_value &y) {
  real_value r;
  status ignored = 0;
  if (math_special_case(f, x, y, 0, &r, &ignored))
    return canonical(r);
  const status s = math_round_to_odd(&r, f, x, y, 0, SIG_TOTAL_BITS);
  if (s & (status_overflow | status_underflow)) {
    const int sign = r.sign;
    get_zero(&r, sign);
    r.cl = rvc_normal;
    set_exponent(&r, (s & status_overflow) ? EXP_LIMIT : -EXP_LIMIT);
    r.sig[SIG_WORD_COUNT - 1] = SIG_TOP_WORD_MSB;
    r.sig[0] = 1;
  }
  return canonical(r);
}

real_value one_value(bool negative_p) {
  real_value r = zero_value();
  r.cl = rvc_normal;
  r.sign = negative_p;
  set_exponent(&r, 1);
  r.sig[SIG_WORD_COUNT - 1] = SIG_TOP_WORD_MSB;
  return r;
}

// 2^E, exact.
real_value power_of_two_value(int e, bool negative_p) {
  real_value r = one_value(negative_p);
  set_exponent(&r, e + 1);
  return r;
}

// |X| compared with 1.
int against_one(const real_value &x) {
  const real_value ax = real_value_abs(&x), one = one_value(false);
  return order(ax, one);
}

// Whether the finite X is an odd multiple of 1/2 (a pole of tanpi).
bool odd_half(const real_value &x) {
  real_value twice = x;
  set_exponent(&twice, exponent_of(&x) + 1);
  real_value integral = twice;
  real_trunc(&integral, VOIDmode, &twice);
  if (order(integral, twice) != 0)
    return false;
  real_value half = integral;
  set_exponent(&half, exponent_of(&integral) - 1);
  real_value whole = half;
  real_trunc(&whole, VOIDmode, &half);
  return order(whole, half) != 0;
}

// What the report's table gives F of the non-NaN X before F's value does:
// true with *W set, *DOMAIN when it is a NaN of a domain error.
bool unary_rule(F f, const real_value &x, real_value *w, bool *domain) {
  const bool pinf = is_inf(x) && !x.sign, ninf = is_inf(x) && x.sign;
  const bool neg = negative(x);
  auto nan = [&] {
    *w = nan_value();
    *domain = true;
    return true;
  };
  auto give = [&](const real_value &v) {
    *w = v;
    return true;
  };
  switch (f) {
    case F::exp:
    case F::exp2:
      if (pinf)
        return give(x);
      if (ninf)
        return give(zero_value());
      return false;
    case F::expm1:
      if (pinf)
        return give(x);
      if (ninf)
        return give(one_value(true));
      return false;
    case F::log:
    case F::log2:
      if (ninf || neg)
        return nan();
      if (pinf)
        return give(x);
      if (is_zero(x))
        return give(inf_value(true));
      return false;
    case F::log1p: {
      if (ninf)
        return nan();
      if (pinf)
        return give(x);
      const int c = neg ? against_one(x) : -1;
      if (c > 0)
        return nan();
      if (c == 0)
        return give(inf_value(true));
      return false;
    }
    case F::sin:
    case F::cos:
    case F::tan:
    case F::sinpi:
    case F::cospi:
      if (is_inf(x))
        return nan();
      return false;
    case F::tanpi:
      if (is_inf(x) || odd_half(x))
        return nan();
      return false;
    case F::asin:
    case F::acos:
    case F::asinpi:
    case F::acospi:
      if (is_inf(x) || against_one(x) > 0)
        return nan();
      return false;
    case F::atan:
      if (is_inf(x)) {
        real_value one = one_value(x.sign), zero = zero_value();
        *w = finite_function(F::atan2, one, zero);
        return true;
      }
      return false;
    case F::atanpi:
      if (is_inf(x))
        return give(power_of_two_value(-1, x.sign));
      return false;
    case F::sinh:
    case F::asinh:
      if (is_inf(x))
        return give(x);
      return false;
    case F::cosh:
      if (is_inf(x))
        return give(inf_value(false));
      return false;
    case F::acosh:
      if (ninf || neg || (!is_inf(x) && against_one(x) < 0))
        return nan();
      if (pinf)
        return give(x);
      return false;
    case F::tanh:
      if (is_inf(x))
        return give(one_value(x.sign));
      return false;
    case F::atanh: {
      if (is_inf(x))
        return nan();
      const int c = against_one(x);
      if (c > 0)
        return nan();
      if (c == 0)
        return give(inf_value(x.sign));
      return false;
    }
    default:
      return nan();
  }
}

// ArcTan2(Y, X) and ArcTan2Pi(Y, X) by the report's table, for non-NaN Y
// and X; false for the operands arctan(Y / X) decides.  PI_UNITS: the π
// variant, whose angles are in units of π.
bool atan2_rule(const real_value &y, const real_value &x, bool pi_units,
                real_value *w, bool *domain) {
  auto angle = [&](int halves) {
    // HALVES times π/2: 0, ±1 or 2.
    if (halves == 0) {
      *w = zero_value();
    } else if (pi_units) {
      *w = power_of_two_value(halves == 2 ? 0 : -1, halves < 0);
    } else {
      const real_value one = one_value(false), minus_one = one_value(true),
                       zero = zero_value();
      *w = halves == 2 ? finite_function(F::atan2, zero, minus_one)
                       : finite_function(F::atan2, one_value(halves < 0), zero);
      (void)one;
    }
    return true;
  };
  if ((is_zero(y) && is_zero(x)) || (is_inf(y) && is_inf(x))) {
    *w = nan_value();
    *domain = true;
    return true;
  }
  if (is_inf(x) && !x.sign)
    return angle(0);
  if (is_zero(y) && !negative(x))
    return angle(0);
  if (is_inf(y) && !y.sign)
    return angle(1);
  if (is_zero(x) && !negative(y))
    return angle(1);
  if (is_inf(x))
    return angle(2);
  if (is_zero(y))
    return angle(2);
  if (is_inf(y) || is_zero(x))
    return angle(-1);
  return false;
}

}  // namespace

real_value function(math_function f, const real_format *fr, const real_value &x,
                    const projection &rho, status *flags) {
  const real_value a = canonical(x);
  if (is_nan(a))
    return projected(fr, a, rho, flags);
  real_value w;
  bool domain = false;
  if (unary_rule(f, a, &w, &domain))
    return projected(fr, w, rho, flags, domain);
  return projected(fr, finite_function(f, a, a), rho, flags);
}

real_value function(math_function f, const real_format *fr, const real_value &y,
                    const real_value &x, const projection &rho, status *flags) {
  const real_value b = canonical(y), a = canonical(x);
  if (f != F::hypot && f != F::atan2 && f != F::atan2pi)
    return invalid(fr, rho, flags);
  if (is_nan(a) || is_nan(b))
    return projected(fr, nan_value(), rho, flags);
  real_value w;
  bool domain = false;
  if (f == F::hypot) {
    if (is_inf(a) || is_inf(b))
      return projected(fr, inf_value(false), rho, flags);
    return projected(fr, finite_function(f, b, a), rho, flags);
  }
  if (atan2_rule(b, a, f == F::atan2pi, &w, &domain))
    return projected(fr, w, rho, flags, domain);
  // ArcTan2(Y, X) = arctan(Y / X), plus or minus π when X < 0: the
  // quadrant's angle, as C's atan2 gives it.
  return projected(fr, finite_function(f, b, a), rho, flags);
}

bool compare(comparison op, const real_value &x, const real_value &y) {
  const real_value a = canonical(x), b = canonical(y);
  if (is_nan(a) || is_nan(b))
    return false;
  const int o = order(a, b);
  switch (op) {
    case comparison::less:
      return o < 0;
    case comparison::less_equal:
      return o <= 0;
    case comparison::equal:
      return o == 0;
    case comparison::greater:
      return o > 0;
    case comparison::greater_equal:
      return o >= 0;
  }
  return false;
}

bool total_order(const real_value &x, const real_value &y) {
  if (is_nan(canonical(x)))
    return true;
  if (is_nan(canonical(y)))
    return false;
  return compare(comparison::less_equal, x, y);
}

}  // namespace p3109
}  // namespace real
