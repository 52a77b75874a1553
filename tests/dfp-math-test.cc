// The decimal math functions (decimal_real_math_rounded): exact decimal
// results at operands that are not dyadic in all five directions (the
// cases a Ziv loop cannot settle alone), midpoints, special operands, and
// Python's decimal module as oracle for exp, ln and log10 (rounded to
// nearest) and for integer powers in every direction (the exact power from
// fractions, rounded once by Python's correctly rounded division), from
// tests/data/gen_dfp_math_cases.py (fixed seed); and mpmath around the
// turning points and poles of sin, cos, tan, tgamma and lgamma, from
// tests/data/gen_dfp_math_turning_cases.py.  Results are compared as
// sign, coefficient and exponent (the cohort included) and the five flags
// bit for bit.
#include <gtest/gtest.h>
#include <mpfr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "real/api.h"
#include "real/math.h"
#include "real/plugin/dfp.h"
#include "tests/test-util.h"

namespace {

using real::math_function;
using real::rounding;

constexpr unsigned kSeed = 20261225;
constexpr int kCount = test_util::kSanitized ? 150 : 1500;

const rounding kDirections[] = {rounding::ties_to_even, rounding::ties_to_away,
                                rounding::toward_zero, rounding::upward,
                                rounding::downward};

const real_format *format_of(int w) {
  return w == 32   ? &decimal_single_format
         : w == 64 ? &decimal_double_format
                   : &decimal_quad_format;
}

rounding direction_of(const std::string &name) {
  if (name == "away")
    return rounding::ties_to_away;
  if (name == "zero")
    return rounding::toward_zero;
  if (name == "up")
    return rounding::upward;
  if (name == "down")
    return rounding::downward;
  return rounding::ties_to_even;
}

real_value decimal(const real_format *fmt, const char *text) {
  real::context ctx;
  real::value v;
  EXPECT_TRUE(real::from_text(ctx, fmt, text, &v)) << text;
  EXPECT_EQ(ctx.flags(), 0u) << text << " is not exact in the format";
  return v.record();
}

struct outcome {
  std::string text;
  real::status flags;
};

outcome evaluate(const real_format *fmt, math_function f, const char *x,
                 const char *y, long long n, rounding d) {
  const real_value a = decimal(fmt, x), b = decimal(fmt, y ? y : "0");
  real_value r;
  const real::status s = decimal_real_math_rounded(&r, fmt, f, &a, &b, n, d);
  return {test_util::decimal_result_text(r), s};
}

// Decimal values a Ziv loop over binary precisions can only bracket: the
// result is exact (no flag in any direction) and is the member of its
// cohort with the exponent nearest zero.
TEST(DfpMath, ExactDecimalResultsRaiseNothing) {
  struct exact_case {
    math_function f;
    const char *x, *y;
    long long n;
    const char *want;
  };
  const exact_case cases[] = {
      {math_function::exp10, "-3", nullptr, 0, "0:1:-3"},
      {math_function::exp10, "5", nullptr, 0, "0:100000:0"},
      {math_function::exp10m1, "-1", nullptr, 0, "1:9:-1"},
      {math_function::exp10m1, "2", nullptr, 0, "0:99:0"},
      {math_function::exp2, "-3", nullptr, 0, "0:125:-3"},
      {math_function::log10, "0.001", nullptr, 0, "1:3:0"},
      {math_function::log10p1, "-0.9", nullptr, 0, "1:1:0"},
      {math_function::log10p1, "99", nullptr, 0, "0:2:0"},
      {math_function::log2, "0.125", nullptr, 0, "1:3:0"},
      {math_function::pow, "0.01", "0.5", 0, "0:1:-1"},
      {math_function::pow, "0.1", "2", 0, "0:1:-2"},
      {math_function::pow, "-0.2", "3", 0, "1:8:-3"},
      {math_function::pow, "0.0016", "-0.25", 0, "0:5:0"},
      {math_function::powr, "0.01", "0.5", 0, "0:1:-1"},
      {math_function::powr, "2.25", "1.5", 0, "0:3375:-3"},
      {math_function::pown, "0.1", nullptr, 3, "0:1:-3"},
      {math_function::pown, "-0.5", nullptr, -2, "0:4:0"},
      {math_function::rootn, "0.001", nullptr, 3, "0:1:-1"},
      {math_function::rootn, "-0.00032", nullptr, 5, "1:2:-1"},
      {math_function::rootn, "0.0625", nullptr, -4, "0:2:0"},
      {math_function::compound, "0.1", nullptr, 2, "0:121:-2"},
      {math_function::compound, "-0.9", nullptr, -1, "0:10:0"},
      {math_function::hypot, "0.3", "0.4", 0, "0:5:-1"},
      {math_function::hypot, "-0.05", "0.12", 0, "0:13:-2"},
      {math_function::cbrt, "0.001", nullptr, 0, "0:1:-1"},
      {math_function::cbrt, "-0.027", nullptr, 0, "1:3:-1"},
      {math_function::rsqrt, "0.01", nullptr, 0, "0:10:0"},
      {math_function::rsqrt, "0.04", nullptr, 0, "0:5:0"},
      {math_function::atan2pi, "0.1", "-0.1", 0, "0:75:-2"},
      {math_function::atan2pi, "-0.3", "0.3", 0, "1:25:-2"},
  };
  for (int w : {32, 64, 128})
    for (const exact_case &c : cases)
      for (rounding d : kDirections) {
        const outcome got = evaluate(format_of(w), c.f, c.x, c.y, c.n, d);
        EXPECT_EQ(got.text, c.want)
            << real::math_function_name(c.f) << " (" << c.x << ", "
            << (c.y ? c.y : "") << c.n << ") decimal" << w << " direction "
            << static_cast<int>(d);
        EXPECT_EQ(got.flags, 0u) << c.x << " decimal" << w;
        // The same through the API's dispatch.
        real::context ctx;
        ctx.set_rounding(d);
        const real::value v = real::evaluate(
            ctx, format_of(w), c.f, real::value(decimal(format_of(w), c.x)),
            real::value(decimal(format_of(w), c.y ? c.y : "0")), c.n);
        EXPECT_EQ(test_util::decimal_result_text(v.record()), c.want)
            << c.x << " decimal" << w;
        EXPECT_EQ(ctx.flags(), 0u) << c.x << " decimal" << w;
      }
}

// decimal128 values closer to a rounding boundary than any binary precision
// the loop reaches (x^2 / 2y beside y, 1 beside a huge x, x^2 / 2 below 1,
// t^3 / 3 beside t, Euler's constant beside 1/x), which round by the side
// of the boundary they lie on; values just beside the largest finite value
// (10^6145 - 1, and just above it) overflow only where their rounding with
// an unbounded exponent passes it.  Expected
// images from exact rational bounds on the value (its series), rounded by
// Python's decimal (one rounding, every direction): even, away, zero, up,
// down; flags X inexact, O overflow and inexact.
TEST(DfpMath, ValuesBesideABoundaryRoundToTheirSide) {
  struct beside_case {
    math_function f;
    const char *x, *y;
    long long n;
    const char *want[5];
    const char *flags[5];
  };
  const char *const nine = "0:9999999999999999999999999999999999:6111";
  const beside_case cases[] = {
      {math_function::hypot,
       "85493509822479997639199078380E3028",
       "7E5070",
       0,
       {"0:7000000000000000000000000000000000:5037",
        "0:7000000000000000000000000000000000:5037",
        "0:7000000000000000000000000000000000:5037",
        "0:7000000000000000000000000000000001:5037",
        "0:7000000000000000000000000000000000:5037"},
       {"X", "X", "X", "X", "X"}},
      {math_function::compound,
       "8259867E5070",
       nullptr,
       1,
       {"0:8259867000000000000000000000000000:5043",
        "0:8259867000000000000000000000000000:5043",
        "0:8259867000000000000000000000000000:5043",
        "0:8259867000000000000000000000000001:5043",
        "0:8259867000000000000000000000000000:5043"},
       {"X", "X", "X", "X", "X"}},
      // Just above the largest finite value: overflow only upward (the
      // rounding with an unbounded exponent passes it only there).
      {math_function::compound,
       "9999999999999999999999999999999999E6111",
       nullptr,
       1,
       {nine, nine, nine, "inf:0", nine},
       {"X", "X", "X", "O", "X"}},
      {math_function::hypot,
       "1E-6000",
       "9999999999999999999999999999999999E6111",
       0,
       {nine, nine, nine, "inf:0", nine},
       {"X", "X", "X", "O", "X"}},
      {math_function::exp10m1,
       "6145",
       nullptr,
       0,
       {"inf:0", "inf:0", nine, "inf:0", nine},
       {"O", "O", "X", "O", "X"}},
      {math_function::cos,
       "1E-4799",
       nullptr,
       0,
       {"0:1000000000000000000000000000000000:-33",
        "0:1000000000000000000000000000000000:-33",
        "0:9999999999999999999999999999999999:-34",
        "0:1000000000000000000000000000000000:-33",
        "0:9999999999999999999999999999999999:-34"},
       {"X", "X", "X", "X", "X"}},
      {math_function::atan2,
       "-10597476652341E-4158",
       "5E-1511",
       0,
       {"1:2119495330468200000000000000000000:-2668",
        "1:2119495330468200000000000000000000:-2668",
        "1:2119495330468199999999999999999999:-2668",
        "1:2119495330468199999999999999999999:-2668",
        "1:2119495330468200000000000000000000:-2668"},
       {"X", "X", "X", "X", "X"}},
      {math_function::tgamma,
       "-40E-6137",
       nullptr,
       0,
       {"1:2500000000000000000000000000000000:6102",
        "1:2500000000000000000000000000000000:6102",
        "1:2500000000000000000000000000000000:6102",
        "1:2500000000000000000000000000000000:6102",
        "1:2500000000000000000000000000000001:6102"},
       {"X", "X", "X", "X", "X"}},
      {math_function::tgamma,
       "-1E-5573",
       nullptr,
       0,
       {"1:1000000000000000000000000000000000:5540",
        "1:1000000000000000000000000000000000:5540",
        "1:1000000000000000000000000000000000:5540",
        "1:1000000000000000000000000000000000:5540",
        "1:1000000000000000000000000000000001:5540"},
       {"X", "X", "X", "X", "X"}},
      {math_function::log10p1,
       "1E6000",
       nullptr,
       0,
       {"0:6000000000000000000000000000000000:-30",
        "0:6000000000000000000000000000000000:-30",
        "0:6000000000000000000000000000000000:-30",
        "0:6000000000000000000000000000000001:-30",
        "0:6000000000000000000000000000000000:-30"},
       {"X", "X", "X", "X", "X"}},
      {math_function::cosh,
       "3E-5000",
       nullptr,
       0,
       {"0:1000000000000000000000000000000000:-33",
        "0:1000000000000000000000000000000000:-33",
        "0:1000000000000000000000000000000000:-33",
        "0:1000000000000000000000000000000001:-33",
        "0:1000000000000000000000000000000000:-33"},
       {"X", "X", "X", "X", "X"}},
      {math_function::erfc,
       "7E-6100",
       nullptr,
       0,
       {"0:1000000000000000000000000000000000:-33",
        "0:1000000000000000000000000000000000:-33",
        "0:9999999999999999999999999999999999:-34",
        "0:1000000000000000000000000000000000:-33",
        "0:9999999999999999999999999999999999:-34"},
       {"X", "X", "X", "X", "X"}},
      {math_function::sin,
       "3E-4000",
       nullptr,
       0,
       {"0:3000000000000000000000000000000000:-4033",
        "0:3000000000000000000000000000000000:-4033",
        "0:2999999999999999999999999999999999:-4033",
        "0:3000000000000000000000000000000000:-4033",
        "0:2999999999999999999999999999999999:-4033"},
       {"X", "X", "X", "X", "X"}},
  };
  for (const beside_case &c : cases)
    for (int i = 0; i < 5; i++) {
      const real::status want =
          c.flags[i][0] == 'O' ? real::status_overflow | real::status_inexact
                               : real::status_inexact;
      const outcome got =
          evaluate(&decimal_quad_format, c.f, c.x, c.y, c.n, kDirections[i]);
      EXPECT_EQ(got.text, c.want[i]) << c.x << " direction " << i;
      EXPECT_EQ(got.flags, want) << c.x << " direction " << i;
    }
}

// A square with one digit more than the format, ending in 5: a tie in the
// nearest directions, which the exact test finds.
TEST(DfpMath, SquaresOnMidpointsTieByDirection) {
  struct midpoint_case {
    int width;
    const char *x;
    const char *even, *away, *zero, *up, *down;
  };
  const midpoint_case cases[] = {
      {32, "3.165", "0:1001722:-5", "0:1001723:-5", "0:1001722:-5",
       "0:1001723:-5", "0:1001722:-5"},
      {32, "-3.165", "0:1001722:-5", "0:1001723:-5", "0:1001722:-5",
       "0:1001723:-5", "0:1001722:-5"},
      {64, "3.16227765", "0:9999999935689522:-15", "0:9999999935689523:-15",
       "0:9999999935689522:-15", "0:9999999935689523:-15",
       "0:9999999935689522:-15"},
      {128, "1.23456789012345675", "0:1524157875323883578722756569120562:-33",
       "0:1524157875323883578722756569120563:-33",
       "0:1524157875323883578722756569120562:-33",
       "0:1524157875323883578722756569120563:-33",
       "0:1524157875323883578722756569120562:-33"},
  };
  for (const midpoint_case &c : cases) {
    const char *want[] = {c.even, c.away, c.zero, c.up, c.down};
    for (int i = 0; i < 5; i++)
      for (math_function f : {math_function::pow, math_function::pown}) {
        const outcome got =
            evaluate(format_of(c.width), f, c.x, "2", 2, kDirections[i]);
        EXPECT_EQ(got.text, want[i]) << c.x << " direction " << i;
        EXPECT_EQ(got.flags, real::status_inexact) << c.x;
      }
  }
}

// Tininess is that of the exact value: a square just below the smallest
// normal magnitude underflows even where it rounds up to that magnitude.
TEST(DfpMath, TininessBeforeRounding) {
  struct tiny_case {
    int width;
    const char *x;
    const char *normal, *subnormal;  // rounded up and down
  };
  const tiny_case cases[] = {
      {32, "3.162277E-48", "0:1000000:-101", "0:999999:-101"},
      {64, "3.162277660168379E-192", "0:1000000000000000:-398",
       "0:999999999999999:-398"},
  };
  for (const tiny_case &c : cases)
    for (rounding d : kDirections) {
      const bool up = d != rounding::toward_zero && d != rounding::downward;
      const outcome got =
          evaluate(format_of(c.width), math_function::pown, c.x, nullptr, 2, d);
      EXPECT_EQ(got.text, up ? c.normal : c.subnormal) << c.x;
      EXPECT_EQ(got.flags, real::status_underflow | real::status_inexact)
          << c.x;
    }
}

// Special operands and domain errors, which the dispatch normally decides
// first, follow C's rules here too; a quiet NaN keeps its payload.
TEST(DfpMath, SpecialOperandsFollowAnnexF) {
  struct special_case {
    math_function f;
    const char *x, *y;
    const char *want;
    real::status flags;
  };
  const special_case cases[] = {
      {math_function::log, "0", nullptr, "inf:1",
       real::status_division_by_zero},
      {math_function::log, "-1", nullptr, "nan", real::status_invalid},
      {math_function::log, "inf", nullptr, "inf:0", 0},
      {math_function::exp, "-inf", nullptr, "0:0:0", 0},
      {math_function::exp, "0", nullptr, "0:1:0", 0},
      {math_function::sin, "-0", nullptr, "1:0:0", 0},
      {math_function::sinpi, "-2", nullptr, "1:0:0", 0},
      {math_function::acos, "1.5", nullptr, "nan", real::status_invalid},
      {math_function::atanh, "-1", nullptr, "inf:1",
       real::status_division_by_zero},
      {math_function::pow, "1", "nan", "0:1:0", 0},
      {math_function::pow, "-8", "0.5", "nan", real::status_invalid},
      {math_function::pow, "0", "-3", "inf:0", real::status_division_by_zero},
      {math_function::hypot, "-inf", "nan", "inf:0", 0},
      {math_function::rsqrt, "-0", nullptr, "inf:1",
       real::status_division_by_zero},
      {math_function::tgamma, "-3", nullptr, "nan", real::status_invalid},
      {math_function::lgamma, "-3", nullptr, "inf:0",
       real::status_division_by_zero},
      {math_function::exp, "nan", nullptr, "nan", 0},
      {math_function::exp, "snan", nullptr, "nan", real::status_invalid},
      {math_function::pow, "snan", "0", "nan", real::status_invalid},
  };
  for (const special_case &c : cases)
    for (rounding d : kDirections) {
      const outcome got = evaluate(&decimal_double_format, c.f, c.x, c.y, 0, d);
      EXPECT_EQ(got.text, c.want)
          << real::math_function_name(c.f) << " (" << c.x << ")";
      EXPECT_EQ(got.flags, c.flags)
          << real::math_function_name(c.f) << " (" << c.x << ")";
    }
  // The payload of a quiet NaN operand comes through, quiet.
  real_value nan, snan, quiet45;
  decimal_real_from_string(&nan, "nan123");
  decimal_real_from_string(&snan, "snan45");
  decimal_real_from_string(&quiet45, "nan45");
  const real_value one = decimal(&decimal_double_format, "1");
  real_value r;
  decimal_real_math_rounded(&r, &decimal_double_format, math_function::atan2,
                            &one, &nan, 0, rounding::ties_to_even);
  EXPECT_EQ(std::memcmp(r.sig, nan.sig, sizeof r.sig), 0);
  EXPECT_EQ(
      decimal_real_math_rounded(&r, &decimal_double_format, math_function::cbrt,
                                &snan, nullptr, 0, rounding::upward),
      real::status_invalid);
  EXPECT_EQ(std::memcmp(r.sig, quiet45.sig, sizeof r.sig), 0);
}

// The call leaves MPFR's exponent range and flags as it found them.
TEST(DfpMath, MpfrStateIsRestored) {
  mpfr_set_emin(-1000);
  mpfr_set_emax(1000);
  mpfr_clear_flags();
  mpfr_set_inexflag();
  const outcome got = evaluate(&decimal_quad_format, math_function::exp,
                               "-14230", nullptr, 0, rounding::upward);
  EXPECT_EQ(got.text, "0:1:-6176");
  EXPECT_EQ(got.flags, real::status_underflow | real::status_inexact);
  EXPECT_EQ(mpfr_get_emin(), -1000);
  EXPECT_EQ(mpfr_get_emax(), 1000);
  EXPECT_EQ(mpfr_flags_save(), MPFR_FLAGS_INEXACT);
  mpfr_set_emin(mpfr_get_emin_min());
  mpfr_set_emax(mpfr_get_emax_max());
}

math_function function_named(const std::string &name) {
  const std::pair<const char *, math_function> names[] = {
      {"exp", math_function::exp},       {"ln", math_function::log},
      {"log10", math_function::log10},   {"pown", math_function::pown},
      {"sin", math_function::sin},       {"cos", math_function::cos},
      {"tan", math_function::tan},       {"tgamma", math_function::tgamma},
      {"lgamma", math_function::lgamma},
  };
  for (const auto &n : names)
    if (name == n.first)
      return n.second;
  ADD_FAILURE() << "no function " << name;
  return math_function::exp;
}

// Lines FUNCTION DIRECTION X N RESULT FLAGS: the number that disagree (the
// first ten reported with SOURCE).
int disagreements(int w, const std::vector<std::string> &lines,
                  const std::string &source) {
  int failures = 0;
  for (const std::string &line : lines) {
    std::istringstream in(line);
    std::string name, dir, x, want;
    long long n = 0;
    real::status want_flags = 0;
    in >> name >> dir >> x >> n >> want >> want_flags;
    const outcome got = evaluate(format_of(w), function_named(name), x.c_str(),
                                 nullptr, n, direction_of(dir));
    if ((got.text != want || got.flags != want_flags) && ++failures <= 10)
      ADD_FAILURE() << "decimal" << w << " (" << source << "): " << line
                    << " -> " << got.text << " flags " << got.flags;
  }
  return failures;
}

class DfpMathOracle : public ::testing::TestWithParam<int> {};

TEST_P(DfpMathOracle, AgreesWithPythonDecimal) {
  const int w = GetParam();
  const std::vector<std::string> lines = test_util::command_lines(
      "python3 " REAL_TEST_DATA_DIR "/gen_dfp_math_cases.py " +
      std::to_string(kSeed) + " " + std::to_string(kCount) + " " +
      std::to_string(w));
  ASSERT_EQ(lines.size(), 8u * kCount)
      << "gen_dfp_math_cases.py did not run (seed " << kSeed << ")";
  EXPECT_EQ(disagreements(w, lines, "seed " + std::to_string(kSeed)), 0);
}

// Around the turning points and poles, where the enclosures are widened
// (sin, cos, tgamma, lgamma) or may straddle a pole (tan).
TEST_P(DfpMathOracle, AgreesWithMpmathNearTurningPoints) {
  const int w = GetParam();
  const std::vector<std::string> lines = test_util::command_lines(
      "/usr/bin/python3 " REAL_TEST_DATA_DIR "/gen_dfp_math_turning_cases.py " +
      std::to_string(w));
  ASSERT_GT(lines.size(), 500u) << "gen_dfp_math_turning_cases.py did not run";
  EXPECT_EQ(disagreements(w, lines, "turning points"), 0);
}

INSTANTIATE_TEST_SUITE_P(Widths, DfpMathOracle, ::testing::Values(32, 64, 128));

}  // namespace
