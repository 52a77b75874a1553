// Exact rationals rounded to a decimal format on integers: the truncated
// coefficient at the format's quantum and how the dropped part compares with
// half a unit decide every direction, the flags and the boundaries.
#include <cmath>

#include "decimal/dfp-math.h"
#include "host/system.h"
#include "real/plugin/dfp.h"

namespace {

constexpr int BIAS_128 = 6176;
constexpr int EXP_SHIFT_128 = 49;
constexpr uint64_t SIGN_BIT_64 = 0x8000000000000000ull;

// How the part of a value below its last kept digit compares with half a
// unit of that digit.
enum rest_class { REST_ZERO, REST_BELOW, REST_HALF, REST_ABOVE };

// |V| = (n + tail) * 10^q with n < 10^p, and n >= 10^(p-1) unless q = qmin.
struct truncation {
  mpz_t n;
  long q = 0;
  rest_class tail = REST_ZERO;
  truncation() { mpz_init(n); }
  ~truncation() { mpz_clear(n); }
  truncation(const truncation &) = delete;
  truncation &operator=(const truncation &) = delete;
};

// T = |V| truncated at the quantum 10^Q.
void truncate_at(truncation *t, const dfp_fraction &v, long q) {
  mpz_t numer, denom, rem, power;
  mpz_inits(numer, denom, rem, power, nullptr);
  mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(q < 0 ? -q : q));
  if (q < 0) {
    mpz_mul(numer, v.num, power);
    mpz_set(denom, v.den);
  } else {
    mpz_set(numer, v.num);
    mpz_mul(denom, v.den, power);
  }
  mpz_abs(numer, numer);
  mpz_tdiv_qr(t->n, rem, numer, denom);
  t->q = q;
  if (mpz_sgn(rem) == 0) {
    t->tail = REST_ZERO;
  } else {
    mpz_mul_2exp(rem, rem, 1);
    const int c = mpz_cmp(rem, denom);
    t->tail = c < 0 ? REST_BELOW : c == 0 ? REST_HALF : REST_ABOVE;
  }
  mpz_clears(numer, denom, rem, power, nullptr);
}

// T = |V| truncated to G's digits at its quantum.
void truncate_to_grid(truncation *t, const dfp_fraction &v, const dfp_grid &g) {
  if (v.is_zero()) {
    mpz_set_ui(t->n, 0);
    t->q = g.qmin;
    t->tail = REST_ZERO;
    return;
  }
  // 2^(bits - 1) < |V| < 2^(bits + 1), so the decimal exponent of |V| is at
  // least the floor below, and one more at most; the checks after the
  // division settle it.
  const long bits = static_cast<long>(mpz_sizeinbase(v.num, 2)) -
                    static_cast<long>(mpz_sizeinbase(v.den, 2));
  const long low = static_cast<long>(
      std::floor(static_cast<double>(bits - 1) * 0.30102999566398120 - 1e-9));
  long q = low - g.p + 1;
  if (q < g.qmin)
    q = g.qmin;
  for (;;) {
    truncate_at(t, v, q);
    if (mpz_cmp(t->n, g.ten_p) >= 0)
      q++;
    else if (q > g.qmin && mpz_cmp(t->n, g.ten_p_minus) < 0)
      q--;
    else
      return;
  }
}

// The decimal128 encoding of (-1)^NEG * C * 10^Q, C < 10^34.
dfp128 encode(bool neg, const mpz_t c, long q) {
  dfp128 x;
  mpz_t hi;
  mpz_init(hi);
  mpz_tdiv_q_2exp(hi, c, 64);
  x.w[0] = mpz_getlimbn(c, 0);
  x.w[1] = mpz_get_ui(hi);
  mpz_clear(hi);
  x.w[1] |= static_cast<uint64_t>(q + BIAS_128) << EXP_SHIFT_128;
  if (neg)
    x.w[1] |= SIGN_BIT_64;
  return x;
}

dfp128 infinity(bool neg) {
  dfp128 x;
  x.w[0] = 0;
  x.w[1] = 0x7800000000000000ull | (neg ? SIGN_BIT_64 : 0);
  return x;
}

// Whether the truncated magnitude goes up one unit in D.
bool rounds_up(const truncation &t, bool neg, real::rounding d) {
  if (t.tail == REST_ZERO)
    return false;
  switch (d) {
    case real::rounding::ties_to_even:
      return t.tail == REST_ABOVE || (t.tail == REST_HALF && mpz_odd_p(t.n));
    case real::rounding::ties_to_away:
      return t.tail != REST_BELOW;
    case real::rounding::toward_zero:
      return false;
    case real::rounding::upward:
      return !neg;
    case real::rounding::downward:
      return neg;
  }
  real_unreachable();
}

// An overflowing V in D: an infinity, or the largest finite magnitude in
// the directions that round toward zero from V's side.
dfp_rounded overflow(bool neg, const dfp_grid &g, real::rounding d) {
  dfp_rounded r;
  r.flags = real::status_overflow | real::status_inexact;
  const bool to_max = d == real::rounding::toward_zero ||
                      (d == real::rounding::upward && neg) ||
                      (d == real::rounding::downward && !neg);
  if (to_max) {
    mpz_t max;
    mpz_init(max);
    mpz_sub_ui(max, g.ten_p, 1);
    r.value = encode(neg, max, g.qmax);
    mpz_clear(max);
    r.error_sign = neg ? 1 : -1;
  } else {
    r.value = infinity(neg);
    r.error_sign = neg ? -1 : 1;
  }
  return r;
}

}  // namespace

void dfp_fraction_of_decimal(dfp_fraction *f, dfp128 x) {
  bool sign = false;
  uint64_t hi = 0, lo = 0;
  int exp = 0;
  dfp_finite_parts(x, &sign, &hi, &lo, &exp);
  f->neg = sign;
  mpz_set_coefficient(f->num, hi, lo);
  mpz_ui_pow_ui(f->den, 10, static_cast<unsigned long>(exp < 0 ? -exp : exp));
  if (exp >= 0) {
    mpz_mul(f->num, f->num, f->den);
    mpz_set_ui(f->den, 1);
  }
}

void dfp_fraction_copy(dfp_fraction *a, const dfp_fraction &b) {
  a->neg = b.neg;
  mpz_set(a->num, b.num);
  mpz_set(a->den, b.den);
}

int dfp_fraction_compare(const dfp_fraction &a, const dfp_fraction &b) {
  const int sa = a.is_zero() ? 0 : a.neg ? -1 : 1;
  const int sb = b.is_zero() ? 0 : b.neg ? -1 : 1;
  if (sa != sb || sa == 0)
    return sa < sb ? -1 : sa > sb ? 1 : 0;
  mpz_t l, r;
  mpz_inits(l, r, nullptr);
  mpz_mul(l, a.num, b.den);
  mpz_mul(r, b.num, a.den);
  const int c = mpz_cmp(l, r);
  mpz_clears(l, r, nullptr);
  return sa < 0 ? -c : c;
}

dfp_grid::dfp_grid(const real_format *fmt) {
  // The descriptors count exponents as 0.d1d2... * 10^e.
  p = fmt->p;
  qmin = fmt->emin - fmt->p;
  qmax = fmt->emax - fmt->p;
  mpz_init(ten_p);
  mpz_init(ten_p_minus);
  mpz_ui_pow_ui(ten_p, 10, static_cast<unsigned long>(p));
  mpz_ui_pow_ui(ten_p_minus, 10, static_cast<unsigned long>(p - 1));
}

dfp_grid::~dfp_grid() {
  mpz_clear(ten_p);
  mpz_clear(ten_p_minus);
}

bool dfp_same_rounding(const dfp_rounded &a, const dfp_rounded &b) {
  return a.value.w[0] == b.value.w[0] && a.value.w[1] == b.value.w[1] &&
         a.flags == b.flags && a.error_sign == b.error_sign;
}

dfp_rounded dfp_round_fraction(const dfp_fraction &v, const dfp_grid &g,
                               real::rounding d) {
  dfp_rounded r;
  r.flags = 0;
  r.error_sign = 0;
  if (v.is_zero()) {
    mpz_t zero;
    mpz_init(zero);
    r.value = encode(v.neg, zero, 0);
    mpz_clear(zero);
    return r;
  }
  truncation t;
  truncate_to_grid(&t, v, g);
  // Tininess is that of the exact value (before rounding), as the decimal
  // arithmetic detects it.
  const bool tiny = t.q == g.qmin && mpz_cmp(t.n, g.ten_p_minus) < 0;
  const bool up = rounds_up(t, v.neg, d);
  if (up) {
    mpz_add_ui(t.n, t.n, 1);
    if (mpz_cmp(t.n, g.ten_p) == 0) {
      mpz_set(t.n, g.ten_p_minus);
      t.q++;
    }
  }
  if (t.q > g.qmax)
    return overflow(v.neg, g, d);
  if (t.tail != REST_ZERO) {
    r.flags = real::status_inexact | (tiny ? real::status_underflow : 0);
    r.error_sign = up != v.neg ? 1 : -1;
  } else {
    // The member of the cohort with the exponent nearest zero.
    while (t.q < 0 && mpz_divisible_ui_p(t.n, 10)) {
      mpz_divexact_ui(t.n, t.n, 10);
      t.q++;
    }
    while (t.q > 0) {
      mpz_mul_ui(t.n, t.n, 10);
      if (mpz_cmp(t.n, g.ten_p) >= 0) {
        mpz_divexact_ui(t.n, t.n, 10);
        break;
      }
      t.q--;
    }
  }
  r.value = encode(v.neg, t.n, t.q);
  return r;
}

void dfp_boundary_at_or_above(dfp_fraction *b, const dfp_fraction &v,
                              const dfp_grid &g, bool nearest) {
  truncation t;
  truncate_to_grid(&t, v, g);
  // In tenths of the unit 10^q: the values of G are multiples of ten, the
  // midpoints five more.  Above a positive V the least boundary is sought,
  // below a negative one (in magnitude) the greatest.
  mpz_mul_ui(t.n, t.n, 10);
  unsigned long add = 0;
  if (!v.neg) {
    if (t.tail != REST_ZERO)
      add = !nearest || t.tail == REST_ABOVE ? 10 : 5;
  } else if (nearest && t.tail >= REST_HALF) {
    add = 5;
  }
  mpz_add_ui(t.n, t.n, add);
  const long e = t.q - 1;
  b->neg = v.neg;
  mpz_ui_pow_ui(b->den, 10, static_cast<unsigned long>(e < 0 ? -e : e));
  if (e >= 0) {
    mpz_mul(b->num, t.n, b->den);
    mpz_set_ui(b->den, 1);
  } else {
    mpz_set(b->num, t.n);
  }
}
