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
// and what it gains: the median time of a benchmark row (bench/peers-bench,
// nine repetitions per run, three interleaved runs of each build) when the
// path is removed and its operands go to the next path that takes them.
//
//   1. exact_short_product (real/short-kernels.h): exponent sum far from
//      both limits, both significands within their top 64 bits.  Exact, one
//      64x64 product.
//      Without it: double multiply 23.0 -> 26.8 ns (+17 %).
//   2. exact_product: far from the limits, trailing zeros of the two
//      significands totalling at least 160 (a double or a digit times a
//      wider value; the powers of ten of the decimal printer).  Exact.
//      Without it: double print +16 %, quad print +9 %.
//   3. multiply_in_registers: far from the limits, trailing zeros totalling
//      at least 80 (quad by quad), half-words 8 and 9 of b nonzero and the
//      exact product of a's half-words 0 to 4 above 2^224; the twenty steps
//      replayed in four registers with the shifts known at compile time.
//      It gives the operands to path 4 when a sticky bit carries differently
//      from the exact sum (see frame_pair).  Without it: quad multiply
//      62.5 -> 119.8 ns (+92 %); double multiply, which never takes it,
//      also measured +14 % in that build.
//   4. multiply_in_frame: every other operand pair far from the limits; the
//      exact product of the low half-words, then the accumulation in a fixed
//      320-bit frame, with no exponent to track.  Without it (its operands
//      taking path 5): double print +24 %, quad print +24 %.
//   5. multiply_near_limits: an exponent sum below FAR_FROM_UNDERFLOW,
//      where partial products can underflow; the definition itself.
//
// The measurements compare the build with all paths against one build per
// removal, run interleaved on the benchmark's own operands; the rows of the
// other operations stayed within the noise of those runs (at most 6 %,
// either way).
#include "real/real-internal.h"
#include "real/record-pieces.h"
#include "real/short-kernels.h"
#include "real/special-operands.h"

namespace {

// The bits of one half-word, the unit of the partial products.
constexpr uint64_t HALF_WORD_MASK = 0xffffu;

// FAR_FROM_UNDERFLOW (real/short-kernels.h): below it the accumulation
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
__attribute__((always_inline)) inline sig160 exact_product(sig160 x, sig160 y,
                                                           int tzx, int tzy,
                                                           int *exp) {
  sig_shift_right_sticky(x, tzx);
  sig_shift_right_sticky(y, tzy);
  // x * y < 2^160: only the low three limbs of the product are nonzero.
  // Often one factor fits a limb (a double's 53 bits, the 3 bits of ten).
  using u128 = unsigned __int128;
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
      return 64 * i + 64 - __builtin_clzll(f.w[i]);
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
  using u128 = unsigned __int128;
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
  for (int i = 0; i < 3; i++) {
    if (xs[i] == 0)
      continue;
    uint64_t carry = 0;
    for (int j = 0; j < 3; j++) {
      const unsigned __int128 t =
          static_cast<unsigned __int128>(xs[i]) * ys[j] + p.w[i + j] + carry;
      p.w[i + j] = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
    p.w[i + 3] = carry;
  }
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

// The accumulation of the upper half-words of a, from half-word 5 up, in
// four registers holding frame bits 64 to 319, for operands whose trailing
// zeros total at least 80 bits: then the exact product of half-words 0 to 4
// and every term are multiples of 2^80, so frame bits 0 to 63 stay clear.
// When the running sum starts above 2^224 and half-words 8 and 9 of b are
// nonzero (each term then exceeds 2^128 in its own scale), no term is ever
// lost whole and no sum is ever empty: every step is one addition and one
// truncation with the sticky bit, as in accumulate_in_frame, with the
// shifts known at compile time.
struct frame_regs {
  uint64_t w1, w2, w3, w4;
};

// The sum is above 2^224 (see multiply_in_registers), so its top lies in
// w3 or w4.  A select, not a branch: the top moves with the data.
inline int frame_regs_length(const frame_regs &f) {
  const bool in4 = f.w4 != 0;
  return (in4 ? 320 : 256) - __builtin_clzll(in4 ? f.w4 : f.w3);
}

inline unsigned long long frame_regs_add(frame_regs &f, const uint64_t t[4]) {
  unsigned long long c, c2;
  f.w1 = __builtin_addcll(f.w1, t[0], 0, &c);
  f.w2 = __builtin_addcll(f.w2, t[1], c, &c);
  c2 = c;
  f.w3 = __builtin_addcll(f.w3, t[2], c, &c);
  f.w4 = __builtin_addcll(f.w4, t[3], c, &c);
  return c2;
}

// The accumulated sum S and, beside it, the exact sum X of the same terms.
// Truncation only clears bits below the level (at most bit 160) and the
// sticky bit only sets one there, so S and X differ below bit 192 alone
// unless a carry out of w2 tells them apart.  While the carries agree, S's
// top registers are X's and both sums have the same length: the truncation
// level of each step is taken from X, which does not wait for S's
// truncations.
//
// When they can differ: truncating with a sticky bit at level n is rounding
// to odd at bit n, and RO_m(RO_n(v) + t) = RO_m(v + t) for m >= n whenever
// t is a multiple of 2^(n + 1).  The sum before a step is below 2^(shift +
// 160), so its level is at most the step's shift, and a term is a multiple
// of 2^(shift + its trailing zeros): S is then X rounded to odd, equal to
// it above the level, and the carries agree.  Only a term with no trailing
// zero (an odd half-word of a times b's half-word 1 odd, b's half-word 0
// zero) added to a sum that reaches 2^(shift + 159) can move S by 2^n
// against X, and that shows at bit 192 only through a run of ones from the
// level up to bit 191.  No operands are known that do it; when the carries
// differ, the operands go to the general frame, so the result stays exact
// whatever the data.
struct frame_pair {
  frame_regs sum, exact;
  uint64_t lost, differ;
  unsigned long long exact_carry;
};

// S += U << SHIFT and X += U << SHIFT, then the bits of S below its length
// - 160 are cleared and marked in the lowest kept bit.
template <int SHIFT>
__attribute__((always_inline)) inline void frame_regs_step(frame_pair &p,
                                                           const sig160 &u) {
  static_assert(SHIFT >= 80 && SHIFT <= 160 && SHIFT % 16 == 0, "term shift");
  constexpr int off = SHIFT - 64, q = off / 64, b = off % 64;
  uint64_t t[4] = {0, 0, 0, 0};
  if constexpr (b == 0) {
    t[q] = u.l0;
    t[q + 1] = u.l1;
    t[q + 2] = u.l2;
  } else {
    t[q] = u.l0 << b;
    t[q + 1] = u.l1 << b | u.l0 >> (64 - b);
    t[q + 2] = u.l2 << b | u.l1 >> (64 - b);
    // u.l2 has 32 bits; below SHIFT = 128 its top lands in the last register.
    if constexpr (q == 0)
      t[3] = u.l2 >> (64 - b);
  }
  p.exact_carry = frame_regs_add(p.exact, t);
  // S's top registers are X's while the carries out of w2 agree.
  unsigned long long c;
  p.sum.w1 = __builtin_addcll(p.sum.w1, t[0], 0, &c);
  p.sum.w2 = __builtin_addcll(p.sum.w2, t[1], c, &c);
  p.differ |= c ^ p.exact_carry;
  // The level, the length - 160, lies between frame bits 65 and 160: only
  // w1 and w2 lose bits, and N counts from bit 64.
  const unsigned n = frame_regs_length(p.exact) - SIG_TOTAL_BITS - 64;
  const uint64_t bit = uint64_t{1} << (n & 63);
  const bool high = n >= 64;
  const uint64_t m1 = high ? ~uint64_t{0} : bit - 1;
  const uint64_t m2 = high ? bit - 1 : 0;
  const uint64_t lost = (p.sum.w1 & m1) | (p.sum.w2 & m2);
  p.sum.w1 &= ~m1;
  p.sum.w2 &= ~m2;
  // Masks, not a branch or a pointer: the mark stays in registers.
  const uint64_t mark = lost != 0 ? bit : 0;
  const uint64_t in_w2 = high ? ~uint64_t{0} : 0;
  p.sum.w1 |= mark & ~in_w2;
  p.sum.w2 |= mark & in_w2;
  p.lost |= lost;
}

// Half-word I of a times the spread half-words of b, both parities.
template <int I>
__attribute__((always_inline)) inline void frame_regs_half_word(
    frame_pair &p, const sig160 &x, const sig160 spread[2]) {
  const uint64_t ai =
      (I < 8 ? x.l1 >> (16 * (I - 4)) : x.l2 >> (16 * (I - 8))) &
      HALF_WORD_MASK;
  if (ai == 0)
    return;
  const sig160 u0 = {ai * spread[0].l0, ai * spread[0].l1, ai * spread[0].l2};
  const sig160 u1 = {ai * spread[1].l0, ai * spread[1].l1, ai * spread[1].l2};
  frame_regs_step<16 * I>(p, u0);
  frame_regs_step<16 * I + 16>(p, u1);
}

// The whole accumulation for such operands; false when they do not meet
// the conditions above or a sticky bit carried (the caller then takes the
// general frame).
__attribute__((always_inline)) inline bool multiply_in_registers(
    const sig160 &x, const sig160 &y, const sig160 spread[2], frame *sum,
    int *length, bool *inexact) {
  if ((y.l2 & HALF_WORD_MASK) == 0 || (y.l2 >> 16) == 0)
    return false;
  // Half-words 0 to 4 of a, exactly: x's bits 0 to 79 times y.
  using u128 = unsigned __int128;
  const uint64_t a0 = x.l0, a1 = x.l1 & HALF_WORD_MASK;
  const u128 p00 = static_cast<u128>(a0) * y.l0;
  const u128 p01 = static_cast<u128>(a0) * y.l1;
  const u128 p02 = static_cast<u128>(a0) * y.l2;
  const u128 p10 = static_cast<u128>(a1) * y.l0;
  const u128 p11 = static_cast<u128>(a1) * y.l1;
  const uint64_t p12 = a1 * y.l2;  // below 2^48
  u128 t =
      (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
  frame_regs f;
  f.w1 = static_cast<uint64_t>(t);
  t = (t >> 64) + (p01 >> 64) + (p10 >> 64) + static_cast<uint64_t>(p02) +
      static_cast<uint64_t>(p11);
  f.w2 = static_cast<uint64_t>(t);
  f.w3 = static_cast<uint64_t>(t >> 64) + static_cast<uint64_t>(p02 >> 64) +
         static_cast<uint64_t>(p11 >> 64) + p12;
  f.w4 = 0;
  // Above 2^224 every length is at least 225 and every level at least 1.
  if ((f.w3 >> 32) == 0)
    return false;
  frame_pair p = {f, f, 0, 0, 0};
  frame_regs_half_word<5>(p, x, spread);
  frame_regs_half_word<6>(p, x, spread);
  frame_regs_half_word<7>(p, x, spread);
  frame_regs_half_word<8>(p, x, spread);
  frame_regs_half_word<9>(p, x, spread);
  if (p.differ)
    return false;
  *sum = {{0, p.sum.w1, p.sum.w2, p.exact.w3, p.exact.w4, 0}};
  *length = frame_regs_length(p.exact);
  *inexact = p.lost != 0;
  return true;
}
// Path 4: the general accumulation far from the exponent limits, in a fixed
// frame.  The half-words of a below FIRST contribute their exact product
// (see do_multiply); the others are accumulated by accumulate_in_frame.
// Returns inexact.
__attribute__((always_inline)) inline bool multiply_in_frame(
    real_value *r, int sign, int exp, const real_value *a, const sig160 &x,
    const sig160 &y, const sig160 spread[2], int first) {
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

}  // namespace

// Path 1 is tested first, inline, and the other paths are out of line, so
// that the most frequent products do not pay for the registers the others
// save.
bool do_multiply(real_value *r, const real_value *a, const real_value *b) {
  if (__builtin_expect(short_product_pair(a, b), 1)) {
    // Path 1 (real/short-kernels.h).
    const short_sum p = exact_short_product(a, b);
    store_normal(r, p.sign, p.exp, p.sig);
    return false;
  }
  return multiply_general(r, a, b);
}

namespace {

__attribute__((noinline)) bool multiply_general(real_value *r,
                                                const real_value *a,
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

  const sig160 spread[2] = {spread_half_words(b, 0), spread_half_words(b, 1)};
  // Path 3, for significands of up to 120 bits each, quad among them.
  frame sum;
  int len;
  bool inexact;
  if (tzx + tzy >= 80 &&
      multiply_in_registers(x, y, spread, &sum, &len, &inexact)) {
    store_normal(r, sign, exp - 2 * SIG_TOTAL_BITS + len,
                 frame_window(sum, len));
    return inexact;
  }
  return multiply_in_frame(r, sign, exp, a, x, y, spread, (tzx + tzy) / 16);
}

}  // namespace
