// The decimal printer on 160-bit values below one at 47 and 48 digits, where
// it is not correctly rounded and the digits depend on its steps: it first
// brings in leading zeros by multiplying by ten while that product is exact
// (the three lowest significand bits clear) and stays below one.  A small
// model of the printer's steps, built on the same kernels, gives the
// expected text.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"
#include "real/src/text/text.h"
#include "test-util.h"

namespace {

// The printer's text of the normal value 0 < R < 1 at DIGITS digits (ties to
// even), step by step: the exact walk, the greedy search for the power of
// ten from 10^(2^m) down, one reciprocal, then one digit per long-division
// step and one more for the rounding.  Values whose first digit comes out
// as ten, which the printer corrects, are refused with "".
std::string model_text(real_value r, int digits) {
  const real_value *ten = ten_to_ptwo(0);
  int dec_exp = 0;
  for (;;) {
    const bool exact_times_ten = !test_significand_bit(&r, 0) &&
                                 !test_significand_bit(&r, 1) &&
                                 !test_significand_bit(&r, 2);
    real_value u;
    do_multiply(&u, &r, ten);
    if (!exact_times_ten || exponent_of(&u) > 0)
      break;
    r = u;
    dec_exp--;
  }

  real_value v = r, pten = *real_digit(1);
  const int k = static_cast<int>(-exponent_of(&r) * 0.30102999566398120);
  int m = 0;
  while ((1 << m) <= k)
    m++;
  for (; m >= 0; m--) {
    if (do_compare(&v, ten_to_mptwo(m), 0) <= 0) {
      do_multiply(&v, &v, ten_to_ptwo(m));
      do_multiply(&pten, &pten, ten_to_ptwo(m));
      dec_exp -= 1 << m;
    }
  }
  do_divide(&pten, real_digit(1), &pten);

  // The search leaves the value below ten times the power: a first digit
  // of zero moves one decade down, at most twice.
  std::string text;
  unsigned long digit = rtd_divmod(&r, &pten);
  for (int shifts = 0; digit == 0 && shifts < 2; shifts++) {
    do_multiply(&r, &r, ten);
    digit = rtd_divmod(&r, &pten);
    dec_exp--;
  }
  if (digit == 0 || digit > 9)
    return "";
  for (;;) {
    text += static_cast<char>('0' + digit);
    do_multiply(&r, &r, ten);
    digit = rtd_divmod(&r, &pten);
    if (static_cast<int>(text.size()) == digits)
      break;
  }

  const bool tail = cmp_significand_0(&r) != 0;
  if (digit > 5 || (digit == 5 && (tail || (text.back() - '0') % 2))) {
    size_t i = text.size();
    while (i > 0 && text[i - 1] == '9')
      text[--i] = '0';
    if (i == 0) {
      text.insert(text.begin(), '1');
      text.pop_back();
      dec_exp++;
    } else {
      text[i - 1]++;
    }
  }
  char exp_text[16];
  std::snprintf(exp_text, sizeof exp_text, "e%+d", dec_exp);
  return text.substr(0, 1) + "." + text.substr(1) + exp_text;
}

std::string printed(const real_value &r, size_t digits) {
  char buf[80];
  real_to_decimal(buf, &r, sizeof buf, digits, 0);
  return buf;
}

// Random full significands below one, half with the three lowest bits clear
// and half with every pattern of them: with any of them set the walk stops
// at once; with all clear, and with more low bits cleared, it takes one or
// several steps.
TEST(RealToDecimalWalk, FullLengthTextFollowsTheModel) {
  const uint64_t seed = 4721;
  std::mt19937_64 gen(seed);
  int walked = 0, refused = 0;
  for (int i = 0; i < 600; i++) {
    real_value r = test_util::random_full_normal(gen);
    r.sign = 0;
    set_exponent(&r, -static_cast<int>(gen() % 40));
    const unsigned low_bits = i % 2 ? i / 2 % 8 : 0;
    const unsigned cleared = i % 4 < 2 ? 3 : 3 + gen() % 12;
    clear_significand_below(&r, cleared);
    r.sig[0] |= low_bits;

    real_value u;
    do_multiply(&u, &r, ten_to_ptwo(0));
    walked += low_bits == 0 && exponent_of(&u) <= 0;
    for (int digits : {47, 48}) {
      const std::string want = model_text(r, digits);
      if (want.empty()) {
        refused++;
        continue;
      }
      ASSERT_EQ(printed(r, digits), want)
          << "seed " << seed << ", case " << i << ", " << digits << " digits, "
          << test_util::describe(r);
    }
  }
  // Enough of the cases took the walk, and few were refused.
  EXPECT_GT(walked, 250);
  EXPECT_LT(refused, 60);
}

}  // namespace
