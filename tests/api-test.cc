// The context API's own rules, beyond what the oracles cover: the far
// path of addition, what overflow gives in each kind of format and
// direction, spu_single's truncation, flushing formats, the tininess rules,
// integer conversions out of range, text that is no number, contexts of
// their own.
#include "real/api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/options.h"
#include "test-util.h"

namespace {

using real::rounding;

// Parses under the context's rounding direction and leaves whatever flags the text raises in it,
// so a test that wants an operation's flags alone must clear the context after its reads or use
// texts exact in the format. A refused text records a failure naming it, but the test runs on with
// v as from_text left it.
real::value read(real::context &ctx, const real_format *fmt, const char *text) {
  real::value v;
  EXPECT_TRUE(real::from_text(ctx, fmt, text, &v)) << text;
  return v;
}

// Packs a value's target image into one number for comparison with a hex constant. A one-word
// format gives its word; a longer one gives its first two, the more significant first, so 1.0 in
// binary64 is 0x3ff0000000000000. Words after the second are dropped: for double-double only the
// high double shows, and tests that need a wide format's low digits compare whole buffers instead.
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
  // Both magnitudes of b are far below half a unit of 1 in binary64: 1e-60 is about 2^-199, while
  // the spacing just under 1 is 2^-53. The sum can therefore only be 1 or a neighbour,
  // 0x3fefffffffffffff below or 0x3ff0000000000001 above, and the direction alone picks which.
  const real_format *d = &ieee_double_format;
  const struct {
    rounding dir;
    const char *b;
    // Chooses subtract over add. The last row reaches the same lower neighbour by adding a
    // negative b, so both ways of getting opposite signs are covered.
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
    // These reads already use the case's direction, and 1e-60 has no exact binary64 value, so
    // reading it raises inexact by itself. Without the clear that follows, the flag check below
    // would pass even if the addition reported nothing.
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
  // In float8_e4m3fn the steps near the top are 32 apart: 448, then 480, then 512. So 500 goes to
  // 512 to nearest, 449 goes up to 480, and both overflow to the NaN code 0x7f, while truncation
  // stops at 448, code 0x7e. For binary32 the sign matters too: -1e39 rounded upward moves towards
  // zero and stops at the largest finite magnitude, 0xff7fffff.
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
    // The overflow under test happens in the reading itself, so the flags are not cleared between
    // this line and their check.
    const real::value v = read(ctx, c.fmt, c.x);
    EXPECT_EQ(image(c.fmt, v), c.want) << c.fmt->name << " " << c.x;
    // 470 lies between 448 and 480, so truncating it lands on 448, a value in range; this row
    // checks the image only. The std::string makes this a comparison of characters, where
    // comparing c.x with the literal directly would compare addresses.
    if (std::string(c.x) != "470") {
      EXPECT_EQ(ctx.flags(), real::status_overflow | real::status_inexact)
          << c.fmt->name << " " << c.x;
    }
  }
}

// spu_single truncates in every direction, as its hardware does.
TEST(Api, SpuSingleTruncatesInEveryDirection) {
  // One third separates truncation from the other directions: its significand goes on 1010...
  // after the 24th bit, so rounding to nearest or upward would give 0x3eaaaaab, and only dropping
  // the rest gives 0x3eaaaaaa. None of the directions listed would truncate a positive quotient by
  // itself.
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
  // The text is 2^-126 - 2^-155. Subnormals in binary32 are 2^-149 apart, so it rounds up to
  // 2^-126, image 0x00800000, under either rule. Rounded to 24 bits with no exponent limit it is
  // also 2^-126, hence not tiny after rounding; the unrounded value is below 2^-126, hence tiny
  // before.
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
  // 2^-149 is the smallest binary32 subnormal. The returned value is ignored because only the
  // absence of underflow matters here: being tiny is not enough to raise it when nothing is lost.
  read(ctx, &ieee_single_format, "0x1p-149");
  EXPECT_EQ(ctx.flags(), 0u);
}

// VAX has no subnormals: a tiny result flushes to zero in every direction.
TEST(Api, FormatsWithoutSubnormalsFlush) {
  real::context ctx;
  // Upward is the telling direction for a positive value: rounding alone would lift 1e-40 to the
  // smallest positive number, so a zero here shows that flushing takes precedence.
  ctx.set_rounding(rounding::upward);
  const real::value v = read(ctx, &vax_f_format, "1e-40");
  EXPECT_TRUE(v.is_zero());
  EXPECT_EQ(ctx.flags(), real::status_underflow | real::status_inexact);
}

// Every text here is exact in binary64, so reading adds no flag and each check sees the
// conversion's alone. Flags accumulate in the one context, hence the clear after each expected
// flag.
TEST(Api, IntegerConversionsOutOfRange) {
  real::context ctx;
  const real_format *d = &ieee_double_format;
  // 9.3e18 exceeds 2^63 - 1, about 9.22e18. A signed conversion answers INT64_MIN for values too
  // large as well as too small, so the result cannot tell the sign of the overflow.
  EXPECT_EQ(real::to_int64(ctx, read(ctx, d, "9.3e18")), INT64_MIN);
  EXPECT_EQ(ctx.flags(), real::status_invalid);
  ctx.clear();
  // -2^63 is in range and converts exactly to the same number that marks a failure; only the flags
  // tell the two apart.
  EXPECT_EQ(real::to_int64(ctx, read(ctx, d, "-0x1p63")), INT64_MIN);
  EXPECT_EQ(ctx.flags(), 0u);
  EXPECT_EQ(real::to_uint64(ctx, read(ctx, d, "-1")), UINT64_MAX);
  EXPECT_EQ(ctx.flags(), real::status_invalid);
  ctx.clear();
  // The direction is applied before the range is judged: -0.75 truncates to zero, which an
  // unsigned result can hold, so it is merely inexact. To nearest it would become -1, out of range
  // like the case above.
  ctx.set_rounding(rounding::toward_zero);
  EXPECT_EQ(real::to_uint64(ctx, read(ctx, d, "-0.75")), 0u);
  EXPECT_EQ(ctx.flags(), real::status_inexact);
  ctx.clear();
  // The largest double below 2^64 is 2^64 - 2^11, which is 0xfffffffffffff800. No clear follows,
  // so the check after the NaN, which wants invalid alone, also shows that this conversion raised
  // no inexact.
  EXPECT_EQ(real::to_uint64(ctx, read(ctx, d, "0x1.fffffffffffffp63")),
            0xfffffffffffff800u);
  EXPECT_EQ(real::to_int64(ctx, read(ctx, d, "nan")), INT64_MIN);
  EXPECT_EQ(ctx.flags(), real::status_invalid);
  ctx.clear();
  EXPECT_EQ(real::to_int64(ctx, read(ctx, d, "-0x1p64")), INT64_MIN);
  EXPECT_EQ(ctx.flags(), real::status_invalid);
}

// Decimal text just past the largest value rounds to an infinity with
// overflow and inexact, as Python's decimal module rounds it.
TEST(Api, DecimalTextPastTheLargestValueOverflows) {
  // Each text carries more nines than its format holds, so rounding to nearest carries out of the
  // top digit. In decimal_single, with seven digits, 9.9999999e96 becomes 10.000000e96, past the
  // largest value 9.999999e96. make_pair turns the literals into const char pointers, which gives
  // the list one element type though their lengths differ.
  for (const auto &c :
       {std::make_pair(&decimal_single_format, "9.9999999e96"),
        std::make_pair(&decimal_double_format, "9.99999999999999999e384"),
        std::make_pair(&decimal_quad_format,
                       "-9.99999999999999999999999999999999999e6144")}) {
    real::context ctx;
    const real::value v = read(ctx, c.first, c.second);
    EXPECT_TRUE(v.is_inf()) << c.second;
    EXPECT_EQ(ctx.flags(), real::status_overflow | real::status_inexact)
        << c.second;
  }
}

// The NaN an extremum of two NaNs gives: the first, quiet, its payload
// kept; invalid when either signals.
TEST(Api, ExtremaOfTwoNaNsGiveTheFirstQuiet) {
  const real_format *s = &ieee_single_format;
  // Builds a NaN from its bits, since text here gives no control over the payload. In binary32 bit
  // 22 marks a quiet NaN: 0x7fc00001 is quiet with payload 1, and 0x7f800002 is signalling with
  // payload 2.
  const auto nan = [&](real::context &ctx, long bits) {
    const long buf[REAL_MAX_IMAGE_WORDS] = {bits};
    return real::from_image(ctx, s, buf);
  };
  real::context ctx;
  const real::value q1 = nan(ctx, 0x7fc00001), q2 = nan(ctx, 0x7fc00002),
                    s2 = nan(ctx, 0x7f800002);
  // The rest of the test depends on from_image having kept the NaN signalling; had it been quieted
  // on the way in, the invalid checks below would have nothing to detect.
  ASSERT_TRUE(s2.is_signalling());
  EXPECT_EQ(image(s, real::minimum_number(ctx, s, q1, q2)), 0x7fc00001u);
  EXPECT_EQ(ctx.flags(), 0u);
  // The signalling operand is the second one, yet the first is returned: signalling decides the
  // flag, not which NaN is chosen.
  EXPECT_EQ(image(s, real::maximum_number(ctx, s, q1, s2)), 0x7fc00001u);
  EXPECT_EQ(ctx.flags(), real::status_invalid);
  ctx.clear();
  // With the operands swapped the signalling NaN is the first, so it is the one returned, with its
  // quiet bit set: 0x7f800002 becomes 0x7fc00002, payload 2 kept.
  EXPECT_EQ(image(s, real::maximum_number(ctx, s, s2, q1)), 0x7fc00002u);
  EXPECT_EQ(ctx.flags(), real::status_invalid);
}

TEST(Api, TextThatIsNoNumberIsRefused) {
  real::context ctx;
  // Starts v at a known number, 2, so that the check after the loop can show that a refused text
  // leaves the output untouched. One refusal that wrote to v would be enough to change the image.
  real::value v = read(ctx, &ieee_double_format, "2");
  // Each text breaks off or goes wrong at a different point: no digits at all, an exponent without
  // digits or without a number before it, a prefix with nothing after it, a stray character, an
  // unclosed NaN payload, an incomplete word. A valid beginning such as 1.5 in 1.5x must not be
  // accepted.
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
  // Conversion is an operation, unlike reading, so here the signalling NaN raises invalid and
  // comes out quiet.
  const real::value q = real::convert(ctx, &ieee_single_format, v);
  EXPECT_TRUE(q.is_nan() && !q.is_signalling());
  EXPECT_EQ(ctx.flags(), real::status_invalid);
}

// Texts of ten million digits whose written exponents bring them back into
// range (a hundred thousand for the binary formats, whose reading takes
// longer): exact values read exactly (a decimal one with the exponent
// nearest the text's, as a short text of the same value gives it), and a
// digit far down still decides the direction.
TEST(Api, VeryLongTextsWithHugeExponents) {
  // The expected value of one is written with all the digits a decimal format holds. The long text
  // for one has an exponent far below what the format can pair with that value, so the nearest is
  // the smallest it can use: seven digits in decimal_single, 1.000000. Since images are compared,
  // a plain 1, equal in value but with another exponent, would not match.
  const struct {
    const real_format *fmt;
    size_t zeros;
    const char *one, *next_up;
  } formats[] = {
      {&decimal_single_format, 10000000, "1.000000", "1.000001"},
      {&decimal_double_format, 10000000, "1.000000000000000",
       "1.000000000000001"},
      {&decimal_quad_format, 10000000, "1.000000000000000000000000000000000",
       "1.000000000000000000000000000000001"},
      {&ieee_double_format, 100000, "1", "0x1.0000000000001p0"},
      {&real_internal_format, 100000, "1",
       "0x0.8000000000000000000000000000000000000004p1"},
  };
  for (const auto &f : formats) {
    const std::string zeros(f.zeros, '0'), n = std::to_string(f.zeros),
                                           n1 = std::to_string(f.zeros + 1);
    // With three zeros instead of millions the texts would be 1000e-3, which is 1, then 0.00015e4,
    // which is 1.5, and 10001e-4, which is 1.0001. The exponent offsets n and n1 must follow the
    // number of zeros exactly, or the values drift by powers of ten.
    const std::string one = "1" + zeros + "e-" + n;
    const std::string three_halves = "0." + zeros + "15e" + n1;
    const std::string above_one = "1" + zeros + "1e-" + n1;
    real::context ctx;
    const real::value want_one = read(ctx, f.fmt, f.one),
                      want_three_halves = read(ctx, f.fmt, "1.5"),
                      want_next = read(ctx, f.fmt, f.next_up);
    // The short texts must be exact in their format, otherwise they are no fair standard for the
    // long ones. Stopping here also means that a flag seen later came from a long text.
    ASSERT_EQ(ctx.flags(), 0u) << f.fmt->name;
    // Whole buffers are compared because image() would lose everything after the second word,
    // including the last digit that separates 1 from its upper neighbour in decimal_quad. Both
    // arrays start at zero and are filled for the same format, so words the format does not use
    // compare equal.
    long a[REAL_MAX_IMAGE_WORDS] = {}, b[REAL_MAX_IMAGE_WORDS] = {};
    const auto same_image = [&](const real::value &x, const real::value &y) {
      real_to_target_fmt(a, &x.record(), f.fmt);
      real_to_target_fmt(b, &y.record(), f.fmt);
      return std::equal(a, a + REAL_MAX_IMAGE_WORDS, b);
    };
    EXPECT_TRUE(same_image(read(ctx, f.fmt, one.c_str()), want_one))
        << f.fmt->name;
    EXPECT_TRUE(
        same_image(read(ctx, f.fmt, three_halves.c_str()), want_three_halves))
        << f.fmt->name;
    EXPECT_EQ(ctx.flags(), 0u) << f.fmt->name;
    // The value is 1 + 10^-(zeros + 1), far too close to 1 for nearest rounding to move, so the
    // result equals the exact case and inexact is the only trace of the last digit.
    EXPECT_TRUE(same_image(read(ctx, f.fmt, above_one.c_str()), want_one))
        << f.fmt->name;
    EXPECT_EQ(ctx.flags(), real::status_inexact) << f.fmt->name;
    // The same text now has to round to the next value above 1. A reader that cut the digits off
    // after some length would still give 1 here.
    ctx.set_rounding(rounding::upward);
    EXPECT_TRUE(same_image(read(ctx, f.fmt, above_one.c_str()), want_next))
        << f.fmt->name;
  }
}

// real_internal, the record's own range: text, products and quotients past
// either end overflow or flush (it has no subnormals) with their flags in
// every direction, as every other format does; its least normal value is
// exact however it is written.
TEST(Api, RealInternalAtItsRangeLimits) {
  const real_format *f = &real_internal_format;
  // This string and the next must outlive the table below, which keeps only their c_str pointers.
  const std::string largest =
      "0x0.fffffffffffffffffffffffffffffffffffffffcp33554431";
  const std::string least = "-" + largest;
  const real::status overflow = real::status_overflow | real::status_inexact,
                     underflow = real::status_underflow | real::status_inexact;
  // The least normal magnitude is 0x0.8p-33554431, which is the same as 0x1p-33554432, so halving
  // it underflows to zero even upward. At the other end 0x1p33554430 is 0x0.8p33554431, still in
  // range, and doubling it gives an exponent one too high. An empty op means that reading a is the
  // whole case.
  const struct {
    const char *a, *op, *b;
    rounding dir;
    const char *want;
    real::status flags;
  } cases[] = {
      {"0x1p40000000", "", "", rounding::ties_to_even, "inf", overflow},
      {"0x1p33554431", "", "", rounding::upward, "inf", overflow},
      {"1e10100891", "", "", rounding::toward_zero, largest.c_str(), overflow},
      {"-1e10100891", "", "", rounding::upward, least.c_str(), overflow},
      {"0x1p-33554432", "", "", rounding::ties_to_even, "0x0.8p-33554431", 0},
      {"0x1p-40000000", "", "", rounding::upward, "0", underflow},
      {"-0x1p-40000000", "", "", rounding::downward, "-0", underflow},
      {"0x1p33554430", "*", "2", rounding::ties_to_even, "inf", overflow},
      {"0x1p33554430", "*", "2", rounding::downward, largest.c_str(), overflow},
      {"0x1p33554430", "/", "0.5", rounding::ties_to_away, "inf", overflow},
      {"0x1p-33554432", "*", "0.5", rounding::upward, "0", underflow},
      {"0x1p-33554432", "/", "2", rounding::upward, "0", underflow},
      {"0x1p-33554432", "/", "2", rounding::ties_to_even, "0", underflow},
  };
  for (const auto &c : cases) {
    real::context ctx;
    ctx.set_rounding(c.dir);
    real::value r = read(ctx, f, c.a);
    // The first character of an empty op is the terminating null, so text-only cases skip the
    // arithmetic. Flags are not cleared after the operands are read; operands of the arithmetic
    // cases must therefore be exact and in range.
    if (*c.op) {
      const real::value b = read(ctx, f, c.b);
      r = *c.op == '*' ? real::multiply(ctx, f, r, b)
                       : real::divide(ctx, f, r, b);
    }
    const std::string what = std::string(c.a) + " " + c.op + " " + c.b +
                             " direction " +
                             std::to_string(static_cast<int>(c.dir));
    // The expected text is read in a context of its own, so neither its flags nor the case's
    // direction can mix with what is being checked.
    real::context exact;
    const real::value want = read(exact, f, c.want);
    long a[REAL_MAX_IMAGE_WORDS] = {}, b[REAL_MAX_IMAGE_WORDS] = {};
    real_to_target_fmt(a, &r.record(), f);
    real_to_target_fmt(b, &want.record(), f);
    // Six words are compared instead of using image(), which would show only the leading 64 bits
    // and miss a wrong low digit in the largest value.
    EXPECT_TRUE(std::equal(a, a + 6, b)) << what;
    EXPECT_EQ(ctx.flags(), c.flags) << what;
  }
}

// Double-double past its largest pair (0x1.fffffffffffff7ffffffffffff8p+1023,
// the high double's largest value and a low double half a unit of it
// short): an infinity with overflow to nearest, away and up, the largest
// pair toward zero and down; never exact.
TEST(Api, DoubleDoublePastItsLargestPairOverflows) {
  const uint64_t inf = 0x7ff0000000000000u, max = 0x7fefffffffffffffu;
  // All four texts lie above the largest pair but below 2^1024. The third is exactly halfway
  // between the largest double and 2^1024, the first value the low double can no longer bring back
  // into range.
  for (const char *x :
       {"0x1.ffffffffffffffffffffffffffp+1023", "1.7976931348623159e308",
        "0x1.fffffffffffff8p+1023", "0x1.ffffffffffffffcp+1023"}) {
    for (rounding dir :
         {rounding::ties_to_even, rounding::ties_to_away, rounding::upward,
          rounding::toward_zero, rounding::downward}) {
      real::context ctx;
      ctx.set_rounding(dir);
      const real::value v = read(ctx, &ibm_extended_format, x);
      // Every text is positive, so downward and toward zero agree. image() returns the high double
      // alone; for the largest pair that is the largest double, and the low double is not examined
      // here.
      const bool to_max =
          dir == rounding::toward_zero || dir == rounding::downward;
      EXPECT_EQ(image(&ibm_extended_format, v), to_max ? max : inf)
          << x << " " << static_cast<int>(dir);
      EXPECT_EQ(ctx.flags(), real::status_overflow | real::status_inexact)
          << x << " " << static_cast<int>(dir);
    }
  }
  // The product that lands there too.
  real::context ctx;
  // The exact product is the first text of the loop above, so the arithmetic path is held to the
  // same limit as the reading path.
  const real::value p = real::multiply(
      ctx, &ibm_extended_format, read(ctx, &ibm_extended_format, "0x1p1023"),
      read(ctx, &ibm_extended_format, "0x1.ffffffffffffffffffffffffffp0"));
  EXPECT_TRUE(p.is_inf());
  EXPECT_EQ(ctx.flags(), real::status_overflow | real::status_inexact);
}

// An exact zero from opposite signs is -0 only downward.
TEST(Api, CancellationSign) {
  for (rounding dir : {rounding::ties_to_even, rounding::downward}) {
    real::context ctx;
    ctx.set_rounding(dir);
    const real::value x = read(ctx, &ieee_double_format, "1.5");
    // The operands are identical, so the difference is exactly zero and only the direction can
    // decide its sign.
    const real::value r = real::subtract(ctx, &ieee_double_format, x, x);
    EXPECT_TRUE(r.is_zero());
    EXPECT_EQ(r.is_negative(), dir == rounding::downward);
  }
}

// Two contexts on two threads fold for two targets at once.
TEST(Api, ContextsAreIndependentAcrossThreads) {
  // Each thread writes only the element of its own index and the arrays are read after both joins,
  // so no lock is needed.
  uint64_t results[2] = {};
  real::status flags[2] = {};
  auto fold = [&](int i) {
    real::context ctx;
    // Opposite directions make any sharing visible. One tenth is inexact in binary32, so both the
    // reading and the thousand additions lean down in one thread and up in the other; a direction
    // leaking between the contexts would disturb one of the sums.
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
  // Images of positive binary32 numbers sort in the same order as the numbers, so comparing them
  // as integers is enough.
  EXPECT_LT(results[0], results[1]);
  EXPECT_EQ(flags[0], real::status_inexact);
  EXPECT_EQ(flags[1], real::status_inexact);
}

// Ordered comparisons with a NaN are invalid; quiet ones only for a
// signalling NaN.  -0 equals +0, in decimal formats too.
TEST(Api, Comparisons) {
  real::context ctx;
  const real_format *d = &ieee_double_format, *dec = &decimal_double_format;
  // Reading the signalling NaN raises nothing, which the first flag check below relies on: it
  // expects zero after these reads and one quiet comparison.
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
  // From here on no comparison may raise a flag, so they share the one check at the end.
  EXPECT_EQ(real::compare_signalling(ctx, zero, minus_zero),
            real::relation::equal);
  EXPECT_EQ(real::compare_signalling(ctx, zero, one), real::relation::less);
  // 2.50 and 2.5 have different exponents and so different images, but comparison goes by value.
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
  // Binding replaces the format for this context only: the context now answers with the VAX format
  // while the process-wide table, asked just below, still gives the IEEE one.
  EXPECT_TRUE(ctx.bind(DFmode, &vax_g_format));
  EXPECT_EQ(ctx.format(DFmode), &vax_g_format);
  EXPECT_EQ(real_mode_format(DFmode), &ieee_double_format);
  // VOIDmode is no floating-point mode, so the binding is refused and reported through the return
  // value.
  EXPECT_FALSE(ctx.bind(VOIDmode, &vax_g_format));
}

// The image functions follow the context's word order and decimal encoding,
// whatever global_options says, and leave global_options alone.  Each case
// is one value's buffer under both word orders (for a decimal format, the
// least-significant-first buffer of each encoding).
TEST(Api, ImagesFollowTheContextsLayout) {
  using real::decimal_encoding;
  using real::word_order;
  // These options belong to the whole process and the loop below changes them, so they are kept
  // here and put back at the end; later tests in the same run would otherwise inherit the last
  // layout.
  const int saved_flags = global_options.x_target_flags;
  const int saved_dpd = global_options.x_flag_decimal_dpd;
  // As an example of the encodings, decimal_double 1.5 is the integer 15 with exponent -1. In bid
  // the low word holds 15 as binary, 0xf, and the biased exponent 397 gives 0x31a00000 in the high
  // word; in dpd the digits 1 and 5 show as 0x15.
  struct Case {
    const real_format *fmt;
    const char *text;
    decimal_encoding encoding;
    // Both orders are written out because one is not always the other reversed: the 96-bit Intel
    // format places its padding differently, and double-double swaps words only within each
    // double. The list's length also says how many words are checked.
    std::vector<uint32_t> msw_first, lsw_first;
  } cases[] = {
      {&ieee_quad_format,
       "1.5",
       decimal_encoding::bid,
       {0x3fff8000, 0, 0, 0},
       {0, 0, 0, 0x3fff8000}},
      // The pair 1 + 2^-60: each double ordered as a double is.
      {&ibm_extended_format,
       "0x1.000000000000001p0",
       decimal_encoding::bid,
       {0x3ff00000, 0, 0x3c300000, 0},
       {0, 0x3ff00000, 0, 0x3c300000}},
      {&ieee_double_format,
       "-2",
       decimal_encoding::bid,
       {0xc0000000, 0},
       {0, 0xc0000000}},
      {&ieee_extended_intel_96_format,
       "1",
       decimal_encoding::bid,
       {0x3fff8000, 0, 0},
       {0, 0x80000000, 0x3fff}},
      // The VAX option puts the sign-and-exponent word second.
      {&vax_d_format, "1", decimal_encoding::bid, {0, 0x4080}, {0x4080, 0}},
      {&decimal_double_format,
       "1.5",
       decimal_encoding::bid,
       {0x31a00000, 0xf},
       {0xf, 0x31a00000}},
      {&decimal_double_format,
       "1.5",
       decimal_encoding::dpd,
       {0x22340000, 0x15},
       {0x15, 0x22340000}},
      {&decimal_quad_format,
       "0.1",
       decimal_encoding::dpd,
       {0x2207c000, 0, 0, 1},
       {1, 0, 0, 0x2207c000}},
      {&decimal_single_format,
       "1",
       decimal_encoding::dpd,
       {0x22500001},
       {0x22500001}},
      {&decimal_single_format,
       "1",
       decimal_encoding::bid,
       {0x32800001},
       {0x32800001}},
  };
  // Every global layout: the context's own decides.
  for (int global = 0; global < 4; global++) {
    // The two low bits of the counter stand for the two options, word order in bit 0 and decimal
    // encoding in bit 1, so four rounds cover every combination.
    set_word_order_option(global & 1);
    global_options.x_flag_decimal_dpd = global >> 1;
    for (const Case &c : cases) {
      for (word_order order : {word_order::most_significant_first,
                               word_order::least_significant_first}) {
        const bool msw = order == word_order::most_significant_first;
        SCOPED_TRACE(std::string(c.fmt->name) + " " + c.text + " global " +
                     std::to_string(global) + (msw ? " msw" : " lsw") +
                     (c.encoding == decimal_encoding::dpd ? " dpd" : " bid"));
        // A new context starts with the global layout of this round, and the two setters then
        // override it. Setting both each time is what makes the expected words independent of the
        // global options.
        real::context ctx;
        ctx.set_word_order(order);
        ctx.set_decimal_encoding(c.encoding);
        const real::value v = read(ctx, c.fmt, c.text);
        long buf[REAL_MAX_IMAGE_WORDS] = {};
        real::to_image(ctx, c.fmt, v, buf);
        const std::vector<uint32_t> &want = msw ? c.msw_first : c.lsw_first;
        for (size_t i = 0; i < want.size(); i++)
          EXPECT_EQ(image_word(buf[i]), want[i]) << "word " << i;
        // The buffer is read back under the same context. Had writing and reading used different
        // layouts, the words would be taken in the wrong places and the value would not compare
        // equal.
        const real::value back = real::from_image(ctx, c.fmt, buf);
        EXPECT_EQ(real::compare_quiet(ctx, back, v), real::relation::equal);
        // Checked after both directions of conversion, so a function that switched the global
        // options for its own use and did not restore them would be caught.
        EXPECT_EQ(global_options.x_target_flags & MASK_WORD_ORDER,
                  (global & 1) ? MASK_WORD_ORDER : 0);
        EXPECT_EQ(global_options.x_flag_decimal_dpd, global >> 1);
      }
    }
  }
  // A context takes the process's layout when it is made.
  set_word_order_option(false);
  global_options.x_flag_decimal_dpd = 1;
  real::context made;
  // The context was made after the options changed and no setter was called on it, so what it
  // reports can only come from the global options at that moment.
  EXPECT_EQ(made.word_order(), word_order::least_significant_first);
  EXPECT_EQ(made.decimal_encoding(), decimal_encoding::dpd);
  // Restores the whole flag word, which also undoes set_word_order_option. The context made
  // afterwards confirms that the saved layout is the one new contexts pick up again.
  global_options.x_target_flags = saved_flags;
  global_options.x_flag_decimal_dpd = saved_dpd;
  real::context restored;
  EXPECT_EQ(restored.word_order(), (saved_flags & MASK_WORD_ORDER)
                                       ? word_order::most_significant_first
                                       : word_order::least_significant_first);
}

}  // namespace

// The IEEE operations beyond the four, by their edge cases: each result
// (read from exact text in its format; "*" where only the flags matter)
// and the flags it raises, binary on the kernels and decimal in the
// decimal module.
TEST(Api, OtherOperationsRoundAndRaise) {
  const real::status none = 0, inexact = real::status_inexact,
                     invalid = real::status_invalid,
                     overflow = real::status_overflow | inexact,
                     underflow = real::status_underflow | inexact,
                     by_zero = real::status_division_by_zero;
  // Many rows come in pairs that differ in one thing. The square root of 2 gives neighbouring
  // values upward and downward. remainder(5, 3) takes the nearest quotient, 2, and gives -1, while
  // fmod truncates it to 1 and gives 2. Stepping above the largest double overflows in nextafter
  // but raises nothing in nextup.
  const struct {
    const char *fmt, *op;
    // For example, 1.25 quantized to tenths is a tie: to even gives 1.2, away from zero 1.3. The
    // fma of 2^-600 with itself is 2^-1200, far below the smallest subnormal, yet upward still
    // gives 2^-1074.
    rounding dir;
    // Operands an operation does not take are empty strings; the loop passes nothing for them but
    // a default value that the operation never receives.
    const char *a, *b, *c;
    // The exponent for scalbn, and zero in the other rows. Scaling 0x1.0000000000001p-1022 by -1
    // loses its last bit and underflows, while 0x1p-1022 becomes a subnormal exactly and raises
    // nothing.
    long n;
    // Texts must be exact in the format, and for decimal formats the written exponent counts: 1.0
    // and 1.00 are different expectations.
    const char *want;
    real::status flags;
  } cases[] = {
      {"ieee_double", "sqrt", rounding::upward, "2", "", "", 0,
       "0x1.6a09e667f3bcdp0", inexact},
      {"ieee_double", "sqrt", rounding::downward, "2", "", "", 0,
       "0x1.6a09e667f3bccp0", inexact},
      {"ieee_double", "sqrt", rounding::toward_zero, "-0", "", "", 0, "-0",
       none},
      {"ieee_double", "sqrt", rounding::upward, "-1", "", "", 0, "nan",
       invalid},
      {"ieee_double", "sqrt", rounding::upward, "-inf", "", "", 0, "nan",
       invalid},
      {"float4_e2m1fn", "sqrt", rounding::ties_to_even, "-1", "", "", 0, "*",
       invalid},
      {"float4_e2m1fn", "sqrt", rounding::upward, "3", "", "", 0, "2", inexact},
      {"ieee_double", "fma", rounding::downward, "1", "1", "-1", 0, "-0", none},
      {"ieee_double", "fma", rounding::ties_to_even, "1", "1", "-1", 0, "0",
       none},
      {"ieee_double", "fma", rounding::toward_zero, "0x1p1023", "2", "0", 0,
       "0x1.fffffffffffffp1023", overflow},
      {"ieee_double", "fma", rounding::ties_to_away, "0x1p1023", "2", "0", 0,
       "inf", overflow},
      {"ieee_double", "fma", rounding::upward, "0x1p-600", "0x1p-600", "0", 0,
       "0x1p-1074", underflow},
      {"ieee_double", "fma", rounding::downward, "1", "1", "-0x1p-80", 0,
       "0x1.fffffffffffffp-1", inexact},
      {"ieee_double", "fma", rounding::ties_to_even, "0", "inf", "nan", 0,
       "nan", invalid},
      {"ieee_double", "fma", rounding::ties_to_even, "inf", "1", "-inf", 0,
       "nan", invalid},
      {"ieee_double", "fma", rounding::ties_to_even, "1", "1", "snan", 0, "nan",
       invalid},
      {"ieee_double", "remainder", rounding::upward, "5", "3", "", 0, "-1",
       none},
      {"ieee_double", "fmod", rounding::upward, "5", "3", "", 0, "2", none},
      {"ieee_double", "remainder", rounding::downward, "-3", "3", "", 0, "-0",
       none},
      {"ieee_double", "fmod", rounding::ties_to_even, "1", "0", "", 0, "nan",
       invalid},
      {"ieee_double", "fmod", rounding::ties_to_even, "inf", "2", "", 0, "nan",
       invalid},
      {"ieee_double", "scalbn", rounding::upward, "1", "", "", 1L << 30, "inf",
       overflow},
      {"ieee_double", "scalbn", rounding::toward_zero, "-1", "", "", 1L << 30,
       "-0x1.fffffffffffffp1023", overflow},
      {"ieee_double", "scalbn", rounding::upward, "1", "", "", -(1L << 30),
       "0x1p-1074", underflow},
      {"ieee_double", "scalbn", rounding::ties_to_even, "1", "", "",
       -(1L << 30), "0", underflow},
      {"ieee_double", "scalbn", rounding::downward, "-1", "", "", -(1L << 30),
       "-0x1p-1074", underflow},
      {"ieee_double", "scalbn", rounding::upward, "0x1.0000000000001p-1022", "",
       "", -1, "0x0.8000000000001p-1022", underflow},
      {"ieee_double", "scalbn", rounding::upward, "0x1p-1022", "", "", -1,
       "0x1p-1023", none},
      {"ieee_double", "logb", rounding::ties_to_even, "-0", "", "", 0, "-inf",
       by_zero},
      {"ieee_double", "logb", rounding::ties_to_even, "0x1p-1074", "", "", 0,
       "-1074", none},
      {"ieee_double", "logb", rounding::ties_to_even, "-inf", "", "", 0, "inf",
       none},
      {"ieee_double", "nextafter", rounding::ties_to_even,
       "0x1.fffffffffffffp1023", "inf", "", 0, "inf", overflow},
      {"ieee_double", "nextafter", rounding::ties_to_even, "0x1p-1022", "0", "",
       0, "0x0.fffffffffffffp-1022", underflow},
      {"ieee_double", "nextafter", rounding::ties_to_even, "-0x1p-1074", "1",
       "", 0, "-0", underflow},
      {"ieee_double", "nextafter", rounding::ties_to_even, "1", "2", "", 0,
       "0x1.0000000000001p0", none},
      {"ieee_double", "nextafter", rounding::ties_to_even, "2", "2", "", 0, "2",
       none},
      {"ieee_double", "nextafter", rounding::ties_to_even, "1", "snan", "", 0,
       "nan", invalid},
      {"ieee_double", "nextup", rounding::ties_to_even, "-0x1p-1074", "", "", 0,
       "-0", none},
      {"ieee_double", "nextup", rounding::ties_to_even,
       "0x1.fffffffffffffp1023", "", "", 0, "inf", none},
      {"ieee_double", "nextdown", rounding::ties_to_even, "snan", "", "", 0,
       "nan", invalid},
      {"ieee_double", "minimum", rounding::ties_to_even, "1", "nan", "", 0,
       "nan", none},
      {"ieee_double", "minimum", rounding::ties_to_even, "0", "-0", "", 0, "-0",
       none},
      {"ieee_double", "maximum", rounding::ties_to_even, "-0", "0", "", 0, "0",
       none},
      {"ieee_double", "minimum_number", rounding::ties_to_even, "nan", "1", "",
       0, "1", none},
      {"ieee_double", "maximum_number", rounding::ties_to_even, "snan", "1", "",
       0, "1", invalid},
      {"ieee_double", "fmin", rounding::ties_to_even, "snan", "1", "", 0, "nan",
       invalid},
      {"ieee_double", "fmax", rounding::ties_to_even, "nan", "-1", "", 0, "-1",
       none},
      {"decimal_double", "sqrt", rounding::upward, "2", "", "", 0,
       "1.414213562373096", inexact},
      {"decimal_double", "sqrt", rounding::downward, "2", "", "", 0,
       "1.414213562373095", inexact},
      {"decimal_double", "sqrt", rounding::ties_to_even, "-1", "", "", 0, "nan",
       invalid},
      {"decimal_double", "fma", rounding::downward, "1", "1", "-1", 0, "-0",
       none},
      {"decimal_double", "fma", rounding::toward_zero, "9e384", "10", "0", 0,
       "9.999999999999999e384", overflow},
      {"decimal_double", "fma", rounding::ties_to_even, "0", "inf", "nan", 0,
       "nan", invalid},
      {"decimal_double", "quantize", rounding::ties_to_even, "1.25", "0.1", "",
       0, "1.2", inexact},
      {"decimal_double", "quantize", rounding::ties_to_away, "1.25", "0.1", "",
       0, "1.3", inexact},
      {"decimal_double", "quantize", rounding::downward, "-1.21", "0.1", "", 0,
       "-1.3", inexact},
      {"decimal_double", "quantize", rounding::toward_zero, "1", "inf", "", 0,
       "nan", invalid},
      {"decimal_double", "scalbn", rounding::upward, "1", "", "", 400, "inf",
       overflow},
      {"decimal_double", "scalbn", rounding::toward_zero, "1", "", "", 400,
       "9.999999999999999e384", overflow},
      {"decimal_double", "logb", rounding::ties_to_even, "0", "", "", 0, "-inf",
       by_zero},
      {"decimal_double", "remainder", rounding::ties_to_even, "5", "3", "", 0,
       "-1", none},
      {"decimal_double", "nextup", rounding::ties_to_even, "1", "", "", 0,
       "1.000000000000001", none},
      {"decimal_double", "maximum_number", rounding::ties_to_even, "nan", "2",
       "", 0, "2", none},
      {"ieee_double", "quantize", rounding::ties_to_even, "1", "1", "", 0,
       "nan", invalid},
      // The second operand's signalling counts too.
      {"ieee_single", "nextafter", rounding::ties_to_even, "nan", "snan", "", 0,
       "nan", invalid},
      // Equal decimal values, members of one cohort: the first operand, its
      // exponent kept (the image tells).
      {"decimal_double", "maximum", rounding::ties_to_even, "1.0", "1.00", "",
       0, "1.0", none},
      {"decimal_double", "maximum", rounding::ties_to_even, "1.00", "1.0", "",
       0, "1.00", none},
      {"decimal_double", "minimum", rounding::ties_to_even, "1.0", "1.00", "",
       0, "1.0", none},
      {"decimal_double", "minimum", rounding::ties_to_even, "1.00", "1.0", "",
       0, "1.00", none},
      // real_internal at the ends of its range, the record's own.
      {"real_internal", "scalbn", rounding::ties_to_even, "0.75", "", "",
       33554431, "0x0.cp33554431", none},
      {"real_internal", "scalbn", rounding::ties_to_even, "1", "", "", 40000000,
       "inf", overflow},
      {"real_internal", "scalbn", rounding::toward_zero, "0x1p33554430", "", "",
       1000, "0x0.fffffffffffffffffffffffffffffffffffffffcp33554431", overflow},
      {"real_internal", "scalbn", rounding::upward, "0x1p-33554432", "", "", -1,
       "0", underflow},
  };
  for (const auto &c : cases) {
    const real_format *fmt = real::format_by_name(c.fmt);
    real::context ctx;
    // Operands are read before the case's direction is set and the flags are cleared afterwards,
    // so neither the direction nor the reading can influence what is attributed to the operation.
    const real::value a = read(ctx, fmt, c.a);
    const real::value b = *c.b ? read(ctx, fmt, c.b) : real::value();
    const real::value z = *c.c ? read(ctx, fmt, c.c) : real::value();
    ctx.clear();
    ctx.set_rounding(c.dir);
    const std::string op = c.op;
    // The last arm takes any name not matched above it, so a new operation needs its own arm
    // before quantize; otherwise its rows would run quantize.
    const real::value r =
        op == "sqrt"             ? real::sqrt(ctx, fmt, a)
        : op == "fma"            ? real::fma(ctx, fmt, a, b, z)
        : op == "remainder"      ? real::remainder(ctx, fmt, a, b)
        : op == "fmod"           ? real::fmod(ctx, fmt, a, b)
        : op == "scalbn"         ? real::scalbn(ctx, fmt, a, c.n)
        : op == "logb"           ? real::logb(ctx, fmt, a)
        : op == "nextafter"      ? real::nextafter(ctx, fmt, a, b)
        : op == "nextup"         ? real::nextup(ctx, fmt, a)
        : op == "nextdown"       ? real::nextdown(ctx, fmt, a)
        : op == "minimum"        ? real::minimum(ctx, fmt, a, b)
        : op == "maximum"        ? real::maximum(ctx, fmt, a, b)
        : op == "minimum_number" ? real::minimum_number(ctx, fmt, a, b)
        : op == "maximum_number" ? real::maximum_number(ctx, fmt, a, b)
        : op == "fmin"           ? real::fmin(ctx, fmt, a, b)
        : op == "fmax"           ? real::fmax(ctx, fmt, a, b)
                                 : real::quantize(ctx, fmt, a, b);
    const std::string what = std::string(c.fmt) + " " + c.op + "(" + c.a +
                             ", " + c.b + ", " + c.c + ", " +
                             std::to_string(c.n) + ") direction " +
                             std::to_string(static_cast<int>(c.dir));
    // The flags are checked before the result is considered, so rows marked with a star are still
    // tested for what they raise.
    EXPECT_EQ(ctx.flags(), c.flags) << what;
    if (std::string(c.want) == "*")
      continue;
    real::context exact;
    const real::value want = read(exact, fmt, c.want);
    // NaNs are judged by kind, leaving payload and sign open, but must be quiet even where an
    // operand signalled. Other results are compared by image, which tells -0 from 0 and one
    // decimal exponent from another, differences that a comparison of values would hide.
    if (want.is_nan())
      EXPECT_TRUE(r.is_nan() && !r.is_signalling()) << what;
    else
      EXPECT_EQ(image(fmt, r), image(fmt, want)) << what;
  }
}

// sameQuantum compares exponents, not values, and raises nothing.
TEST(Api, SameQuantum) {
  const real_format *d = real::format_by_name("decimal_double");
  real::context ctx;
  // 1.5 and 7.2 both have exponent -1, whereas 1.50 below has -2 and so fails to match 1.5
  // although they are equal.
  EXPECT_TRUE(real::same_quantum(d, read(ctx, d, "1.5"), read(ctx, d, "7.2")));
  EXPECT_FALSE(
      real::same_quantum(d, read(ctx, d, "1.50"), read(ctx, d, "1.5")));
  // Infinities match each other whatever their sign, and NaNs match whether quiet or signalling.
  EXPECT_TRUE(real::same_quantum(d, read(ctx, d, "inf"), read(ctx, d, "-inf")));
  EXPECT_TRUE(real::same_quantum(d, read(ctx, d, "nan"), read(ctx, d, "snan")));
  // The operands match, being the same text, but a binary format has no quantum to compare, so the
  // answer is false.
  EXPECT_FALSE(real::same_quantum(&ieee_double_format, read(ctx, d, "1"),
                                  read(ctx, d, "1")));
  // same_quantum takes no context and so has nowhere to raise a flag; the check also covers the
  // readings above, the signalling NaN among them.
  EXPECT_EQ(ctx.flags(), 0u);
}
