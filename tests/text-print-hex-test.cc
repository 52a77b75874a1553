// Hexadecimal text of values (real_to_hexadecimal) and the largest finite
// value of each binary format (get_max_float).
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/core/record.h"
#include "test-util.h"

namespace {

using test_util::from_double;
using test_util::largest_finite;
using test_util::normal_value;

// BUF_SIZE is only the size told to the printer; the array is always 128 bytes, so a caller may
// pass less to test a tight buffer but never more.
std::string hex(const real_value &r, size_t digits, int crop,
                size_t buf_size = 128) {
  char buf[128];
  real_to_hexadecimal(buf, &r, buf_size, digits, crop);
  return buf;
}

// The text is a fraction times a power of two with the significand's top bit in the first digit,
// so 1 is 0.5 * 2 and prints as "0x0.8p+1". DIGITS of 0 asks for all 40 digits; cropping drops
// trailing zeros but keeps the first digit, as the -0 case shows.
TEST(RealToHexadecimal, LayoutExamples) {
  const real_value one = from_double(1.0);
  const real_value neg_zero = from_double(-0.0);
  const real_value dbl_max = from_double(1.7976931348623157e308);
  struct Case {
    const char *name;
    real_value r;
    size_t digits;
    int crop;
    std::string want;
  } cases[] = {
      {"1 cropped", one, 0, 1, "0x0.8p+1"},
      {"1 all digits", one, 0, 0, "0x0.8" + std::string(39, '0') + "p+1"},
      {"1 four digits", one, 4, 0, "0x0.8000p+1"},
      {"-0 keeps first digit", neg_zero, 0, 1, "-0x0.0p+0"},
      {"+0 uncropped", from_double(0.0), 3, 0, "0x0.000p+0"},
      {"cccccccc", normal_value(0, -3, 0xccccccccu), 8, 0, "0x0.ccccccccp-3"},
      {"truncates, never rounds", normal_value(0, 7, 0xfffffff0u), 2, 0,
       "0x0.ffp+7"},
      {"negative", from_double(-0.375), 0, 1, "-0x0.cp-1"},
      {"double max", dbl_max, 0, 1, "0x0.fffffffffffff8p+1024"},
      {"every nibble", normal_value(0, 0, 0x0123abcdu), 8, 0,
       "0x0.0123abcdp+0"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(hex(c.r, c.digits, c.crop), c.want) << c.name;
}

TEST(RealToHexadecimal, SpecialTexts) {
  real_value r;
  get_inf(&r, 0);
  EXPECT_EQ(hex(r, 0, 0), "+Inf");
  get_inf(&r, 1);
  EXPECT_EQ(hex(r, 0, 0), "-Inf");
  r.decimal = 1;  // infinities print the same with the decimal flag
  EXPECT_EQ(hex(r, 0, 0), "-Inf");
  get_canonical_qnan(&r, 0);
  EXPECT_EQ(hex(r, 0, 0), "+QNaN");
  get_canonical_qnan(&r, 1);
  EXPECT_EQ(hex(r, 0, 0), "-QNaN");
  get_canonical_snan(&r, 0);
  EXPECT_EQ(hex(r, 0, 0), "+SNaN");
  get_canonical_snan(&r, 1);
  EXPECT_EQ(hex(r, 0, 0), "-SNaN");

  // The decimal flag matters for finite values only: a normal value and a zero both give "N/A",
  // without a sign even for the negative zero.
  r = from_double(2.5);
  r.decimal = 1;
  EXPECT_EQ(hex(r, 0, 0), "N/A");
  get_zero(&r, 1);
  r.decimal = 1;
  EXPECT_EQ(hex(r, 0, 0), "N/A");

  // Exactly the room for the text and its terminator is enough.
  get_canonical_snan(&r, 1);
  EXPECT_EQ(hex(r, 0, 0, 6), "-SNaN");
}

// Fills a buffer with a marker, writes into its first BUF_SIZE bytes and
// checks that nothing landed behind them.
void expect_within(const real_value &r, size_t buf_size, size_t digits,
                   const std::string &want) {
  char buf[128];
  std::memset(buf, '#', sizeof buf);
  // Cropping stays off so that the length of the text shows how many digits the printer found room
  // for.
  real_to_hexadecimal(buf, &r, buf_size, digits, 0);
  EXPECT_EQ(std::string(buf), want) << "buf_size " << buf_size;
  for (size_t i = buf_size; i < sizeof buf; i++)
    ASSERT_EQ(buf[i], '#') << "byte " << i << " written, buf_size " << buf_size;
}

TEST(RealToHexadecimal, BufferLimitsTheDigits) {
  const real_value one = from_double(1.0);
  const real_value neg = from_double(-0.75);
  // "0x0." + digits + "p+1" + terminator: 9 bytes hold one digit.
  expect_within(one, 9, 0, "0x0.8p+1");
  expect_within(one, 10, 0, "0x0.80p+1");
  // Twelve bytes less the eight fixed ones would hold four digits, so here the requested two are
  // the limit and not the buffer.
  expect_within(one, 12, 2, "0x0.80p+1");
  // The minus sign takes a byte of its own: ten bytes hold one digit here, where the positive
  // value gets two.
  expect_within(neg, 10, 0, "-0x0.cp+0");
  // More than 40 digits are never asked of the significand.
  expect_within(one, 100, 1000, "0x0.8" + std::string(39, '0') + "p+1");
}

TEST(RealToHexadecimalDeathTest, BufferTooSmall) {
  const real_value one = from_double(1.0);
  const real_value neg = from_double(-0.75);
  char buf[16];
  // Room for the fixed parts only, no digit: refused rather than printing a
  // text without digits.
  EXPECT_DEATH(real_to_hexadecimal(buf, &one, 8, 0, 0),
               "internal error in real_to_hexadecimal");
  EXPECT_DEATH(real_to_hexadecimal(buf, &neg, 9, 0, 0),
               "internal error in real_to_hexadecimal");
  // Two bytes are fewer than the fixed parts alone, the case in which an unsigned difference of
  // the two sizes would wrap to a huge digit count.
  EXPECT_DEATH(real_to_hexadecimal(buf, &one, 2, 0, 0),
               "internal error in real_to_hexadecimal");

  real_value r;
  get_canonical_qnan(&r, 0);
  // The words need their terminator too: "+QNaN" takes 6 bytes, "-Inf" 5 and "N/A" 4, and each of
  // these calls offers one byte less.
  EXPECT_DEATH(real_to_hexadecimal(buf, &r, 5, 0, 0),
               "internal error in real_to_hexadecimal");
  get_inf(&r, 1);
  EXPECT_DEATH(real_to_hexadecimal(buf, &r, 4, 0, 0),
               "internal error in real_to_hexadecimal");
  r = one;
  r.decimal = 1;
  EXPECT_DEATH(real_to_hexadecimal(buf, &r, 3, 0, 0),
               "internal error in real_to_hexadecimal");
}

// The 40-digit text of D built from its IEEE image alone.
std::string expected_hex(double d, size_t digits, int crop) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  bool sign = bits >> 63;
  int biased = static_cast<int>((bits >> 52) & 0x7ff);
  uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
  uint64_t top;  // significand with its leading one at bit 63
  int exp;
  if (biased == 0 && frac == 0) {
    top = 0;
    exp = 0;
  } else if (biased == 0) {
    // A subnormal is frac * 2^-1074 with no implicit one, so its highest set bit is moved up to
    // bit 63 and the exponent follows its length. For frac = 1, len is 1, top is 2^63 and exp is
    // -1073, giving 0x0.8p-1073 = 2^-1074. As frac is nonzero here and below 2^52, the shift stays
    // within 12 to 63.
    int len = 64 - real_clz64(frac);
    top = frac << (64 - len);
    exp = len - 1074;
  } else {
    // The implicit one goes from bit 52 to bit 63. The offset is 1022 and not the usual bias of
    // 1023 because the significand is read as 0.1xxx: 1.0 has biased exponent 1023 and gets exp =
    // 1.
    top = (frac | (uint64_t{1} << 52)) << 11;
    exp = biased - 1022;
  }
  char digits64[17];
  std::snprintf(digits64, sizeof digits64, "%016" PRIx64, top);
  // The 64 bits of top give 16 digits; a double has nothing below them, so the other 24 of the 40
  // are zeros.
  std::string all = std::string(digits64) + std::string(24, '0');
  if (digits == 0 || digits > 40)
    digits = 40;
  // Cutting the string truncates, as the printer does. The crop must come after the cut, since
  // zeros inside the full text can become trailing ones.
  std::string d_text = all.substr(0, digits);
  if (crop)
    while (d_text.size() > 1 && d_text.back() == '0')
      d_text.pop_back();
  char exp_text[16];
  std::snprintf(exp_text, sizeof exp_text, "p%+d", exp);
  return (sign ? "-0x0." : "0x0.") + d_text + exp_text;
}

TEST(RealToHexadecimal, MatchesTheImageOfRandomDoubles) {
  const unsigned seed = 20261222;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 gen(seed);
  int checked = 0;
  for (int i = 0; i < 200000; i++) {
    // The mask used for one case in seven clears the exponent field and keeps sign and fraction;
    // unmasked bits would give a subnormal only about once in 2048 draws.
    uint64_t bits = gen();
    // Every binade is equally likely, subnormals and zeros included.
    if (i % 7 == 0)
      bits &= 0x800fffffffffffffull;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d))
      continue;
    // The range 0 to 45 takes in both special requests: 0 for all digits, and 41 to 45, which are
    // held to 40.
    size_t digits = gen() % 46;
    int crop = static_cast<int>(gen() & 1);
    std::string want = expected_hex(d, digits, crop);
    ASSERT_EQ(hex(from_double(d), digits, crop), want)
        << "case " << i << " bits " << std::hex << bits << std::dec
        << " digits " << digits << " crop " << crop;
    checked++;
  }
  // Only infinities and NaNs are skipped, about one in 2048 of the unmasked cases, so a lower
  // count means the loop has stopped testing what it should.
  EXPECT_GT(checked, 190000);
}

// Unlike real_to_hexadecimal, this text has no plus sign in the exponent. The last digit holds the
// precision's leftover bits: 53 bits are 13 digits of f and one bit, hence the 8. In the
// double-double text the b (1011) has a zero at bit 54, because a low half that large would round
// the high double up past its range.
TEST(GetMaxFloat, Examples) {
  struct Case {
    const real_format *fmt;
    std::string want;
  } cases[] = {
      {&ieee_double_format, "0x0.fffffffffffff8p1024"},
      {&ieee_single_format, "0x0.ffffffp128"},
      {&ieee_half_format, "0x0.ffep16"},
      {&arm_half_format, "0x0.ffep17"},
      {&ieee_extended_intel_96_format,
       "0x0." + std::string(16, 'f') + "p16384"},
      {&ieee_quad_format, "0x0." + std::string(28, 'f') + "8p16384"},
      {&ibm_extended_format,
       "0x0." + std::string(13, 'f') + "b" + std::string(12, 'f') + "cp1024"},
      {&vax_f_format, "0x0.ffffffp127"},
      {&vax_g_format, "0x0." + std::string(13, 'f') + "8p1023"},
  };
  for (const Case &c : cases) {
    char buf[64];
    get_max_float(c.fmt, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), c.want) << c.fmt->name;
  }
}

TEST(GetMaxFloat, ReadsBackAsTheLargestFiniteValue) {
  int binary = 0;
  for (int i = 0; i < real_format_catalogue_size; i++) {
    const real_format *fmt = real_format_catalogue[i];
    if (fmt->b != 2)
      continue;
    binary++;
    char buf[64];
    get_max_float(fmt, buf, sizeof buf);
    mpfr_t got, want;
    mpfr_init2(got, 200);
    mpfr_init2(want, 200);
    char *end;
    // A return of 0 means that MPFR read the text without rounding at 200 bits, so the comparison
    // below is between exact values; the check on END shows that the whole text was consumed.
    EXPECT_EQ(mpfr_strtofr(got, buf, &end, 16, MPFR_RNDN), 0) << buf;
    EXPECT_EQ(*end, '\0') << buf;
    largest_finite(want, fmt);
    EXPECT_TRUE(mpfr_equal_p(got, want)) << fmt->name << ": " << buf;
    mpfr_clear(got);
    mpfr_clear(want);
  }
  // The count pins the catalogue's binary formats, so a loop that skips some cannot pass; adding a
  // binary format means raising it.
  EXPECT_EQ(binary, 34);
}

TEST(GetMaxFloat, ExactBufferAndNothingBeyondLen) {
  char buf[64];
  std::memset(buf, '#', sizeof buf);
  // "0x0.ffffffp128" has 14 characters.
  get_max_float(&ieee_single_format, buf, 15);
  EXPECT_STREQ(buf, "0x0.ffffffp128");
  for (size_t i = 15; i < sizeof buf; i++)
    ASSERT_EQ(buf[i], '#') << "byte " << i;
}

TEST(GetMaxFloatDeathTest, TextLongerThanLen) {
  char buf[64];
  // Fourteen bytes hold the characters but not the terminator, one less than the exact fit tested
  // above.
  EXPECT_DEATH(get_max_float(&ieee_single_format, buf, 14),
               "internal error in get_max_float");
  EXPECT_DEATH(get_max_float(&ieee_quad_format, buf, 8),
               "internal error in get_max_float");
}

}  // namespace
