// The decimal module end to end: known images, word order, arithmetic as a
// compiler folds _Decimal64, conversions, text, integers and the hand-off
// points of the binary module.
#include "real/plugin/dfp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/kernels.h"

namespace {

// Checks the decimal module through the general real_* entry points, with expected images written
// as hexadecimal text. Most tests follow one path: read parses a literal for a mode, the operation
// under test runs, and image or text_of turns the result into a string to compare. The encoding
// flag and the word order are global state that the encoders and decoders consult, so the fixture
// resets both before and after each test. A test that changes one of them must restore it before
// it calls image for a BID result.
class Dfp : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    global_options.x_flag_decimal_dpd = 0;
    set_word_order_option(false);
  }
};

// Modes other than SDmode and DDmode count as four words, so this suits the three decimal modes
// alone.
int words_of(machine_mode m) { return m == SDmode ? 1 : m == DDmode ? 2 : 4; }

// The image of R in MODE as hexadecimal text, most significant word first
// (word_order_option clear: buf[0] is the least significant word).
std::string image(const real_value &r, machine_mode mode) {
  long buf[4] = {};
  real_to_target(buf, &r, mode);
  std::string s;
  char part[9];
  for (int i = words_of(mode) - 1; i >= 0; i--) {
    std::snprintf(part, sizeof part, "%08x", image_word(buf[i]));
    s += part;
  }
  return s;
}

// The literal is rounded for the mode while it is read, so the result already fits the format:
// 1E97 read for SDmode comes back as infinity.
real_value read(const char *text, machine_mode mode) {
  real_value r;
  real_from_string3(&r, text, mode);
  return r;
}

// size is what the printer is told, while the real buffer has 64 bytes, so a caller must not pass
// more than 64. With digits 0 the value prints with the digits it has, as far as size allows.
std::string text_of(const real_value &r, size_t digits = 0, int crop = 0,
                    size_t size = 64) {
  char buf[64];
  real_to_decimal(buf, &r, size, digits, crop);
  return buf;
}

TEST_F(Dfp, PointOneInDecimal64) {
  real_value r;
  real_from_string3(&r, "0.1", DDmode);
  long buf[2];
  real_to_target(buf, &r, DDmode);
  // 0.1 is 1 * 10^-1. The biased exponent is 398 - 1 = 397 = 0x18d, and shifting it left by 21
  // within the top word gives 0x31a00000; the coefficient 1 fills the low word.
  EXPECT_EQ(image_word(buf[1]), 0x31a00000u);
  EXPECT_EQ(image_word(buf[0]), 0x00000001u);
  global_options.x_flag_decimal_dpd = 1;
  EXPECT_EQ(image(r, DDmode), "2234000000000001");
}

// BID and DPD images; the DPD ones are the well-known encodings of the
// interchange formats.  Each image reads back as the value it came from.
TEST_F(Dfp, KnownImages) {
  const std::string nines34(34, '9');
  // The case table keeps a pointer into this string, so it must stay alive and unchanged until the
  // loop below is done.
  const std::string max128 = nines34 + "E6111";
  struct Case {
    machine_mode mode;
    const char *text;
    const char *bid, *dpd;
  } cases[] = {
      {SDmode, "1", "32800001", "22500001"},
      {SDmode, "-0", "b2800000", "a2500000"},
      {SDmode, "0.1", "32000001", "22400001"},
      {SDmode, "9999999E90", "77f8967f", "77f3fcff"},
      {SDmode, "1E-101", "00000001", "00000001"},
      {SDmode, "Inf", "78000000", "78000000"},
      {SDmode, "-Inf", "f8000000", "f8000000"},
      {SDmode, "QNaN", "7c000000", "7c000000"},
      {SDmode, "SNaN", "7e000000", "7e000000"},
      {DDmode, "1", "31c0000000000001", "2238000000000001"},
      {DDmode, "-0", "b1c0000000000000", "a238000000000000"},
      {DDmode, "0.1", "31a0000000000001", "2234000000000001"},
      {DDmode, "9999999999999999E369", "77fb86f26fc0ffff", "77fcff3fcff3fcff"},
      {DDmode, "1E-398", "0000000000000001", "0000000000000001"},
      {DDmode, "Inf", "7800000000000000", "7800000000000000"},
      {DDmode, "QNaN", "7c00000000000000", "7c00000000000000"},
      {DDmode, "-SNaN", "fe00000000000000", "fe00000000000000"},
      {TDmode, "1", "30400000000000000000000000000001",
       "22080000000000000000000000000001"},
      {TDmode, "-0", "b0400000000000000000000000000000",
       "a2080000000000000000000000000000"},
      {TDmode, "0.1", "303e0000000000000000000000000001",
       "2207c000000000000000000000000001"},
      {TDmode, max128.c_str(), "5fffed09bead87c0378d8e63ffffffff",
       "77ffcff3fcff3fcff3fcff3fcff3fcff"},
      {TDmode, "1E-6176", "00000000000000000000000000000001",
       "00000000000000000000000000000001"},
      {TDmode, "Inf", "78000000000000000000000000000000",
       "78000000000000000000000000000000"},
      {TDmode, "QNaN", "7c000000000000000000000000000000",
       "7c000000000000000000000000000000"},
      {TDmode, "SNaN", "7e000000000000000000000000000000",
       "7e000000000000000000000000000000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(mode_name(c.mode)) + " " + c.text);
    // The same literal is read, encoded and decoded under each encoding. The flag has to stay put
    // between real_to_target and real_from_target, because the decoder cannot tell from the bits
    // which encoding was used.
    for (int dpd = 0; dpd <= 1; dpd++) {
      global_options.x_flag_decimal_dpd = dpd;
      const real_value r = read(c.text, c.mode);
      EXPECT_TRUE(r.decimal);
      EXPECT_EQ(image(r, c.mode), dpd ? c.dpd : c.bid);
      long buf[4];
      real_to_target(buf, &r, c.mode);
      real_value back;
      real_from_target(&back, buf, c.mode);
      // Identity rather than equality: the coefficient and exponent must survive too, so a decoder
      // that returned 1.0 for 1 would fail.
      EXPECT_TRUE(real_identical(&back, &r));
    }
  }
  // The images below are BID ones, and the loop ends with the DPD flag set.
  global_options.x_flag_decimal_dpd = 0;
  // Values too small or too large for a format round to zero or infinity.
  EXPECT_EQ(image(read("4E-102", SDmode), SDmode), "00000000");
  // The smallest step of the format is 1E-101. 6E-102 is 0.6 of it and rounds up to one step,
  // while 4E-102 is 0.4 of it and rounds to zero.
  EXPECT_EQ(image(read("6E-102", SDmode), SDmode), "00000001");
  // The largest finite value is 9999999E90, just under 1E97, so this overflows to infinity.
  EXPECT_EQ(image(read("1E97", SDmode), SDmode), "78000000");
  // The largest exponent a coefficient can carry is 90, so 1E96 is stored by padding the
  // coefficient with six zeros: 1 * 10^96 becomes 1000000 * 10^90.
  EXPECT_EQ(image(read("1E96", SDmode), SDmode), "5f8f4240" /* 1000000E90 */);
}

TEST_F(Dfp, LargestValues) {
  const machine_mode modes[] = {SDmode, DDmode, TDmode};
  const char *want[] = {"77f8967f", "77fb86f26fc0ffff",
                        "5fffed09bead87c0378d8e63ffffffff"};
  for (int i = 0; i < 3; i++) {
    real_value r;
    real_maxval(&r, 0, modes[i]);
    EXPECT_TRUE(r.decimal);
    EXPECT_EQ(r.cl, rvc_normal);
    EXPECT_EQ(image(r, modes[i]), want[i]);
    real_maxval(&r, 1, modes[i]);
    EXPECT_TRUE(r.sign);
    // The sign is the top bit of the first hexadecimal digit (7 becomes f, 5 becomes d), so that
    // digit is left out and r.sign is checked on its own.
    EXPECT_EQ(image(r, modes[i]).substr(1), std::string(want[i]).substr(1));
  }
}

TEST_F(Dfp, WordOrderOfMultiWordImages) {
  long buf[4];
  const real_value one64 = read("1", DDmode), one128 = read("1", TDmode);
  // With the option set, buf[0] holds the most significant word, the reverse of what image
  // expects. The words are therefore looked at one by one here, and each decode runs under the
  // same setting as its encode.
  set_word_order_option(true);
  real_to_target(buf, &one64, DDmode);
  EXPECT_EQ(image_word(buf[0]), 0x31c00000u);
  EXPECT_EQ(image_word(buf[1]), 1u);
  real_value back;
  real_from_target(&back, buf, DDmode);
  EXPECT_TRUE(real_identical(&back, &one64));
  real_to_target(buf, &one128, TDmode);
  EXPECT_EQ(image_word(buf[0]), 0x30400000u);
  EXPECT_EQ(image_word(buf[1]), 0u);
  EXPECT_EQ(image_word(buf[3]), 1u);
  real_from_target(&back, buf, TDmode);
  EXPECT_TRUE(real_identical(&back, &one128));
  set_word_order_option(false);
  real_to_target(buf, &one128, TDmode);
  EXPECT_EQ(image_word(buf[0]), 1u);
  EXPECT_EQ(image_word(buf[3]), 0x30400000u);
}

// real_arithmetic then real_convert to DDmode, as the constant folder does.
TEST_F(Dfp, ArithmeticFoldsLikeDecimal64) {
  // b is null for the unary operations, and code is a tree code kept as an int. inexact is the
  // expected return value of real_arithmetic, which does not cover the later rounding to the mode:
  // 1E-398 / 2 is exact as 5E-399 and still ends up as zero.
  struct Case {
    const char *a;
    int code;
    const char *b;
    const char *image;
    bool inexact;
  } cases[] = {
      {"0.1", PLUS_EXPR, "0.2", "31a0000000000003", false},
      {"1", RDIV_EXPR, "3", "2fcbd7a625405555" /* 0.3333333333333333 */, true},
      {"2.50", MULT_EXPR, "4", "31800000000003e8" /* 10.00 */, false},
      // Exact in decimal128; the conversion to DDmode ties to even.
      {"1E-398", RDIV_EXPR, "2", "0000000000000000", false},
      {"9999999999999999E369", PLUS_EXPR, "1E369", "7800000000000000", false},
      {"1", MINUS_EXPR, "1", "31c0000000000000", false},
      {"-7.5", MIN_EXPR, "2", "b1a000000000004b", false},
      {"-7.5", MAX_EXPR, "2", "31c0000000000002", false},
      {"-7.5", ABS_EXPR, nullptr, "31a000000000004b", false},
      {"-7.5", NEGATE_EXPR, nullptr, "31a000000000004b", false},
      {"-7.5", FIX_TRUNC_EXPR, nullptr, "b1c0000000000007", false},
      {"QNaN", MIN_EXPR, "1", "7c00000000000000", false},
      {"1", MAX_EXPR, "-QNaN", "fc00000000000000", false},
      {"Inf", MINUS_EXPR, "Inf", "7c00000000000000", false},
      {"1", RDIV_EXPR, "-0", "f800000000000000", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + std::to_string(c.code) + " " +
                 (c.b ? c.b : ""));
    const real_value a = read(c.a, DDmode);
    real_value b, r;
    if (c.b)
      b = read(c.b, DDmode);
    // The result may carry more digits than DDmode has. 9999999999999999E369 + 1E369 is exactly
    // 1E385 at this point and turns into infinity in the conversion on the next line.
    bool inexact = real_arithmetic(&r, c.code, &a, c.b ? &b : nullptr);
    real_convert(&r, DDmode, &r);
    EXPECT_TRUE(r.decimal);
    EXPECT_EQ(image(r, DDmode), c.image);
    EXPECT_EQ(inexact, c.inexact);
  }
}

TEST_F(Dfp, MixedBinaryAndDecimalOperands) {
  real_value half, r;
  // Parsed without a mode, this is a binary value. 0.5 has an exact decimal form, so the mixed sum
  // is exactly 0.6 and the operation reports no rounding.
  real_from_string(&half, "0.5");
  const real_value tenth = read("0.1", DDmode);
  EXPECT_FALSE(real_arithmetic(&r, PLUS_EXPR, &half, &tenth));
  real_convert(&r, DDmode, &r);
  EXPECT_EQ(image(r, DDmode), "31a0000000000006");
  // The binary 0.1 is not a tenth: it converts exactly, then rounds once.
  real_value bin_tenth;
  real_from_string(&bin_tenth, "0.1");
  // Rounding to double first is what makes the value differ from a tenth: the nearest double lies
  // slightly above 0.1, which the comparison and the 34 digits below both show.
  real_convert(&bin_tenth, DFmode, &bin_tenth);
  EXPECT_TRUE(real_compare(GT_EXPR, &bin_tenth, &tenth));
  real_convert(&r, TDmode, &bin_tenth);
  EXPECT_EQ(text_of(r), "1.000000000000000055511151231257827e-1");
}

TEST_F(Dfp, ConversionsBetweenBinaryAndDecimal) {
  // A decimal tenth to double, and back to DDmode.
  const real_value tenth = read("0.1", DDmode);
  real_value d, back;
  real_convert(&d, DFmode, &tenth);
  EXPECT_FALSE(d.decimal);
  long buf[2];
  real_to_target(buf, &d, DFmode);
  EXPECT_EQ(image_word(buf[1]), 0x3fb99999u);
  EXPECT_EQ(image_word(buf[0]), 0x9999999au);
  // The double nearest to 0.1 has far more than 16 digits, so the rounding fills the coefficient:
  // 10^15 with exponent -16. That equals 0.1 in value but has another image than the literal 0.1.
  real_convert(&back, DDmode, &d);
  EXPECT_EQ(image(back, DDmode), "2fc38d7ea4c68000");  // 0.1000000000000000
  // Rounding a decimal value for a binary format goes through the double.
  real_to_target(buf, &tenth, SFmode);
  EXPECT_EQ(image_word(buf[0]), 0x3dcccccdu);
  // Powers of two in a decimal mode.
  real_value p;
  real_2expN(&p, 10, DDmode);
  EXPECT_TRUE(p.decimal);
  EXPECT_EQ(text_of(p), "1.024e+3");
  real_2expN(&p, -1, SDmode);
  EXPECT_EQ(text_of(p), "5.e-1");
  // 2^100000 is about 10^30103, far past the decimal128 limit near 10^6145.
  real_2expN(&p, 100000, TDmode);
  EXPECT_EQ(p.cl, rvc_inf);
}

TEST_F(Dfp, TextInReadsNumbersAndTheSpecialWords) {
  // The table pins down lenient parsing. One sign is taken, so --5 is a negative zero; a leading
  // blank or an unknown word gives zero; text after a valid number is ignored; and an e without
  // digits counts as exponent 0. Trailing zeros of a number are kept, so 00012.50e1 prints as
  // 1.250e+2.
  struct Case {
    const char *in;
    int cl;
    bool sign, signalling;
    const char *out;  // for zeros and normal values
  } cases[] = {
      {"-Inf", rvc_inf, true, false, "-Inf"},
      {"Infinity", rvc_inf, false, false, "+Inf"},
      {"QNaN123", rvc_nan, false, false, "+QNaN"},
      {"-SNaN", rvc_nan, true, true, "-SNaN"},
      {"inf", rvc_inf, false, false, "+Inf"},
      {"NaN", rvc_nan, false, false, "+QNaN"},
      {"-snan7", rvc_nan, true, true, "-SNaN"},
      {"nam", rvc_zero, false, false, "0.0"},
      {"--5", rvc_zero, true, false, "-0.0"},
      {" 1.5", rvc_zero, false, false, "0.0"},
      {"0.000e5", rvc_zero, false, false, "0.0"},
      {"1e", rvc_normal, false, false, "1.e+0"},
      {".5", rvc_normal, false, false, "5.e-1"},
      {"5.", rvc_normal, false, false, "5.e+0"},
      {"00012.50e1", rvc_normal, false, false, "1.250e+2"},
      {"+1.5E-3x", rvc_normal, false, false, "1.5e-3"},
      {"1e99999999999999", rvc_inf, false, false, "+Inf"},
      {"-1e-99999999999999", rvc_zero, true, false, "-0.0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    const real_value r = read(c.in, TDmode);
    EXPECT_TRUE(r.decimal);
    EXPECT_EQ(r.cl, c.cl);
    EXPECT_EQ(r.sign, c.sign);
    EXPECT_EQ(r.signalling, c.signalling);
    EXPECT_EQ(text_of(r), c.out);
  }
  // Long texts are rounded once: the digit past the 34th decides.
  // For DDmode too: no second rounding at 34 digits makes a false tie.
  EXPECT_EQ(
      image(read("1.0000000000000005000000000000000000001", DDmode), DDmode),
      "2fe38d7ea4c68001");
  // The kept 16 digits are followed by 4999..., just under half a step, so the coefficient stays
  // at 10^15.
  EXPECT_EQ(
      image(read("1.0000000000000004999999999999999999999", DDmode), DDmode),
      "2fe38d7ea4c68000");
  // Seven digits are kept, and the final 1 at digit 36 lifts the rest above half a step, giving
  // 1000001 = 0xf4241. Rounding to 34 digits first would drop that 1, leave a tie and give the
  // even 1000000.
  EXPECT_EQ(
      image(read("1.00000050000000000000000000000000001", SDmode), SDmode),
      "2f8f4241");
  const std::string zeros32(32, '0');
  // The 34 kept digits end in 0 and are followed by 5000000001, which is more than half, so the
  // last digit becomes 1.
  EXPECT_EQ(text_of(read(("1.0" + zeros32 + "5000000001").c_str(), TDmode)),
            "1." + zeros32 + "1e+0");
  // Here the rest is exactly half, so the even last digit 0 stays.
  EXPECT_EQ(text_of(read(("1.0" + zeros32 + "50").c_str(), TDmode)),
            "1.0" + zeros32 + "e+0");
}

TEST_F(Dfp, TextOutDigitsCroppingAndBuffer) {
  const real_value v = read("123.45", DDmode);
  // digits limits or pads the output, crop drops trailing zeros, and size can cut the digits
  // further. Four digits of 123.45 leave a tie that goes to the even 4, giving 1.234e+2. Seven
  // digits pad with zeros, unless crop removes them again.
  struct Case {
    size_t digits;
    int crop;
    size_t size;
    const char *out;
  } cases[] = {
      {0, 0, 64, "1.2345e+2"}, {3, 0, 64, "1.23e+2"},
      {4, 0, 64, "1.234e+2"},  {7, 0, 64, "1.234500e+2"},
      {7, 1, 64, "1.2345e+2"}, {1, 0, 64, "1.e+2"},
      {0, 0, 10, "1.23e+2"},   {2, 1, 64, "1.2e+2"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(text_of(v, c.digits, c.crop, c.size), c.out)
        << c.digits << " " << c.crop << " " << c.size;
  // Rounding 9.99 to two digits carries out of the top digit, so the exponent must rise with it.
  EXPECT_EQ(text_of(read("9.99", DDmode), 2), "1.0e+1");
  EXPECT_EQ(text_of(read("-0.001", DDmode)), "-1.e-3");
  // Cropping stops at one zero after the point when nothing else is left there.
  EXPECT_EQ(text_of(read("1.000", DDmode), 0, 1), "1.0e+0");
  EXPECT_EQ(text_of(read("-Inf", DDmode)), "-Inf");
}

TEST_F(Dfp, TextOutBufferTooSmallIsAnInternalError) {
  const real_value v = read("123.45", DDmode);
  char buf[8];
  // The size passed is 6, less than the array has, so the printer must stop by its own check. The
  // expected end of the process happens in a child process, which keeps the test program alive.
  EXPECT_DEATH(real_to_decimal(buf, &v, 6, 0, 0),
               "internal error in decimal_real_to_decimal");
}

TEST_F(Dfp, IntegersSaturateLikeBinaryValues) {
  // The fraction is cut off toward zero, so -0.5 gives 0, and values out of range stick at the
  // nearest limit.
  struct Case {
    const char *text;
    int64_t value;
  } cases[] = {
      {"123.9", 123},
      {"-123.9", -123},
      {"-0.5", 0},
      {"1E30", INT64_MAX},
      {"-1E30", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      // 2^63 fits 64 unsigned bits: its bits, as for a binary value.
      {"9223372036854775808", INT64_MIN},
  };
  for (const Case &c : cases) {
    const real_value r = read(c.text, TDmode);
    EXPECT_EQ(real_to_integer(&r), c.value) << c.text;
  }

  // lo and hi are the expected 64-bit halves. A result that fits the precision as an unsigned
  // number is accepted with its bits, as for 255 in 8 bits. One that does not fit sets fail and
  // sticks at the signed limit of that precision: 256 gives 0x7f and -256 gives 0x80.
  struct Wide {
    const char *text;
    int precision;
    uint64_t lo, hi;
    bool fail;
  } wides[] = {
      {"1E30", 128, 0x4674edea40000000ull, 0xc9f2c9cd0ull, false},
      {"-1.9", 8, 0xff, 0, false},
      {"255", 8, 0xff, 0, false},
      {"256", 8, 0x7f, 0, true},
      {"-256", 8, 0x80, 0, true},
      {"1E40", 128, ~0ull, ~0ull >> 1, true},
      {"Inf", 64, ~0ull >> 1, 0, true},
  };
  for (const Wide &c : wides) {
    SCOPED_TRACE(c.text);
    const real_value r = read(c.text, TDmode);
    bool fail = false;
    wide_int w = real_to_integer(&r, &fail, c.precision);
    EXPECT_EQ(fail, c.fail);
    HOST_WIDE_INT blocks[2] = {static_cast<HOST_WIDE_INT>(c.lo),
                               static_cast<HOST_WIDE_INT>(c.hi)};
    // Up to 64 bits one block is enough, so hi is not looked at in those cases.
    EXPECT_TRUE(w == wide_int::from_array(blocks, c.precision > 64 ? 2 : 1,
                                          c.precision));
  }
}

TEST_F(Dfp, HandOffPointsOfTheBinaryModule) {
  real_value r;
  real_from_integer(&r, DDmode, wi::shwi(-99, 64), SIGNED);
  EXPECT_TRUE(r.decimal);
  EXPECT_EQ(image(r, DDmode), "b1c0000000000063");
  char buf[16];
  real_to_hexadecimal(buf, &r, sizeof buf, 0, 0);
  // A decimal value has no hexadecimal form here, so the printer writes a fixed text instead of
  // digits.
  EXPECT_STREQ(buf, "N/A");
  // Ordered by value, not by cohort; identical only in the same cohort.
  const real_value one = read("1", DDmode), one00 = read("1.00", DDmode);
  EXPECT_TRUE(real_compare(EQ_EXPR, &one, &one00));
  EXPECT_FALSE(real_identical(&one, &one00));
  const real_value tenth = read("0.1", DDmode);
  EXPECT_TRUE(real_compare(LT_EXPR, &tenth, &one00));
  EXPECT_FALSE(real_compare(LT_EXPR, &one00, &one));
}

// Binary specials reach the decimal encoders as they are: real_nan and
// real_inf keep the decimal flag clear.
TEST_F(Dfp, BinarySpecialsInDecimalImages) {
  real_value r;
  ASSERT_TRUE(real_nan(&r, "5", 1, DDmode));
  EXPECT_EQ(image(r, DDmode), "7c00000000000005");
  ASSERT_TRUE(real_nan(&r, "0x2a", 0, TDmode));
  EXPECT_EQ(image(r, TDmode), "7e00000000000000000000000000002a");
  ASSERT_TRUE(real_nan(&r, "", 1, SDmode));
  EXPECT_EQ(image(r, SDmode), "7c000000");
  real_inf(&r);
  EXPECT_EQ(image(r, SDmode), "78000000");
  real_value n;
  // The words are given low word first, matching the cleared word order: payload 5 below, and the
  // signalling NaN pattern on top. The decoder sets the decimal flag, unlike real_nan, and the
  // payload must still come back in the image.
  decode_decimal64(&decimal_double_format, &n,
                   std::vector<long>{5, 0x7e000000}.data());
  EXPECT_TRUE(n.decimal);
  EXPECT_EQ(n.cl, rvc_nan);
  EXPECT_TRUE(n.signalling);
  EXPECT_EQ(image(n, DDmode), "7e00000000000005");
}

TEST_F(Dfp, DecimalZerosAgainstDecimalNormals) {
  const real_value z = read("0", DDmode), nz = read("-0E5", DDmode);
  const real_value one = read("1", DDmode), m1 = read("-1", DDmode);
  // Results are -1, 0 and 1 for less, equal and greater; the last argument, 2, would be the answer
  // for NaNs. A zero compares equal to a zero of another sign and exponent, and a negative zero is
  // still above -1.
  EXPECT_EQ(do_compare(&z, &one, 2), -1);
  EXPECT_EQ(do_compare(&one, &z, 2), 1);
  EXPECT_EQ(do_compare(&nz, &m1, 2), 1);
  EXPECT_EQ(do_compare(&m1, &nz, 2), -1);
  EXPECT_EQ(do_compare(&z, &nz, 2), 0);
}

// real_ldexp writes the exponent field, which scales a decimal value by a
// power of two; the scale is applied, rounding once, wherever the value is
// used.
TEST_F(Dfp, ScalingByPowersOfTwo) {
  struct Case {
    const char *x;
    int exp;
    const char *text, *image;  // the result as it is, and rounded to DDmode
  } cases[] = {
      {"3", 2, "1.2e+1", "31c000000000000c"},
      {"-3", -2, "-7.5e-1", "b18000000000004b" /* -75E-2 */},
      {"1.5", 0, "1.5e+0", "31a000000000000f"},
      {"1", 60, "1.152921504606846976e+18", "3224189374bc6a7f" /* ...847E3 */},
      {"1E-398", -1, "5.e-399", "0000000000000000"},
      {"1E384", 10000, "1.995063116880758384883742162683585e+3394",
       "7800000000000000"},
      {"1", -30000, "0.0", "0000000000000000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.x) + " " + std::to_string(c.exp));
    const real_value x = read(c.x, DDmode);
    real_value r, t;
    real_ldexp(&r, &x, c.exp);
    // Converting to TDmode applies the pending power of two, so t holds the plain decimal value.
    // For 1 scaled by -30000 that is about 10^-9031, below the smallest decimal128 step, hence
    // zero.
    decimal_real_convert(&t, TDmode, &r);
    EXPECT_EQ(text_of(t), c.text);
    // Starts again from r, not from t, so the value is rounded for DDmode once and not a second
    // time after 34 digits.
    real_convert(&t, DDmode, &r);
    EXPECT_EQ(image(t, DDmode), c.image);
  }
  // A scaled value that left the range prints and converts as what it
  // became.
  const real_value big = read("1E6000", TDmode);
  real_value huge;
  // 2^1000 is about 1.07 * 10^301, so the product is near 10^6301 and overflows once the scale is
  // applied.
  real_ldexp(&huge, &big, 1000);
  EXPECT_EQ(text_of(huge), "+Inf");
  bool fail = false;
  real_to_integer(&huge, &fail, 64);
  EXPECT_TRUE(fail);
  EXPECT_EQ(real_to_integer(&huge), INT64_MAX);
  // Arithmetic and comparison see the scaled value.
  const real_value three = read("3", DDmode), twelve = read("12", DDmode);
  real_value r;
  real_ldexp(&r, &three, 2);
  EXPECT_TRUE(real_compare(EQ_EXPR, &r, &twelve));
  // r is both the result and the first operand, still with its scale pending; 3 * 2^2 - 12 must
  // come out as a true zero.
  real_arithmetic(&r, MINUS_EXPR, &r, &twelve);
  EXPECT_EQ(r.cl, rvc_zero);
}

// Integral rounding of decimal values: an integer in any cohort is its own
// floor, and the corrections are added in decimal.
TEST_F(Dfp, IntegralRoundingOfDecimalValues) {
  real_value r;
  // -7.0 is stored as -70 * 10^-1. Its negative exponent must not make it look fractional, or the
  // floor would step down to -8. The result also keeps its trailing zero.
  const real_value x = read("-7.0", DDmode);
  real_floor(&r, DDmode, &x);
  EXPECT_EQ(text_of(r), "-7.0e+0");
  EXPECT_TRUE(real_isinteger(&x, DDmode));
  real_ceil(&r, DDmode, &x);
  EXPECT_EQ(text_of(r), "-7.0e+0");
  const real_value y = read("2.5", DDmode);
  // For a fractional value the rounding truncates 2.5 to 2, which is already the floor; the
  // ceiling below then needs a correction of one.
  real_floor(&r, DDmode, &y);
  EXPECT_EQ(text_of(r), "2.e+0");
  real_ceil(&r, DDmode, &y);
  EXPECT_EQ(text_of(r), "3.e+0");
}

}  // namespace
