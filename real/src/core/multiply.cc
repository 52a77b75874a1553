// The multiplication kernel at 160 bits.
//
// The product is defined by its slowest form (path 5): the twenty partial
// products of each half-word of a and the half-words of one parity of b,
// each normalized and added to the running sum from the least significant
// upward, every addition truncating to 160 bits with a sticky bit.  The
// other paths compute the same bits for the operands they take; every one
// is compared bit for bit with a direct reference version of the definition
// (tests/reference, core-reference-test, fuzz-reference).
//
// Paths, in the order do_multiply tries them, with what each one expects
// (what each gains is measured in docs/performance-notes.md, "The
// multiplication's paths"):
//
//   1. exact_short_product (core/short-kernels.h): exponent sum far from both
//      limits, both significands within their top 64 bits.  Exact, one 64x64
//      product.
//   2. exact_product: far from the limits, trailing zeros of the two
//      significands totalling at least 160 (a double or a digit times a
//      wider value; the powers of ten of the decimal printer).  Exact.
//   3. odd_rounded_product: far from the limits, b's bit 0 clear and a's
//      bits 0 to 143 other than 1 alone (every pair of binary formats, quad
//      by quad among them, and most wide operands of the decimal printer).
//      The accumulation is then the exact product truncated once with the
//      sticky bit (the proof is at the function).  Its 128-bit instance,
//      for two normalized significands whose low 32 bits are clear, is
//      tried right after path 1; the general one after path 2.
//   4. multiply_in_frame: every other operand pair far from the limits; the
//      exact product of the low half-words, then the accumulation in a fixed
//      320-bit frame, with no exponent to track.
//   5. multiply_near_limits: an exponent sum below FAR_FROM_UNDERFLOW,
//      where partial products can underflow; the definition itself.
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/core/kernels.h"
#include "real/src/core/short-kernels.h"
#include "real/src/core/special-operands.h"
#include "real/src/significand/limbs.h"
#include "real/src/significand/record-pieces.h"

namespace {

// The bits of one half-word, the unit of the partial products.
constexpr uint64_t HALF_WORD_MASK = 0xffffu;

// FAR_FROM_UNDERFLOW (real/src/core/short-kernels.h): below it the accumulation
// follows the definition step by step (path 5).

constexpr special_action multiply_table[4][4] = {
    /* zero   */ {make_zero, make_zero, make_qnan, take_b},
    /* normal */ {make_zero, main_path, make_inf, take_b},
    /* inf    */ {make_qnan, make_inf, make_inf, take_b},
    /* nan    */ {take_a, take_a, take_a, take_b},
};

// Half-word I (bits 16I to 16I + 15) of A's significand.
inline uint32_t sig_half_word(const real_value *a, int i) {
  return (a->sig[i / 2] >> (16 * (i % 2))) & HALF_WORD_MASK;
}

// The half-words of B of parity J, each moved to the bottom of its word: a
// half-word of a times this gives the partial product's significand with
// one exact 32-bit product per word and no carries between words.
inline sig160 spread_half_words(const real_value *b, int j) {
  const uint64_t m = 0x0000ffff0000ffffu;
  const sig160 x = load_sig(b);
  const unsigned s = 16 * j;
  return {(x.l0 >> s) & m, (x.l1 >> s) & m, (x.l2 >> s) & HALF_WORD_MASK};
}

// The running sum of the multiplication's partial products.
struct product_sum {
  bool empty = true;
  int exp = 0;
  sig160 sig = {0, 0, 0};
};

// Adds the positive normal value U x 2^(EXP - 160) to ACC as the addition
// kernel does: align to the larger exponent with a sticky shift, carry into
// a new top bit, OR the lost bits into bit 0.  Returns inexact; *OVERFLOW
// is set when the carry passes EXP_LIMIT.
inline bool accumulate(product_sum &acc, const sig160 &u, int exp,
                       bool *overflow) {
  if (acc.empty) {
    acc.empty = false;
    acc.exp = exp;
    acc.sig = u;
    return false;
  }
  sig160 big = acc.sig, small = u;
  int big_exp = acc.exp;
  unsigned dexp = acc.exp - exp;
  if (acc.exp < exp) {
    big = u;
    small = acc.sig;
    big_exp = exp;
    dexp = exp - acc.exp;
  }
  if (dexp >= static_cast<unsigned>(SIG_TOTAL_BITS)) {
    // The smaller term lies wholly below the window: lost, unmarked.
    acc.sig = big;
    acc.exp = big_exp;
    return true;
  }
  bool inexact = sig_shift_right_sticky(small, dexp);
  sig160 sum = sig_add(big, small);
  if (sum.l2 >> 32) {
    inexact |= sig_shift_right_1(sum);
    if (big_exp == EXP_LIMIT) {
      *overflow = true;
      return true;
    }
    big_exp++;
  }
  sum.l0 |= inexact;
  acc.sig = sum;
  acc.exp = big_exp;
  return inexact;
}

// The product of two significands whose trailing zeros total at least 160
// bits: every partial sum of the half-word accumulation fits in the window,
// so the accumulated result is the exact product.  Sets *EXP to the product's
// exponent offset, to be added to exponent(a) + exponent(b).
REAL_ALWAYS_INLINE sig160 exact_product(sig160 x, sig160 y, int tzx, int tzy,
                                        int *exp) {
  sig_shift_right_sticky(x, tzx);
  sig_shift_right_sticky(y, tzy);
  // x * y < 2^160: only the low three limbs of the product are nonzero.
  // Often one factor fits a limb (a double's 53 bits, the 3 bits of ten).
  using u128 = real_u128;
  if ((x.l1 | x.l2) == 0 && (y.l1 | y.l2) != 0) {
    const sig160 t = x;
    x = y;
    y = t;
  }
  sig160 p;
  if ((y.l1 | y.l2) == 0) {
    const u128 p0 = static_cast<u128>(x.l0) * y.l0;
    const u128 p1 = static_cast<u128>(x.l1) * y.l0 + (p0 >> 64);
    p = {static_cast<uint64_t>(p0), static_cast<uint64_t>(p1),
         static_cast<uint64_t>(p1 >> 64) + x.l2 * y.l0};
  } else {
    const u128 p00 = static_cast<u128>(x.l0) * y.l0;
    const u128 p01 = static_cast<u128>(x.l0) * y.l1;
    const u128 p10 = static_cast<u128>(x.l1) * y.l0;
    const u128 mid =
        (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
    const uint64_t top = static_cast<uint64_t>(mid >> 64) +
                         static_cast<uint64_t>(p01 >> 64) +
                         static_cast<uint64_t>(p10 >> 64) + x.l0 * y.l2 +
                         x.l1 * y.l1 + x.l2 * y.l0;
    p = {static_cast<uint64_t>(p00), static_cast<uint64_t>(mid), top};
  }
  const int shift = sig_leading_zeros(p);
  if (shift)
    sig_shift_left(p, shift);
  *exp = tzx + tzy - shift - SIG_TOTAL_BITS;
  return p;
}

// The accumulation of the partial products far from the exponent limits,
// in a fixed frame: bit K of the frame weighs 2^(ea + eb - 320 + K), so the
// partial product U of half-word I of a and the half-words of parity J of b
// sits at U << 16 (I + J).  The running sum keeps the bits that the
// accumulation with normalized operands keeps: the 160 from its top down,
// the lower ones cleared and marked in the lowest kept bit.  The product is
// below 2^320, so six limbs hold every sum and every shifted term.
constexpr int FRAME_LIMBS = 6;

struct frame {
  uint64_t w[FRAME_LIMBS];
};

// Bits in F up to its top set bit; 0 for zero.
inline int frame_length(const frame &f) {
  for (int i = FRAME_LIMBS - 1; i >= 0; i--)
    if (f.w[i])
      return 64 * i + 64 - real_clz64(f.w[i]);
  return 0;
}

// F += U << S, for S a multiple of 16 up to 160.
inline void frame_add_term(frame &f, const sig160 &u, int s) {
  const int q = s / 64, b = s % 64;
  uint64_t t0 = u.l0, t1 = u.l1, t2 = u.l2, t3 = 0;
  if (b != 0) {
    t3 = u.l2 >> (64 - b);
    t2 = u.l2 << b | u.l1 >> (64 - b);
    t1 = u.l1 << b | u.l0 >> (64 - b);
    t0 = u.l0 << b;
  }
  using u128 = real_u128;
  u128 c = static_cast<u128>(f.w[q]) + t0;
  f.w[q] = static_cast<uint64_t>(c);
  c = static_cast<u128>(f.w[q + 1]) + t1 + static_cast<uint64_t>(c >> 64);
  f.w[q + 1] = static_cast<uint64_t>(c);
  c = static_cast<u128>(f.w[q + 2]) + t2 + static_cast<uint64_t>(c >> 64);
  f.w[q + 2] = static_cast<uint64_t>(c);
  c = static_cast<u128>(f.w[q + 3]) + t3 + static_cast<uint64_t>(c >> 64);
  f.w[q + 3] = static_cast<uint64_t>(c);
  // The sum is below 2^320, so a carry stops within the frame.
  for (int i = q + 4; i < FRAME_LIMBS && (c >> 64); i++) {
    c = static_cast<u128>(f.w[i]) + 1;
    f.w[i] = static_cast<uint64_t>(c);
  }
}

inline bool frame_bit(const frame &f, int n) {
  return (f.w[n / 64] >> (n % 64)) & 1;
}

// Clears the bits of F below bit N and marks their loss in bit N; returns
// whether any was set.
inline bool frame_truncate(frame &f, int n) {
  if (n <= 0)
    return false;
  // N is at most 160, so only the three low limbs can lose bits; they are
  // masked without branches.
  const int q = n / 64;
  const uint64_t below = (uint64_t{1} << (n % 64)) - 1;
  uint64_t lost = 0;
  for (int i = 0; i < 3; i++) {
    const uint64_t m = i < q ? ~uint64_t{0} : i == q ? below : 0;
    lost |= f.w[i] & m;
    f.w[i] &= ~m;
  }
  if (lost == 0)
    return false;
  f.w[q] |= below + 1;
  return true;
}

// The exact product X * Y of two significands, the low factor first.
inline frame frame_product(const sig160 &x, const sig160 &y) {
  const uint64_t xs[3] = {x.l0, x.l1, x.l2}, ys[3] = {y.l0, y.l1, y.l2};
  frame p = {};
  limbs_multiply<3>(xs, 3, ys, p.w);
  return p;
}

// The 160 bits of F from bit LENGTH - 160 up, LENGTH >= 160.
inline sig160 frame_window(const frame &f, int length) {
  const int k = length - SIG_TOTAL_BITS;
  const int q = k / 64, b = k % 64;
  if (b == 0)
    return {f.w[q], f.w[q + 1], f.w[q + 2] & SIG_TOP_LIMB_MASK};
  return {f.w[q] >> b | f.w[q + 1] << (64 - b),
          f.w[q + 1] >> b | f.w[q + 2] << (64 - b),
          (f.w[q + 2] >> b | f.w[q + 3] << (64 - b)) & SIG_TOP_LIMB_MASK};
}

// Accumulates the partial products of the half-words of a from FIRST up
// onto ACC, the exact product of the lower ones; see frame.  Returns
// inexact; *LENGTH gets the sum's length, 0 when it is zero.
inline bool accumulate_in_frame(frame &acc, const real_value *a,
                                const sig160 spread[2], int first,
                                int *length) {
  int len = frame_length(acc);
  bool inexact = false;
  for (int i = first; i < 2 * SIG_WORD_COUNT; i++) {
    const uint64_t ai = sig_half_word(a, i);
    if (ai == 0)
      continue;
    for (int j = 0; j < 2; j++) {
      const sig160 u = {ai * spread[j].l0, ai * spread[j].l1,
                        ai * spread[j].l2};
      if (sig_is_zero(u))
        continue;
      const int s = 16 * (i + j);
      const int term_len = SIG_TOTAL_BITS - sig_leading_zeros(u) + s;
      if (len == 0) {
        frame_add_term(acc, u, s);
        len = term_len;
        continue;
      }
      if (len - term_len >= SIG_TOTAL_BITS ||
          term_len - len >= SIG_TOTAL_BITS) {
        // The smaller lies wholly below the larger's window: lost, unmarked.
        inexact = true;
        if (term_len > len) {
          acc = frame();
          frame_add_term(acc, u, s);
          len = term_len;
        }
        continue;
      }
      frame_add_term(acc, u, s);
      // The sum reaches the longer one's length, or one bit more on a carry.
      len = len > term_len ? len : term_len;
      len += frame_bit(acc, len);
      inexact |= frame_truncate(acc, len - SIG_TOTAL_BITS);
    }
  }
  *length = len;
  return inexact;
}

// Path 3 (odd_rounded_product): the accumulation as the exact product
// truncated once, for operands far from the limits with b normalized, bit 0
// of b clear and bits 0 to 143 of a other than the single bit 0: every pair
// of binary formats (their significands end at bit 47 or higher), quad by
// quad among them, and most wide operands of the decimal printer.
//
// Why it equals the accumulation.  Truncating a sum v at level n (clearing
// its bits below n, setting bit n when one of them was set) is rounding to
// odd at 2^n, RO_n.  RO_m(RO_n(v)) = RO_m(v) for m >= n, and RO_n(v) + t =
// RO_n(v + t) when t is a multiple of 2^(n + 1): adding an even multiple of
// 2^n keeps the parity of the bits from n up, so the sticky bit lands where
// it would have.  The accumulation is S_k = RO_n_k(S_k-1 + t_k), with n_k
// the length of the sum less 160 (or 0).  If every term t_k is a multiple
// of 2^(n_k-1 + 1), then by induction S_k = RO_n_k(X_k), X_k the exact sum
// of the first k terms: S_k-1 + t_k = RO_n_k-1(X_k), and rounding to odd
// keeps the length, so the levels taken from S are those of X.  A step loses
// a bit only when its level rises, and the bit lies below that level; the
// later terms, multiples of 2^(level + 1), leave it set in X.  So the record
// is RO_n(a * b) at n = length(a * b) - 160, inexact when a * b has a bit
// set below n.
//
// Term (i, j) is a_i 2^(16 i) B_j, a_i half-word i of a and B_j the
// half-words of b of parity j in place (B_0 < 2^144, B_1 a multiple of
// 2^16, b < 2^160).  Before term (i, 0) the sum is (a mod 2^(16 i)) b <
// 2^(16 i + 160), so its level is at most 16 i, and b's bit 0 clear makes
// the term a multiple of 2^(16 i + 1).  Before term (i, 1) the sum is below
// 2^(16 i) b + 2^(16 i + 16) B_0 < 2^(16 i + 161), its level at most 16 i +
// 1, and the term a multiple of 2^(16 i + 16).
//
// The accumulation also drops a term that lies wholly below the sum's
// window, or the sum wholly below the term's (lengths 160 or more apart),
// without a sticky bit; that does not happen here.  A nonzero term (i, 0)
// is at least 2^(16 i + 1) (B_0 is even) against a sum below 2^(16 i +
// 160); a term (i, 1) at least 2^(16 i + 159) (b normalized) against one
// below 2^(16 i + 161).  The other way: a term (i, 0) has at most 16 i +
// 160 bits, and a sum before it, if any, at least 160 (it holds a_k 2^(16
// k) b, k < i), at most 144 fewer.  A term (i, 1) has at most 161 -
// length(B_0) <= 159 bits more than the term (i, 0) before it when B_0 is
// nonzero (B_0 is then at least 2); when B_0 is zero it has at most 16 i +
// 176 bits against a sum of length(a mod 2^(16 i)) + 159 or more: at most
// 144 fewer for i < 9, and for i = 9 at most 159 fewer when a mod 2^144 is
// 2 or more (when it is 0 there is no sum before).
//
// Each condition is needed: b's bit 0 set, or a mod 2^144 = 1 with the even
// half-words of b zero, gives other records for some operands.  b normalized
// (every nonzero well-formed record is) also keeps the product at 160 bits
// or more, the window's width.
inline bool odd_rounded_product_applies(const sig160 &x, const sig160 &y) {
  return (y.l0 & 1) == 0 && (y.l2 & SIG_TOP_WORD_MSB) != 0 &&
         ((x.l0 ^ 1) | x.l1 | (x.l2 & HALF_WORD_MASK)) != 0;
}

// The product of two normalized significands whose low 32 bits are clear
// (every format up to quad): the 256-bit product of their top 128 bits, of
// 255 or 256 bits, rounded to odd at 160.  Returns inexact.
REAL_ALWAYS_INLINE bool odd_rounded_product_128(real_value *r, int sign,
                                                int exp, const sig160 &x,
                                                const sig160 &y) {
  using u128 = real_u128;
  const uint64_t hx = x.l2 << 32 | x.l1 >> 32, lx = x.l1 << 32 | x.l0 >> 32;
  const uint64_t hy = y.l2 << 32 | y.l1 >> 32, ly = y.l1 << 32 | y.l0 >> 32;
  const u128 ll = static_cast<u128>(lx) * ly, lh = static_cast<u128>(lx) * hy;
  const u128 hl = static_cast<u128>(hx) * ly, hh = static_cast<u128>(hx) * hy;
  const u128 mid =
      (ll >> 64) + static_cast<uint64_t>(lh) + static_cast<uint64_t>(hl);
  const u128 high = hh + (lh >> 64) + (hl >> 64) + (mid >> 64);
  uint64_t p0 = static_cast<uint64_t>(ll), p1 = static_cast<uint64_t>(mid);
  uint64_t p2 = static_cast<uint64_t>(high),
           p3 = static_cast<uint64_t>(high >> 64);
  // Both factors are at least 2^127: the top bit is bit 255 or bit 254, and
  // a product of 255 bits moves up by one (C is 0 or 1).
  const uint64_t c = static_cast<uint64_t>(real_clz64(p3));
  p3 = p3 << c | ((p2 >> 63) & c);
  p2 = p2 << c | ((p1 >> 63) & c);
  p1 = p1 << c | ((p0 >> 63) & c);
  p0 <<= c;
  // The window is bits 96 to 255; the frame's length is 320 - C.
  const bool inexact = ((p1 << 32) | p0) != 0;
  store_normal(r, sign, exp - static_cast<int>(c),
               {p2 << 32 | p1 >> 32 | inexact, p3 << 32 | p2 >> 32, p3 >> 32});
  return inexact;
}

// The product of such operands, X nonzero.  Returns inexact.
REAL_ALWAYS_INLINE bool odd_rounded_product(real_value *r, int sign, int exp,
                                            const sig160 &x, const sig160 &y) {
  // frame_product skips the zero limbs of its first factor; a short b (the
  // decimal printer's multipliers) goes first.
  frame p = y.l0 == 0 ? frame_product(y, x) : frame_product(x, y);
  // y >= 2^159 and x is nonzero: the length is at least 160.
  const int len = frame_length(p);
  const bool inexact = frame_truncate(p, len - SIG_TOTAL_BITS);
  store_normal(r, sign, exp - 2 * SIG_TOTAL_BITS + len, frame_window(p, len));
  return inexact;
}

// Path 4: the general accumulation far from the exponent limits, in a fixed
// frame.  The half-words of a below FIRST contribute their exact product
// (see do_multiply); the others are accumulated by accumulate_in_frame.
// Returns inexact.
REAL_ALWAYS_INLINE bool multiply_in_frame(real_value *r, int sign, int exp,
                                          const real_value *a, const sig160 &x,
                                          const sig160 &y,
                                          const sig160 spread[2], int first) {
  sig160 low = x;
  sig_clear_from(low, 16 * first);
  frame sum = frame_product(low, y);
  int len;
  const bool inexact = accumulate_in_frame(sum, a, spread, first, &len);
  // Both significands are nonzero and the larger of two terms is never
  // dropped, so the sum is never empty: LEN is at least 160.
  store_normal(r, sign, exp - 2 * SIG_TOTAL_BITS + len, frame_window(sum, len));
  return inexact;
}

// Path 5: the accumulation near the exponent limits, from the least
// significant partial product upward, each addition truncating and setting
// its own sticky bit and each partial product dropped when it falls below
// -EXP_LIMIT, exactly as the definition has it.  Returns inexact.
bool multiply_near_limits(real_value *r, int sign, const real_value *a,
                          const real_value *b) {
  const int ea = exponent_of(a), eb = exponent_of(b);
  const sig160 spread[2] = {spread_half_words(b, 0), spread_half_words(b, 1)};
  product_sum acc;
  bool inexact = false;
  bool overflow = false;
  for (int i = 0; i < 2 * SIG_WORD_COUNT; i++) {
    const uint64_t ai = sig_half_word(a, i);
    if (ai == 0)
      continue;
    for (int j = 0; j < 2; j++) {
      const int exp = ea + eb - SIG_TOTAL_BITS + 16 * (i + j);
      if (exp < -EXP_LIMIT) {
        inexact = true;
        continue;
      }
      const sig160 u = {ai * spread[j].l0, ai * spread[j].l1,
                        ai * spread[j].l2};
      if (sig_is_zero(u))
        continue;
      const int shift = sig_leading_zeros(u);
      if (exp - shift < -EXP_LIMIT) {
        // normalize would flush this partial product: lost.
        inexact = true;
        continue;
      }
      sig160 v = u;
      if (shift)
        sig_shift_left(v, shift);
      inexact |= accumulate(acc, v, exp - shift, &overflow);
      if (overflow) {
        get_inf(r, sign);
        return true;
      }
    }
  }

  if (acc.empty)
    get_zero(r, sign);
  else
    store_normal(r, sign, acc.exp, acc.sig);
  return inexact;
}

}  // namespace

namespace {

bool multiply_general(real_value *r, const real_value *a, const real_value *b);
bool multiply_128_or_general(real_value *r, const real_value *a,
                             const real_value *b);

// Whether A and B are normal, normalized, with their low 32 bits clear
// (every format up to quad) and an exponent sum far from both limits: the
// operands of odd_rounded_product_128, which meet path 3's conditions.
REAL_ALWAYS_INLINE bool product_pair_128(const real_value *a,
                                         const real_value *b) {
  const int exp = exponent_of(a) + exponent_of(b);
  return ((a->sig[0] | b->sig[0]) == 0) && a->cl == rvc_normal &&
         b->cl == rvc_normal &&
         (a->sig[SIG_WORD_COUNT - 1] & b->sig[SIG_WORD_COUNT - 1] &
          SIG_TOP_WORD_MSB) &&
         exp <= EXP_LIMIT && exp >= FAR_FROM_UNDERFLOW;
}

}  // namespace

// Path 1 is tested first, inline, and the other paths are out of line, so
// that the most frequent products do not pay for the registers the others
// save; quad by quad is tested next, before the special operands and the
// trailing zeros that multiply_general looks at.
bool do_multiply(real_value *r, const real_value *a, const real_value *b) {
  if (REAL_LIKELY(short_product_pair(a, b))) {
    // Path 1 (real/src/core/short-kernels.h).
    const short_sum p = exact_short_product(a, b);
    store_normal(r, p.sign, p.exp, p.sig);
    return false;
  }
  return multiply_128_or_general(r, a, b);
}

namespace {

// The test for path 3's 128-bit instance sits here, not in do_multiply,
// whose path 1 would otherwise save the registers of the call below.
REAL_NOINLINE bool multiply_128_or_general(real_value *r, const real_value *a,
                                           const real_value *b) {
  if (!product_pair_128(a, b))
    return multiply_general(r, a, b);
  return odd_rounded_product_128(r, a->sign ^ b->sign,
                                 exponent_of(a) + exponent_of(b), load_sig(a),
                                 load_sig(b));
}

REAL_NOINLINE bool multiply_general(real_value *r, const real_value *a,
                                    const real_value *b) {
  const int sign = a->sign ^ b->sign;
  const special_action action = multiply_table[a->cl][b->cl];
  if (action != main_path) {
    apply_product_action(action, r, a, b, sign);
    return false;
  }

  const sig160 x = load_sig(a), y = load_sig(b);

  // A normal record whose significand rounding cleared (half the smallest
  // subnormal, tied to even) has no half-word to multiply: the product is a
  // zero of its sign, whatever the exponents.
  if (sig_is_zero(x)) {
    get_zero(r, sign);
    return false;
  }

  // The top partial product, half-word 9 of a times the odd half-words of
  // b, has exponent exponent(a) + exponent(b) before normalization; when it
  // overflows the accumulation stops there with an infinity.
  const int exp = exponent_of(a) + exponent_of(b);
  if (exp > EXP_LIMIT) {
    get_inf(r, sign);
    return true;
  }
  if (exp < FAR_FROM_UNDERFLOW)
    return multiply_near_limits(r, sign, a, b);

  // From here on no partial product is dropped and no limit is reached (the
  // product is below 2^exp and far above -EXP_LIMIT).  Every partial
  // product of a zero significand is zero.
  if (sig_is_zero(y)) {
    get_zero(r, sign);
    return false;
  }
  if ((x.l0 | (x.l1 & SIG_TOP_LIMB_MASK) | y.l0 | (y.l1 & SIG_TOP_LIMB_MASK)) ==
      0) {
    const short_sum p = exact_short_product(a, b);
    store_normal(r, p.sign, p.exp, p.sig);
    return false;
  }

  // Every partial sum is a multiple of 2^(tzx + tzy), and the sums of the
  // first tz / 16 half-words of a stay below 2^(16 (tz / 16) + 160): those
  // sums fit the window, so the accumulation over them is exact and equals
  // one product.  When tzx + tzy reaches 160 that covers the whole product
  // (path 2).
  const int tzx = sig_trailing_zeros(x), tzy = sig_trailing_zeros(y);
  if (tzx + tzy >= SIG_TOTAL_BITS) {
    int offset;
    const sig160 p = exact_product(x, y, tzx, tzy, &offset);
    store_normal(r, sign, exp + offset, p);
    return false;
  }

  // Path 3 for the operands that are wider than 128 bits or not normalized.
  if (odd_rounded_product_applies(x, y))
    return odd_rounded_product(r, sign, exp, x, y);

  const sig160 spread[2] = {spread_half_words(b, 0), spread_half_words(b, 1)};
  return multiply_in_frame(r, sign, exp, a, x, y, spread, (tzx + tzy) / 16);
}

}  // namespace
