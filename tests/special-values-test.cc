// Special values and the cached constants.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfloat>
#include <climits>
#include <cstring>

#include "host/options.h"
#include "host/system.h"
#include "real/plugin/realmpfr.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "test-util.h"

namespace {

using test_util::largest_finite;
using test_util::ModeBinding;

// The host maxima are objects rather than macros because ImagesReadBackUnchanged takes their
// addresses and compares their stored bytes with the images the module produces.
const float host_float_max = FLT_MAX;
const double host_double_max = DBL_MAX;
#if REAL_TEST_X86_HOST_FLOATS
const long double host_long_double_max = LDBL_MAX;
// (2 - 2^-112) * 2^16383 in the host's quad arithmetic; every step is exact.
__float128 quad_max() {
  __float128 ulp = 1, q;
  // The halvings leave ulp at 2^-112, the weight of the last of the 113 significand bits for a
  // value in [1, 2), so 2 - ulp has all of its bits set.
  for (int i = 0; i < 112; i++)
    ulp /= 2;
  q = 2 - ulp;
  // After 16383 doublings the value lies just under 2^16384; one more would overflow to infinity.
  for (int i = 0; i < 16383; i++)
    q *= 2;
  return q;
}
const __float128 host_quad_max = quad_max();
#endif

// Wrapping the array lets the tables and calls give a significand as a nested braced list. Words
// read from the least significant, so the leading bits of a value stand last in each list.
struct sig_words {
  uint32_t w[SIG_WORD_COUNT];  // w[0] least significant
};

void expect_sig(const real_value &r, const sig_words &want) {
  for (int i = 0; i < SIG_WORD_COUNT; i++)
    EXPECT_EQ(r.sig[i], want.w[i]) << "word " << i;
}

TEST(RealInf, IsPositiveInfinityWithEveryOtherBitClear) {
  real_value r;
  // Starting from all ones exposes any bit that real_inf leaves unwritten. The other tests that
  // prefill a record with 0xff do it for the same reason.
  std::memset(&r, 0xff, sizeof(r));
  real_inf(&r);
  real_value want;
  get_inf(&want, 0);
  EXPECT_EQ(0, std::memcmp(&r, &want, sizeof(r)));
}

struct nan_case {
  const char *text;
  // Nonzero asks for a quiet NaN and zero for a signalling one.
  int quiet;
  machine_mode mode;
  bool ok;
  // True only for the empty text. A blank, a lone sign or "0" gives the same zero significand, but
  // the result is not canonical.
  bool canonical;
  sig_words sig;  // checked only when ok
};

TEST(RealNan, PayloadTextsArePlacedByPnan) {
  // Payload bit 0 lands on bit 160 - pnan of the significand. SFmode has a pnan of 24, so "1" sets
  // bit 136, which is bit 8 of word 4, or 0x100. DFmode has 53, so it sets bit 107, which is bit
  // 11 of word 3, or 0x800. A minus sign is accepted but changes neither the payload nor the sign
  // of the NaN.
  const nan_case cases[] = {
      {"", 1, SFmode, true, true, {{0, 0, 0, 0, 0}}},
      {"", 0, DFmode, true, true, {{0, 0, 0, 0, 0}}},
      {" ", 1, SFmode, true, false, {{0, 0, 0, 0, 0}}},
      {"+", 1, SFmode, true, false, {{0, 0, 0, 0, 0}}},
      {"0", 1, SFmode, true, false, {{0, 0, 0, 0, 0}}},
      {"0x", 1, SFmode, true, false, {{0, 0, 0, 0, 0}}},
      {"0X", 1, SFmode, true, false, {{0, 0, 0, 0, 0}}},
      {"0x1", 1, SFmode, true, false, {{0, 0, 0, 0, 0x100}}},
      {"1", 1, SFmode, true, false, {{0, 0, 0, 0, 0x100}}},
      {"  \t1", 1, SFmode, true, false, {{0, 0, 0, 0, 0x100}}},
      {"0xffffff", 1, SFmode, true, false, {{0, 0, 0, 0, 0x7fffff00}}},
      {"+0x7fffff", 1, SFmode, true, false, {{0, 0, 0, 0, 0x7fffff00}}},
      {"5", 1, SFmode, true, false, {{0, 0, 0, 0, 0x500}}},
      {"-5", 1, SFmode, true, false, {{0, 0, 0, 0, 0x500}}},
      {"010", 1, SFmode, true, false, {{0, 0, 0, 0, 0x800}}},  // octal
      {"123456", 1, SFmode, true, false, {{0, 0, 0, 0, 0x1e24000}}},
      {"0x1", 1, DFmode, true, false, {{0, 0, 0, 0x800, 0}}},
      {"0x1", 0, DFmode, true, false, {{0, 0, 0, 0x800, 0}}},
      // Payload bits beyond pnan - 1 are dropped (bit 52 is the quiet bit).
      {"0x1fffffffffffff",
       1,
       DFmode,
       true,
       false,
       {{0, 0, 0, 0xfffff800, 0x7fffffff}}},
      {"0x30000000000000", 1, DFmode, true, false, {{0, 0, 0, 0, 0}}},
      // Decimal digits that run past 2^160 wrap modulo 2^160.
      {"1461501637330902918203684832716283019655932542977",
       1,
       DFmode,
       true,
       false,
       {{0, 0, 0, 0x800, 0}}},
      {"08", 1, SFmode, false, false, {}},
      {"12a", 1, SFmode, false, false, {}},
      {"0x1g", 1, SFmode, false, false, {}},
      {"1 ", 1, SFmode, false, false, {}},
      {"--1", 1, SFmode, false, false, {}},
  };
  for (const nan_case &c : cases) {
    SCOPED_TRACE(std::string("payload \"") + c.text + "\" quiet " +
                 std::to_string(c.quiet) + " mode " + mode_name(c.mode));
    real_value r;
    std::memset(&r, 0xff, sizeof(r));
    // A wrong verdict ends the test here, since the field checks below mean something only for a
    // payload that was accepted.
    ASSERT_EQ(c.ok, real_nan(&r, c.text, c.quiet, c.mode));
    if (!c.ok)
      continue;
    EXPECT_EQ(rvc_nan, r.cl);
    EXPECT_EQ(0u, r.sign);
    EXPECT_EQ(0u, r.decimal);
    EXPECT_EQ(c.canonical, r.canonical != 0);
    EXPECT_EQ(c.quiet == 0, r.signalling != 0);
    EXPECT_EQ(0, exponent_of(&r));
    expect_sig(r, c.sig);
  }
}

TEST(RealNan, DecimalModeUsesItsPayloadWidth) {
  // SDmode's pnan is 7: payload bit 0 lands on bit 153.
  real_value r;
  ASSERT_TRUE(real_nan(&r, "1", 1, SDmode));
  EXPECT_EQ(0u, r.decimal);
  // Bit 153 is bit 25 of word 4, as 153 = 4 * 32 + 25.
  expect_sig(r, {{0, 0, 0, 0, 1u << 25}});
}

TEST(RealNanDeathTest, ModeWithoutFormatAborts) {
  real_value r;
  EXPECT_DEATH(real_nan(&r, "", 1, VOIDmode), "internal error in real_nan");
  // A mode that normally has a format must abort as well once its format is null.
  ModeBinding none(SFmode, nullptr);
  // The lookup comes before the text is read, so a bad payload still aborts.
  EXPECT_DEATH(real_nan(&r, "x", 1, SFmode), "internal error in real_nan");
}

TEST(RealMaxvalDeathTest, ModeWithoutFormatAborts) {
  real_value r;
  EXPECT_DEATH(real_maxval(&r, 0, SImode), "internal error in real_maxval");
}

TEST(RealMaxval, EveryBinaryDescriptor) {
  mpfr_t got, want;
  // Both numbers have the full width of a significand, so converting the record loses nothing and
  // the comparison below is exact.
  mpfr_init2(got, SIG_TOTAL_BITS);
  mpfr_init2(want, SIG_TOTAL_BITS);
  int checked = 0;
  for (int i = 0; i < real_format_catalogue_size; i++) {
    const real_format *fmt = real_format_catalogue[i];
    if (fmt->b != 2)
      continue;
    SCOPED_TRACE(fmt->name);
    // real_maxval takes a mode, not a format, so each descriptor is bound to DFmode in turn.
    ModeBinding bind(DFmode, fmt);
    for (int sign = 0; sign <= 1; sign++) {
      real_value r;
      std::memset(&r, 0xff, sizeof(r));
      real_maxval(&r, sign, DFmode);
      EXPECT_EQ(rvc_normal, r.cl);
      EXPECT_EQ(static_cast<unsigned>(sign), r.sign);
      EXPECT_EQ(0u, r.decimal | r.signalling | r.canonical);
      // Significands lie in [1/2, 1), so the largest value has emax itself as its exponent: 1024
      // for a double, whose maximum is just under 2^1024.
      EXPECT_EQ(fmt->emax, exponent_of(&r));
      mpfr_from_real(got, &r, MPFR_RNDN);
      largest_finite(want, fmt);
      if (sign)
        mpfr_neg(want, want, MPFR_RNDN);
      EXPECT_TRUE(mpfr_equal_p(got, want));
    }
    checked++;
  }
  // The count keeps the test from passing on an empty or wrongly filtered catalogue. It must
  // change whenever a binary descriptor is added or removed.
  EXPECT_EQ(34, checked);
}

// The largest finite value is exact in its format: its image reads back
// unchanged, and for the host's formats it is FLT_MAX, DBL_MAX and the like.
TEST(RealMaxval, ImagesReadBackUnchanged) {
  set_word_order_option(false);
  for (int i = 0; i < real_format_catalogue_size; i++) {
    const real_format *fmt = real_format_catalogue[i];
    if (fmt->b != 2 || fmt == &real_internal_format)
      continue;
    SCOPED_TRACE(fmt->name);
    ModeBinding bind(DFmode, fmt);
    real_value r, back;
    // The negative one where there is a sign.
    real_maxval(&r, fmt->has_sign ? 1 : 0, DFmode);
    long buf[REAL_MAX_IMAGE_WORDS] = {};
    real_to_target_fmt(buf, &r, fmt);
    real_from_target_fmt(&back, buf, fmt);
    EXPECT_TRUE(real_identical(&r, &back));
  }

  struct {
    const real_format *fmt;
    const void *host;
    // Bytes that carry the value, not the size of the host type: an x87 long double has padding
    // after its 10 bytes, which must stay out of the comparison.
    size_t bytes;
  } const hosts[] = {
    {&ieee_single_format, &host_float_max, 4},
    {&ieee_double_format, &host_double_max, 8},
#if REAL_TEST_X86_HOST_FLOATS
    {&ieee_extended_intel_96_format, &host_long_double_max, 10},
    {&ieee_quad_format, &host_quad_max, 16},
#endif
  };
  for (const auto &h : hosts) {
    SCOPED_TRACE(h.fmt->name);
    ModeBinding bind(DFmode, h.fmt);
    real_value r;
    real_maxval(&r, 0, DFmode);
    long buf[REAL_MAX_IMAGE_WORDS] = {};
    real_to_target_fmt(buf, &r, h.fmt);
    uint32_t words[4] = {};
    // Rounding up covers a partly used last word: 10 bytes take three words, and the final
    // comparison then ignores the upper half of the third.
    for (size_t w = 0; w < (h.bytes + 3) / 4; w++)
      words[w] = image_word(buf[w]);
    // The host's value as 32-bit words, least significant first (the word
    // order option is off), whatever the host's byte order; the x87 and
    // quad values are bytes of little-endian x86 hosts.
    uint32_t host_words[4] = {};
    if (h.bytes == 8) {
      uint64_t v;
      std::memcpy(&v, h.host, 8);
      host_words[0] = static_cast<uint32_t>(v);
      host_words[1] = static_cast<uint32_t>(v >> 32);
    } else {
      std::memcpy(host_words, h.host, h.bytes);
    }
    EXPECT_EQ(0, std::memcmp(words, host_words, h.bytes));
  }
}

TEST(RealMaxval, DoubleAndDoubleDoubleWords) {
  real_value r;
  real_maxval(&r, 0, DFmode);
  EXPECT_EQ(1024, exponent_of(&r));
  // The 53 one bits fill word 4 and the top 21 bits of word 3.
  expect_sig(r, {{0, 0, 0, 0xfffff800, 0xffffffff}});

  ModeBinding bind(DFmode, &ibm_extended_format);
  real_maxval(&r, 1, DFmode);
  EXPECT_EQ(1u, r.sign);
  EXPECT_EQ(1024, exponent_of(&r));
  // From the top there are 53 ones for the high double, one zero, then 52 ones, 106 bits in all.
  // The zero is bit 10 of word 3, hence 0xfffffbff. It keeps the low part under half an ulp of the
  // high double, which would otherwise round up and overflow.
  expect_sig(r, {{0, 0xffc00000, 0xffffffff, 0xfffffbff, 0xffffffff}});
}

// 2^n is 0.5 * 2^(n + 1), so the stored exponent is n + 1. The largest n that stays finite is
// therefore 33554430, and INT_MAX must give infinity even though n + 1 does not fit an int.
TEST(Real2expN, ExponentLimits) {
  struct {
    int n;
    real_value_class cl;
    int exp;
  } const cases[] = {
      {0, rvc_normal, 1},
      {-1, rvc_normal, 0},
      {1000, rvc_normal, 1001},
      {33554430, rvc_normal, 33554431},
      {33554431, rvc_inf, 0},
      {INT_MAX, rvc_inf, 0},
      {-33554432, rvc_normal, -33554431},
      {-33554433, rvc_zero, 0},
      {INT_MIN, rvc_zero, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n));
    real_value r;
    std::memset(&r, 0xff, sizeof(r));
    // SFmode's own range plays no part.
    real_2expN(&r, c.n, SFmode);
    EXPECT_EQ(c.cl, r.cl);
    EXPECT_EQ(0u, r.sign | r.decimal | r.signalling | r.canonical);
    EXPECT_EQ(c.exp, exponent_of(&r));
    // A power of two has only the leading significand bit set; zero and infinity have none.
    const uint32_t top = c.cl == rvc_normal ? 0x80000000u : 0;
    expect_sig(r, {{0, 0, 0, 0, top}});
  }
}

TEST(SpecialValues, DecimalModesGoToTheDecimalModule) {
  real_value r, want;
  real_2expN(&r, 10, DDmode);
  EXPECT_EQ(1u, r.decimal);
  EXPECT_EQ(1024, real_to_integer(&r));

  real_maxval(&r, 1, SDmode);
  EXPECT_EQ(1u, r.decimal);
  real_from_string3(&want, "-9.999999e96", SDmode);
  EXPECT_TRUE(real_compare(EQ_EXPR, &r, &want));
}

// The MPFR number for R, at 160 bits.
struct mpfr_value {
  mpfr_t m;
  explicit mpfr_value(const real_value *r) {
    mpfr_init2(m, SIG_TOTAL_BITS);
    mpfr_from_real(m, r, MPFR_RNDN);
  }
  // The destructor lets a temporary serve inside a single expectation: it lives until the whole
  // expression has been evaluated, and is then cleared.
  ~mpfr_value() { mpfr_clear(m); }
};

TEST(Constants, EAndSqrt2AreCorrectlyRounded) {
  mpfr_t want;
  mpfr_init2(want, SIG_TOTAL_BITS);

  const real_value *e = dconst_e_ptr();
  EXPECT_EQ(rvc_normal, e->cl);
  EXPECT_EQ(0u, e->sign | e->decimal);
  // e is about 0.68 * 2^2, hence exponent 2; the square root of 2 below is about 0.71 * 2^1, hence
  // 1.
  EXPECT_EQ(2, exponent_of(e));
  mpfr_set_ui(want, 1, MPFR_RNDN);
  mpfr_exp(want, want, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(mpfr_value(e).m, want));

  const real_value *s = dconst_sqrt2_ptr();
  EXPECT_EQ(rvc_normal, s->cl);
  EXPECT_EQ(0u, s->sign | s->decimal);
  EXPECT_EQ(1, exponent_of(s));
  mpfr_sqrt_ui(want, 2, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(mpfr_value(s).m, want));

  mpfr_clear(want);
}

TEST(Constants, ThirdIsTheTruncatedQuotient) {
  const real_value *t = dconst_third_ptr();
  EXPECT_EQ(rvc_normal, t->cl);
  EXPECT_EQ(0u, t->sign | t->decimal);
  // 1/3 is 2/3 * 2^-1, and 2/3 in binary is 0.101010..., which makes every word 0xaaaaaaaa.
  EXPECT_EQ(-1, exponent_of(t));
  for (int i = 1; i < SIG_WORD_COUNT; i++)
    EXPECT_EQ(0xaaaaaaaau, t->sig[i]) << "word " << i;
  // Only the sticky bit may differ from the truncated 1/3.
  EXPECT_EQ(0xaaaaaaaau, t->sig[0] & ~1u);
}

TEST(Constants, LaterCallsReturnTheSameUnchangedRecord) {
  const real_value *(*const accessors[])(void) = {
      dconst_e_ptr, dconst_third_ptr, dconst_sqrt2_ptr};
  for (auto accessor : accessors) {
    const real_value *first = accessor();
    // The copy is taken before the second call because both calls return the same address;
    // comparing through the pointers alone would miss a changed record.
    real_value copy = *first;
    EXPECT_EQ(first, accessor());
    EXPECT_EQ(0, std::memcmp(&copy, first, sizeof(copy)));
  }
}

}  // namespace
