// Integral rounding, integer powers, scaling and exact inverses, checked
// against the C library and MPFR.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "test-util.h"

namespace {

using test_util::bits_of;
using test_util::from_double;
using test_util::inf_value;
using test_util::normal_value;
using test_util::to_mpfr;
using test_util::zero_value;

// ---------------------------------------------------------------------------
// Test-side construction and reading of values, independent of the codecs.

// The DFmode image of R as one 64-bit number, whatever the word order.
uint64_t df_image(const real_value &r) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target(buf, &r, DFmode);
  const uint64_t w0 = image_word(buf[0]), w1 = image_word(buf[1]);
  return word_order_option() ? (w0 << 32) | w1 : (w1 << 32) | w0;
}

// Whether R holds exactly the value of M, the sign of zero included.
::testing::AssertionResult same_value(const real_value &r, mpfr_t m) {
  mpfr_t v;
  mpfr_init2(v, SIG_TOTAL_BITS);
  to_mpfr(v, r);
  const bool same = (mpfr_nan_p(m) == 0) && mpfr_equal_p(v, m) &&
                    mpfr_signbit(v) == mpfr_signbit(m);
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  if (!same) {
    char *got, *want;
    mpfr_asprintf(&got, "%Ra", v);
    mpfr_asprintf(&want, "%Ra", m);
    result = ::testing::AssertionFailure() << "got " << got << " want " << want;
    mpfr_free_str(got);
    mpfr_free_str(want);
  }
  mpfr_clear(v);
  return result;
}

// A random double other than a NaN, drawn from the regions where integral
// rounding goes wrong: halves, the edges of 2^52 and 2^53, subnormals, zeros,
// values near one half and one, and arbitrary bit patterns.
double random_double(std::mt19937_64 &gen) {
  const double sign = (gen() & 1) ? -1.0 : 1.0;
  switch (gen() % 8) {
    case 0: {  // any bit pattern but a NaN
      double d;
      do {
        const uint64_t u = gen();
        std::memcpy(&d, &u, sizeof d);
      } while (std::isnan(d));
      return d;
    }
    case 1: {  // k + 0.5 over every magnitude that has a half bit
      const int bits = 1 + static_cast<int>(gen() % 52);
      return sign * (static_cast<double>(gen() >> (64 - bits)) + 0.5);
    }
    case 2: {  // a few ulps around 2^52 or 2^53, and their halves
      const double base = std::ldexp(1.0, 52 + static_cast<int>(gen() % 2));
      const double off = static_cast<double>(static_cast<int>(gen() % 17) - 8);
      const double step = (gen() & 1) ? 0.5 : 1.0;
      return sign * (base + off * step);
    }
    case 3: {  // subnormals
      const uint64_t u = gen() & ((uint64_t{1} << 52) - 1);
      double d;
      std::memcpy(&d, &u, sizeof d);
      return sign * d;
    }
    case 4: {  // fixed boundary values
      static const double fixed[] = {0.0,
                                     0.5,
                                     1.0,
                                     1.5,
                                     2.5,
                                     0.49999999999999994,
                                     0.5000000000000001,
                                     0.9999999999999999,
                                     1.0000000000000002,
                                     4503599627370495.5,
                                     4503599627370497.0,
                                     9007199254740991.0,
                                     9007199254740994.0,
                                     1.7976931348623157e308,
                                     2.2250738585072014e-308,
                                     4.9406564584124654e-324,
                                     HUGE_VAL};
      return sign * fixed[gen() % (sizeof fixed / sizeof fixed[0])];
    }
    case 5:  // small magnitudes with long fractions
      return sign * std::ldexp(static_cast<double>(gen() >> 11),
                               -53 + static_cast<int>(gen() % 8));
    case 6:  // integers that fit a double
      return sign * static_cast<double>(gen() >> (11 + gen() % 53));
    default:  // any magnitude from 2^-60 to 2^70
      return sign * std::ldexp(static_cast<double>(gen() >> 11) + 1,
                               -113 + static_cast<int>(gen() % 131));
  }
}

// ---------------------------------------------------------------------------
// Integral rounding against the C library.

TEST(IntegralRounding, MatchesTheCLibraryOnDoubles) {
  const uint64_t seed = 0x5eed0001;
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937_64 gen(seed);
  struct op {
    const char *name;
    void (*module)(real_value *, machine_mode, const real_value *);
    double (*libm)(double);
  } ops[] = {
      {"trunc", real_trunc, [](double d) { return std::trunc(d); }},
      {"floor", real_floor, [](double d) { return std::floor(d); }},
      {"ceil", real_ceil, [](double d) { return std::ceil(d); }},
      {"round", real_round, [](double d) { return std::round(d); }},
  };
  const int count = 200000;
  int failures = 0;
  for (int i = 0; i < count && failures < 20; i++) {
    const double d = random_double(gen);
    const real_value x = from_double(d);
    for (const op &o : ops) {
      const uint64_t want = bits_of(o.libm(d));
      real_value r;
      o.module(&r, DFmode, &x);
      // At full precision the result is the same integral value.
      real_value full;
      o.module(&full, VOIDmode, &x);
      const uint64_t got = df_image(r), got_full = df_image(full);
      if (got != want || got_full != want) {
        ADD_FAILURE() << o.name << "(" << std::hexfloat << d << ") case " << i
                      << ": want " << std::hex << want << " got " << got
                      << " at VOIDmode " << got_full;
        failures++;
      }
    }
    if (std::isfinite(d)) {
      const bool want = d == std::trunc(d);
      if (real_isinteger(&x, DFmode) != want ||
          real_isinteger(&x, VOIDmode) != want) {
        ADD_FAILURE() << "isinteger(" << std::hexfloat << d << ") case " << i;
        failures++;
      }
    }
  }
}

// A random 160-bit value: the fraction below the units bit is either random
// or made exactly a half, just below a half, or zero.
real_value random_wide(std::mt19937_64 &gen) {
  real_value x = normal_value(gen() & 1, -3 + static_cast<int>(gen() % 169), 0);
  for (int i = 0; i < SIG_WORD_COUNT; i++)
    x.sig[i] = static_cast<uint32_t>(gen());
  x.sig[SIG_WORD_COUNT - 1] |= 0x80000000u;
  const int e = exponent_of(&x);
  const int units = SIG_TOTAL_BITS - e;  // bit index of the units digit
  if (units >= 1 && units < SIG_TOTAL_BITS) {
    switch (gen() % 4) {
      case 0:  // exactly half
        clear_significand_below(&x, units);
        set_significand_bit(&x, units - 1);
        break;
      case 1:  // just below half
        clear_significand_bit(&x, units - 1);
        for (int b = 0; b < units - 1; b++)
          set_significand_bit(&x, b);
        break;
      case 2:  // integral
        clear_significand_below(&x, units);
        break;
      default:
        break;
    }
    // Bit 159 may have been the half bit.
    normalize(&x);
  } else if (e <= 0 && gen() % 2) {
    // Exactly one half, or the largest value below it.
    for (int i = 0; i < SIG_WORD_COUNT; i++)
      x.sig[i] = e == 0 ? 0 : 0xffffffffu;
    x.sig[SIG_WORD_COUNT - 1] |= 0x80000000u;
    set_exponent(&x, e == 0 ? 0 : -1);
  }
  return x;
}

// At VOIDmode nothing is rounded to a format: 160-bit operands, exact
// results, compared with MPFR's exact integral rounding.
TEST(IntegralRounding, FullPrecisionMatchesMpfr) {
  const uint64_t seed = 0x5eed0002;
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937_64 gen(seed);
  mpfr_t x, want;
  mpfr_inits2(SIG_TOTAL_BITS, x, want, static_cast<mpfr_ptr>(nullptr));
  struct op {
    const char *name;
    void (*module)(real_value *, machine_mode, const real_value *);
    int (*mpfr)(mpfr_ptr, mpfr_srcptr);
  } ops[] = {
      {"trunc", real_trunc,
       [](mpfr_ptr r, mpfr_srcptr a) { return mpfr_trunc(r, a); }},
      {"floor", real_floor,
       [](mpfr_ptr r, mpfr_srcptr a) { return mpfr_floor(r, a); }},
      {"ceil", real_ceil,
       [](mpfr_ptr r, mpfr_srcptr a) { return mpfr_ceil(r, a); }},
      // mpfr_round takes halfway cases away from zero.
      {"round", real_round,
       [](mpfr_ptr r, mpfr_srcptr a) { return mpfr_round(r, a); }},
  };
  int failures = 0;
  for (int i = 0; i < 50000 && failures < 20; i++) {
    const real_value v = random_wide(gen);
    to_mpfr(x, v);
    for (const op &o : ops) {
      o.mpfr(want, x);
      real_value r;
      o.module(&r, VOIDmode, &v);
      const ::testing::AssertionResult ok = same_value(r, want);
      if (!ok) {
        ADD_FAILURE() << o.name << " case " << i << ": "
                      << mpfr_get_d(x, MPFR_RNDN) << " " << ok.message();
        failures++;
      }
    }
    if (real_isinteger(&v, VOIDmode) != (mpfr_integer_p(x) != 0)) {
      ADD_FAILURE() << "isinteger case " << i;
      failures++;
    }
  }
  mpfr_clears(x, want, static_cast<mpfr_ptr>(nullptr));
}

// Infinities and NaNs come back as they went in, payload and signalling bit
// included; the sign of a zero survives every operation.
TEST(IntegralRounding, SpecialOperandsPassThrough) {
  real_value snan;
  get_canonical_snan(&snan, 1);
  snan.canonical = 0;
  snan.sig[2] = 0x1234u;
  real_value qnan;
  get_canonical_qnan(&qnan, 0);
  const real_value specials[] = {inf_value(0), inf_value(1),  snan,
                                 qnan,         zero_value(0), zero_value(1)};
  void (*ops[])(real_value *, machine_mode, const real_value *) = {
      real_trunc, real_floor, real_ceil, real_round};
  for (const real_value &s : specials) {
    for (auto op : ops) {
      real_value r;
      op(&r, VOIDmode, &s);
      EXPECT_TRUE(real_identical(&r, &s)) << "class " << s.cl;
      // The result may be the operand.
      r = s;
      op(&r, VOIDmode, &r);
      EXPECT_TRUE(real_identical(&r, &s)) << "class " << s.cl;
    }
    EXPECT_TRUE(real_isinteger(&s, VOIDmode));
  }
}

// The result may be the operand for finite values too, and the correction
// of floor and ceiling reads X after the truncation has written R.
TEST(IntegralRounding, ResultMayBeTheOperand) {
  struct {
    void (*op)(real_value *, machine_mode, const real_value *);
    double in, out;
  } cases[] = {
      {real_floor, -0.5, -1.0}, {real_floor, 2.5, 2.0},
      {real_ceil, 0.5, 1.0},    {real_ceil, -2.5, -2.0},
      {real_round, -2.5, -3.0}, {real_round, 0.49999999999999994, 0.0},
      {real_trunc, -1.5, -1.0},
  };
  for (const auto &c : cases) {
    real_value r = from_double(c.in);
    c.op(&r, DFmode, &r);
    EXPECT_EQ(bits_of(c.out), df_image(r)) << c.in;
  }
}

// The mode decides whether a value counts as integral: one that rounding to
// the mode would change is not.
TEST(IntegralRounding, IsIntegerDependsOnTheMode) {
  const real_value two_60 = normal_value(0, 61, 0x80000000u);
  real_value just_above = two_60;
  set_significand_bit(&just_above, SIG_TOTAL_BITS - 61);  // 2^60 + 1
  EXPECT_TRUE(real_isinteger(&two_60, DFmode));
  EXPECT_TRUE(real_isinteger(&just_above, VOIDmode));
  EXPECT_FALSE(real_isinteger(&just_above, DFmode));
  const real_value three_quarters = from_double(0.75);
  EXPECT_FALSE(real_isinteger(&three_quarters, VOIDmode));
  // 1 + 2^-30 is integral nowhere, though in HFmode it rounds to 1.
  const real_value near_one = normal_value(0, 1, 0x80000002u);
  EXPECT_FALSE(real_isinteger(&near_one, VOIDmode));
  EXPECT_FALSE(real_isinteger(&near_one, HFmode));
}

// Decimal operands reach the decimal module through every addition, so the
// corrections and the half are applied in decimal.
TEST(IntegralRounding, DecimalOperands) {
  struct {
    const char *in, *trunc, *floor, *ceil, *round;
  } cases[] = {
      {"-2.5", "-2", "-3", "-2", "-3"},  {"2.5", "2", "2", "3", "3"},
      {"-0.5", "-0", "-1", "-0", "-1"},  {"0.5", "0", "0", "1", "1"},
      {"-1.25", "-1", "-2", "-1", "-1"}, {"7", "7", "7", "7", "7"},
      {"0.49999", "0", "0", "1", "0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.in);
    real_value x;
    real_from_string3(&x, c.in, DDmode);
    struct {
      void (*op)(real_value *, machine_mode, const real_value *);
      const char *want;
    } ops[] = {{real_trunc, c.trunc},
               {real_floor, c.floor},
               {real_ceil, c.ceil},
               {real_round, c.round}};
    for (const auto &o : ops) {
      real_value r, want;
      o.op(&r, DDmode, &x);
      real_from_string3(&want, o.want, DDmode);
      EXPECT_TRUE(r.decimal);
      EXPECT_TRUE(real_compare(EQ_EXPR, &r, &want)) << o.want;
      EXPECT_EQ(real_isneg(&want), real_isneg(&r)) << o.want;
    }
  }

  // Powers multiply and divide in decimal too.
  struct {
    const char *x;
    long long n;
    const char *want;
  } powers[] = {{"7", -2, "0.02040816326530612"}, {"-2.5", 3, "-15.625"}};
  for (const auto &c : powers) {
    SCOPED_TRACE(c.x);
    real_value x, r, want;
    real_from_string3(&x, c.x, DDmode);
    real_from_string3(&want, c.want, DDmode);
    real_powi(&r, DDmode, &x, c.n);
    EXPECT_TRUE(r.decimal);
    EXPECT_TRUE(real_compare(EQ_EXPR, &r, &want));
  }
}

// ---------------------------------------------------------------------------
// Exponents and scaling.

TEST(RealExponent, Table) {
  real_value nan;
  get_canonical_qnan(&nan, 1);
  struct {
    real_value v;
    int expected;
  } cases[] = {
      {from_double(1.0), 1},
      {from_double(0.75), 0},
      {from_double(0.25), -1},
      {from_double(-3.0), 2},
      {zero_value(1), 0},
      {inf_value(0), INT_MAX},
      {nan, INT_MAX},
      {normal_value(0, -EXP_LIMIT, 0x80000000u), -EXP_LIMIT},
      {normal_value(1, EXP_LIMIT, 0xffffffffu), EXP_LIMIT},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.expected, real_exponent(&c.v));
}

TEST(RealLdexp, ExponentLimits) {
  const real_value one = from_double(1.0), minus_one = from_double(-1.0);
  const real_value top = normal_value(0, EXP_LIMIT, 0x80000000u);
  const real_value bottom = normal_value(1, -EXP_LIMIT, 0x80000000u);
  struct {
    const real_value *x;
    int exp;
    int cl, sign, exponent;
  } cases[] = {
      {&one, 33554430, rvc_normal, 0, EXP_LIMIT},
      {&one, 33554431, rvc_inf, 0, 0},
      {&minus_one, -33554432, rvc_normal, 1, -EXP_LIMIT},
      {&minus_one, -33554433, rvc_zero, 1, 0},
      {&minus_one, 33554431, rvc_inf, 1, 0},
      // Sums that leave the range of int still give infinity or zero.
      {&one, INT_MAX, rvc_inf, 0, 0},
      {&one, INT_MIN, rvc_zero, 0, 0},
      {&top, INT_MAX, rvc_inf, 0, 0},
      {&bottom, INT_MIN, rvc_zero, 1, 0},
      {&top, INT_MIN, rvc_zero, 0, 0},
      {&bottom, INT_MAX, rvc_inf, 1, 0},
      // From one end of the range to the other.
      {&top, -2 * EXP_LIMIT, rvc_normal, 0, -EXP_LIMIT},
      {&bottom, 2 * EXP_LIMIT, rvc_normal, 1, EXP_LIMIT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "exponent " << exponent_of(c.x) << " + " << c.exp);
    real_value r;
    real_ldexp(&r, c.x, c.exp);
    EXPECT_EQ(c.cl, r.cl);
    EXPECT_EQ(c.sign, r.sign);
    if (c.cl == rvc_normal) {
      EXPECT_EQ(c.exponent, exponent_of(&r));
    }
  }
}

// Only the exponent changes: the significand, sticky bit included, and the
// flags of the copy stay; non-normal values are copied whole.
TEST(RealLdexp, KeepsEverythingButTheExponent) {
  real_value x = normal_value(1, 5, 0xdeadbeefu, 0x01234567u, 0, 0, 1);
  real_value r;
  real_ldexp(&r, &x, -12);
  EXPECT_EQ(-7, exponent_of(&r));
  r.uexp = x.uexp;
  EXPECT_EQ(0, std::memcmp(&r, &x, sizeof r));

  real_value snan;
  get_canonical_snan(&snan, 0);
  snan.canonical = 0;
  snan.sig[1] = 77;
  const real_value specials[] = {zero_value(1), inf_value(1), snan};
  for (const real_value &s : specials) {
    real_ldexp(&r, &s, INT_MIN);
    EXPECT_EQ(0, std::memcmp(&r, &s, sizeof r));
    r = s;
    real_ldexp(&r, &r, 1000);
    EXPECT_EQ(0, std::memcmp(&r, &s, sizeof r));
  }
}

// ---------------------------------------------------------------------------
// Exact inverses.

TEST(ExactRealInverse, PowersOfTwoWithinTheMode) {
  struct {
    double in;  // NaN for "not exact": R must stay unchanged
    double out;
  } cases[] = {
      {4.0, 0.25},
      {-0.5, -2.0},
      {1.0, 1.0},
      {std::ldexp(1.0, 1023), std::ldexp(1.0, -1023)},    // to a subnormal
      {std::ldexp(1.0, -1022), std::ldexp(1.0, 1022)},    // smallest normal
      {std::ldexp(-1.0, -1023), std::ldexp(-1.0, 1023)},  // from a subnormal
      {std::ldexp(1.0, -1024), NAN},                      // 2^1024 overflows
      {std::ldexp(1.0, -1074), NAN},
      {3.0, NAN},
      {-0.75, NAN},
      {1.0000000000000002, NAN},
      {0.0, NAN},
      {HUGE_VAL, NAN},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hexfloat << c.in);
    real_value r = from_double(c.in);
    const real_value before = r;
    const bool exact = exact_real_inverse(DFmode, &r);
    EXPECT_EQ(!std::isnan(c.out), exact);
    if (exact)
      EXPECT_EQ(bits_of(c.out), df_image(r));
    else
      EXPECT_EQ(0, std::memcmp(&r, &before, sizeof r));
  }
}

// Values outside the mode: the inverse must itself land in the mode.
TEST(ExactRealInverse, InversesAtTheSubnormalEdge) {
  struct {
    int exp;  // the operand is 2^(exp - 1)
    bool exact;
  } cases[] = {
      {1075, true},    // 2^-1074, the smallest subnormal
      {1076, false},   // 2^-1075 ties to zero
      {1031, true},    // 2^-1030, a subnormal
      {-1078, false},  // 2^1079 overflows
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "2^" << c.exp - 1);
    real_value r = normal_value(0, c.exp, 0x80000000u);
    const real_value before = r;
    EXPECT_EQ(c.exact, exact_real_inverse(DFmode, &r));
    if (c.exact)
      EXPECT_EQ(bits_of(std::ldexp(1.0, 1 - c.exp)), df_image(r));
    else
      EXPECT_EQ(0, std::memcmp(&r, &before, sizeof r));
  }
  // A significand with a sticky bit is not a power of two.
  real_value sticky = normal_value(0, 3, 0x80000000u, 0, 0, 0, 1);
  EXPECT_FALSE(exact_real_inverse(DFmode, &sticky));
  // A NaN is not inverted.
  real_value nan;
  get_canonical_qnan(&nan, 0);
  EXPECT_FALSE(exact_real_inverse(DFmode, &nan));
}

// ---------------------------------------------------------------------------
// Integer powers.

// Brings Q, correctly rounded to FMT's precision with ternary T, into FMT's
// exponent range and subnormals.
void round_to_range(mpfr_t q, int t, const real_format *fmt) {
  const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
  mpfr_set_emin(fmt->emin - fmt->p + 1);
  mpfr_set_emax(fmt->emax);
  t = mpfr_check_range(q, t, MPFR_RNDN);
  mpfr_subnormalize(q, t, MPFR_RNDN);
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
}

// Bases m * 2^k with a small odd m, and exponents for which the exact power
// m^|n| fits in 160 bits: then the module's 160-bit intermediate is exact (a
// positive n) or one correctly truncated quotient (a negative n), and the
// result is x^n rounded once to the mode.
TEST(RealPowi, MatchesMpfrWhereThePowerIsExact) {
  const uint64_t seed = 0x5eed0003;
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937_64 gen(seed);
  const machine_mode modes[] = {HFmode, SFmode, DFmode};
  mpfr_t power, want, q160;
  mpfr_init2(power, 2 * SIG_TOTAL_BITS);
  mpfr_init2(want, 64);
  mpfr_init2(q160, SIG_TOTAL_BITS);
  int failures = 0;
  for (int i = 0; i < 30000 && failures < 20; i++) {
    const int bits = 1 + static_cast<int>(gen() % 20);
    const uint64_t m =
        (gen() >> (64 - bits)) | 1u | (uint64_t{1} << (bits - 1));
    const int k = static_cast<int>(gen() % 61) - 30;
    const long long max_n = SIG_TOTAL_BITS / bits;
    long long n = 1 + static_cast<long long>(gen() % max_n);
    if (gen() & 1)
      n = -n;
    const int sign = gen() & 1;
    const machine_mode mode = modes[gen() % 3];
    const real_format *fmt = real_mode_format(mode);

    // x = (-1)^sign * m * 2^k = 0.m * 2^(k + bits).
    const real_value x =
        normal_value(sign, k + bits, static_cast<uint32_t>(m << (32 - bits)));
    to_mpfr(power, x);

    // |m^n| < 2^160, so the power is exact at 320 bits; the quotient is
    // rounded once with its ternary kept, as the module truncates it once.
    const unsigned long mag = static_cast<unsigned long>(n < 0 ? -n : n);
    mpfr_pow_ui(power, power, mag, MPFR_RNDN);
    mpfr_set_prec(want, fmt->p);
    int t;
    bool want_inexact = false;
    if (n < 0) {
      t = mpfr_ui_div(want, 1, power, MPFR_RNDN);
      want_inexact = mpfr_ui_div(q160, 1, power, MPFR_RNDN) != 0;
    } else {
      t = mpfr_set(want, power, MPFR_RNDN);
    }
    round_to_range(want, t, fmt);

    real_value r;
    const bool inexact = real_powi(&r, mode, &x, n);
    const ::testing::AssertionResult ok = same_value(r, want);
    if (!ok || inexact != want_inexact) {
      ADD_FAILURE() << "case " << i << ": (" << (sign ? "-" : "") << m << "*2^"
                    << k << ")^" << n << " in " << mode_name(mode) << ": "
                    << ok.message() << " inexact " << inexact;
      failures++;
    }
  }
  mpfr_clears(power, want, q160, static_cast<mpfr_ptr>(nullptr));
}

TEST(RealPowi, SpecialCases) {
  real_value nan;
  get_canonical_snan(&nan, 1);
  const real_value zero_exponent_bases[] = {nan, inf_value(1), zero_value(1),
                                            from_double(3.5)};
  for (const real_value &x : zero_exponent_bases) {
    real_value r;
    EXPECT_FALSE(real_powi(&r, DFmode, &x, 0));
    EXPECT_EQ(0, std::memcmp(&r, &dconst1, sizeof r)) << "class " << x.cl;
  }

  struct {
    double x;
    long long n;
    double expected;
    bool inexact;
  } cases[] = {
      {2.0, -2, 0.25, false},
      {3.0, 3, 27.0, false},
      {10.0, -1, 0.1, true},
      {-2.0, 3, -8.0, false},
      {-2.0, -3, -0.125, false},
      {0.0, -1, HUGE_VAL, false},
      {-0.0, -3, -HUGE_VAL, false},
      {-0.0, 2, 0.0, false},
      {HUGE_VAL, -2, 0.0, false},
      // The magnitude of the most negative n is 2^63.
      {1.0, LLONG_MIN, 1.0, false},
      {-1.0, LLONG_MIN, 1.0, false},
      {-1.0, LLONG_MAX, -1.0, false},
      {2.0, LLONG_MIN, 0.0, true},  // 2^(2^63) overflows at 160 bits
      {0.5, LLONG_MIN, HUGE_VAL, true},
      {2.0, 1024, HUGE_VAL, false},  // only the final rounding overflows
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "^" << c.n);
    const real_value x = from_double(c.x);
    real_value r;
    EXPECT_EQ(c.inexact, real_powi(&r, DFmode, &x, c.n));
    EXPECT_EQ(bits_of(c.expected), df_image(r));
  }

  // A NaN base propagates for any nonzero n.
  real_value qnan;
  get_canonical_qnan(&qnan, 0);
  real_value r;
  real_powi(&r, DFmode, &qnan, -5);
  EXPECT_EQ(rvc_nan, r.cl);
}

// Loss in a multiplication by the base is reported like loss in a squaring:
// (1 + 2^-59)^2 fits in 160 bits, its cube does not.
TEST(RealPowi, ReportsLossInTheMultiplicationByTheBase) {
  const real_value x = normal_value(0, 1, 0x80000000u, 0x10u);  // 1 + 2^-59
  real_value r;
  EXPECT_FALSE(real_powi(&r, DFmode, &x, 2));
  EXPECT_TRUE(real_powi(&r, DFmode, &x, 3));
  EXPECT_EQ(bits_of(1.0), df_image(r));
}

// The result may be the base.
TEST(RealPowi, ResultMayBeTheBase) {
  real_value r = from_double(-3.0);
  EXPECT_FALSE(real_powi(&r, DFmode, &r, 5));
  EXPECT_EQ(bits_of(-243.0), df_image(r));
}

}  // namespace
