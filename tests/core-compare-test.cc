// Ordering, the comparison codes, classification, identity and hashing.
#include <gtest/gtest.h>

#include <cstring>

#include "host/system.h"
#include "host/tree.h"
#include "real/plugin/dfp.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"
#include "test-util.h"

namespace {

using test_util::inf_value;
using test_util::zero_value;

// (-1)^sign * top * 2^(exp - 32) with TOP in the most significant word.
real_value make(int sign, int exp, uint32_t top, uint32_t low = 0) {
  // normalize shifts a TOP without its highest bit up to bit 159 and lowers the exponent to match;
  // the tops used below already have that bit.
  real_value r = test_util::normal_value(sign, exp, top, 0, 0, 0, low);
  normalize(&r);
  return r;
}

// With a nonzero PAYLOAD the canonical flag has to be cleared, because real_identical and
// real_hash ignore the significand of a canonical NaN. A zero PAYLOAD leaves the NaN canonical.
real_value qnan(int sign, uint32_t payload = 0) {
  real_value r;
  get_canonical_qnan(&r, sign);
  if (payload) {
    r.canonical = 0;
    r.sig[3] = payload;
  }
  return r;
}

// By the formula above, 0x80000000 * 2^(1 - 32) is 1. The same top word with exponent 0 is 0.5 and
// with exponent 2 is 2, so these constants differ just in sign and exponent.
const real_value one = make(0, 1, 0x80000000u);
const real_value minus_one = make(1, 1, 0x80000000u);
const real_value minus_two = make(1, 2, 0x80000000u);
const real_value half = make(0, 0, 0x80000000u);

TEST(DoCompare, OrderTable) {
  struct {
    real_value a, b;
    int expected;
  } cases[] = {
      {zero_value(0), zero_value(1), 0},
      {zero_value(1), zero_value(0), 0},
      {inf_value(1), inf_value(1), 0},
      {inf_value(0), inf_value(1), 1},
      {inf_value(1), inf_value(0), -1},
      {minus_one, minus_two, 1},
      {minus_two, minus_one, -1},
      {minus_one, half, -1},
      {half, minus_one, 1},
      {one, half, 1},
      {half, one, -1},
      {one, one, 0},
      {zero_value(0), one, -1},
      {zero_value(1), minus_one, 1},
      {one, zero_value(1), 1},
      {minus_one, zero_value(0), -1},
      {inf_value(1), minus_two, -1},
      {minus_two, inf_value(0), -1},
      {zero_value(0), inf_value(1), 1},
      {inf_value(0), zero_value(0), 1},
      {make(0, 1, 0x80000000u, 1), one, 1},
  };
  // The third argument is the answer for unordered operands. No row holds a NaN, so a 7 coming
  // back would mean that an ordered pair was taken for unordered.
  for (const auto &c : cases) {
    EXPECT_EQ(do_compare(&c.a, &c.b, 7), c.expected);
  }
  // A NaN on either side, or on both, must hand back the caller's own value. Trying all three
  // values shows that it is passed through and not a fixed result.
  for (int n : {-1, 0, 1}) {
    real_value nan = qnan(0);
    EXPECT_EQ(do_compare(&nan, &one, n), n);
    EXPECT_EQ(do_compare(&one, &nan, n), n);
    EXPECT_EQ(do_compare(&nan, &nan, n), n);
  }
}

TEST(RealCompare, AllCodesOrderedAndUnordered) {
  // Rows for the UN codes differ from their plain counterparts in the last column. NE_EXPR is true
  // for a NaN as well, while LTGT_EXPR, which also means less or greater, is false.
  const real_value nan = qnan(0);
  struct {
    int code;
    bool lt, eq, gt, unordered;  // answers for 0.5?1, 1?1, 1?0.5, NaN?1
  } cases[] = {
      {LT_EXPR, true, false, false, false},
      {LE_EXPR, true, true, false, false},
      {GT_EXPR, false, false, true, false},
      {GE_EXPR, false, true, true, false},
      {EQ_EXPR, false, true, false, false},
      {NE_EXPR, true, false, true, true},
      {UNORDERED_EXPR, false, false, false, true},
      {ORDERED_EXPR, true, true, true, false},
      {UNLT_EXPR, true, false, false, true},
      {UNLE_EXPR, true, true, false, true},
      {UNGT_EXPR, false, false, true, true},
      {UNGE_EXPR, false, true, true, true},
      {UNEQ_EXPR, false, true, false, true},
      {LTGT_EXPR, true, false, true, false},
  };
  for (const auto &c : cases) {
    // The table has no names, so the trace puts the code's number into a failure message.
    SCOPED_TRACE(c.code);
    EXPECT_EQ(real_compare(c.code, &half, &one), c.lt);
    EXPECT_EQ(real_compare(c.code, &one, &one), c.eq);
    EXPECT_EQ(real_compare(c.code, &one, &half), c.gt);
    // One column serves both positions of the NaN, since being unordered does not depend on the
    // operand order.
    EXPECT_EQ(real_compare(c.code, &nan, &one), c.unordered);
    EXPECT_EQ(real_compare(c.code, &one, &nan), c.unordered);
  }
  // Zeros of opposite sign compare equal, so -0 is not less than +0 although real_identical tells
  // them apart.
  const real_value pz = zero_value(0), nz = zero_value(1);
  EXPECT_TRUE(real_compare(EQ_EXPR, &pz, &nz));
  EXPECT_FALSE(real_compare(LT_EXPR, &nz, &pz));
}

TEST(RealCompareDeathTest, UnknownCodeIsInternalError) {
  // PLUS_EXPR is a tree code but not a comparison. The death test runs the call in a child process
  // and matches the text against what that process writes to stderr.
  EXPECT_DEATH(real_compare(PLUS_EXPR, &one, &one),
               "internal error in real_compare");
}

// The decimal module is consulted for a zero against a decimal normal value,
// a decimal normal value against a zero, and two normal values of one sign
// of which one is decimal; never for specials or opposite signs.
TEST(DoCompare, DecimalHandOffPoints) {
  // This record comes from the decimal parser, so its significand holds a decimal encoding.
  // Comparing it with the binary 1 has to give 0 across the two radices.
  real_value dec;
  decimal_real_from_string(&dec, "1.0");
  const real_value z = zero_value(0);
  EXPECT_EQ(do_compare(&z, &dec, 0), -1);
  EXPECT_EQ(do_compare(&dec, &z, 0), 1);
  EXPECT_EQ(do_compare(&dec, &one, 0), 0);
  EXPECT_EQ(do_compare(&half, &dec, 0), -1);
}

TEST(DoCompare, DecimalValuesOrderedHereByClassAndSign) {
  real_value dec = minus_one, dinf = inf_value(0), dzero = zero_value(0);
  // The flag is set by hand on records whose significands are not decimal encodings. The pairs
  // here must therefore be settled by class or sign; two normal values of one sign would send such
  // a significand to the decimal module.
  dec.decimal = dinf.decimal = dzero.decimal = 1;
  EXPECT_EQ(do_compare(&dec, &one, 0), -1);
  EXPECT_EQ(do_compare(&dinf, &dec, 0), 1);
  EXPECT_EQ(do_compare(&dzero, &dinf, 0), -1);
  const real_value nz = zero_value(1);
  EXPECT_EQ(do_compare(&dzero, &nz, 0), 0);
}

TEST(Classify, Predicates) {
  // The sign bit counts for every class: real_isneg is true for -0 and for a NaN with the sign
  // set, while real_isnegzero also needs the class to be zero.
  const real_value nz = zero_value(1), nan = qnan(1), pinf = inf_value(0);
  EXPECT_TRUE(real_isneg(&nz));
  EXPECT_TRUE(real_isneg(&nan));
  EXPECT_TRUE(real_isnegzero(&nz));
  EXPECT_FALSE(real_isnegzero(&minus_one));
  EXPECT_FALSE(real_isfinite(&nan));
  EXPECT_TRUE(real_isfinite(&nz));
  EXPECT_TRUE(real_isfinite(&one));
  EXPECT_FALSE(real_isfinite(&pinf));
  EXPECT_TRUE(real_isinf(&pinf));
  EXPECT_TRUE(real_isnan(&nan));
  EXPECT_FALSE(real_isnan(&pinf));
}

TEST(Identical, Cases) {
  real_value pz = zero_value(0), nz = zero_value(1);
  EXPECT_FALSE(real_identical(&pz, &nz));

  // A zero is known by class and sign alone, so leftovers in its significand and exponent must not
  // make two zeros differ.
  real_value junk_zero = zero_value(0);
  junk_zero.sig[2] = 5;
  set_exponent(&junk_zero, 9);
  EXPECT_TRUE(real_identical(&pz, &junk_zero));

  real_value p1 = qnan(0, 1), p2 = qnan(0, 2), c1 = qnan(0), c2 = qnan(0);
  c2.sig[1] = 77;  // the canonical NaN's payload is never written
  EXPECT_FALSE(real_identical(&p1, &p2));
  EXPECT_TRUE(real_identical(&c1, &c2));

  // The significand is the same as that of c1, yet the canonical flag alone makes the two NaNs
  // different.
  real_value noncanon_zero = qnan(0);
  noncanon_zero.canonical = 0;
  EXPECT_FALSE(real_identical(&c1, &noncanon_zero));

  real_value s = qnan(0);
  s.signalling = 1;
  EXPECT_FALSE(real_identical(&c1, &s));

  real_value d = one;
  d.decimal = 1;
  EXPECT_FALSE(real_identical(&one, &d));
  // The same significand with exponent 2 is the value 2, so comparing significands alone would not
  // be enough.
  real_value other_exp = one;
  set_exponent(&other_exp, 2);
  EXPECT_FALSE(real_identical(&one, &other_exp));
  EXPECT_TRUE(real_identical(&one, &one));
}

// The expected numbers fit a class in the low two bits, 4 for the sign, the exponent times 8 and
// the top significand word mixed in. For a quarter, exponent -1 gives 0xfffffff8, the class makes
// it 0xfffffff9, and 0x80000000 flips the top bit to 0x7ffffff9. The signalling NaN is the
// complement of 3.
TEST(Hash, KnownValues) {
  real_value csnan;
  get_canonical_snan(&csnan, 0);
  const real_value quarter = make(0, -1, 0x80000000u);
  struct {
    real_value v;
    uint32_t hash;
  } cases[] = {
      {zero_value(0), 0}, {zero_value(1), 4},  {inf_value(0), 2},
      {inf_value(1), 6},  {qnan(0), 3},        {csnan, 0xfffffffcu},
      {one, 0x80000009u}, {half, 0x80000001u}, {quarter, 0x7ffffff9u},
  };
  for (const auto &c : cases)
    EXPECT_EQ(real_hash(&c.v), c.hash);
}

TEST(Hash, IdenticalRecordsHashAlike) {
  // real_identical calls these two equal whatever their significands hold, so the hash must skip
  // the significand of a canonical NaN too, or equal keys would land in different buckets.
  real_value c1 = qnan(1), c2 = qnan(1);
  c2.sig[4] = 0x12345678u;
  EXPECT_EQ(real_hash(&c1), real_hash(&c2));
  // The reverse is not required: these records are not identical and still share a hash, which
  // costs a collision but no wrong answer.
  real_value d = one;
  d.decimal = 1;  // identical needs equal flags, but the hash ignores them
  EXPECT_EQ(real_hash(&d), real_hash(&one));
}

TEST(Copysign, TakesOnlyTheSign) {
  real_value r = inf_value(0);
  real_copysign(&r, &minus_one);
  EXPECT_TRUE(real_isinf(&r) && r.sign);
  // A payload NaN shows that the class and the significand survive when the sign is replaced.
  real_value n = qnan(0, 42);
  real_copysign(&n, &minus_one);
  EXPECT_EQ(n.sign, 1u);
  EXPECT_EQ(n.sig[3], 42u);
  EXPECT_EQ(n.cl, rvc_nan);
}

}  // namespace
