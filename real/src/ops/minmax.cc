// The minimum and maximum operations of IEEE 754-2019 and C's fmin and
// fmax: comparisons that order -0 below +0 and differ only in what they
// make of NaNs.
#include "real/src/core/kernels.h"
#include "real/src/ops/ops.h"

namespace {

bool is_snan(const real_value *x) { return x->cl == rvc_nan && x->signalling; }

// -1, 0 or 1 as A lies below, at or above B (numbers), -0 below +0.
int order(const real_value *a, const real_value *b) {
  if (a->cl == rvc_zero && b->cl == rvc_zero)
    return b->sign - a->sign;
  return do_compare(a, b, 0);
}

}  // namespace

real::status op_min_max(real_value *r, const real_value *a, const real_value *b,
                        op_extremum kind) {
  const bool a_nan = a->cl == rvc_nan, b_nan = b->cl == rvc_nan;
  if (a_nan || b_nan) {
    const real::status invalid =
        is_snan(a) || is_snan(b) ? real::status_invalid : real::status_none;
    // The number operations return the number beside a NaN (C's fmin and
    // fmax only beside a quiet one).
    const bool numbers = kind == op_minimum_number ||
                         kind == op_maximum_number ||
                         ((kind == op_fmin || kind == op_fmax) && !invalid);
    if (numbers && !(a_nan && b_nan)) {
      copy_record(r, a_nan ? b : a);
      return invalid;
    }
    op_quiet_nan(r, a_nan ? a : b);
    return invalid;
  }
  const bool want_max =
      kind == op_maximum || kind == op_maximum_number || kind == op_fmax;
  const int c = order(a, b);
  // Equal values (decimal members of one cohort) give A.
  copy_record(r, (want_max ? c >= 0 : c <= 0) ? a : b);
  return real::status_none;
}
