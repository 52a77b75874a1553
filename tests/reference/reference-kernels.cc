// The reference kernels: see reference-kernels.h.
#include "reference/reference-kernels.h"

#include <cstring>

#include "real/src/base/portability.h"

namespace ref {

// ---------------------------------------------------------------------------
// Reference primitives: one 32-bit word at a time, as the record stores them.

constexpr int W = SIG_WORD_COUNT;

// An index outside the record reads as zero, so the shifts below can run past either end and pull
// in zeros.
uint32_t sig_word(const real_value *a, int i) {
  return (i >= 0 && i < W) ? a->sig[i] : 0;
}

// Works upward so that r may be a: word i is built from words i + ofs and above, which have not
// been overwritten yet. A whole-word shift is a separate case because shifting a 32-bit word by 32
// is undefined. For n = 40, ofs is 1 and s is 8, so word 0 becomes sig[1] >> 8 joined with sig[2]
// << 24.
void rshift_significand(real_value *r, const real_value *a, unsigned n) {
  const int ofs = n / SIG_WORD_BITS;
  const unsigned s = n % SIG_WORD_BITS;
  for (int i = 0; i < W; i++) {
    if (s == 0)
      r->sig[i] = ref::sig_word(a, ofs + i);
    else
      r->sig[i] = (ref::sig_word(a, ofs + i) >> s) |
                  (ref::sig_word(a, ofs + i + 1) << (SIG_WORD_BITS - s));
  }
}

// Returns whether a set bit was shifted out. n must not exceed SIG_TOTAL_BITS, because a->sig is
// indexed directly here; do_add handles larger exponent gaps before calling.
bool sticky_rshift_significand(real_value *r, const real_value *a, unsigned n) {
  const int ofs = n / SIG_WORD_BITS;
  const unsigned s = n % SIG_WORD_BITS;
  uint32_t sticky = 0;
  for (int i = 0; i < ofs; i++)
    sticky |= a->sig[i];
  if (s != 0)
    sticky |= a->sig[ofs] & ((1u << s) - 1);
  // The lost bits are collected before this call, since do_add shifts in place and the shift would
  // overwrite them.
  ref::rshift_significand(r, a, n);
  return sticky != 0;
}

void lshift_significand(real_value *r, const real_value *a, unsigned n) {
  if (n >= static_cast<unsigned>(SIG_TOTAL_BITS)) {
    std::memset(r->sig, 0, sizeof(r->sig));
    return;
  }
  const int ofs = n / SIG_WORD_BITS;
  const unsigned s = n % SIG_WORD_BITS;
  // Works downward, the reverse of the right shift, so that r may be a.
  for (int i = W - 1; i >= 0; i--) {
    if (s == 0)
      r->sig[i] = ref::sig_word(a, i - ofs);
    else
      r->sig[i] = (ref::sig_word(a, i - ofs) << s) |
                  (ref::sig_word(a, i - ofs - 1) >> (SIG_WORD_BITS - s));
  }
}

// The top bit falls off unreported; div_significands reads it before calling.
void lshift_significand_1(real_value *r, const real_value *a) {
  for (int i = W - 1; i > 0; i--)
    r->sig[i] = (a->sig[i] << 1) | (a->sig[i - 1] >> (SIG_WORD_BITS - 1));
  r->sig[0] = a->sig[0] << 1;
}

bool add_significands(real_value *r, const real_value *a, const real_value *b) {
  uint64_t carry = 0;
  for (int i = 0; i < W; i++) {
    const uint64_t sum = uint64_t{a->sig[i]} + b->sig[i] + carry;
    r->sig[i] = static_cast<uint32_t>(sum);
    carry = sum >> SIG_WORD_BITS;
  }
  return carry != 0;
}

// A nonzero carry is a borrow into the lowest word. The result wraps modulo 2^SIG_TOTAL_BITS, and
// true means that b plus the borrow exceeded a.
bool sub_significands(real_value *r, const real_value *a, const real_value *b,
                      int carry) {
  uint64_t borrow = carry ? 1 : 0;
  for (int i = 0; i < W; i++) {
    const uint64_t diff = uint64_t{a->sig[i]} - b->sig[i] - borrow;
    r->sig[i] = static_cast<uint32_t>(diff);
    // A negative difference wraps in 64 bits and leaves the high half nonzero: 0 - 1 gives all
    // ones, hence a borrow of 1.
    borrow = (diff >> SIG_WORD_BITS) ? 1 : 0;
  }
  return borrow != 0;
}

// Two's complement without a carry chain: low zero words stay zero, the first nonzero word is
// negated, and the words above it are complemented.
void neg_significand(real_value *r, const real_value *a) {
  bool seen_nonzero = false;
  for (int i = 0; i < W; i++) {
    if (seen_nonzero) {
      r->sig[i] = ~a->sig[i];
    } else {
      r->sig[i] = 0u - a->sig[i];
      seen_nonzero = a->sig[i] != 0;
    }
  }
}

int cmp_significands(const real_value *a, const real_value *b) {
  for (int i = W - 1; i >= 0; i--)
    if (a->sig[i] != b->sig[i])
      return a->sig[i] > b->sig[i] ? 1 : -1;
  return 0;
}

int cmp_significand_0(const real_value *a) {
  for (int i = W - 1; i >= 0; i--)
    if (a->sig[i])
      return 1;
  return 0;
}

void set_significand_bit(real_value *r, unsigned n) {
  r->sig[n / SIG_WORD_BITS] |= 1u << (n % SIG_WORD_BITS);
}

bool test_significand_bit(const real_value *r, unsigned n) {
  return (r->sig[n / SIG_WORD_BITS] >> (n % SIG_WORD_BITS)) & 1;
}

// Bit n itself survives. For n = 40, word 0 is cleared and word 1 loses its low 8 bits; n =
// SIG_TOTAL_BITS clears the whole significand.
void clear_significand_below(real_value *r, unsigned n) {
  const unsigned w = n / SIG_WORD_BITS;
  for (unsigned i = 0; i < w && i < static_cast<unsigned>(W); i++)
    r->sig[i] = 0;
  if (w < static_cast<unsigned>(W))
    r->sig[w] &= ~((1u << (n % SIG_WORD_BITS)) - 1);
}

// Restoring long division, one quotient bit per step.
bool div_significands(real_value *r, const real_value *a, const real_value *b) {
  // u is the running remainder. It is copied from a before r is cleared, so r may be a but must
  // not be b, which is read at each step.
  real_value u;
  std::memcpy(u.sig, a->sig, sizeof(u.sig));
  std::memset(r->sig, 0, sizeof(r->sig));
  bool msb = false;
  for (int i = SIG_TOTAL_BITS - 1;; i--) {
    // msb is the bit the last shift pushed out of u. When it is set, the remainder exceeds b
    // whatever the words compare as, and the borrow out of the subtraction cancels it.
    if (msb || ref::cmp_significands(&u, b) >= 0) {
      ref::sub_significands(&u, &u, b, 0);
      ref::set_significand_bit(r, i);
    }
    if (i == 0)
      break;
    msb = ref::test_significand_bit(&u, SIG_TOTAL_BITS - 1);
    ref::lshift_significand_1(&u, &u);
  }
  return ref::cmp_significand_0(&u) != 0;
}

// Moves the highest set bit to the top of the significand and lowers the exponent to match. An
// empty significand becomes a zero that keeps its sign.
void normalize(real_value *r) {
  if (r->decimal)
    return;
  int top = W - 1;
  while (top >= 0 && r->sig[top] == 0)
    top--;
  if (top < 0) {
    r->cl = rvc_zero;
    set_exponent(r, 0);
    return;
  }
  // Zero words above the top one count 32 each, plus the leading zeros within it: an empty top
  // word followed by 0x00010000 gives 32 + 15 = 47.
  const int shift = SIG_WORD_BITS * (W - 1 - top) + real_clz32(r->sig[top]);
  if (shift == 0)
    return;
  const int exp = exponent_of(r) - shift;
  if (exp < -EXP_LIMIT) {
    get_zero(r, r->sign);
    return;
  }
  set_exponent(r, exp);
  ref::lshift_significand(r, r, shift);
}

// ---------------------------------------------------------------------------
// Reference kernels.

// A nonzero significand that normalize flushes to zero was lost, not
// computed.
bool normalize_lost_value(real_value *r) {
  // This has to be read first: afterwards an empty significand and an underflow both show as
  // rvc_zero.
  const bool nonzero = ref::cmp_significand_0(r) != 0;
  ref::normalize(r);
  return nonzero && r->cl == rvc_zero;
}

// Handles operand pairs that are not both normal. A NaN in b wins over one in a, and even a NaN
// takes the product of the signs.
void special_product(real_value *r, const real_value *a, const real_value *b,
                     bool divide) {
  const int sign = a->sign ^ b->sign;
  const int ca = a->cl, cb = b->cl;
  if (cb == rvc_nan) {
    *r = *b;
    r->sign = sign;
  } else if (ca == rvc_nan) {
    *r = *a;
    r->sign = sign;
  } else if (!divide) {
    if ((ca == rvc_zero && cb == rvc_inf) || (ca == rvc_inf && cb == rvc_zero))
      get_canonical_qnan(r, sign);
    else if (ca == rvc_inf || cb == rvc_inf)
      get_inf(r, sign);
    else
      get_zero(r, sign);
  } else {
    if ((ca == rvc_zero && cb == rvc_zero) || (ca == rvc_inf && cb == rvc_inf))
      get_canonical_qnan(r, sign);
    else if (ca == rvc_inf || cb == rvc_zero)
      get_inf(r, sign);
    else
      get_zero(r, sign);
  }
}

bool do_add(real_value *r, const real_value *a, const real_value *b,
            int subtract_p) {
  const int requested = subtract_p;
  int sign = a->sign;
  // From here on subtract_p says whether the magnitudes are subtracted: 5 - (-3) gives 0 ^ 1 ^ 1 =
  // 0, an addition. The caller's request is kept apart because b's own sign still needs it.
  subtract_p = (a->sign ^ b->sign) ^ subtract_p;

  const int ca = a->cl, cb = b->cl;
  if (ca == rvc_zero && cb == rvc_zero) {
    get_zero(r, subtract_p ? 0 : sign);
    return false;
  }
  if (ca == rvc_inf && cb == rvc_inf) {
    if (subtract_p)
      get_canonical_qnan(r, 0);
    else
      *r = *a;
    return false;
  }
  if (cb == rvc_nan || ca == rvc_zero || (ca == rvc_normal && cb == rvc_inf)) {
    *r = *b;
    r->sign = b->sign ^ requested;
    return false;
  }
  // What remains is a NaN or infinity in a, or a zero in b, and a is the answer in each case.
  if (ca != rvc_normal || cb != rvc_normal) {
    *r = *a;
    return false;
  }

  int dexp = exponent_of(a) - exponent_of(b);
  int exp = exponent_of(a);
  // Swaps so that a has the larger exponent. If b was the one promoted, its sign must include the
  // requested subtraction.
  if (dexp < 0) {
    const real_value *t = a;
    a = b;
    b = t;
    dexp = -dexp;
    exp = exponent_of(a);
    sign = a->sign ^ requested;
  }
  // b lies wholly below a's last bit, so a is returned unchanged and only the return value tells
  // of the loss.
  if (dexp >= SIG_TOTAL_BITS) {
    *r = *a;
    r->sign = sign;
    return true;
  }

  bool inexact = false;
  real_value aligned;
  if (dexp > 0) {
    inexact = ref::sticky_rshift_significand(&aligned, b, dexp);
    b = &aligned;
  }
  // Bits lost from b count as a borrow: in units of the last place, 8 - 2.5 becomes 8 - 2 - 1 = 5,
  // and the sticky bit set later marks the missing fraction. With normalized operands the result
  // can go negative only at equal exponents, where nothing was shifted out and the negation is
  // exact.
  if (subtract_p) {
    if (ref::sub_significands(r, a, b, inexact)) {
      ref::neg_significand(r, r);
      sign ^= 1;
    }
  } else if (ref::add_significands(r, a, b)) {
    // The carry is worth one bit above the top, so the sum moves down one place and the carry is
    // put back as its top bit.
    inexact |= ref::sticky_rshift_significand(r, r, 1);
    if (exp == EXP_LIMIT) {
      get_inf(r, sign);
      return true;
    }
    ref::set_significand_bit(r, SIG_TOTAL_BITS - 1);
    exp++;
  }

  r->cl = rvc_normal;
  r->sign = sign;
  set_exponent(r, exp);
  r->signalling = 0;
  r->canonical = 0;
  r->decimal = 0;

  const bool lost = ref::normalize_lost_value(r);
  // Full cancellation gives a positive zero. Otherwise the sticky bit goes in after normalizing,
  // because a left shift would have carried it up into a significant position.
  if (r->cl == rvc_zero)
    r->sign = 0;
  else
    r->sig[0] |= inexact;
  return inexact || lost;
}

uint32_t sig_half_word(const real_value *a, int i) {
  return (a->sig[i / 2] >> (16 * (i % 2))) & 0xffffu;
}

// Twenty partial products of a half-word of a and every other half-word of
// b, accumulated from the least significant upward.
bool do_multiply(real_value *r, const real_value *a, const real_value *b) {
  if (a->cl != rvc_normal || b->cl != rvc_normal) {
    ref::special_product(r, a, b, false);
    return false;
  }
  const int sign = a->sign ^ b->sign;
  real_value local;
  // a and b are read throughout the loops, so the sum is built aside when r is one of them.
  real_value *rr = (r == a || r == b) ? &local : r;
  std::memset(rr, 0, sizeof(*rr));
  bool inexact = false;
  for (int i = 0; i < 2 * SIG_WORD_COUNT; i++) {
    const uint32_t ai = ref::sig_half_word(a, i);
    if (ai == 0)
      continue;
    // Products of 16-bit halves need 32 bits, so taking every other half of b fills whole words
    // without overlap. The odd halves go in a second pass with an exponent 16 higher: for i = 1
    // and k = 3 the weight 16 * 4 = 64 is 32 from word 1 and 32 from the exponent.
    for (int j = 0; j < 2; j++) {
      const int exp =
          exponent_of(a) + exponent_of(b) - SIG_TOTAL_BITS + 16 * (i + j);
      if (exp > EXP_LIMIT) {
        get_inf(r, sign);
        return true;
      }
      // A partial product below the exponent range is dropped and shows only in the returned flag.
      if (exp < -EXP_LIMIT) {
        inexact = true;
        continue;
      }
      real_value u;
      std::memset(&u, 0, sizeof(u));
      u.cl = rvc_normal;
      set_exponent(&u, exp);
      for (int k = j; k < 2 * SIG_WORD_COUNT; k += 2)
        u.sig[k / 2] = ai * ref::sig_half_word(b, k);
      inexact |= ref::normalize_lost_value(&u);
      inexact |= ref::do_add(rr, rr, &u, 0);
    }
  }
  // The partial products were summed as positive values, so the sign is applied last.
  rr->sign = sign;
  if (rr != r)
    *r = *rr;
  return inexact;
}

bool do_divide(real_value *r, const real_value *a, const real_value *b) {
  if (a->cl != rvc_normal || b->cl != rvc_normal) {
    ref::special_product(r, a, b, true);
    return false;
  }
  const int sign = a->sign ^ b->sign;
  real_value local;
  real_value *rr = (r == a || r == b) ? &local : r;
  std::memset(rr, 0, sizeof(*rr));
  rr->cl = rvc_normal;
  rr->sign = sign;
  // Equal significands yield a quotient with only the top bit set, which reads as one half when
  // the significand is a fraction; the extra 1 in the exponent makes up for it.
  const int exp = exponent_of(a) - exponent_of(b) + 1;
  if (exp > EXP_LIMIT) {
    get_inf(r, sign);
    return true;
  }
  if (exp < -EXP_LIMIT) {
    get_zero(r, sign);
    return true;
  }
  set_exponent(rr, exp);
  const bool inexact = ref::div_significands(rr, a, b);
  // Normalizing comes before the remainder is folded into bit 0, so the sticky bit stays in the
  // lowest place.
  const bool lost = ref::normalize_lost_value(rr);
  rr->sig[0] |= inexact;
  if (rr != r)
    *r = *rr;
  return inexact || lost;
}

}  // namespace ref
