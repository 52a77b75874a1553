// The fused multiply-add kernel.  The general path places the exact 320-bit
// product of the significands and the addend beside it in a 640-bit window,
// sums them exactly (an addend too far below leaves only a sticky bit), then
// cuts the sum to 160 bits once.  Operands of at most 64 significant bits
// (binary64 and below) whose terms lie within 250 bits of each other take a
// path in registers with the same result: the 128-bit product and the addend
// summed exactly in four limbs.
#include <initializer_list>

#include "real/src/ops/ops.h"
#include "real/src/significand/limbs.h"

namespace {

// The general path's window: every term is placed so that its top bit lies
// at or below WINDOW_TOP, leaving room for the carry of the sum.
constexpr int WINDOW_LIMBS = 10;
constexpr int WINDOW_TOP = 637;

// The narrow path's window: both terms exact within its 256 bits, the top
// bit of either at or below bit 253 (room for the carry).
constexpr long NARROW_SPAN = 254;

// The first NaN of A, B, C (which are not all numbers), made the result.
real::status first_nan(real_value *r, const real_value *a, const real_value *b,
                       const real_value *c) {
  real::status s = real::status_none;
  const real_value *pick = nullptr;
  for (const real_value *x : {a, b, c}) {
    if (x->cl != rvc_nan)
      continue;
    if (x->signalling)
      s = real::status_invalid;
    if (!pick)
      pick = x;
  }
  real_value t;
  op_quiet_nan(&t, pick);
  *r = t;
  return s;
}

// Sets R from the N-limb window W (nonzero) whose unit is 2^SCALE, with the
// sign SIGN and LOST bits below the window.
real::status window_result(real_value *r, const mp_limb_t *w, int n, long scale,
                           int sign, bool lost) {
  const int top = limbs_top_bit(w, n);
  const int cut = top - (SIG_TOTAL_BITS - 1);
  const bool dropped = lost || (cut > 0 && limbs_any_below(w, n, cut));
  // The value is 0.1xxx * 2^exp.
  const long exp = scale + top + 1;
  if (exp > EXP_LIMIT) {
    get_inf(r, sign);
    return real::status_overflow | real::status_inexact;
  }
  if (exp < -EXP_LIMIT) {
    get_zero(r, sign);
    return real::status_underflow | real::status_inexact;
  }
  store_normal(r, sign, static_cast<int>(exp),
               limbs_top_160(w, n, top, dropped));
  return dropped ? real::status_inexact : real::status_none;
}

// window_result for the narrow path's four limbs W (nonzero).
real::status window_result_4(real_value *r, const u256 &w, long scale,
                             int sign) {
  const int top = u256_top_bit(w);
  const long exp = scale + top + 1;
  if (exp > EXP_LIMIT) {
    get_inf(r, sign);
    return real::status_overflow | real::status_inexact;
  }
  if (exp < -EXP_LIMIT) {
    get_zero(r, sign);
    return real::status_underflow | real::status_inexact;
  }
  bool lost;
  store_normal(r, sign, static_cast<int>(exp), u256_top_160(w, top, &lost));
  return lost ? real::status_inexact : real::status_none;
}

// The operands whose result is not a sum of a nonzero product and an addend:
// returns true with R and *STATUS set, or false when A and B are normal and
// C is normal or zero.
bool fma_special(real_value *r, const real_value *a, const real_value *b,
                 const real_value *c, real::status *status) {
  const int psign = a->sign ^ b->sign;
  const bool zero_times_inf = (a->cl == rvc_zero && b->cl == rvc_inf) ||
                              (a->cl == rvc_inf && b->cl == rvc_zero);
  *status = real::status_none;
  if (zero_times_inf) {
    // Invalid whatever C is, a quiet NaN included.
    get_canonical_qnan(r, 0);
    *status = real::status_invalid;
    return true;
  }
  if (a->cl == rvc_nan || b->cl == rvc_nan || c->cl == rvc_nan) {
    *status = first_nan(r, a, b, c);
    return true;
  }
  if (a->cl == rvc_inf || b->cl == rvc_inf) {
    if (c->cl == rvc_inf && c->sign != psign) {
      get_canonical_qnan(r, 0);
      *status = real::status_invalid;
      return true;
    }
    get_inf(r, psign);
    return true;
  }
  if (c->cl == rvc_inf) {
    get_inf(r, c->sign);
    return true;
  }
  if (a->cl == rvc_zero || b->cl == rvc_zero) {
    if (c->cl == rvc_normal) {
      copy_record(r, c);
      return true;
    }
    // Zeros of opposite signs sum to +0.
    if (psign == c->sign) {
      get_zero(r, psign);
      return true;
    }
    get_zero(r, 0);
    *status = real::status_cancelled_zero;
    return true;
  }
  return false;
}

// The general path, for any significands.
real::status fma_wide(real_value *r, const real_value *a, const real_value *b,
                      const real_value *c) {
  const int psign = a->sign ^ b->sign;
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
    return window_result(r, w, WINDOW_LIMBS, ep - 320, psign, false);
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
    return window_result(r, w, WINDOW_LIMBS, scale, psign, lost_p || lost_c);
  }
  const int order = mpn_cmp(wp, wc, WINDOW_LIMBS);
  if (order == 0 && !lost_p && !lost_c) {
    get_zero(r, 0);
    return real::status_cancelled_zero;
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
  return window_result(r, w, WINDOW_LIMBS, scale, p_larger ? psign : csign,
                       lost);
}

// Whether the significand of the normal record X has at most 64 significant
// bits (bits 96-159), and its top 64 bits in *M.
bool narrow_significand(const real_value *x, uint64_t *m) {
  const sig160 s = load_sig(x);
  *m = s.l2 << 32 | s.l1 >> 32;
  return s.l0 == 0 && (s.l1 & SIG_TOP_LIMB_MASK) == 0;
}

// The narrow path: A and B of at most 64 significant bits MA and MB, so that
// P = MA * MB is exact in 128 bits and worth P * 2^(ep - 128); C zero, or of
// at most 64 bits MC worth MC * 2^(ec - 64) within NARROW_SPAN bits of P.
// Both terms land whole in four limbs whose unit is the lower term's, so
// the sum is exact and the window's cut is the general path's.  Returns
// false, with R untouched, for operands this path does not take.
bool fma_narrow(real_value *r, const real_value *a, const real_value *b,
                const real_value *c, real::status *status) {
  uint64_t ma, mb, mc = 0;
  if (!narrow_significand(a, &ma) || !narrow_significand(b, &mb))
    return false;
  const bool c_zero = c->cl == rvc_zero;
  if (!c_zero && !narrow_significand(c, &mc))
    return false;
  const u128 p = static_cast<u128>(ma) * mb;
  const int psign = a->sign ^ b->sign;
  const long ep = static_cast<long>(exponent_of(a)) + exponent_of(b);
  if (c_zero) {
    const u256 w = u256_from_shifted(p, 0);
    *status = window_result_4(r, w, ep - 128, psign);
    return true;
  }
  const long ec = exponent_of(c);
  const long top = ep > ec ? ep : ec;
  const long low = ep - 128 < ec - 64 ? ep - 128 : ec - 64;
  if (top - low > NARROW_SPAN)
    return false;
  const u256 wp = u256_from_shifted(p, static_cast<int>(ep - 128 - low));
  const u256 wc = u256_from_shifted(mc, static_cast<int>(ec - 64 - low));
  const int csign = c->sign;
  if (psign == csign) {
    *status = window_result_4(r, u256_add(wp, wc), low, psign);
    return true;
  }
  const int order = u256_cmp(wp, wc);
  if (order == 0) {
    get_zero(r, 0);
    *status = real::status_cancelled_zero;
    return true;
  }
  const u256 w = order > 0 ? u256_sub(wp, wc) : u256_sub(wc, wp);
  *status = window_result_4(r, w, low, order > 0 ? psign : csign);
  return true;
}

}  // namespace

real::status op_fma(real_value *r, const real_value *a, const real_value *b,
                    const real_value *c) {
  real::status s;
  // The usual operands first: two normal factors and a normal or zero
  // addend are never special.
  const bool ordinary = a->cl == rvc_normal && b->cl == rvc_normal &&
                        (c->cl == rvc_normal || c->cl == rvc_zero);
  if ((!ordinary && fma_special(r, a, b, c, &s)) || fma_narrow(r, a, b, c, &s))
    return s;
  return fma_wide(r, a, b, c);
}

real::status op_fma_wide(real_value *r, const real_value *a,
                         const real_value *b, const real_value *c) {
  real::status s;
  if (fma_special(r, a, b, c, &s))
    return s;
  return fma_wide(r, a, b, c);
}
