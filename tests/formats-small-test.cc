// The small binary formats by their published layouts: widths, biases,
// largest values, NaN images, and what each makes of values past its range,
// infinities and NaNs, by default and saturating.  The peer comparison in
// tests/peer checks every image and rounding; this file pins the choices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "test-util.h"

namespace {

real_value from_double(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  buf[word_order_option() ? 0 : 1] = static_cast<uint32_t>(bits >> 32);
  buf[word_order_option() ? 1 : 0] = static_cast<uint32_t>(bits);
  real_value r;
  real_from_target_fmt(&r, buf, &ieee_double_format);
  return r;
}

double to_double(const real_value &v) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(buf, &v, &ieee_double_format);
  const uint64_t hi = image_word(buf[word_order_option() ? 0 : 1]);
  const uint64_t lo = image_word(buf[word_order_option() ? 1 : 0]);
  const uint64_t bits = hi << 32 | lo;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

uint32_t image_of(const real_format *fmt, const real_value &v) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(buf, &v, fmt);
  return image_word(buf[0]);
}

real_value decoded(const real_format *fmt, uint32_t image) {
  long buf[REAL_MAX_IMAGE_WORDS] = {static_cast<long>(image)};
  real_value r;
  real_from_target_fmt(&r, buf, fmt);
  return r;
}

struct layout {
  const real_format *fmt;
  const char *name;
  int bits, exponent_bits, fraction_bits, bias;
  double largest;
  bool inf, negative_zero;
  std::vector<uint32_t> nans;  // every NaN image with the sign clear
};

const std::vector<layout> &layouts() {
  static const std::vector<layout> v = {
      {&bfloat16_format,
       "bfloat16",
       16,
       8,
       7,
       127,
       0x1.fep127,
       true,
       true,
       {0x7f81, 0x7fc0, 0x7fff}},
      {&tf32_format,
       "tf32",
       19,
       8,
       10,
       127,
       0x1.ffcp127,
       true,
       true,
       {0x3fc01, 0x3fe00, 0x3ffff}},
      {&float8_e5m2_format,
       "float8_e5m2",
       8,
       5,
       2,
       15,
       57344,
       true,
       true,
       {0x7d, 0x7e, 0x7f}},
      {&float8_e4m3_format,
       "float8_e4m3",
       8,
       4,
       3,
       7,
       240,
       true,
       true,
       {0x79, 0x7c, 0x7f}},
      {&float8_e3m4_format,
       "float8_e3m4",
       8,
       3,
       4,
       3,
       15.5,
       true,
       true,
       {0x71, 0x78, 0x7f}},
      {&float8_e4m3fn_format,
       "float8_e4m3fn",
       8,
       4,
       3,
       7,
       448,
       false,
       true,
       {0x7f}},
      {&float8_e4m3fnuz_format,
       "float8_e4m3fnuz",
       8,
       4,
       3,
       8,
       240,
       false,
       false,
       {0x80}},
      {&float8_e5m2fnuz_format,
       "float8_e5m2fnuz",
       8,
       5,
       2,
       16,
       57344,
       false,
       false,
       {0x80}},
      {&float8_e4m3b11fnuz_format,
       "float8_e4m3b11fnuz",
       8,
       4,
       3,
       11,
       30,
       false,
       false,
       {0x80}},
      {&float8_e8m0fnu_format,
       "float8_e8m0fnu",
       8,
       8,
       0,
       127,
       0x1p127,
       false,
       false,
       {0xff}},
      {&float6_e3m2fn_format, "float6_e3m2fn", 6, 3, 2, 3, 28, false, true, {}},
      {&float6_e2m3fn_format,
       "float6_e2m3fn",
       6,
       2,
       3,
       1,
       7.5,
       false,
       true,
       {}},
      {&float4_e2m1fn_format, "float4_e2m1fn", 4, 2, 1, 1, 6, false, true, {}},
  };
  return v;
}

TEST(SmallFormats, LayoutsAsPublished) {
  for (const layout &l : layouts()) {
    const real_format *fmt = l.fmt;
    SCOPED_TRACE(l.name);
    EXPECT_EQ(real_format_by_name(l.name), fmt);
    EXPECT_EQ(real_format_image_bits(fmt), l.bits);
    EXPECT_EQ(fmt->p, l.fraction_bits + 1);
    EXPECT_EQ(fmt->has_inf, l.inf);
    // One is the bias in the exponent field and a zero fraction.
    EXPECT_EQ(image_of(fmt, from_double(1.0)), static_cast<uint32_t>(l.bias)
                                                   << l.fraction_bits);
    real_value max;
    real_max_finite(&max, 0, fmt);
    EXPECT_EQ(to_double(max), l.largest);
    EXPECT_EQ(to_double(decoded(fmt, image_of(fmt, max))), l.largest);
    // The NaN images, and no other NaNs among all images of 8 bits or less.
    for (uint32_t nan : l.nans)
      EXPECT_EQ(decoded(fmt, nan).cl, rvc_nan) << nan;
    if (l.bits <= 8 && !l.inf) {
      int nans = 0;
      for (uint32_t image = 0; image < (1u << l.bits); image++)
        nans += decoded(fmt, image).cl == rvc_nan;
      const int signs =
          l.nans.size() == 1 && l.nans[0] != 0x80 && fmt->has_sign ? 2 : 1;
      EXPECT_EQ(nans, static_cast<int>(l.nans.size()) * signs);
    }
    // Negative zero: its own image, the unsigned zero, or (E8M0, without
    // any zero) the least value 2^-127.
    const uint32_t minus_zero = image_of(fmt, from_double(-0.0));
    if (l.negative_zero)
      EXPECT_EQ(minus_zero, 1u << (l.bits - 1));
    else
      EXPECT_EQ(minus_zero, 0u);
  }
}

// What a value past the range, an infinity and a NaN become, in the image
// and in the record real_convert_fmt leaves: SAT_* for the saturating
// conversion.  IMAGE_* are the images of the positive input; the negative
// one's set the sign bit where there is one.
struct past_range_case {
  const real_format *fmt;
  uint32_t big, inf, nan;  // images of 1e39, +Inf and NaN
  real_value_class big_class;
  uint32_t sat_big, sat_inf;
};

TEST(SmallFormats, ValuesPastTheRangeInfinitiesAndNaNs) {
  const past_range_case cases[] = {
      {&bfloat16_format, 0x7f80, 0x7f80, 0x7fc0, rvc_inf, 0x7f7f, 0x7f7f},
      {&float8_e5m2_format, 0x7c, 0x7c, 0x7e, rvc_inf, 0x7b, 0x7b},
      {&float8_e4m3fn_format, 0x7f, 0x7f, 0x7f, rvc_nan, 0x7e, 0x7e},
      {&float8_e4m3fnuz_format, 0x80, 0x80, 0x80, rvc_nan, 0x7f, 0x7f},
      {&float8_e4m3b11fnuz_format, 0x80, 0x80, 0x80, rvc_nan, 0x7f, 0x7f},
      {&float8_e8m0fnu_format, 0xff, 0xff, 0xff, rvc_nan, 0xfe, 0xfe},
      {&float6_e3m2fn_format, 0x1f, 0x1f, 0x1f, rvc_normal, 0x1f, 0x1f},
      {&float4_e2m1fn_format, 0x7, 0x7, 0x7, rvc_normal, 0x7, 0x7},
  };
  for (const past_range_case &c : cases) {
    const real_format *fmt = c.fmt;
    SCOPED_TRACE(fmt->name);
    const int bits = real_format_image_bits(fmt);
    for (int sign = 0; sign <= 1; sign++) {
      // Negative values have no image in E8M0 but its NaN.
      const uint32_t neg =
          !fmt->has_sign ? 0
          : fmt->nan_encoding == real_nan_encoding::negative_zero
              ? 0
              : sign << (bits - 1);
      auto expect = [&](double in, uint32_t image, uint32_t sat_image) {
        const real_value x = from_double(sign ? -in : in);
        real_value r, s;
        real_convert_fmt(&r, fmt, &x);
        real_convert_saturating(&s, fmt, &x);
        const bool e8m0_negative = sign && !fmt->has_sign && !std::isnan(in);
        EXPECT_EQ(image_of(fmt, r), e8m0_negative ? 0xff : (image | neg))
            << in << " sign " << sign;
        EXPECT_EQ(image_of(fmt, x), image_of(fmt, r));
        const uint32_t sat_neg = fmt->has_sign ? sign << (bits - 1) : 0;
        const uint32_t want_sat =
            e8m0_negative    ? 0xff
            : std::isnan(in) ? (fmt->has_nans ? image | neg : image | sat_neg)
                             : sat_image | sat_neg;
        EXPECT_EQ(image_of(fmt, s), want_sat) << in << " saturating";
      };
      expect(1e39, c.big, c.sat_big);
      expect(HUGE_VAL, c.inf, c.sat_inf);
      expect(NAN, c.nan, 0);
    }
    const real_value big = from_double(1e39);
    real_value r;
    real_convert_fmt(&r, fmt, &big);
    EXPECT_EQ(r.cl, c.big_class);
  }
}

// Rounding at the edges the formats' definitions single out.
TEST(SmallFormats, RoundingAtTheEdges) {
  struct {
    const real_format *fmt;
    double in;
    uint32_t image;
  } const cases[] = {
      // 464 is the midpoint of 448 and the NaN's place: ties to even.
      {&float8_e4m3fn_format, 464, 0x7e},
      {&float8_e4m3fn_format, 464.5, 0x7f},
      {&float8_e4m3fn_format, -464, 0xfe},
      {&float8_e4m3_format, 248, 0x78},  // to infinity
      {&float8_e4m3_format, 247.9, 0x77},
      // E8M0: nearest power of two, 1.5 * 2^k going up.
      {&float8_e8m0fnu_format, 0.75, 0x7f},
      {&float8_e8m0fnu_format, 1.5, 0x80},
      {&float8_e8m0fnu_format, 1.49, 0x7f},
      {&float8_e8m0fnu_format, 0x1.8p127, 0xff},
      {&float8_e8m0fnu_format, 0x1.7ffp127, 0xfe},
      {&float8_e8m0fnu_format, 0, 0x00},
      {&float8_e8m0fnu_format, 1e-300, 0x00},
      {&float8_e8m0fnu_format, 0x1.8p-128, 0x00},
      {&float8_e8m0fnu_format, -0.0, 0x00},
      {&float8_e8m0fnu_format, -1, 0xff},
      // FNUZ: a subnormal that rounds to nothing is +0, never the NaN.
      {&float8_e4m3fnuz_format, -0x1p-12, 0x00},
      {&float8_e4m3fnuz_format, -0x1.1p-11, 0x81},
      {&float6_e2m3fn_format, 7.75, 0x1f},
      {&float6_e2m3fn_format, -100, 0x3f},
      {&float4_e2m1fn_format, 5, 0x6},  // tie between 4 and 6: even
      {&float4_e2m1fn_format, 0.25, 0x0},
      {&float4_e2m1fn_format, 0.26, 0x1},
      {&tf32_format, 1 + 0x1p-11, 0x1fc00},
      {&tf32_format, 1 + 0x1.8p-10, 0x1fc02},
  };
  for (const auto &c : cases) {
    const real_value x = from_double(c.in);
    EXPECT_EQ(image_of(c.fmt, x), c.image) << c.fmt->name << " " << c.in;
    real_value r;
    real_convert_fmt(&r, c.fmt, &x);
    EXPECT_EQ(image_of(c.fmt, r), c.image) << c.fmt->name << " " << c.in;
  }
}

// A format with a single NaN has no signalling one: the request gives the
// quiet NaN and signalling NaNs are not honoured.
TEST(SmallFormats, SingleNaNFormatsHaveNoSignallingNaN) {
  const int saved = global_options.x_flag_signaling_nans;
  global_options.x_flag_signaling_nans = 1;
  const struct {
    const real_format *fmt;
    bool snans;
  } cases[] = {{&bfloat16_format, true},
               {&float8_e4m3_format, true},
               {&float8_e4m3fn_format, false},
               {&float8_e5m2fnuz_format, false},
               {&float8_e8m0fnu_format, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fmt->name);
    test_util::ModeBinding bind(SFmode, c.fmt);
    EXPECT_EQ(HONOR_SNANS(SFmode), c.snans);
    real_value r;
    ASSERT_TRUE(real_nan(&r, "", 0, SFmode));
    EXPECT_EQ(r.signalling != 0, c.snans);
    real_value back = decoded(c.fmt, image_of(c.fmt, r));
    EXPECT_EQ(back.cl, rvc_nan);
    EXPECT_EQ(back.signalling != 0, c.snans);
  }
  global_options.x_flag_signaling_nans = saved;
}

}  // namespace
