// Hexadecimal text read into the decimal formats: exact in binary, rounded
// once to the format.  The expected values were computed with Python's
// fractions and decimal modules (data/gen_decimal_hex.py, seed 19008).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"

namespace {

std::string text_of(const real_value &r) {
  char buf[64];
  real_to_decimal(buf, &r, sizeof buf, 0, 0);
  return buf;
}

bool same_decimal(const real_value &got, const real_value &want) {
  if (got.cl != want.cl || got.sign != want.sign)
    return false;
  return got.cl != rvc_normal || real_compare(EQ_EXPR, &got, &want);
}

TEST(DecimalHexText, RoundedOnceAgainstPython) {
  std::ifstream in(std::string(REAL_TEST_DATA_DIR) + "/decimal_hex.txt");
  ASSERT_TRUE(in) << "decimal_hex.txt";
  const machine_mode modes[] = {SDmode, DDmode, TDmode};
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string hex, want[3];
    ls >> hex >> want[0] >> want[1] >> want[2];
    for (int k = 0; k < 3; k++) {
      real_value got, expect;
      real_from_string3(&got, hex.c_str(), modes[k]);
      real_from_string3(&expect, want[k].c_str(), modes[k]);
      ASSERT_TRUE(same_decimal(got, expect))
          << line << ": width " << k << " gave " << text_of(got);
    }
    cases++;
  }
  EXPECT_GT(cases, 600);
}

// The value read is a decimal value: arithmetic on it stays decimal.
TEST(DecimalHexText, SumsInTheDecimalFormat) {
  real_value a, one, sum;
  real_from_string3(&a, "0x1p3", DDmode);
  real_from_string3(&one, "1", DDmode);
  real_arithmetic(&sum, PLUS_EXPR, &a, &one);
  real_convert(&sum, DDmode, &sum);
  EXPECT_TRUE(sum.decimal);
  EXPECT_EQ(text_of(sum), "9.e+0");
}

}  // namespace
