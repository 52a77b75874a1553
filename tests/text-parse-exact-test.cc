// The exact prefix reader of decimal text against the MPFR reader, bit for
// bit, on the texts that are hard to decide: binary values written out in
// full (160-bit values and the midpoints between them), then nothing, a
// digit more or less, or zeros and a last nonzero digit; the same cut
// short; long runs of zeros inside random digits.  Every text in the
// reader's range must be accepted, and real_from_string must give MPFR's
// record whichever reader serves it.
#include <gmp.h>
#include <gtest/gtest.h>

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

constexpr int COUNT_DIVISOR = test_util::kSanitized ? 20 : 1;

constexpr uint64_t kSeed = 0x5eed0fe4ac7ULL;

std::string dump(const real_value &v) {
  uint32_t w[6];
  std::memcpy(w, &v, sizeof(w));
  char buf[80];
  std::snprintf(buf, sizeof(buf), "%08x | %08x %08x %08x %08x %08x", w[0], w[5],
                w[4], w[3], w[2], w[1]);
  return buf;
}

// Reads TEXT with the prefix reader (given where the short reader stopped,
// and not), with MPFR and with real_from_string; returns whether the prefix
// reader accepted it without the short reader's help.
bool compare_readers(const std::string &text, int sign) {
  real_value fast, helped, slow, full;
  std::memset(&fast, 0xa5, sizeof(fast));
  std::memset(&slow, 0, sizeof(slow));
  const char *s = text.c_str();
  const bool accepted =
      real_from_decimal_prefix(&fast, s, sign, s + text.size());
  decimal_text_rest rest;
  const bool short_read = real_from_short_decimal(&helped, s, sign, &rest);
  const bool helped_accepted =
      !short_read &&
      real_from_decimal_prefix(&helped, s, sign, s + text.size(), &rest);
  real_from_decimal_text(&slow, s, sign);
  if (accepted && std::memcmp(&fast, &slow, sizeof(fast)) != 0)
    ADD_FAILURE() << "text " << text.substr(0, 400) << "\n  prefix "
                  << dump(fast) << "\n  mpfr   " << dump(slow);
  if (helped_accepted && std::memcmp(&helped, &slow, sizeof(fast)) != 0)
    ADD_FAILURE() << "text " << text.substr(0, 400) << "\n  helped "
                  << dump(helped) << "\n  mpfr   " << dump(slow);
  const std::string signed_text = (sign ? "-" : "") + text;
  real_from_string(&full, signed_text.c_str());
  if (std::memcmp(&full, &slow, sizeof(full)) != 0)
    ADD_FAILURE() << "real_from_string " << signed_text.substr(0, 400)
                  << "\n  got  " << dump(full) << "\n  mpfr " << dump(slow);
  return accepted;
}

// The digits of M x 2^E exactly, and in *EXP the power of ten of the last.
std::string binary_value_digits(const mpz_t m, long e, long *exp) {
  mpz_t z;
  mpz_init(z);
  if (e >= 0) {
    mpz_mul_2exp(z, m, static_cast<mp_bitcnt_t>(e));
    *exp = 0;
  } else {
    mpz_ui_pow_ui(z, 5, static_cast<unsigned long>(-e));
    mpz_mul(z, z, m);
    *exp = e;
  }
  std::string s(mpz_sizeinbase(z, 10) + 2, '\0');
  mpz_get_str(&s[0], 10, z);
  s.resize(std::strlen(s.c_str()));
  mpz_clear(z);
  return s;
}

// An odd significand of BITS bits, or one of all ones.
void random_significand(std::mt19937_64 &rng, int bits, mpz_t m) {
  mpz_set_ui(m, 1);
  mpz_mul_2exp(m, m, static_cast<mp_bitcnt_t>(bits - 1));
  if (rng() % 8 == 0) {
    mpz_mul_2exp(m, m, 1);
    mpz_sub_ui(m, m, 1);
    return;
  }
  for (int i = 0; i + 1 < bits; i += 32) {
    mpz_t w;
    mpz_init_set_ui(w, static_cast<unsigned long>(rng() & 0xffffffffu));
    mpz_mul_2exp(w, w, static_cast<mp_bitcnt_t>(i));
    mpz_ior(m, m, w);
    mpz_clear(w);
  }
  mpz_t top;
  mpz_init_set_ui(top, 1);
  mpz_mul_2exp(top, top, static_cast<mp_bitcnt_t>(bits));
  mpz_mod(m, m, top);
  mpz_setbit(m, static_cast<mp_bitcnt_t>(bits - 1));
  mpz_setbit(m, 0);
  mpz_clear(top);
}

// DIGITS x 10^EXP with a point somewhere, or an exponent, or both.
std::string written(std::mt19937_64 &rng, const std::string &digits, long exp) {
  const long n = static_cast<long>(digits.size());
  switch (rng() % 3) {
    case 0:
      if (exp < 0 && -exp < n)
        return digits.substr(0, static_cast<size_t>(n + exp)) + "." +
               digits.substr(static_cast<size_t>(n + exp));
      if (exp < 0)
        return "0." + std::string(static_cast<size_t>(-exp - n), '0') + digits;
      return digits + std::string(static_cast<size_t>(exp), '0') +
             (rng() & 1 ? ".0" : "");
    case 1:
      return digits.substr(0, 1) + "." + digits.substr(1) + "e" +
             std::to_string(exp + n - 1);
    default:
      return digits + "e" + std::to_string(exp);
  }
}

// How the written-out binary value is followed or cut.
std::string hard_variant(std::mt19937_64 &rng, std::string d, long *exp) {
  switch (rng() % 6) {
    case 0:
      return d;  // exactly the binary value
    case 1:
    case 2: {
      // zeros and a last nonzero digit
      const size_t zeros =
          rng() % 4 == 0 ? rng() % 3000 : static_cast<size_t>(rng() % 40);
      *exp -= static_cast<long>(zeros + 1);
      return d + std::string(zeros, '0') + static_cast<char>('1' + rng() % 9);
    }
    case 3: {
      // the last digit one more or one less
      std::string t = d;
      size_t i = t.size() - 1;
      if (rng() & 1) {
        while (t[i] == '9' && i > 0)
          t[i--] = '0';
        if (t[i] != '9')
          t[i]++;
      } else if (t[i] != '0') {
        t[i]--;
      }
      return t;
    }
    case 4: {
      // cut short, and the rest nonzero or all nines
      const size_t keep = 1 + rng() % d.size();
      *exp += static_cast<long>(d.size() - keep);
      std::string t = d.substr(0, keep);
      if (rng() & 1) {
        const size_t nines = 1 + rng() % 100;
        t += std::string(nines, '9');
        *exp -= static_cast<long>(nines);
      }
      return t;
    }
    default: {
      // trailing zeros after the value, as many as 10^4
      const size_t zeros = rng() % 10000;
      *exp -= static_cast<long>(zeros);
      return d + std::string(zeros, '0');
    }
  }
}

TEST(DecimalPrefixReader, MatchesMpfrOnHardText) {
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  std::mt19937_64 rng(kSeed);
  mpz_t m;
  mpz_init(m);
  const int count = 60000 / COUNT_DIVISOR;
  int declined = 0;
  for (int n = 0; n < count && !HasFailure(); n++) {
    // 160-bit values, the midpoints between them, double and float
    // midpoints, and longer binary values.
    static const int widths[] = {1,   24,  25,  53,  54,  64,  65,
                                 113, 114, 159, 160, 161, 162, 200};
    const int bits = widths[rng() % (sizeof widths / sizeof widths[0])];
    random_significand(rng, bits, m);
    long e;
    switch (rng() % 8) {
      case 0:  // the quadruple range, its subnormals included
        e = static_cast<long>(rng() % 32900) - 16600;
        break;
      case 1:  // near 1
        e = static_cast<long>(rng() % 400) - 200;
        break;
      default:  // the double range, its subnormals included
        e = static_cast<long>(rng() % 2400) - 1240;
        break;
    }
    long exp;
    std::string d = binary_value_digits(m, e, &exp);
    d = hard_variant(rng, d, &exp);
    const std::string text = written(rng, d, exp);
    const bool accepted = compare_readers(text, static_cast<int>(rng() & 1));
    declined += !accepted;
  }
  mpz_clear(m);
  // Only quadruple-range values past the reader's exponents go to MPFR.
  EXPECT_LT(declined, count / 40);
}

// Short binary values (doubles and floats halfway between two of their
// neighbours, and 160-bit values) of up to about 20 digits, then zeros and
// a few digits: the near-halfway text that the first 19 digits decide.
TEST(DecimalPrefixReader, MatchesMpfrOnNearHalfwayText) {
  SCOPED_TRACE("seed " + std::to_string(kSeed + 2));
  std::mt19937_64 rng(kSeed + 2);
  mpz_t m;
  mpz_init(m);
  const int count = 200000 / COUNT_DIVISOR;
  for (int n = 0; n < count && !HasFailure(); n++) {
    static const int widths[] = {1, 2, 10, 24, 25, 53, 54, 60, 64};
    random_significand(rng, widths[rng() % (sizeof widths / sizeof widths[0])],
                       m);
    long exp;
    std::string d;
    if (n % 4 == 0) {
      // The 19 digits nearest 2^T, its 160-bit neighbours far below them.
      const unsigned long t = 200 + rng() % 800;
      const long j = static_cast<long>(static_cast<double>(t) * 0.30103) - 18;
      mpz_t p;
      mpz_init(p);
      mpz_ui_pow_ui(p, 10, static_cast<unsigned long>(j));
      mpz_set_ui(m, 1);
      mpz_mul_2exp(m, m, t);
      if (rng() & 1)
        mpz_cdiv_q(m, m, p);
      else
        mpz_fdiv_q(m, m, p);
      mpz_clear(p);
      d = binary_value_digits(m, 0, &exp);
      exp = j;
    } else {
      d = binary_value_digits(m, static_cast<long>(rng() % 40) - 24, &exp);
    }
    const size_t zeros = rng() % 16 == 0 ? rng() % 20000 : rng() % 120;
    d += std::string(zeros, '0');
    exp -= static_cast<long>(zeros);
    for (int i = 1 + static_cast<int>(rng() % 3); i > 0; i--) {
      d += static_cast<char>((i == 1 ? '1' : '0') + rng() % (i == 1 ? 9 : 10));
      exp--;
    }
    const std::string text = written(rng, d, exp);
    compare_readers(text, static_cast<int>(rng() & 1));
  }
  mpz_clear(m);
}

TEST(DecimalPrefixReader, MatchesMpfrOnZeroRuns) {
  SCOPED_TRACE("seed " + std::to_string(kSeed + 1));
  std::mt19937_64 rng(kSeed + 1);
  const int count = 100000 / COUNT_DIVISOR;
  for (int n = 0; n < count && !HasFailure(); n++) {
    std::string d(1, static_cast<char>('1' + rng() % 9));
    const int pieces = 1 + static_cast<int>(rng() % 4);
    for (int p = 0; p < pieces; p++) {
      for (int i = static_cast<int>(rng() % 30); i > 0; i--)
        d += static_cast<char>('0' + rng() % 10);
      d += std::string(rng() % 200, rng() % 4 == 0 ? '9' : '0');
    }
    d += static_cast<char>('1' + rng() % 9);
    const long exp = static_cast<long>(rng() % 800) - 400 -
                     static_cast<long>(rng() & 1 ? d.size() : 0);
    EXPECT_TRUE(
        compare_readers(written(rng, d, exp), static_cast<int>(rng() & 1)))
        << d;
  }
}

// The forms the reader takes, and those it leaves to MPFR.
TEST(DecimalPrefixReader, AcceptsOnlyItsForms) {
  struct form {
    const char *text;
    bool accepted;
  };
  const form forms[] = {
      {"9007199254740993", true},
      {"9007199254740993.00000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000001",
       true},
      {".5", true},
      {"5.", true},
      {"0.000", false},  // no nonzero digit
      {"000", false},
      {".", false},
      {"1e", false},
      {"1e+", false},
      {"1.5x", false},
      {"1..5", false},
      {"1@5", false},
      {"1e-6000", false},  // past the reader's exponents
      {"1e6000", false},
      {"1e5000", true},
  };
  for (const form &f : forms) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(compare_readers(f.text, 0), f.accepted);
  }
}

}  // namespace
