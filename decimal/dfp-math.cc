// The functions of real/math.h for decimal formats.  Placeholder until the
// decimal evaluation lands: every call gives a quiet NaN with invalid.
#include "host/dfp.h"
#include "real/real-internal.h"

real::status decimal_real_math_rounded(real_value *r, const real_format *fmt,
                                       real::math_function, const real_value *,
                                       const real_value *, long long,
                                       real::rounding) {
  real_value nan;
  get_canonical_qnan(&nan, 0);
  real_convert_fmt(r, fmt, &nan);
  return real::status_invalid;
}
