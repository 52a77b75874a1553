// Floating-point semantics of modes: what a mode's format can represent,
// combined with the options in force, and whether arithmetic in a narrow mode
// may be carried out in a wider one.
#include "host/machmode.h"
#include "host/options.h"
#include "host/system.h"
#include "host/tree.h"
#include "real/real.h"

namespace {

// The format of floating mode M: its own entry for a scalar mode, its
// element's entry for a complex or vector mode.  Null when the target has no
// format there.
const real_format *floating_mode_format(machine_mode m) {
  switch (mode_class[m]) {
    case MODE_COMPLEX_FLOAT:
    case MODE_VECTOR_FLOAT:
      return real_mode_format(mode_inner[m]);
    default:
      return real_mode_format(m);
  }
}

// Composite formats (double-double) keep fewer payload bits than significand
// bits; a wider mode built that way cannot stand in for a narrow one.
bool composite_mode_p(machine_mode m) {
  if (!float_mode_p(m))
    return false;
  const real_format *fmt = floating_mode_format(m);
  return fmt && fmt->pnan < fmt->p;
}

}  // namespace

// Each predicate asks only about floating modes; a floating mode without a
// format is a caller's mistake, not a question with an answer.

bool HONOR_NANS(machine_mode m) {
  if (!float_mode_p(m))
    return false;
  const real_format *fmt = floating_mode_format(m);
  real_assert(fmt);
  return fmt->has_nans && !global_options.x_flag_finite_math_only;
}

bool HONOR_NANS(const_tree t) { return HONOR_NANS(element_mode(t)); }

bool HONOR_NANS(const_rtx x) { return HONOR_NANS(GET_MODE(x)); }

// A format with a single NaN has no signalling one to honour.
bool HONOR_SNANS(machine_mode m) {
  return global_options.x_flag_signaling_nans && HONOR_NANS(m) &&
         format_has_snans(floating_mode_format(m));
}

bool HONOR_SNANS(const_tree t) { return HONOR_SNANS(element_mode(t)); }

// The option comes first: the mode field is read only when it matters.
bool HONOR_SNANS(const_rtx x) {
  return global_options.x_flag_signaling_nans && HONOR_SNANS(GET_MODE(x));
}

bool HONOR_INFINITIES(machine_mode m) {
  if (!float_mode_p(m))
    return false;
  const real_format *fmt = floating_mode_format(m);
  real_assert(fmt);
  return fmt->has_inf && !global_options.x_flag_finite_math_only;
}

bool HONOR_INFINITIES(const_tree t) {
  return HONOR_INFINITIES(element_mode(t));
}

bool HONOR_INFINITIES(const_rtx x) { return HONOR_INFINITIES(GET_MODE(x)); }

bool HONOR_SIGNED_ZEROS(machine_mode m) {
  if (!float_mode_p(m))
    return false;
  const real_format *fmt = floating_mode_format(m);
  real_assert(fmt);
  return fmt->has_signed_zero && global_options.x_flag_signed_zeros;
}

bool HONOR_SIGNED_ZEROS(const_tree t) {
  return HONOR_SIGNED_ZEROS(element_mode(t));
}

bool HONOR_SIGNED_ZEROS(const_rtx x) { return HONOR_SIGNED_ZEROS(GET_MODE(x)); }

bool HONOR_SIGN_DEPENDENT_ROUNDING(machine_mode m) {
  if (!float_mode_p(m))
    return false;
  const real_format *fmt = floating_mode_format(m);
  real_assert(fmt);
  return fmt->has_sign_dependent_rounding &&
         global_options.x_flag_rounding_math;
}

bool HONOR_SIGN_DEPENDENT_ROUNDING(const_tree t) {
  return HONOR_SIGN_DEPENDENT_ROUNDING(element_mode(t));
}

bool HONOR_SIGN_DEPENDENT_ROUNDING(const_rtx x) {
  return HONOR_SIGN_DEPENDENT_ROUNDING(GET_MODE(x));
}

// The wide format must hold the exact result of any one operation on narrow
// operands (twice the precision and range, plus guard room), so that rounding
// it back to the narrow format rounds only once.
bool real_can_shorten_arithmetic(machine_mode imode, machine_mode tmode) {
  const real_format *ifmt = real_mode_format(imode);
  const real_format *tfmt = real_mode_format(tmode);
  if (!ifmt || !tfmt)
    return false;

  return ifmt->b == tfmt->b && ifmt->p > 2 * tfmt->p &&
         ifmt->emin < 2 * tfmt->emin - tfmt->p - 2 &&
         ifmt->emin < tfmt->emin - tfmt->emax - tfmt->p - 2 &&
         ifmt->emax > 2 * tfmt->emax + 2 &&
         ifmt->emax > tfmt->emax - tfmt->emin + tfmt->p + 2 &&
         ifmt->round_towards_zero == tfmt->round_towards_zero &&
         ifmt->has_sign_dependent_rounding ==
             tfmt->has_sign_dependent_rounding &&
         ifmt->has_nans >= tfmt->has_nans && ifmt->has_inf >= tfmt->has_inf &&
         ifmt->has_signed_zero >= tfmt->has_signed_zero &&
         !composite_mode_p(tmode) && !composite_mode_p(imode);
}
