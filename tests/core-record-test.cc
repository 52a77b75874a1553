// The value record's layout, the special-value constructors, the significand
// primitives and normalize.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"

namespace {

// The header word as the internal image holds it: the record's own first
// word where bit-fields are allocated from the least significant bit, and
// the same bits on every host.
uint32_t header_word(const real_value &r) {
  // The encoder writes the whole image, so the buffer has room for the largest one. A long may be
  // wider than 32 bits, and the cast keeps the low 32 that hold the header.
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_internal_format.encode(&real_internal_format, buf, &r);
  return static_cast<uint32_t>(buf[0]);
}

// A record whose significand has exactly the listed bits set.
real_value with_bits(std::initializer_list<int> bits, int exp = 0) {
  // get_zero clears the header and the significand, so the bits set below are the sole ones. Bit 0
  // is the lowest of sig[0] and bit 159 the highest of sig[4]. The result is not normalized:
  // without bit 159 it is a raw pattern, and an empty list gives a normal record with a zero
  // significand.
  real_value r;
  get_zero(&r, 0);
  r.cl = rvc_normal;
  set_exponent(&r, exp);
  for (int b : bits)
    set_significand_bit(&r, b);
  return r;
}

// The class stays zero here, which is enough for the primitives that work on the significand
// alone.
real_value all_ones() {
  real_value r;
  get_zero(&r, 0);
  for (uint32_t &w : r.sig)
    w = 0xffffffffu;
  return r;
}

// Words are listed from the least significant up, so {0, 0, 0, 0, 0x80000000u} means bit 159
// alone. A shorter list would leave the upper words unchecked.
bool sig_is(const real_value &r, std::initializer_list<uint32_t> words) {
  int i = 0;
  for (uint32_t w : words)
    if (r.sig[i++] != w)
      return false;
  return true;
}

TEST(Layout, HeaderFieldsSitAtTheirBits) {
  real_value r;
  // Everything starts at zero and each field is reset before the next one is set, so every header
  // value shows the position of a single field.
  std::memset(&r, 0, sizeof(r));
  r.cl = rvc_nan;
  EXPECT_EQ(header_word(r), 0x3u);
  r.cl = 0;
  r.decimal = 1;
  EXPECT_EQ(header_word(r), 0x4u);
  r.decimal = 0;
  r.sign = 1;
  EXPECT_EQ(header_word(r), 0x8u);
  r.sign = 0;
  r.signalling = 1;
  EXPECT_EQ(header_word(r), 0x10u);
  r.signalling = 0;
  r.canonical = 1;
  EXPECT_EQ(header_word(r), 0x20u);
  r.canonical = 0;
  // The exponent begins at bit 6, above the six bits of class and flags. All 26 of its bits are
  // set for -1, which gives 0xffffffc0, and 1 gives 0x40.
  set_exponent(&r, -1);
  EXPECT_EQ(header_word(r), 0xffffffc0u);
  set_exponent(&r, 1);
  EXPECT_EQ(header_word(r), 0x40u);
  r.sig[0] = 0x11223344u;
  // The header and five significand words make six. Copying the raw record shows that sig[0]
  // follows the header directly.
  uint32_t words[6];
  std::memcpy(words, &r, sizeof(words));
  EXPECT_EQ(words[1], 0x11223344u);
}

TEST(Layout, ExponentIsTwentySixBitTwosComplement) {
  real_value r;
  get_zero(&r, 0);
  // The last value is one below -EXP_LIMIT: two's complement reaches one further down than up, and
  // normalize does not keep a normal value there.
  for (int e : {0, 1, -1, EXP_LIMIT, -EXP_LIMIT, -EXP_LIMIT - 1}) {
    set_exponent(&r, e);
    EXPECT_EQ(exponent_of(&r), e);
  }
  // The wrap implies that EXP_LIMIT is 2^25 - 1, so 33554432 reads back as -33554432. Callers have
  // to check the range before they store an exponent.
  set_exponent(&r, EXP_LIMIT + 1);  // wraps: the field holds 26 bits
  EXPECT_EQ(exponent_of(&r), -EXP_LIMIT - 1);
}

// The expected words add up from the fields: a quiet NaN is class 3 plus canonical 0x20, a
// signalling one adds 0x10, and a negative sign adds 8.
TEST(Constructors, HeaderWords) {
  struct {
    void (*make)(real_value *, int);
    uint32_t positive, negative;
  } cases[] = {{get_zero, 0x00, 0x08},
               {get_inf, 0x02, 0x0a},
               {get_canonical_qnan, 0x23, 0x2b},
               {get_canonical_snan, 0x33, 0x3b}};
  for (const auto &c : cases) {
    real_value r;
    // Filling the record with ones exposes any field that a constructor fails to write.
    std::memset(&r, 0xff, sizeof(r));
    c.make(&r, 0);
    EXPECT_EQ(header_word(r), c.positive);
    EXPECT_EQ(cmp_significand_0(&r), 0);
    c.make(&r, 1);
    EXPECT_EQ(header_word(r), c.negative);
  }
}

// The result tells whether a one bit was shifted out. Shifting by 0 copies and loses nothing;
// shifting by the full 160 bits clears the significand and reports a loss unless it was zero
// already.
TEST(Shifts, StickyRightShift) {
  real_value a = with_bits({159, 3}), r;
  EXPECT_FALSE(sticky_rshift_significand(&r, &a, 0));
  EXPECT_EQ(cmp_significands(&r, &a), 0);

  EXPECT_TRUE(sticky_rshift_significand(&r, &a, 160));
  EXPECT_EQ(cmp_significand_0(&r), 0);
  real_value zero = with_bits({});
  EXPECT_FALSE(sticky_rshift_significand(&r, &zero, 160));

  // Bit 33 shifted by 33 lands on bit 0 with nothing lost. Bit 32 shifted by the same count is
  // just pushed out, so the significand is zero and the flag is set.
  real_value b33 = with_bits({33});
  EXPECT_FALSE(sticky_rshift_significand(&r, &b33, 33));
  EXPECT_TRUE(sig_is(r, {1, 0, 0, 0, 0}));

  real_value b32 = with_bits({32});
  EXPECT_TRUE(sticky_rshift_significand(&r, &b32, 33));
  EXPECT_EQ(cmp_significand_0(&r), 0);

  // In place, across a word boundary.
  real_value c = with_bits({159, 40, 31});
  // Bits 159 and 40 move to 123 and 4, while bit 31 falls out and sets the flag. Source and result
  // are one record, so a word must be read before it is overwritten.
  EXPECT_TRUE(sticky_rshift_significand(&c, &c, 36));
  EXPECT_TRUE(test_significand_bit(&c, 123));
  EXPECT_TRUE(test_significand_bit(&c, 4));
  EXPECT_EQ(c.sig[0], 0x10u);
}

TEST(Shifts, LeftShift) {
  real_value a = with_bits({159, 0}), r;
  // Counts at or past the width must give zero, though they are too large for a plain word index
  // or a 32-bit shift.
  lshift_significand(&r, &a, 160);
  EXPECT_EQ(cmp_significand_0(&r), 0);
  lshift_significand(&r, &a, 1000);
  EXPECT_EQ(cmp_significand_0(&r), 0);
  // Bit 159 is dropped silently and bit 0 moves to bit 1. The one-bit variant has to agree.
  lshift_significand(&r, &a, 1);
  EXPECT_TRUE(sig_is(r, {2, 0, 0, 0, 0}));
  lshift_significand_1(&r, &a);
  EXPECT_TRUE(sig_is(r, {2, 0, 0, 0, 0}));

  real_value b = with_bits({31, 5});
  // A shift by 70 is two words and 6 bits: bits 31 and 5 go to 101 and 75, and the two low words
  // fill with zeros.
  lshift_significand(&b, &b, 70);
  EXPECT_TRUE(test_significand_bit(&b, 101));
  EXPECT_TRUE(test_significand_bit(&b, 75));
  EXPECT_EQ(b.sig[0] | b.sig[1], 0u);
}

TEST(Arithmetic, AddSubNeg) {
  real_value ones = all_ones(), one = with_bits({0}), zero = with_bits({}), r;
  // Adding 1 to all ones wraps to zero, and the carry out is the return value.
  EXPECT_TRUE(add_significands(&r, &ones, &one));
  EXPECT_EQ(cmp_significand_0(&r), 0);

  // The last argument is a borrow taken in: 1 - 1 - 1 wraps to all ones and returns a borrow out.
  EXPECT_TRUE(sub_significands(&r, &one, &one, 1));
  EXPECT_EQ(cmp_significands(&r, &ones), 0);
  EXPECT_FALSE(sub_significands(&r, &ones, &one, 0));
  EXPECT_TRUE(sig_is(r, {0xfffffffe, ~0u, ~0u, ~0u, ~0u}));

  neg_significand(&r, &zero);
  EXPECT_EQ(cmp_significand_0(&r), 0);
  neg_significand(&r, &one);
  EXPECT_EQ(cmp_significands(&r, &ones), 0);
  // The two's complement of 2^40 has every bit from 40 up set, and bit 40 is bit 8 of the second
  // word, hence 0xffffff00.
  real_value b40 = with_bits({40});
  neg_significand(&r, &b40);
  EXPECT_TRUE(sig_is(r, {0, 0xffffff00u, ~0u, ~0u, ~0u}));
}

TEST(Arithmetic, CompareAndBits) {
  // The higher top bit decides, although b has more bits set.
  real_value a = with_bits({159}), b = with_bits({158, 0});
  EXPECT_EQ(cmp_significands(&a, &b), 1);
  EXPECT_EQ(cmp_significands(&b, &a), -1);
  EXPECT_EQ(cmp_significands(&a, &a), 0);
  EXPECT_EQ(cmp_significand_0(&b), 1);

  real_value c = all_ones();
  // Bits 0 to 36 are cleared and bit 37 stays. It is bit 5 of the second word, which leaves
  // 0xffffffe0.
  clear_significand_below(&c, 37);
  EXPECT_TRUE(sig_is(c, {0, 0xffffffe0u, ~0u, ~0u, ~0u}));
  clear_significand_bit(&c, 159);
  EXPECT_FALSE(test_significand_bit(&c, 159));
  EXPECT_TRUE(test_significand_bit(&c, 158));
}

// Both operands have bit 159 set. The quotient is scaled so that 1 is bit 159, and the result
// tells whether a remainder was left.
TEST(Division, LongDivision) {
  real_value r;
  real_value one = with_bits({159});
  EXPECT_FALSE(div_significands(&r, &one, &one));
  EXPECT_TRUE(sig_is(r, {0, 0, 0, 0, 0x80000000u}));

  real_value three_halves = with_bits({159, 158});
  EXPECT_FALSE(div_significands(&r, &three_halves, &one));
  EXPECT_TRUE(sig_is(r, {0, 0, 0, 0, 0xc0000000u}));

  // The quotient is a little over one half, so its leading bit is 158 and the rest is cut off. The
  // division does not normalize; that is left to the caller.
  real_value ones = all_ones();
  EXPECT_TRUE(div_significands(&r, &one, &ones));
  EXPECT_TRUE(sig_is(r, {0, 0, 0, 0, 0x40000000u}));

  // 2^160 / 3: the first shift pushes the partial remainder out of the
  // window, and only the carried-out bit keeps the subtraction right.
  real_value a = with_bits({159}, 0);
  EXPECT_TRUE(div_significands(&a, &a, &three_halves));
  EXPECT_TRUE(sig_is(
      a, {0x55555555u, 0x55555555u, 0x55555555u, 0x55555555u, 0x55555555u}));
}

TEST(Normalize, Cases) {
  // An all-zero significand turns a normal record into a zero. The exponent is reset, while the
  // sign and the signalling flag are kept.
  real_value r = with_bits({}, 17);
  r.sign = 1;
  r.signalling = 1;
  normalize(&r);
  EXPECT_EQ(r.cl, rvc_zero);
  EXPECT_EQ(exponent_of(&r), 0);
  EXPECT_EQ(r.sign, 1u);
  EXPECT_EQ(r.signalling, 1u);

  // Moving bit 0 up to bit 159 takes 159 places, and the exponent drops by the same number.
  r = with_bits({0}, 0);
  normalize(&r);
  EXPECT_EQ(r.cl, rvc_normal);
  EXPECT_EQ(exponent_of(&r), -159);
  EXPECT_TRUE(sig_is(r, {0, 0, 0, 0, 0x80000000u}));

  // Bit 156 needs a shift of 3, which would bring the exponent to -EXP_LIMIT - 1. That underflows
  // to a zero that keeps its sign and loses the canonical flag.
  r = with_bits({156}, -EXP_LIMIT + 2);
  r.sign = 1;
  r.canonical = 1;
  normalize(&r);
  EXPECT_EQ(r.cl, rvc_zero);
  EXPECT_EQ(header_word(r), 0x08u);

  // One place less lands exactly on -EXP_LIMIT, which is still in range.
  r = with_bits({157}, -EXP_LIMIT + 2);
  normalize(&r);
  EXPECT_EQ(r.cl, rvc_normal);
  EXPECT_EQ(exponent_of(&r), -EXP_LIMIT);

  // A decimal significand is not a binary fraction, so shifting would corrupt it; the record must
  // come back unchanged byte for byte.
  r = with_bits({3}, 5);
  r.decimal = 1;
  real_value before = r;
  normalize(&r);
  EXPECT_EQ(std::memcmp(&r, &before, sizeof(r)), 0);

  // With bit 159 already set there is nothing to shift, and no other field may change either.
  r = with_bits({159, 1}, 5);
  before = r;
  normalize(&r);
  EXPECT_EQ(std::memcmp(&r, &before, sizeof(r)), 0);
}

}  // namespace
