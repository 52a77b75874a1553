// Reading numbers from text: the records real_from_string writes, the
// conformance corpus, and a differential run against glibc and MPFR.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "host/options.h"
#include "host/system.h"
#include "real/plugin/realmpfr.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "tests/test-util.h"

#if REAL_TEST_X86_HOST_FLOATS
// glibc defines it, but its header declares it for C++ only for some compilers.
extern "C" __float128 strtof128(const char *, char **);
// Built into this MPFR; its header declares it only for C.
extern "C" __float128 mpfr_get_float128(mpfr_srcptr, mpfr_rnd_t);
#endif

namespace {

// ---------------------------------------------------------------------------
// The records themselves.

struct parse_case {
  const char *text;
  int result;
  real_value_class cl;
  int sign;
  // For rvc_normal: the value as a double (exact), or NAN to skip the check.
  double value;
};

// The value of the binary record R as an MPFR number compared with D.
bool record_equals_double(const real_value *r, double d) {
  mpfr_t m;
  mpfr_init2(m, SIG_TOTAL_BITS);
  mpfr_from_real(m, r, MPFR_RNDN);
  const bool eq = mpfr_cmp_d(m, d) == 0;
  mpfr_clear(m);
  return eq;
}

TEST(RealFromString, WordsHexadecimalAndDecimal) {
  const parse_case cases[] = {
      {"Inf", 0, rvc_inf, 0, 0},
      {"-Inf", 0, rvc_inf, 1, 0},
      {"+Infinity", 0, rvc_inf, 0, 0},
      {"inf", 0, rvc_zero, 0, 0},
      {"-inf", 0, rvc_zero, 1, 0},
      {"NaN", 0, rvc_zero, 0, 0},
      {"nan", 0, rvc_zero, 0, 0},
      {"", 0, rvc_zero, 0, 0},
      {"-", 0, rvc_zero, 1, 0},
      {" 1.5", 0, rvc_zero, 0, 0},
      {"--5", 0, rvc_zero, 1, 0},
      {"+-5", 0, rvc_zero, 0, 0},
      {"0x1p0", 0, rvc_normal, 0, 1.0},
      {"0x.8", 0, rvc_normal, 0, 0.5},
      {"0x.08", 0, rvc_normal, 0, 1.0 / 32},
      {"0x0.0001", 0, rvc_normal, 0, 1.0 / 65536},
      {"0X1.8P1", 0, rvc_normal, 0, 3.0},
      {"-0x10", 0, rvc_normal, 1, -16.0},
      {"0x00ff.fp-4", 0, rvc_normal, 0, 255.9375 / 16},
      {"0x1p", 0, rvc_normal, 0, 1.0},
      {"0x1p-", 0, rvc_normal, 0, 1.0},
      {"0x1p+3junk", 0, rvc_normal, 0, 8.0},
      {"0x1.", 0, rvc_normal, 0, 1.0},
      {"0x0p99999", 0, rvc_zero, 0, 0},
      {"-0x0.000p99999999999", 0, rvc_zero, 1, 0},
      {"0x", 0, rvc_zero, 0, 0},
      {"0x1p33554432", 1, rvc_inf, 0, 0},
      {"-0x1p33554432", 1, rvc_inf, 1, 0},
      {"0x1p-33554432", -1, rvc_zero, 0, 0},
      {"-0x1p-99999999999999999999", -1, rvc_zero, 1, 0},
      {"0.000e5", 0, rvc_zero, 0, 0},
      {"-0", 0, rvc_zero, 1, 0},
      {"000.000", 0, rvc_zero, 0, 0},
      {"0.e", 0, rvc_zero, 0, 0},
      {".5", 0, rvc_normal, 0, 0.5},
      {"00012.5e1", 0, rvc_normal, 0, 125.0},
      {"-0.25E+1", 0, rvc_normal, 1, -2.5},
      {"1e", 0, rvc_normal, 0, 1.0},
      {"7.x", 0, rvc_normal, 0, 7.0},
      {"1e-30000000", -1, rvc_zero, 0, 0},
      {"-1e-30000000", -1, rvc_zero, 1, 0},
      {"1e30000000", 1, rvc_inf, 0, 0},
      {"-1e30000000", 1, rvc_inf, 1, 0},
      {"1e-9223372036854775809", -1, rvc_zero, 0, 0},
      {"1e10000000", 0, rvc_normal, 0, NAN},
  };
  for (const parse_case &c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    real_value r;
    std::memset(&r, 0xff, sizeof(r));
    EXPECT_EQ(c.result, real_from_string(&r, c.text));
    EXPECT_EQ(c.cl, r.cl);
    EXPECT_EQ(static_cast<unsigned>(c.sign), r.sign);
    EXPECT_EQ(0u, r.decimal | r.signalling | r.canonical);
    if (c.cl == rvc_normal) {
      EXPECT_TRUE(test_significand_bit(&r, SIG_TOTAL_BITS - 1));
      if (!std::isnan(c.value)) {
        EXPECT_TRUE(record_equals_double(&r, c.value));
      }
    } else {
      // Zero and infinity records have every other bit clear.
      EXPECT_EQ(0, exponent_of(&r));
      EXPECT_EQ(0, cmp_significand_0(&r));
    }
  }
}

TEST(RealFromString, NanWordsAreCaseSensitivePrefixes) {
  real_value r;
  EXPECT_EQ(0, real_from_string(&r, "-SNaN"));
  EXPECT_EQ(rvc_nan, r.cl);
  EXPECT_EQ(1u, r.sign);
  EXPECT_EQ(1u, r.signalling);
  EXPECT_EQ(1u, r.canonical);

  EXPECT_EQ(0, real_from_string(&r, "QNaN123"));
  EXPECT_EQ(rvc_nan, r.cl);
  EXPECT_EQ(0u, r.sign);
  EXPECT_EQ(0u, r.signalling);
  EXPECT_EQ(1u, r.canonical);
  EXPECT_EQ(0, cmp_significand_0(&r));

  EXPECT_EQ(0, real_from_string(&r, "qnan"));
  EXPECT_EQ(rvc_zero, r.cl);
  EXPECT_EQ(0, real_from_string(&r, "snan"));
  EXPECT_EQ(rvc_zero, r.cl);
}

TEST(RealFromString, StickyBitMarksLostDigits) {
  real_value r;
  // An 8, 39 zeros and a 1: the 41st digit lies beyond the 160 bits.
  const std::string beyond = "0x8" + std::string(39, '0') + "1";
  EXPECT_EQ(0, real_from_string(&r, beyond.c_str()));
  EXPECT_EQ(4 * 41, exponent_of(&r));
  EXPECT_EQ(0x80000000u, r.sig[4]);
  EXPECT_EQ(1u, r.sig[0]);
  // A zero there leaves the value exact; the 40th digit is still held.
  EXPECT_EQ(0, real_from_string(&r, ("0x8" + std::string(40, '0')).c_str()));
  EXPECT_EQ(0u, r.sig[0]);
  EXPECT_EQ(0,
            real_from_string(&r, ("0x8" + std::string(38, '0') + "f").c_str()));
  EXPECT_EQ(0xfu, r.sig[0]);
  // Normalising shifts the sticky bit with the rest of the significand.
  EXPECT_EQ(0,
            real_from_string(&r, ("0x1" + std::string(39, '0') + "1").c_str()));
  EXPECT_EQ(4 * 41 - 3, exponent_of(&r));
  EXPECT_EQ(8u, r.sig[0]);

  // Decimal text that 160 bits cannot hold exactly.
  EXPECT_EQ(0, real_from_string(&r, "0.1"));
  EXPECT_EQ(1u, r.sig[0] & 1);
  EXPECT_EQ(0, real_from_string(&r, "0.5"));
  EXPECT_EQ(0u, r.sig[0]);
  EXPECT_EQ(0, real_from_string(&r, "3"));
  EXPECT_EQ(0xc0000000u, r.sig[4]);
  EXPECT_EQ(0u, r.sig[0] | r.sig[1] | r.sig[2] | r.sig[3]);
}

// The final hexadecimal exponent is range-checked in 64 bits after the
// normalising shift, so neither a written exponent near the limit nor a long
// digit string can wrap the 26-bit field.
TEST(RealFromString, HexadecimalFinalExponentIsRangeChecked) {
  struct {
    std::string text;
    int result;
    real_value_class cl;
    int exp;
  } const cases[] = {
      {"0x1p33554430", 0, rvc_normal, 33554431},
      {"0x1p33554431", 1, rvc_inf, 0},
      {"0xf.fp33554427", 0, rvc_normal, 33554431},
      {"0x10p33554427", 1, rvc_inf, 0},
      {"-0x1p33554431", 1, rvc_inf, 0},
      {"0x1p-33554431", 0, rvc_normal, -33554430},
      {"0x.1p-33554427", 0, rvc_normal, -33554430},
      {"0x.08p-33554426", 0, rvc_normal, -33554430},
      {"0x.1p-33554431", -1, rvc_zero, 0},
      {"0x.001p-33554431", -1, rvc_zero, 0},
      // Landing exactly on the lowest exponent is still a normal value;
      // one bit lower is a zero of the text's sign.
      {"0x.8p-33554431", 0, rvc_normal, -33554431},
      {"-0x.8p-33554431", 0, rvc_normal, -33554431},
      {"0x.4p-33554431", -1, rvc_zero, 0},
      {"-0x.4p-33554431", -1, rvc_zero, 0},
      {"0x.7fp-33554431", -1, rvc_zero, 0},
      // A written exponent beyond the limit decides alone, although the
      // value is the normal one above.
      {"0x1p-33554432", -1, rvc_zero, 0},
      // Ten million integer digits: 4e7 is beyond the field.
      {"0x" + std::string(10000000, '1'), 1, rvc_inf, 0},
      // Nine million, brought back into range by the written exponent.
      {"0x" + std::string(9000000, '8') + "p-33554431", 0, rvc_normal,
       36000000 - 33554431},
      // Ten million zeros after the point.
      {"0x." + std::string(10000000, '0') + "1", -1, rvc_zero, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("text " + c.text.substr(0, 40) + " (" +
                 std::to_string(c.text.size()) + " characters)");
    real_value r;
    EXPECT_EQ(c.result, real_from_string(&r, c.text.c_str()));
    EXPECT_EQ(c.cl, r.cl);
    EXPECT_EQ(c.text[0] == '-' ? 1u : 0u, r.sign);
    EXPECT_EQ(c.exp, exponent_of(&r));
  }
}

TEST(RealFromString, LargeDecimalExponentOverflowsOnlyInAMode) {
  real_value r;
  EXPECT_EQ(0, real_from_string(&r, "1e10000000"));
  // Binary exponent of about 33.2 million.
  EXPECT_GT(exponent_of(&r), 33000000);
  EXPECT_LT(exponent_of(&r), EXP_LIMIT - 4);

  r = real_from_string2("1e10000000", DFmode);
  EXPECT_EQ(rvc_inf, r.cl);
  r = real_from_string2("-1e10000000", VOIDmode);
  EXPECT_EQ(rvc_normal, r.cl);
  EXPECT_EQ(1u, r.sign);
}

// MPFR saturates an exponent beyond a long and can wrap it while it counts
// the zeros after the point; such text is out of range whatever its digits.
TEST(RealFromString, ExponentBeyondALongIsOutOfRange) {
  const struct {
    const char *text;
    int result;
    real_value_class cl;
  } cases[] = {
      {".01e-99999999999999999999", -1, rvc_zero},
      {"-0.01e-9223372036854775808", -1, rvc_zero},
      {"1e-00000000000000000000000000001", 0, rvc_normal},
      {"12.5e99999999999999999999", 1, rvc_inf},
      {"-.001E+9223372036854775808", 1, rvc_inf},
      // Digit runs longer than the scan's eight-character steps.
      {"1234567890123456789012345.678901234567e-99999999999999999999", -1,
       rvc_zero},
      {"12345678.12345678e99999999999999999999", 1, rvc_inf},
      {"1234567890123456789012345678901234567890e-000000000000000000001", 0,
       rvc_normal},
      // Past the short reader's nineteen digits, which it stopped at in the
      // integer part or in the fraction: a second point ends the number.
      {"12345678901234567891.e99999999999999999999", 1, rvc_inf},
      {"-1.23456789012345678901e-99999999999999999999", -1, rvc_zero},
      {"1.23456789012345678901.5e99999999999999999999", 0, rvc_normal},
      {"0.000000000000000000000000123456789012345678901e99999999999999999999",
       1, rvc_inf},
      {"123456789012345678901.5.5e-99999999999999999999", 0, rvc_normal},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    real_value r;
    EXPECT_EQ(c.result, real_from_string(&r, c.text));
    EXPECT_EQ(c.cl, r.cl);
    EXPECT_EQ(c.text[0] == '-' ? 1u : 0u, r.sign);
  }
}

TEST(RealFromString, ModesRoundTheValueRead) {
  real_value r;
  real_from_string3(&r, "0.1", SFmode);
  long buf[REAL_MAX_IMAGE_WORDS];
  real_to_target(buf, &r, SFmode);
  EXPECT_EQ(0x3dcccccdu, image_word(buf[0]));

  real_from_string3(&r, "0.1", VOIDmode);
  EXPECT_EQ(1u, r.sig[0] & 1);  // unrounded, sticky bit kept

  r = real_from_string2("0x1.000001p0", SFmode);
  EXPECT_EQ(0x80000000u, r.sig[4]);  // the tie goes to even
  r = real_from_string2("0x1.0000011p0", SFmode);
  EXPECT_EQ(0x80000100u, r.sig[4]);
  // A sticky bit alone decides this tie.
  r = real_from_string2(("0x1.000001" + std::string(40, '0') + "1p0").c_str(),
                        SFmode);
  EXPECT_EQ(0x80000100u, r.sig[4]);
}

// A decimal mode reads the text in decimal; real_from_string2 reads it in
// binary and converts.  A decimal tie at 34 digits tells them apart: read
// in decimal it goes to even, but 160 binary bits truncate it to just below
// the tie first.
TEST(RealFromString, DecimalModesReadInDecimal) {
  const char *tie = "1.0000000000000000000000000000000015";
  real_value direct, via_binary, up, down;
  real_from_string3(&direct, tie, TDmode);
  via_binary = real_from_string2(tie, TDmode);
  real_from_string3(&up, "1.000000000000000000000000000000002", TDmode);
  real_from_string3(&down, "1.000000000000000000000000000000001", TDmode);
  EXPECT_EQ(1u, direct.decimal);
  EXPECT_EQ(1u, via_binary.decimal);
  EXPECT_TRUE(real_compare(EQ_EXPR, &direct, &up));
  EXPECT_TRUE(real_compare(EQ_EXPR, &via_binary, &down));
}

TEST(RealFromMpfr, RoundsToTheSignificandWidth) {
  mpfr_t m;
  mpfr_init2(m, 200);
  // 1 - 2^-200: truncation keeps 160 ones, nearest carries into 2^0.
  mpfr_set_ui_2exp(m, 1, -200, MPFR_RNDN);
  mpfr_ui_sub(m, 1, m, MPFR_RNDN);
  real_value r;
  real_from_mpfr(&r, m, nullptr, MPFR_RNDZ);
  EXPECT_EQ(rvc_normal, r.cl);
  EXPECT_EQ(0, exponent_of(&r));
  for (int i = 0; i < SIG_WORD_COUNT; i++)
    EXPECT_EQ(0xffffffffu, r.sig[i]);
  real_from_mpfr(&r, m, nullptr, MPFR_RNDN);
  EXPECT_EQ(rvc_normal, r.cl);
  EXPECT_EQ(1, exponent_of(&r));
  EXPECT_EQ(0x80000000u, r.sig[4]);
  EXPECT_EQ(0u, r.sig[0] | r.sig[1] | r.sig[2] | r.sig[3]);

  // The sign, zeros and infinities carry over; mpfr_from_real is exact.
  mpfr_set_si_2exp(m, -3, -1000, MPFR_RNDN);
  real_from_mpfr(&r, m, nullptr, MPFR_RNDN);
  EXPECT_EQ(1u, r.sign);
  EXPECT_EQ(-998, exponent_of(&r));
  EXPECT_EQ(0xc0000000u, r.sig[4]);
  mpfr_t back;
  mpfr_init2(back, SIG_TOTAL_BITS);
  mpfr_from_real(back, &r, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(back, m));
  mpfr_set_zero(m, -1);
  real_from_mpfr(&r, m, nullptr, MPFR_RNDN);
  EXPECT_TRUE(real_isnegzero(&r));
  mpfr_set_inf(m, -1);
  real_from_mpfr(&r, m, nullptr, MPFR_RNDN);
  EXPECT_TRUE(real_isinf(&r) && real_isneg(&r));
  mpfr_clear(back);
  mpfr_clear(m);
}

// A caller's narrow MPFR exponent range neither overflows the rounding to
// 160 bits (1 - 2^-200 rounds up to a new binade) nor survives the call
// changed.
TEST(RealFromMpfr, IgnoresTheThreadsExponentRange) {
  for (mpfr_prec_t prec : {160, 200}) {
    for (long exp : {60, 1000}) {
      for (mpfr_rnd_t rnd : {MPFR_RNDN, MPFR_RNDZ}) {
        SCOPED_TRACE(::testing::Message() << "precision " << prec << " 2^"
                                          << exp << " rounding " << rnd);
        mpfr_t m;
        mpfr_init2(m, prec);
        mpfr_set_ui_2exp(m, 1, -prec, MPFR_RNDN);
        mpfr_ui_sub(m, 1, m, MPFR_RNDN);
        mpfr_mul_2si(m, m, exp, MPFR_RNDN);
        real_value want, got;
        real_from_mpfr(&want, m, nullptr, rnd);
        ASSERT_EQ(rvc_normal, want.cl);

        const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
        mpfr_set_emin(-60);
        mpfr_set_emax(60);
        real_from_mpfr(&got, m, nullptr, rnd);
        EXPECT_EQ(-60, mpfr_get_emin());
        EXPECT_EQ(60, mpfr_get_emax());
        mpfr_set_emin(emin);
        mpfr_set_emax(emax);
        EXPECT_EQ(0, std::memcmp(&want, &got, sizeof want));
        mpfr_clear(m);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The conformance corpus.

// The decimal syntax this parser reads as the number the corpus means:
// digits with an optional point and an optional exponent.  Other lines
// (words such as inf and nan) are skipped.
bool corpus_syntax_p(const char *s) {
  if (*s == '+' || *s == '-')
    s++;
  int digits = 0;
  while (ISDIGIT(*s))
    s++, digits++;
  if (*s == '.') {
    s++;
    while (ISDIGIT(*s))
      s++, digits++;
  }
  if (digits == 0)
    return false;
  if (*s == 'e' || *s == 'E') {
    s++;
    if (*s == '+' || *s == '-')
      s++;
    if (!ISDIGIT(*s))
      return false;
    while (ISDIGIT(*s))
      s++;
  }
  return *s == '\0';
}

TEST(RealFromStringCorpus, HalfSingleAndDoubleImages) {
  const char *const files[] = {
      "exhaustive-float16.txt", "freetype-2-7.txt",    "google-wuffs.txt",
      "lemire-fast-float.txt",  "more-test-cases.txt", "tencent-rapidjson.txt",
  };
  set_word_order_option(false);
  long checked = 0, skipped = 0, failures = 0;
  for (const char *name : files) {
    const std::string path =
        std::string(REAL_TEST_DATA_DIR) + "/parse-fxx/" + name;
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << "cannot read " << path;
    std::string line;
    long lineno = 0;
    while (std::getline(in, line)) {
      lineno++;
      std::istringstream fields(line);
      std::string h, s, d, text;
      fields >> h >> s >> d >> text;
      if (!corpus_syntax_p(text.c_str())) {
        skipped++;
        continue;
      }
      const uint32_t want_h = std::stoul(h, nullptr, 16);
      const uint32_t want_s = std::stoul(s, nullptr, 16);
      const uint64_t want_d = std::stoull(d, nullptr, 16);

      real_value r;
      long buf[REAL_MAX_IMAGE_WORDS];
      real_from_string3(&r, text.c_str(), HFmode);
      real_to_target(buf, &r, HFmode);
      const uint32_t got_h = image_word(buf[0]);
      real_from_string3(&r, text.c_str(), SFmode);
      real_to_target(buf, &r, SFmode);
      const uint32_t got_s = image_word(buf[0]);
      real_from_string3(&r, text.c_str(), DFmode);
      real_to_target(buf, &r, DFmode);
      const uint64_t got_d =
          (uint64_t{image_word(buf[1])} << 32) | image_word(buf[0]);

      if ((got_h != want_h || got_s != want_s || got_d != want_d) &&
          failures++ < 20)
        ADD_FAILURE() << name << ":" << lineno << " " << text << ": got "
                      << std::hex << got_h << " " << got_s << " " << got_d;
      checked++;
    }
  }
  std::printf("corpus: %ld lines checked, %ld skipped\n", checked, skipped);
  RecordProperty("checked", static_cast<int>(checked));
  RecordProperty("skipped", static_cast<int>(skipped));
  EXPECT_EQ(0, failures);
  EXPECT_GT(checked, 50000);
}

// ---------------------------------------------------------------------------
// Differential: random text, images compared with glibc's strto* (decimal)
// and with MPFR emulating each format (hexadecimal).  The images are the
// bytes of the host's x86 types (REAL_TEST_X86_HOST_FLOATS).
#if REAL_TEST_X86_HOST_FLOATS

struct host_format {
  const char *name;
  const real_format *fmt;
  int p;
  long emin;  // MPFR convention: the smallest subnormal is 0.1 * 2^emin
  long emax;
  int words;
};

const host_format host_formats[] = {
    {"single", &ieee_single_format, 24, -148, 128, 1},
    {"double", &ieee_double_format, 53, -1073, 1024, 2},
    {"x87 extended", &ieee_extended_intel_96_format, 64, -16444, 16384, 3},
    {"quad", &ieee_quad_format, 113, -16493, 16384, 4},
};

struct image {
  uint32_t w[4] = {0, 0, 0, 0};
  bool operator==(const image &o) const {
    return std::memcmp(w, o.w, sizeof(w)) == 0;
  }
};

std::string show(const image &im, int words) {
  std::string s;
  char part[16];
  for (int i = words - 1; i >= 0; i--) {
    std::snprintf(part, sizeof(part), "%08" PRIx32 " ", im.w[i]);
    s += part;
  }
  return s;
}

// Host values as images in little-endian word order.
image image_of(float f) {
  image im;
  std::memcpy(&im.w[0], &f, 4);
  return im;
}
image image_of(double d) {
  image im;
  std::memcpy(&im.w[0], &d, 8);
  return im;
}
image image_of(long double x) {
  image im;
  std::memcpy(&im.w[0], &x, 10);
  im.w[2] &= 0xffff;
  return im;
}
image image_of(__float128 q) {
  image im;
  std::memcpy(&im.w[0], &q, 16);
  return im;
}

image glibc_image(int which, const char *s) {
  switch (which) {
    case 0:
      return image_of(std::strtof(s, nullptr));
    case 1:
      return image_of(std::strtod(s, nullptr));
    case 2:
      return image_of(std::strtold(s, nullptr));
    default:
      return image_of(strtof128(s, nullptr));
  }
}

// Hexadecimal text correctly rounded by MPFR within the format's exponent
// range, subnormals included.
image mpfr_image(int which, const char *s) {
  const host_format &hf = host_formats[which];
  const mpfr_exp_t saved_emin = mpfr_get_emin(), saved_emax = mpfr_get_emax();
  mpfr_set_emin(hf.emin);
  mpfr_set_emax(hf.emax);
  mpfr_t m;
  mpfr_init2(m, hf.p);
  int t = mpfr_strtofr(m, s, nullptr, 16, MPFR_RNDN);
  t = mpfr_check_range(m, t, MPFR_RNDN);
  mpfr_subnormalize(m, t, MPFR_RNDN);
  mpfr_set_emin(saved_emin);
  mpfr_set_emax(saved_emax);
  image im;
  switch (which) {
    case 0:
      im = image_of(mpfr_get_flt(m, MPFR_RNDN));
      break;
    case 1:
      im = image_of(mpfr_get_d(m, MPFR_RNDN));
      break;
    case 2:
      im = image_of(mpfr_get_ld(m, MPFR_RNDN));
      break;
    default:
      im = image_of(mpfr_get_float128(m, MPFR_RNDN));
      break;
  }
  mpfr_clear(m);
  return im;
}

image our_image(int which, const char *s) {
  image im;
  long buf[REAL_MAX_IMAGE_WORDS];
  real_value r;
  if (which == 0) {
    real_from_string3(&r, s, SFmode);
    real_to_target(buf, &r, SFmode);
  } else if (which == 1) {
    real_from_string3(&r, s, DFmode);
    real_to_target(buf, &r, DFmode);
  } else {
    real_from_string(&r, s);
    real_to_target_fmt(buf, &r, host_formats[which].fmt);
  }
  for (int i = 0; i < host_formats[which].words; i++)
    im.w[i] = image_word(buf[i]);
  return im;
}

// Decimal exponent ranges around each format's limits: the smallest
// subnormal and the overflow threshold.
const int decimal_low[] = {-46, -324, -4951, -4966};
const int decimal_high[] = {39, 309, 4933, 4933};
const int binary_low[] = {-150, -1075, -16446, -16495};
const int binary_high[] = {129, 1025, 16385, 16385};

struct text_maker {
  std::mt19937_64 rng;
  explicit text_maker(uint64_t seed) : rng(seed) {}

  int uniform(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  }

  // Mostly near the low or high limit of a format, sometimes anywhere.
  int target_exponent(const int *low, const int *high) {
    const int f = uniform(0, 3);
    switch (uniform(0, 3)) {
      case 0:
        return low[f] + uniform(-8, 8);
      case 1:
        return high[f] + uniform(-8, 8);
      case 2:
        return uniform(-20, 20);
      default:
        return uniform(low[f] - 20, high[f] + 20);
    }
  }

  int digit_count() {
    switch (uniform(0, 9)) {
      case 0:
        return uniform(60, 800);
      case 1:
      case 2:
        return uniform(18, 60);
      default:
        return uniform(1, 18);
    }
  }

  std::string sign() {
    const int s = uniform(0, 5);
    return s == 0 ? "-" : s == 1 ? "+" : s == 2 ? "-" : "";
  }

  std::string digits(int n, const char *alphabet, int size) {
    std::string d;
    for (int i = 0; i < n; i++)
      d += alphabet[uniform(0, size - 1)];
    // Runs of nines or zeros make carries and ties likely.
    if (n > 4 && uniform(0, 3) == 0) {
      const char c = uniform(0, 1) ? alphabet[0] : alphabet[size - 1];
      const int from = uniform(1, n - 1);
      for (int i = from; i < n; i++)
        d[i] = c;
    }
    return d;
  }

  std::string decimal() {
    const int n = digit_count();
    std::string d = digits(n, "0123456789", 10);
    const int point = uniform(-1, n);  // -1: no point
    int int_digits = n;
    if (point >= 0) {
      d.insert(point, ".");
      int_digits = point;
    }
    const int e = target_exponent(decimal_low, decimal_high) - int_digits;
    std::string s = sign() + d;
    if (e != 0 || uniform(0, 1))
      s += (uniform(0, 1) ? "e" : "E") + std::to_string(e);
    return s;
  }

  // A value exactly halfway between two neighbours at one format's
  // precision, then zeros to beyond the 160 bits and sometimes a nonzero
  // digit there: only the sticky bit can then break the tie.
  std::string hexadecimal_tie() {
    static const int precisions[] = {24, 53, 64, 113};
    const int p = precisions[uniform(0, 3)];
    std::string bits(uniform(0, 3), '0');
    bits += '1';
    for (int i = 1; i < p; i++)
      bits += uniform(0, 1) ? '1' : '0';
    bits += '1';
    while (bits.size() % 4 != 0)
      bits += '0';
    std::string s = sign() + "0x";
    for (size_t i = 0; i < bits.size(); i += 4)
      s += "0123456789abcdef"[std::stoi(bits.substr(i, 4), nullptr, 2)];
    const int int_digits = static_cast<int>(s.size()) - (s[0] == '0' ? 2 : 3);
    s += std::string(41 - int_digits + uniform(0, 3), '0');
    if (uniform(0, 1))
      s += "123456789abcdef"[uniform(0, 14)];
    const int e = uniform(-200, 200) - 4 * int_digits;
    return s + "p" + std::to_string(e);
  }

  std::string hexadecimal() {
    static const char alphabet[] = "0123456789abcdefABCDEF";
    if (uniform(0, 5) == 0)
      return hexadecimal_tie();
    const int int_digits = uniform(0, 3) == 0 ? 0 : uniform(1, 20);
    int frac_digits = uniform(0, 1) ? 0 : uniform(0, 40);
    if (int_digits == 0 && frac_digits == 0)
      frac_digits = 1;
    std::string s = sign() + (uniform(0, 1) ? "0x" : "0X");
    if (uniform(0, 4) == 0)
      s += "000";
    s += digits(int_digits, alphabet, 22);
    if (frac_digits > 0 || uniform(0, 1)) {
      s += ".";
      if (int_digits == 0 && uniform(0, 2) == 0)
        s += std::string(uniform(1, 6), '0');
    }
    s += digits(frac_digits, alphabet, 22);
    if (uniform(0, 5) != 0) {
      const int e = target_exponent(binary_low, binary_high) - 4 * int_digits;
      s += (uniform(0, 1) ? "p" : "P");
      s += (e < 0           ? "-"
            : uniform(0, 1) ? "+"
                            : "") +
           std::to_string(std::abs(e));
    }
    return s;
  }
};

TEST(RealFromStringDifferential, GlibcAndMpfrImages) {
  const uint64_t seed = 20261222;
  const int count = 120000;
  set_word_order_option(false);
  text_maker maker(seed);
  int failures = 0, hex_count = 0;
  for (int i = 0; i < count && failures < 20; i++) {
    const bool hex = maker.uniform(0, 2) == 0;
    const std::string text = hex ? maker.hexadecimal() : maker.decimal();
    hex_count += hex;
    for (int which = 0; which < 4; which++) {
      const image want = hex ? mpfr_image(which, text.c_str())
                             : glibc_image(which, text.c_str());
      const image got = our_image(which, text.c_str());
      if (!(got == want)) {
        const int words = host_formats[which].words;
        ADD_FAILURE() << "seed " << seed << " case " << i << " "
                      << host_formats[which].name << " \"" << text << "\": got "
                      << show(got, words) << "want " << show(want, words);
        failures++;
      }
    }
  }
  std::printf("differential: seed %" PRIu64
              ", %d strings (%d hexadecimal), "
              "4 formats each\n",
              seed, count, hex_count);
}

// Halfway cases: the exact decimal text of the midpoint between two
// neighbouring doubles must round to even, and a digit beyond it upward.
TEST(RealFromStringDifferential, DoubleMidpoints) {
  const uint64_t seed = 4242;
  std::mt19937_64 rng(seed);
  set_word_order_option(false);
  mpfr_t m;
  mpfr_init2(m, 54);
  int failures = 0;
  for (int i = 0; i < 4000 && failures < 20; i++) {
    // Finite positive doubles, denormals included, below the largest.
    uint64_t bits = rng() % 0x7fefffffffffffffu;
    double d;
    std::memcpy(&d, &bits, 8);
    const double next = std::nextafter(d, INFINITY);
    mpfr_set_d(m, d, MPFR_RNDN);
    mpfr_add_d(m, m, (next - d) / 2, MPFR_RNDN);  // exact at 54 bits
    char *text = nullptr;
    mpfr_asprintf(&text, "%.800Re", m);
    std::string exact = text;
    mpfr_free_str(text);
    const size_t e = exact.find('e');
    const std::string above = exact.substr(0, e) + "1" + exact.substr(e);
    for (const std::string &s : {exact, above}) {
      const image want = image_of(std::strtod(s.c_str(), nullptr));
      const image got = our_image(1, s.c_str());
      if (!(got == want) && failures++ < 20)
        ADD_FAILURE() << "seed " << seed << " case " << i << " midpoint of "
                      << show(image_of(d), 2) << ": got " << show(got, 2)
                      << "want " << show(want, 2);
    }
  }
  mpfr_clear(m);
}

// Seventeen digits identify a double, so printing (with glibc's printf and
// with real_to_decimal) and reading back gives the same image.
TEST(RealFromStringDifferential, SeventeenDigitRoundTrip) {
  const uint64_t seed = 1717;
  std::mt19937_64 rng(seed);
  set_word_order_option(false);
  int failures = 0;
  for (int i = 0; i < 10000 && failures < 20; i++) {
    uint64_t bits = rng();
    // Small exponents often, for the subnormals.
    if (i % 4 == 0)
      bits &= 0x800fffffffffffffu;
    if ((bits & 0x7ff0000000000000u) == 0x7ff0000000000000u)
      continue;  // no infinities or NaNs
    double d;
    std::memcpy(&d, &bits, 8);
    char host_text[40];
    std::snprintf(host_text, sizeof(host_text), "%.17g", d);

    real_value r;
    const long image_in[2] = {static_cast<long>(bits & 0xffffffffu),
                              static_cast<long>(bits >> 32)};
    real_from_target(&r, image_in, DFmode);
    char our_text[64];
    real_to_decimal(our_text, &r, sizeof(our_text), 17, 0);

    for (const char *text : {host_text, our_text}) {
      const image got = our_image(1, text);
      if (!(got == image_of(d)) && failures++ < 20)
        ADD_FAILURE() << "seed " << seed << " case " << i << " "
                      << show(image_of(d), 2) << " printed as " << text
                      << ": got " << show(got, 2);
    }
  }
}

#endif

}  // namespace
