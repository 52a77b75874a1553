// The context API's own rules, beyond what the oracles cover: the far
// path of addition, what overflow gives in each kind of format and
// direction, spu_single's truncation, flushing formats, the tininess rules,
// integer conversions out of range, text that is no number, contexts of
// their own.
#include "real/api.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

#include "test-util.h"

namespace {

using real::rounding;

real::value read(real::context &ctx, const real_format *fmt, const char *text) {
  real::value v;
  EXPECT_TRUE(real::from_text(ctx, fmt, text, &v)) << text;
  return v;
}

uint64_t image(const real_format *fmt, const real::value &v) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(buf, &v.record(), fmt);
  uint32_t n[REAL_MAX_IMAGE_WORDS] = {};
  real_image_to_number(fmt, buf, n);
  return real_format_image_words(fmt) == 1 ? n[0]
                                           : (uint64_t{n[0]} << 32) | n[1];
}

// The kernel drops an addend wholly below the other's window; the API
// keeps it as a sticky unit, so every direction sees it.
TEST(Api, FarApartAddendsStillRound) {
  const real_format *d = &ieee_double_format;
  const struct {
    rounding dir;
    const char *b;
    bool subtract;
    uint64_t want;
  } cases[] = {
      {rounding::toward_zero, "1e-60", true, 0x3fefffffffffffff},
      {rounding::downward, "1e-60", true, 0x3fefffffffffffff},
      {rounding::upward, "1e-60", true, 0x3ff0000000000000},
      {rounding::ties_to_even, "1e-60", true, 0x3ff0000000000000},
      {rounding::upward, "1e-60", false, 0x3ff0000000000001},
      {rounding::toward_zero, "1e-60", false, 0x3ff0000000000000},
      {rounding::upward, "0x1p-1074", false, 0x3ff0000000000001},
      {rounding::downward, "-0x1p-1074", false, 0x3fefffffffffffff},
  };
  for (const auto &c : cases) {
    real::context ctx;
    ctx.set_rounding(c.dir);
    const real::value one = read(ctx, d, "1"), b = read(ctx, d, c.b);
    ctx.clear();
    const real::value r =
        c.subtract ? real::subtract(ctx, d, one, b) : real::add(ctx, d, one, b);
    EXPECT_EQ(image(d, r), c.want) << c.b << " " << static_cast<int>(c.dir);
    EXPECT_EQ(ctx.flags(), real::status_inexact);
  }
}

// Overflow by kind of format and direction: the largest finite value where
// the direction leads towards zero from the result, the format's overflow
// kind otherwise.
TEST(Api, OverflowFollowsTheDirectionAndTheFormat) {
  const struct {
    const real_format *fmt;
    const char *x;
    rounding dir;
    uint64_t want;
  } cases[] = {
      {&ieee_single_format, "1e39", rounding::ties_to_even, 0x7f800000},
      {&ieee_single_format, "1e39", rounding::toward_zero, 0x7f7fffff},
      {&ieee_single_format, "1e39", rounding::downward, 0x7f7fffff},
      {&ieee_single_format, "-1e39", rounding::upward, 0xff7fffff},
      {&ieee_single_format, "-1e39", rounding::downward, 0xff800000},
      {&ieee_single_format, "1e39", rounding::ties_to_away, 0x7f800000},
      // float8_e4m3fn: the NaN, or 448 toward zero (480 is the NaN's slot).
      {&float8_e4m3fn_format, "500", rounding::ties_to_even, 0x7f},
      {&float8_e4m3fn_format, "480", rounding::toward_zero, 0x7e},
      {&float8_e4m3fn_format, "449", rounding::upward, 0x7f},
      {&float8_e4m3fn_format, "470", rounding::toward_zero, 0x7e},
      // FP4 saturates in every direction.
      {&float4_e2m1fn_format, "100", rounding::upward, 0x7},
      {&float4_e2m1fn_format, "-100", rounding::downward, 0xf},
  };
  for (const auto &c : cases) {
    real::context ctx;
    ctx.set_rounding(c.dir);
    const real::value v = read(ctx, c.fmt, c.x);
    EXPECT_EQ(image(c.fmt, v), c.want) << c.fmt->name << " " << c.x;
    if (std::string(c.x) != "470")
      EXPECT_EQ(ctx.flags(), real::status_overflow | real::status_inexact)
          << c.fmt->name << " " << c.x;
  }
}

// spu_single truncates in every direction, as its hardware does.
TEST(Api, SpuSingleTruncatesInEveryDirection) {
  for (rounding dir :
       {rounding::ties_to_even, rounding::upward, rounding::ties_to_away}) {
    real::context ctx;
    ctx.set_rounding(dir);
    const real::value third = real::divide(ctx, &spu_single_format,
                                           read(ctx, &spu_single_format, "1"),
                                           read(ctx, &spu_single_format, "3"));
    EXPECT_EQ(image(&spu_single_format, third), 0x3eaaaaaau);
  }
}

// The tininess rules differ where a result rounds up to the smallest
// normal: 0x1.fffffffp-127 in binary32 is tiny only before rounding.
TEST(Api, TininessBeforeAndAfterRounding) {
  for (real::tininess rule :
       {real::tininess::after_rounding, real::tininess::before_rounding}) {
    real::context ctx;
    ctx.set_tininess(rule);
    const real::value v = read(ctx, &ieee_single_format, "0x1.fffffffp-127");
    EXPECT_EQ(image(&ieee_single_format, v), 0x00800000u);
    const real::status want =
        real::status_inexact |
        (rule == real::tininess::before_rounding ? real::status_underflow : 0);
    EXPECT_EQ(ctx.flags(), want);
  }
  // An exact subnormal raises nothing.
  real::context ctx;
  read(ctx, &ieee_single_format, "0x1p-149");
  EXPECT_EQ(ctx.flags(), 0u);
}

// VAX has no subnormals: a tiny result flushes to zero in every direction.
TEST(Api, FormatsWithoutSubnormalsFlush) {
  real::context ctx;
  ctx.set_rounding(rounding::upward);
  const real::value v = read(ctx, &vax_f_format, "1e-40");
  EXPECT_TRUE(v.is_zero());
  EXPECT_EQ(ctx.flags(), real::status_underflow | real::status_inexact);
}

TEST(Api, IntegerConversionsOutOfRange) {
  real::context ctx;
  const real_format *d = &ieee_double_format;
  EXPECT_EQ(real::to_int64(ctx, read(ctx, d, "9.3e18")), INT64_MIN);
  EXPECT_EQ(ctx.flags(), real::status_invalid);
  ctx.clear();
  EXPECT_EQ(real::to_int64(ctx, read(ctx, d, "-0x1p63")), INT64_MIN);
  EXPECT_EQ(ctx.flags(), 0u);
  EXPECT_EQ(real::to_uint64(ctx, read(ctx, d, "-1")), UINT64_MAX);
  EXPECT_EQ(ctx.flags(), real::status_invalid);
  ctx.clear();
  ctx.set_rounding(rounding::toward_zero);
  EXPECT_EQ(real::to_uint64(ctx, read(ctx, d, "-0.75")), 0u);
  EXPECT_EQ(ctx.flags(), real::status_inexact);
  ctx.clear();
  EXPECT_EQ(real::to_uint64(ctx, read(ctx, d, "0x1.fffffffffffffp63")),
            0xfffffffffffff800u);
  EXPECT_EQ(real::to_int64(ctx, read(ctx, d, "nan")), INT64_MIN);
  EXPECT_EQ(ctx.flags(), real::status_invalid);
}

TEST(Api, TextThatIsNoNumberIsRefused) {
  real::context ctx;
  real::value v = read(ctx, &ieee_double_format, "2");
  for (const char *bad : {"", "-", "1.5x", "e5", "1e", "0x", "0x1.8q3", "..5",
                          "nan(", "1e+", "infinit"}) {
    EXPECT_FALSE(real::from_text(ctx, &ieee_double_format, bad, &v)) << bad;
  }
  EXPECT_EQ(image(&ieee_double_format, v), 0x4000000000000000u);
  EXPECT_EQ(ctx.flags(), 0u);
  // A signalling NaN stays one when read; converting it quiets it.
  EXPECT_TRUE(real::from_text(ctx, &ieee_double_format, "snan", &v));
  EXPECT_TRUE(v.is_signalling());
  EXPECT_EQ(ctx.flags(), 0u);
  const real::value q = real::convert(ctx, &ieee_single_format, v);
  EXPECT_TRUE(q.is_nan() && !q.is_signalling());
  EXPECT_EQ(ctx.flags(), real::status_invalid);
}

// An exact zero from opposite signs is -0 only downward.
TEST(Api, CancellationSign) {
  for (rounding dir : {rounding::ties_to_even, rounding::downward}) {
    real::context ctx;
    ctx.set_rounding(dir);
    const real::value x = read(ctx, &ieee_double_format, "1.5");
    const real::value r = real::subtract(ctx, &ieee_double_format, x, x);
    EXPECT_TRUE(r.is_zero());
    EXPECT_EQ(r.is_negative(), dir == rounding::downward);
  }
}

// Two contexts on two threads fold for two targets at once.
TEST(Api, ContextsAreIndependentAcrossThreads) {
  uint64_t results[2] = {};
  real::status flags[2] = {};
  auto fold = [&](int i) {
    real::context ctx;
    ctx.set_rounding(i ? rounding::upward : rounding::downward);
    const real_format *fmt = &ieee_single_format;
    real::value acc = read(ctx, fmt, "0");
    const real::value tenth = read(ctx, fmt, "0.1");
    for (int k = 0; k < 1000; k++)
      acc = real::add(ctx, fmt, acc, tenth);
    results[i] = image(fmt, acc);
    flags[i] = ctx.flags();
  };
  std::thread a(fold, 0), b(fold, 1);
  a.join();
  b.join();
  EXPECT_LT(results[0], results[1]);
  EXPECT_EQ(flags[0], real::status_inexact);
  EXPECT_EQ(flags[1], real::status_inexact);
}

// Ordered comparisons with a NaN are invalid; quiet ones only for a
// signalling NaN.  -0 equals +0, in decimal formats too.
TEST(Api, Comparisons) {
  real::context ctx;
  const real_format *d = &ieee_double_format, *dec = &decimal_double_format;
  const real::value qnan = read(ctx, d, "nan"), snan = read(ctx, d, "snan"),
                    one = read(ctx, d, "1"), zero = read(ctx, d, "0"),
                    minus_zero = read(ctx, d, "-0");
  EXPECT_EQ(real::compare_quiet(ctx, qnan, one), real::relation::unordered);
  EXPECT_EQ(ctx.flags(), 0u);
  EXPECT_EQ(real::compare_signalling(ctx, one, qnan),
            real::relation::unordered);
  EXPECT_EQ(ctx.flags(), real::status_invalid);
  ctx.clear();
  EXPECT_EQ(real::compare_quiet(ctx, snan, one), real::relation::unordered);
  EXPECT_EQ(ctx.flags(), real::status_invalid);
  ctx.clear();
  EXPECT_EQ(real::compare_signalling(ctx, zero, minus_zero),
            real::relation::equal);
  EXPECT_EQ(real::compare_signalling(ctx, zero, one), real::relation::less);
  EXPECT_EQ(
      real::compare_quiet(ctx, read(ctx, dec, "2.50"), read(ctx, dec, "2.5")),
      real::relation::equal);
  EXPECT_EQ(real::compare_quiet(ctx, read(ctx, dec, "-3"), read(ctx, dec, "2")),
            real::relation::less);
  EXPECT_EQ(ctx.flags(), 0u);
}

TEST(Api, ModeBindingsAreTheContexts) {
  real::context ctx;
  EXPECT_EQ(ctx.format(DFmode), &ieee_double_format);
  EXPECT_TRUE(ctx.bind(DFmode, &vax_g_format));
  EXPECT_EQ(ctx.format(DFmode), &vax_g_format);
  EXPECT_EQ(real_mode_format(DFmode), &ieee_double_format);
  EXPECT_FALSE(ctx.bind(VOIDmode, &vax_g_format));
}

}  // namespace
