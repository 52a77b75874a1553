// The IEEE extended codecs: Intel 96-bit and 128-bit and Motorola images,
// their word orders, special values and the reading of images that no
// encoder writes (pseudo-denormals, unnormals, pseudo-zeros, pseudo-NaNs).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/options.h"
#include "real/real-internal.h"

namespace {

// Builds a finite nonzero record by hand. The value is the fraction 0.sig, with sig[4] on top,
// times 2^exp: exp 1 with 0x80000000 is 0.5 * 2 = 1. Nothing is normalized or rounded, so a test
// can also ask for the shifted subnormal form. get_zero comes first because it sets the fields
// that are not assigned here, and same_record compares those too.
real_value normal_value(int sign, int exp, uint32_t sig4, uint32_t sig3 = 0) {
  real_value r;
  get_zero(&r, sign);
  r.cl = rvc_normal;
  set_exponent(&r, exp);
  r.sig[4] = sig4;
  r.sig[3] = sig3;
  return r;
}

real_value inf_value(int sign) {
  real_value r;
  get_inf(&r, sign);
  return r;
}

real_value zero_value(int sign) {
  real_value r;
  get_zero(&r, sign);
  return r;
}

// The signalling flag and the payload are set separately, so a test can make the flag disagree
// with the payload bit 0x40000000.
real_value nan_value(int sign, bool signalling, uint32_t sig4, uint32_t sig3) {
  real_value r;
  get_zero(&r, sign);
  r.cl = rvc_nan;
  r.signalling = signalling;
  r.sig[4] = sig4;
  r.sig[3] = sig3;
  return r;
}

// Compares all bytes, not the numeric value: the sign of a zero, NaN payloads and flags count. Two
// records of the same number differ if only one of them is normalized.
bool same_record(const real_value &a, const real_value &b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

std::string hex_words(const long *buf, int n) {
  std::string s;
  char w[12];
  for (int i = 0; i < n; i++) {
    std::snprintf(w, sizeof(w), "%s%08x", i ? " " : "", image_word(buf[i]));
    s += w;
  }
  return s;
}

// Prints the top three of the five significand words, while same_record looks at all five, so
// records that print alike can still differ.
std::string describe(const real_value &r) {
  char s[96];
  std::snprintf(s, sizeof(s), "cl %d sign %d sig %d exp %d sig %08x %08x %08x",
                r.cl, r.sign, r.signalling, exponent_of(&r), r.sig[4], r.sig[3],
                r.sig[2]);
  return s;
}

// Sets the word order for the lifetime of the object.
class WordOrder {
 public:
  // saved_ takes the old option before the body overwrites it, and the destructor puts it back
  // even when a test leaves the scope early.
  explicit WordOrder(bool on) : saved_(word_order_option()) {
    set_word_order_option(on);
  }
  ~WordOrder() { set_word_order_option(saved_); }

 private:
  bool saved_;
};

int image_words(const real_format *fmt) { return real_format_image_words(fmt); }

struct ImageCase {
  const char *what;
  const real_format *fmt;
  bool word_order;
  real_value value;
  // Three-word formats leave the fourth element zero; it is not compared, since the test prints
  // only image_words(fmt) words.
  long words[4];
};

// 2^-16445, the smallest Intel subnormal, in the shifted form that rounding
// hands the encoder: exponent emin, top bit clear.
const real_value kIntelTiniest = normal_value(0, -16381, 0, 1);
// The exponent emin is one lower than for Intel, so the same lowest bit, worth 2^-64 of the
// fraction, gives 2^(-16382 - 64) = 2^-16446.
const real_value kMotorolaTiniest = normal_value(0, -16382, 0, 1);
// These records must stay above kImageCases, which copies them: objects at namespace scope in one
// file are initialized in the order of their definitions.
const real_value kOne = normal_value(0, 1, 0x80000000u);
const real_value kMinus2_5 = normal_value(1, 2, 0xa0000000u);
// The fraction is 2/3 rounded to 64 bits, hence the final b, and 2/3 * 2^-1 = 1/3.
const real_value kThird = normal_value(0, -1, 0xaaaaaaaau, 0xaaaaaaabu);

// The exponent field is the record's exponent plus 16382: for 1/3 it is -1 + 16382 = 0x3ffd. With
// the option clear, Intel images run from the low significand word up to the word with sign and
// exponent. With it set, sign and exponent come first and the significand follows at once, so 1/3
// starts with 0x3ffdaaaa. Motorola images keep 16 zero bits between the two, and their infinity
// has a clear integer bit where Intel's is set.
const ImageCase kImageCases[] = {
    {"1", &ieee_extended_intel_96_format, false, kOne, {0, 0x80000000, 0x3fff}},
    {"-2.5",
     &ieee_extended_intel_96_format,
     false,
     kMinus2_5,
     {0, 0xa0000000, 0xc000}},
    {"1/3",
     &ieee_extended_intel_96_format,
     false,
     kThird,
     {0xaaaaaaab, 0xaaaaaaaa, 0x3ffd}},
    {"-inf",
     &ieee_extended_intel_96_format,
     false,
     inf_value(1),
     {0, 0x80000000, 0xffff}},
    {"-0",
     &ieee_extended_intel_96_format,
     false,
     zero_value(1),
     {0, 0, 0x8000}},
    {"2^-16445",
     &ieee_extended_intel_96_format,
     false,
     kIntelTiniest,
     {1, 0, 0}},
    {"2^-16382",
     &ieee_extended_intel_96_format,
     false,
     normal_value(0, -16381, 0x80000000u),
     {0, 0x80000000, 1}},
    {"1", &ieee_extended_intel_96_format, true, kOne, {0x3fff8000, 0, 0}},
    {"-2.5",
     &ieee_extended_intel_96_format,
     true,
     kMinus2_5,
     {0xc000a000, 0, 0}},
    {"1/3",
     &ieee_extended_intel_96_format,
     true,
     kThird,
     {0x3ffdaaaa, 0xaaaaaaaa, 0xaaab0000}},
    {"-inf",
     &ieee_extended_intel_96_format,
     true,
     inf_value(1),
     {0xffff8000, 0, 0}},
    {"2^-16445",
     &ieee_extended_intel_96_format,
     true,
     kIntelTiniest,
     {0, 0, 0x00010000}},
    {"1",
     &ieee_extended_intel_128_format,
     false,
     kOne,
     {0, 0x80000000, 0x3fff, 0}},
    {"1/3",
     &ieee_extended_intel_128_format,
     false,
     kThird,
     {0xaaaaaaab, 0xaaaaaaaa, 0x3ffd, 0}},
    {"1", &ieee_extended_intel_128_format, true, kOne, {0x3fff8000, 0, 0, 0}},
    {"1/3",
     &ieee_extended_intel_128_format,
     true,
     kThird,
     {0x3ffdaaaa, 0xaaaaaaaa, 0xaaab0000, 0}},
    // The Motorola word order is fixed: every case runs with both options.
    {"1",
     &ieee_extended_motorola_format,
     false,
     kOne,
     {0x3fff0000, 0x80000000, 0}},
    {"1/3",
     &ieee_extended_motorola_format,
     false,
     kThird,
     {0x3ffd0000, 0xaaaaaaaa, 0xaaaaaaab}},
    {"-inf",
     &ieee_extended_motorola_format,
     false,
     inf_value(1),
     {0xffff0000, 0, 0}},
    {"-0",
     &ieee_extended_motorola_format,
     false,
     zero_value(1),
     {0x80000000, 0, 0}},
    {"2^-16383 (E 0, integer bit set)",
     &ieee_extended_motorola_format,
     false,
     normal_value(0, -16382, 0x80000000u),
     {0, 0x80000000, 0}},
    {"2^-16382",
     &ieee_extended_motorola_format,
     false,
     normal_value(0, -16381, 0x80000000u),
     {0x00010000, 0x80000000, 0}},
    {"2^-16446",
     &ieee_extended_motorola_format,
     false,
     kMotorolaTiniest,
     {0, 0, 1}},
};

TEST(ExtendedImages, EncodeExamplesAndReadThemBack) {
  for (const ImageCase &c : kImageCases) {
    const bool motorola = c.fmt == &ieee_extended_motorola_format;
    for (bool order : {c.word_order, !c.word_order}) {
      // Intel rows hold the words for one setting of the option, so the other is skipped; Motorola
      // rows must give the same words under both.
      if (order != c.word_order && !motorola)
        continue;
      SCOPED_TRACE(std::string(c.fmt->name) + " " + c.what +
                   (order ? " word order set" : " word order clear"));
      WordOrder wo(order);
      const int n = image_words(c.fmt);
      // Filled with ones so that a word the encoder fails to write does not pass for an expected
      // zero.
      long buf[4] = {-1, -1, -1, -1};
      c.fmt->encode(c.fmt, buf, &c.value);
      EXPECT_EQ(hex_words(buf, n), hex_words(c.words, n));
      // Decoding gives the value back, subnormals renormalized.
      real_value expect = c.value;
      // The tiniest values are stored shifted, but are expected back with the top bit set. For
      // Intel's, normalize moves the bit up 63 places and lowers the exponent from -16381 to
      // -16444.
      if (expect.cl == rvc_normal)
        normalize(&expect);
      real_value back;
      c.fmt->decode(c.fmt, &back, buf);
      EXPECT_TRUE(same_record(back, expect))
          << describe(back) << " vs " << describe(expect);
    }
  }
}

struct DecodeCase {
  const char *what;
  const real_format *fmt;
  long words[3];  // in the word order of the codec, option clear
  real_value expect;
};

// Images that no encoder writes, and the value each denotes.
const DecodeCase kOddImages[] = {
    {"pseudo-denormal",
     &ieee_extended_intel_96_format,
     {0, 0x80000000, 0},
     normal_value(0, -16381, 0x80000000u)},
    {"pseudo-denormal",
     &ieee_extended_motorola_format,
     {0, 0x80000000, 0},
     normal_value(0, -16382, 0x80000000u)},
    {"denormal with bits 31 and 0",
     &ieee_extended_intel_96_format,
     {0, 0x80000001, 0x8000},
     normal_value(1, -16381, 0x80000001u)},
    {"pseudo-infinity",
     &ieee_extended_intel_96_format,
     {0, 0, 0x7fff},
     inf_value(0)},
    {"pseudo-NaN",
     &ieee_extended_intel_96_format,
     {0, 0x40000000, 0xffff},
     nan_value(1, false, 0x40000000u, 0)},
    {"signalling NaN",
     &ieee_extended_intel_96_format,
     {1, 0x80000000, 0x7fff},
     nan_value(0, true, 0, 1)},
    {"quiet NaN",
     &ieee_extended_intel_96_format,
     {0, 0xc0000000, 0x7fff},
     nan_value(0, false, 0x40000000u, 0)},
    {"high half of image_hi ignored",
     &ieee_extended_intel_96_format,
     {0, 0x80000000, 0x12343fff},
     normal_value(0, 1, 0x80000000u)},
    // Unnormals: a nonzero exponent field with a clear integer bit.  The
    // record must be normalized (bit 159 set) and hold the denoted value.
    {"unnormal 0.01b * 2^1",
     &ieee_extended_intel_96_format,
     {0, 0x40000000, 0x3fff},
     normal_value(0, 0, 0x80000000u)},
    {"unnormal with only sig_lo",
     &ieee_extended_intel_96_format,
     {0x80000000, 0, 0x4000},
     normal_value(0, -30, 0x80000000u)},
    {"unnormal below emin",
     &ieee_extended_intel_96_format,
     {1, 0, 5},
     normal_value(0, -16440, 0x80000000u)},
    {"unnormal",
     &ieee_extended_motorola_format,
     {0xbfff0000, 0x30000000, 1},
     normal_value(1, -1, 0xc0000000u, 0x00000004u)},
    {"pseudo-zero",
     &ieee_extended_intel_96_format,
     {0, 0, 0x8123},
     zero_value(1)},
    {"pseudo-zero",
     &ieee_extended_motorola_format,
     {0x12340000, 0, 0},
     zero_value(0)},
};

// In the row {1, 0, 5}, field 5 gives exponent 5 - 16382 = -16377, and moving the lowest bit to
// the top takes 63 shifts, which leaves -16440. With field 0 and the integer bit set, Intel reads
// exponent -16381 and Motorola -16382, each its own emin.
TEST(ExtendedImages, OddImagesReadAsTheValueTheyDenote) {
  for (const DecodeCase &c : kOddImages) {
    SCOPED_TRACE(std::string(c.fmt->name) + " " + c.what + " " +
                 hex_words(c.words, 3));
    WordOrder wo(false);
    real_value r;
    c.fmt->decode(c.fmt, &r, c.words);
    EXPECT_TRUE(same_record(r, c.expect))
        << describe(r) << " vs " << describe(c.expect);
  }
}

TEST(ExtendedImages, MendedUnnormalBehavesLikeItsValue) {
  // 0.01b * 2^1 read from an unnormal image encodes as the canonical 0.5.
  WordOrder wo(false);
  // Field 0x3fff gives exponent 1; the clear integer bit costs one shift, so the record gets
  // exponent 0 and is written with field 0x3ffe.
  const long unnormal[3] = {0, 0x40000000, 0x3fff};
  real_value r;
  decode_ieee_extended_intel_96(&ieee_extended_intel_96_format, &r, unnormal);
  long buf[3];
  encode_ieee_extended_intel_96(&ieee_extended_intel_96_format, buf, &r);
  EXPECT_EQ(hex_words(buf, 3), "00000000 80000000 00003ffe");
  EXPECT_TRUE(real_identical(&r, &dconsthalf));
}

// In the high word, 0x80000000 is the integer bit and 0x40000000 the quiet bit. The first row
// loses its payload bit 0x40000000 because the NaN signals; nothing is left, so 0x20000000 is put
// in, since a zero fraction would read as an infinity. A signalling NaN with payload 5 needs no
// such bit.
TEST(ExtendedImages, NanPayloadsAndQuietBit) {
  struct {
    real_value nan;
    long words[3];
  } cases[] = {
      // The quiet bit comes from the flag, not from the payload.
      {nan_value(0, true, 0x40000000u, 0), {0, 0xa0000000, 0x7fff}},
      {nan_value(0, false, 0x20000000u, 0), {0, 0xe0000000, 0x7fff}},
      {nan_value(0, true, 0x20000000u, 0), {0, 0xa0000000, 0x7fff}},
      {nan_value(1, false, 0, 5), {5, 0xc0000000, 0xffff}},
      {nan_value(0, true, 0, 5), {5, 0x80000000, 0x7fff}},
      // A signalling NaN with no payload still needs a fraction bit.
      {nan_value(1, true, 0, 0), {0, 0xa0000000, 0xffff}},
  };
  WordOrder wo(false);
  for (const auto &c : cases) {
    SCOPED_TRACE(describe(c.nan));
    long buf[3];
    encode_ieee_extended_intel_96(&ieee_extended_intel_96_format, buf, &c.nan);
    EXPECT_EQ(hex_words(buf, 3), hex_words(c.words, 3));
    real_value back;
    decode_ieee_extended_intel_96(&ieee_extended_intel_96_format, &back, buf);
    // The payload is not compared, because encoding may change it: the first row goes in with
    // 0x40000000 and is written with 0x20000000.
    EXPECT_EQ(back.cl, rvc_nan);
    EXPECT_EQ(back.sign, c.nan.sign);
    EXPECT_EQ(back.signalling, c.nan.signalling);
    EXPECT_FALSE(back.canonical);
  }
}

TEST(ExtendedImages, FormatWithoutNansOrInfinities) {
  // The flags of the descriptor, not the codec, decide: without NaNs and
  // infinities both encode as the all-ones pattern, and exponent field
  // 0x7fff reads as an ordinary exponent.
  real_format fmt = ieee_extended_intel_96_format;
  // Changes a copy, so the shared descriptor keeps its flags for the other tests.
  fmt.has_nans = false;
  fmt.has_inf = false;
  long buf[3];
  const real_value inf = inf_value(1);
  const real_value nan = nan_value(0, false, 0x40000000u, 0);
  encode_ieee_extended(&fmt, buf, &inf);
  EXPECT_EQ(hex_words(buf, 3), "ffffffff ffffffff 0000ffff");
  encode_ieee_extended(&fmt, buf, &nan);
  EXPECT_EQ(hex_words(buf, 3), "ffffffff ffffffff 00007fff");
  real_value r;
  // buf still holds the image of the NaN. Its field 0x7fff now gives the exponent 32767 - 16382 =
  // 16385, with all 64 significand bits set.
  decode_ieee_extended(&fmt, &r, buf);
  EXPECT_TRUE(
      same_record(r, normal_value(0, 0x7fff - 16382, 0xffffffffu, 0xffffffffu)))
      << describe(r);
}

TEST(ExtendedImagesDeathTest, UnroundedExponentIsAnInternalError) {
  // The top bit is set with an exponent below emin, so the field would be -16383 + 16382 = -1. In
  // the form the encoder takes, the same 2^-16384 has exponent -16381 and sig[4] = 0x20000000.
  const real_value tiny = normal_value(0, -16383, 0x80000000u);
  long buf[3];
  EXPECT_DEATH(encode_ieee_extended(&ieee_extended_intel_96_format, buf, &tiny),
               "internal error in encode_ieee_extended");
}

}  // namespace
