// The IEEE single, double, quad and half codecs: the images of ordinary and
// special values in every variant and word order, the reading of images back
// into values, and the NaN conventions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"
#include "real/src/formats/codecs.h"
#include "test-util.h"

namespace {

using test_util::describe;
using test_util::inf_value;
using test_util::integer_times_pow2;
using test_util::ones_below;
using test_util::same_record;
using test_util::WordOrder;
using test_util::zero_value;

// The quotient carries more bits than the tested formats hold, so encoding it exercises rounding
// in both directions. In single the first dropped bit is 1 and more ones follow, so the image ends
// in ab. In double, half and quad the first dropped bit is 0, and the pattern of 5s is simply cut
// off.
real_value third() {
  real_value three = integer_times_pow2(0, 3, 0), r;
  do_divide(&r, &dconst1, &three);
  return r;
}

// The record names no particular bit pattern. The encoder picks the fraction for the target
// format, so the same quiet record becomes 7fc00000 in ieee_single_format and 7fbfffff in
// mips_single_format.
real_value canonical_nan(bool signalling) {
  real_value r;
  if (signalling)
    get_canonical_snan(&r, 0);
  else
    get_canonical_qnan(&r, 0);
  return r;
}

// A NaN whose payload has PAYLOAD4 in the top significand word.
real_value nan_with(int sign, bool signalling, uint32_t payload4) {
  real_value r;
  // Zeroing first leaves the canonical flag and the lower significand words clear. The encoder
  // then has to use the payload stored here, not the format's default NaN pattern. PAYLOAD4 should
  // keep its top bit clear, as decoded NaNs do; 0x40000000 lands on the highest fraction bit of an
  // image.
  get_zero(&r, sign);
  r.cl = rvc_nan;
  r.signalling = signalling;
  r.sig[4] = payload4;
  return r;
}

// The width is told from the encoder function, so variants that share an encoder need no entry of
// their own. Whatever is neither double nor quad counts as one word, half included. A new
// multiword encoder has to be added here, or the hex helpers will handle only one of its words.
int words_of(const real_format *fmt) {
  if (fmt->encode == encode_ieee_double)
    return 2;
  if (fmt->encode == encode_ieee_quad)
    return 4;
  return 1;
}

// The image as one hexadecimal number, most significant word first, under
// the current word order.  Half images give 4 digits.
std::string image_hex(const real_format *fmt, const long *buf) {
  const int n = words_of(fmt);
  std::string s;
  char w[12];
  for (int i = 0; i < n; i++) {
    // Index i counts from the most significant word. With the order set that is buf[i]; with it
    // clear the words are mirrored, so the 3ff00000 of a double 1.0 is fetched from buf[1] when i
    // is 0.
    const int k = word_order_option() ? i : n - 1 - i;
    // The width of 4 is a minimum, not a limit. Stray bits above the low 16 of a half image would
    // print as extra digits and make the comparison fail.
    if (fmt->encode == encode_ieee_half)
      std::snprintf(w, sizeof(w), "%04x", image_word(buf[k]));
    else
      std::snprintf(w, sizeof(w), "%08x", image_word(buf[k]));
    s += w;
  }
  return s;
}

// Fills BUF from the hexadecimal number HEX under the current word order.
void image_from_hex(const real_format *fmt, const std::string &hex, long *buf) {
  const int n = words_of(fmt);
  const size_t digits = fmt->encode == encode_ieee_half ? 4 : 8;
  // ASSERT_EQ returns from the enclosing function on failure, which is allowed only in a function
  // returning void; hence the result goes through BUF. After a wrong length BUF is left as the
  // caller set it.
  ASSERT_EQ(hex.size(), digits * n) << hex;
  for (int i = 0; i < n; i++) {
    const int k = word_order_option() ? i : n - 1 - i;
    buf[k] = static_cast<long>(
        std::stoul(hex.substr(i * digits, digits), nullptr, 16));
  }
}

// The word order is consulted twice, by the encoder and again by image_hex, so the caller's
// WordOrder must stay in force for the whole call. The result then reads the same under either
// order.
std::string encode_hex(const real_format *fmt, const real_value &v) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(buf, &v, fmt);
  return image_hex(fmt, buf);
}

real_value decode_hex(const real_format *fmt, const std::string &hex) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  image_from_hex(fmt, hex, buf);
  real_value r;
  std::memset(&r, 0x5a, sizeof(r));  // the decoder must clear every field
  real_from_target_fmt(&r, buf, fmt);
  return r;
}

// A quad image has 32 digits: four for sign and exponent, one holding the top four fraction bits,
// and 27 more. Five leading digits plus one of these strings thus make a full image.
const std::string Z27(27, '0');
const std::string F27(27, 'f');

// VALUE may be wider than the format or outside its range; IMAGE is then what rounding, overflow
// or saturation must give.
struct EncodeCase {
  const real_format *fmt;
  real_value value;
  std::string image;
};

// Every row is checked under both word orders; the image is written most
// significant word first.
TEST(IeeeEncode, ImagesOfValues) {
  // A run of P ones just below a power of two is the largest finite value of a format with
  // precision P. Here 24 ones below 2^128 give 2^128 - 2^104, the single image 7f7fffff.
  const real_value max_single = ones_below(0, 24, 128);
  const real_value max_quad = ones_below(0, 113, 16384);
  // The half rows pin down round to nearest even. The largest finite half is 65504 and the next
  // step would be 65536, so 65519 rounds down to 7bff, while the midpoint 65520 ties to even and
  // carries into infinity, 7c00. At the bottom, 2^-25 is midway between 0 and 2^-24 and goes to
  // zero with its sign kept, but 3 * 2^-26 is three quarters of a step and rounds up to 0001.
  const EncodeCase cases[] = {
      {&ieee_single_format, integer_times_pow2(0, 1, 0), "3f800000"},
      {&ieee_single_format, integer_times_pow2(1, 5, -1), "c0200000"},
      {&ieee_single_format, third(), "3eaaaaab"},
      {&ieee_single_format, zero_value(1), "80000000"},
      {&ieee_single_format, max_single, "7f7fffff"},
      {&ieee_single_format, integer_times_pow2(0, 1, 128), "7f800000"},
      {&ieee_single_format, integer_times_pow2(0, 1, -149), "00000001"},
      {&ieee_single_format, ones_below(0, 23, -126), "007fffff"},
      {&ieee_single_format, integer_times_pow2(0, 1, -126), "00800000"},
      {&ieee_single_format, inf_value(1), "ff800000"},
      {&spu_single_format, integer_times_pow2(0, 1, 128), "7f800000"},
      {&spu_single_format, ones_below(0, 24, 129), "7fffffff"},
      {&spu_single_format, inf_value(0), "7fffffff"},
      {&spu_single_format, inf_value(1), "ffffffff"},
      {&spu_single_format, canonical_nan(false), "7fffffff"},
      {&spu_single_format, nan_with(1, true, 0x12345600), "ffffffff"},
      {&spu_single_format, integer_times_pow2(0, 1, 130), "7fffffff"},
      {&ieee_double_format, integer_times_pow2(0, 1, 0), "3ff0000000000000"},
      {&ieee_double_format, integer_times_pow2(1, 5, -1), "c004000000000000"},
      {&ieee_double_format, third(), "3fd5555555555555"},
      {&ieee_double_format, integer_times_pow2(0, 1, -1074),
       "0000000000000001"},
      {&ieee_double_format, ones_below(0, 53, 1024), "7fefffffffffffff"},
      {&ieee_double_format, zero_value(1), "8000000000000000"},
      {&ieee_double_format, inf_value(1), "fff0000000000000"},
      {&ieee_half_format, integer_times_pow2(0, 1, 0), "3c00"},
      {&ieee_half_format, integer_times_pow2(1, 5, -1), "c100"},
      {&ieee_half_format, third(), "3555"},
      {&ieee_half_format, integer_times_pow2(0, 65504, 0), "7bff"},
      {&ieee_half_format, integer_times_pow2(0, 65519, 0), "7bff"},
      {&ieee_half_format, integer_times_pow2(0, 65520, 0), "7c00"},
      {&ieee_half_format, integer_times_pow2(0, 1, -24), "0001"},
      {&ieee_half_format, integer_times_pow2(0, 1, -25), "0000"},
      {&ieee_half_format, integer_times_pow2(1, 1, -25), "8000"},
      {&ieee_half_format, integer_times_pow2(0, 3, -26), "0001"},
      {&ieee_half_format, integer_times_pow2(0, 1, -14), "0400"},
      {&ieee_half_format, zero_value(1), "8000"},
      {&arm_half_format, integer_times_pow2(0, 65520, 0), "7c00"},
      {&arm_half_format, integer_times_pow2(0, 131008, 0), "7fff"},
      {&arm_half_format, integer_times_pow2(0, 131056, 0), "7fff"},
      {&arm_half_format, inf_value(1), "ffff"},
      {&arm_half_format, nan_with(1, false, 0x40000000), "ffff"},
      {&arm_half_format, canonical_nan(true), "7fff"},
      {&ieee_quad_format, integer_times_pow2(0, 1, 0),
       "3fff0000" + std::string(24, '0')},
      {&ieee_quad_format, integer_times_pow2(1, 5, -1),
       "c0004000" + std::string(24, '0')},
      {&ieee_quad_format, third(), "3ffd" + std::string(28, '5')},
      {&ieee_quad_format, integer_times_pow2(0, 1, -16494),
       std::string(31, '0') + "1"},
      {&ieee_quad_format, integer_times_pow2(0, 1, -16382),
       "00010000" + std::string(24, '0')},
      {&ieee_quad_format, max_quad, "7ffe" + std::string(28, 'f')},
      {&ieee_quad_format, integer_times_pow2(0, 1, 16384),
       "7fff" + std::string(28, '0')},
      {&ieee_quad_format, zero_value(1), "8" + std::string(31, '0')},
  };
  for (bool order : {true, false}) {
    WordOrder wo(order);
    for (const EncodeCase &c : cases)
      EXPECT_EQ(encode_hex(c.fmt, c.value), c.image)
          << c.fmt->name << " order " << order << ": " << describe(c.value);
  }
}

// The buffer is indexed directly here, not through image_hex, so the placement of words is checked
// without relying on the helper's own mapping.
TEST(IeeeEncode, WordOrderPutsHighWordFirstWhenSet) {
  const real_value one = integer_times_pow2(0, 1, 0);
  long buf[4];
  {
    WordOrder wo(true);
    real_to_target_fmt(buf, &one, &ieee_double_format);
    EXPECT_EQ(image_word(buf[0]), 0x3ff00000u);
    EXPECT_EQ(image_word(buf[1]), 0u);
    real_to_target_fmt(buf, &one, &ieee_quad_format);
    EXPECT_EQ(image_word(buf[0]), 0x3fff0000u);
    EXPECT_EQ(image_word(buf[3]), 0u);
  }
  {
    WordOrder wo(false);
    real_to_target_fmt(buf, &one, &ieee_double_format);
    EXPECT_EQ(image_word(buf[0]), 0u);
    EXPECT_EQ(image_word(buf[1]), 0x3ff00000u);
    real_to_target_fmt(buf, &one, &ieee_quad_format);
    EXPECT_EQ(image_word(buf[0]), 0u);
    EXPECT_EQ(image_word(buf[3]), 0x3fff0000u);
  }
}

struct SpecialImages {
  const real_format *fmt;
  std::string qnan, snan, inf;
};

TEST(IeeeEncode, CanonicalNansAndInfinity) {
  // In the ieee rows the top fraction bit marks a quiet NaN, and the signalling one sets the next
  // bit instead, since an all-zero fraction would read as infinity. The mips rows give that top
  // bit the opposite meaning. The spu and arm half formats use the highest exponent for ordinary
  // numbers, so NaNs and infinity all become the largest magnitude, 7fffffff or 7fff.
  const SpecialImages cases[] = {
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
      {&ieee_quad_format, "7fff8" + Z27, "7fff4" + Z27, "7fff0" + Z27},
      {&mips_quad_format, "7fff7" + F27, "7" + std::string(31, 'f'),
       "7fff0" + Z27},
      {&ieee_half_format, "7e00", "7d00", "7c00"},
      {&arm_half_format, "7fff", "7fff", "7fff"},
  };
  for (bool order : {true, false}) {
    WordOrder wo(order);
    for (const SpecialImages &c : cases) {
      SCOPED_TRACE(std::string(c.fmt->name) + (order ? " hi first" : " lo"));
      EXPECT_EQ(encode_hex(c.fmt, canonical_nan(false)), c.qnan);
      EXPECT_EQ(encode_hex(c.fmt, canonical_nan(true)), c.snan);
      EXPECT_EQ(encode_hex(c.fmt, inf_value(0)), c.inf);
    }
  }
}

struct DecodeCase {
  const real_format *fmt;
  std::string image;
  real_value value;
};

TEST(IeeeDecode, ImagesToValues) {
  real_value tiny_single = integer_times_pow2(0, 1, -149);
  // Expected values are written as integer significand times a power of two. For 3eaaaaab the
  // exponent field is 125 and the fraction 0x2aaaab; restoring the hidden bit gives 0xaaaaab, and
  // 125 - 127 - 23 gives the scale -25. In arm half the highest exponent field is still a number,
  // so fe00 is -1.5 * 2^16 = -98304.
  const DecodeCase cases[] = {
      {&ieee_single_format, "00000001", tiny_single},
      {&ieee_single_format, "807fffff", integer_times_pow2(1, 0x7fffff, -149)},
      {&ieee_single_format, "80000000", zero_value(1)},
      {&ieee_single_format, "3eaaaaab", integer_times_pow2(0, 0xaaaaab, -25)},
      {&ieee_single_format, "ff800000", inf_value(1)},
      {&spu_single_format, "7fffffff", ones_below(0, 24, 129)},
      {&spu_single_format, "7f800000", integer_times_pow2(0, 1, 128)},
      {&spu_single_format, "ff800000", integer_times_pow2(1, 1, 128)},
      {&ieee_double_format, "0000000000000001",
       integer_times_pow2(0, 1, -1074)},
      {&ieee_double_format, "800fffffffffffff",
       integer_times_pow2(1, 0xfffffffffffffull, -1074)},
      {&ieee_double_format, "3fd5555555555555",
       integer_times_pow2(0, 0x15555555555555ull, -54)},
      {&ieee_double_format, "7fefffffffffffff", ones_below(0, 53, 1024)},
      {&ieee_half_format, "8000", zero_value(1)},
      {&ieee_half_format, "0001", integer_times_pow2(0, 1, -24)},
      {&ieee_half_format, "83ff", integer_times_pow2(1, 0x3ff, -24)},
      {&ieee_half_format, "7bff", integer_times_pow2(0, 65504, 0)},
      {&ieee_half_format, "fc00", inf_value(1)},
      {&arm_half_format, "7c00", integer_times_pow2(0, 65536, 0)},
      {&arm_half_format, "7fff", integer_times_pow2(0, 131008, 0)},
      {&arm_half_format, "fe00", integer_times_pow2(1, 98304, 0)},
      {&ieee_quad_format, std::string(31, '0') + "1",
       integer_times_pow2(0, 1, -16494)},
      {&ieee_quad_format, "0000" + std::string(28, 'f'),
       ones_below(0, 112, -16382)},
      {&ieee_quad_format, "3ffd" + std::string(28, '5'),
       [] {
         // Builds 1.0101...01 * 2^-2 with exactly 113 significant bits. The leading one is 2^-2,
         // and the loop sets every second bit below it down to the last fraction bit, i = 112. The
         // value of third() would not match, because it has further bits beyond quad precision.
         real_value r = ones_below(0, 1, -1);
         for (int i = 2; i < 113; i += 2)
           set_significand_bit(&r, SIG_TOTAL_BITS - 1 - i);
         return r;
       }()},
      {&ieee_quad_format, "7ffe" + std::string(28, 'f'),
       ones_below(0, 113, 16384)},
      {&ieee_quad_format, "8" + std::string(31, '0'), zero_value(1)},
  };
  for (bool order : {true, false}) {
    WordOrder wo(order);
    for (const DecodeCase &c : cases) {
      const real_value r = decode_hex(c.fmt, c.image);
      EXPECT_TRUE(same_record(r, c.value))
          << c.fmt->name << " " << c.image << " order " << order << "\n got "
          << describe(r) << "\nwant " << describe(c.value);
    }
  }
}

TEST(IeeeDecode, SubnormalsComeBackNormalized) {
  const real_value r = decode_hex(&ieee_single_format, "00000001");
  EXPECT_EQ(r.cl, rvc_normal);
  // Values are held as 0.1xxx * 2^e, so 2^-149 is 0.1 (binary) * 2^-148, with its single bit moved
  // up to the top of sig[4].
  EXPECT_EQ(exponent_of(&r), -148);
  EXPECT_EQ(r.sig[4], 0x80000000u);
}

TEST(IeeeDecode, HalfIgnoresUpperBitsOfTheWord) {
  // The low half, 3c00, is 1.0. The ones above it would change the sign or exponent if the decoder
  // looked beyond bit 15.
  long buf[1] = {static_cast<long>(0xffff3c00ul)};
  real_value r;
  real_from_target_fmt(&r, buf, &ieee_half_format);
  EXPECT_TRUE(real_identical(&r, &dconst1)) << describe(r);
}

TEST(IeeeDecode, DoubleSubnormalInLowWordWithOrderClear) {
  WordOrder wo(false);
  // The high word is zero and the only fraction bit sits in the low word, which comes first in
  // this order. A decoder that judged the fraction by the high word alone would return zero.
  long buf[2] = {1, 0};
  real_value r, want = integer_times_pow2(0, 1, -1074);
  real_from_target_fmt(&r, buf, &ieee_double_format);
  EXPECT_TRUE(same_record(r, want)) << describe(r);
}

// A NaN image read under one descriptor and written under another: the
// signalling state and the payload travel, the quiet bit is recomputed.
struct NanCase {
  const real_format *from;
  std::string image;
  // The state expected after reading under FROM. It depends on the descriptor as well as the bits:
  // 7fc00000 is quiet in ieee_single_format and signalling in mips_single_format.
  bool signalling;
  const real_format *to;
  std::string written;
};

TEST(IeeeNan, DecodeThenEncode) {
  // Rows that cross between the ieee and mips conventions show the quiet bit being rewritten. A
  // signalling 7f800001 becomes 7fc00001 in mips, where a set bit means signalling. A quiet
  // 7fc00000 must have that bit cleared, which would leave an empty fraction, that is infinity, so
  // the next bit is set and 7fa00000 results.
  const NanCase cases[] = {
      {&ieee_single_format, "7fc12345", false, &ieee_single_format, "7fc12345"},
      {&ieee_single_format, "7f800001", true, &ieee_single_format, "7f800001"},
      {&ieee_single_format, "7f800001", true, &mips_single_format, "7fc00001"},
      {&ieee_single_format, "7fc00000", false, &mips_single_format, "7fa00000"},
      {&mips_single_format, "7fc00000", true, &mips_single_format, "7fc00000"},
      {&mips_single_format, "7fc00000", true, &ieee_single_format, "7fa00000"},
      {&ieee_single_format, "ffc00000", false, &ieee_single_format, "ffc00000"},
      {&ieee_single_format, "7fc00000", false, &spu_single_format, "7fffffff"},
      {&ieee_double_format, "7ff0000000000001", true, &ieee_double_format,
       "7ff0000000000001"},
      {&ieee_double_format, "7ff8000000000000", false, &mips_double_format,
       "7ff4000000000000"},
      {&ieee_double_format, "fff4000012345678", true, &ieee_double_format,
       "fff4000012345678"},
      {&ieee_half_format, "7e00", false, &ieee_half_format, "7e00"},
      {&ieee_half_format, "7d00", true, &ieee_half_format, "7d00"},
      {&ieee_half_format, "7c01", true, &ieee_half_format, "7c01"},
      {&ieee_half_format, "fe00", false, &arm_half_format, "ffff"},
      {&ieee_quad_format, "7fff8" + std::string(26, '0') + "1", false,
       &ieee_quad_format, "7fff8" + std::string(26, '0') + "1"},
      {&ieee_quad_format, "7fff0" + std::string(26, '0') + "1", true,
       &ieee_quad_format, "7fff0" + std::string(26, '0') + "1"},
      {&ieee_quad_format, "7fff0" + std::string(26, '0') + "1", true,
       &mips_quad_format, "7fff8" + std::string(26, '0') + "1"},
      {&ieee_quad_format, "7fff8" + Z27, false, &mips_quad_format,
       "7fff4" + Z27},
  };
  for (bool order : {true, false}) {
    WordOrder wo(order);
    for (const NanCase &c : cases) {
      SCOPED_TRACE(std::string(c.from->name) + " " + c.image + " -> " +
                   c.to->name + (order ? " hi first" : " lo first"));
      const real_value r = decode_hex(c.from, c.image);
      EXPECT_EQ(r.cl, rvc_nan);
      EXPECT_EQ(static_cast<bool>(r.signalling), c.signalling);
      // A decoded NaN must not be marked canonical, or writing it back could yield the format's
      // default pattern in place of its payload.
      EXPECT_FALSE(r.canonical);
      // The top significand bit is set in normal values but stays clear in NaNs; the payload
      // starts one bit lower.
      EXPECT_FALSE(test_significand_bit(&r, SIG_TOTAL_BITS - 1));
      EXPECT_EQ(encode_hex(c.to, r), c.written);
    }
  }
}

TEST(IeeeNan, PayloadKeepsTheFormatsTopBits) {
  // Bits below single precision are dropped on the way to the image.
  real_value r = nan_with(0, false, 0x40000000u);
  // With these ones sig[4] is 0x400000ff. Single takes the 23 bits below bit 31, so the low 8 bits
  // and all of sig[3] fall away; half keeps only ten bits. The payload is cut, not rounded:
  // rounding would have produced 7fc00001.
  r.sig[3] = 0xffffffffu;
  r.sig[4] |= 0xffu;
  EXPECT_EQ(encode_hex(&ieee_single_format, r), "7fc00000");
  EXPECT_EQ(encode_hex(&ieee_half_format, r), "7e00");
}

TEST(IeeeImages, NullBufferIsSafeForEveryImageLength) {
  const real_value one = integer_times_pow2(0, 1, 0);
  // The return value is the first word of the image, so the order has to be set for double and
  // quad to return their high word; with it clear they would return 0 for 1.0.
  WordOrder wo(true);
  EXPECT_EQ(image_word(real_to_target_fmt(nullptr, &one, &ieee_single_format)),
            0x3f800000u);
  EXPECT_EQ(image_word(real_to_target_fmt(nullptr, &one, &ieee_double_format)),
            0x3ff00000u);
  EXPECT_EQ(image_word(real_to_target_fmt(nullptr, &one, &ieee_quad_format)),
            0x3fff0000u);
  EXPECT_EQ(image_word(real_to_target(nullptr, &one, HFmode)), 0x3c00u);
}

TEST(IeeeImages, ModesUseTheirBoundDescriptors) {
  const real_value v = integer_times_pow2(1, 5, -1);
  WordOrder wo(false);
  long buf[2];
  EXPECT_EQ(image_word(real_to_target(buf, &v, SFmode)), 0xc0200000u);
  // With the order clear the first word, which is also the returned one, is the low word of -2.5
  // and therefore zero; the high word is in buf[1]. The buffer is then read back as it stands, so
  // nothing may overwrite it before the DFmode decode.
  EXPECT_EQ(image_word(real_to_target(buf, &v, DFmode)), 0u);
  EXPECT_EQ(image_word(buf[1]), 0xc0040000u);
  real_value r;
  real_from_target(&r, buf, DFmode);
  EXPECT_TRUE(real_identical(&r, &v));
  // The half image of -2.5: sign set, exponent field 16 for 2^1, and fraction 0x100 for 1.25.
  buf[0] = 0xc100;
  real_from_target(&r, buf, HFmode);
  EXPECT_TRUE(real_identical(&r, &v));
}

// EXPECT_DEATH runs its statement in a child process and matches the text written to stderr, so
// the abort does not end the test and the second check still runs. The DeathTest suffix makes
// googletest run this suite ahead of the ordinary ones.
TEST(IeeeImagesDeathTest, ModesWithoutAFormatAbort) {
  real_value r = integer_times_pow2(0, 1, 0);
  long buf[4] = {};
  EXPECT_DEATH(real_to_target(buf, &r, SImode),
               "internal error in real_to_target");
  EXPECT_DEATH(real_from_target(&r, buf, VOIDmode),
               "internal error in real_from_target");
}

}  // namespace
