// Images as whole numbers, their bit-fields, and the well-formedness of
// internal images.  Known images of every format and the host's own long
// double and __float128 bits pin the number to the format's bit order under
// both word orders; the round trip and the fields are checked over random
// images of every format (fixed seeds, printed on failure).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "test-util.h"

namespace {

using test_util::hex_words;
using test_util::WordOrder;

// The number's words as one run of hexadecimal digits, top word first.
std::string number_hex(const real_format *fmt, const uint32_t *n) {
  std::string s;
  char w[12];
  for (int i = 0; i < real_format_image_words(fmt); i++) {
    std::snprintf(w, sizeof w, "%08x", n[i]);
    s += w;
  }
  return s;
}

std::string number_of(const real_format *fmt, const real_value &v) {
  long buf[REAL_MAX_IMAGE_WORDS];
  real_to_target_fmt(buf, &v, fmt);
  uint32_t n[REAL_MAX_IMAGE_WORDS];
  real_image_to_number(fmt, buf, n);
  return number_hex(fmt, n);
}

// A random image of FMT: random words, read and written back by the codec.
void random_image(std::mt19937_64 &gen, const real_format *fmt, long *buf) {
  long raw[REAL_MAX_IMAGE_WORDS];
  for (long &w : raw)
    w = static_cast<uint32_t>(gen());
  real_value v;
  fmt->decode(fmt, &v, raw);
  real_to_target_fmt(buf, &v, fmt);
}

std::vector<const real_format *> catalogue() {
  return {real_format_catalogue,
          real_format_catalogue + real_format_catalogue_size};
}

struct Known {
  const char *format;
  const char *value;  // read at full precision
  bool dpd;
  const char *number;
};

// 1 + 2^-100 shows the two doubles of the pair apart.
const Known known_images[] = {
    {"ieee_half", "1", false, "00003c00"},
    {"arm_half", "-2", false, "0000c000"},
    {"ieee_single", "1", false, "3f800000"},
    {"ieee_double", "1", false, "3ff0000000000000"},
    {"vax_g", "1", false, "0000000000004010"},
    {"ieee_quad", "-1", false, "bfff0000000000000000000000000000"},
    {"ieee_extended_intel_96", "1", false, "00003fff8000000000000000"},
    {"ieee_extended_intel_128", "-1.5", false,
     "000000000000bfffc000000000000000"},
    {"ieee_extended_motorola", "1", false, "3fff00008000000000000000"},
    {"ibm_extended", "0x1.0000000000000000000000001p0", false,
     "3ff000000000000039b0000000000000"},
    {"vax_f", "1", false, "00004080"},
    // The fraction's low units come first in the number: 1 + 2^-23 sets
    // the last fraction bit, bit 16.
    {"vax_f", "0x1.000002p0", false, "00014080"},
    {"vax_d", "0x1.00000000000002p0", false, "0001000000004080"},
    {"decimal_single", "1", false, "32800001"},
    {"decimal_single", "1", true, "22500001"},
    {"decimal_double", "1", false, "31c0000000000001"},
    {"decimal_double", "1", true, "2238000000000001"},
    {"decimal_quad", "1", false, "30400000000000000000000000000001"},
    {"decimal_quad", "1", true, "22080000000000000000000000000001"},
    {"real_internal", "1", false,
     "000000418000000000000000000000000000000000000000"},
};

class DecimalEncoding {
 public:
  explicit DecimalEncoding(bool dpd)
      : saved_(global_options.x_flag_decimal_dpd) {
    global_options.x_flag_decimal_dpd = dpd;
  }
  ~DecimalEncoding() { global_options.x_flag_decimal_dpd = saved_; }

 private:
  int saved_;
};

real_value read_value(const real_format *fmt, const char *text) {
  real_value v;
  if (fmt->b == 10)
    v = real_from_string2(text, DDmode);
  else
    real_from_string(&v, text);
  return v;
}

TEST(ImageNumber, KnownImagesUnderBothWordOrders) {
  for (const Known &k : known_images)
    for (bool order : {false, true}) {
      WordOrder wo(order);
      DecimalEncoding de(k.dpd);
      const real_format *fmt = real_format_by_name(k.format);
      ASSERT_NE(fmt, nullptr) << k.format;
      EXPECT_EQ(number_of(fmt, read_value(fmt, k.value)), k.number)
          << k.format << " " << k.value << " dpd " << k.dpd << " order "
          << order;
    }
}

TEST(ImageNumber, WidthsOfTheImages) {
  const std::pair<const char *, int> widths[] = {
      {"ieee_half", 16},
      {"arm_half", 16},
      {"ieee_single", 32},
      {"vax_f", 32},
      {"ieee_double", 64},
      {"vax_d", 64},
      {"decimal_double", 64},
      {"ieee_extended_intel_96", 80},
      {"ieee_extended_intel_128", 80},
      {"ieee_extended_motorola", 96},
      {"ibm_extended", 128},
      {"ieee_quad", 128},
      {"decimal_quad", 128},
      {"real_internal", 192}};
  for (const auto &w : widths)
    EXPECT_EQ(real_format_image_bits(real_format_by_name(w.first)), w.second)
        << w.first;
}

#if REAL_TEST_X86_HOST_FLOATS
// The host's long double is the x87 image and __float128 the quad image,
// both in little-endian memory: the number is their bits.
TEST(ImageNumber, MatchesHostBits) {
  const uint64_t seed = 19001;
  std::mt19937_64 gen(seed);
  for (bool order : {false, true}) {
    WordOrder wo(order);
    for (int i = 0; i < 2000; i++) {
      const double d = test_util::double_of(gen());
      if (d != d)
        continue;
      const real_value v = test_util::from_double(d);
      const long double ld = d * static_cast<long double>(1.0L + 0x1p-60L);
      const __float128 q = static_cast<__float128>(ld);
      unsigned char ldb[16] = {}, qb[16];
      std::memcpy(ldb, &ld, 10);
      std::memcpy(qb, &q, 16);
      auto hex_of = [](const unsigned char *b, int n, int width) {
        std::string s(2 * (width - n), '0');
        char t[4];
        for (int j = n - 1; j >= 0; j--) {
          std::snprintf(t, sizeof t, "%02x", b[j]);
          s += t;
        }
        return s;
      };
      real_value lv, one_plus;
      real_from_string(&one_plus, "0x1.000000000000001p0");
      real_arithmetic(&lv, MULT_EXPR, &v, &one_plus);
      long xbuf[REAL_MAX_IMAGE_WORDS];
      real_to_target_fmt(xbuf, &lv, &ieee_extended_intel_128_format);
      real_from_target_fmt(&lv, xbuf, &ieee_extended_intel_128_format);
      EXPECT_EQ(number_of(&ieee_extended_intel_128_format, lv),
                hex_of(ldb, 10, 16))
          << "seed " << seed << " " << d;
      EXPECT_EQ(number_of(&ieee_quad_format, lv), hex_of(qb, 16, 16))
          << "seed " << seed << " " << d;
    }
  }
}

#endif

TEST(ImageNumber, RoundTripsEveryImage) {
  const uint64_t seed = 19002;
  std::mt19937_64 gen(seed);
  for (bool order : {false, true})
    for (bool dpd : {false, true}) {
      WordOrder wo(order);
      DecimalEncoding de(dpd);
      for (const real_format *fmt : catalogue())
        for (int i = 0; i < 300; i++) {
          long buf[REAL_MAX_IMAGE_WORDS] = {}, back[REAL_MAX_IMAGE_WORDS] = {};
          random_image(gen, fmt, buf);
          uint32_t n[REAL_MAX_IMAGE_WORDS];
          real_image_to_number(fmt, buf, n);
          const int bits = real_format_image_bits(fmt);
          const int words = real_format_image_words(fmt);
          // Nothing above the width.
          const int above = 32 * words - bits;
          for (int b = 0; b < above; b++)
            ASSERT_EQ(n[b / 32] >> (31 - b % 32) & 1, 0u)
                << fmt->name << " " << hex_words(buf, words);
          real_image_from_number(fmt, n, back);
          ASSERT_EQ(hex_words(back, words), hex_words(buf, words))
              << fmt->name << " seed " << seed << " order " << order;
        }
    }
}

// ---------------------------------------------------------------------------
// Fields.

std::string fields_text(const real_format *fmt, const long *buf) {
  real_image_field f[REAL_MAX_IMAGE_FIELDS];
  const int n = real_image_fields(fmt, buf, f);
  std::string s;
  for (int i = 0; i < n; i++)
    s += std::string(i ? ", " : "") + f[i].name + " " +
         std::to_string(f[i].hi) + "-" + std::to_string(f[i].lo);
  return s;
}

struct KnownFields {
  const char *format;
  const char *value;
  bool dpd;
  const char *fields;
};

const KnownFields known_fields[] = {
    {"ieee_half", "1", false, "sign 15-15, exponent 14-10, fraction 9-0"},
    {"ieee_double", "1", false, "sign 63-63, exponent 62-52, fraction 51-0"},
    {"ieee_quad", "1", false, "sign 127-127, exponent 126-112, fraction 111-0"},
    {"ieee_extended_intel_96", "1", false,
     "sign 79-79, exponent 78-64, integer bit 63-63, fraction 62-0"},
    {"ieee_extended_motorola", "1", false,
     "sign 95-95, exponent 94-80, unused 79-64, integer bit 63-63, "
     "fraction 62-0"},
    {"ibm_extended", "1", false,
     "sign 127-127, exponent 126-116, fraction 115-64, low sign 63-63, "
     "low exponent 62-52, low fraction 51-0"},
    {"vax_f", "1", false,
     "fraction 31-16, sign 15-15, exponent 14-7, fraction 6-0"},
    {"vax_d", "1", false,
     "fraction 63-48, fraction 47-32, fraction 31-16, sign 15-15, "
     "exponent 14-7, fraction 6-0"},
    {"vax_g", "1", false,
     "fraction 63-48, fraction 47-32, fraction 31-16, sign 15-15, "
     "exponent 14-4, fraction 3-0"},
    {"decimal_single", "1", false,
     "sign 31-31, exponent 30-23, coefficient 22-0"},
    // 9999999 needs 24 bits: the second form.
    {"decimal_single", "9999999", false,
     "sign 31-31, combination 30-29, exponent 28-21, coefficient 20-0"},
    {"decimal_single", "Inf", false,
     "sign 31-31, combination 30-26, exponent continuation 25-20, "
     "coefficient continuation 19-0"},
    {"decimal_single", "9999999", true,
     "sign 31-31, combination 30-26, exponent continuation 25-20, "
     "coefficient continuation 19-0"},
    {"decimal_double", "1", true,
     "sign 63-63, combination 62-58, exponent continuation 57-50, "
     "coefficient continuation 49-0"},
    {"decimal_double", "1", false,
     "sign 63-63, exponent 62-53, coefficient 52-0"},
    {"decimal_quad", "1", true,
     "sign 127-127, combination 126-122, exponent continuation 121-110, "
     "coefficient continuation 109-0"},
    {"decimal_quad", "1", false,
     "sign 127-127, exponent 126-113, coefficient 112-0"},
    {"real_internal", "1", false,
     "exponent 191-166, canonical 165-165, signalling 164-164, sign 163-163, "
     "decimal 162-162, class 161-160, significand 159-0"},
};

TEST(ImageFields, KnownLayouts) {
  for (const KnownFields &k : known_fields) {
    DecimalEncoding de(k.dpd);
    const real_format *fmt = real_format_by_name(k.format);
    real_value v = read_value(fmt, k.value);
    long buf[REAL_MAX_IMAGE_WORDS];
    real_to_target_fmt(buf, &v, fmt);
    EXPECT_EQ(fields_text(fmt, buf), k.fields) << k.format << " " << k.value;
  }
}

// Every format, random images: the fields run from the top bit down without
// a gap or an overlap, and the sign field (where the format has one at its
// top) holds the sign of the value.
TEST(ImageFields, CoverEveryBitOnce) {
  const uint64_t seed = 19003;
  std::mt19937_64 gen(seed);
  for (bool dpd : {false, true}) {
    DecimalEncoding de(dpd);
    for (const real_format *fmt : catalogue())
      for (int i = 0; i < 200; i++) {
        long buf[REAL_MAX_IMAGE_WORDS];
        random_image(gen, fmt, buf);
        real_image_field f[REAL_MAX_IMAGE_FIELDS];
        const int n = real_image_fields(fmt, buf, f);
        int next = real_format_image_bits(fmt) - 1;
        for (int j = 0; j < n; j++) {
          ASSERT_EQ(f[j].hi, next) << fmt->name << " " << fields_text(fmt, buf);
          ASSERT_LE(f[j].lo, f[j].hi) << fmt->name;
          next = f[j].lo - 1;
        }
        ASSERT_EQ(next, -1) << fmt->name << " seed " << seed;
        if (std::string(f[0].name) == "sign") {
          uint32_t num[REAL_MAX_IMAGE_WORDS];
          real_image_to_number(fmt, buf, num);
          const int top = real_format_image_bits(fmt) - 1;
          const int word = real_format_image_words(fmt) - 1 - top / 32;
          real_value v;
          real_from_target_fmt(&v, buf, fmt);
          if (fmt->has_signed_zero || v.cl != rvc_zero) {
            ASSERT_EQ(num[word] >> (top % 32) & 1, v.sign)
                << fmt->name << " "
                << hex_words(buf, real_format_image_words(fmt));
          }
        }
      }
  }
}

// ---------------------------------------------------------------------------
// Well-formed internal images.

bool well_formed(const std::vector<uint32_t> &words) {
  long buf[6];
  for (int i = 0; i < 6; i++)
    buf[i] = words[i];
  return real_internal_image_is_well_formed(buf);
}

TEST(InternalImage, MalformedImages) {
  const std::vector<uint32_t> malformed[] = {
      // A normal value whose significand is not normalized, with the
      // canonical flag set.
      {0x00000021, 0x658236a4, 0x85dd60f1, 0x00000001, 0, 0},
      // A normal value with no significand at all.
      {0x7fffffc1, 0, 0, 0, 0, 0},
      // Normalized but with an exponent of -2^25, below the range.
      {0x80000001, 0, 0, 0, 0, 0x80000000},
      // Zeros and infinities with significand bits or an exponent.
      {0x00000000, 1, 0, 0, 0, 0},
      {0x00000040, 0, 0, 0, 0, 0},
      {0x00000002, 0, 0, 0, 0, 0x80000000},
      // Flags where the class has none: signalling normal, canonical zero.
      {0x00000051, 0, 0, 0, 0, 0x80000000},
      {0x00000020, 0, 0, 0, 0, 0},
      // A canonical NaN with a payload, a NaN with an exponent.
      {0x00000023, 0, 0, 0, 0, 0x40000000},
      {0x00000043, 0, 0, 0, 0, 0x40000000},
      // Decimal: a normal record whose decimal128 number is a zero, a
      // zero with a text tail, a tail beyond the four kinds, a quiet NaN
      // record whose number signals.
      {0x00000005, 0, 0, 0, 0x30400000, 0},
      {0x00000004, 0, 0, 0, 0x30400000, 1},
      {0x00000005, 1, 0, 0, 0x30400000, 4},
      {0x00000007, 0, 0, 0, 0x7e000000, 0},
  };
  for (const auto &m : malformed)
    EXPECT_FALSE(well_formed(m))
        << std::hex << m[0] << " " << m[1] << " " << m[4] << " " << m[5];
  const std::vector<uint32_t> fine[] = {
      {0x00000041, 0, 0, 0, 0, 0x80000000},  // 1
      {0x00000008, 0, 0, 0, 0, 0},           // -0
      {0x00000003, 0, 0, 0, 0, 0x40000000},  // a NaN with a payload
      {0x00000033, 0, 0, 0, 0, 0},           // the canonical sNaN
      {0x7fffffc1, 0, 0, 0, 0, 0x80000000},  // the largest exponent
      {0x80000041, 0, 0, 0, 0, 0x80000000},  // the smallest exponent
      {0x00000005, 1, 0, 0, 0x30400000, 2},  // decimal 1 with a text tail
      {0x00000017, 0, 0, 0, 0x7e000000, 0},  // decimal sNaN
  };
  for (const auto &w : fine)
    EXPECT_TRUE(well_formed(w)) << std::hex << w[0] << " " << w[5];
}

// Values of every format, results of arithmetic on them and the constants
// the module makes: every internal image encode writes is well formed.
TEST(InternalImage, EveryEncodedValueIsWellFormed) {
  const uint64_t seed = 19004;
  std::mt19937_64 gen(seed);
  std::vector<real_value> values;
  for (const real_format *fmt : catalogue())
    for (int i = 0; i < 200; i++) {
      long raw[REAL_MAX_IMAGE_WORDS];
      for (long &w : raw)
        w = static_cast<uint32_t>(gen());
      // Small formats reach their special images often enough; steer the
      // wide ones' exponent fields to the extremes too.
      if (i % 4 == 0)
        raw[0] |= 0x7fff0000;
      real_value v;
      if (fmt == &real_internal_format) {
        // Only well-formed records are values; build them by arithmetic.
        v = test_util::random_full_normal(gen);
        set_exponent(&v,
                     static_cast<int>(gen() % (2 * EXP_LIMIT + 1)) - EXP_LIMIT);
      } else {
        fmt->decode(fmt, &v, raw);
      }
      values.push_back(v);
    }
  const char *texts[] = {"1e-40000000",  "1e40000000", "0x1p-33554431",
                         "0x1p33554430", "QNaN",       "SNaN",
                         "-Inf",         "0.1"};
  for (const char *t : texts) {
    values.push_back(real_from_string2(t, VOIDmode));
    values.push_back(real_from_string2(t, DDmode));
  }
  real_value nan;
  real_nan(&nan, "0x123", 1, DFmode);
  values.push_back(nan);
  real_nan(&nan, "", 0, SDmode);
  values.push_back(nan);

  const size_t base = values.size();
  const int codes[] = {PLUS_EXPR, MINUS_EXPR, MULT_EXPR, RDIV_EXPR};
  for (int i = 0; i < 4000; i++) {
    const real_value a = values[gen() % base];
    const real_value b = values[gen() % base];
    real_value r;
    real_arithmetic(&r, codes[gen() % 4], &a, &b);
    values.push_back(r);
    real_ldexp(&r, &a, static_cast<int>(gen() % 200000000) - 100000000);
    values.push_back(r);
    const real_format *fmt =
        real_format_catalogue[gen() % real_format_catalogue_size];
    real_nextup(&r, &a, fmt);
    values.push_back(r);
    real_ulp(&r, &b, fmt);
    values.push_back(r);
  }
  for (const real_value &v : values) {
    long buf[6];
    real_to_target_fmt(buf, &v, &real_internal_format);
    ASSERT_TRUE(real_internal_image_is_well_formed(buf))
        << hex_words(buf, 6) << " seed " << seed;
  }
}

}  // namespace
