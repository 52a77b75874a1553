// The IBM double-double codec: the image examples in both word orders,
// special values, and a differential check of random values against MPFR
// (the value rounded to 106 bits, then split into a double and the rounded
// remainder).
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstring>
#include <initializer_list>
#include <random>
#include <string>

#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "test-util.h"

namespace {

using test_util::bits_of;
using test_util::describe;
using test_util::hex_words;
using test_util::random_full_normal;
using test_util::to_mpfr;
using test_util::WordOrder;

real_value with_bits(int sign, int exp, std::initializer_list<int> bits) {
  real_value r;
  get_zero(&r, sign);
  r.cl = rvc_normal;
  set_exponent(&r, exp);
  for (int b : bits)
    set_significand_bit(&r, b);
  return r;
}

// Image words with the option set (each double high word first) turned into
// the order of the current option.
void in_current_order(const uint32_t *set_order, long *buf) {
  for (int i = 0; i < 4; i++)
    buf[i] = set_order[word_order_option() ? i : i ^ 1];
}

real_value largest_double_plus(int bit) {
  real_value r = with_bits(0, 1024, {bit});
  for (int b = 159; b >= 107; b--)
    set_significand_bit(&r, b);
  return r;
}

struct IbmCase {
  const char *what;
  real_value value;
  uint32_t words[4];  // option set
};

TEST(IbmImages, ExamplesInBothWordOrders) {
  real_value tenth;
  {
    real_value ten = with_bits(0, 4, {159, 157});
    real_arithmetic(&tenth, RDIV_EXPR, &dconst1, &ten);
  }
  real_value nan;
  get_canonical_qnan(&nan, 0);
  real_value neg_inf;
  get_inf(&neg_inf, 1);
  real_value neg_zero;
  get_zero(&neg_zero, 1);

  const IbmCase cases[] = {
      {"1 + 2^-53 (tie)",
       with_bits(0, 1, {159, 106}),
       {0x3ff00000, 0, 0x3ca00000, 0}},
      {"1 + 3 * 2^-53",
       with_bits(0, 1, {159, 107, 106}),
       {0x3ff00000, 2, 0xbca00000, 0}},
      {"0.1", tenth, {0x3fb99999, 0x9999999a, 0xbc599999, 0x9999999a}},
      {"1 + 2^-106", with_bits(0, 1, {159, 53}), {0x3ff00000, 0, 0, 0}},
      {"1 + 2^-106 + 2^-140",
       with_bits(0, 1, {159, 53, 19}),
       {0x3ff00000, 0, 0x39600000, 0}},
      {"largest double + 2^969",
       largest_double_plus(105),
       {0x7fefffff, 0xffffffff, 0x7c800000, 0}},
      {"largest double + 2^970",
       largest_double_plus(106),
       {0x7ff00000, 0, 0, 0}},
      {"-0", neg_zero, {0x80000000, 0, 0, 0}},
      {"-inf", neg_inf, {0xfff00000, 0, 0, 0}},
      {"qnan", nan, {0x7ff80000, 0, 0, 0}},
  };
  for (const IbmCase &c : cases) {
    for (bool order : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (order ? " set" : " clear"));
      WordOrder wo(order);
      long buf[4];
      long expect[4];
      in_current_order(c.words, expect);
      real_to_target_fmt(buf, &c.value, &ibm_extended_format);
      EXPECT_EQ(hex_words(buf, 4), hex_words(expect, 4));
    }
  }

  // The MIPS twin takes its halves from the MIPS double.
  WordOrder wo(true);
  long buf[4];
  real_to_target_fmt(buf, &nan, &mips_extended_format);
  EXPECT_EQ(hex_words(buf, 4), "7ff7ffff ffffffff 00000000 00000000");
  real_value one_plus = with_bits(0, 1, {159, 106});
  real_to_target_fmt(buf, &one_plus, &mips_extended_format);
  EXPECT_EQ(hex_words(buf, 4), "3ff00000 00000000 3ca00000 00000000");
}

TEST(IbmImages, DecodeReadsTheLowDoubleOnlyAfterANormalHigh) {
  struct {
    uint32_t words[4];  // option set
    real_value expect;
  } cases[] = {
      {{0x3ff00000, 0, 0x3ca00000, 0}, with_bits(0, 1, {159, 106})},
      {{0x3ff00000, 2, 0xbca00000, 0}, with_bits(0, 1, {159, 107, 106})},
      {{0xfff00000, 0, 0x3ff00000, 0x12345678}, {}},
      {{0x80000000, 0, 0x3ff00000, 1}, {}},
  };
  get_inf(&cases[2].expect, 1);
  get_zero(&cases[3].expect, 1);
  for (bool order : {true, false}) {
    WordOrder wo(order);
    for (const auto &c : cases) {
      long buf[4];
      in_current_order(c.words, buf);
      SCOPED_TRACE(hex_words(buf, 4));
      real_value r;
      real_from_target_fmt(&r, buf, &ibm_extended_format);
      EXPECT_TRUE(real_identical(&r, &c.expect)) << describe(r);
      EXPECT_EQ(r.sign, c.expect.sign);
    }
  }
}

// MPFR's reading of the format: the value rounded to 106 bits with the
// format's exponent range and subnormals, the high double that value rounded
// to double, the low double the remainder rounded to double; an infinite or
// zero high double comes with a +0 low double.
void mpfr_double_double(const real_value &r, uint64_t *hi, uint64_t *lo,
                        mpfr_t y) {
  mpfr_t x, rest;
  mpfr_init2(x, SIG_TOTAL_BITS);
  mpfr_init2(rest, 2 * SIG_TOTAL_BITS);
  to_mpfr(x, r);
  const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
  mpfr_set_emin(ibm_extended_format.emin - ibm_extended_format.p + 1);
  mpfr_set_emax(ibm_extended_format.emax);
  int t = mpfr_set(y, x, MPFR_RNDN);
  t = mpfr_check_range(y, t, MPFR_RNDN);
  mpfr_subnormalize(y, t, MPFR_RNDN);
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  const double h = mpfr_get_d(y, MPFR_RNDN);
  *hi = bits_of(h);
  if (h == 0 || std::isinf(h)) {
    *lo = 0;
  } else {
    mpfr_sub_d(rest, y, h, MPFR_RNDN);
    *lo = bits_of(mpfr_get_d(rest, MPFR_RNDN));
  }
  mpfr_clear(x);
  mpfr_clear(rest);
}

TEST(IbmImages, RandomValuesSplitLikeMpfrAndReadBack) {
  const uint64_t seed = 106;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 gen(seed);
  mpfr_t y, back_m;
  mpfr_init2(y, ibm_extended_format.p);
  mpfr_init2(back_m, SIG_TOTAL_BITS);
  int compared = 0, read_back = 0;
  for (int i = 0; i < 100000; i++) {
    real_value r = random_full_normal(gen);
    switch (i % 4) {
      case 0:  // exactly 106 bits, sometimes with a tie at the 54th
        clear_significand_below(&r, 160 - 106);
        if (gen() % 2) {
          clear_significand_below(&r, 160 - 53);
          set_significand_bit(&r, 160 - 54);
          if (gen() % 2)
            set_significand_bit(&r, 160 - 106 + gen() % 52);
        }
        break;
      case 1:  // runs of ones: carries in both roundings
        for (int b = 159 - static_cast<int>(gen() % 60); b >= 0; b--)
          set_significand_bit(&r, b);
        clear_significand_below(&r, gen() % 110);
        break;
    }
    int e;
    switch (gen() % 8) {
      case 0:  // below emin: the 106-bit subnormal range and double subnormals
        e = ibm_extended_format.emin - static_cast<int>(gen() % 115);
        break;
      case 1:
        e = 1024;
        break;
      default:
        e = static_cast<int>(gen() % 1990) - 966;
        break;
    }
    set_exponent(&r, e);
    const bool order = gen() & 1;
    WordOrder wo(order);

    uint64_t hi, lo;
    mpfr_double_double(r, &hi, &lo, y);
    long buf[4];
    real_to_target_fmt(buf, &r, &ibm_extended_format);
    const uint64_t our_hi =
        order ? (uint64_t{image_word(buf[0])} << 32) | image_word(buf[1])
              : (uint64_t{image_word(buf[1])} << 32) | image_word(buf[0]);
    const uint64_t our_lo =
        order ? (uint64_t{image_word(buf[2])} << 32) | image_word(buf[3])
              : (uint64_t{image_word(buf[3])} << 32) | image_word(buf[2]);
    char want[40];
    std::snprintf(want, sizeof(want), "%016llx %016llx",
                  static_cast<unsigned long long>(hi),
                  static_cast<unsigned long long>(lo));
    char got[40];
    std::snprintf(got, sizeof(got), "%016llx %016llx",
                  static_cast<unsigned long long>(our_hi),
                  static_cast<unsigned long long>(our_lo));
    ASSERT_STREQ(got, want) << "case " << i << " " << describe(r);
    compared++;

    // A finite pair reads back as the 106-bit value itself.
    const bool finite_high =
        (hi & 0x7ff0000000000000ull) != 0x7ff0000000000000ull;
    if (finite_high && !mpfr_zero_p(y)) {
      real_value back;
      real_from_target_fmt(&back, buf, &ibm_extended_format);
      to_mpfr(back_m, back);
      ASSERT_TRUE(mpfr_equal_p(back_m, y))
          << "case " << i << " read back " << describe(back);
      ASSERT_NE(back.sig[4] & 0x80000000u, 0u);
      read_back++;
    }
  }
  EXPECT_EQ(compared, 100000);
  EXPECT_GT(read_back, 90000);
  mpfr_clear(y);
  mpfr_clear(back_m);
}

}  // namespace
