// The functions of real/math.h for decimal formats, correctly rounded in
// decimal: a Ziv loop over MPFR's precision.
//
// A decimal operand is generally not dyadic (0.1), so each operand is held
// between its roundings down and up to a binary precision (the same number
// twice when it is dyadic there), F is evaluated at the ends with outward
// rounding, and the exact F(x) lies in the enclosure [lo, hi] that
// decimal/dfp-math-enclosure.cc builds.  Both ends are rounded to the decimal
// format in the direction asked for; when the two roundings agree in value,
// flags and the side of their error, every value between them rounds the
// same way, F(x) included, and that is the result.  Otherwise the precision
// doubles.
//
// The loop cannot end by itself when F(x) is a decimal rounding boundary (a
// value of the format, or a midpoint in the nearest directions) that is not
// dyadic: exp10(-3) = 0.001, hypot(0.3, 0.4) = 0.5.  Once the enclosure has
// held the same boundary b for two rounds, the exact test of
// decimal/dfp-math-exact.cc decides whether F(x) = b, and then the result is
// b's own rounding (exact, or a tie).  Otherwise F(x) can still lie closer
// to b than any precision reaches (hypot (1e-6000, 1) = 1 + 5e-12001,
// cos (1e-6000) = 1 - 5e-12001, compound (1e6000, 1) = 1e6000 + 1), so the
// side of b it lies on is asked of dfp_math_side (exact on integers for the
// algebraic functions, from the function's shape for the others), and a
// known side gives the rounding of a point just beside b.  Past the cap of
// CAP_BITS, reached only for a function whose value at the operand is
// within 2^-CAP_BITS of a boundary on a side not decided there (none is
// known), the result is the rounding of the enclosure's midpoint; corners that
// still differ in kind there (a NaN beside a number, which the dyadic domain
// ends rule out) give the default NaN with invalid.
#include "decimal/dfp-math.h"

#include <mpfr.h>

#include "decimal/dfp-math-enclosure.h"
#include "host/system.h"
#include "real/plugin/dfp.h"

namespace {

using real::math_function;

constexpr mpfr_prec_t CAP_BITS = 8192;
constexpr uint64_t SNAN_BIT_128 = 0x0200000000000000ull;

// MPFR's widest exponent range (decimal128's 10^-6176 and 10^6145 and the
// intermediate values of the functions need more than any binary format's)
// and its flags, restored on exit.  Both are per thread.
class mpfr_state_scope {
 public:
  mpfr_state_scope()
      : emin_(mpfr_get_emin()),
        emax_(mpfr_get_emax()),
        flags_(mpfr_flags_save()) {
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
  }
  ~mpfr_state_scope() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
    mpfr_flags_restore(flags_, MPFR_FLAGS_ALL);
  }
  mpfr_state_scope(const mpfr_state_scope &) = delete;
  mpfr_state_scope &operator=(const mpfr_state_scope &) = delete;

 private:
  mpfr_exp_t emin_, emax_;
  mpfr_flags_t flags_;
};

bool is_nan(dfp128 x) {
  return (x.w[1] & 0x7c00000000000000ull) == 0x7c00000000000000ull;
}
bool is_snan(dfp128 x) {
  return (x.w[1] & 0x7e00000000000000ull) == 0x7e00000000000000ull;
}

dfp128 quiet_nan(dfp128 x) {
  x.w[1] &= ~SNAN_BIT_128;
  return x;
}

dfp128 default_nan() {
  dfp128 x;
  x.w[0] = 0;
  x.w[1] = 0x7c00000000000000ull;
  return x;
}

dfp128 decimal_infinity(bool neg) {
  dfp128 x;
  x.w[0] = 0;
  x.w[1] = 0x7800000000000000ull | (neg ? 0x8000000000000000ull : 0);
  return x;
}

// The starting binary precision: the format's digits in bits and a margin
// that makes a second round rare.
mpfr_prec_t start_precision(const dfp_grid &g) {
  return static_cast<mpfr_prec_t>(g.p * 3.33) + 40;
}

// The functions of two values (math_function_arity's, which belongs to the
// module's dispatch).
bool takes_two_values(math_function f) {
  return f == math_function::atan2 || f == math_function::atan2pi ||
         f == math_function::pow || f == math_function::powr ||
         f == math_function::hypot;
}

bool nearest(real::rounding d) {
  return d == real::rounding::ties_to_even || d == real::rounding::ties_to_away;
}

// The midpoint of the enclosure as an exact fraction.
void midpoint(dfp_fraction *m, const dfp_fraction &lo, const dfp_fraction &hi) {
  dfp_fraction_copy(m, lo);
  mpz_t a, b;
  mpz_inits(a, b, nullptr);
  mpz_mul(a, lo.num, hi.den);
  if (lo.neg)
    mpz_neg(a, a);
  mpz_mul(b, hi.num, lo.den);
  if (hi.neg)
    mpz_neg(b, b);
  mpz_add(m->num, a, b);
  mpz_mul(m->den, lo.den, hi.den);
  mpz_mul_2exp(m->den, m->den, 1);
  m->neg = mpz_sgn(m->num) < 0;
  mpz_abs(m->num, m->num);
  mpz_clears(a, b, nullptr);
}

// The boundary the loop stalls on, whether it has been tested, and the side
// of it F(x) lies on when known (dfp_math_side).
struct stall {
  dfp_fraction b;
  bool seen = false;
  bool tested = false;
  int side = 0;
};

// Whether the enclosure [LO, HI] holds the boundary B of the previous round
// again; S keeps the latest boundary.
bool stalls_again(stall *s, const dfp_fraction &lo, const dfp_fraction &hi,
                  const dfp_grid &g, bool near) {
  dfp_fraction b;
  dfp_boundary_at_or_above(&b, lo, g, near);
  if (dfp_fraction_compare(b, hi) > 0) {
    s->seen = false;
    return false;
  }
  const bool again = s->seen && dfp_fraction_compare(b, s->b) == 0;
  if (!again) {
    dfp_fraction_copy(&s->b, b);
    s->seen = true;
    s->tested = false;
  }
  return again;
}

// V = B + SIDE * 10^E.
void offset(dfp_fraction *v, const dfp_fraction &b, int side, long e) {
  mpq_t q, t;
  mpq_inits(q, t, nullptr);
  mpz_set(mpq_numref(q), b.num);
  mpz_set(mpq_denref(q), b.den);
  if (b.neg)
    mpz_neg(mpq_numref(q), mpq_numref(q));
  mpq_canonicalize(q);
  mpz_ui_pow_ui(mpq_numref(t), 10, static_cast<unsigned long>(e < 0 ? -e : e));
  if (e < 0)
    mpq_inv(t, t);
  if (side < 0)
    mpq_neg(t, t);
  mpq_add(q, q, t);
  v->neg = mpq_sgn(q) < 0;
  mpz_abs(v->num, mpq_numref(q));
  mpz_set(v->den, mpq_denref(q));
  mpq_clears(q, t, nullptr);
}

// The rounding of F(x) when it lies strictly on SIDE of the boundary B
// inside [LO, HI]; false when the part of the enclosure on that side still
// holds another boundary.  Boundaries are at least half of 10^qmin apart,
// so nothing strictly between B and B +- 10^(qmin-1) is one: the values
// there round as that point does, and when the end of the enclosure on
// SIDE rounds the same, so does everything between.
bool round_beside(dfp_rounded *r, const dfp_fraction &b, int side,
                  const dfp_fraction &lo, const dfp_fraction &hi,
                  const dfp_grid &g, real::rounding d) {
  const dfp_fraction &end = side > 0 ? hi : lo;
  dfp_fraction v;
  offset(&v, b, side, g.qmin - 1);
  const int c = dfp_fraction_compare(v, end);
  if (c == 0 || (c > 0) == (side > 0)) {
    *r = dfp_round_fraction(end, g, d);
    return true;
  }
  *r = dfp_round_fraction(v, g, d);
  return dfp_same_rounding(*r, dfp_round_fraction(end, g, d));
}

real::status finish(real_value *r, const dfp_rounded &rounded) {
  dfp_set_value(r, rounded.value);
  return rounded.flags;
}

}  // namespace

real::status decimal_real_math_rounded(real_value *r, const real_format *fmt,
                                       math_function f, const real_value *x,
                                       const real_value *y, long long n,
                                       real::rounding d) {
  const dfp_width w = dfp_width_of_format(fmt);
  const bool binary = takes_two_values(f);
  const dfp128 xv = dfp_value_in_width(x, w);
  const dfp128 yv = binary ? dfp_value_in_width(y, w) : xv;
  // A signalling NaN gives the first NaN, quiet, and invalid; a quiet NaN
  // gives itself unless F defines a number there (pow (1, NaN) = 1), which
  // MPFR computes.
  const dfp128 *first_nan = is_nan(xv)             ? &xv
                            : binary && is_nan(yv) ? &yv
                                                   : nullptr;
  if (is_snan(xv) || (binary && is_snan(yv))) {
    dfp_set_value(r, quiet_nan(*first_nan));
    return real::status_invalid;
  }

  mpfr_state_scope scope;
  const dfp_grid g(fmt);
  dfp_enclosure enclosure(f, xv, binary ? &yv : nullptr, n);
  stall s;
  dfp_fraction lo, hi;
  for (mpfr_prec_t p = start_precision(g);; p *= 2) {
    switch (enclosure.compute(p, &lo, &hi)) {
      case dfp_enclosure::NOT_A_NUMBER:
        if (first_nan) {
          dfp_set_value(r, quiet_nan(*first_nan));
          return 0;
        }
        dfp_set_value(r, default_nan());
        return real::status_invalid;
      case dfp_enclosure::POLE:
        dfp_set_value(r, decimal_infinity(enclosure.infinity_negative()));
        return real::status_division_by_zero;
      case dfp_enclosure::EXACT_INFINITY:
        dfp_set_value(r, decimal_infinity(enclosure.infinity_negative()));
        return 0;
      case dfp_enclosure::UNDECIDED:
        if (p >= CAP_BITS) {
          dfp_set_value(r, default_nan());
          return real::status_invalid;
        }
        continue;
      case dfp_enclosure::INTERVAL:
        break;
    }
    const dfp_rounded at_lo = dfp_round_fraction(lo, g, d);
    const dfp_rounded at_hi = dfp_round_fraction(hi, g, d);
    if (dfp_same_rounding(at_lo, at_hi))
      return finish(r, at_lo);
    if (stalls_again(&s, lo, hi, g, nearest(d))) {
      if (!s.tested) {
        s.tested = true;
        dfp_fraction fx, fy;
        enclosure.exact_operands(&fx, &fy);
        if (dfp_math_value_is(f, fx, fy, n, s.b))
          return finish(r, dfp_round_fraction(s.b, g, d));
        s.side = dfp_math_side(f, fx, fy, n, s.b);
      }
      dfp_rounded beside;
      if (s.side != 0 && round_beside(&beside, s.b, s.side, lo, hi, g, d))
        return finish(r, beside);
    }
    if (p >= CAP_BITS) {
      dfp_fraction m;
      midpoint(&m, lo, hi);
      return finish(r, dfp_round_fraction(m, g, d));
    }
  }
}
