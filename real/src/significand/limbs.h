// Fixed-size unsigned integers of several 64-bit limbs for the exact
// kernels (ops-*.cc), on GMP's low-level functions: the exact product of two
// significands, a sum aligned without loss, and the 160 top bits with a
// sticky bit taken from such a number.  Module private, like ops.h.
#ifndef REAL_OPS_LIMBS_H
#define REAL_OPS_LIMBS_H

#include <gmp.h>

#include <cstring>

#include "real/src/base/portability.h"
#include "real/src/significand/record-pieces.h"
#include "real/src/significand/significand.h"

static_assert(GMP_NUMB_BITS == 64 && sizeof(mp_limb_t) == 8,
              "the exact kernels use 64-bit GMP limbs without nails");

// The significand X as three limbs, least significant first.
inline void limbs_from_sig(mp_limb_t *d, const sig160 &x) {
  d[0] = x.l0;
  d[1] = x.l1;
  d[2] = x.l2;
}

// The index of the top set bit of the N limbs S (N > 0), or -1 when all are
// clear.
inline int limbs_top_bit(const mp_limb_t *s, int n) {
  for (int i = n - 1; i >= 0; i--)
    if (s[i])
      return 64 * i + 63 - real_clz64(s[i]);
  return -1;
}

// Whether any of the bits of S below bit K (0 <= K <= 64 * N) is set.
inline bool limbs_any_below(const mp_limb_t *s, int n, int k) {
  const int whole = k / 64;
  for (int i = 0; i < whole && i < n; i++)
    if (s[i])
      return true;
  return whole < n && k % 64 != 0 &&
         (s[whole] & ((mp_limb_t{1} << (k % 64)) - 1)) != 0;
}

// D (N limbs) = S (M limbs, M <= N) times 2^K for any K, the bits pushed past
// the top of D or below bit 0 dropped; returns whether a dropped bit below
// bit 0 was set (bits past the top are the caller's to avoid).
inline bool limbs_place(mp_limb_t *d, int n, const mp_limb_t *s, int m,
                        long k) {
  std::memset(d, 0, sizeof(mp_limb_t) * static_cast<size_t>(n));
  if (k >= 0) {
    const long whole = k / 64;
    const unsigned bits = static_cast<unsigned>(k % 64);
    for (int i = 0; i < m; i++) {
      const long lo = i + whole;
      if (lo < n)
        d[lo] |= s[i] << bits;
      if (bits && lo + 1 < n)
        d[lo + 1] |= s[i] >> (64 - bits);
    }
    return false;
  }
  const long down = -k;
  if (down >= 64L * m)
    return limbs_top_bit(s, m) >= 0;
  const bool lost = limbs_any_below(s, m, static_cast<int>(down));
  const int whole = static_cast<int>(down / 64);
  const unsigned bits = static_cast<unsigned>(down % 64);
  for (int i = whole; i < m; i++) {
    const int lo = i - whole;
    if (lo < n)
      d[lo] |= s[i] >> bits;
    if (bits && lo > 0 && lo - 1 < n)
      d[lo - 1] |= s[i] << (64 - bits);
  }
  return lost;
}

// The 160 bits of the N limbs S from its top set bit TOP (>= 0) down, as a
// normalized significand; bits below them, or LOST, set the sticky bit.
inline sig160 limbs_top_160(const mp_limb_t *s, int n, int top, bool lost) {
  mp_limb_t t[3];
  lost |= limbs_place(t, 3, s, n, 159 - static_cast<long>(top));
  sig160 x = {t[0], t[1], t[2] & SIG_TOP_LIMB_MASK};
  if (lost)
    x.l0 |= 1;
  return x;
}

// ---------------------------------------------------------------------------
// Four-limb numbers in registers, for the fast paths of operands of at most
// 64 significant bits: arithmetic modulo 2^256, least significant limb first.

using u128 = real_u128;

// OUT[0, NA + NB) = A[0, NA) x B[0, NB), 64-bit limbs least significant
// first, by schoolbook: the one long multiplication of the printers, the
// readers and the multiplication kernel.  A zero limb of A costs one test.
template <int NB>
inline void limbs_multiply(const uint64_t *a, int na, const uint64_t *b,
                           uint64_t *out) {
  for (int i = 0; i < na + NB; i++)
    out[i] = 0;
  for (int i = 0; i < na; i++) {
    if (a[i] == 0)
      continue;
    uint64_t carry = 0;
    for (int j = 0; j < NB; j++) {
      const u128 t = static_cast<u128>(a[i]) * b[j] + out[i + j] + carry;
      out[i + j] = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
    out[i + NB] = carry;
  }
}

struct u256 {
  uint64_t l[4];
};

// X + Y and X - Y modulo 2^256.
inline u256 u256_add(const u256 &x, const u256 &y) {
  u256 r;
  uint64_t c = 0;
  for (int i = 0; i < 4; i++)
    r.l[i] = real_add_carry(x.l[i], y.l[i], c, &c);
  return r;
}
inline u256 u256_sub(const u256 &x, const u256 &y) {
  u256 r;
  uint64_t b = 0;
  for (int i = 0; i < 4; i++)
    r.l[i] = real_sub_borrow(x.l[i], y.l[i], b, &b);
  return r;
}

// -1, 0 or 1 as X is below, equal to or above Y.
inline int u256_cmp(const u256 &x, const u256 &y) {
  for (int i = 3; i >= 0; i--)
    if (x.l[i] != y.l[i])
      return x.l[i] < y.l[i] ? -1 : 1;
  return 0;
}

// V * 2^K for 0 <= K and K + the bit length of V <= 256.
inline u256 u256_from_shifted(u128 v, int k) {
  const int bits = k % 64;
  const uint64_t lo = static_cast<uint64_t>(v),
                 hi = static_cast<uint64_t>(v >> 64);
  const uint64_t p0 = lo << bits,
                 p1 = bits ? (hi << bits | lo >> (64 - bits)) : hi,
                 p2 = bits ? hi >> (64 - bits) : 0;
  // A switch on the whole limbs, not a loop: the compiler would make the
  // loop a call to memcpy.
  switch (k / 64) {
    case 0:
      return {{p0, p1, p2, 0}};
    case 1:
      return {{0, p0, p1, p2}};
    case 2:
      return {{0, 0, p0, p1}};
    default:
      return {{0, 0, 0, p0}};
  }
}

// The index of the top set bit of X, or -1 when X is zero.
inline int u256_top_bit(const u256 &x) { return limbs_top_bit(x.l, 4); }

// The 160 bits of X from its top set bit TOP (>= 0) down, as a normalized
// significand, the bits below them ORed into bit 0; sets *LOST when any was
// set.
inline sig160 u256_top_160(const u256 &x, int top, bool *lost) {
  const int low = top - (SIG_TOTAL_BITS - 1);
  if (low <= 0) {
    // X fits in 160 bits: shifted up, nothing lost.
    sig160 s = {x.l[0], x.l[1], x.l[2]};
    if (low < 0)
      sig_shift_left(s, static_cast<unsigned>(-low));
    *lost = false;
    return s;
  }
  const int q = low / 64, b = low % 64;
  const auto limb = [&x](int i) { return i < 4 ? x.l[i] : uint64_t{0}; };
  const auto part = [&](int i) {
    return b ? limb(q + i) >> b | limb(q + i + 1) << (64 - b) : limb(q + i);
  };
  sig160 s = {part(0), part(1), part(2) & SIG_TOP_LIMB_MASK};
  bool below = b && (x.l[q] & ((uint64_t{1} << b) - 1)) != 0;
  for (int i = 0; i < q; i++)
    below |= x.l[i] != 0;
  *lost = below;
  if (below)
    s.l0 |= 1;
  return s;
}

#endif
