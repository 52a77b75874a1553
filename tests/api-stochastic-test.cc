// The context API's arithmetic under the stochastic modes: the exact result
// projected once with the context's random bits, so that over every value
// of the bits the result rounds away from zero in the proportion the lost
// fraction gives (StochasticA: floor(v 2^N) of the 2^N draws).
#include <gtest/gtest.h>

#include "real/api.h"
#include "real/math.h"

namespace {

real::value read(real::context &ctx, const real_format *fmt, const char *s) {
  real::value v;
  EXPECT_TRUE(real::from_text(ctx, fmt, s, &v)) << s;
  return v;
}

// How many of the 2^N draws round OP's exact result up, in bfloat16.
template <class Op>
int draws_rounding_up(unsigned n, Op op) {
  int up = 0;
  for (uint32_t r = 0; r < (1u << n); r++) {
    real::context ctx;
    ctx.set_rounding(real::rounding::stochastic_a);
    ctx.set_random_bits(n, r);
    const real::value v = op(ctx);
    real::context exact;
    const real::value one = read(exact, &bfloat16_format, "1");
    const real::relation rel = real::compare_quiet(exact, v, one);
    EXPECT_TRUE(rel == real::relation::equal || rel == real::relation::greater);
    up += rel == real::relation::greater;
    EXPECT_EQ(ctx.flags(), real::status_inexact);
  }
  return up;
}

TEST(ApiStochastic, ArithmeticDrawsInTheProportionOfTheLostFraction) {
  real::context exact;
  // 1 + 2^-10 + 2^-12: 0.15625 of bfloat16's unit at 1, 5 of 32 draws.
  const real::value one = read(exact, &ieee_double_format, "1");
  const real::value part = read(exact, &ieee_double_format, "0x1.4p-10");
  EXPECT_EQ(draws_rounding_up(5,
                              [&](real::context &c) {
                                return real::add(c, &bfloat16_format, one,
                                                 part);
                              }),
            5);
  // The same fraction from a product and from a function.
  const real::value factor = read(exact, &ieee_double_format, "0x1.005p0");
  EXPECT_EQ(draws_rounding_up(5,
                              [&](real::context &c) {
                                return real::multiply(c, &bfloat16_format, one,
                                                      factor);
                              }),
            5);
  EXPECT_EQ(draws_rounding_up(5,
                              [&](real::context &c) {
                                return real::fma(
                                    c, &bfloat16_format, one, factor,
                                    read(exact, &ieee_double_format, "0"));
                              }),
            5);
}

TEST(ApiStochastic, ExactResultsAndDecimalFormats) {
  real::context ctx;
  ctx.set_rounding(real::rounding::stochastic_b);
  ctx.set_random_bits(8, 200);
  real::context exact;
  const real::value two = read(exact, &ieee_double_format, "2");
  const real::value four = real::multiply(ctx, &bfloat16_format, two, two);
  EXPECT_EQ(ctx.flags(), real::status_none);
  EXPECT_EQ(
      real::compare_quiet(exact, four, read(exact, &ieee_double_format, "4")),
      real::relation::equal);
  // A decimal format has no stochastic projection: the NaN and invalid.
  const real::value d = real::add(ctx, &decimal_double_format, two, two);
  EXPECT_TRUE(d.is_nan());
  EXPECT_TRUE(ctx.test(real::status_invalid));
}

}  // namespace
