// The value record's special-value constructors and significand primitives.
#include <cstring>

#include "real/real-internal.h"

namespace {

constexpr int W = SIG_WORD_COUNT;

// Word I of A's significand, or 0 outside the five words.
inline uint32_t sig_word(const real_value *a, int i) {
  return (i >= 0 && i < W) ? a->sig[i] : 0;
}

inline int count_leading_zeros(uint32_t x) { return __builtin_clz(x); }

}  // namespace

void get_zero(real_value *r, int sign) {
  std::memset(r, 0, sizeof(*r));
  r->sign = sign;
}

void get_inf(real_value *r, int sign) {
  std::memset(r, 0, sizeof(*r));
  r->cl = rvc_inf;
  r->sign = sign;
}

void get_canonical_qnan(real_value *r, int sign) {
  std::memset(r, 0, sizeof(*r));
  r->cl = rvc_nan;
  r->sign = sign;
  r->canonical = 1;
}

void get_canonical_snan(real_value *r, int sign) {
  std::memset(r, 0, sizeof(*r));
  r->cl = rvc_nan;
  r->sign = sign;
  r->signalling = 1;
  r->canonical = 1;
}

bool sticky_rshift_significand(real_value *r, const real_value *a,
                               unsigned int n) {
  const int ofs = n / SIG_WORD_BITS;
  const unsigned s = n % SIG_WORD_BITS;

  // Every lost bit is read before any word of r is written, so r may be a.
  uint32_t sticky = 0;
  for (int i = 0; i < ofs; i++)
    sticky |= a->sig[i];
  if (s != 0)
    sticky |= a->sig[ofs] & ((1u << s) - 1);

  rshift_significand(r, a, n);
  return sticky != 0;
}

void rshift_significand(real_value *r, const real_value *a, unsigned int n) {
  const int ofs = n / SIG_WORD_BITS;
  const unsigned s = n % SIG_WORD_BITS;
  // Words are written upward and each reads only words at its index or
  // above, so r may be a.
  for (int i = 0; i < W; i++) {
    if (s == 0)
      r->sig[i] = sig_word(a, ofs + i);
    else
      r->sig[i] = (sig_word(a, ofs + i) >> s) |
                  (sig_word(a, ofs + i + 1) << (SIG_WORD_BITS - s));
  }
}

void lshift_significand(real_value *r, const real_value *a, unsigned int n) {
  if (n >= static_cast<unsigned>(SIG_TOTAL_BITS)) {
    std::memset(r->sig, 0, sizeof(r->sig));
    return;
  }
  const int ofs = n / SIG_WORD_BITS;
  const unsigned s = n % SIG_WORD_BITS;
  // Written from the top down, so r may be a.
  for (int i = W - 1; i >= 0; i--) {
    if (s == 0)
      r->sig[i] = sig_word(a, i - ofs);
    else
      r->sig[i] = (sig_word(a, i - ofs) << s) |
                  (sig_word(a, i - ofs - 1) >> (SIG_WORD_BITS - s));
  }
}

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

bool sub_significands(real_value *r, const real_value *a, const real_value *b,
                      int carry) {
  uint64_t borrow = carry ? 1 : 0;
  for (int i = 0; i < W; i++) {
    const uint64_t diff = uint64_t{a->sig[i]} - b->sig[i] - borrow;
    r->sig[i] = static_cast<uint32_t>(diff);
    borrow = (diff >> SIG_WORD_BITS) ? 1 : 0;
  }
  return borrow != 0;
}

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
  for (int i = W - 1; i >= 0; i--) {
    if (a->sig[i] != b->sig[i])
      return a->sig[i] > b->sig[i] ? 1 : -1;
  }
  return 0;
}

int cmp_significand_0(const real_value *a) {
  for (int i = W - 1; i >= 0; i--)
    if (a->sig[i])
      return 1;
  return 0;
}

void set_significand_bit(real_value *r, unsigned int n) {
  r->sig[n / SIG_WORD_BITS] |= 1u << (n % SIG_WORD_BITS);
}

void clear_significand_bit(real_value *r, unsigned int n) {
  r->sig[n / SIG_WORD_BITS] &= ~(1u << (n % SIG_WORD_BITS));
}

bool test_significand_bit(const real_value *r, unsigned int n) {
  return (r->sig[n / SIG_WORD_BITS] >> (n % SIG_WORD_BITS)) & 1;
}

void clear_significand_below(real_value *r, unsigned int n) {
  const unsigned w = n / SIG_WORD_BITS;
  for (unsigned i = 0; i < w; i++)
    r->sig[i] = 0;
  r->sig[w] &= ~((1u << (n % SIG_WORD_BITS)) - 1);
}

bool div_significands(real_value *r, const real_value *a, const real_value *b) {
  real_value u;
  std::memcpy(u.sig, a->sig, sizeof(u.sig));
  std::memset(r->sig, 0, sizeof(r->sig));

  // msb keeps the bit that the shift pushes out of the 160-bit window: while
  // it is set the partial remainder exceeds b and the subtraction is exact
  // modulo 2^160.
  bool msb = false;
  for (int i = SIG_TOTAL_BITS - 1;; i--) {
    if (msb || cmp_significands(&u, b) >= 0) {
      sub_significands(&u, &u, b, 0);
      set_significand_bit(r, i);
    }
    if (i == 0)
      break;
    msb = test_significand_bit(&u, SIG_TOTAL_BITS - 1);
    lshift_significand_1(&u, &u);
  }
  return cmp_significand_0(&u) != 0;
}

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

  const int shift =
      SIG_WORD_BITS * (W - 1 - top) + count_leading_zeros(r->sig[top]);
  if (shift == 0)
    return;

  const int exp = exponent_of(r) - shift;
  if (exp < -EXP_LIMIT) {
    get_zero(r, r->sign);
    return;
  }
  set_exponent(r, exp);
  lshift_significand(r, r, shift);
}
