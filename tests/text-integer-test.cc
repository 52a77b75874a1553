// real_from_integer and both forms of real_to_integer against GMP and the
// host's own integer-to-float conversions, and the decimal integer text.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/text/text.h"
#include "test-util.h"

namespace {

using test_util::from_double;
using test_util::Mpz;
using test_util::significand_of;

constexpr uint64_t kSeed = 0x1a7e6e55u;

std::string trace(int it) {
  return "seed " + std::to_string(kSeed) + " iteration " + std::to_string(it);
}

// The integer V (any sign) modulo 2^PREC as a wide_int.
wide_int to_wide(const mpz_t v, unsigned prec) {
  Mpz t;
  mpz_fdiv_r_2exp(t.v, v, prec);
  HOST_WIDE_INT b[WIDE_INT_MAX_ELTS];
  const unsigned n = (prec + 63) / 64;
  for (unsigned i = 0; i < n; i++) {
    b[i] = static_cast<HOST_WIDE_INT>(mpz_getlimbn(t.v, i));
  }
  return wide_int::from_array(b, n, prec);
}

// The value of X within its precision read with SGN.
void from_wide(mpz_t out, const wide_int &x, signop sgn) {
  const unsigned prec = x.get_precision();
  mpz_set_ui(out, 0);
  for (unsigned i = (prec + 63) / 64; i-- > 0;) {
    mpz_mul_2exp(out, out, 64);
    mpz_add_ui(out, out, static_cast<uint64_t>(x.elt(i)));
  }
  mpz_fdiv_r_2exp(out, out, prec);
  if (sgn == SIGNED && mpz_tstbit(out, prec - 1)) {
    Mpz m;
    mpz_setbit(m.v, prec);
    mpz_sub(out, out, m.v);
  }
}

// R is normalized and exactly the integer V (zero: +0).
::testing::AssertionResult holds(const real_value &r, const mpz_t v) {
  if (mpz_sgn(v) == 0) {
    if (r.cl == rvc_zero && !r.sign)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not +0";
  }
  if (r.cl != rvc_normal || r.decimal)
    return ::testing::AssertionFailure() << "class " << r.cl;
  if (r.sign != (mpz_sgn(v) < 0))
    return ::testing::AssertionFailure() << "sign " << r.sign;
  Mpz mag, s;
  mpz_abs(mag.v, v);
  const int bits = static_cast<int>(mpz_sizeinbase(mag.v, 2));
  if (exponent_of(&r) != bits)
    return ::testing::AssertionFailure()
           << "exponent " << exponent_of(&r) << ", want " << bits;
  significand_of(s.v, r);
  if (bits <= SIG_TOTAL_BITS)
    mpz_mul_2exp(mag.v, mag.v, SIG_TOTAL_BITS - bits);
  else
    mpz_mul_2exp(s.v, s.v, bits - SIG_TOTAL_BITS);
  if (mpz_cmp(s.v, mag.v) != 0)
    return ::testing::AssertionFailure() << s.hex() << " != " << mag.hex();
  return ::testing::AssertionSuccess();
}

// V with its magnitude cut to the top 128 bits, the rest dropped.
void top_128_bits(mpz_t out, const mpz_t v) {
  mpz_abs(out, v);
  const long bits = static_cast<long>(mpz_sizeinbase(out, 2));
  if (mpz_sgn(out) != 0 && bits > 128) {
    mpz_fdiv_q_2exp(out, out, bits - 128);
    mpz_mul_2exp(out, out, bits - 128);
  }
  if (mpz_sgn(v) < 0)
    mpz_neg(out, out);
}

// The host's conversion of V (at most 128 significant bits) to float and
// double: the top 128 bits go through real_u128, which rounds to
// nearest even, and the exact scaling by a power of two can only overflow.
template <typename F>
F host_convert(const mpz_t v) {
  Mpz mag;
  mpz_abs(mag.v, v);
  long shift = 0;
  const long bits = static_cast<long>(mpz_sizeinbase(mag.v, 2));
  if (bits > 128) {
    shift = bits - 128;
    mpz_fdiv_q_2exp(mag.v, mag.v, shift);
  }
  // Limbs beyond the stored ones read as zero.
  const real_u128 m = static_cast<real_u128>(mpz_getlimbn(mag.v, 1)) << 64 |
                      mpz_getlimbn(mag.v, 0);
  F f = std::ldexp(static_cast<F>(m), static_cast<int>(shift));
  return mpz_sgn(v) < 0 ? -f : f;
}

struct Gen : test_util::BlockGen {
  Gen() : BlockGen(kSeed, 140) {}

  // A normal value with a random significand (runs of ones and zeros
  // included) and an exponent in [LO, HI].
  real_value real(int lo, int hi) {
    real_value r;
    get_zero(&r, 0);
    r.cl = rvc_normal;
    r.sign = rng() & 1;
    for (uint32_t &w : r.sig)
      w = static_cast<uint32_t>(block());
    r.sig[SIG_WORD_COUNT - 1] |= 0x80000000u;
    set_exponent(&r, lo + static_cast<int>(rng() % (hi - lo + 1)));
    return r;
  }
};

TEST(RealFromInteger, VoidModeKeepsTheTop128Bits) {
  Gen g;
  for (int it = 0; it < 30000; it++) {
    SCOPED_TRACE(trace(it));
    const unsigned prec = g.precision();
    const signop sgn = g.rng() & 1 ? UNSIGNED : SIGNED;
    const wide_int x = g.value(prec);
    Mpz v, want;
    from_wide(v.v, x, sgn);
    top_128_bits(want.v, v.v);
    real_value r;
    std::memset(&r, 0xa5, sizeof r);  // every field is written
    real_from_integer(&r, VOIDmode, x, sgn);
    ASSERT_TRUE(holds(r, want.v))
        << "precision " << prec << " sgn " << sgn << " value " << v.hex();
  }
}

TEST(RealFromInteger, SingleAndDoubleImagesMatchTheHost) {
  set_word_order_option(false);
  Gen g;
  for (int it = 0; it < 30000; it++) {
    SCOPED_TRACE(trace(it));
    const unsigned prec = g.precision();
    const signop sgn = g.rng() & 1 ? UNSIGNED : SIGNED;
    const wide_int x = g.value(prec);
    Mpz v, cut;
    from_wide(v.v, x, sgn);
    top_128_bits(cut.v, v.v);

    real_value r;
    long image[REAL_MAX_IMAGE_WORDS];
    real_from_integer(&r, SFmode, x, sgn);
    real_to_target(image, &r, SFmode);
    const float f = host_convert<float>(cut.v);
    uint32_t fbits;
    std::memcpy(&fbits, &f, sizeof f);
    ASSERT_EQ(image_word(image[0]), fbits) << v.hex();

    real_from_integer(&r, DFmode, x, sgn);
    real_to_target(image, &r, DFmode);
    const double d = host_convert<double>(cut.v);
    uint64_t dbits;
    std::memcpy(&dbits, &d, sizeof d);
    ASSERT_EQ(image_word(image[0]), static_cast<uint32_t>(dbits)) << v.hex();
    ASSERT_EQ(image_word(image[1]), static_cast<uint32_t>(dbits >> 32))
        << v.hex();
  }
}

// Integers at the edges: the extremes of a precision and integers whose
// bits below the top 128 would change a rounding.
TEST(RealFromInteger, BoundaryIntegers) {
  const std::string min576 = "-8" + std::string(143, '0');
  struct Case {
    std::string hex;  // the integer
    unsigned prec;
    signop sgn;
    std::string void_hex;  // what VOIDmode holds
  } cases[] = {
      {"-80000000000000000000000000000000", 128, SIGNED,
       "-80000000000000000000000000000000"},
      {min576, 576, SIGNED, min576},
      {"ffffffffffffffff", 64, UNSIGNED, "ffffffffffffffff"},
      {"-1", 1, SIGNED, "-1"},
      {"1", 1, UNSIGNED, "1"},
      {"80000000000000000000000000000001", 129, SIGNED,
       "80000000000000000000000000000001"},
      {"100000000000000000000000000000000000000000000000001", 256, UNSIGNED,
       "100000000000000000000000000000000000000000000000000"},
      // 2^200 + 2^147 + 1: with the dropped 1 a tie at 53 bits remains.
      {"100000000000008000000000000000000000000000000000001", 256, SIGNED,
       "100000000000008000000000000000000000000000000000000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.hex);
    Mpz v, want;
    mpz_set_str(v.v, c.hex.c_str(), 16);
    mpz_set_str(want.v, c.void_hex.c_str(), 16);
    real_value r;
    real_from_integer(&r, VOIDmode, to_wide(v.v, c.prec), c.sgn);
    EXPECT_TRUE(holds(r, want.v));
  }

  // The last case as a double: ties to even gives 2^200, where the whole
  // integer would have rounded up.
  Mpz v;
  mpz_set_str(v.v, cases[7].hex.c_str(), 16);
  real_value r;
  long image[REAL_MAX_IMAGE_WORDS];
  set_word_order_option(false);
  real_from_integer(&r, DFmode, to_wide(v.v, 256), SIGNED);
  real_to_target(image, &r, DFmode);
  EXPECT_EQ(image_word(image[1]), (1023u + 200u) << 20);
  EXPECT_EQ(image_word(image[0]), 0u);

  // Zero is +0 with either reading, never -0.
  for (signop sgn : {SIGNED, UNSIGNED}) {
    real_from_integer(&r, VOIDmode, wi::shwi(0, 576), sgn);
    EXPECT_EQ(r.cl, rvc_zero);
    EXPECT_EQ(r.sign, 0u);
  }
}

// A decimal mode hands the integer's text to the decimal module: integers
// that the quad format holds come back unchanged through both forms of
// real_to_integer, zero included.
TEST(RealFromInteger, DecimalModeGoesThroughTheDecimalModule) {
  const int64_t values[] = {0, 8, -99, 100, 123456789, INT64_MAX, INT64_MIN};
  for (int64_t v : values) {
    SCOPED_TRACE(v);
    real_value r;
    real_from_integer(&r, TDmode, wi::shwi(v, 64), SIGNED);
    EXPECT_TRUE(r.decimal);
    EXPECT_EQ(real_to_integer(&r), v);
    bool fail = false;
    EXPECT_TRUE(real_to_integer(&r, &fail, 64) == wi::shwi(v, 64));
    EXPECT_FALSE(fail);
  }
}

// A mode number beyond the mode tables is no decimal mode; it has no format,
// which real_convert reports.
TEST(RealFromInteger, ModeWithoutAFormatIsAnInternalError) {
  GTEST_FLAG_SET(death_test_style, test_util::kThreadsafeDeathTests);
  real_value r;
  EXPECT_DEATH(real_from_integer(&r, static_cast<machine_mode>(200),
                                 wi::shwi(1, 32), SIGNED),
               "internal error in real_convert");
}

TEST(DecimalIntegerString, Texts) {
  struct Case {
    long value;
    const char *text;
  } cases[] = {{0, "0."}, {8, "08."}, {100, "100."}, {-99, "-099."},
               {1, "1."}, {9, "09."}, {10, "10."},   {-1024, "-1024."}};
  for (const Case &c : cases) {
    real_value r;
    real_from_integer(&r, VOIDmode, wi::shwi(c.value, 64), SIGNED);
    char buf[256];
    decimal_integer_string(buf, &r, 255);
    EXPECT_STREQ(buf, c.text) << c.value;
  }
}

// Up to 128 bits every step is exact, so the text is the integer padded to
// the estimated number of digits.
TEST(DecimalIntegerString, RandomIntegersMatchGmp) {
  Gen g;
  for (int it = 0; it < 20000; it++) {
    SCOPED_TRACE(trace(it));
    const unsigned prec = 1 + g.rng() % 128;
    const signop sgn = g.rng() & 1 ? UNSIGNED : SIGNED;
    const wide_int x = g.value(prec);
    Mpz v, mag;
    from_wide(v.v, x, sgn);
    if (mpz_sgn(v.v) == 0)
      continue;
    mpz_abs(mag.v, v.v);
    const long bits = static_cast<long>(mpz_sizeinbase(mag.v, 2));
    const int digits = static_cast<int>(bits * 0.30102999566398120) + 1;
    char digs[64];
    gmp_snprintf(digs, sizeof digs, "%0*Zd", digits, mag.v);
    const std::string want =
        std::string(mpz_sgn(v.v) < 0 ? "-" : "") + digs + ".";

    real_value r;
    real_from_integer(&r, VOIDmode, x, sgn);
    char buf[256];
    decimal_integer_string(buf, &r, 255);
    ASSERT_EQ(std::string(buf), want);
  }
}

// Above 128 bits the powers of ten are no longer exact, so only the leading
// digits (more than the 34 of the widest decimal format) and the length are
// right.
TEST(DecimalIntegerString, LargeIntegersKeepTheirLeadingDigits) {
  Gen g;
  for (int it = 0; it < 5000; it++) {
    SCOPED_TRACE(trace(it));
    const unsigned prec = 129 + g.rng() % 448;
    HOST_WIDE_INT b[WIDE_INT_MAX_ELTS];
    const unsigned n = (prec + 63) / 64;
    for (unsigned i = 0; i < n; i++)
      b[i] = static_cast<HOST_WIDE_INT>(g.rng());
    const wide_int x = wide_int::from_array(b, n, prec);
    real_value r;
    real_from_integer(&r, VOIDmode, x, SIGNED);
    if (r.cl == rvc_zero)
      continue;

    Mpz held;
    significand_of(held.v, r);
    const int e = exponent_of(&r);
    if (e >= SIG_TOTAL_BITS)
      mpz_mul_2exp(held.v, held.v, e - SIG_TOTAL_BITS);
    else
      mpz_fdiv_q_2exp(held.v, held.v, SIG_TOTAL_BITS - e);
    const int digits = static_cast<int>(e * 0.30102999566398120) + 1;
    char want[300];
    gmp_snprintf(want, sizeof want, "%s%0*Zd.", r.sign ? "-" : "", digits,
                 held.v);

    char buf[256];
    decimal_integer_string(buf, &r, 255);
    ASSERT_EQ(std::strlen(buf), std::strlen(want));
    ASSERT_EQ(std::string(buf, 41), std::string(want, 41)) << want;
  }
}

// The truncation toward zero that both forms define, from the value's exact
// significand: the magnitude's integer part.
void truncated(mpz_t out, const real_value &r) {
  significand_of(out, r);
  const int e = exponent_of(&r);
  if (e >= SIG_TOTAL_BITS)
    mpz_mul_2exp(out, out, e - SIG_TOTAL_BITS);
  else if (e <= 0)
    mpz_set_ui(out, 0);
  else
    mpz_fdiv_q_2exp(out, out, SIG_TOTAL_BITS - e);
}

TEST(RealToInteger, Int64TruncatesAndWrapsBelowTwoTo64) {
  Gen g;
  for (int it = 0; it < 30000; it++) {
    SCOPED_TRACE(trace(it));
    const real_value r = g.real(-3, 68);
    Mpz t;
    truncated(t.v, r);
    int64_t want;
    if (exponent_of(&r) > 64) {
      want = r.sign ? INT64_MIN : INT64_MAX;
    } else {
      uint64_t u = mpz_get_ui(t.v);
      if (r.sign)
        u = 0 - u;
      want = static_cast<int64_t>(u);
    }
    ASSERT_EQ(real_to_integer(&r), want) << "exponent " << exponent_of(&r);
  }
}

TEST(RealToInteger, WideTruncatesWrapsAndSaturates) {
  Gen g;
  for (int it = 0; it < 30000; it++) {
    SCOPED_TRACE(trace(it));
    const int prec = static_cast<int>(g.precision());
    const real_value r = g.real(-3, prec + 3);
    const bool overflow = exponent_of(&r) > prec;
    Mpz want;
    if (overflow) {
      mpz_setbit(want.v, prec - 1);
      if (r.sign)
        mpz_neg(want.v, want.v);
      else
        mpz_sub_ui(want.v, want.v, 1);
    } else {
      truncated(want.v, r);
      if (r.sign)
        mpz_neg(want.v, want.v);
    }
    bool fail = false;
    const wide_int got = real_to_integer(&r, &fail, prec);
    ASSERT_EQ(got.get_precision(), static_cast<unsigned>(prec));
    ASSERT_TRUE(got == to_wide(want.v, prec))
        << "precision " << prec << " exponent " << exponent_of(&r);
    ASSERT_EQ(fail, overflow);

    // The flag is only ever set.
    bool set = true;
    real_to_integer(&r, &set, prec);
    ASSERT_TRUE(set);
  }
}

TEST(RealToInteger, SaturationTable) {
  real_value inf, ninf, qnan, nsnan;
  get_inf(&inf, 0);
  get_inf(&ninf, 1);
  get_canonical_qnan(&qnan, 0);
  get_canonical_snan(&nsnan, 1);

  struct Case64 {
    real_value r;
    int64_t want;
  } cases64[] = {
      {from_double(0.999), 0},
      {from_double(-1.5), -1},
      {from_double(0x1p63), INT64_MIN},  // the bit pattern of 2^63
      {from_double(-0x1p63), INT64_MIN},
      {from_double(0x1.fffffffffffffp63),
       static_cast<int64_t>(0xfffffffffffff800u)},
      {from_double(0x1p64), INT64_MAX},
      {from_double(-0x1p64), INT64_MIN},
      {inf, INT64_MAX},
      {ninf, INT64_MIN},
      {qnan, INT64_MAX},
      {nsnan, INT64_MIN},
      {from_double(0.0), 0},
  };
  for (const Case64 &c : cases64) {
    SCOPED_TRACE(exponent_of(&c.r));
    EXPECT_EQ(real_to_integer(&c.r), c.want);
  }

  struct CaseWide {
    real_value r;
    int precision;
    int64_t want;  // read at the precision
    bool fail;
  } cases[] = {
      {from_double(300.7), 8, 127, true},
      {from_double(-300.7), 8, -128, true},
      {from_double(200.5), 8, 200, false},
      {from_double(-200.5), 8, 56, false},
      {from_double(0.75), 8, 0, false},
      {inf, 8, 127, true},
      {ninf, 8, -128, true},
      {qnan, 8, 127, true},
      {nsnan, 8, -128, true},
      {from_double(0x1p63), 64, INT64_MIN, false},
      {from_double(0x1p64), 64, INT64_MAX, true},
      {from_double(-0x1p64), 64, INT64_MIN, true},
      {from_double(1.0), 1, -1, false},  // the pattern 1 at one bit
      {from_double(2.0), 1, 0, true},
      {from_double(-2.0), 1, -1, true},
  };
  for (const CaseWide &c : cases) {
    SCOPED_TRACE("precision " + std::to_string(c.precision) + " exponent " +
                 std::to_string(exponent_of(&c.r)));
    bool fail = false;
    const wide_int got = real_to_integer(&c.r, &fail, c.precision);
    EXPECT_TRUE(got == wi::shwi(c.want, static_cast<unsigned>(c.precision)));
    EXPECT_EQ(fail, c.fail);
  }

  // Saturation at 576 bits.
  bool fail = false;
  Mpz most;
  mpz_setbit(most.v, 575);
  mpz_sub_ui(most.v, most.v, 1);
  EXPECT_TRUE(real_to_integer(&inf, &fail, 576) == to_wide(most.v, 576));
  EXPECT_TRUE(fail);
}

// Nine blocks hold at most 576 bits and a precision of 0 has no sign bit.
TEST(RealToInteger, PrecisionOutsideTheBlocksIsAnInternalError) {
  GTEST_FLAG_SET(death_test_style, test_util::kThreadsafeDeathTests);
  const real_value one = from_double(1.0), zero = from_double(0.0);
  for (int precision : {0, -1, 577, 1 << 20}) {
    SCOPED_TRACE(precision);
    bool fail = false;
    EXPECT_DEATH(real_to_integer(&one, &fail, precision),
                 "internal error in real_to_integer");
    EXPECT_DEATH(real_to_integer(&zero, &fail, precision),
                 "internal error in real_to_integer");
  }
}

}  // namespace
