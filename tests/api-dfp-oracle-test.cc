// The context API's decimal operations against Python's decimal module in
// all five directions: add, subtract, multiply, divide, fma, sqrt and
// quantize of random finite operands of decimal32, decimal64 and decimal128
// (near both ends of the range, cancelling and equal operands among them;
// Python's sqrt rounds to nearest only, so the generator rounds a wider
// root itself), from
// tests/data/gen_api_dfp_cases.py with hand-built contexts (fixed seed).
// Results are compared as sign, coefficient and exponent (the cohort
// included), and the five flags bit for bit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "real/api.h"
#include "real/plugin/dfp.h"
#include "tests/test-util.h"

namespace {

constexpr unsigned kSeed = 20261225;
constexpr int kCount = test_util::kSanitized ? 2000 : 40000;

const real_format *format_of(int w) {
  return w == 32   ? &decimal_single_format
         : w == 64 ? &decimal_double_format
                   : &decimal_quad_format;
}

real::rounding direction_of(const std::string &name) {
  if (name == "away")
    return real::rounding::ties_to_away;
  if (name == "zero")
    return real::rounding::toward_zero;
  if (name == "up")
    return real::rounding::upward;
  if (name == "down")
    return real::rounding::downward;
  return real::rounding::ties_to_even;
}

std::string text_of(const real::value &v) {
  return test_util::decimal_result_text(v.record());
}

std::vector<std::string> cases(int width) {
  return test_util::command_lines(
      "python3 " REAL_TEST_DATA_DIR "/gen_api_dfp_cases.py " +
      std::to_string(kSeed) + " " + std::to_string(kCount) + " " +
      std::to_string(width));
}

class ApiDfpOracle : public ::testing::TestWithParam<int> {};

TEST_P(ApiDfpOracle, OperationsAgreeWithPythonDecimal) {
  const int w = GetParam();
  const real_format *fmt = format_of(w);
  const std::vector<std::string> lines = cases(w);
  ASSERT_EQ(lines.size(), 5u * kCount)
      << "gen_api_dfp_cases.py did not run (seed " << kSeed << ")";
  int failures = 0;
  for (const std::string &line : lines) {
    std::istringstream in(line);
    std::string dir, op, a, b, c, want;
    real::status want_flags;
    in >> dir >> op >> a >> b >> c >> want >> want_flags;
    real::context ctx;
    ctx.set_rounding(direction_of(dir));
    real::value x, y, z;
    ASSERT_TRUE(real::from_text(ctx, fmt, a.c_str(), &x)) << a;
    ASSERT_TRUE(real::from_text(ctx, fmt, b.c_str(), &y)) << b;
    ASSERT_TRUE(real::from_text(ctx, fmt, c.c_str(), &z)) << c;
    ASSERT_EQ(ctx.flags(), 0u) << line;
    const real::value r = op == "add"    ? real::add(ctx, fmt, x, y)
                          : op == "sub"  ? real::subtract(ctx, fmt, x, y)
                          : op == "mul"  ? real::multiply(ctx, fmt, x, y)
                          : op == "div"  ? real::divide(ctx, fmt, x, y)
                          : op == "fma"  ? real::fma(ctx, fmt, x, y, z)
                          : op == "sqrt" ? real::sqrt(ctx, fmt, x)
                                         : real::quantize(ctx, fmt, x, y);
    const std::string got = text_of(r);
    if ((got != want || ctx.flags() != want_flags) && ++failures <= 10)
      ADD_FAILURE() << "decimal" << w << " (seed " << kSeed << "): " << line
                    << " -> " << got << " flags " << ctx.flags();
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, ApiDfpOracle, ::testing::Values(32, 64, 128));

}  // namespace
