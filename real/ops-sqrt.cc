// The square-root kernel: the integer square root of the significand
// widened to 320 bits (GMP's mpn_sqrtrem), whose remainder decides the
// sticky bit, so exact roots stay exact.
#include "real/ops-limbs.h"
#include "real/ops.h"

op_status op_sqrt(real_value *r, const real_value *a) {
  switch (a->cl) {
    case rvc_nan:
      return op_quiet_nan(r, a);
    case rvc_zero:
      // sqrt(-0) is -0.
      copy_record(r, a);
      return op_exact;
    case rvc_inf:
    case rvc_normal:
      if (a->sign) {
        get_canonical_qnan(r, 0);
        return op_invalid;
      }
      if (a->cl == rvc_inf) {
        copy_record(r, a);
        return op_exact;
      }
      break;
    default:
      real_unreachable();
  }
  // A = 0.m * 2^e.  With an even e the root is sqrt(m * 2^160) * 2^(e/2 -
  // 160); with an odd e, sqrt(m * 2^159) * 2^((e + 1)/2 - 160).  Either
  // root has its top bit at bit 159.
  const int e = exponent_of(a);
  const bool odd = (e & 1) != 0;
  mp_limb_t m[3], n[5], s[3];
  limbs_from_sig(m, load_sig(a));
  limbs_place(n, 5, m, 3, odd ? 159 : 160);
  const bool lost = mpn_sqrtrem(s, nullptr, n, 5) != 0;
  sig160 x = {s[0], s[1], s[2] & SIG_TOP_LIMB_MASK};
  if (lost)
    x.l0 |= 1;
  store_normal(r, 0, odd ? (e + 1) / 2 : e / 2, x);
  return lost ? op_inexact : op_exact;
}
