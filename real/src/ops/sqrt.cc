// The square-root kernel.  The general path takes the integer square root of
// the significand widened to 320 bits (GMP's mpn_sqrtrem), whose remainder
// decides the sticky bit, so exact roots stay exact.  A significand of at
// most 64 bits (binary64 and below) takes a path in registers with the same
// result: a double-precision estimate refined by Newton steps on the exact
// remainder, which is small enough to live in four limbs.
#include <cmath>
#include <cstring>

#include "real/src/base/portability.h"
#include "real/src/ops/ops.h"
#include "real/src/significand/limbs.h"

namespace {

// Whether the significand X has at most 64 significant bits (bits 96-159).
bool narrow_significand(const sig160 &x) {
  return x.l0 == 0 && (x.l1 & SIG_TOP_LIMB_MASK) == 0;
}

// The top 64 bits of the significand X.
uint64_t top_64(const sig160 &x) { return x.l2 << 32 | x.l1 >> 32; }

// S * K.
u256 times_limb(const sig160 &s, uint64_t k) {
  const u128 p0 = static_cast<u128>(s.l0) * k, p1 = static_cast<u128>(s.l1) * k,
             p2 = static_cast<u128>(s.l2) * k;
  const u128 t1 = (p0 >> 64) + static_cast<uint64_t>(p1);
  const u128 t2 = (t1 >> 64) + (p1 >> 64) + static_cast<uint64_t>(p2);
  return {{static_cast<uint64_t>(p0), static_cast<uint64_t>(t1),
           static_cast<uint64_t>(t2),
           static_cast<uint64_t>((t2 >> 64) + (p2 >> 64))}};
}

// floor(N / D) for N / D below 2^64: one hardware division where there is
// one (the library's 128-bit division would test for the cases it cannot
// take first).
uint64_t divide_128_by_64(u128 n, uint64_t d) {
#if defined(__x86_64__) && defined(__GNUC__)
  uint64_t q, r;
  __asm__("divq %4"
          : "=a"(q), "=d"(r)
          : "a"(static_cast<uint64_t>(n)), "d"(static_cast<uint64_t>(n >> 64)),
            "r"(d));
  return q;
#else
  return static_cast<uint64_t>(n / d);
#endif
}

// M / (2S) to within one, for a root estimate S (its top bit at bit 159)
// whose remainder has the magnitude M, M / (2S) below 2^64: the top 127
// bits of M over the top 64 bits of S.
uint64_t newton_step(const u256 &m, const sig160 &s) {
  const int top = u256_top_bit(m);
  if (top < 0)
    return 0;
  const int shift = top > 126 ? top - 126 : 0;
  const int q = shift / 64, b = shift % 64;
  const auto limb = [&m](int i) { return i < 4 ? m.l[i] : uint64_t{0}; };
  const auto word = [&](int i) {
    return b ? limb(q + i) >> b | limb(q + i + 1) << (64 - b) : limb(q + i);
  };
  const u128 n = static_cast<u128>(word(1)) << 64 | word(0);
  // N < 2^127 and the divisor is at least 2^63, so the quotient fits.
  const uint64_t quotient = divide_128_by_64(n, top_64(s));
  // M / (2S) = (N * 2^shift) / (top_64 * 2^97).
  const int e = shift - 97;
  return e >= 0 ? quotient << e : quotient >> -e;
}

// The root S (160 bits) as four limbs.
u256 root_limbs(const sig160 &s) { return {{s.l0, s.l1, s.l2, 0}}; }

// N - S^2 modulo 2^256, where N = X * 2^192: the exact remainder of the
// root estimate S, as a signed number (it stays far below 2^255).
u256 remainder_of(u128 x, const sig160 &s) {
  const auto mul = [](uint64_t a, uint64_t b) {
    return static_cast<u128>(a) * b;
  };
  const auto lo = [](u128 v) { return static_cast<uint64_t>(v); };
  const auto hi = [](u128 v) { return static_cast<uint64_t>(v >> 64); };
  // The columns of the square, each a sum of a few limbs with the carry of
  // the one below; the product of l1 and l2 is wanted only below 2^256.
  const u128 p00 = mul(s.l0, s.l0), p01 = mul(s.l0, s.l1),
             p02 = mul(s.l0, s.l2), p11 = mul(s.l1, s.l1);
  const uint64_t p12 = s.l1 * s.l2;
  const u128 c1 = static_cast<u128>(hi(p00)) + lo(p01) + lo(p01);
  const u128 c2 = (c1 >> 64) + hi(p01) + hi(p01) + lo(p02) + lo(p02) + lo(p11);
  const uint64_t c3 = hi(c2) + 2 * hi(p02) + hi(p11) + 2 * p12;
  const u256 sq = {{lo(p00), lo(c1), lo(c2), c3}};
  const u256 n = {{0, 0, 0, static_cast<uint64_t>(x)}};
  return u256_sub(n, sq);
}

// S + K for a signed step K, |K| < 2^127, the sum within 160 bits.
sig160 add_step(const sig160 &s, real_i128 k) {
  const u128 low = (static_cast<u128>(s.l1) << 64 | s.l0) +
                   static_cast<u128>(static_cast<real_i128>(k));
  // A borrow or carry out of the low 128 bits moves l2.
  uint64_t l2 = s.l2;
  const u128 before = static_cast<u128>(s.l1) << 64 | s.l0;
  if (k < 0 && low > before)
    l2--;
  else if (k > 0 && low < before)
    l2++;
  return {static_cast<uint64_t>(low), static_cast<uint64_t>(low >> 64), l2};
}

// X - S^2 for X in [2^126, 2^128) and S within 2^13 of its root: below
// 2^127 in magnitude.
real_i128 signed_difference(u128 x, uint64_t s) {
  return static_cast<real_i128>(x - static_cast<u128>(s) * s);
}

// V as a double (V below 2^127 in magnitude).
double to_double(real_i128 v) {
  return static_cast<double>(static_cast<int64_t>(v >> 64)) * 0x1p64 +
         static_cast<double>(static_cast<uint64_t>(v));
}

// A 64-bit estimate of sqrt(X) for X in [2^126, 2^128), from the double
// root of its top limb: within 2^12 of the root.  *INVERSE is 1 / S0,
// computed beside it for the Newton steps that follow.
uint64_t estimate_root(u128 x, double *inverse) {
  const uint64_t x_hi = static_cast<uint64_t>(x >> 64);
  const double d0 = std::sqrt(static_cast<double>(x_hi)) * 0x1p32;
  *inverse = 1 / d0;
  return d0 >= 0x1p64 ? ~uint64_t{0} : static_cast<uint64_t>(d0);
}

// floor(sqrt(X)) for X in [2^126, 2^128), and whether it is inexact: one
// Newton step from the estimate lands within a unit (the correction is
// below 2^13, its rounding and the dropped square term far below a unit),
// and the last unit is settled on the exact remainder.
uint64_t root_64(u128 x, bool *inexact) {
  double inverse;
  const uint64_t s0 = estimate_root(x, &inverse);
  const int64_t step =
      static_cast<int64_t>(to_double(signed_difference(x, s0)) * inverse * 0.5);
  u128 t =
      static_cast<u128>(s0) + static_cast<u128>(static_cast<real_i128>(step));
  if (t >> 64)
    t = step < 0 ? 0 : ~uint64_t{0};
  uint64_t s = static_cast<uint64_t>(t);
  while (static_cast<u128>(s) * s > x)
    s--;
  // (S + 1)^2 <= X keeps S + 1 below 2^64.
  while (x - static_cast<u128>(s) * s > 2 * static_cast<u128>(s))
    s++;
  *inexact = static_cast<u128>(s) * s != x;
  return s;
}

// floor(sqrt(X * 2^192)) for X in [2^126, 2^128), the root's top bit at bit
// 159, and whether the root is inexact.
sig160 narrow_root(u128 x, bool *inexact) {
  // One Newton step on the remainder of the estimate S0 (below 2^78 in
  // magnitude) for the next bits: S0 * 2^96 + (X - S0^2) / S0 * 2^95, to
  // within 2^57.
  double inverse;
  const uint64_t s0 = estimate_root(x, &inverse);
  // The step in units of 2^48: below 2^61 in magnitude.
  const int64_t step = static_cast<int64_t>(
      to_double(signed_difference(x, s0)) * inverse * 0x1p47);
  sig160 s = add_step({0, s0 << 32, s0 >> 32},
                      static_cast<real_i128>(step) * (int64_t{1} << 48));
  // One Newton step on the exact remainder R = N - S^2 brings S to within
  // one of the root; R follows the step exactly, and the last unit is
  // settled on R alone: S is the floor of the root once 0 <= R <= 2S.
  u256 r = remainder_of(x, s);
  const bool negative = r.l[3] >> 63;
  const u256 zero = {{0, 0, 0, 0}};
  const uint64_t k = newton_step(negative ? u256_sub(zero, r) : r, s);
  // (S + K)^2 = S^2 + 2KS + K^2.
  const u256 ks = times_limb(s, k);
  const u256 twice_ks = u256_add(ks, ks);
  const u256 kk = u256_from_shifted(static_cast<u128>(k) * k, 0);
  if (negative) {
    r = u256_sub(u256_add(r, twice_ks), kk);
    s = add_step(s, -static_cast<real_i128>(k));
  } else {
    r = u256_sub(u256_sub(r, twice_ks), kk);
    s = add_step(s, k);
  }
  const u256 one = {{1, 0, 0, 0}};
  while (r.l[3] >> 63) {
    // (S - 1)^2 = S^2 - 2S + 1.
    r = u256_sub(u256_add(r, u256_add(root_limbs(s), root_limbs(s))), one);
    s = add_step(s, -1);
  }
  for (;;) {
    const u256 twice_s = u256_add(root_limbs(s), root_limbs(s));
    if (u256_cmp(r, twice_s) <= 0)
      break;
    // (S + 1)^2 = S^2 + 2S + 1.
    r = u256_sub(u256_sub(r, twice_s), one);
    s = add_step(s, 1);
  }
  *inexact = (r.l[0] | r.l[1] | r.l[2] | r.l[3]) != 0;
  return s;
}

// The general path, for every significand.
real::status sqrt_wide(real_value *r, int e, const sig160 &sig) {
  const bool odd = (e & 1) != 0;
  mp_limb_t m[3], n[5], s[3];
  limbs_from_sig(m, sig);
  limbs_place(n, 5, m, 3, odd ? 159 : 160);
  const bool lost = mpn_sqrtrem(s, nullptr, n, 5) != 0;
  sig160 x = {s[0], s[1], s[2] & SIG_TOP_LIMB_MASK};
  if (lost)
    x.l0 |= 1;
  store_normal(r, 0, odd ? (e + 1) / 2 : e / 2, x);
  return lost ? real::status_inexact : real::status_none;
}

// The path for a significand of at most 64 bits M: the significand is
// M * 2^96, so the widened radicand is (M * 2^64) * 2^192 for an even
// exponent and (M * 2^63) * 2^192 for an odd one.
real::status sqrt_narrow(real_value *r, int e, const sig160 &sig) {
  const bool odd = (e & 1) != 0;
  const u128 x = static_cast<u128>(top_64(sig)) << (odd ? 63 : 64);
  bool inexact;
  sig160 s = narrow_root(x, &inexact);
  if (inexact)
    s.l0 |= 1;
  store_normal(r, 0, odd ? (e + 1) / 2 : e / 2, s);
  return inexact ? real::status_inexact : real::status_none;
}

// The special operands; returns true with R and *STATUS set, or false for a
// positive normal A.
bool sqrt_special(real_value *r, const real_value *a, real::status *status) {
  switch (a->cl) {
    case rvc_nan:
      *status = op_quiet_nan(r, a);
      return true;
    case rvc_zero:
      // sqrt(-0) is -0.
      copy_record(r, a);
      *status = real::status_none;
      return true;
    case rvc_inf:
    case rvc_normal:
      if (a->sign) {
        get_canonical_qnan(r, 0);
        *status = real::status_invalid;
        return true;
      }
      if (a->cl == rvc_inf) {
        copy_record(r, a);
        *status = real::status_none;
        return true;
      }
      return false;
    default:
      real_unreachable();
  }
}

}  // namespace

// A = 0.m * 2^e.  With an even e the root is sqrt(m * 2^160) * 2^(e/2 -
// 160); with an odd e, sqrt(m * 2^159) * 2^((e + 1)/2 - 160).  Either root
// has its top bit at bit 159.
real::status op_sqrt(real_value *r, const real_value *a) {
  real::status s;
  if (sqrt_special(r, a, &s))
    return s;
  const sig160 sig = load_sig(a);
  if (narrow_significand(sig))
    return sqrt_narrow(r, exponent_of(a), sig);
  return sqrt_wide(r, exponent_of(a), sig);
}

real::status op_sqrt_short(real_value *r, const real_value *a) {
  real::status s;
  if (sqrt_special(r, a, &s))
    return s;
  const sig160 sig = load_sig(a);
  const int e = exponent_of(a);
  if (!narrow_significand(sig))
    return sqrt_wide(r, e, sig);
  const bool odd = (e & 1) != 0;
  bool inexact;
  const uint64_t root =
      root_64(static_cast<u128>(top_64(sig)) << (odd ? 63 : 64), &inexact);
  const sig160 x = {inexact ? 1u : 0u, root << 32, root >> 32};
  store_normal(r, 0, odd ? (e + 1) / 2 : e / 2, x);
  return inexact ? real::status_inexact : real::status_none;
}

real::status op_sqrt_wide(real_value *r, const real_value *a) {
  real::status s;
  if (sqrt_special(r, a, &s))
    return s;
  return sqrt_wide(r, exponent_of(a), load_sig(a));
}
