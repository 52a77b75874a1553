// Decimal text of values: real_to_decimal and real_to_decimal_for_mode.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/kernels.h"
#include "real/src/text/text.h"
#include "test-util.h"

namespace {

using test_util::from_double;
using test_util::random_full_normal;
using test_util::to_mpfr;

std::string decimal(const real_value &r, size_t digits, int crop,
                    machine_mode mode = VOIDmode, size_t buf_size = 128) {
  char buf[128];
  real_to_decimal_for_mode(buf, &r, buf_size, digits, crop, mode);
  return buf;
}

std::string decimal(double d, size_t digits, int crop) {
  return decimal(from_double(d), digits, crop);
}

real_value one_third() {
  real_value three = from_double(3.0), third;
  do_divide(&third, real_digit(1), &three);
  return third;
}

TEST(RealToDecimal, SpecialTexts) {
  real_value r;
  get_zero(&r, 0);
  EXPECT_EQ(decimal(r, 0, 0), "0.0");
  EXPECT_EQ(decimal(r, 7, 1), "0.0");
  get_zero(&r, 1);
  EXPECT_EQ(decimal(r, 3, 0), "-0.0");
  get_inf(&r, 0);
  EXPECT_EQ(decimal(r, 3, 0), "+Inf");
  get_inf(&r, 1);
  EXPECT_EQ(decimal(r, 0, 1), "-Inf");
  get_canonical_qnan(&r, 0);
  EXPECT_EQ(decimal(r, 0, 0), "+QNaN");
  get_canonical_qnan(&r, 1);
  EXPECT_EQ(decimal(r, 0, 0), "-QNaN");
  get_canonical_snan(&r, 0);
  EXPECT_EQ(decimal(r, 0, 0), "+SNaN");
  get_canonical_snan(&r, 1);
  EXPECT_EQ(decimal(r, 0, 0), "-SNaN");
  // A buffer holding exactly the text and its terminator is enough.
  EXPECT_EQ(decimal(r, 0, 0, VOIDmode, 6), "-SNaN");
  get_zero(&r, 0);
  EXPECT_EQ(decimal(r, 0, 0, VOIDmode, 4), "0.0");
}

TEST(RealToDecimal, Examples) {
  struct Case {
    double d;
    size_t digits;
    int crop;
    std::string want;
  } cases[] = {
      {1.0, 0, 1, "1.0e+0"},
      {1.0, 0, 0, "1." + std::string(47, '0') + "e+0"},
      {1.0, 1, 0, "1.e+0"},
      {-1.0, 100, 1, "-1.0e+0"},  // more than 48 digits asks for 48
      {-1.0, 100, 0, "-1." + std::string(47, '0') + "e+0"},
      {0.5, 1, 0, "5.e-1"},
      {0.5, 3, 1, "5.0e-1"},
      {-0.5, 3, 0, "-5.00e-1"},
      {100.0, 5, 1, "1.0e+2"},
      {1e22, 0, 1, "1.0e+22"},  // stripping of decimal zeros
      {123456789012345678.0, 0, 1, "1.2345678901234568e+17"},
      // The carry through all nines raises the exponent.
      {9.99, 2, 0, "1.0e+1"},
      {-9.9999, 3, 0, "-1.00e+1"},
      {0.0999999, 3, 1, "1.0e-1"},
      // Exact decimal halves round to even.
      {0.125, 2, 0, "1.2e-1"},
      {0.375, 2, 0, "3.8e-1"},
      {2.5, 1, 0, "2.e+0"},
      {3.5, 1, 0, "4.e+0"},
      {99999.5, 5, 0, "1.0000e+5"},
      {1.0000000000000002, 17, 0, "1.0000000000000002e+0"},
      // Far ends of the double range.
      {1.7976931348623157e308, 17, 0, "1.7976931348623157e+308"},
      {2.2250738585072014e-308, 17, 0, "2.2250738585072014e-308"},
      {4.9406564584124654e-324, 5, 0, "4.9407e-324"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(decimal(c.d, c.digits, c.crop), c.want)
        << c.d << " digits " << c.digits << " crop " << c.crop;
}

// Gives SFmode the round-toward-zero format for the life of one test.
class RoundTowardsZeroMode : public ::testing::Test {
 protected:
  test_util::ModeBinding binding_{SFmode, &spu_single_format};
};

TEST_F(RoundTowardsZeroMode, AnyTailRoundsTheMagnitudeUp) {
  const real_value third = one_third();
  EXPECT_EQ(decimal(third, 3, 0, SFmode), "3.34e-1");
  EXPECT_EQ(decimal(third, 3, 0, VOIDmode), "3.33e-1");
  real_value neg = third;
  neg.sign = 1;
  EXPECT_EQ(decimal(neg, 3, 0, SFmode), "-3.34e-1");
  // An expansion that ends within the digits is not rounded.
  EXPECT_EQ(decimal(from_double(0.5), 3, 0, SFmode), "5.00e-1");
  EXPECT_EQ(decimal(from_double(0.125), 3, 0, SFmode), "1.25e-1");
  // A decimal half rounds up too, and so does a tail below it.
  EXPECT_EQ(decimal(from_double(0.125), 2, 0, SFmode), "1.3e-1");
  EXPECT_EQ(decimal(from_double(0.1015625), 2, 0, SFmode), "1.1e-1");
  EXPECT_EQ(decimal(from_double(0.1015625), 2, 0, VOIDmode), "1.0e-1");
  EXPECT_EQ(decimal(from_double(9.99), 2, 0, SFmode), "1.0e+1");
}

// The next digit is zero and only the tail beyond it is nonzero: the
// magnitude still rounds up, at every length.
TEST_F(RoundTowardsZeroMode, AZeroNextDigitWithATailRoundsUp) {
  const real_value r = from_double(1 + 0x1p-23);  // 1.00000011920928955...
  struct {
    size_t digits;
    const char *truncating, *nearest;
  } const cases[] = {
      {2, "1.1e+0", "1.0e+0"},
      {3, "1.01e+0", "1.00e+0"},
      {7, "1.000001e+0", "1.000000e+0"},
      {8, "1.0000002e+0", "1.0000001e+0"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(decimal(r, c.digits, 0, SFmode), c.truncating) << c.digits;
    EXPECT_EQ(decimal(r, c.digits, 0, VOIDmode), c.nearest) << c.digits;
  }
}

TEST(RealToDecimalDeathTest, ModeWithoutFormat) {
  const real_value one = from_double(1.0);
  char buf[64];
  EXPECT_DEATH(real_to_decimal_for_mode(buf, &one, sizeof buf, 0, 0, SImode),
               "internal error in real_to_decimal_for_mode");
}

// Writes into the first BUF_SIZE bytes of a marked buffer and returns the
// text; fails when a byte behind BUF_SIZE changed.
std::string decimal_within(const real_value &r, size_t buf_size,
                           size_t digits) {
  char buf[128];
  std::memset(buf, '#', sizeof buf);
  real_to_decimal(buf, &r, buf_size, digits, 0);
  for (size_t i = buf_size; i < sizeof buf; i++)
    if (buf[i] != '#') {
      ADD_FAILURE() << "byte " << i << " written, buf_size " << buf_size;
      break;
    }
  size_t len = strnlen(buf, buf_size);
  EXPECT_LT(len, buf_size) << "no terminator";
  return std::string(buf, len);
}

TEST(RealToDecimal, SmallestBuffersHoldOneDigit) {
  // Room for the sign, one digit, ".", "e", the exponent's sign, 1 + the
  // estimate's digits and the terminator.
  EXPECT_EQ(decimal_within(from_double(0.5), 7, 0), "5.e-1");
  EXPECT_EQ(decimal_within(from_double(-0.5), 7, 0), "-5.e-1");
  EXPECT_EQ(decimal_within(from_double(1.0), 7, 0), "1.e+0");
  EXPECT_EQ(decimal_within(from_double(9.6), 8, 0), "1.e+1");
  EXPECT_EQ(decimal_within(from_double(-1e300), 10, 0), "-1.e+300");
  EXPECT_EQ(decimal_within(from_double(1e300), 12, 0), "1.00e+300");
  EXPECT_EQ(decimal_within(from_double(-9.5e-300), 10, 0), "-1.e-299");
}

// Every buffer size from the smallest up, for values whose exponent text is
// longest after a carry: the text is the value rounded to as many digits as
// fit, and never longer than the buffer.  Beyond 10^64 and below 10^-44 the
// powers of ten carry the rounding of their 160 bits, which can move the
// 48th digit; there the digits are compared up to 30.
TEST(RealToDecimal, EveryBufferSizeStaysWithinIt) {
  const double values[] = {
      0.5,       -0.5,  9.999999,  -99999.99, 1e-5,
      -9.95e-10, 1e300, -9.99e307, 4.9e-324,  2.2250738585072014e-308,
      1.0,       -1e100};
  for (double d : values) {
    for (size_t buf_size = 1; buf_size < 70; buf_size++) {
      real_value r = from_double(d);
      int est = static_cast<int>(exponent_of(&r) * 0.30102999566398120);
      size_t ndig = 1 + (est == 0 ? 0 : std::to_string(std::abs(est)).size());
      if (buf_size < 6 + ndig)
        continue;
      std::string got = decimal_within(r, buf_size, 0);
      size_t fit = std::min<size_t>(48, buf_size - 5 - ndig);
      bool exact_powers = std::fabs(d) > 1e-40 && std::fabs(d) < 1e60;
      if (fit > 30 && !exact_powers)
        continue;
      char want[128];
      std::snprintf(want, sizeof want, "%.*e", static_cast<int>(fit - 1), d);
      std::string w = want;
      // The same digits; only the exponent's layout differs.
      std::string got_digits = got.substr(0, got.find('e'));
      std::string want_digits = w.substr(0, w.find('e'));
      if (fit == 1)
        want_digits += '.';
      EXPECT_EQ(got_digits, want_digits) << d << " buf_size " << buf_size;
      EXPECT_EQ(std::atoi(got.c_str() + got.find('e') + 1),
                std::atoi(w.c_str() + w.find('e') + 1))
          << d << " buf_size " << buf_size;
    }
  }
}

TEST(RealToDecimalDeathTest, BufferWithoutRoomForADigit) {
  char buf[64];
  // 5 + ndig bytes: no digit fits, whether the value is above, at or below
  // one.
  const double values[] = {2.0, 1.0, 0.5, -0.25, 1e300, 1e-300};
  for (double d : values) {
    real_value r = from_double(d);
    int est = static_cast<int>(exponent_of(&r) * 0.30102999566398120);
    size_t ndig = 1 + (est == 0 ? 0 : std::to_string(std::abs(est)).size());
    EXPECT_DEATH(real_to_decimal(buf, &r, 5 + ndig, 0, 0),
                 "internal error in real_to_decimal_for_mode")
        << d;
    EXPECT_DEATH(real_to_decimal(buf, &r, 3, 0, 0),
                 "internal error in real_to_decimal_for_mode")
        << d;
  }
  // The fixed texts need their own room and their terminator.
  real_value r;
  get_zero(&r, 1);
  EXPECT_DEATH(real_to_decimal(buf, &r, 4, 0, 0),
               "internal error in real_to_decimal_for_mode");
  get_inf(&r, 0);
  EXPECT_DEATH(real_to_decimal(buf, &r, 4, 0, 0),
               "internal error in real_to_decimal_for_mode");
  get_canonical_qnan(&r, 1);
  EXPECT_DEATH(real_to_decimal(buf, &r, 5, 0, 0),
               "internal error in real_to_decimal_for_mode");
}

// Buffers of 2^24 characters and more: the search for decimal zeros must not
// reach the cached powers that are infinite or out of range.
TEST(RealToDecimal, HugeBuffers) {
  std::vector<char> buf((size_t{1} << 24) + 64);
  const real_value r = from_double(1234500.0);
  real_to_decimal(buf.data(), &r, buf.size(), 0, 1);
  EXPECT_STREQ(buf.data(), "1.2345e+6");
  real_to_decimal(buf.data(), &r, buf.size(), 3, 0);
  EXPECT_STREQ(buf.data(), "1.23e+6");
  // Only the text's bytes are written, however large the size given.
  real_to_decimal(buf.data(), &r, size_t{1} << 40, 0, 1);
  EXPECT_STREQ(buf.data(), "1.2345e+6");
}

// A normal record whose significand is all zero must still end.
TEST(RealToDecimal, AllZeroSignificandEnds) {
  for (int exp : {-5, 0, 3}) {
    real_value r;
    get_zero(&r, 0);
    r.cl = rvc_normal;
    set_exponent(&r, exp);
    char buf[64];
    real_to_decimal(buf, &r, sizeof buf, 4, 0);
    EXPECT_LT(std::strlen(buf), sizeof buf) << exp;
  }
}

// Splits "d.ddde+x" (or glibc's "de+xx") into its digits and exponent.
void split(const std::string &s, std::string *digits, int *exp) {
  size_t e = s.find('e');
  digits->clear();
  for (size_t i = 0; i < e; i++)
    if (s[i] != '.')
      *digits += s[i];
  *exp = std::atoi(s.c_str() + e + 1);
}

// D to DIGITS significant digits has glibc's digits and exponent.
::testing::AssertionResult same_digits_as_glibc(double d, int digits) {
  char want[128];
  std::snprintf(want, sizeof want, "%.*e", digits - 1, d);
  std::string got = decimal(d, digits, 0);
  std::string gd, wd;
  int ge, we;
  split(got, &gd, &ge);
  split(want, &wd, &we);
  if (gd == wd && ge == we)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got << ", glibc " << want;
}

// Values within the powers' rounding error just below a power of ten made
// the first digit come out 0 twice; they print as the power they are.
TEST(RealToDecimal, ValuesJustBelowAPowerOfTen) {
  char text[64], want[64];
  for (int k = 1; k <= 4000; k++) {
    const std::string power = "1e-" + std::to_string(k);
    real_value r;
    ASSERT_EQ(real_from_string(&r, power.c_str()), 0);
    real_to_decimal(text, &r, sizeof text, 20, 0);
    std::snprintf(want, sizeof want, "1.0000000000000000000e-%d", k);
    ASSERT_STREQ(text, want) << power;
    real_to_decimal(text, &r, sizeof text, 0, 1);  // all 48 digits
  }
}

// Random doubles of every binade, subnormals included, against glibc's
// correctly rounded %e.
TEST(RealToDecimal, MatchesGlibcOnRandomDoubles) {
  const unsigned seed = 4242;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 gen(seed);
  const int n = 120000;
  int compared = 0;
  for (int i = 0; i < n; i++) {
    uint64_t bits = gen();
    if (i % 16 == 0)
      bits &= 0x800fffffffffffffull;  // subnormals
    else if (i % 16 == 1)
      bits &= 0xfff0000fffffffffull;  // short significands, exact halves
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d) || d == 0)
      continue;
    int digits = 1 + static_cast<int>(gen() % 30);
    ASSERT_TRUE(same_digits_as_glibc(d, digits))
        << "case " << i << " bits 0x" << std::hex << bits << std::dec
        << " digits " << digits;
    compared++;
  }
  EXPECT_GT(compared, n * 9 / 10);
}

// Where every power of ten involved is exact (10^-40 to 10^60) the digits
// stay exact up to the full 48.
TEST(RealToDecimal, MatchesGlibcAtFullLengthWherePowersAreExact) {
  const unsigned seed = 4243;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 gen(seed);
  for (int i = 0; i < 20000; i++) {
    uint64_t biased = 1023 - 132 + gen() % (132 + 199);
    uint64_t bits = (gen() & 0x800fffffffffffffull) | (biased << 52);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    int digits = 31 + static_cast<int>(gen() % 18);
    ASSERT_TRUE(same_digits_as_glibc(d, digits))
        << "case " << i << " bits 0x" << std::hex << bits << std::dec
        << " digits " << digits;
  }
}

// Full 160-bit significands, whose low bits stop the exact walk at once,
// against MPFR's correctly rounded output.  The powers of ten are rounded
// beyond 10^64, so only up to 30 digits are compared.
TEST(RealToDecimal, MatchesMpfrOnRandomFullSignificands) {
  const unsigned seed = 4244;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 gen(seed);
  mpfr_t x;
  mpfr_init2(x, 2 * SIG_TOTAL_BITS);
  for (int i = 0; i < 30000; i++) {
    real_value r = random_full_normal(gen);
    // Mostly the range of the wide formats; every tenth anywhere, where the
    // largest powers carry the rounding of many squarings.
    int range = i % 10 == 0 ? EXP_LIMIT : 4000;
    set_exponent(&r, static_cast<int>(gen() % (2 * range + 1)) - range);
    int digits = 1 + static_cast<int>(gen() % 30);
    to_mpfr(x, r);
    char want[128];
    mpfr_snprintf(want, sizeof want, "%.*Re", digits - 1, x);
    std::string got = decimal(r, digits, 0);
    std::string gd, wd;
    int ge, we;
    split(got, &gd, &ge);
    split(want, &wd, &we);
    ASSERT_TRUE(gd == wd && ge == we)
        << "case " << i << " exponent " << exponent_of(&r) << " digits "
        << digits << ": got " << got << ", MPFR " << want;
  }
  mpfr_clear(x);
}

// |TEXT - R| / |R|, TEXT read exactly enough by MPFR.
double relative_error(const std::string &text, const real_value &r) {
  mpfr_t x, t;
  mpfr_init2(x, SIG_TOTAL_BITS);
  mpfr_init2(t, 4 * SIG_TOTAL_BITS);
  to_mpfr(x, r);
  mpfr_set_str(t, text.c_str(), 10, MPFR_RNDN);
  mpfr_sub(t, t, x, MPFR_RNDN);
  mpfr_div(t, t, x, MPFR_RNDN);
  const double err = std::fabs(mpfr_get_d(t, MPFR_RNDN));
  mpfr_clears(x, t, static_cast<mpfr_ptr>(nullptr));
  return err;
}

// MPFR's text of R with DIGITS digits, rounded to nearest or away from zero,
// with the point the printer writes after a single digit too.
std::string mpfr_digits(const real_value &r, int digits, bool away) {
  mpfr_t x;
  mpfr_init2(x, SIG_TOTAL_BITS);
  to_mpfr(x, r);
  char want[128];
  mpfr_snprintf(want, sizeof want, away ? "%.*RYe" : "%.*Re", digits - 1, x);
  mpfr_clear(x);
  std::string text = want;
  if (text.find('.') == std::string::npos)
    text.insert(text.find('e'), ".");
  return text;
}

// The two ends of the exponent range, where the long division would leave
// it: the largest and smallest values, which once printed a wrong leading
// digit, and a power of two at each end.
TEST(RealToDecimal, ExtremesOfTheExponentRange) {
  const struct {
    const char *hex;
    const char *text;
  } cases[] = {
      {"0x0.fffffffffffffffffffffffffffffffffffffffcp-33554431",
       "6.04731573156741368710308368180557150466869295659e-10100891"},
      {"0x0.fffffffffffffffffffffffffffffffffffffffcp33554431",
       "1.65362624408699156702790259598634877355645760406e+10100890"},
      {"-0x.8p-33554431",
       "-3.02365786578370684355154184090278575233434647830e-10100891"},
      {"0x1p33554430",
       "8.26813122043495783513951297993174386778228802030e+10100889"},
  };
  for (const auto &c : cases) {
    real_value r;
    ASSERT_EQ(real_from_string(&r, c.hex), 0) << c.hex;
    EXPECT_EQ(decimal(r, 0, 0), c.text) << c.hex;
    EXPECT_EQ(decimal(r, 0, 0), mpfr_digits(r, 48, false)) << c.hex;
  }
}

// Every exponent of the two ends and random ones in between, with full,
// all-ones and power-of-two significands: the 48-digit text is within 1e-43
// of the value, and within 2e-44 away from the ends; at the ends, where the
// digits come from 256-bit scaling and no value is a tie, every digit count
// gives MPFR's correctly rounded text, to nearest and (the spu_single mode)
// away from zero.
TEST_F(RoundTowardsZeroMode, AccurateOverTheWholeExponentRange) {
  const unsigned seed = 4245;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 gen(seed);
  std::vector<int> exponents;
  for (int e = -EXP_LIMIT; e < -EXP_LIMIT + 3 * SIG_TOTAL_BITS; e++)
    exponents.push_back(e);
  for (int e = EXP_LIMIT - 8; e <= EXP_LIMIT; e++)
    exponents.push_back(e);
  for (int i = 0; i < 3000; i++)
    exponents.push_back(static_cast<int>(gen() % (2 * EXP_LIMIT + 1)) -
                        EXP_LIMIT);
  for (int e : exponents)
    for (int shape = 0; shape < 3; shape++) {
      real_value r = random_full_normal(gen);
      if (shape == 1)
        for (uint32_t &w : r.sig)
          w = 0xffffffffu;
      if (shape == 2)
        r = test_util::normal_value(r.sign, 0, 0x80000000u);
      set_exponent(&r, e);
      const std::string full = decimal(r, 0, 0);
      const double err = relative_error(full, r);
      ASSERT_LT(err, 1e-43)
          << "exponent " << e << " shape " << shape << ": " << full;
      const bool at_end =
          e < -EXP_LIMIT + 2 * SIG_TOTAL_BITS || e > EXP_LIMIT - 4;
      if (!at_end) {
        ASSERT_LT(err, 2e-44) << "exponent " << e << " shape " << shape;
        continue;
      }
      ASSERT_EQ(full, mpfr_digits(r, 48, false)) << "exponent " << e;
      const int digits = 1 + static_cast<int>(gen() % 48);
      ASSERT_EQ(decimal(r, digits, 0), mpfr_digits(r, digits, false))
          << "exponent " << e << " digits " << digits;
      ASSERT_EQ(decimal(r, digits, 0, SFmode), mpfr_digits(r, digits, true))
          << "exponent " << e << " digits " << digits;
    }
}

// The extremes of every binary format, real_internal's included: the
// largest finite value, the smallest normal and subnormal ones, each sign,
// print at 48 digits within 1e-43 of the value.
TEST(RealToDecimal, ExtremesOfEveryFormat) {
  for (int i = 0; i < real_format_catalogue_size; i++) {
    const real_format *fmt = real_format_catalogue[i];
    if (fmt->b != 2)
      continue;
    std::vector<real_value> values(2);
    real_max_finite(&values[0], 0, fmt);
    real_min_normal(&values[1], fmt);
    real_value sub;
    if (real_min_subnormal(&sub, fmt))
      values.push_back(sub);
    for (real_value r : values)
      for (int sign = 0; sign <= 1; sign++) {
        r.sign = sign;
        const std::string text = decimal(r, 0, 0);
        EXPECT_LT(relative_error(text, r), 1e-43) << fmt->name << " " << text;
      }
  }
}

}  // namespace
