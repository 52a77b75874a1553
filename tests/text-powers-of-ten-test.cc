// The cached digits and powers of ten, times_pten and rtd_divmod, against GMP
// and MPFR.
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdlib>
#include <random>
#include <string>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/kernels.h"
#include "real/src/text/text.h"
#include "test-util.h"

namespace {

using test_util::Mpz;
using test_util::significand_of;

// R is normal, positive and exactly the integer V.
::testing::AssertionResult is_integer(const real_value &r, const mpz_t v) {
  if (r.cl != rvc_normal || r.sign || r.decimal)
    return ::testing::AssertionFailure() << "class " << r.cl;
  const int bits = static_cast<int>(mpz_sizeinbase(v, 2));
  if (exponent_of(&r) != bits)
    return ::testing::AssertionFailure()
           << "exponent " << exponent_of(&r) << ", want " << bits;
  Mpz s, want;
  significand_of(s.v, r);
  if (bits <= SIG_TOTAL_BITS) {
    mpz_mul_2exp(want.v, v, SIG_TOTAL_BITS - bits);
  } else {
    mpz_set(want.v, v);
    mpz_mul_2exp(s.v, s.v, bits - SIG_TOTAL_BITS);
  }
  if (mpz_cmp(s.v, want.v) != 0)
    return ::testing::AssertionFailure() << "significand differs";
  return ::testing::AssertionSuccess();
}

// V * 2^SHIFT as a value; V has at most 160 bits and is not zero.
real_value value_of(const mpz_t v, int shift) {
  real_value r;
  get_zero(&r, 0);
  r.cl = rvc_normal;
  const int bits = static_cast<int>(mpz_sizeinbase(v, 2));
  Mpz s;
  mpz_mul_2exp(s.v, v, SIG_TOTAL_BITS - bits);
  for (int i = 0; i < SIG_WORD_COUNT; i++) {
    r.sig[i] = static_cast<uint32_t>(mpz_get_ui(s.v) & 0xffffffffu);
    mpz_fdiv_q_2exp(s.v, s.v, 32);
  }
  set_exponent(&r, bits + shift);
  return r;
}

real_value integer(unsigned long x) {
  Mpz v(x);
  return value_of(v.v, 0);
}

// |R - V| in units of the last of R's 160 bits, V given by MPFR.
double ulps_from(const real_value &r, const mpfr_t v) {
  mpfr_t s, d;
  mpfr_inits2(400, s, d, static_cast<mpfr_ptr>(nullptr));
  Mpz sig;
  significand_of(sig.v, r);
  mpfr_set_z_2exp(s, sig.v, exponent_of(&r) - SIG_TOTAL_BITS, MPFR_RNDN);
  mpfr_sub(d, s, v, MPFR_RNDN);
  mpfr_abs(d, d, MPFR_RNDN);
  mpfr_mul_2si(d, d, SIG_TOTAL_BITS - exponent_of(&r), MPFR_RNDN);
  const double u = mpfr_get_d(d, MPFR_RNDN);
  mpfr_clears(s, d, static_cast<mpfr_ptr>(nullptr));
  return u;
}

// P = 10^(2^N) by N squarings at P's precision (400 bits: far beyond the
// error that matters here).
void pow_ten_ptwo(mpfr_t p, int n) {
  mpfr_set_ui(p, 10, MPFR_RNDN);
  for (int i = 0; i < n; i++)
    mpfr_sqr(p, p, MPFR_RNDN);
}

TEST(RealDigit, DigitsAreExactAndZeroIsPlusZero) {
  const real_value *zero = real_digit(0);
  EXPECT_EQ(zero->cl, rvc_zero);
  EXPECT_EQ(zero->sign, 0u);
  for (unsigned long n = 1; n <= 9; n++) {
    SCOPED_TRACE(n);
    Mpz v(n);
    EXPECT_TRUE(is_integer(*real_digit(static_cast<int>(n)), v.v));
  }
  EXPECT_EQ(real_digit(4), real_digit(4));  // one cached record
}

TEST(PowersOfTen, EntriesUpToSixAreExactAndTheRestApproximate) {
  for (int n = 0; n <= 6; n++) {
    SCOPED_TRACE(n);
    Mpz v;
    mpz_ui_pow_ui(v.v, 10, 1ul << n);
    EXPECT_TRUE(is_integer(*ten_to_ptwo(n), v.v));
  }

  // Above 10^64 the odd part no longer fits: each square keeps 160 bits, so
  // the error at most doubles per step.  The exponent is always right.
  mpfr_t p;
  mpfr_init2(p, 400);
  double bound = 2;
  for (int n = 7; n <= 23; n++, bound *= 2.5) {
    SCOPED_TRACE(n);
    const real_value *t = ten_to_ptwo(n);
    ASSERT_EQ(t->cl, rvc_normal);
    pow_ten_ptwo(p, n);
    EXPECT_EQ(exponent_of(t), mpfr_get_exp(p));
    EXPECT_LT(ulps_from(*t, p), bound);
  }
  mpfr_clear(p);

  for (int n : {24, 25}) {
    EXPECT_EQ(ten_to_ptwo(n)->cl, rvc_inf);
    EXPECT_EQ(ten_to_ptwo(n)->sign, 0u);
  }
}

TEST(PowersOfTen, NegativePowersAreQuotientsOfOne) {
  mpfr_t p;
  mpfr_init2(p, 400);
  for (int n = 0; n <= 23; n++) {
    SCOPED_TRACE(n);
    const real_value *t = ten_to_mptwo(n);
    ASSERT_EQ(t->cl, rvc_normal);
    real_value q;
    do_divide(&q, real_digit(1), ten_to_ptwo(n));
    EXPECT_TRUE(real_identical(t, &q));
    pow_ten_ptwo(p, n);
    mpfr_ui_div(p, 1, p, MPFR_RNDN);
    EXPECT_EQ(exponent_of(t), mpfr_get_exp(p));
  }
  mpfr_clear(p);
  for (int n : {24, 25}) {
    EXPECT_EQ(ten_to_mptwo(n)->cl, rvc_zero);
    EXPECT_EQ(ten_to_mptwo(n)->sign, 0u);
  }
}

// In a fresh process, asking for entry 7 first fills the entries its
// squarings start from (4 to 6, entry 4 coming straight from the integer
// 10^16); they are read through the returned pointer without asking for them.
TEST(PowersOfTen, EntrySevenFillsTheEntriesBelowIt) {
  GTEST_FLAG_SET(death_test_style, test_util::kThreadsafeDeathTests);
  EXPECT_EXIT(
      {
        const real_value *seven = ten_to_ptwo(7);
        const real_value *entries = seven - 7;
        for (int n = 4; n < 7; n++) {
          Mpz v;
          mpz_ui_pow_ui(v.v, 10, 1ul << n);
          if (!is_integer(entries[n], v.v))
            std::exit(1 + n);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(PowersOfTen, IndexOutOfRangeIsAnInternalError) {
  GTEST_FLAG_SET(death_test_style, test_util::kThreadsafeDeathTests);
  EXPECT_DEATH(real_digit(-1), "internal error in real_digit");
  EXPECT_DEATH(real_digit(10), "internal error in real_digit");
  EXPECT_DEATH(ten_to_ptwo(-1), "internal error in ten_to_ptwo");
  EXPECT_DEATH(ten_to_ptwo(26), "internal error in ten_to_ptwo");
  EXPECT_DEATH(ten_to_mptwo(-1), "internal error in ten_to_mptwo");
  EXPECT_DEATH(ten_to_mptwo(26), "internal error in ten_to_mptwo");
}

TEST(TimesPten, PositivePowersMultiplyExactly) {
  real_value r = integer(7), before = r;
  times_pten(&r, 0);
  EXPECT_TRUE(real_identical(&r, &before));

  // 3 * 10^k stays exact while 5^k fits the significand; every bit pattern
  // of k below 64 exercises a different set of cached powers.
  for (int k = 1; k <= 63; k++) {
    SCOPED_TRACE(k);
    real_value x = integer(3);
    times_pten(&x, k);
    Mpz want;
    mpz_ui_pow_ui(want.v, 10, k);
    mpz_mul_ui(want.v, want.v, 3);
    EXPECT_TRUE(is_integer(x, want.v));
  }
}

TEST(TimesPten, NegativePowersDivideOnceByTheWholePower) {
  for (int k = 1; k <= 63; k++) {
    SCOPED_TRACE(k);
    // 10^k = 5^k * 2^k, exact while 5^k fits.
    Mpz p;
    mpz_ui_pow_ui(p.v, 5, k);
    const real_value pten = value_of(p.v, k);
    for (unsigned long x : {1ul, 3ul, 7ul, 123456789ul}) {
      real_value got = integer(x), want;
      do_divide(&want, &got, &pten);
      times_pten(&got, -k);
      EXPECT_TRUE(real_identical(&got, &want)) << x;
    }
  }
}

TEST(RtdDivmod, DigitExamples) {
  const real_value ten = integer(10);
  struct Case {
    unsigned long num, q, rem;
  } cases[] = {{80, 8, 0}, {8, 0, 8}, {95, 9, 5}, {10, 1, 0}, {99, 9, 9}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.num);
    real_value num = integer(c.num), den = ten;
    EXPECT_EQ(rtd_divmod(&num, &den), c.q);
    EXPECT_TRUE(real_identical(&den, &ten));
    if (c.rem == 0) {
      EXPECT_EQ(num.cl, rvc_zero);
      EXPECT_EQ(num.sign, 0u);
      // A zero remainder yields 0 at once on the next step.
      EXPECT_EQ(rtd_divmod(&num, &den), 0u);
      EXPECT_EQ(num.cl, rvc_zero);
    } else {
      Mpz rem(c.rem);
      EXPECT_TRUE(is_integer(num, rem.v));
    }
  }
  // 8 has the exponent of 10 but a smaller significand: left unchanged.
  real_value eight = integer(8), den = ten;
  const real_value before = eight;
  EXPECT_EQ(rtd_divmod(&eight, &den), 0u);
  EXPECT_TRUE(real_identical(&eight, &before));
}

// num = q * den + rem, all scaled by one power of two, against GMP.
TEST(RtdDivmod, RandomQuotientsAndRemaindersAreExact) {
  const uint64_t seed = 20261222;
  std::mt19937_64 rng(seed);
  gmp_randstate_t gs;
  gmp_randinit_mt(gs);
  gmp_randseed_ui(gs, static_cast<unsigned long>(seed));
  for (int it = 0; it < 20000; it++) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " iteration " +
                 std::to_string(it));
    Mpz den, q, rem, num;
    const int den_bits = 1 + static_cast<int>(rng() % 150);
    const int q_bits = static_cast<int>(rng() % 64);
    do {
      mpz_urandomb(den.v, gs, den_bits);
    } while (mpz_sgn(den.v) == 0);
    mpz_urandomb(q.v, gs, q_bits);
    if (rng() % 4 == 0)
      mpz_set_ui(rem.v, 0);
    else
      mpz_urandomm(rem.v, gs, den.v);
    mpz_mul(num.v, q.v, den.v);
    mpz_add(num.v, num.v, rem.v);
    if (mpz_sizeinbase(num.v, 2) > 160 || mpz_sgn(num.v) == 0)
      continue;
    const int shift = static_cast<int>(rng() % 101) - 50;
    real_value n = value_of(num.v, shift), d = value_of(den.v, shift);
    const unsigned long got = rtd_divmod(&n, &d);
    ASSERT_EQ(got, mpz_get_ui(q.v));
    if (mpz_sgn(rem.v) == 0) {
      ASSERT_EQ(n.cl, rvc_zero);
    } else {
      const real_value want = value_of(rem.v, shift);
      ASSERT_TRUE(real_identical(&n, &want));
    }
  }
  gmp_randclear(gs);
}

}  // namespace
