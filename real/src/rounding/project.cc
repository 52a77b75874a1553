// The projection of an exact value into a binary format under a projection
// specification (real/p3109.h): the rounding to the format's precision
// decides, from the exact value's lost fraction, whether the magnitude goes
// up by one unit; the general rounding then writes the result toward zero
// or away from it, with its flags; the saturation decides what a rounded
// value past the finite range becomes.
#include "host/system.h"
#include "real/p3109.h"
#include "real/real-primitives.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"
#include "real/src/rounding/rounding.h"

namespace real {
namespace {

constexpr int MAX_RANDOM_BITS = 32;

// The fraction lost below the kept bits of a finite nonzero value: its
// first 64 bits (bit 63 weighs one half of a unit), whether any bit below
// them is set, and whether the last kept bit of the code is odd.
struct lost_fraction {
  uint64_t top;
  bool sticky;
  bool odd;

  bool any() const { return top != 0 || sticky; }
  bool at_least_half() const { return (top >> 63) != 0; }
  bool above_half() const {
    return at_least_half() && ((top << 1) != 0 || sticky);
  }
  bool half() const { return top == uint64_t{1} << 63 && !sticky; }
};

// Bit N of R's significand, 0 outside 0 <= N < 160.
bool significand_bit(const real_value *r, int n) {
  return n >= 0 && n < SIG_TOTAL_BITS &&
         test_significand_bit(r, static_cast<unsigned>(n));
}

// Significand bits of X that the rounding to FMT's precision keeps: all P
// in the normal range, fewer below it (the subnormals' fixed unit), none
// or fewer than none when X lies below half of the least subnormal's unit.
int kept_bits(const real_format *fmt, const real_value *x) {
  const int below = fmt->emin - exponent_of(x);
  return fmt->has_denorm && below > 0 ? fmt->p - below : fmt->p;
}

// The fraction of X below its KEPT bits (bits 159 ... 160 - KEPT).
lost_fraction lost_of(const real_format *fmt, const real_value *x, int kept) {
  lost_fraction f = {0, false, false};
  const int first = SIG_TOTAL_BITS - 1 - kept;
  for (int i = 0; i < 64; i++)
    f.top = (f.top << 1) | uint64_t{significand_bit(x, first - i)};
  for (int n = first - 64; n >= 0 && !f.sticky; n--)
    f.sticky = significand_bit(x, n);
  if (kept >= 1) {
    if (fmt->p > 1) {
      f.odd = significand_bit(x, SIG_TOTAL_BITS - kept);
    } else {
      // One bit of precision: the code is the exponent field.
      const int field = exponent_of(x) - fmt->emin + (fmt->has_denorm ? 1 : 0);
      f.odd = (field & 1) != 0;
    }
  }
  return f;
}

// RoundAway of the report's rounding to precision for mode RHO.mode.
bool rounds_away(const projection &rho, int sign, const lost_fraction &f) {
  // The count is checked for the stochastic modes and unused by the rest.
  const unsigned n = rho.random_count <= MAX_RANDOM_BITS ? rho.random_count : 0;
  const uint64_t r = rho.random_bits & ((uint64_t{1} << n) - 1);
  const uint64_t one = uint64_t{1} << n;
  switch (rho.mode) {
    case rounding::ties_to_even:
      return f.above_half() || (f.half() && f.odd);
    case rounding::ties_to_away:
      return f.at_least_half();
    case rounding::toward_zero:
      return false;
    case rounding::upward:
      return f.any() && !sign;
    case rounding::downward:
      return f.any() && sign;
    case rounding::to_odd:
      return f.any() && !f.odd;
    case rounding::stochastic_a:
      return (f.top >> (64 - n)) + r >= one;
    case rounding::stochastic_b:
      return (f.top >> (63 - n)) + 2 * r + 1 >= 2 * one;
    case rounding::stochastic_c: {
      const uint64_t whole = f.top >> (64 - n);
      const lost_fraction rest = {f.top << n, f.sticky, (whole & 1) != 0};
      const uint64_t nearest =
          whole + (rest.above_half() || (rest.half() && rest.odd) ? 1 : 0);
      return nearest + r >= one;
    }
  }
  real_unreachable();
}

// |Z|, the magnitude of X rounded to its KEPT bits, one unit up when AWAY;
// the exponent is unbounded.
real_value rounded_magnitude(const real_value *x, int kept, bool away) {
  real_value z;
  get_zero(&z, 0);
  if (kept >= 1) {
    z = *x;
    z.sign = 0;
    clear_significand_below(&z, static_cast<unsigned>(SIG_TOTAL_BITS - kept));
  }
  if (!away)
    return z;
  real_value unit;
  get_zero(&unit, 0);
  unit.cl = rvc_normal;
  set_exponent(&unit, exponent_of(x) - kept + 1);
  set_significand_bit(&unit, SIG_TOTAL_BITS - 1);
  if (z.cl == rvc_zero)
    return unit;
  real_value sum;
  real_arithmetic(&sum, PLUS_EXPR, &z, &unit);
  return sum;
}

// The datums the saturation may give.
enum class datum { largest, smallest, plus_inf, minus_inf, nan };

// The report's saturation of a rounded value past the range (ABOVE: past
// the largest finite value; else below the smallest), or of an infinity
// (INFINITE).
datum saturated(const projection &rho, bool above, bool infinite,
                bool is_signed, bool extended) {
  const rounding m = rho.mode;
  if (above) {
    if (rho.sat == saturation::finite)
      return datum::largest;
    if (!extended)
      return datum::largest;
    if (infinite)
      return datum::plus_inf;
    if (rho.sat == saturation::propagate)
      return datum::largest;
    if (m == rounding::to_odd && !is_signed)
      return datum::largest;
    if (m == rounding::toward_zero || m == rounding::downward)
      return datum::largest;
    return datum::plus_inf;
  }
  if (rho.sat == saturation::finite)
    return datum::smallest;
  if (infinite) {
    if (is_signed && extended)
      return datum::minus_inf;
    if (rho.sat == saturation::none && !is_signed)
      return datum::nan;
    return datum::smallest;
  }
  if (rho.sat == saturation::propagate)
    return datum::smallest;
  if (m == rounding::toward_zero || m == rounding::upward)
    return datum::smallest;
  if (is_signed && extended)
    return datum::minus_inf;
  if (!is_signed)
    return datum::nan;
  return datum::smallest;
}

// R = the datum D of FMT.
void write_datum(real_value *r, const real_format *fmt, datum d) {
  switch (d) {
    case datum::largest:
      real_max_finite(r, 0, fmt);
      break;
    case datum::smallest:
      if (fmt->has_sign)
        real_max_finite(r, 1, fmt);
      else
        get_zero(r, 0);
      break;
    case datum::plus_inf:
      get_inf(r, 0);
      break;
    case datum::minus_inf:
      get_inf(r, 1);
      break;
    case datum::nan:
      get_canonical_qnan(r, 0);
      break;
  }
  // The format's own form of the datum (its single NaN; its least value
  // when it has no zero).
  round_for_format(fmt, r);
}

status nan_with_invalid(real_value *r) {
  get_canonical_qnan(r, 0);
  return status_invalid;
}

// The general rounding of X into FMT in direction D, with its flags.
status round_directed(real_value *r, const real_format *fmt,
                      const real_value *x, rounding d) {
  round_control c = {d, tininess::after_rounding, 0};
  convert_directed(r, fmt, x, &c);
  return c.flags;
}

// An infinity X into FMT by the report's saturation.
status project_infinity(real_value *r, const real_format *fmt,
                        const real_value *x, const projection &rho) {
  const datum d = saturated(rho, !x->sign, true, fmt->has_sign, fmt->has_inf);
  write_datum(r, fmt, d);
  if (d == datum::nan)
    return status_invalid;
  // Under SatNone an infinity becomes a finite value only where the format
  // has no such infinity, which the context API's conversion calls invalid.
  const bool finite_result = d == datum::largest || d == datum::smallest;
  return rho.sat == saturation::none && finite_result ? status_invalid : 0;
}

// The flags of X rounded to a value of FMT's range (KEPT bits): inexact for any
// lost bit; underflow with it when the result is tiny after rounding, that is
// when X rounded to FMT's full precision with the exponent unbounded lies below
// the smallest normal magnitude. (The general rounding, called toward zero or
// away, would judge the tininess by that direction rather than RHO's.)
status in_range_flags(const real_format *fmt, const real_value *x,
                      const projection &rho, int kept) {
  const lost_fraction lost = lost_of(fmt, x, kept);
  if (!lost.any())
    return 0;
  if (exponent_of(x) >= fmt->emin)
    return status_inexact;
  const bool unbounded_away =
      rounds_away(rho, x->sign, lost_of(fmt, x, fmt->p));
  const real_value z = rounded_magnitude(x, fmt->p, unbounded_away);
  return exponent_of(&z) < fmt->emin ? status_inexact | status_underflow
                                     : status_inexact;
}

bool is_catalogue_rounding(const real_format *fmt, const projection &rho) {
  return !real_format_is_p3109(fmt) && rho.sat == saturation::none;
}

}  // namespace

status project(real_value *r, const real_format *fmt, const real_value *x,
               const projection &rho) {
  const bool stochastic = rho.mode == rounding::stochastic_a ||
                          rho.mode == rounding::stochastic_b ||
                          rho.mode == rounding::stochastic_c;
  if (fmt->b != 2 || x->decimal ||
      (stochastic &&
       (rho.random_count < 1 || rho.random_count > MAX_RANDOM_BITS)))
    return nan_with_invalid(r);
  // The catalogue's formats keep their own rounding in the five directions.
  if (is_ieee_direction(rho.mode) && is_catalogue_rounding(fmt, rho))
    return round_directed(r, fmt, x, rho.mode);
  if (x->cl == rvc_inf && !is_catalogue_rounding(fmt, rho))
    return project_infinity(r, fmt, x, rho);
  if (x->cl != rvc_normal)
    return round_directed(r, fmt, x, rounding::toward_zero);

  const int sign = x->sign;
  const int kept = kept_bits(fmt, x);
  const bool away = rounds_away(rho, sign, lost_of(fmt, x, kept));
  const rounding equivalent =
      !away ? rounding::toward_zero
            : (sign ? rounding::downward : rounding::upward);
  const real_value z = rounded_magnitude(x, kept, away);
  real_value largest;
  real_max_finite(&largest, 0, fmt);
  const bool beyond = sign && !fmt->has_sign ? z.cl != rvc_zero
                                             : do_compare(&z, &largest, 0) > 0;
  if (!beyond) {
    const status engine_flags = round_directed(r, fmt, x, equivalent);
    return fmt->has_denorm ? in_range_flags(fmt, x, rho, kept) : engine_flags;
  }
  if (is_catalogue_rounding(fmt, rho)) {
    // Past the range the modes beyond the five give what the format makes
    // of an overflow away from zero (an infinity in the IEEE formats, as
    // the report's SatNone gives in a signed extended format); a negative
    // value into a format without a sign is its NaN.
    return round_directed(r, fmt, x,
                          sign ? rounding::downward : rounding::upward);
  }
  const datum d = saturated(rho, !sign, false, fmt->has_sign, fmt->has_inf);
  write_datum(r, fmt, d);
  if (d == datum::nan)
    return status_invalid;
  if (sign && !fmt->has_sign)
    return status_inexact;
  return status_overflow | status_inexact;
}

}  // namespace real
