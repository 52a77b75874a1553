// The IEEE extended codecs: Intel 96-bit and 128-bit and Motorola images,
// their word orders, special values and the reading of images that no
// encoder writes (pseudo-denormals, unnormals, pseudo-zeros, pseudo-NaNs).
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/core/record.h"
#include "real/src/formats/codecs.h"
#include "test-util.h"

namespace {

using test_util::describe;
using test_util::hex_words;
using test_util::inf_value;
using test_util::normal_value;
using test_util::random_full_normal;
using test_util::same_record;
using test_util::to_mpfr;
using test_util::WordOrder;
using test_util::zero_value;

// Builds on a zero so the significand words not given here stay clear, then turns it into a NaN.
// The payload is laid out as in the top 64 bits of an image but with the integer bit left out:
// image words c0000000 00000000 correspond to sig4 0x40000000, sig3 0.
real_value nan_value(int sign, bool signalling, uint32_t sig4, uint32_t sig3) {
  real_value r;
  get_zero(&r, sign);
  r.cl = rvc_nan;
  r.signalling = signalling;
  r.sig[4] = sig4;
  r.sig[3] = sig3;
  return r;
}

// One row pairs a value with the exact words of its image under the stated word order. The words
// array is sized for the 128-bit format. For the three-word formats its last element stays zero
// and is not compared, because the test takes the word count from the format.
struct ImageCase {
  const char *what;
  const real_format *fmt;
  bool word_order;
  real_value value;
  long words[4];
};

// 2^-16445, the smallest Intel subnormal, in the shifted form that rounding
// hands the encoder: exponent emin, top bit clear.
const real_value kIntelTiniest = normal_value(0, -16381, 0, 1);
// The Motorola minimum exponent is one lower than Intel's, so the same single bit is worth 2^-64 *
// 2^-16382 = 2^-16446.
const real_value kMotorolaTiniest = normal_value(0, -16382, 0, 1);
// Record values read as 0.1xxx * 2^e, so 1 is 0.5 * 2^1 and has exponent 1, not 0.
const real_value kOne = normal_value(0, 1, 0x80000000u);
// 0xa0000000 is the fraction 0.101b = 0.625, and 0.625 * 2^2 = 2.5.
const real_value kMinus2_5 = normal_value(1, 2, 0xa0000000u);
// The fraction is 2/3 cut to 64 bits and rounded up in the last place, hence the final b. With
// exponent -1 it gives 1/3.
const real_value kThird = normal_value(0, -1, 0xaaaaaaaau, 0xaaaaaaabu);

// The exponent field is the record exponent plus 16382: 1 gives 0x3fff and 1/3 gives 0x3ffd. With
// the option set, the 80 Intel bits run from the top of the first word, so 3ffd aaaaaaaa aaaaaaab
// splits into 3ffdaaaa aaaaaaaa aaab0000. The constants used here must stay defined above the
// table, since initialization within a file follows definition order.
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

// Calls the codecs through the descriptor's function pointers, without the rounding step. Table
// values must therefore already fit the format, with subnormals shifted to the minimum exponent.
TEST(ExtendedImages, EncodeExamplesAndReadThemBack) {
  for (const ImageCase &c : kImageCases) {
    const bool motorola = c.fmt == &ieee_extended_motorola_format;
    // The listed order runs first, then its opposite. The opposite is skipped for Intel rows,
    // whose words hold for one order only.
    for (bool order : {c.word_order, !c.word_order}) {
      if (order != c.word_order && !motorola)
        continue;
      SCOPED_TRACE(std::string(c.fmt->name) + " " + c.what +
                   (order ? " word order set" : " word order clear"));
      // The option has to stay in force over both the encode and the decode below, so the guard
      // lives until the end of the loop body.
      WordOrder wo(order);
      const int n = real_format_image_words(c.fmt);
      // Filling with -1 makes a word the encoder failed to write show up in the comparison, where
      // most expected words differ from ffffffff.
      long buf[4] = {-1, -1, -1, -1};
      c.fmt->encode(c.fmt, buf, &c.value);
      EXPECT_EQ(hex_words(buf, n), hex_words(c.words, n));
      // Decoding gives the value back, subnormals renormalized.
      real_value expect = c.value;
      // Shifted table values need this before comparing, as the decoder returns the top bit set.
      // For 2^-16445 the lone bit moves up 63 places and the exponent goes from -16381 to -16444.
      // Zeros and infinities have no leading bit to move.
      if (expect.cl == rvc_normal)
        normalize(&expect);
      real_value back;
      c.fmt->decode(c.fmt, &back, buf);
      EXPECT_TRUE(same_record(back, expect))
          << describe(back) << " vs " << describe(expect);
    }
  }
}

// Three words are enough because the rows use only 96-bit images. The expected record is given in
// normalized form, since the comparison is on the record and not merely on the number it stands
// for.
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

// Checks decoding only, as writing the record back would give a different, canonical image. An
// unnormal is shifted up while its exponent drops by the same amount: Intel words {1, 0, 5} start
// at exponent 5 - 16382 = -16377, move up 63 places and end at -16440. If no bit is set there is
// nothing to shift, and the result is a zero that keeps its sign.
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
  // Field 0x3fff gives exponent 1. The top significand bit is clear, so one shift leaves exponent
  // 0 with the top bit set, which is 0.5.
  const long unnormal[3] = {0, 0x40000000, 0x3fff};
  real_value r;
  decode_ieee_extended_intel_96(&ieee_extended_intel_96_format, &r, unnormal);
  long buf[3];
  encode_ieee_extended_intel_96(&ieee_extended_intel_96_format, buf, &r);
  // Exponent 0 plus 16382 is the field 0x3ffe, one less than the field that was read.
  EXPECT_EQ(hex_words(buf, 3), "00000000 80000000 00003ffe");
  // Matching the constant as a record shows that the shift happened on decoding and was not merely
  // hidden by the encoder.
  EXPECT_TRUE(real_identical(&r, &dconsthalf));
}

// The encoder sets the integer bit, takes bit 30 of the high word from the signalling flag, and
// copies the remaining payload. In the first row the payload is only bit 30, which a signalling
// NaN must not carry. Once it is dropped the fraction is empty, so bit 29 is set instead and the
// word becomes 0xa0000000. An empty fraction would otherwise read as infinity.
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
    // Compares the properties one by one instead of the whole record, because the payload may
    // change on the way: the encoder can add or remove bits 30 and 29.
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
  // The buffer still holds the image written for the NaN. Its field 0x7fff now yields the finite
  // exponent 32767 - 16382 = 16385 with all 64 significand bits set.
  decode_ieee_extended(&fmt, &r, buf);
  EXPECT_TRUE(
      same_record(r, normal_value(0, 0x7fff - 16382, 0xffffffffu, 0xffffffffu)))
      << describe(r);
}

// The value 2^-16384 is representable as a subnormal, but only after rounding has shifted it down
// to exponent -16381. Handed to the encoder directly with its top bit set, it would need the
// exponent field -16383 + 16382 = -1, so the encoder must abort.
TEST(ExtendedImagesDeathTest, UnroundedExponentIsAnInternalError) {
  const real_value tiny = normal_value(0, -16383, 0x80000000u);
  long buf[3];
  EXPECT_DEATH(encode_ieee_extended(&ieee_extended_intel_96_format, buf, &tiny),
               "internal error in encode_ieee_extended");
}

TEST(ExtendedRounding, Round53KeepsTheExtendedImage) {
  // 1 + 2^-60 survives 64 bits but not 53; both formats write 1 alike.
  WordOrder wo(false);
  // The top bit of the 64 weighs 2^0 here, so bit 3 of the second word, 60 places lower, weighs
  // 2^-60.
  const real_value one_plus = normal_value(0, 1, 0x80000000u, 0x8u);
  long buf[3];
  real_to_target_fmt(buf, &one_plus, &ieee_extended_intel_96_format);
  EXPECT_EQ(hex_words(buf, 3), "00000008 80000000 00003fff");
  real_to_target_fmt(buf, &one_plus, &ieee_extended_intel_96_round_53_format);
  EXPECT_EQ(hex_words(buf, 3), "00000000 80000000 00003fff");
  real_to_target_fmt(buf, &kOne, &ieee_extended_intel_96_round_53_format);
  EXPECT_EQ(hex_words(buf, 3), "00000000 80000000 00003fff");
  real_value third = kThird;
  // Extends the repeating pattern below the 64 bits, so the value is no longer already rounded to
  // extended precision.
  third.sig[2] = 0xaaaaaaaau;
  // Rounding to 53 bits drops the low 11 bits of the second word. In aaaaaaab these are 0x2ab,
  // below the halfway value 0x400, so the word is cut to aaaaa800 with no carry. The exponent
  // field and the position of the bits stay those of the 64-bit format.
  real_to_target_fmt(buf, &third, &ieee_extended_intel_96_round_53_format);
  EXPECT_EQ(hex_words(buf, 3), "aaaaa800 aaaaaaaa 00003ffd");
}

// The inputs are normalized and lie at or below the subnormal boundary, so rounding must shift
// them to the minimum exponent before encoding. For 2^-16441 that leaves 16 units of 2^-16445, the
// image word 0x10. The all-ones row shifts by one and loses a single one bit, a tie. Its last kept
// bit is odd, so it rounds up, and the carry reaches the integer bit and makes the exponent field
// 1.
TEST(ExtendedRounding, SubnormalsThroughTheRoundingStep) {
  WordOrder wo(false);
  struct {
    const real_format *fmt;
    real_value v;
    const char *image;
  } cases[] = {
      // Half the smallest Motorola subnormal is a tie and goes to zero.
      {&ieee_extended_motorola_format, normal_value(0, -16446, 0x80000000u),
       "00000000 00000000 00000000"},
      {&ieee_extended_motorola_format, normal_value(1, -16445, 0x80000000u),
       "80000000 00000000 00000001"},
      {&ieee_extended_intel_96_format, normal_value(1, -16444, 0x80000000u),
       "00000001 00000000 00008000"},
      // The unnormal below emin read earlier: 2^-16441.
      {&ieee_extended_intel_96_format, normal_value(0, -16440, 0x80000000u),
       "00000010 00000000 00000000"},
      // A carry out of the subnormal range gives the smallest normal.
      {&ieee_extended_intel_96_format,
       normal_value(0, -16382, 0xffffffffu, 0xffffffffu),
       "00000000 80000000 00000001"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.fmt->name) + " " + describe(c.v));
    long buf[3];
    real_to_target_fmt(buf, &c.v, c.fmt);
    EXPECT_EQ(hex_words(buf, 3), c.image);
  }
}

// ---------------------------------------------------------------------------
// Differential checks against the host's x87 long double.

#if defined(__i386__) || defined(__x86_64__)
static_assert(LDBL_MANT_DIG == 64, "x87 extended long double");

// The 80 bits of X in the host's memory layout, as the Intel image with the
// word order option clear.
void host_image(long double x, long *buf) {
  // A long double occupies more bytes than the ten that carry the value. Only those ten are
  // copied, because the padding has no defined content.
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &x, sizeof(x));
  // Zeroing matters for the last word: just two bytes are copied into it, and its upper half must
  // read as zero in comparisons.
  uint32_t w[3] = {0, 0, 0};
  std::memcpy(&w[0], bytes, 4);
  std::memcpy(&w[1], bytes + 4, 4);
  std::memcpy(&w[2], bytes + 8, 2);
  for (int i = 0; i < 3; i++)
    buf[i] = w[i];
}

// Inverse of host_image. It assembles the bytes without arithmetic, so pseudo-denormals and
// signalling NaNs reach the caller with their bit patterns unchanged. The upper half of the third
// word is ignored.
long double host_value(const long *buf) {
  unsigned char bytes[sizeof(long double)] = {};
  const uint32_t w[3] = {image_word(buf[0]), image_word(buf[1]),
                         image_word(buf[2])};
  std::memcpy(bytes, &w[0], 4);
  std::memcpy(bytes + 4, &w[1], 4);
  std::memcpy(bytes + 8, &w[2], 2);
  long double x;
  std::memcpy(&x, bytes, sizeof(x));
  return x;
}

// Random 80-bit images of every kind the hardware reads: normals (often at
// the ends of the exponent range or with sparse significands), denormals,
// pseudo-denormals, zeros, infinities and NaNs.
struct ImageGenerator {
  // Tests also draw from this engine directly. Adding, removing or reordering a draw changes the
  // cases that follow for the same seed.
  std::mt19937_64 gen;
  explicit ImageGenerator(uint64_t seed) : gen(seed) {}

  // Half of the draws are plain random bits; the rest are sparse patterns or a run of ones from
  // the top. Bit 63 may come out either way, and image() sets or clears it to suit the kind.
  uint64_t significand() {
    switch (gen() % 4) {
      case 0: {  // a few bits only: ties and boundaries
        uint64_t s = 0;
        // Runs one to four times. Positions can repeat, so fewer distinct bits may result, but at
        // least one is set.
        for (int n = gen() % 4; n >= 0; n--)
          s |= uint64_t{1} << (gen() % 64);
        return s;
      }
      case 1:
        // The shift is 0 to 63, which keeps it defined and leaves between 64 and 1 leading ones.
        return ~uint64_t{0} << (gen() % 64);
      default:
        return gen();
    }
  }

  // Kinds 6 to 15 fall to the default, so ten of sixteen images are ordinary normals. A nonzero
  // exponent field comes with the integer bit set in every branch, because the x87 rejects
  // unnormals as invalid operands and could not serve as the reference for them.
  void image(long *buf, int *kind) {
    const uint32_t sign = gen() & 1;
    uint32_t e;
    uint64_t sig = significand();
    *kind = gen() % 16;
    switch (*kind) {
      case 0:  // denormal or zero
        e = 0;
        // If bit 63 was the only one set, this leaves a zero, so this kind can also produce zeros.
        sig &= ~(uint64_t{1} << 63);
        break;
      case 1:  // pseudo-denormal
        e = 0;
        sig |= uint64_t{1} << 63;
        break;
      case 2:  // infinity
        e = 0x7fff;
        sig = uint64_t{1} << 63;
        break;
      case 3:  // NaN, quiet or signalling
        e = 0x7fff;
        sig |= uint64_t{1} << 63;
        // An exponent field of 0x7fff with only the integer bit set is infinity. Setting bit 0
        // turns it into a NaN, a signalling one since bit 62 is clear.
        if (sig == uint64_t{1} << 63)
          sig |= 1;
        break;
      case 4:  // ends of the exponent range
        // Gives 1 to 3 at the low end or 0x7ffc to 0x7ffe at the high end.
        e = gen() % 2 ? 1 + gen() % 3 : 0x7ffe - gen() % 3;
        sig |= uint64_t{1} << 63;
        break;
      case 5:  // zero
        e = 0;
        sig = 0;
        break;
      default:
        // The result is 1 to 0x7ffe, so it never meets the fields reserved for denormals or for
        // infinities and NaNs.
        e = 1 + gen() % 0x7ffe;
        sig |= uint64_t{1} << 63;
        break;
    }
    buf[0] = static_cast<uint32_t>(sig);
    buf[1] = static_cast<uint32_t>(sig >> 32);
    buf[2] = (sign << 15) | e;
  }

  // A random finite or special long double.
  long double value() {
    long buf[3];
    int kind;
    image(buf, &kind);
    return host_value(buf);
  }
};

std::string host_hex(long double x) {
  long buf[3];
  host_image(x, buf);
  return hex_words(buf, 3);
}

// The record that the host value X denotes, through frexp alone.
bool matches_host_value(const real_value &r, long double x) {
  // Zero is handled first because it has no leading bit for frexp to scale. Since -0 == 0 holds,
  // the sign must be read with signbit.
  if (x == 0)
    return r.cl == rvc_zero && r.sign == std::signbit(x);
  int e;
  // frexp returns a fraction in [0.5, 1), the same convention as the record, so the exponents
  // compare directly. For 1 it gives 0.5 and exponent 1.
  const long double m = std::frexp(std::fabs(x), &e);
  // Scaling by 2^64 makes the 64-bit significand an integer with bit 63 set. It stays below 2^64,
  // so the cast is exact. The argument must be finite.
  const uint64_t sig = static_cast<uint64_t>(std::ldexp(m, 64));
  return r.cl == rvc_normal && r.sign == std::signbit(x) &&
         exponent_of(&r) == e && r.sig[4] == static_cast<uint32_t>(sig >> 32) &&
         r.sig[3] == static_cast<uint32_t>(sig) &&
         (r.sig[0] | r.sig[1] | r.sig[2]) == 0;
}

// The Intel image with the option set, built from the host layout: the 80
// bits moved to the top of the 96.
void to_word_order_set(const long *host, long *buf) {
  // Assembles sign and exponent, high word and low word into 80 bits, then moves them up by 16 to
  // leave the low half of the last word zero. The words {0, 80000000, 3fff} of 1 become {3fff8000,
  // 0, 0}.
  const real_u128 bits =
      (static_cast<real_u128>(image_word(host[2]) & 0xffffu) << 64 |
       static_cast<real_u128>(image_word(host[1])) << 32 | image_word(host[0]))
      << 16;
  buf[0] = static_cast<uint32_t>(bits >> 64);
  buf[1] = static_cast<uint32_t>(bits >> 32);
  buf[2] = static_cast<uint32_t>(bits);
}

// Each image is decoded, checked against the host's reading, written back and then repeated in the
// other word order. Both Intel formats share the same 80 bits, so one expected image serves both.
TEST(ExtendedHost, RandomImagesDecodeAndReencodeLikeTheHost) {
  const uint64_t seed = 80801;
  SCOPED_TRACE("seed " + std::to_string(seed));
  ImageGenerator g(seed);
  const real_format *fmts[] = {&ieee_extended_intel_96_format,
                               &ieee_extended_intel_128_format};
  int compared = 0;
  for (int i = 0; i < 100000; i++) {
    long img[3];
    int kind;
    g.image(img, &kind);
    const long double x = host_value(img);
    // Being volatile, the factor keeps the multiplication from being folded away. It has to run on
    // the hardware, which turns a pseudo-denormal into the normal with exponent field 1.
    volatile long double one = 1.0L;
    // The hardware's own reading of the image, in canonical form.
    const long double canonical = x * one;
    long expect[4];
    host_image(canonical, expect);
    // The multiplication would make a signalling NaN quiet, so for these classes the expectation
    // is taken from the input image instead of from the product.
    if (std::isnan(x) || std::isinf(x)) {
      // NaNs keep payload and kind; the integer bit is always written.
      for (int k = 0; k < 3; k++)
        expect[k] = img[k];
      expect[1] = image_word(expect[1]) | 0x80000000u;
    }
    // The fourth word exists only in the 128-bit format, where the encoder must write it as zero.
    expect[3] = 0;

    for (const real_format *fmt : fmts) {
      WordOrder wo(false);
      const int n = real_format_image_words(fmt);
      // The fourth word is deliberately nonzero: decoding must ignore it, and writing back must
      // replace it with zero.
      long buf[4] = {img[0], img[1], img[2], 0x5a5a5a5a};
      real_value r;
      real_from_target_fmt(&r, buf, fmt);
      // Built as a lambda because the assertions evaluate it only on failure, which avoids
      // formatting strings for every passing case.
      auto trace = [&] {
        return std::string(fmt->name) + " case " + std::to_string(i) +
               " image " + hex_words(img, 3) + " read as " + describe(r);
      };
      if (std::isnan(x)) {
        ASSERT_EQ(r.cl, rvc_nan) << trace();
        // A clear bit 30 in the high significand word marks a signalling NaN. The expectation
        // comes from the image, not from the host value.
        ASSERT_EQ(r.signalling, !(image_word(img[1]) & 0x40000000u)) << trace();
      } else if (std::isinf(x)) {
        ASSERT_EQ(r.cl, rvc_inf) << trace();
        ASSERT_EQ(r.sign, std::signbit(x)) << trace();
      } else {
        ASSERT_TRUE(matches_host_value(r, canonical)) << trace();
      }
      long again[4] = {-1, -1, -1, -1};
      real_to_target_fmt(again, &r, fmt);
      ASSERT_EQ(hex_words(again, n), hex_words(expect, n)) << trace();

      // The other word order carries the same 80 bits.
      WordOrder set(true);
      long packed[4] = {0, 0, 0, 0};
      to_word_order_set(img, packed);
      real_value r2;
      real_from_target_fmt(&r2, packed, fmt);
      // Both orders must yield the same record, not just an equal value, so NaN payloads are
      // covered too.
      ASSERT_TRUE(same_record(r, r2)) << trace();
      long packed_again[4];
      real_to_target_fmt(packed_again, &r2, fmt);
      long packed_expect[4] = {0, 0, 0, 0};
      to_word_order_set(expect, packed_expect);
      ASSERT_EQ(hex_words(packed_again, n), hex_words(packed_expect, n))
          << trace();
      compared++;
    }
  }
  // 100000 images times two formats; this guards against a loop that silently checks less.
  EXPECT_EQ(compared, 200000);
}

TEST(ExtendedHost, ConversionsFromAndToDoubleMatchTheHost) {
  const uint64_t seed = 1234567;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 gen(seed);
  // A separate stream with its own seed supplies the extended operands, so it does not depend on
  // how many draws the double patterns take.
  ImageGenerator g(seed + 1);
  WordOrder wo(false);
  for (int i = 0; i < 100000; i++) {
    // Double to extended: exact for every double.
    uint64_t bits = gen();
    // Keeps the sign and the 52 fraction bits and clears the exponent field. The next condition, i
    // % 16 == 1, never coincides with i % 4 == 0, so the two adjustments do not mix.
    if (i % 4 == 0)
      bits &= 0x800fffffffffffffull;  // subnormals and zeros
    if (i % 16 == 1)
      bits |= 0x7ff0000000000000ull;  // infinities and NaNs
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    // Low word first, to match the word order option cleared above.
    const long dbuf[2] = {static_cast<uint32_t>(bits),
                          static_cast<uint32_t>(bits >> 32)};
    real_value r;
    real_from_target_fmt(&r, dbuf, &ieee_double_format);
    long buf[3];
    real_to_target_fmt(buf, &r, &ieee_extended_intel_96_format);
    // The volatile copy makes the host convert at run time.
    const volatile double vd = d;
    const long double host = vd;
    SCOPED_TRACE("case " + std::to_string(i) + " double " + std::to_string(d));
    // The host conversion quiets signalling NaNs, so the images may differ, and only the class is
    // checked after reading the result back.
    if (std::isnan(host)) {
      real_value back;
      real_from_target_fmt(&back, buf, &ieee_extended_intel_96_format);
      ASSERT_EQ(back.cl, rvc_nan);
    } else {
      ASSERT_EQ(hex_words(buf, 3), host_hex(host));
    }

    // Extended to double: one rounding, subnormal doubles included.
    const long double x = g.value();
    long xbuf[3];
    host_image(x, xbuf);
    real_value rx;
    real_from_target_fmt(&rx, xbuf, &ieee_extended_intel_96_format);
    long out[2];
    real_to_target_fmt(out, &rx, &ieee_double_format);
    // As above, volatile forces a real conversion, here one that rounds from 64 to 53 bits or
    // fewer for subnormal results.
    const volatile long double vx = x;
    const double hd = static_cast<double>(vx);
    uint64_t hbits;
    std::memcpy(&hbits, &hd, sizeof(hd));
    const uint64_t ours =
        (uint64_t{image_word(out[1])} << 32) | image_word(out[0]);
    if (std::isnan(hd))
      ASSERT_EQ(ours & 0x7ff0000000000000ull, 0x7ff0000000000000ull)
          << host_hex(x);
    else
      ASSERT_EQ(ours, hbits) << host_hex(x);
  }
}

long double host_op(int code, long double a, long double b) {
  // Volatile operands keep the operation at run time on the x87 unit, which rounds the result once
  // to the extended format. The default branch is division, the last of the four codes the caller
  // passes.
  volatile long double va = a, vb = b;
  switch (code) {
    case PLUS_EXPR:
      return va + vb;
    case MINUS_EXPR:
      return va - vb;
    case MULT_EXPR:
      return va * vb;
    default:
      return va / vb;
  }
}

TEST(ExtendedHost, ArithmeticMatchesTheHost) {
  const uint64_t seed = 987654321;
  SCOPED_TRACE("seed " + std::to_string(seed));
  ImageGenerator g(seed);
  WordOrder wo(false);
  // The names array below runs parallel to this one; both are indexed by k.
  const int codes[] = {PLUS_EXPR, MINUS_EXPR, MULT_EXPR, RDIV_EXPR};
  const char *names[] = {"+", "-", "*", "/"};
  int compared = 0;
  for (int i = 0; i < 100000; i++) {
    long double a = g.value();
    // On every fourth case, if a is finite and nonzero, b is replaced by a scaled by 2^-65 to 2^64
    // with a random sign. That range covers a shift across the whole 64-bit significand, and equal
    // magnitudes give exact cancellation.
    long double b = g.value();
    // Operands of close magnitude: cancellation and carries.
    if (i % 4 == 0 && std::isfinite(a) && a != 0)
      b = std::ldexp(a, static_cast<int>(g.gen() % 130) - 65) *
          (g.gen() % 2 ? -1 : 1);
    // The images are taken after b may have been replaced, so the module and the host work on the
    // same operands.
    long abuf[3], bbuf[3];
    host_image(a, abuf);
    host_image(b, bbuf);
    real_value ra, rb;
    real_from_target_fmt(&ra, abuf, &ieee_extended_intel_96_format);
    real_from_target_fmt(&rb, bbuf, &ieee_extended_intel_96_format);
    for (int k = 0; k < 4; k++) {
      const long double host = host_op(codes[k], a, b);
      real_value res;
      real_arithmetic(&res, codes[k], &ra, &rb);
      long buf[3];
      // The record carries more bits than the format, so this is where the result is rounded to 64
      // bits and to the exponent range. The comparison is meaningful only after it.
      real_to_target_fmt(buf, &res, &ieee_extended_intel_96_format);
      const std::string what = "case " + std::to_string(i) + ": " +
                               host_hex(a) + " " + names[k] + " " + host_hex(b);
      if (std::isnan(host)) {
        // The host's default NaN and NaN selection differ by design.
        ASSERT_EQ(res.cl, rvc_nan) << what;
      } else {
        ASSERT_EQ(hex_words(buf, 3), host_hex(host)) << what;
      }
      compared++;
    }
  }
  // 100000 operand pairs times four operations.
  EXPECT_EQ(compared, 400000);
}

TEST(ExtendedHost, Round53MatchesMpfrWithTheExtendedRange) {
  const uint64_t seed = 53;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 gen(seed);
  const real_format *fmt = &ieee_extended_intel_96_round_53_format;
  WordOrder wo(false);
  mpfr_t exact, rounded;
  // Wide enough for the full significand of a record, so the value handed to MPFR is exact and a
  // single rounding follows.
  mpfr_init2(exact, SIG_TOTAL_BITS);
  mpfr_init2(rounded, 53);
  const mpfr_exp_t saved_emin = mpfr_get_emin(), saved_emax = mpfr_get_emax();
  for (int i = 0; i < 100000; i++) {
    real_value r = random_full_normal(gen);
    switch (i % 4) {
      case 0:  // a tie or near-tie at the 53rd bit
        // The 53 kept bits are 159 to 107, so bit 106 is the half unit, set on the next line. Bit
        // 105 stays random: clear gives an exact tie, set puts the value above it.
        clear_significand_below(&r, 160 - 55);
        set_significand_bit(&r, 160 - 54);
        // A stray bit among the lowest 100 lifts an exact tie just above the halfway point, which
        // shows whether low bits still count in rounding.
        if (gen() % 2)
          set_significand_bit(&r, gen() % 100);
        break;
      case 1:  // all ones: carries
        for (uint32_t &w : r.sig)
          w = 0xffffffffu;
        // Clearing below bit 106 or lower leaves the half bit set, and rounding carries through
        // all 53 ones into the exponent. Clearing below a higher bit leaves a value that needs no
        // rounding at normal exponents.
        clear_significand_below(&r, gen() % 120);
        break;
    }
    int e;
    switch (gen() % 3) {
      case 0:  // subnormal and underflow range
        // Goes up to 57 below the minimum exponent, past the last subnormal position, so results
        // that round to zero occur as well.
        e = fmt->emin - static_cast<int>(gen() % 58);
        break;
      case 1:  // overflow boundary
        // Yields emax - 1 to emax + 1, on both sides of overflow.
        e = fmt->emax - static_cast<int>(gen() % 3) + 1;
        break;
      default:
        e = static_cast<int>(gen() % 32768) - 16384;
        break;
    }
    set_exponent(&r, e);

    to_mpfr(exact, r);
    // MPFR also uses the 0.1xxx * 2^e convention, so the limits carry over directly. The lower one
    // is the exponent of the smallest subnormal, not of the smallest normal.
    mpfr_set_emin(fmt->emin - fmt->p + 1);
    mpfr_set_emax(fmt->emax);
    // The ternary value t records in which direction the first rounding went. It must be passed on
    // through both calls below, since mpfr_subnormalize needs it to avoid rounding twice.
    int t = mpfr_set(rounded, exact, MPFR_RNDN);
    t = mpfr_check_range(rounded, t, MPFR_RNDN);
    mpfr_subnormalize(rounded, t, MPFR_RNDN);
    // The range is global MPFR state. It is restored before the next iteration, which builds exact
    // values whose exponents can lie outside the format's limits.
    mpfr_set_emin(saved_emin);
    mpfr_set_emax(saved_emax);
    // Exact, since 53 bits fit in the host's 64 and the exponent range is the same.
    const long double host = mpfr_get_ld(rounded, MPFR_RNDN);

    long buf[3];
    real_to_target_fmt(buf, &r, fmt);
    ASSERT_EQ(hex_words(buf, 3), host_hex(host))
        << "case " << i << " " << describe(r);
  }
  mpfr_clear(exact);
  mpfr_clear(rounded);
}
#endif

}  // namespace
