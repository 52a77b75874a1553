// The exact sums and products of short significands in registers: the
// paths of the addition and multiplication kernels that the context API's
// one-pass addition and multiplication (add_rounded, multiply_rounded) share
// with them.  Module private.
#ifndef REAL_SHORT_KERNELS_H
#define REAL_SHORT_KERNELS_H

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/core/record.h"
#include "real/src/significand/record-pieces.h"

// Whether A and B are normal values whose significands have their low 64
// bits clear (every format of up to 96 bits) and whose exponents lie less
// than 64 apart: the aligned operands then fit in 160 bits, and the sum is
// exact.
inline bool short_normal_pair(const real_value *a, const real_value *b) {
  if ((load_sig_limb(a, 0) | load_sig_limb(b, 0)) != 0)
    return false;
  const int dexp = exponent_of(a) - exponent_of(b);
  return a->cl == rvc_normal && b->cl == rvc_normal && dexp < 64 && dexp > -64;
}

// What the sum of a short_normal_pair is: a normal value, an exact zero
// (the operands cancel), a value lost below the exponent range, or one
// past it (an infinity of the kernel, inexact).
enum class short_sum_kind { normal, zero, lost, infinite };

struct short_sum {
  short_sum_kind kind;
  int sign;
  int exp;
  sig160 sig;  // normalized, for a normal sum
};

// A + B (A - B when SUBTRACT) for a short_normal_pair: the sign, exponent
// and significand that do_add's definition gives, on the top 96 bits of
// each significand as one 128-bit number, the bits of the smaller operand
// shifted below them kept in the low limb.
REAL_ALWAYS_INLINE short_sum exact_short_sum(const real_value *a,
                                             const real_value *b,
                                             int subtract) {
  using u128 = real_u128;
  const int signed_dexp = exponent_of(a) - exponent_of(b);
  const bool opposite = (a->sign ^ b->sign ^ subtract) != 0;
  // The operand of the larger exponent first, chosen without a branch (which
  // is larger is as likely one way as the other); the sign is the one that
  // it contributes.
  const bool swap = REAL_UNPREDICTABLE(signed_dexp < 0);
  int sign = swap ? b->sign ^ subtract : a->sign;
  const int dexp = swap ? -signed_dexp : signed_dexp;
  const real_value *const first = swap ? b : a;
  b = swap ? a : b;
  a = first;
  int exp = exponent_of(a);
  const u128 x = u128{a->sig[SIG_WORD_COUNT - 1]} << 64 | load_sig_limb(a, 1);
  const u128 y = u128{b->sig[SIG_WORD_COUNT - 1]} << 64 | load_sig_limb(b, 1);
  const u128 shifted = y >> dexp;
  const uint64_t below = dexp ? static_cast<uint64_t>(y << (64 - dexp)) : 0;
  if (!opposite) {
    u128 sum = x + shifted;
    uint64_t low = below;
    if (sum >> 96) {
      // The lowest bit of LOW is clear (DEXP < 64): the shift is exact.
      if (exp == EXP_LIMIT)
        return {short_sum_kind::infinite, sign, exp, {}};
      exp++;
      low = low >> 1 | static_cast<uint64_t>(sum) << 63;
      sum >>= 1;
    }
    return {
        short_sum_kind::normal,
        sign,
        exp,
        {low, static_cast<uint64_t>(sum), static_cast<uint64_t>(sum >> 64)}};
  }
  u128 high = x - shifted - (below != 0);
  if (shifted > x) {
    // Only for equal exponents, where nothing lies below.
    high = shifted - x;
    sign ^= 1;
  }
  sig160 d = {0 - below, static_cast<uint64_t>(high),
              static_cast<uint64_t>(high >> 64)};
  if (sig_is_zero(d))
    return {short_sum_kind::zero, 0, 0, {}};
  const int shift = sig_leading_zeros(d);
  if (shift) {
    // A cancellation below the exponent range is lost, not exact.
    if (exp - shift < -EXP_LIMIT)
      return {short_sum_kind::lost, 0, 0, {}};
    exp -= shift;
    sig_shift_left(d, shift);
  }
  return {short_sum_kind::normal, sign, exp, d};
}

// Below this sum of the operands' exponents a partial product of the
// multiplication can fall under -EXP_LIMIT: the accumulation must then
// follow the definition step by step.  At or above it, no partial product
// is dropped.
constexpr int FAR_FROM_UNDERFLOW = SIG_TOTAL_BITS * 2 - 1 - EXP_LIMIT;

// Whether A and B are normal values whose significands lie in their top 64
// bits (every format up to the 64 bits of the extended formats), normalized,
// with an exponent sum far from both limits: then their product is the
// exact 128-bit product of the two words.
inline bool short_product_pair(const real_value *a, const real_value *b) {
  const sig160 x = load_sig(a), y = load_sig(b);
  const int exp = exponent_of(a) + exponent_of(b);
  return (x.l0 | (x.l1 & SIG_TOP_LIMB_MASK) | y.l0 |
          (y.l1 & SIG_TOP_LIMB_MASK)) == 0 &&
         a->cl == rvc_normal && b->cl == rvc_normal &&
         (x.l2 & y.l2 & SIG_TOP_WORD_MSB) && exp <= EXP_LIMIT &&
         exp >= FAR_FROM_UNDERFLOW;
}

// A * B for a short_product_pair: sign, exponent and significand, normalized,
// with one hardware multiplication.  Both words have their top bit set, so
// the product lies in [2^126, 2^128): it is normalized by a shift of one bit
// at most, chosen without a branch.
REAL_ALWAYS_INLINE short_sum exact_short_product(const real_value *a,
                                                 const real_value *b) {
  using u128 = real_u128;
  const sig160 x = load_sig(a), y = load_sig(b);
  const uint64_t hx = x.l2 << 32 | x.l1 >> 32, hy = y.l2 << 32 | y.l1 >> 32;
  u128 p = static_cast<u128>(hx) * hy;
  const bool normalized = static_cast<uint64_t>(p >> 64) >> 63;
  const int shift = !normalized;
  p = REAL_UNPREDICTABLE(normalized) ? p : p << 1;
  return {short_sum_kind::normal,
          static_cast<int>(a->sign ^ b->sign),
          exponent_of(a) + exponent_of(b) - shift,
          {static_cast<uint64_t>(p) << 32, static_cast<uint64_t>(p >> 32),
           static_cast<uint64_t>(p >> 96)}};
}

#endif
