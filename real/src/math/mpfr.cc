// The math functions of the binary formats evaluated with MPFR, rounded to
// odd.
//
// MPFR computes F toward zero at Q >= p + 2 bits in its widest exponent
// range, and its inexactness is ORed into the last of the Q bits: the
// result rounded to odd at Q bits.  Rounding that once more to p bits (or
// fewer, for a subnormal result) in any direction gives the correctly
// rounded F, the tininess test before or after rounding included, so the
// context API's one rounding finishes the job.  That differs in method from
// asking MPFR for the format's precision and range with mpfr_subnormalize,
// but gives the same results for every format, and also serves those
// MPFR's range cannot express: the VAX formats without subnormals, the
// FP8 formats that saturate or overflow to a NaN, double-double on its
// 106-bit grid, spu_single truncating.  Every format has p <= 158, so
// Q = p + 2 <= 160 fits the record.
//
// The operands reach MPFR from the records' limbs, and the result comes
// back the same way, with no text and no heap: MPFR numbers on the stack
// through its custom interface.
#include <gmp.h>
#include <mpfr.h>

#include "host/system.h"
#include "real/plugin/realmpfr.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "real/src/math/math-internal.h"
#include "real/src/significand/record-pieces.h"

static_assert(GMP_NUMB_BITS == 64, "the records' limbs are 64-bit GMP limbs");
static_assert(sizeof(long) >= sizeof(long long),
              "the integer operands reach MPFR as longs");

namespace real {

namespace {

constexpr int kLimbs = 3;  // 160 bits in 64-bit limbs

// An MPFR number on the stack holding a binary record exactly, at the
// fewest whole limbs its significant bits need.
class mpfr_operand {
 public:
  explicit mpfr_operand(const real_value &x) {
    switch (x.cl) {
      case rvc_zero:
        init(x.sign ? -MPFR_ZERO_KIND : MPFR_ZERO_KIND, 0, 1);
        return;
      case rvc_inf:
        init(x.sign ? -MPFR_INF_KIND : MPFR_INF_KIND, 0, 1);
        return;
      case rvc_nan:
        init(MPFR_NAN_KIND, 0, 1);
        return;
      default:
        break;
    }
    // The 160 bits left-aligned in three limbs, most significant last.
    const sig160 s = load_sig(&x);
    limbs_[2] = s.l2 << 32 | s.l1 >> 32;
    limbs_[1] = s.l1 << 32 | s.l0 >> 32;
    limbs_[0] = s.l0 << 32;
    const int used = limbs_[0] ? 3 : limbs_[1] ? 2 : 1;
    init(x.sign ? -MPFR_REGULAR_KIND : MPFR_REGULAR_KIND, exponent_of(&x),
         used);
  }
  mpfr_operand(const mpfr_operand &) = delete;
  mpfr_operand &operator=(const mpfr_operand &) = delete;

  mpfr_srcptr get() const { return m_; }

 private:
  void init(int kind, mpfr_exp_t exp, int used) {
    const mpfr_prec_t prec = used == kLimbs ? SIG_TOTAL_BITS : 64 * used;
    mpfr_custom_init_set(m_, kind, exp, prec, limbs_ + kLimbs - used);
  }

  mp_limb_t limbs_[kLimbs] = {0, 0, 0};
  mpfr_t m_;
};

// Whether A, finite and nonzero, is a power of two 2^E with K dividing E,
// where 1 / rootn (A, K) is the power of two 2^(-E / K); *SHIFT = -E / K.
bool power_of_two_root(mpfr_srcptr a, unsigned long k, long *shift) {
  const mpfr_exp_t e = mpfr_get_exp(a) - 1;
  mpfr_t p;
  mpfr_init2(p, 2);
  mpfr_set_ui_2exp(p, 1, e, MPFR_RNDN);
  const bool power = mpfr_cmpabs(a, p) == 0;
  mpfr_clear(p);
  const unsigned long magnitude =
      e < 0 ? 0 - static_cast<unsigned long>(e) : static_cast<unsigned long>(e);
  if (!power || magnitude % k != 0)
    return false;
  const long quotient = static_cast<long>(magnitude / k);
  *shift = e < 0 ? quotient : -quotient;
  return true;
}

// rootn (A, -K) = 1 / rootn (A, K) into M toward zero, for finite nonzero A
// (negative only for odd K); the ternary value.  The root is taken at W
// bits in both directions, so that the exact value lies between the two
// quotients 1 / upper (rounded down) and 1 / lower (rounded up); when both
// truncate to the same Q bits, the exact value truncates to them too.  It
// is then inexact: 1 / rootn (A, K) is a dyadic rational only for the
// powers of two tested first, and any other value is no Q-bit number, so
// the interval shrinks past every Q-bit boundary as W doubles.  This does
// not rely on mpfr_rootn_si for negative N, which is wrong at low
// precision for very large N.
int reciprocal_root(mpfr_ptr m, mpfr_srcptr a, unsigned long k) {
  const int sign = mpfr_signbit(a) ? -1 : 1;
  long shift;
  if (power_of_two_root(a, k, &shift))
    return mpfr_set_si_2exp(m, sign, shift, MPFR_RNDZ);
  const mpfr_prec_t q = mpfr_get_prec(m);
  mpfr_t x, lower, upper, t_low, t_high;
  mpfr_init2(x, mpfr_get_prec(a));
  mpfr_abs(x, a, MPFR_RNDN);
  mpfr_inits2(q, t_low, t_high, static_cast<mpfr_ptr>(nullptr));
  mpfr_inits2(q + 32, lower, upper, static_cast<mpfr_ptr>(nullptr));
  for (mpfr_prec_t w = q + 32;; w *= 2) {
    mpfr_set_prec(lower, w);
    mpfr_set_prec(upper, w);
    mpfr_rootn_ui(lower, x, k, MPFR_RNDD);
    mpfr_rootn_ui(upper, x, k, MPFR_RNDU);
    mpfr_ui_div(upper, 1, upper, MPFR_RNDD);
    mpfr_ui_div(lower, 1, lower, MPFR_RNDU);
    mpfr_set(t_low, upper, MPFR_RNDZ);
    mpfr_set(t_high, lower, MPFR_RNDZ);
    if (mpfr_equal_p(t_low, t_high))
      break;
  }
  mpfr_set(m, t_low, MPFR_RNDZ);
  if (sign < 0)
    mpfr_neg(m, m, MPFR_RNDZ);
  mpfr_clears(x, lower, upper, t_low, t_high, static_cast<mpfr_ptr>(nullptr));
  // Truncation moved the value towards zero.
  return -sign;
}

// rootn (A, N) into M toward zero; the ternary value.
int root_n(mpfr_ptr m, mpfr_srcptr a, long n) {
  if (n >= 0 || !mpfr_regular_p(a))
    return mpfr_rootn_si(m, a, n, MPFR_RNDZ);
  return reciprocal_root(m, a, 0 - static_cast<unsigned long>(n));
}

// F of the MPFR operands into M toward zero; the ternary value.
int call_mpfr(mpfr_ptr m, math_function f, mpfr_srcptr a, mpfr_srcptr b,
              long n) {
  constexpr mpfr_rnd_t z = MPFR_RNDZ;
  using mf = math_function;
  switch (f) {
    case mf::exp:
      return mpfr_exp(m, a, z);
    case mf::exp2:
      return mpfr_exp2(m, a, z);
    case mf::exp10:
      return mpfr_exp10(m, a, z);
    case mf::expm1:
      return mpfr_expm1(m, a, z);
    case mf::exp2m1:
      return mpfr_exp2m1(m, a, z);
    case mf::exp10m1:
      return mpfr_exp10m1(m, a, z);
    case mf::log:
      return mpfr_log(m, a, z);
    case mf::log2:
      return mpfr_log2(m, a, z);
    case mf::log10:
      return mpfr_log10(m, a, z);
    case mf::log1p:
      return mpfr_log1p(m, a, z);
    case mf::log2p1:
      return mpfr_log2p1(m, a, z);
    case mf::log10p1:
      return mpfr_log10p1(m, a, z);
    case mf::sin:
      return mpfr_sin(m, a, z);
    case mf::cos:
      return mpfr_cos(m, a, z);
    case mf::tan:
      return mpfr_tan(m, a, z);
    case mf::sinpi:
      return mpfr_sinpi(m, a, z);
    case mf::cospi:
      return mpfr_cospi(m, a, z);
    case mf::tanpi:
      return mpfr_tanpi(m, a, z);
    case mf::asin:
      return mpfr_asin(m, a, z);
    case mf::acos:
      return mpfr_acos(m, a, z);
    case mf::atan:
      return mpfr_atan(m, a, z);
    case mf::atan2:
      return mpfr_atan2(m, a, b, z);
    case mf::asinpi:
      return mpfr_asinpi(m, a, z);
    case mf::acospi:
      return mpfr_acospi(m, a, z);
    case mf::atanpi:
      return mpfr_atanpi(m, a, z);
    case mf::atan2pi:
      return mpfr_atan2pi(m, a, b, z);
    case mf::sinh:
      return mpfr_sinh(m, a, z);
    case mf::cosh:
      return mpfr_cosh(m, a, z);
    case mf::tanh:
      return mpfr_tanh(m, a, z);
    case mf::asinh:
      return mpfr_asinh(m, a, z);
    case mf::acosh:
      return mpfr_acosh(m, a, z);
    case mf::atanh:
      return mpfr_atanh(m, a, z);
    case mf::pow:
      return mpfr_pow(m, a, b, z);
    case mf::pown:
      return mpfr_pow_si(m, a, n, z);
    case mf::powr:
      return mpfr_powr(m, a, b, z);
    case mf::rootn:
      return root_n(m, a, n);
    case mf::compound:
      return mpfr_compound_si(m, a, n, z);
    case mf::hypot:
      return mpfr_hypot(m, a, b, z);
    case mf::cbrt:
      return mpfr_cbrt(m, a, z);
    case mf::rsqrt:
      return mpfr_rec_sqrt(m, a, z);
    case mf::erf:
      return mpfr_erf(m, a, z);
    case mf::erfc:
      return mpfr_erfc(m, a, z);
    case mf::tgamma:
      return mpfr_gamma(m, a, z);
    case mf::lgamma: {
      int sign;
      return mpfr_lgamma(m, &sign, a, z);
    }
  }
  real_unreachable();
}

// The record of MPFR's result M (Q bits in USED limbs, toward zero, ternary
// T), rounded to odd.
real::status record_of(real_value *r, mpfr_srcptr m, const mp_limb_t *limbs,
                       int used, int q, int t, bool division_by_zero) {
  const int sign = mpfr_signbit(m) ? 1 : 0;
  if (mpfr_nan_p(m)) {
    get_canonical_qnan(r, 0);
    return real::status_invalid;
  }
  if (mpfr_inf_p(m)) {
    get_inf(r, sign);
    return division_by_zero ? real::status_division_by_zero : real::status_none;
  }
  if (mpfr_zero_p(m)) {
    get_zero(r, sign);
    // Below MPFR's range: below the record's too.
    return t ? real::status_underflow | real::status_inexact
             : real::status_none;
  }
  const mpfr_exp_t e = mpfr_get_exp(m);
  if (e > EXP_LIMIT || e < -EXP_LIMIT) {
    get_zero(r, sign);
    return (e > 0 ? real::status_overflow : real::status_underflow) |
           real::status_inexact;
  }
  // The Q bits left-aligned in three limbs, the sticky bit on the last.
  mp_limb_t full[kLimbs] = {0, 0, 0};
  for (int i = 0; i < used; i++)
    full[kLimbs - used + i] = limbs[i];
  if (t)
    full[kLimbs - used] |= mp_limb_t{1} << (64 * used - q);
  store_normal(r, sign, static_cast<int>(e),
               {full[0] >> 32 | full[1] << 32, full[1] >> 32 | full[2] << 32,
                full[2] >> 32});
  return t ? real::status_inexact : real::status_none;
}

}  // namespace

real::status math_round_to_odd(real_value *r, math_function f,
                               const real_value &x, const real_value &y,
                               long long n, int q) {
  const mpfr_range_scope range(mpfr_get_emin_min(), mpfr_get_emax_max());
  const mpfr_operand a(x), b(y);
  const int used = (q + 63) / 64;
  mp_limb_t limbs[kLimbs];
  mpfr_t m;
  mpfr_custom_init(limbs, q);
  mpfr_custom_init_set(m, MPFR_ZERO_KIND, 0, q, limbs);
  // The caller's MPFR flags are kept; the call's own tell a pole.
  const mpfr_flags_t saved = mpfr_flags_save();
  mpfr_clear_flags();
  const int t = call_mpfr(m, f, a.get(), b.get(), static_cast<long>(n));
  const bool division_by_zero = mpfr_divby0_p() != 0;
  mpfr_flags_restore(saved, MPFR_FLAGS_ALL);
  return record_of(r, m, limbs, used, q, t, division_by_zero);
}

}  // namespace real
