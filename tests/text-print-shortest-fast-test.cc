// The shortest printer's 128-bit fast path against its exact search, text
// for text: every image of the catalogue's formats of up to 19 bits
// (binary16, bfloat16, TF32 and the 8-, 6- and 4-bit ones), and for
// binary32 and binary64 a million random images plus the values the fast
// path must not leave to the exact search: integers, dyadic fractions,
// powers of ten and their neighbours, subnormals and the everyday
// constants.  Both forms of text are compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/text/text.h"
#include "tests/test-util.h"

namespace {

constexpr int COUNT_DIVISOR = test_util::kSanitized ? 10 : 1;

// The two printers agree on IMAGE of FMT in both forms.
void compare_printers(const long *image, const real_format *fmt,
                      const std::string &where) {
  for (real_text_form form : {real_text_scientific, real_text_positional}) {
    char fast[512], exact[512];
    const size_t n = real_image_to_shortest_decimal(fast, sizeof fast, image,
                                                    fmt, form, nullptr);
    const size_t m = real_image_to_shortest_decimal_exactly(exact, sizeof exact,
                                                            image, fmt, form);
    ASSERT_EQ(std::string(fast, n), std::string(exact, m)) << where;
  }
}

TEST(ShortestFastPath, EverySmallFormatExhaustively) {
  for (int i = 0; i < real_format_catalogue_size; i++) {
    const real_format *fmt = real_format_catalogue[i];
    const int bits = real_format_image_bits(fmt);
    if (fmt->b != 2 || bits > 19)
      continue;
    for (uint32_t u = 0; u < (1u << bits); u++) {
      long image[REAL_MAX_IMAGE_WORDS] = {static_cast<long>(u)};
      compare_printers(image, fmt,
                       std::string(fmt->name) + " image " + std::to_string(u));
      if (HasFatalFailure())
        return;
    }
  }
}

// Doubles the fast path once turned away, and their neighbours.
std::vector<double> special_doubles(int float_bits) {
  std::vector<double> out;
  auto add = [&out](double x) {
    out.push_back(x);
    out.push_back(std::nextafter(x, 0.0));
    out.push_back(std::nextafter(x, INFINITY));
  };
  for (double c : {1.0, 2.0, 10.0, 100.0, 0.5, 0.1, 0.01, 1e-5, 0.25, 3.0,
                   1000.0, 1e6, 65536.0, 0.125, 255.0, 1e-3})
    add(c);
  const int top = float_bits == 32 ? 24 : 53;
  for (int e = -10; e <= top + 10; e++)
    for (uint64_t odd = 1; odd < 64; odd += 2)
      add(std::ldexp(static_cast<double>(odd), e));  // dyadic and integers
  for (int k = -330; k <= 310; k++)
    add(std::pow(10.0, k));
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; i++)
    add(static_cast<double>(rng() >> (rng() % 64)));  // random integers
  return out;
}

template <typename T, typename Bits>
void compare_value(T x, const real_format *fmt, const char *what) {
  if (!std::isfinite(x) || x == 0)
    return;
  long image[REAL_MAX_IMAGE_WORDS] = {};
  const real_value v = test_util::from_double(static_cast<double>(x));
  real_to_target_fmt(image, &v, fmt);
  Bits bits;
  std::memcpy(&bits, &x, sizeof bits);
  compare_printers(image, fmt,
                   std::string(what) + " bits " + std::to_string(bits));
}

TEST(ShortestFastPath, DoublesAndFloats) {
  for (double x : special_doubles(64))
    compare_value<double, uint64_t>(x, &ieee_double_format, "special double");
  for (double x : special_doubles(32))
    compare_value<float, uint32_t>(static_cast<float>(x), &ieee_single_format,
                                   "special float");
  const uint64_t seed = 0x5407e57;
  std::mt19937_64 rng(seed);
  const int count = 1000000 / COUNT_DIVISOR;
  for (int i = 0; i < count && !HasFatalFailure(); i++) {
    const uint64_t b = rng();
    double d;
    std::memcpy(&d, &b, sizeof d);
    compare_value<double, uint64_t>(d, &ieee_double_format, "seed 0x5407e57");
    const uint32_t fb = static_cast<uint32_t>(b >> 16);
    float f;
    std::memcpy(&f, &fb, sizeof f);
    compare_value<float, uint32_t>(f, &ieee_single_format, "seed 0x5407e57");
  }
}

}  // namespace
