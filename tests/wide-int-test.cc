// The wide-integer module against GMP: random integers of 1 to 576 bits,
// both readings, results compared as values and checked for canonical form.
#include "host/wide-int.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "test-util.h"

namespace {

using test_util::blocks_for;
using test_util::Mpz;

// One fixed seed feeds every generator, so a failing iteration number from the trace can be
// reached again by running the same test.
constexpr uint64_t kSeed = 0x5eed1e55u;

// The value of the stored blocks within PREC read with SGN, computed from
// the raw blocks (sign copies above len), not through the module.
void value_of(mpz_t out, const HOST_WIDE_INT *val, unsigned len, unsigned prec,
              signop sgn) {
  // Builds the number from the highest block of the precision down, shifting by 64 bits before
  // each block is added. len must be at least 1, because the top stored block supplies the fill: a
  // single block of -1 at precision 128 reads as 128 one bits.
  mpz_set_ui(out, 0);
  const uint64_t fill = val[len - 1] < 0 ? ~uint64_t{0} : 0;
  for (unsigned i = blocks_for(prec); i-- > 0;) {
    const uint64_t b = i < len ? static_cast<uint64_t>(val[i]) : fill;
    mpz_mul_2exp(out, out, 64);
    mpz_add_ui(out, out, static_cast<unsigned long>(b));
  }
  // Drops whatever the top block holds above the precision, so zeros and sign copies there give
  // the same value.
  mpz_fdiv_r_2exp(out, out, prec);
  // Two's complement: at precision 8 the residue 200 has bit 7 set and becomes 200 - 256 = -56.
  if (sgn == SIGNED && mpz_tstbit(out, prec - 1)) {
    Mpz m;
    mpz_setbit(m.v, prec);
    mpz_sub(out, out, m.v);
  }
}

void value_of(mpz_t out, const wide_int &x, signop sgn) {
  value_of(out, x.get_val(), x.get_len(), x.get_precision(), sgn);
}

// Canonical: len as small as possible and the top block sign-extended from
// bit precision - 1.
::testing::AssertionResult canonical(const HOST_WIDE_INT *val, unsigned len,
                                     unsigned prec) {
  // The bounds come first, since the checks below index val[len - 1].
  if (len < 1 || len > blocks_for(prec))
    return ::testing::AssertionFailure() << "len " << len << " at " << prec;
  // True only when the precision ends inside the top block, so k is 1 to 63 and both shifts are
  // defined. At precision 8 the value 200 must be stored as -56, with ones in all 56 bits above
  // bit 7.
  if (len * 64 > prec) {
    const unsigned k = prec % 64;
    const uint64_t top = static_cast<uint64_t>(val[len - 1]);
    const uint64_t above = top >> k;
    const bool sign = (top >> (k - 1)) & 1;
    if (above != (sign ? ~uint64_t{0} >> k : 0))
      return ::testing::AssertionFailure() << "top block not sign-extended";
  }
  if (len > 1) {
    // A top block that only repeats the sign of the block below carries nothing: {5, 0} must be
    // stored as {5}. {-1, 0} does need both blocks, because -1 alone would read as all ones.
    const HOST_WIDE_INT copy = val[len - 2] < 0 ? -1 : 0;
    if (val[len - 1] == copy)
      return ::testing::AssertionFailure() << "len " << len << " not minimal";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult canonical(const wide_int &x) {
  return canonical(x.get_val(), x.get_len(), x.get_precision());
}

// Each test makes its own generator, which starts again from kSeed, so no test's values depend on
// which tests ran before it.
struct Gen : test_util::BlockGen {
  Gen() : BlockGen(kSeed, 70) {}
};

TEST(WideInt, FromArrayIsCanonicalAndKeepsTheValue) {
  Gen g;
  for (int it = 0; it < 20000; it++) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + " iteration " +
                 std::to_string(it));
    const unsigned prec = g.precision();
    HOST_WIDE_INT b[WIDE_INT_MAX_ELTS];
    // From one block up to the full count for the precision; a shorter array leaves the upper
    // blocks to be read as sign copies.
    const unsigned n = 1 + g.rng() % blocks_for(prec);
    for (unsigned i = 0; i < n; i++)
      b[i] = static_cast<HOST_WIDE_INT>(g.block());
    const wide_int x = wide_int::from_array(b, n, prec);
    Mpz want, got;
    // The expected value comes from the raw input blocks and the other from the module's result.
    // The unsigned reading covers every bit within the precision, so equal numbers mean equal
    // bits.
    value_of(want.v, b, n, prec, UNSIGNED);
    value_of(got.v, x, UNSIGNED);
    ASSERT_EQ(x.get_precision(), prec);
    ASSERT_TRUE(canonical(x));
    ASSERT_EQ(mpz_cmp(want.v, got.v), 0) << want.hex() << " " << got.hex();
  }
}

TEST(WideInt, ForceToSizeTruncatesOrExtendsBySign) {
  Gen g;
  for (int it = 0; it < 20000; it++) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + " iteration " +
                 std::to_string(it));
    const unsigned xprec = g.precision(), prec = g.precision();
    const signop sgn = g.rng() & 1 ? UNSIGNED : SIGNED;
    const wide_int x = g.value(xprec);
    const wide_int r = wide_int::from(x, prec, sgn);
    Mpz want, got;
    // The source is read with sgn and reduced modulo 2^prec, which covers truncation and extension
    // alike. Going from 8 to 16 bits, the bits of 200 give 65480 when signed (-56 + 65536) and 200
    // when unsigned.
    value_of(want.v, x, sgn);
    mpz_fdiv_r_2exp(want.v, want.v, prec);
    value_of(got.v, r, UNSIGNED);
    ASSERT_EQ(r.get_precision(), prec);
    ASSERT_TRUE(canonical(r));
    ASSERT_EQ(mpz_cmp(want.v, got.v), 0) << want.hex() << " " << got.hex();
  }
}

TEST(WideInt, LogicalRightShiftBringsInZeros) {
  Gen g;
  for (int it = 0; it < 20000; it++) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + " iteration " +
                 std::to_string(it));
    const unsigned xprec = g.precision();
    const unsigned prec = g.rng() & 1 ? xprec : g.precision();
    // Reaches from 0 to past the whole width, so shifts that must leave zero are drawn too.
    const unsigned shift = g.rng() % (xprec + 70);
    const wide_int x = g.value(xprec);
    Mpz want, got;
    // The unsigned reading makes the division by 2^shift bring in zeros; the second step cuts the
    // quotient to the result's own precision.
    value_of(want.v, x, UNSIGNED);
    mpz_fdiv_q_2exp(want.v, want.v, shift);
    mpz_fdiv_r_2exp(want.v, want.v, prec);

    HOST_WIDE_INT r[WIDE_INT_MAX_ELTS];
    const unsigned len =
        wi::lrshift_large(r, x.get_val(), x.get_len(), xprec, prec, shift);
    ASSERT_TRUE(canonical(r, len, prec));
    value_of(got.v, r, len, prec, UNSIGNED);
    ASSERT_EQ(mpz_cmp(want.v, got.v), 0) << want.hex() << " " << got.hex();

    // lrshift takes no result precision, so it can be held against the same expectation only when
    // both precisions agree.
    if (prec == xprec) {
      const wide_int s = wi::lrshift(x, shift);
      ASSERT_TRUE(canonical(s));
      value_of(got.v, s, UNSIGNED);
      ASSERT_EQ(mpz_cmp(want.v, got.v), 0) << want.hex() << " " << got.hex();
    }
  }
}

TEST(WideInt, SubtractionWrapsAndReportsOverflow) {
  Gen g;
  for (int it = 0; it < 20000; it++) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + " iteration " +
                 std::to_string(it));
    const unsigned prec = g.precision();
    const signop sgn = g.rng() & 1 ? UNSIGNED : SIGNED;
    const wide_int a = g.value(prec), b = g.value(prec);
    Mpz va, vb, diff, lo, hi, got;
    value_of(va.v, a, sgn);
    value_of(vb.v, b, sgn);
    mpz_sub(diff.v, va.v, vb.v);
    // lo and hi bound the representable range, with hi excluded: -128 up to 128 for signed 8 bits,
    // 0 up to 256 for unsigned, where lo keeps its initial zero.
    if (sgn == SIGNED) {
      mpz_setbit(hi.v, prec - 1);  // 2^(prec-1)
      mpz_neg(lo.v, hi.v);
    } else {
      mpz_setbit(hi.v, prec);  // 2^prec
    }
    // Judged on the exact difference, before it is wrapped. Unsigned 3 - 5 at 8 bits is -2, below
    // lo, so overflow is expected and the wrapped result is 254.
    const bool want_overflow =
        mpz_cmp(diff.v, lo.v) < 0 || mpz_cmp(diff.v, hi.v) >= 0;
    mpz_fdiv_r_2exp(diff.v, diff.v, prec);

    HOST_WIDE_INT r[WIDE_INT_MAX_ELTS];
    // Starts as the opposite of the expected answer, so a call that leaves the flag unwritten
    // fails the test.
    bool overflow = !want_overflow;
    const unsigned len = wi::sub_large(r, a.get_val(), a.get_len(), b.get_val(),
                                       b.get_len(), prec, sgn, &overflow);
    ASSERT_TRUE(canonical(r, len, prec));
    value_of(got.v, r, len, prec, UNSIGNED);
    ASSERT_EQ(mpz_cmp(diff.v, got.v), 0) << diff.hex() << " " << got.hex();
    ASSERT_EQ(overflow, want_overflow);

    // Negation has no overflow flag; it must equal -a modulo 2^prec, which keeps zero and
    // 2^(prec-1) as they are.
    const wide_int n = wi::neg(a);
    ASSERT_TRUE(canonical(n));
    value_of(va.v, a, UNSIGNED);
    mpz_neg(va.v, va.v);
    mpz_fdiv_r_2exp(va.v, va.v, prec);
    value_of(got.v, n, UNSIGNED);
    ASSERT_EQ(mpz_cmp(va.v, got.v), 0);
  }
}

TEST(WideInt, ClzComplementAndPredicates) {
  Gen g;
  for (int it = 0; it < 20000; it++) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + " iteration " +
                 std::to_string(it));
    const unsigned prec = g.precision();
    const wide_int x = g.value(prec);
    Mpz v, got;
    value_of(v.v, x, UNSIGNED);
    // mpz_sizeinbase reports 1 for zero, so zero is given its own length of 0. The three checks
    // below then follow from this bit length alone.
    const int bits = mpz_sgn(v.v) == 0 ? 0 : mpz_sizeinbase(v.v, 2);
    ASSERT_EQ(wi::clz(x), static_cast<int>(prec) - bits);
    ASSERT_EQ(wi::zero_p(x), bits == 0);
    ASSERT_EQ(wi::neg_p(x, SIGNED), bits == static_cast<int>(prec));
    ASSERT_FALSE(wi::neg_p(x, UNSIGNED));

    const wide_int c = wi::bit_not(x);
    ASSERT_TRUE(canonical(c));
    value_of(got.v, c, UNSIGNED);
    mpz_ior(got.v, got.v, v.v);  // complement: no common bits, all bits set
    mpz_add_ui(got.v, got.v, 1);
    // All ones within the precision plus one is 2^prec: its lowest set bit is at prec and it is
    // prec + 1 bits long.
    ASSERT_EQ(mpz_scan1(got.v, 0), prec);
    ASSERT_EQ(mpz_sizeinbase(got.v, 2), prec + 1);
    ASSERT_TRUE(wi::bit_not(c) == x);

    // elt reads sign copies above the stored blocks.
    const HOST_WIDE_INT copy = x.get_val()[x.get_len() - 1] < 0 ? -1 : 0;
    // Runs to the module's maximum, beyond the blocks that x's precision needs.
    for (unsigned i = 0; i < WIDE_INT_MAX_ELTS; i++)
      ASSERT_EQ(x.elt(i), i < x.get_len() ? x.get_val()[i] : copy);
  }
}

TEST(WideInt, ShiftedMaskSetsTheRunWithinThePrecision) {
  Gen g;
  for (int it = 0; it < 5000; it++) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + " iteration " +
                 std::to_string(it));
    const unsigned prec = g.precision();
    const unsigned start = g.rng() % prec;
    // May be 0, an empty run, and at most reaches the top bit of the precision.
    const unsigned width = g.rng() % (prec - start + 1);
    const bool negate = g.rng() & 1;
    HOST_WIDE_INT r[WIDE_INT_MAX_ELTS];
    const unsigned len = wi::shifted_mask(r, start, width, negate, prec);
    ASSERT_TRUE(canonical(r, len, prec));
    Mpz want, got;
    for (unsigned b = start; b < start + width; b++)
      mpz_setbit(want.v, b);
    // mpz_com yields -want - 1, which the reduction turns into the complement within prec bits:
    // for start 2, width 3, precision 8, 28 becomes -29 and then 227.
    if (negate) {
      mpz_com(want.v, want.v);
      mpz_fdiv_r_2exp(want.v, want.v, prec);
    }
    value_of(got.v, r, len, prec, UNSIGNED);
    ASSERT_EQ(mpz_cmp(want.v, got.v), 0) << want.hex() << " " << got.hex();
  }
}

// Boundary facts of the small constructors and of views whose top block
// holds zeros above the precision rather than sign copies.
TEST(WideInt, ConstructorsAndLooseViews) {
  const wide_int m1 = wi::shwi(-1, 576);
  EXPECT_EQ(m1.get_len(), 1u);
  EXPECT_EQ(m1.elt(8), -1);
  // 2^64 - 1 at 128 bits needs a zero block on top, or it would read as 128 ones. At 64 bits
  // nothing lies above, so one block is enough.
  const wide_int big = wi::uhwi(~uint64_t{0}, 128);
  EXPECT_EQ(big.get_len(), 2u);
  EXPECT_EQ(big.elt(0), -1);
  EXPECT_EQ(big.elt(1), 0);
  EXPECT_EQ(wi::uhwi(~uint64_t{0}, 64).get_len(), 1u);
  EXPECT_EQ(wi::uhwi(200, 8).elt(0), 200 - 256);  // sign copies above bit 7
  EXPECT_TRUE(wi::uhwi(200, 8) == wi::shwi(-56, 8));
  // At 9 bits the sign bit of 200 is clear, so the stored block is 200 and not -56. Below, 300 is
  // cut to 300 - 256 = 44.
  EXPECT_FALSE(wi::uhwi(200, 8) == wi::uhwi(200, 9));
  EXPECT_TRUE(wi::uhwi(300, 8) == wi::uhwi(44, 8));

  // 0x80000000 stored as a zero-extended block at precision 32.
  const HOST_WIDE_INT loose[1] = {0x80000000};
  // The block itself is positive while bit 31, the sign at this precision, is set; the answers
  // below must come from that bit.
  const wide_int_ref v(loose, 1, 32);
  EXPECT_TRUE(wi::neg_p(v, SIGNED));
  EXPECT_FALSE(wi::zero_p(v));
  EXPECT_EQ(wi::clz(v), 0);
  EXPECT_TRUE(wide_int::from(v, 576, SIGNED) == wi::shwi(-0x80000000LL, 576));
  EXPECT_TRUE(wide_int::from(v, 576, UNSIGNED) == wi::uhwi(0x80000000u, 576));
  EXPECT_TRUE(wi::neg(v) == wi::shwi(-0x80000000LL, 32));

  // The most negative value at 576 bits negates to itself.
  HOST_WIDE_INT top[WIDE_INT_MAX_ELTS] = {};
  // Sets bit 575 alone, which is -2^575 in the signed reading.
  top[8] = INT64_MIN;
  const wide_int mn = wide_int::from_array(top, 9, 576);
  EXPECT_TRUE(wi::neg(mn) == mn);
  EXPECT_EQ(wi::clz(mn), 0);
  EXPECT_EQ(wi::clz(wi::shwi(0, 576)), 576);
}

}  // namespace
