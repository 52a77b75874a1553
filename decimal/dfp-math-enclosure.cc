// Enclosures of F at exact decimal operands with MPFR.
//
// Each operand x lies in [a, b], its roundings down and up to the bracket's
// precision (a = b when x is dyadic there).  Why the enclosures hold F(x):
// - Most functions are monotone in each operand on such a box.  Their
//   turning points, poles and domain ends are dyadic (0, +-1, the integers
//   and half-integers of sinpi, cospi, tanpi and of the poles of tgamma and
//   lgamma, the 0 of cosh and of the signs), and the bracket's precision
//   holds every integer and half-integer up to the operand's magnitude, so
//   none lies strictly inside (a, b): F is monotone on [a, b].  Two-operand
//   functions are monotone in each operand on a box that keeps the signs of
//   x, y, x - 1 (pow: the sign of ln x and of y fix both partial
//   derivatives; atan2: the signs of y and x; hypot: |x| and |y|), so the
//   extremes are at corners.  The enclosure is the least of the corners
//   rounded down and the greatest rounded up.
// - tan has poles at odd multiples of pi/2, which can lie inside (a, b);
//   there tan(a) > 0 > tan(b), so the enclosure straddles zero, its two ends
//   round apart, and the loop only goes on: no result comes out of it.
// - sin and cos turn at irrational points, which can lie inside (a, b).
//   They are 1-Lipschitz, so F(x) lies within b - a of F(a): the corners
//   widened by b - a hold it.
// - tgamma and lgamma turn where digamma vanishes (x ~ 1.4616 and once
//   between consecutive negative integers), which can lie inside (a, b).
//   digamma is increasing between poles (its derivative sum 1/(x+k)^2 is
//   positive): when digamma(a) > 0 or digamma(b) < 0 the function is
//   monotone on [a, b]; otherwise |digamma| <= L = max(|digamma(a)|,
//   |digamma(b)|) there, so lgamma moves by at most L (b - a); log|Gamma| is
//   convex, so |Gamma| <= max(|Gamma(a)|, |Gamma(b)|) = G on [a, b] and
//   tgamma moves by at most G L (b - a).  The corners widened by that much
//   hold F(x).
// MPFR's own overflow and underflow (far past every decimal format) are
// clamped to +-2^CLAMP_EXP and +-2^-CLAMP_EXP, which round to the same
// decimal results as the exact values.
#include "decimal/dfp-math-enclosure.h"

#include "host/system.h"
#include "real/plugin/dfp.h"

namespace {

using real::math_function;

// Past 10^6145 and below half of 10^-6176, with room to spare.
constexpr long CLAMP_EXP = 21000;

// R = F at X (and Y or N) rounded in RND; MPFR's ternary value.
int call(mpfr_ptr r, math_function f, bool compound_base, mpfr_srcptr x,
         mpfr_srcptr y, long long n, mpfr_rnd_t rnd) {
  switch (f) {
    case math_function::exp:
      return mpfr_exp(r, x, rnd);
    case math_function::exp2:
      return mpfr_exp2(r, x, rnd);
    case math_function::exp10:
      return mpfr_exp10(r, x, rnd);
    case math_function::expm1:
      return mpfr_expm1(r, x, rnd);
    case math_function::exp2m1:
      return mpfr_exp2m1(r, x, rnd);
    case math_function::exp10m1:
      return mpfr_exp10m1(r, x, rnd);
    case math_function::log:
      return mpfr_log(r, x, rnd);
    case math_function::log2:
      return mpfr_log2(r, x, rnd);
    case math_function::log10:
      return mpfr_log10(r, x, rnd);
    case math_function::log1p:
      return mpfr_log1p(r, x, rnd);
    case math_function::log2p1:
      return mpfr_log2p1(r, x, rnd);
    case math_function::log10p1:
      return mpfr_log10p1(r, x, rnd);
    case math_function::sin:
      return mpfr_sin(r, x, rnd);
    case math_function::cos:
      return mpfr_cos(r, x, rnd);
    case math_function::tan:
      return mpfr_tan(r, x, rnd);
    case math_function::sinpi:
      return mpfr_sinpi(r, x, rnd);
    case math_function::cospi:
      return mpfr_cospi(r, x, rnd);
    case math_function::tanpi:
      return mpfr_tanpi(r, x, rnd);
    case math_function::asin:
      return mpfr_asin(r, x, rnd);
    case math_function::acos:
      return mpfr_acos(r, x, rnd);
    case math_function::atan:
      return mpfr_atan(r, x, rnd);
    case math_function::atan2:
      return mpfr_atan2(r, x, y, rnd);
    case math_function::asinpi:
      return mpfr_asinpi(r, x, rnd);
    case math_function::acospi:
      return mpfr_acospi(r, x, rnd);
    case math_function::atanpi:
      return mpfr_atanpi(r, x, rnd);
    case math_function::atan2pi:
      return mpfr_atan2pi(r, x, y, rnd);
    case math_function::sinh:
      return mpfr_sinh(r, x, rnd);
    case math_function::cosh:
      return mpfr_cosh(r, x, rnd);
    case math_function::tanh:
      return mpfr_tanh(r, x, rnd);
    case math_function::asinh:
      return mpfr_asinh(r, x, rnd);
    case math_function::acosh:
      return mpfr_acosh(r, x, rnd);
    case math_function::atanh:
      return mpfr_atanh(r, x, rnd);
    case math_function::pow:
      return mpfr_pow(r, x, y, rnd);
    case math_function::pown:
      return mpfr_pow_si(r, x, static_cast<long>(n), rnd);
    case math_function::powr:
      return mpfr_powr(r, x, y, rnd);
    case math_function::rootn:
      return mpfr_rootn_si(r, x, static_cast<long>(n), rnd);
    case math_function::compound:
      if (compound_base)
        return mpfr_pow_si(r, x, static_cast<long>(n), rnd);
      return mpfr_compound_si(r, x, static_cast<long>(n), rnd);
    case math_function::hypot:
      return mpfr_hypot(r, x, y, rnd);
    case math_function::cbrt:
      return mpfr_cbrt(r, x, rnd);
    case math_function::rsqrt:
      // The reciprocal square root of -0 is -Inf.
      if (mpfr_zero_p(x)) {
        mpfr_set_inf(r, mpfr_signbit(x) ? -1 : 1);
        mpfr_set_divby0();
        return 0;
      }
      return mpfr_rec_sqrt(r, x, rnd);
    case math_function::erf:
      return mpfr_erf(r, x, rnd);
    case math_function::erfc:
      return mpfr_erfc(r, x, rnd);
    case math_function::tgamma:
      return mpfr_gamma(r, x, rnd);
    case math_function::lgamma: {
      int sign = 0;
      return mpfr_lgamma(r, &sign, x, rnd);
    }
  }
  real_unreachable();
}

enum corner_kind { CORNER_NUMBER, CORNER_NAN, CORNER_POLE, CORNER_INFINITY };

// What MPFR's result R is, with values past MPFR's range (its overflow and
// underflow) and past every decimal format clamped.
corner_kind classify(mpfr_t r) {
  const int sign = mpfr_signbit(r) ? -1 : 1;
  if (mpfr_nan_p(r))
    return CORNER_NAN;
  if (mpfr_inf_p(r) && !mpfr_overflow_p())
    return mpfr_divby0_p() ? CORNER_POLE : CORNER_INFINITY;
  if (mpfr_inf_p(r) || (mpfr_regular_p(r) && mpfr_get_exp(r) > CLAMP_EXP)) {
    mpfr_set_si_2exp(r, sign, CLAMP_EXP, MPFR_RNDN);
  } else if ((mpfr_zero_p(r) && mpfr_underflow_p()) ||
             (mpfr_regular_p(r) && mpfr_get_exp(r) < -CLAMP_EXP)) {
    mpfr_set_si_2exp(r, sign, -CLAMP_EXP, MPFR_RNDN);
  }
  return CORNER_NUMBER;
}

// F = the finite MPFR value V exactly.
void fraction_of_mpfr(dfp_fraction *f, mpfr_srcptr v) {
  f->neg = mpfr_signbit(v) != 0;
  if (mpfr_zero_p(v)) {
    mpz_set_ui(f->num, 0);
    mpz_set_ui(f->den, 1);
    return;
  }
  const mpfr_exp_t e = mpfr_get_z_2exp(f->num, v);
  mpz_abs(f->num, f->num);
  mpz_set_ui(f->den, 1);
  if (e >= 0)
    mpz_mul_2exp(f->num, f->num, static_cast<mp_bitcnt_t>(e));
  else
    mpz_mul_2exp(f->den, f->den, static_cast<mp_bitcnt_t>(-e));
}

// R = |X| in R's precision, rounded up.
void abs_up(mpfr_t r, mpfr_srcptr x) { mpfr_abs(r, x, MPFR_RNDU); }

// An MPFR variable of its own precision.
struct scratch {
  mpfr_t v;
  explicit scratch(mpfr_prec_t p) { mpfr_init2(v, p); }
  ~scratch() { mpfr_clear(v); }
  scratch(const scratch &) = delete;
  scratch &operator=(const scratch &) = delete;
};

// Integers exactly in MPFR: at least 2 bits, as MPFR requires.
void set_exact_integer(mpfr_t r, const mpz_t z) {
  const size_t bits = mpz_sizeinbase(z, 2);
  mpfr_set_prec(r, static_cast<mpfr_prec_t>(bits < 2 ? 2 : bits));
  mpfr_set_z(r, z, MPFR_RNDN);
}

// +0, the second operand of the functions of one value.
dfp128 zero_operand() {
  dfp128 x;
  x.w[0] = 0;
  x.w[1] = 0x3040000000000000ull;
  return x;
}

}  // namespace

dfp_operand::dfp_operand(dfp128 x) {
  mpfr_inits2(2, num, den, lo, hi, static_cast<mpfr_ptr>(nullptr));
  nan = (x.w[1] & 0x7c00000000000000ull) == 0x7c00000000000000ull;
  inf = !nan && (x.w[1] & 0x7800000000000000ull) == 0x7800000000000000ull;
  neg = (x.w[1] & 0x8000000000000000ull) != 0;
  if (!nan && !inf) {
    dfp_fraction_of_decimal(&exact, x);
    set_fraction(exact);
  } else {
    exact.neg = neg;
  }
}

dfp_operand::~dfp_operand() {
  mpfr_clears(num, den, lo, hi, static_cast<mpfr_ptr>(nullptr));
}

void dfp_operand::set_fraction(const dfp_fraction &f) {
  if (&f != &exact)
    dfp_fraction_copy(&exact, f);
  neg = f.neg;
  set_exact_integer(num, f.num);
  if (f.neg)
    mpfr_neg(num, num, MPFR_RNDN);
  set_exact_integer(den, f.den);
}

void dfp_operand::bracket(mpfr_prec_t p) {
  if (nan || inf || exact.is_zero()) {
    mpfr_set_prec(lo, p);
    if (nan)
      mpfr_set_nan(lo);
    else if (inf)
      mpfr_set_inf(lo, neg ? -1 : 1);
    else
      mpfr_set_zero(lo, neg ? -1 : 1);
    mpfr_set_prec(hi, p);
    mpfr_set(hi, lo, MPFR_RNDN);
    return;
  }
  // An integer is taken exactly; another operand (below 10^34) with its
  // integer part's bits on top of P, which makes its integers and
  // half-integers exact and keeps P bits after the point for the periodic
  // functions.
  mpfr_prec_t bits = p;
  if (mpz_cmp_ui(exact.den, 1) == 0) {
    const mpfr_prec_t odd = static_cast<mpfr_prec_t>(
        mpz_sizeinbase(exact.num, 2) - mpz_scan1(exact.num, 0));
    if (odd > bits)
      bits = odd;
  } else {
    const long whole = static_cast<long>(mpz_sizeinbase(exact.num, 2)) -
                       static_cast<long>(mpz_sizeinbase(exact.den, 2)) + 1;
    if (whole > 0)
      bits += whole;
  }
  mpfr_set_prec(lo, bits);
  mpfr_set_prec(hi, bits);
  mpfr_div(lo, num, den, MPFR_RNDD);
  mpfr_div(hi, num, den, MPFR_RNDU);
}

dfp_enclosure::dfp_enclosure(math_function f, dfp128 x, const dfp128 *y,
                             long long n)
    : f_(f), binary_(y != nullptr), n_(n), x_(x), y_(y ? *y : zero_operand()) {
  dfp_fraction_copy(&x_given_, x_.exact);
  if (f == math_function::compound && !x_.nan && !x_.inf) {
    // 1 + x > 0 exactly: pown on the exact base is monotone there, and x
    // = -1 or below keeps compound's own cases.
    dfp_fraction base;
    mpz_add(base.num, x_.exact.den, x_.exact.num);
    if (x_.exact.neg)
      mpz_sub(base.num, x_.exact.den, x_.exact.num);
    mpz_set(base.den, x_.exact.den);
    if (mpz_sgn(base.num) > 0) {
      x_.set_fraction(base);
      compound_base_ = true;
    }
  }
}

void dfp_enclosure::exact_operands(dfp_fraction *x, dfp_fraction *y) const {
  dfp_fraction_copy(x, x_given_);
  if (binary_)
    dfp_fraction_copy(y, y_.exact);
}

dfp_enclosure::kind dfp_enclosure::corners(mpfr_prec_t p, mpfr_t lo,
                                           mpfr_t hi) {
  mpfr_srcptr xs[2] = {x_.lo, x_.hi}, ys[2] = {y_.lo, y_.hi};
  const int nx = x_.is_point() ? 1 : 2;
  const int ny = binary_ && !y_.is_point() ? 2 : 1;
  // One evaluation per corner: MPFR rounds correctly, so the rounding up of
  // an inexact value is the number just above its rounding down.
  scratch down(p), up(p);
  bool have_lo = false, have_hi = false, nans = false;
  bool poles = false, positive_inf = false, negative_inf = false;
  for (int i = 0; i < nx; i++)
    for (int j = 0; j < ny; j++) {
      mpfr_clear_flags();
      const int ternary =
          call(down.v, f_, compound_base_, xs[i], ys[j], n_, MPFR_RNDD);
      mpfr_set(up.v, down.v, MPFR_RNDN);
      if (ternary != 0)
        mpfr_nextabove(up.v);
      for (mpfr_ptr t : {down.v, up.v}) {
        switch (classify(t)) {
          case CORNER_NAN:
            nans = true;
            break;
          case CORNER_POLE:
          case CORNER_INFINITY:
            poles |= mpfr_divby0_p() != 0;
            (mpfr_signbit(t) ? negative_inf : positive_inf) = true;
            break;
          case CORNER_NUMBER:
            if (t == down.v) {
              if (have_lo)
                mpfr_min(lo, lo, t, MPFR_RNDD);
              else
                mpfr_set(lo, t, MPFR_RNDD);
              have_lo = true;
            } else {
              if (have_hi)
                mpfr_max(hi, hi, t, MPFR_RNDU);
              else
                mpfr_set(hi, t, MPFR_RNDU);
              have_hi = true;
            }
            break;
        }
      }
    }
  const bool numbers = have_lo || have_hi;
  const bool infinities = positive_inf || negative_inf;
  if (nans)
    return numbers || infinities ? UNDECIDED : NOT_A_NUMBER;
  if (!infinities && !(have_lo && have_hi))
    return UNDECIDED;
  if (infinities) {
    if (numbers || (positive_inf && negative_inf))
      return UNDECIDED;
    inf_negative_ = negative_inf;
    return poles ? POLE : EXACT_INFINITY;
  }
  return INTERVAL;
}

void dfp_enclosure::widen_for_sine(mpfr_prec_t p, mpfr_t lo, mpfr_t hi) {
  // F(x) lies within b - a of F(a), which the corners enclose.
  scratch w(p);
  mpfr_sub(w.v, x_.hi, x_.lo, MPFR_RNDU);
  mpfr_sub(lo, lo, w.v, MPFR_RNDD);
  mpfr_add(hi, hi, w.v, MPFR_RNDU);
}

void dfp_enclosure::widen_for_gamma(mpfr_prec_t p, mpfr_t lo, mpfr_t hi) {
  scratch da(p), db(p), l(p), t(p), m(p);
  mpfr_digamma(da.v, x_.lo, MPFR_RNDD);
  mpfr_digamma(db.v, x_.hi, MPFR_RNDU);
  if (mpfr_sgn(da.v) > 0 || mpfr_sgn(db.v) < 0)
    return;
  // L from both roundings of both ends.
  abs_up(l.v, da.v);
  abs_up(t.v, db.v);
  mpfr_max(l.v, l.v, t.v, MPFR_RNDU);
  mpfr_digamma(t.v, x_.lo, MPFR_RNDU);
  mpfr_abs(t.v, t.v, MPFR_RNDU);
  mpfr_max(l.v, l.v, t.v, MPFR_RNDU);
  mpfr_digamma(t.v, x_.hi, MPFR_RNDD);
  mpfr_abs(t.v, t.v, MPFR_RNDU);
  mpfr_max(l.v, l.v, t.v, MPFR_RNDU);
  mpfr_sub(t.v, x_.hi, x_.lo, MPFR_RNDU);
  mpfr_mul(m.v, l.v, t.v, MPFR_RNDU);
  if (f_ == math_function::tgamma) {
    // G bounded by the enclosure of the corners.
    abs_up(l.v, lo);
    abs_up(t.v, hi);
    mpfr_max(l.v, l.v, t.v, MPFR_RNDU);
    mpfr_mul(m.v, m.v, l.v, MPFR_RNDU);
  }
  mpfr_sub(lo, lo, m.v, MPFR_RNDD);
  mpfr_add(hi, hi, m.v, MPFR_RNDU);
}

dfp_enclosure::kind dfp_enclosure::compute(mpfr_prec_t p, dfp_fraction *lo,
                                           dfp_fraction *hi) {
  x_.bracket(p);
  if (binary_)
    y_.bracket(p);
  scratch l(p), h(p);
  const kind k = corners(p, l.v, h.v);
  if (k != INTERVAL)
    return k;
  if (!x_.is_point()) {
    if (f_ == math_function::sin || f_ == math_function::cos)
      widen_for_sine(p, l.v, h.v);
    else if (f_ == math_function::tgamma || f_ == math_function::lgamma)
      widen_for_gamma(p, l.v, h.v);
  }
  mpfr_clear_flags();
  classify(l.v);
  classify(h.v);
  fraction_of_mpfr(lo, l.v);
  fraction_of_mpfr(hi, h.v);
  return INTERVAL;
}
