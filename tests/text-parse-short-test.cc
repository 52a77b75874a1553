// The integer reader of short decimal text against the MPFR reader, bit for
// bit: every text the integer reader accepts must give MPFR's record, and
// real_from_string must give it for every text.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/text/text.h"
#include "tests/test-util.h"

namespace {

// Large random counts run in full in the default build; the sanitizer
// builds run a tenth of them.
constexpr int COUNT_DIVISOR = test_util::kSanitized ? 10 : 1;

constexpr uint64_t kSeed = 0x5eed2026a2b1ULL;

std::string dump(const real_value &v) {
  uint32_t w[6];
  std::memcpy(w, &v, sizeof(w));
  char buf[80];
  std::snprintf(buf, sizeof(buf), "%08x | %08x %08x %08x %08x %08x", w[0], w[5],
                w[4], w[3], w[2], w[1]);
  return buf;
}

// Reads TEXT both ways.  Returns whether the integer reader accepted it;
// records a failure when the records differ.
bool compare_readers(const std::string &text, int sign) {
  real_value fast, slow, full;
  std::memset(&fast, 0xa5, sizeof(fast));
  std::memset(&slow, 0, sizeof(slow));
  const bool accepted = real_from_short_decimal(&fast, text.c_str(), sign);
  real_from_decimal_text(&slow, text.c_str(), sign);
  if (accepted && std::memcmp(&fast, &slow, sizeof(fast)) != 0)
    ADD_FAILURE() << "text " << text << "\n  short " << dump(fast)
                  << "\n  mpfr  " << dump(slow);
  const std::string signed_text = (sign ? "-" : "") + text;
  real_from_string(&full, signed_text.c_str());
  if (std::memcmp(&full, &slow, sizeof(full)) != 0)
    ADD_FAILURE() << "real_from_string " << signed_text << "\n  got  "
                  << dump(full) << "\n  mpfr " << dump(slow);
  return accepted;
}

// Text for DIGITS (no sign) times 10^EXP in one of the written shapes: plain
// exponent, a point inside or before the digits with the exponent moved,
// leading zeros, trailing zeros, E or e, explicit signs.
std::string shape_text(std::mt19937_64 &rng, const std::string &digits,
                       int exp) {
  const unsigned shape = rng() % 8;
  std::string lead = rng() % 4 == 0 ? std::string(rng() % 5, '0') : "";
  std::string text;
  int e = exp;
  switch (shape) {
    case 0:
    case 1: {
      // A point after the first P digits.
      const size_t p = rng() % (digits.size() + 1);
      text = lead + digits.substr(0, p) + "." + digits.substr(p);
      e += static_cast<int>(digits.size() - p);
      break;
    }
    case 2: {
      // 0.000ddd
      const size_t z = rng() % 30;
      text = "0." + std::string(z, '0') + digits;
      e += static_cast<int>(digits.size() + z);
      break;
    }
    case 3: {
      // Trailing zeros, past the 19 digits sometimes.
      const size_t z = rng() % 25;
      text = lead + digits + std::string(z, '0');
      e -= static_cast<int>(z);
      if (rng() & 1) {
        text += ".";
        text += std::string(rng() % 10, '0');
      }
      break;
    }
    default:
      text = lead + digits;
      break;
  }
  if (e != 0 || rng() % 8 == 0) {
    text += (rng() & 1) ? "e" : "E";
    if (e < 0)
      text += "-";
    else if (rng() & 1)
      text += "+";
    if (rng() % 8 == 0)
      text += "00";
    text += std::to_string(e < 0 ? -e : e);
  }
  return text;
}

std::string random_digits(std::mt19937_64 &rng) {
  const int n = 1 + static_cast<int>(rng() % 19);
  std::string d(1, static_cast<char>('1' + rng() % 9));
  for (int i = 1; i < n; i++)
    d += static_cast<char>('0' + rng() % 10);
  return d;
}

// Digits of the forms whose products lie near the reader's limits: the
// largest 19-digit integer, powers of two and five and their products
// (exact binary values, fives that cancel), and their neighbours.
std::string boundary_digits(std::mt19937_64 &rng) {
  real_u128 v = 1;
  switch (rng() % 5) {
    case 0:
      return "9999999999999999999";
    case 1: {
      const int twos = static_cast<int>(rng() % 64);
      v = static_cast<real_u128>(1) << twos;
      break;
    }
    case 2: {
      const int fives = static_cast<int>(rng() % 28);
      for (int i = 0; i < fives; i++)
        v *= 5;
      break;
    }
    default: {
      const int fives = static_cast<int>(rng() % 28);
      for (int i = 0; i < fives; i++)
        v *= 5;
      v *= 1 + rng() % 1000;
      break;
    }
  }
  const int nudge = static_cast<int>(rng() % 3) - 1;
  v += nudge;
  if (v == 0 || v >= static_cast<real_u128>(10000000000000000000ULL))
    return "1";
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%" PRIu64, static_cast<uint64_t>(v));
  return buf;
}

// Text from random doubles and long doubles printed to 1 to 19 digits: the
// digits lie next to binary values, where truncation is closest to a
// decision.
std::string printed_binary(std::mt19937_64 &rng) {
  char buf[64];
  const int prec = static_cast<int>(rng() % 19);
  if (rng() & 1) {
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    if (!(d == d) || d == 0 || d - d != 0)
      d = 1.5;
    std::snprintf(buf, sizeof(buf), "%.*e", prec, d < 0 ? -d : d);
  } else {
    const long double d =
        std::ldexp(static_cast<long double>(rng() | 1ULL << 63),
                   static_cast<int>(rng() % 1400) - 700);
    std::snprintf(buf, sizeof(buf), "%.*Le", prec, d);
  }
  return buf;
}

TEST(ShortDecimalReader, MatchesMpfrOnRandomAndBoundaryText) {
  const uint64_t seed = kSeed;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  const int count = 1200000 / COUNT_DIVISOR;
  int accepted = 0;
  for (int n = 0; n < count && !HasFailure(); n++) {
    std::string text;
    switch (n % 4) {
      case 0:
        text = shape_text(rng, random_digits(rng),
                          static_cast<int>(rng() % 901) - 450);
        break;
      case 1:
        text = shape_text(rng, boundary_digits(rng),
                          static_cast<int>(rng() % 901) - 450);
        break;
      case 2:
        // Exponents near the ends of the exact range and of the table.
        {
          static const int edges[] = {-420, -400, -380, -343, -324, -69, -68,
                                      -28,  -27,  -1,   0,    1,    27,  41,
                                      42,   110,  111,  308,  380,  400};
          const int edge = edges[rng() % (sizeof(edges) / sizeof(edges[0]))];
          text = shape_text(
              rng, rng() & 1 ? random_digits(rng) : boundary_digits(rng),
              edge + static_cast<int>(rng() % 41) - 20);
        }
        break;
      default:
        text = printed_binary(rng);
        break;
    }
    accepted += compare_readers(text, static_cast<int>(rng() & 1));
  }
  // Most of the generated text lies in the reader's range.
  EXPECT_GT(accepted, count / 2);
}

// Text the integer reader must leave to MPFR, and text it must read.
TEST(ShortDecimalReader, AcceptsOnlyItsForms) {
  struct form {
    const char *text;
    bool accepted;
  };
  static const form forms[] = {
      {"1", true},
      {"1.", true},
      {".5", true},
      {"0.000125", true},
      {"1e0", true},
      {"1E+5", true},
      {"1e-5", true},
      {"9999999999999999999", true},
      {"99999999999999999990000", true},
      {"9999999999999999999.000000", true},
      {"1.7976931348623157e308", true},
      {"4.9406564584124654e-324", true},
      {"10000000000000000001", false},  // 20 significant digits
      {"1e", false},                    // MPFR reads the 1 and stops
      {"1e+", false},
      {"1.5x", false},
      {"1.5 ", false},
      {"1@5", false},
      {"1.2.3", false},
      {"0", false},  // zeros are the other reader's
      {"0.000", false},
      {".", false},
      {"1e401", false},  // outside the table
      {"1e-420", false},
      {"1e99999999999", false},
  };
  for (const form &f : forms) {
    real_value r;
    EXPECT_EQ(real_from_short_decimal(&r, f.text, 0), f.accepted) << f.text;
    compare_readers(f.text, 0);
  }
}

}  // namespace
