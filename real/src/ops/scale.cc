// Scaling by a power of two and the binary exponent as a value, the
// quieting of NaN operands, and the rounding of a kernel's result to
// nearest in a format.
#include "real/src/base/portability.h"
#include "real/src/ops/ops.h"

real::status op_quiet_nan(real_value *r, const real_value *nan) {
  const real::status s =
      nan->signalling ? real::status_invalid : real::status_none;
  copy_record(r, nan);
  r->signalling = 0;
  return s;
}

real::status op_scale_binary(real_value *r, const real_value *x, long n) {
  if (x->cl == rvc_nan)
    return op_quiet_nan(r, x);
  copy_record(r, x);
  if (x->cl != rvc_normal)
    return real::status_none;
  // Counts past twice the exponent range all leave it the same way.
  const long limit = 4L * EXP_LIMIT;
  const long k = n > limit ? limit : n < -limit ? -limit : n;
  const long e = exponent_of(x) + k;
  if (e > EXP_LIMIT) {
    get_inf(r, x->sign);
    return real::status_overflow | real::status_inexact;
  }
  if (e < -EXP_LIMIT) {
    get_zero(r, x->sign);
    return real::status_underflow | real::status_inexact;
  }
  set_exponent(r, static_cast<int>(e));
  return real::status_none;
}

real::status op_logb_binary(real_value *r, const real_value *x) {
  switch (x->cl) {
    case rvc_nan:
      return op_quiet_nan(r, x);
    case rvc_zero:
      get_inf(r, 1);
      return real::status_division_by_zero;
    case rvc_inf:
      get_inf(r, 0);
      return real::status_none;
    case rvc_normal:
      break;
    default:
      real_unreachable();
  }
  // |X| = 0.1xxx * 2^e lies in [2^(e-1), 2^e).
  const long v = exponent_of(x) - 1L;
  if (v == 0) {
    get_zero(r, 0);
    return real::status_none;
  }
  const unsigned long magnitude = v < 0 ? -static_cast<unsigned long>(v) : v;
  const int bits = 64 - real_clz64(magnitude);
  sig160 s = {0, 0, 0};
  s.l2 = (magnitude << (64 - bits)) >> 32;
  s.l1 = (magnitude << (64 - bits)) << 32;
  store_normal(r, v < 0, bits, s);
  return real::status_none;
}

bool op_round_nearest(real_value *r, const real_format *fmt,
                      const real_value *wide, real::status status) {
  if ((status & real::status_inexact) != 0 && r != wide) {
    // Inexact whatever the rounding does: no comparison needed.
    real_convert_fmt(r, fmt, wide);
    return true;
  }
  real_value t;
  real_convert_fmt(&t, fmt, wide);
  const bool changed = wide->cl == rvc_normal && !real_identical(&t, wide);
  *r = t;
  return (status & real::status_inexact) != 0 || changed;
}
