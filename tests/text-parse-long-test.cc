// The integer reader of long decimal text (20 significant digits or more:
// 76 in an integer, the rest as a sticky tail) against the MPFR reader, bit
// for bit: every text the integer reader accepts must give MPFR's record,
// and real_from_string must give it for every text, whichever reader
// serves it.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/text/text.h"
#include "tests/test-util.h"

namespace {

constexpr int COUNT_DIVISOR = test_util::kSanitized ? 10 : 1;

constexpr uint64_t kSeed = 0x10a9d1a1e2026ULL;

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
  const char *s = text.c_str();
  const bool accepted = real_from_long_decimal(&fast, s, sign, s + text.size());
  real_from_decimal_text(&slow, s, sign);
  if (accepted && std::memcmp(&fast, &slow, sizeof(fast)) != 0)
    ADD_FAILURE() << "text " << text << "\n  long " << dump(fast) << "\n  mpfr "
                  << dump(slow);
  const std::string signed_text = (sign ? "-" : "") + text;
  real_from_string(&full, signed_text.c_str());
  if (std::memcmp(&full, &slow, sizeof(full)) != 0)
    ADD_FAILURE() << "real_from_string " << signed_text << "\n  got  "
                  << dump(full) << "\n  mpfr " << dump(slow);
  return accepted;
}

// Text for DIGITS (no sign) times 10^EXP in one of the written shapes: a
// point inside or before the digits with the exponent moved, leading zeros,
// trailing zeros (past the 76th digit sometimes), E or e, explicit signs.
std::string shape_text(std::mt19937_64 &rng, const std::string &digits,
                       int exp) {
  const std::string lead = rng() % 4 == 0 ? std::string(rng() % 5, '0') : "";
  std::string text;
  int e = exp;
  switch (rng() % 8) {
    case 0:
    case 1:
    case 2: {
      const size_t p = rng() % (digits.size() + 1);
      text = lead + digits.substr(0, p) + "." + digits.substr(p);
      e += static_cast<int>(digits.size() - p);
      break;
    }
    case 3: {
      const size_t z = rng() % 30;
      text = "0." + std::string(z, '0') + digits;
      e += static_cast<int>(digits.size() + z);
      break;
    }
    case 4: {
      const size_t z = rng() % 40;
      text = lead + digits + std::string(z, '0');
      e -= static_cast<int>(z);
      if (rng() & 1)
        text += "." + std::string(rng() % 10, '0');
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

// 20 to 80 digits, or for one in eight up to 300, the first nonzero; runs
// of nines and zeros now and then (a tail of zeros past the 76th digit).
std::string random_digits(std::mt19937_64 &rng) {
  const int n =
      20 + static_cast<int>(rng() % 8 == 0 ? rng() % 281 : rng() % 61);
  const unsigned runs = rng() % 4;
  std::string d(1, static_cast<char>('1' + rng() % 9));
  for (int i = 1; i < n; i++) {
    if (runs != 0 && rng() % 3 != 0)
      d += runs == 1 ? '9' : '0';
    else
      d += static_cast<char>('0' + rng() % 10);
  }
  return d;
}

std::string mpz_digits(const mpz_t z) {
  std::string s(mpz_sizeinbase(z, 10) + 2, '\0');
  mpz_get_str(&s[0], 10, z);
  s.resize(std::strlen(s.c_str()));
  return s;
}

// Digits where the product lies on or next to a 160-bit boundary: the
// exact decimal expansions of binary values (an odd integer times 2^-J,
// written as its digits times 10^-J, or times 2^J as an integer), and the
// same with the last digit moved by one either way; the largest integers
// of 19, 20 and 76 digits.
std::string boundary_digits(std::mt19937_64 &rng, int *exp) {
  *exp = 0;
  mpz_t z;
  mpz_init(z);
  switch (rng() % 4) {
    case 0: {
      static const char *const edges[] = {
          "9999999999999999999",  // one limb, folded once
          "18446744073709551615", "18446744073709551616",
          "99999999999999999999"};
      if (rng() % 5 == 0)
        mpz_set_str(z, std::string(76, '9').c_str(), 10);
      else
        mpz_set_str(z, edges[rng() % 4], 10);
      break;
    }
    case 1: {
      // odd x 5^J, the digits of odd x 2^-J (past 76 digits for J above
      // about 100).
      const int j = 1 + static_cast<int>(rng() % 250);
      mpz_ui_pow_ui(z, 5, static_cast<unsigned long>(j));
      mpz_mul_ui(z, z, (rng() % (1u << 24)) | 1);
      *exp = -j;
      break;
    }
    default: {
      // An integer of up to 250 bits, odd or with a long run of ones.
      const int bits = 60 + static_cast<int>(rng() % 190);
      mpz_ui_pow_ui(z, 2, static_cast<unsigned long>(bits));
      if (rng() & 1)
        mpz_sub_ui(z, z, 1);
      else
        mpz_add_ui(z, z, (rng() % 1000) * 2 + 1);
      break;
    }
  }
  const int nudge = static_cast<int>(rng() % 3) - 1;
  if (nudge > 0)
    mpz_add_ui(z, z, 1);
  else if (nudge < 0)
    mpz_sub_ui(z, z, 1);
  std::string d = mpz_digits(z);
  mpz_clear(z);
  return d;
}

// Binary values printed to 20 to 130 significant digits: doubles and
// 64-bit long doubles at every exponent, close to binary values.
std::string printed_binary(std::mt19937_64 &rng) {
  char buf[200];
  const int prec = 19 + static_cast<int>(rng() % 111);
  if (rng() & 1) {
    const long double d =
        std::ldexp(static_cast<long double>(rng() | 1ULL << 63),
                   static_cast<int>(rng() % 2400) - 1200);
    std::snprintf(buf, sizeof(buf), "%.*Le", prec, d);
  } else {
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    if (!(d == d) || d == 0 || d - d != 0)
      d = 1.5;
    std::snprintf(buf, sizeof(buf), "%.*e", prec, d < 0 ? -d : d);
  }
  return buf;
}

TEST(LongDecimalReader, MatchesMpfrOnRandomAndBoundaryText) {
  const uint64_t seed = kSeed;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  const int count = 1200000 / COUNT_DIVISOR;
  int random_count = 0, random_accepted = 0;
  for (int n = 0; n < count && !HasFailure(); n++) {
    std::string text;
    bool random = false;
    switch (n % 4) {
      case 0:
        random = true;
        text = shape_text(rng, random_digits(rng),
                          static_cast<int>(rng() % 801) - 400);
        break;
      case 1: {
        int exp;
        const std::string d = boundary_digits(rng, &exp);
        text = shape_text(rng, d, exp);
        break;
      }
      case 2: {
        // Exponents at the ends of the table and of its exact entries.
        static const int edges[] = {-400, -360, -343, -324, -1, 0,
                                    1,    110,  111,  308,  400};
        const int edge = edges[rng() % (sizeof(edges) / sizeof(edges[0]))];
        const std::string d = random_digits(rng);
        text = shape_text(rng, d,
                          edge + static_cast<int>(rng() % 81) - 40 -
                              static_cast<int>(rng() & 1 ? d.size() - 1 : 0));
        break;
      }
      default:
        text = printed_binary(rng);
        break;
    }
    const bool accepted = compare_readers(text, static_cast<int>(rng() & 1));
    if (random) {
      random_count++;
      random_accepted += accepted;
    }
  }
  // Random text of up to 76 digits inside the table is the reader's: only
  // digits past the 76th and exponents past the table turn it away.
  EXPECT_GT(random_accepted, random_count * 3 / 5);
}

// Text the long reader must leave to MPFR, and text it must read.
TEST(LongDecimalReader, AcceptsOnlyItsForms) {
  std::string d76;
  while (d76.size() < 76)
    d76 += "1234567890123";
  d76.resize(76);
  struct form {
    std::string text;
    bool accepted;
  };
  const form forms[] = {
      {"12345678901234567891", true},
      {"1234567890.1234567891", true},
      {"0.000012345678901234567891e-5", true},
      {d76, true},
      {d76 + "000", true},  // zeros past the 76th digit
      {d76 + ".000", true},
      {d76 + "9", true},  // a tail, in the integer part
      {"1." + d76 + "e10", true},
      {"1." + d76 + std::string(10000, '0') + "1e-300", true},
      {d76 + std::string(400, '7'), true},  // K = 400, the table's end
      {d76 + std::string(401, '7'), false},
      {"100000000000000000001e400", true},  // the ends of the table
      {"1.00000000000000000001e-380", true},
      {"100000000000000000001e401", false},
      {"1.00000000000000000001e-381", false},
      {"1.00000000000000000001e99999999999", false},
      {"1.00000000000000000001e", false},  // MPFR reads the digits and stops
      {"1.00000000000000000001e+", false},
      {"1.00000000000000000001x", false},
      {"1.00000000000000000001 ", false},
      {"1.00000000000000000001@5", false},
      {"1.00000000000000000001.5", false},
      // 19 digits, then more zeros than M takes, then a digit.
      {"1234567890123456789" + std::string(58, '0') + "1", false},
      {"1234567890123456789" + std::string(57, '0') + "1", true},
      // 2^-64 written out in full: an exact binary value, which the
      // truncated power of five cannot confirm.
      {"5.42101086242752217003726400434970855712890625e-20", false},
      // 2^200, exact through the exact power 5^0.
      {"1606938044258990275541962092341162602522202993782792835301376", true},
      {"1606938044258990275541962092341162602522202993782792835301377", true},
  };
  for (const form &f : forms) {
    real_value r;
    const char *s = f.text.c_str();
    EXPECT_EQ(real_from_long_decimal(&r, s, 0, s + f.text.size()), f.accepted)
        << f.text;
    compare_readers(f.text, 0);
  }
}

}  // namespace
