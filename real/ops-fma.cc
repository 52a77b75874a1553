// The fused multiply-add kernel: the exact 320-bit product of the
// significands and the addend aligned beside it in a 640-bit window, summed
// exactly (an addend too far below leaves only a sticky bit), then cut to
// 160 bits once.
#include <initializer_list>

#include "real/ops-limbs.h"
#include "real/ops.h"

namespace {

// The window: every term is placed so that its top bit lies at or below
// WINDOW_TOP, leaving room for the carry of the sum.
constexpr int WINDOW_LIMBS = 10;
constexpr int WINDOW_TOP = 637;

// The first NaN of A, B, C (which are not all numbers), made the result.
op_status first_nan(real_value *r, const real_value *a, const real_value *b,
                    const real_value *c) {
  op_status s = op_exact;
  const real_value *pick = nullptr;
  for (const real_value *x : {a, b, c}) {
    if (x->cl != rvc_nan)
      continue;
    if (x->signalling)
      s = op_invalid;
    if (!pick)
      pick = x;
  }
  real_value t;
  op_quiet_nan(&t, pick);
  *r = t;
  return s;
}

// Sets R from the window W (nonzero) whose unit is 2^SCALE, with the sign
// SIGN and LOST bits below the window.
op_status window_result(real_value *r, const mp_limb_t *w, long scale, int sign,
                        bool lost) {
  const int top = limbs_top_bit(w, WINDOW_LIMBS);
  const int cut = top - (SIG_TOTAL_BITS - 1);
  const bool dropped =
      lost || (cut > 0 && limbs_any_below(w, WINDOW_LIMBS, cut));
  // The value is 0.1xxx * 2^exp.
  const long exp = scale + top + 1;
  if (exp > EXP_LIMIT) {
    get_inf(r, sign);
    return op_overflow | op_inexact;
  }
  if (exp < -EXP_LIMIT) {
    get_zero(r, sign);
    return op_underflow | op_inexact;
  }
  store_normal(r, sign, static_cast<int>(exp),
               limbs_top_160(w, WINDOW_LIMBS, top, dropped));
  return dropped ? op_inexact : op_exact;
}

}  // namespace

op_status op_fma(real_value *r, const real_value *a, const real_value *b,
                 const real_value *c) {
  const int psign = a->sign ^ b->sign;
  const bool zero_times_inf = (a->cl == rvc_zero && b->cl == rvc_inf) ||
                              (a->cl == rvc_inf && b->cl == rvc_zero);
  if (zero_times_inf) {
    // Invalid whatever C is, a quiet NaN included.
    get_canonical_qnan(r, 0);
    return op_invalid;
  }
  if (a->cl == rvc_nan || b->cl == rvc_nan || c->cl == rvc_nan)
    return first_nan(r, a, b, c);
  if (a->cl == rvc_inf || b->cl == rvc_inf) {
    if (c->cl == rvc_inf && c->sign != psign) {
      get_canonical_qnan(r, 0);
      return op_invalid;
    }
    get_inf(r, psign);
    return op_exact;
  }
  if (c->cl == rvc_inf) {
    get_inf(r, c->sign);
    return op_exact;
  }
  if (a->cl == rvc_zero || b->cl == rvc_zero) {
    if (c->cl == rvc_normal) {
      copy_record(r, c);
      return op_exact;
    }
    // Zeros of opposite signs sum to +0.
    if (psign == c->sign) {
      get_zero(r, psign);
      return op_exact;
    }
    get_zero(r, 0);
    return op_cancelled_zero;
  }

  // The exact product P (at most 320 bits) is worth P * 2^(ep - 320).
  mp_limb_t ma[3], mb[3], p[6];
  limbs_from_sig(ma, load_sig(a));
  limbs_from_sig(mb, load_sig(b));
  mpn_mul_n(p, ma, mb, 3);
  const long ep = static_cast<long>(exponent_of(a)) + exponent_of(b);
  const int csign = c->sign;
  if (c->cl == rvc_zero) {
    mp_limb_t w[WINDOW_LIMBS];
    limbs_place(w, WINDOW_LIMBS, p, 6, 0);
    return window_result(r, w, ep - 320, psign, false);
  }

  // C is worth MC * 2^(ec - 160).  Both go into the window with unit
  // 2^(top - WINDOW_TOP), TOP the larger exponent: the one there lands
  // whole, the other exactly too unless it lies so far below that only its
  // sticky bit can matter.
  mp_limb_t mc[3];
  limbs_from_sig(mc, load_sig(c));
  const long ec = exponent_of(c);
  const long top = ep > ec ? ep : ec;
  const long scale = top - WINDOW_TOP;
  mp_limb_t wp[WINDOW_LIMBS], wc[WINDOW_LIMBS];
  const bool lost_p = limbs_place(wp, WINDOW_LIMBS, p, 6, ep - 320 - scale);
  const bool lost_c = limbs_place(wc, WINDOW_LIMBS, mc, 3, ec - 160 - scale);
  mp_limb_t w[WINDOW_LIMBS];
  if (psign == csign) {
    mpn_add_n(w, wp, wc, WINDOW_LIMBS);
    return window_result(r, w, scale, psign, lost_p || lost_c);
  }
  const int order = mpn_cmp(wp, wc, WINDOW_LIMBS);
  if (order == 0 && !lost_p && !lost_c) {
    get_zero(r, 0);
    return op_cancelled_zero;
  }
  // Only the smaller term can have lost bits; borrowing one for them keeps
  // the truncated difference below the exact one, and the sticky bit marks
  // the rest.
  const bool p_larger = order > 0 || (order == 0 && lost_p);
  const mp_limb_t *big = p_larger ? wp : wc;
  const mp_limb_t *small = p_larger ? wc : wp;
  const bool lost = p_larger ? lost_c : lost_p;
  mpn_sub_n(w, big, small, WINDOW_LIMBS);
  if (lost)
    mpn_sub_1(w, w, WINDOW_LIMBS, 1);
  return window_result(r, w, scale, p_larger ? psign : csign, lost);
}
