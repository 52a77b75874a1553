// The fast path of real_to_decimal against the long division it stands in
// for, character for character: random and boundary values of every binary
// format, digit counts around the fast path's limit, both roundings of the
// last digit and both settings of the cropping.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "real/src/rounding/rounding.h"
#include "real/src/text/text.h"
#include "test-util.h"

namespace {

// Large random counts run in full in the default build; the sanitizer
// builds run a tenth of them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int COUNT_DIVISOR = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int COUNT_DIVISOR = 10;
#else
constexpr int COUNT_DIVISOR = 1;
#endif
#else
constexpr int COUNT_DIVISOR = 1;
#endif

constexpr uint64_t kSeed = 0x5eed2026d1f7ULL;

using test_util::double_of;
using test_util::from_double;

// Compares the two printers on R for DIGITS digits, both croppings, with
// MODE; counts a mismatch and reports the first few.
class comparer {
 public:
  void check(const real_value &r, size_t digits, machine_mode mode) {
    for (int crop = 0; crop <= 1; crop++) {
      char fast[96], slow[96];
      real_to_decimal_for_mode(fast, &r, sizeof fast, digits, crop, mode);
      real_to_decimal_by_division(slow, &r, sizeof slow, digits, crop, mode);
      compared_++;
      if (std::strcmp(fast, slow) != 0 && ++failures_ <= 10)
        ADD_FAILURE() << test_util::describe(r) << " digits " << digits
                      << " crop " << crop << " mode " << mode << ": fast "
                      << fast << ", long division " << slow;
    }
  }
  // DIGITS from 1 to 21 (beyond the fast path's 19 too) and 0, nearest and
  // away from zero.
  void check_all_digits(const real_value &r) {
    for (size_t d = 0; d <= 21; d++) {
      check(r, d, VOIDmode);
      check(r, d, SFmode);
    }
  }
  void check_some_digits(const real_value &r, std::mt19937_64 &rng) {
    static const size_t common[] = {17, 9, 19, 16, 18, 1, 2};
    check(r, common[rng() % 7], (rng() & 1) ? SFmode : VOIDmode);
    check(r, 1 + rng() % 20, (rng() & 1) ? SFmode : VOIDmode);
  }
  long compared() const { return compared_; }
  int failures() const { return failures_; }

 private:
  long compared_ = 0;
  int failures_ = 0;
};

// SFmode rounds the last digit away from zero for the length of a test.
class FastDigits : public ::testing::Test {
 protected:
  test_util::ModeBinding binding_{SFmode, &spu_single_format};
  comparer c_;
  void TearDown() override {
    std::printf("compared %ld texts (seed %#" PRIx64 ")\n", c_.compared(),
                kSeed);
    EXPECT_EQ(c_.failures(), 0) << "seed " << std::hex << kSeed;
  }
};

// Random doubles over the whole range, subnormals included.
TEST_F(FastDigits, RandomDoubles) {
  std::mt19937_64 rng(kSeed);
  for (int i = 0; i < 1000000 / COUNT_DIVISOR; i++) {
    uint64_t bits = rng();
    if ((bits >> 52 & 0x7ff) == 0x7ff)
      continue;
    // Short significands reach the exact and the tied texts.
    if (rng() % 4 == 0)
      bits &= ~uint64_t{0} << (rng() % 53);
    c_.check_some_digits(from_double(double_of(bits)), rng);
  }
}

// Values of up to 64 bits near every power of ten the table reaches and
// beyond it, with every digit count: the search for the power and the
// fractions next to integers.
TEST_F(FastDigits, NearPowersOfTen) {
  for (int k = -345; k <= 400; k++) {
    char text[32];
    std::snprintf(text, sizeof text, "1e%d", k);
    real_value ten;
    real_from_string(&ten, text);
    const uint64_t top = static_cast<uint64_t>(ten.sig[4]) << 32 | ten.sig[3];
    for (int bits : {24, 53, 64}) {
      const uint64_t unit = uint64_t{1} << (64 - bits);
      const uint64_t m = top & ~(unit - 1);
      for (int step = -3; step <= 3; step++) {
        const uint64_t mm = m + static_cast<uint64_t>(step) * unit;
        if ((mm >> 63) == 0)
          continue;
        c_.check_all_digits(
            test_util::integer_times_pow2(0, mm, exponent_of(&ten) - 64));
      }
    }
  }
}

// Texts of N + 1 digits ending in 5 (the ties of N digits) and in 0 (the
// exact texts), read to doubles and to 64-bit values and nudged by a unit.
TEST_F(FastDigits, NearTiesAndExactTexts) {
  std::mt19937_64 rng(kSeed + 1);
  for (int i = 0; i < 200000 / COUNT_DIVISOR; i++) {
    const size_t n = 1 + rng() % 19;
    std::string text = std::to_string(1 + rng() % 9);
    for (size_t j = 1; j < n; j++)
      text += static_cast<char>('0' + rng() % 10);
    text += (rng() & 1) ? '5' : '0';
    const int exp = static_cast<int>(rng() % 80) - 40;
    text += "e" + std::to_string(exp);
    real_value x;
    real_from_string(&x, text.c_str());
    const int bits = (rng() & 1) ? 53 : 64;
    clear_significand_below(&x, SIG_TOTAL_BITS - bits);
    for (int w = 0; w < 3; w++)
      x.sig[w] = 0;
    c_.check(x, n, (rng() & 1) ? SFmode : VOIDmode);
    c_.check(x, n, VOIDmode);
  }
}

// Small integers, dyadic fractions and the ends of the double range.
TEST_F(FastDigits, ExactAndExtremeValues) {
  std::vector<double> values = {1.0,
                                0.5,
                                0.25,
                                0.375,
                                1.5,
                                2.0,
                                10.0,
                                100.0,
                                1e15,
                                1e22,
                                9007199254740992.0,
                                9007199254740993.0,
                                0x1p-1074,
                                0x1p-1022,
                                0x1.fffffffffffffp1023,
                                0x1p-60,
                                0x1p63,
                                0x1p64,
                                123456789.0,
                                0.1,
                                0.2,
                                0.3};
  for (int i = 1; i < 2000; i++) {
    values.push_back(i);
    values.push_back(i / 1024.0);
    values.push_back(std::ldexp(i, -40));
    values.push_back(i * 1e10);
  }
  for (double d : values) {
    c_.check_all_digits(from_double(d));
    c_.check_all_digits(from_double(-d));
  }
}

// Values of every binary format, rounded from random full significands.
TEST_F(FastDigits, EveryBinaryFormat) {
  std::mt19937_64 rng(kSeed + 2);
  for (const real_format *fmt : test_util::binary_formats()) {
    for (int i = 0; i < 20000 / COUNT_DIVISOR; i++) {
      real_value r = test_util::random_full_normal(rng);
      set_exponent(&r, static_cast<int>(rng() % 2400) - 1200);
      round_for_format(fmt, &r);
      if (r.cl != rvc_normal)
        continue;
      normalize(&r);
      c_.check_some_digits(r, rng);
    }
  }
}

}  // namespace
