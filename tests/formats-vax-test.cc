// The VAX F, D and G codecs: the image examples, the reversed reading of the
// word order option, round trips of every kind of image and a differential
// check of decoded values against the host's long double arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "test-util.h"

namespace {

using test_util::describe;
using test_util::hex_words;
using test_util::normal_value;
using test_util::same_record;
using test_util::WordOrder;

// Starts from get_zero and then overrides only the class, so the infinities and NaNs built here
// take the requested sign and otherwise keep the fields of a zero.
real_value special_value(real_value_class cl, int sign) {
  real_value r;
  get_zero(&r, sign);
  r.cl = cl;
  return r;
}

// An F image fills one word, so its initializers give one and the second is zero-filled;
// comparisons stop at the format's own word count.
struct VaxCase {
  const char *what;
  const real_format *fmt;
  real_value value;
  long words[2];  // word order option clear
};

// Significands are fractions in [0.5, 1): 0x80000000 is 0.5, so exponent 1 gives 1. Likewise
// 0xa0000000 is 0.625, and 0.625 * 2^2 is 2.5.
const real_value kOne = normal_value(0, 1, 0x80000000u);
const real_value kMinus2_5 = normal_value(1, 2, 0xa0000000u);

// Each value already fits its format's precision, such as 1/3 rounded to 24 bits as 0xaaaaab00 for
// F, because the test calls encode directly and expects decode to return the same record. The unit
// with sign and exponent sits in the low half of its word: 1 in F is 0x4080, whose exponent field
// is 129, the bias 128 plus 1.
const VaxCase kVaxCases[] = {
    {"1", &vax_f_format, kOne, {0x00004080}},
    {"-2.5", &vax_f_format, kMinus2_5, {0x0000c120}},
    {"1/3", &vax_f_format, normal_value(0, -1, 0xaaaaab00u), {0xaaab3faa}},
    {"2^-128", &vax_f_format, normal_value(0, -127, 0x80000000u), {0x00000080}},
    {"largest", &vax_f_format, normal_value(0, 127, 0xffffff00u), {0xffff7fff}},
    {"1", &vax_d_format, kOne, {0x00004080, 0}},
    {"1/3",
     &vax_d_format,
     normal_value(0, -1, 0xaaaaaaaau, 0xaaaaab00u),
     {0xaaaa3faa, 0xaaabaaaa}},
    {"1 + 2^-55",
     &vax_d_format,
     normal_value(0, 1, 0x80000000u, 0x100u),
     {0x00004080, 0x00010000}},
    {"largest",
     &vax_d_format,
     normal_value(1, 127, 0xffffffffu, 0xffffff00u),
     {0xffffffff, 0xffffffff}},
    {"1", &vax_g_format, kOne, {0x00004010, 0}},
    {"-2.5", &vax_g_format, kMinus2_5, {0x0000c024, 0}},
    {"1/3",
     &vax_g_format,
     normal_value(0, -1, 0xaaaaaaaau, 0xaaaaa800u),
     {0x55553ff5, 0x55555555}},
    {"1 + 2^-52",
     &vax_g_format,
     normal_value(0, 1, 0x80000000u, 0x800u),
     {0x00004010, 0x00010000}},
    {"2^-1024",
     &vax_g_format,
     normal_value(0, -1023, 0x80000000u),
     {0x00000010, 0}},
    {"largest",
     &vax_g_format,
     normal_value(0, 1023, 0xffffffffu, 0xfffff800u),
     {0xffff7fff, 0xffffffff}},
};

TEST(VaxImages, EncodeExamplesInBothWordOrdersAndReadThemBack) {
  for (const VaxCase &c : kVaxCases) {
    const int n = real_format_image_words(c.fmt);
    for (bool order : {false, true}) {
      SCOPED_TRACE(std::string(c.fmt->name) + " " + c.what +
                   (order ? " word order set" : " word order clear"));
      WordOrder wo(order);
      long expect[2] = {c.words[0], c.words[1]};
      // The option puts the sign-and-exponent word second.
      if (order && n == 2)
        std::swap(expect[0], expect[1]);
      // Preset to all ones so that a word left unwritten by encode shows up wherever the expected
      // word differs.
      long buf[2] = {-1, -1};
      c.fmt->encode(c.fmt, buf, &c.value);
      EXPECT_EQ(hex_words(buf, n), hex_words(expect, n));
      real_value back;
      c.fmt->decode(c.fmt, &back, buf);
      EXPECT_TRUE(same_record(back, c.value))
          << describe(back) << " vs " << describe(c.value);
    }
  }
}

// Infinities and NaNs share one image per sign, the largest magnitude, so encoding them cannot be
// undone and nothing is decoded here.
TEST(VaxImages, SpecialValuesEncodeAsZeroOrLargestMagnitude) {
  const real_format *fmts[] = {&vax_f_format, &vax_d_format, &vax_g_format};
  for (const real_format *fmt : fmts) {
    const int n = real_format_image_words(fmt);
    for (bool order : {false, true}) {
      SCOPED_TRACE(std::string(fmt->name) + (order ? " set" : " clear"));
      WordOrder wo(order);
      struct {
        real_value v;
        // For F this is the whole image; n is 1 and the second word is not compared.
        uint32_t first;  // the sign-and-exponent word
        uint32_t second;
      } cases[] = {
          {special_value(rvc_zero, 0), 0, 0},
          {special_value(rvc_zero, 1), 0, 0},  // no negative zero
          {special_value(rvc_inf, 0), 0xffff7fff, 0xffffffff},
          {special_value(rvc_inf, 1), 0xffffffff, 0xffffffff},
          {special_value(rvc_nan, 0), 0xffff7fff, 0xffffffff},
          {special_value(rvc_nan, 1), 0xffffffff, 0xffffffff},
      };
      for (const auto &c : cases) {
        SCOPED_TRACE(describe(c.v));
        long buf[2] = {-1, -1};
        fmt->encode(fmt, buf, &c.v);
        long expect[2] = {c.first, c.second};
        if (order && n == 2)
          std::swap(expect[0], expect[1]);
        EXPECT_EQ(hex_words(buf, n), hex_words(expect, n));
      }
    }
  }
}

TEST(VaxImages, RoundingUnderflowsToPlusZeroAndOverflowsToLargest) {
  // The expected words below are written for the clear order only, so this test needs no swap.
  WordOrder wo(false);
  // The bits below the 24 that F keeps are exactly half an ulp (0x80) and the last kept bit is
  // odd, so the tie rounds up. The carry gives 0.5 * 2^-127, which is 2^-128, the smallest F
  // value; testing for underflow before rounding would wrongly give zero.
  real_value just_below = normal_value(0, -128, 0xffffff80u);
  // Just under the tie, so it rounds down, the exponent stays at -128, one below the least F can
  // hold, and the result is zero.
  real_value below_other = normal_value(0, -128, 0xffffff7fu, 0xffffffffu);
  struct {
    const char *what;
    const real_format *fmt;
    real_value v;
    long words[2];
  } cases[] = {
      {"2^-129", &vax_f_format, normal_value(0, -128, 0x80000000u), {0}},
      {"-2^-129", &vax_f_format, normal_value(1, -128, 0x80000000u), {0}},
      {"-0", &vax_f_format, special_value(rvc_zero, 1), {0}},
      {"rounds up to 2^-128", &vax_f_format, just_below, {0x00000080}},
      {"just short of the carry", &vax_f_format, below_other, {0}},
      {"2^127", &vax_f_format, normal_value(0, 128, 0x80000000u), {0xffff7fff}},
      {"-2^127",
       &vax_f_format,
       normal_value(1, 128, 0x80000000u),
       {0xffffffff}},
      {"largest + half ulp",
       &vax_f_format,
       normal_value(0, 127, 0xffffff80u),
       {0xffff7fff}},
      {"-inf", &vax_f_format, special_value(rvc_inf, 1), {0xffffffff}},
      {"-2^127",
       &vax_d_format,
       normal_value(1, 128, 0x80000000u),
       {0xffffffff, 0xffffffff}},
      {"1 + half an ulp + sticky rounds up",
       &vax_d_format,
       normal_value(0, 1, 0x80000000u, 0x81u),
       {0x00004080, 0x00010000}},
      {"1 + half an ulp ties to even",
       &vax_d_format,
       normal_value(0, 1, 0x80000000u, 0x80u),
       {0x00004080, 0}},
      {"2^1023",
       &vax_g_format,
       normal_value(0, 1024, 0x80000000u),
       {0xffff7fff, 0xffffffff}},
      {"2^-1025", &vax_g_format, normal_value(1, -1024, 0x80000000u), {0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.fmt->name) + " " + c.what);
    const int n = real_format_image_words(c.fmt);
    long buf[2] = {-1, -1};
    // Goes through real_to_target_fmt rather than encode, since these values need rounding to the
    // format first.
    real_to_target_fmt(buf, &c.v, c.fmt);
    EXPECT_EQ(hex_words(buf, n), hex_words(c.words, n));
  }
}

// The value of a VAX image computed on the host: (2^P-1 + F) * 2^(E - bias -
// P), exact in a long double for all three formats.
struct VaxLayout {
  const real_format *fmt;
  int exp_bits;
  // Stored bits only; the leading one is implied, so the precision P is frac_bits + 1.
  int frac_bits;
  // With the significand read as a fraction in [0.5, 1), the value 1 has exponent field bias + 1.
  int bias;
};

const VaxLayout kLayouts[] = {
    {&vax_f_format, 8, 23, 128},
    {&vax_d_format, 8, 55, 128},
    {&vax_g_format, 11, 52, 1024},
};

// Packs sign, exponent field and fraction into the VAX 16-bit units and
// returns the words in the order of the option.
void pack_vax(const VaxLayout &l, uint32_t sign, uint32_t e, uint64_t f,
              bool order, long *buf) {
  // Fraction bits that share the first unit with sign and exponent: 23 - 16 = 7 for F, 55 - 48 = 7
  // for D and 52 - 48 = 4 for G. The caller must keep e and f within their widths, or the fields
  // overlap in the OR below.
  const int top_bits = l.frac_bits - (l.frac_bits > 23 ? 48 : 16);
  const int shift = l.frac_bits > 23 ? 48 : 16;
  const uint32_t unit0 =
      (sign << 15) | (e << top_bits) | static_cast<uint32_t>(f >> shift);
  // F has a single word, so the order has nothing to exchange.
  if (l.frac_bits == 23) {
    buf[0] = uint32_t{unit0 | static_cast<uint32_t>(f & 0xffff) << 16};
    return;
  }
  // The remaining units run from the high end of the fraction to the low end, so its last bit
  // lands in bit 16 of the second word: f = 1 gives image1 = 0x00010000.
  const uint32_t unit1 = static_cast<uint32_t>(f >> 32) & 0xffff;
  const uint32_t unit2 = static_cast<uint32_t>(f >> 16) & 0xffff;
  const uint32_t unit3 = static_cast<uint32_t>(f) & 0xffff;
  const uint32_t image0 = unit0 | unit1 << 16;
  const uint32_t image1 = unit2 | unit3 << 16;
  buf[order ? 1 : 0] = image0;
  buf[order ? 0 : 1] = image1;
}

TEST(VaxImages, RandomImagesMatchTheHostValueAndRoundTrip) {
  const unsigned seed = 20261222;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 gen(seed);
  int compared = 0;
  for (const VaxLayout &l : kLayouts) {
    const int n = real_format_image_words(l.fmt);
    // An all-ones exponent field is an ordinary exponent here, not a mark for infinity or NaN; the
    // checks below expect such images to decode as normal.
    const uint32_t emax_field = (1u << l.exp_bits) - 1;
    for (int i = 0; i < 40000; i++) {
      const bool order = i & 1;
      WordOrder wo(order);
      const uint32_t sign = (gen() >> 7) & 1;
      uint32_t e = static_cast<uint32_t>(gen()) & emax_field;
      // Stress the ends of the exponent range, including E = 0.
      if (i % 8 == 0)
        e = (i / 8) % 2 ? emax_field - (gen() % 2) : gen() % 2;
      uint64_t f = gen() & ((uint64_t{1} << l.frac_bits) - 1);
      if (i % 16 == 1)
        f = (i / 16) % 2 ? (uint64_t{1} << l.frac_bits) - 1 : 0;
      long buf[2];
      pack_vax(l, sign, e, f, order, buf);
      SCOPED_TRACE(std::string(l.fmt->name) + " case " + std::to_string(i) +
                   " image " + hex_words(buf, n));

      real_value r;
      l.fmt->decode(l.fmt, &r, buf);
      long again[2] = {-1, -1};
      l.fmt->encode(l.fmt, again, &r);

      // A zero exponent field reads as plus zero whatever the sign and fraction bits are. Those
      // bits are lost, so the image written back is all zeros and the bitwise comparison below
      // cannot apply.
      if (e == 0) {
        ASSERT_TRUE(same_record(r, special_value(rvc_zero, 0))) << describe(r);
        ASSERT_EQ(image_word(again[0]), 0u);
        if (n == 2) {
          ASSERT_EQ(image_word(again[1]), 0u);
        }
        continue;
      }
      ASSERT_EQ(hex_words(again, n), hex_words(buf, n));

      // For F with e = 129 and f = 0 this is 2^23 * 2^(129 - 128 - 23 - 1) = 1.
      const long double host =
          std::ldexp(static_cast<long double>((uint64_t{1} << l.frac_bits) | f),
                     static_cast<int>(e) - l.bias - l.frac_bits - 1);
      int host_exp;
      const long double m = std::frexp(host, &host_exp);
      // frexp leaves m in [0.5, 1), the record's own convention, so scaling by 2^64 gives an
      // integer with its top bit set. Nothing is cut off, as the significand has at most 56 bits;
      // for 1, m is 0.5 and the result is 2^63.
      const uint64_t host_sig = static_cast<uint64_t>(std::ldexp(m, 64));
      ASSERT_EQ(r.cl, rvc_normal);
      ASSERT_EQ(r.sign, sign);
      ASSERT_EQ(exponent_of(&r), host_exp);
      // sig[4] is the most significant word, so it and sig[3] hold the top 64 bits; the three
      // lower words must then be zero.
      ASSERT_EQ((uint64_t{r.sig[4]} << 32) | r.sig[3], host_sig) << describe(r);
      ASSERT_EQ(r.sig[0] | r.sig[1] | r.sig[2], 0u);
      compared++;
    }
  }
  // Of the 120000 images only those with a zero exponent field, roughly 4000, are skipped; the
  // bound catches a change that would leave the host comparison mostly unused.
  EXPECT_GT(compared, 100000);
}

}  // namespace
