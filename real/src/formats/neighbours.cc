// Neighbours, spacing and the extremes of a format, by descriptor.  Binary
// formats step on their grid of p-bit significands: the unit of the last
// place is 2^(e - p) for a value 0.1xxx * 2^e of the normal range and
// 2^(emin - p) below it, and the largest finite value is the last point
// before infinity.  Decimal formats are stepped by the decimal module.
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/decimal.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"

namespace {

constexpr uint32_t TOP_BIT = 0x80000000u;

// R = 2^(E - 1), that is 0.1 * 2^E; zero below the record's range.
void power_of_two(real_value *r, long e) {
  get_zero(r, 0);
  if (e < -EXP_LIMIT)
    return;
  r->cl = rvc_normal;
  set_exponent(r, static_cast<int>(e));
  r->sig[SIG_WORD_COUNT - 1] = TOP_BIT;
}

// X rounded to the binary format FMT and normalized; a magnitude beyond the
// largest finite value is an infinity (the largest value itself in a format
// without infinities, which writes infinities so, or saturates, or makes its
// NaN of them).
real_value rounded_to(const real_format *fmt, const real_value *x) {
  real_value t;
  if (fmt->has_inf)
    real_convert_fmt(&t, fmt, x);
  else
    real_convert_saturating(&t, fmt, x);
  real_value max;
  real_max_finite(&max, 0, fmt);
  const real_value magnitude = real_value_abs(&t);
  if (t.cl == rvc_normal && do_compare(&magnitude, &max, 0) > 0)
    get_inf(&t, t.sign);
  if (t.cl == rvc_inf && !fmt->has_inf)
    real_max_finite(&t, t.sign, fmt);
  return t;
}

// The significand bit of the last place of the normal value T of FMT.
unsigned last_place_bit(const real_format *fmt, const real_value *t) {
  const int below = fmt->emin - exponent_of(t);
  return SIG_TOTAL_BITS - fmt->p + (below > 0 ? below : 0);
}

bool is_power_of_two(const real_value *t) {
  if (t->sig[SIG_WORD_COUNT - 1] != TOP_BIT)
    return false;
  for (int i = 0; i < SIG_WORD_COUNT - 1; i++)
    if (t->sig[i] != 0)
      return false;
  return true;
}

// The smallest positive value of FMT.
void least_positive(real_value *r, const real_format *fmt) {
  if (!real_min_subnormal(r, fmt))
    real_min_normal(r, fmt);
}

// T (normal, a value of FMT) moved one point away from zero: +-Inf past the
// largest finite value, or that value again in a format without infinities.
void step_away_from_zero(real_value *t, const real_format *fmt) {
  real_value unit;
  get_zero(&unit, 0);
  set_significand_bit(&unit, last_place_bit(fmt, t));
  if (add_significands(t, t, &unit)) {
    // A carry out of bit 159: 0.1000... one binade higher.
    if (exponent_of(t) + 1 > fmt->emax) {
      get_inf(t, t->sign);
    } else {
      set_exponent(t, exponent_of(t) + 1);
      t->sig[SIG_WORD_COUNT - 1] = TOP_BIT;
    }
  }
  *t = rounded_to(fmt, t);
}

// T (normal, a value of FMT) moved one point towards zero, to a zero of its
// sign past the smallest positive value (which stays where FMT has no
// zero).
void step_towards_zero(real_value *t, const real_format *fmt) {
  const int sign = t->sign;
  if (!fmt->has_denorm && exponent_of(t) == fmt->emin && is_power_of_two(t)) {
    // A format without a zero stops at its least value.
    if (fmt->has_zero)
      get_zero(t, sign);
    return;
  }
  unsigned bit = last_place_bit(fmt, t);
  // Below a power of two of the normal range the points are twice as dense,
  // except in the lowest binade, whose subnormals continue its spacing.
  if (is_power_of_two(t) && exponent_of(t) > fmt->emin)
    bit--;
  real_value unit;
  get_zero(&unit, 0);
  set_significand_bit(&unit, bit);
  sub_significands(t, t, &unit, 0);
  normalize(t);
  if (t->cl == rvc_zero)
    t->sign = sign;
}

// R = the least value of FMT above X for a binary FMT.
void binary_nextup(real_value *r, const real_value *x, const real_format *fmt) {
  real_value t = rounded_to(fmt, x);
  switch (t.cl) {
    case rvc_nan:
      t.signalling = 0;
      break;
    case rvc_inf:
      if (t.sign)
        real_max_finite(&t, 1, fmt);
      break;
    case rvc_zero:
      least_positive(&t, fmt);
      break;
    case rvc_normal:
      if (t.sign)
        step_towards_zero(&t, fmt);
      else
        step_away_from_zero(&t, fmt);
      break;
  }
  if (t.cl == rvc_zero && !fmt->has_signed_zero)
    t.sign = 0;
  *r = t;
}

}  // namespace

void real_nextup(real_value *r, const real_value *x, const real_format *fmt) {
  if (fmt->b == 10)
    decimal_real_next(r, x, fmt, true);
  else
    binary_nextup(r, x, fmt);
}

void real_nextdown(real_value *r, const real_value *x, const real_format *fmt) {
  if (fmt->b == 10) {
    decimal_real_next(r, x, fmt, false);
    return;
  }
  if (!fmt->has_sign) {
    // No negated value to step up from: positive values step towards zero,
    // NaNs (negative values among them) give themselves, quiet.
    *r = rounded_to(fmt, x);
    if (r->cl == rvc_normal)
      step_towards_zero(r, fmt);
    r->signalling = 0;
    return;
  }
  const real_value neg = real_value_negate(x);
  binary_nextup(r, &neg, fmt);
  *r = real_value_negate(r);
  if (r->cl == rvc_zero && !fmt->has_signed_zero)
    r->sign = 0;
}

void real_ulp(real_value *r, const real_value *x, const real_format *fmt) {
  if (fmt->b == 10) {
    decimal_real_ulp(r, x, fmt);
    return;
  }
  real_value t = rounded_to(fmt, x);
  switch (t.cl) {
    case rvc_nan:
      t.signalling = 0;
      *r = t;
      return;
    case rvc_inf:
      get_inf(r, 0);
      return;
    case rvc_zero:
      power_of_two(r, fmt->emin - fmt->p + 1);
      return;
    case rvc_normal: {
      const int e = exponent_of(&t);
      power_of_two(
          r, static_cast<long>(e > fmt->emin ? e : fmt->emin) - fmt->p + 1);
      return;
    }
  }
}

void real_max_finite(real_value *r, int sign, const real_format *fmt) {
  if (fmt->b == 10) {
    decimal_real_max_finite(r, sign, fmt);
    return;
  }
  get_zero(r, sign);
  r->cl = rvc_normal;
  set_exponent(r, fmt->emax);
  for (uint32_t &w : r->sig)
    w = 0xffffffffu;
  clear_significand_below(r, SIG_TOTAL_BITS - fmt->p);
  // Where the all-ones significand at emax is the NaN, the largest finite
  // significand lies max_sig_gap units below it.
  for (int i = 0; i < fmt->max_sig_gap; i++) {
    real_value unit;
    get_zero(&unit, 0);
    set_significand_bit(&unit, SIG_TOTAL_BITS - fmt->p);
    sub_significands(r, r, &unit, 0);
  }
  // In a double-double the low part must stay below half an ulp of the high
  // part, so the bit just below the high part's pnan bits is clear.
  if (fmt->pnan < fmt->p)
    clear_significand_bit(r, SIG_TOTAL_BITS - 1 - fmt->pnan);
}

void real_min_normal(real_value *r, const real_format *fmt) {
  if (fmt->b == 10)
    decimal_real_power_of_ten(r, fmt->emin - 1, fmt);
  else
    power_of_two(r, fmt->emin);
}

bool real_min_subnormal(real_value *r, const real_format *fmt) {
  if (!fmt->has_denorm)
    return false;
  if (fmt->b == 10)
    decimal_real_power_of_ten(r, fmt->emin - fmt->p, fmt);
  else
    power_of_two(r, fmt->emin - fmt->p + 1);
  return true;
}

void real_epsilon(real_value *r, const real_format *fmt) {
  if (fmt->b == 10)
    decimal_real_power_of_ten(r, 1 - fmt->p, fmt);
  else
    power_of_two(r, 2 - fmt->p);
}
