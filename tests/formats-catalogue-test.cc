// The descriptor catalogue: every number and flag of the 24 descriptors, the
// images of their canonical NaNs and infinities, and the internal format's
// lossless codec.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/formats/codecs.h"
#include "test-util.h"

namespace {

using test_util::ModeBinding;
using test_util::WordOrder;

using encode_fn = void (*)(const real_format *, long *, const real_value *);
using decode_fn = void (*)(const real_format *, real_value *, const long *);

// Compares a table of expected format parameters with the live descriptors, then uses those
// descriptors to encode and decode values. The table rows supply the numbers, flags and codec
// functions for the first catalogue entries, and image_hex and flags_of turn images and flags into
// strings that are easy to compare. The later tests check canonical special values, round trips
// through a mode bound to each binary descriptor, the decimal modes, and the internal format,
// whose image must restore a record bit for bit.
struct Descriptor {
  const real_format *fmt;
  encode_fn encode;
  decode_fn decode;
  int b, p, pnan, emin, emax, signbit_ro, signbit_rw;
  // round_towards_zero, has_sign_dependent_rounding, has_nans, has_inf,
  // has_denorm, has_signed_zero, qnan_msb_set, canonical_nan_lsbs_set
  const char *flags;
  const char *name;
  int image_words;
};

// The row order must match real_format_catalogue, because the test pairs the two by index. A sign
// bit of -1 means the format has no usable position for that purpose, as in the last row or in the
// write position of the ibm_extended row.
const Descriptor kCatalogue[] = {
    {&ieee_single_format, encode_ieee_single, decode_ieee_single, 2, 24, 24,
     -125, 128, 31, 31, "01111110", "ieee_single", 1},
    {&mips_single_format, encode_ieee_single, decode_ieee_single, 2, 24, 24,
     -125, 128, 31, 31, "01111101", "mips_single", 1},
    {&motorola_single_format, encode_ieee_single, decode_ieee_single, 2, 24, 24,
     -125, 128, 31, 31, "01111111", "motorola_single", 1},
    {&spu_single_format, encode_ieee_single, decode_ieee_single, 2, 24, 24,
     -125, 129, 31, 31, "10001100", "spu_single", 1},
    {&ieee_double_format, encode_ieee_double, decode_ieee_double, 2, 53, 53,
     -1021, 1024, 63, 63, "01111110", "ieee_double", 2},
    {&mips_double_format, encode_ieee_double, decode_ieee_double, 2, 53, 53,
     -1021, 1024, 63, 63, "01111101", "mips_double", 2},
    {&motorola_double_format, encode_ieee_double, decode_ieee_double, 2, 53, 53,
     -1021, 1024, 63, 63, "01111111", "motorola_double", 2},
    {&ieee_extended_motorola_format, encode_ieee_extended_motorola,
     decode_ieee_extended_motorola, 2, 64, 64, -16382, 16384, 95, 95,
     "01111111", "ieee_extended_motorola", 3},
    {&ieee_extended_intel_96_format, encode_ieee_extended_intel_96,
     decode_ieee_extended_intel_96, 2, 64, 64, -16381, 16384, 79, 79,
     "01111110", "ieee_extended_intel_96", 3},
    {&ieee_extended_intel_128_format, encode_ieee_extended_intel_128,
     decode_ieee_extended_intel_128, 2, 64, 64, -16381, 16384, 79, 79,
     "01111110", "ieee_extended_intel_128", 4},
    {&ieee_extended_intel_96_round_53_format, encode_ieee_extended_intel_96,
     decode_ieee_extended_intel_96, 2, 53, 53, -16381, 16384, 79, 79,
     "01111110", "ieee_extended_intel_96_round_53", 3},
    {&ibm_extended_format, encode_ibm_extended, decode_ibm_extended, 2, 106, 53,
     -968, 1024, 127, -1, "01111110", "ibm_extended", 4},
    {&mips_extended_format, encode_ibm_extended, decode_ibm_extended, 2, 106,
     53, -968, 1024, 127, -1, "01111101", "mips_extended", 4},
    {&ieee_quad_format, encode_ieee_quad, decode_ieee_quad, 2, 113, 113, -16381,
     16384, 127, 127, "01111110", "ieee_quad", 4},
    {&mips_quad_format, encode_ieee_quad, decode_ieee_quad, 2, 113, 113, -16381,
     16384, 127, 127, "01111101", "mips_quad", 4},
    {&ieee_half_format, encode_ieee_half, decode_ieee_half, 2, 11, 11, -13, 16,
     15, 15, "01111110", "ieee_half", 1},
    {&arm_half_format, encode_ieee_half, decode_ieee_half, 2, 11, 11, -13, 17,
     15, 15, "01001100", "arm_half", 1},
    {&vax_f_format, encode_vax_f, decode_vax_f, 2, 24, 24, -127, 127, 15, 15,
     "00000000", "vax_f", 1},
    {&vax_d_format, encode_vax_d, decode_vax_d, 2, 56, 56, -127, 127, 15, 15,
     "00000000", "vax_d", 2},
    {&vax_g_format, encode_vax_g, decode_vax_g, 2, 53, 53, -1023, 1023, 15, 15,
     "00000000", "vax_g", 2},
    {&decimal_single_format, encode_decimal_single, decode_decimal_single, 10,
     7, 7, -94, 97, 31, 31, "01111110", "decimal_single", 1},
    {&decimal_double_format, encode_decimal_double, decode_decimal_double, 10,
     16, 16, -382, 385, 63, 63, "01111110", "decimal_double", 2},
    {&decimal_quad_format, encode_decimal_quad, decode_decimal_quad, 10, 34, 34,
     -6142, 6145, 127, 127, "01111110", "decimal_quad", 4},
    {&real_internal_format, encode_internal, decode_internal, 2, 158, 158,
     -33554431, 33554431, -1, -1, "00110110", "real_internal", 6},
};

// The array order has to follow the order listed in Descriptor, since the result is compared with
// that string character by character. ieee_single gives 01111110: no rounding toward zero, six
// flags set, and the last one clear.
std::string flags_of(const real_format *fmt) {
  const bool f[] = {fmt->round_towards_zero, fmt->has_sign_dependent_rounding,
                    fmt->has_nans,           fmt->has_inf,
                    fmt->has_denorm,         fmt->has_signed_zero,
                    fmt->qnan_msb_set,       fmt->canonical_nan_lsbs_set};
  std::string s;
  for (bool b : f)
    s += b ? '1' : '0';
  return s;
}

TEST(Catalogue, EveryDescriptorHasItsNumbersAndFlags) {
  // A fatal check, so the loop below does not index into a catalogue of unexpected length. The
  // table covers the first 24 of the 37 entries.
  ASSERT_EQ(real_format_catalogue_size, 37);
  for (int i = 0; i < 24; i++) {
    const Descriptor &d = kCatalogue[i];
    const real_format *fmt = d.fmt;
    SCOPED_TRACE(d.name);
    EXPECT_EQ(real_format_catalogue[i], fmt);
    EXPECT_EQ(fmt->encode, d.encode);
    EXPECT_EQ(fmt->decode, d.decode);
    EXPECT_EQ(fmt->b, d.b);
    EXPECT_EQ(fmt->p, d.p);
    EXPECT_EQ(fmt->pnan, d.pnan);
    EXPECT_EQ(fmt->emin, d.emin);
    EXPECT_EQ(fmt->emax, d.emax);
    EXPECT_EQ(fmt->signbit_ro, d.signbit_ro);
    EXPECT_EQ(fmt->signbit_rw, d.signbit_rw);
    EXPECT_EQ(flags_of(fmt), d.flags);
    EXPECT_STREQ(fmt->name, d.name);
    // The lookup has to return the very same descriptor, not merely one with equal fields.
    EXPECT_EQ(real_format_by_name(d.name), fmt);
    EXPECT_EQ(real_format_image_words(fmt), d.image_words);
  }
  // Neither a prefix of a name nor the name of the C++ variable is accepted: the match is on the
  // full name.
  EXPECT_EQ(real_format_by_name("ieee"), nullptr);
  EXPECT_EQ(real_format_by_name("ieee_single_format"), nullptr);
}

// The image as one hexadecimal number, most significant bit first: the words
// with the word order option set, cut to the width of the image.
std::string image_hex(const real_format *fmt, const real_value &v) {
  long buf[REAL_MAX_IMAGE_WORDS];
  real_to_target_fmt(buf, &v, fmt);
  std::string s;
  char w[12];
  for (int i = 0; i < real_format_image_words(fmt); i++) {
    std::snprintf(w, sizeof(w), "%08x", image_word(buf[i]));
    s += w;
  }
  // A half fills the low 16 bits of its single word, so 00007e00 is cut to 7e00.
  if (fmt->encode == encode_ieee_half)
    return s.substr(4);
  // The value takes 80 of the 96 bits, which are the first 20 digits. The last four digits are
  // padding; when they are not zero they are appended after a plus sign, so the comparison with
  // the plain 20 digits fails.
  if (fmt->encode == encode_ieee_extended_intel_96)
    return s.substr(0, 20) + (s.substr(20) == "0000" ? "" : "+" + s.substr(20));
  return s;
}

TEST(Catalogue, CanonicalNansAndInfinityImages) {
  const std::string z27(27, '0'), f27(27, 'f');
  // The rows show what the flags do. With qnan_msb_set clear, as in mips_single, the quiet and
  // signalling patterns swap their top fraction bit. With canonical_nan_lsbs_set the lower
  // fraction bits are ones, so the quiet NaN is 7fbfffff there and 7fffffff in motorola_single.
  // Formats without NaNs and infinities, such as spu_single, give one pattern for all three
  // values.
  struct {
    const real_format *fmt;
    std::string qnan, snan, inf;
  } cases[] = {
      {&ieee_single_format, "7fc00000", "7fa00000", "7f800000"},
      {&mips_single_format, "7fbfffff", "7fffffff", "7f800000"},
      {&motorola_single_format, "7fffffff", "7fbfffff", "7f800000"},
      {&spu_single_format, "7fffffff", "7fffffff", "7fffffff"},
      {&ieee_double_format, "7ff8000000000000", "7ff4000000000000",
       "7ff0000000000000"},
      {&mips_double_format, "7ff7ffffffffffff", "7fffffffffffffff",
       "7ff0000000000000"},
      {&motorola_double_format, "7fffffffffffffff", "7ff7ffffffffffff",
       "7ff0000000000000"},
      {&ieee_extended_intel_96_format, "7fffc000000000000000",
       "7fffa000000000000000", "7fff8000000000000000"},
      {&ieee_extended_motorola_format, "7fff0000ffffffffffffffff",
       "7fff0000bfffffffffffffff", "7fff00000000000000000000"},
      {&ieee_quad_format, "7fff8" + z27, "7fff4" + z27, "7fff0" + z27},
      {&mips_quad_format, "7fff7" + f27, "7" + std::string(31, 'f'),
       "7fff0" + z27},
      {&ieee_half_format, "7e00", "7d00", "7c00"},
      {&arm_half_format, "7fff", "7fff", "7fff"},
      {&ibm_extended_format, "7ff8000000000000" + std::string(16, '0'),
       "7ff4000000000000" + std::string(16, '0'),
       "7ff0000000000000" + std::string(16, '0')},
      {&mips_extended_format, "7ff7ffffffffffff" + std::string(16, '0'),
       "7fffffffffffffff" + std::string(16, '0'),
       "7ff0000000000000" + std::string(16, '0')},
      {&vax_f_format, "ffff7fff", "ffff7fff", "ffff7fff"},
  };
  // image_hex joins the words from buf[0] onward, so the most significant word must come first
  // while the images are made.
  WordOrder wo(true);
  // The same three values serve each row; the differences between the images come from the
  // descriptors alone.
  real_value qnan, snan, inf;
  get_canonical_qnan(&qnan, 0);
  get_canonical_snan(&snan, 0);
  get_inf(&inf, 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fmt->name);
    EXPECT_EQ(image_hex(c.fmt, qnan), c.qnan);
    EXPECT_EQ(image_hex(c.fmt, snan), c.snan);
    EXPECT_EQ(image_hex(c.fmt, inf), c.inf);
  }
}

// Binds DFmode to every binary descriptor in turn: a value converted to the
// mode encodes and decodes back to itself.
TEST(Catalogue, EveryBinaryDescriptorConvertsAndEncodesThroughAMode) {
  real_value three, third, neg_2_5;
  real_from_integer(&three, VOIDmode, wi::shwi(3, 64), SIGNED);
  real_arithmetic(&third, RDIV_EXPR, &dconst1, &three);
  real_from_integer(&neg_2_5, VOIDmode, wi::shwi(-5, 64), SIGNED);
  // Yields -5 * 0.5 = -2.5, which is exact and needs few bits, while a third fills the significand
  // and has to be rounded.
  real_arithmetic(&neg_2_5, MULT_EXPR, &neg_2_5, &dconsthalf);
  for (int i = 0; i < real_format_catalogue_size; i++) {
    const real_format *fmt = real_format_catalogue[i];
    // The decimal descriptors are left out, because the values built above are binary.
    if (fmt->b != 2)
      continue;
    SCOPED_TRACE(fmt->name);
    ModeBinding bind(DFmode, fmt);
    real_value tiny = dconst1, big = dconst1, inf;
    // For ieee_single this gives exponent -127, so the value is 0.5 * 2^-127 = 2^-128, two steps
    // of the exponent below the smallest normal 2^-126. It can be stored only as a denormal.
    set_exponent(&tiny, fmt->emin - 2);
    set_exponent(&big, fmt->emax);
    // The two top bits make the fraction 0.75, so at the largest exponent the value is 0.75 *
    // 2^emax, close to the limit but still finite.
    big.sig[4] = 0xc0000000u;
    get_inf(&inf, 1);
    for (const real_value *v : {&third, &neg_2_5, &tiny, &big, &inf}) {
      // Without an infinity in the format, the conversion could not give back the value it was
      // given.
      if (v == &inf && !fmt->has_inf)
        continue;
      real_value c;
      // Rounding comes first, and the round trip is then measured against c, not against *v. A
      // third cannot survive the rounding unchanged, but what was rounded must pass through the
      // codec without further loss.
      real_convert(&c, DFmode, v);
      long buf[REAL_MAX_IMAGE_WORDS];
      real_to_target(buf, &c, DFmode);
      real_value back;
      real_from_target(&back, buf, DFmode);
      EXPECT_TRUE(real_identical(&back, &c))
          << "exp " << exponent_of(&c) << " sig " << std::hex << c.sig[4];
    }
  }
}

TEST(Catalogue, DecimalDescriptorsForwardToTheDecimalModule) {
  const machine_mode modes[] = {SDmode, DDmode, TDmode};
  for (machine_mode mode : modes) {
    SCOPED_TRACE(real_mode_format(mode)->name);
    real_value tenth;
    real_from_string3(&tenth, "0.1", mode);
    long buf[REAL_MAX_IMAGE_WORDS] = {};
    real_to_target(buf, &tenth, mode);
    // The mode uses one word, so its image can be checked directly: the biased exponent 101 - 1 =
    // 100 shifted left by 23 is 0x32000000, plus the coefficient 1.
    if (mode == SDmode) {
      EXPECT_EQ(image_word(buf[0]), 0x32000001u);  // 1 * 10^-1
    }
    real_value back;
    real_from_target(&back, buf, mode);
    EXPECT_TRUE(back.decimal);
    EXPECT_TRUE(real_identical(&back, &tenth));
  }
}

// Every class, flag and exponent sign, with significands that are not
// normalized: the internal image copies whatever the record holds.
TEST(InternalCodec, EncodeThenDecodeGivesTheRecordBitForBit) {
  const unsigned seed = 4242;
  SCOPED_TRACE("seed " + std::to_string(seed));
  // A fixed seed makes a failure repeatable, and the trace above shows it.
  std::mt19937 gen(seed);
  const int exps[] = {0, 1, -1, EXP_LIMIT, -EXP_LIMIT, -EXP_LIMIT - 1};
  int count = 0;
  // Six bits make 64 combinations: the low two choose the class, and the other four each drive one
  // flag.
  for (int combo = 0; combo < 64; combo++) {
    for (int e : exps) {
      real_value r;
      // The records are compared with memcmp below, so bits that no assignment reaches must have a
      // known value.
      std::memset(&r, 0, sizeof(r));
      r.cl = combo & 3;
      r.decimal = (combo >> 2) & 1;
      r.sign = (combo >> 3) & 1;
      r.signalling = (combo >> 4) & 1;
      r.canonical = (combo >> 5) & 1;
      set_exponent(&r, e);
      for (uint32_t &w : r.sig)
        w = gen();
      // Forces a full top word once per combination, so the highest bit of an image word is
      // certain to be exercised and not left to the random numbers.
      if (e == 0)
        r.sig[4] = 0xffffffffu;  // every bit of the top word
      SCOPED_TRACE("combo " + std::to_string(combo) + " exp " +
                   std::to_string(e));
      long buf[6];
      encode_internal(&real_internal_format, buf, &r);
      // Where long has 64 bits, a word with its top bit set could be stored sign-extended and turn
      // negative. The image must hold plain 32-bit values.
      for (long w : buf) {
        ASSERT_GE(w, 0);
        ASSERT_LE(w, 0xffffffffL);
      }
      real_value back;
      // The pattern makes a field the decoder forgets to write differ from the original, where a
      // zero fill could hide it.
      std::memset(&back, 0x55, sizeof(back));
      decode_internal(&real_internal_format, &back, buf);
      ASSERT_EQ(std::memcmp(&back, &r, sizeof(r)), 0);
      count++;
    }
  }
  // 64 combinations times 6 exponents are 384 records, which confirms that no pass was skipped.
  EXPECT_EQ(count, 64 * 6);
}

TEST(InternalCodec, ImageWordsFollowTheRecordLayout) {
  real_value r;
  // Starts from a negative zero so the words not set below are known; the class is then replaced
  // while the sign stays.
  get_zero(&r, 1);
  r.cl = rvc_nan;
  r.signalling = 1;
  set_exponent(&r, -2);
  r.sig[0] = 0x01234567u;
  r.sig[4] = 0x89abcdefu;
  long buf[6];
  encode_internal(&real_internal_format, buf, &r);
  // class 3, sign bit 3, signalling bit 4, exponent -2 in bits 6-31
  EXPECT_EQ(image_word(buf[0]), 0xffffff80u | 0x3u | 0x8u | 0x10u);
  EXPECT_EQ(image_word(buf[1]), 0x01234567u);
  EXPECT_EQ(image_word(buf[5]), 0x89abcdefu);
}

}  // namespace
