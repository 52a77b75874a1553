// The significand layer: operations on the 160-bit significand held in
// registers as three 64-bit limbs.  Every kernel, the record primitives of
// core/record.h and the rounding are written with these; each states what it
// expects of its operands and what it guarantees of its result.  Private to
// the module.
#ifndef REAL_SIGNIFICAND_H
#define REAL_SIGNIFICAND_H

#include <cstdint>

#include "real/real.h"
#include "real/src/base/portability.h"

// The significand as three 64-bit limbs, least significant first: l0 holds
// bits 0-63, l1 bits 64-127 and l2 bits 128-159 in its low 32 bits.  A
// canonical sig160 has the upper 32 bits of l2 clear; sig_add may leave a
// carry out of bit 159 there, and the store to a record drops them.
struct sig160 {
  uint64_t l0, l1, l2;
};

// The bits of l2 that belong to the significand.
constexpr uint64_t SIG_TOP_LIMB_MASK = 0xffffffffu;

// Bit 159, the leading bit of a normalized significand, in word 4 and in l2.
constexpr uint32_t SIG_TOP_WORD_MSB = 0x80000000u;

// Whether every bit of X is clear.
inline bool sig_is_zero(const sig160 &x) { return (x.l0 | x.l1 | x.l2) == 0; }

// The number of zero bits above the top set bit of X, counted from bit 159.
// Expects X canonical and nonzero; the result lies in [0, 159].
inline int sig_leading_zeros(const sig160 &x) {
  if (x.l2)
    return real_clz64(x.l2) - 32;
  if (x.l1)
    return 32 + real_clz64(x.l1);
  return 96 + real_clz64(x.l0);
}

// The number of zero bits below the lowest set bit of X.  Expects X nonzero;
// the result lies in [0, 159].
inline int sig_trailing_zeros(const sig160 &x) {
  if (x.l0)
    return real_ctz64(x.l0);
  if (x.l1)
    return 64 + real_ctz64(x.l1);
  return 128 + real_ctz64(x.l2);
}

// The bits below bit N, for 0 <= N <= 160: zero for N = 0, all 160 bits for
// N = 160.
constexpr sig160 sig_mask_below(unsigned n) {
  const auto part = [n](unsigned first) -> uint64_t {
    return n <= first        ? 0
           : n >= first + 64 ? ~uint64_t{0}
                             : (uint64_t{1} << (n - first)) - 1;
  };
  return {part(0), part(64), part(128)};
}

// X & M, limb by limb.
inline sig160 sig_and(const sig160 &x, const sig160 &m) {
  return {x.l0 & m.l0, x.l1 & m.l1, x.l2 & m.l2};
}

// X & ~M, limb by limb.
inline sig160 sig_and_not(const sig160 &x, const sig160 &m) {
  return {x.l0 & ~m.l0, x.l1 & ~m.l1, x.l2 & ~m.l2};
}

// Whether X and M share a set bit.
inline bool sig_any_of(const sig160 &x, const sig160 &m) {
  return ((x.l0 & m.l0) | (x.l1 & m.l1) | (x.l2 & m.l2)) != 0;
}

// Clears the bits of X from bit N up, 0 <= N <= 160; bits below N stay.
inline void sig_clear_from(sig160 &x, unsigned n) {
  x = sig_and(x, sig_mask_below(n));
}

// Clears the bits of X below bit N, 0 <= N <= 160; bits from N up stay.
inline void sig_clear_below(sig160 &x, unsigned n) {
  x = sig_and_not(x, sig_mask_below(n));
}

// X >> N for canonical X and 0 <= N <= 160; returns whether a 1 bit was
// shifted out.  The result is canonical.
inline bool sig_shift_right_sticky(sig160 &x, unsigned n) {
  if (n == 0)
    return false;
  uint64_t lost;
  if (n < 64) {
    lost = x.l0 & ((uint64_t{1} << n) - 1);
    x.l0 = x.l0 >> n | x.l1 << (64 - n);
    x.l1 = x.l1 >> n | x.l2 << (64 - n);
    x.l2 >>= n;
  } else if (n < 128) {
    const unsigned s = n - 64;
    lost = x.l0 | (x.l1 & ((uint64_t{1} << s) - 1));
    x.l0 = s ? (x.l1 >> s | x.l2 << (64 - s)) : x.l1;
    x.l1 = x.l2 >> s;
    x.l2 = 0;
  } else {
    const unsigned s = n - 128;
    lost = x.l0 | x.l1 | (x.l2 & ((uint64_t{1} << s) - 1));
    x.l0 = x.l2 >> s;
    x.l1 = 0;
    x.l2 = 0;
  }
  return lost != 0;
}

// X << N for 0 < N < 160 (N = 0 is excluded: it would shift a limb by 64),
// the bits pushed past bit 159 dropped; the result is canonical.
inline void sig_shift_left(sig160 &x, unsigned n) {
  if (n < 64) {
    x.l2 = (x.l2 << n | x.l1 >> (64 - n)) & SIG_TOP_LIMB_MASK;
    x.l1 = x.l1 << n | x.l0 >> (64 - n);
    x.l0 <<= n;
  } else if (n < 128) {
    const unsigned s = n - 64;
    x.l2 = (x.l1 << s | (s ? x.l0 >> (64 - s) : 0)) & SIG_TOP_LIMB_MASK;
    x.l1 = x.l0 << s;
    x.l0 = 0;
  } else {
    x.l2 = (x.l0 << (n - 128)) & SIG_TOP_LIMB_MASK;
    x.l1 = 0;
    x.l0 = 0;
  }
}

// X >> 1 with the bit shifted in at the top taken from bit 32 of l2 (the
// carry that sig_add leaves there); returns the bit shifted out.  The result
// is canonical.
inline bool sig_shift_right_1(sig160 &x) {
  const bool lost = x.l0 & 1;
  x.l0 = x.l0 >> 1 | x.l1 << 63;
  x.l1 = x.l1 >> 1 | x.l2 << 63;
  x.l2 >>= 1;
  return lost;
}

// X + Y for canonical X and Y: the sum modulo 2^160 with the carry out of
// bit 159 in bit 32 of l2 (the only bit above 159 that can be set).
inline sig160 sig_add(const sig160 &x, const sig160 &y) {
  real_u128 t = static_cast<real_u128>(x.l0) + y.l0;
  const uint64_t l0 = static_cast<uint64_t>(t);
  t = (t >> 64) + x.l1 + y.l1;
  return {l0, static_cast<uint64_t>(t),
          static_cast<uint64_t>(t >> 64) + x.l2 + y.l2};
}

// D = X - Y - BORROW modulo 2^160 for canonical X and Y and BORROW 0 or 1;
// D is canonical and may be X or Y.  Returns the borrow out of bit 159
// (whether X < Y + BORROW).
inline bool sig_sub(sig160 &d, const sig160 &x, const sig160 &y,
                    unsigned borrow) {
  // A borrow shows as the top 64 bits of the 128-bit difference being all
  // ones.
  real_u128 t = static_cast<real_u128>(x.l0) - y.l0 - borrow;
  const uint64_t l0 = static_cast<uint64_t>(t);
  t = static_cast<real_u128>(x.l1) - y.l1 - ((t >> 64) ? 1 : 0);
  const uint64_t l1 = static_cast<uint64_t>(t);
  const uint64_t top = x.l2 - y.l2 - ((t >> 64) ? 1 : 0);
  d = {l0, l1, top & SIG_TOP_LIMB_MASK};
  return (top >> 32) != 0;
}

// X = -X modulo 2^160, for canonical X.
inline void sig_negate(sig160 &x) {
  const sig160 zero = {0, 0, 0};
  sig_sub(x, zero, x, 0);
}

// -1, 0 or 1 as X is below, equal to or above Y, for canonical X and Y.
inline int sig_compare(const sig160 &x, const sig160 &y) {
  if (x.l2 != y.l2)
    return x.l2 > y.l2 ? 1 : -1;
  if (x.l1 != y.l1)
    return x.l1 > y.l1 ? 1 : -1;
  if (x.l0 != y.l0)
    return x.l0 > y.l0 ? 1 : -1;
  return 0;
}

#endif
