// The catalogue of target format descriptors, the internal format's lossless
// codec and the forwarders of the decimal images to the decimal module.
//
// Each descriptor is one row built by named steps from a family's defaults,
// so a row reads without counting positions.  Adding an IEEE-like binary
// format is one row here (with its declaration in real.h and its place in
// real_format_catalogue) and one row in the tests' table of formats.
#include <cstring>

#include "host/dfp.h"
#include "real/real-internal.h"

namespace {

using encoder = void (*)(const real_format *, long *, const real_value *);
using decoder = void (*)(const real_format *, real_value *, const long *);

// A descriptor under construction.  Every step returns the row with one
// property set; the families below give the defaults.  Properties that later
// formats need (the largest finite significand of formats without
// infinities, their NaN encodings, whether they have a sign or a zero,
// signalling NaNs) are further steps here, with family defaults that keep
// the earlier rows as they are.
struct format_row {
  real_format f;

  constexpr format_row precision(int p) const {
    format_row r = *this;
    r.f.p = p;
    r.f.pnan = p;
    return r;
  }
  // NaN payload bits, when they differ from the precision.
  constexpr format_row nan_payload_bits(int pnan) const {
    format_row r = *this;
    r.f.pnan = pnan;
    return r;
  }
  constexpr format_row exponents(int emin, int emax) const {
    format_row r = *this;
    r.f.emin = emin;
    r.f.emax = emax;
    return r;
  }
  // The image bit of the sign, for readers and writers alike.
  constexpr format_row sign_bit(int bit) const { return sign_bits(bit, bit); }
  constexpr format_row sign_bits(int read, int write) const {
    format_row r = *this;
    r.f.signbit_ro = read;
    r.f.signbit_rw = write;
    return r;
  }
  constexpr format_row image_words(int n) const {
    format_row r = *this;
    r.f.image_words = n;
    return r;
  }
  // Rounds towards zero, and so without sign-dependent rounding.
  constexpr format_row truncating() const {
    format_row r = *this;
    r.f.round_towards_zero = true;
    r.f.has_sign_dependent_rounding = false;
    return r;
  }
  constexpr format_row without_sign_dependent_rounding() const {
    format_row r = *this;
    r.f.has_sign_dependent_rounding = false;
    return r;
  }
  constexpr format_row without_nans() const {
    format_row r = *this;
    r.f.has_nans = false;
    return r;
  }
  constexpr format_row without_inf() const {
    format_row r = *this;
    r.f.has_inf = false;
    return r;
  }
  constexpr format_row without_denormals() const {
    format_row r = *this;
    r.f.has_denorm = false;
    return r;
  }
  // A set quiet-NaN bit marks a signalling NaN (the legacy MIPS rule).
  constexpr format_row quiet_bit_clear_for_qnan() const {
    format_row r = *this;
    r.f.qnan_msb_set = false;
    return r;
  }
  // The canonical NaN has every fraction bit below the quiet bit set.
  constexpr format_row canonical_nan_low_bits_set() const {
    format_row r = *this;
    r.f.canonical_nan_lsbs_set = true;
    return r;
  }
  // The image fills only the low BITS bits of its word.
  constexpr format_row image_bits(int bits) const {
    format_row r = *this;
    r.f.image_bits = bits;
    return r;
  }
  // The all-ones image is the NaN: the largest finite significand is one
  // unit below all ones.
  constexpr format_row largest_significand_one_below_all_ones() const {
    format_row r = *this;
    r.f.max_sig_gap = 1;
    return r;
  }
  constexpr format_row nans_encoded(real_nan_encoding e) const {
    format_row r = *this;
    r.f.nan_encoding = e;
    return r;
  }
  constexpr format_row on_overflow(real_overflow o) const {
    format_row r = *this;
    r.f.overflow = o;
    return r;
  }
  constexpr format_row without_signed_zero() const {
    format_row r = *this;
    r.f.has_signed_zero = false;
    return r;
  }
  // No sign bit and no zero: the values are positive only.
  constexpr format_row positive_only() const {
    format_row r = *this;
    r.f.has_sign = false;
    r.f.has_zero = false;
    r.f.has_signed_zero = false;
    r.f.signbit_ro = -1;
    r.f.signbit_rw = -1;
    return r;
  }
  // The finished row, with the constants the codecs derive from it.
  constexpr operator real_format() const {
    real_format d = f;
    d.small_image_base = small_image_base(f);
    return d;
  }

  // The field below that of 2^emin (a subnormal format keeps field 0 for
  // the values below it), less emin, in place above the fraction.
  static constexpr uint32_t small_image_base(const real_format &d) {
    const int field_offset = d.has_denorm ? 1 : 0;
    return static_cast<uint32_t>(field_offset - 1 - d.emin) << (d.p - 1);
  }
};

// An IEEE-like binary format: NaNs with the quiet bit set, infinities,
// subnormals, signed zeros, rounding to nearest.
constexpr format_row ieee_like(const char *name, encoder enc, decoder dec) {
  format_row r = {};
  r.f.encode = enc;
  r.f.decode = dec;
  r.f.b = 2;
  r.f.has_sign_dependent_rounding = true;
  r.f.has_nans = true;
  r.f.has_inf = true;
  r.f.has_denorm = true;
  r.f.has_signed_zero = true;
  r.f.qnan_msb_set = true;
  r.f.name = name;
  r.f.image_words = 1;
  r.f.has_sign = true;
  r.f.has_zero = true;
  return r;
}

// A decimal interchange format, with IEEE-like properties.
constexpr format_row decimal_like(const char *name, encoder enc, decoder dec) {
  format_row r = ieee_like(name, enc, dec);
  r.f.b = 10;
  return r;
}

// A format with no NaN, infinity, subnormal, signed zero or sign-dependent
// rounding: the VAX formats.
constexpr format_row plain_binary(const char *name, encoder enc, decoder dec) {
  format_row r = {};
  r.f.encode = enc;
  r.f.decode = dec;
  r.f.b = 2;
  r.f.name = name;
  r.f.image_words = 1;
  r.f.has_sign = true;
  r.f.has_zero = true;
  return r;
}

// An IEEE-like format of at most 32 bits in the low bits of one image word,
// read and written by the codec parameterized by the descriptor.
constexpr format_row small_binary(const char *name, int bits) {
  return ieee_like(name, encode_small_binary, decode_small_binary)
      .image_bits(bits)
      .sign_bit(bits - 1);
}

// The formats without infinities whose overflow is their single NaN.
constexpr format_row small_binary_nan_on_overflow(const char *name,
                                                  real_nan_encoding e) {
  return small_binary(name, 8).without_inf().nans_encoded(e).on_overflow(
      real_overflow::nan);
}

// The formats without infinities or NaNs, which saturate.
constexpr format_row small_binary_saturating(const char *name, int bits) {
  return small_binary(name, bits)
      .without_inf()
      .without_nans()
      .on_overflow(real_overflow::saturate);
}

}  // namespace

const real_format ieee_single_format =
    ieee_like("ieee_single", encode_ieee_single, decode_ieee_single)
        .precision(24)
        .exponents(-125, 128)
        .sign_bit(31);

const real_format mips_single_format =
    ieee_like("mips_single", encode_ieee_single, decode_ieee_single)
        .precision(24)
        .exponents(-125, 128)
        .sign_bit(31)
        .quiet_bit_clear_for_qnan()
        .canonical_nan_low_bits_set();

const real_format motorola_single_format =
    ieee_like("motorola_single", encode_ieee_single, decode_ieee_single)
        .precision(24)
        .exponents(-125, 128)
        .sign_bit(31)
        .canonical_nan_low_bits_set();

// The largest exponent holds finite values: no infinities or NaNs, and
// every operation truncates.
const real_format spu_single_format =
    ieee_like("spu_single", encode_ieee_single, decode_ieee_single)
        .precision(24)
        .exponents(-125, 129)
        .sign_bit(31)
        .truncating()
        .without_nans()
        .without_inf()
        .quiet_bit_clear_for_qnan();

const real_format ieee_double_format =
    ieee_like("ieee_double", encode_ieee_double, decode_ieee_double)
        .precision(53)
        .exponents(-1021, 1024)
        .sign_bit(63)
        .image_words(2);

const real_format mips_double_format =
    ieee_like("mips_double", encode_ieee_double, decode_ieee_double)
        .precision(53)
        .exponents(-1021, 1024)
        .sign_bit(63)
        .image_words(2)
        .quiet_bit_clear_for_qnan()
        .canonical_nan_low_bits_set();

const real_format motorola_double_format =
    ieee_like("motorola_double", encode_ieee_double, decode_ieee_double)
        .precision(53)
        .exponents(-1021, 1024)
        .sign_bit(63)
        .image_words(2)
        .canonical_nan_low_bits_set();

const real_format ieee_extended_motorola_format =
    ieee_like("ieee_extended_motorola", encode_ieee_extended_motorola,
              decode_ieee_extended_motorola)
        .precision(64)
        .exponents(-16382, 16384)
        .sign_bit(95)
        .image_words(3)
        .canonical_nan_low_bits_set();

const real_format ieee_extended_intel_96_format =
    ieee_like("ieee_extended_intel_96", encode_ieee_extended_intel_96,
              decode_ieee_extended_intel_96)
        .precision(64)
        .exponents(-16381, 16384)
        .sign_bit(79)
        .image_words(3);

const real_format ieee_extended_intel_128_format =
    ieee_like("ieee_extended_intel_128", encode_ieee_extended_intel_128,
              decode_ieee_extended_intel_128)
        .precision(64)
        .exponents(-16381, 16384)
        .sign_bit(79)
        .image_words(4);

const real_format ieee_extended_intel_96_round_53_format =
    ieee_like("ieee_extended_intel_96_round_53", encode_ieee_extended_intel_96,
              decode_ieee_extended_intel_96)
        .precision(53)
        .exponents(-16381, 16384)
        .sign_bit(79)
        .image_words(3);

// Two doubles: 106 bits of significand, a NaN's payload in the high double,
// and a sign that a writer cannot set in one bit alone.
const real_format ibm_extended_format =
    ieee_like("ibm_extended", encode_ibm_extended, decode_ibm_extended)
        .precision(106)
        .nan_payload_bits(53)
        .exponents(-968, 1024)
        .sign_bits(127, -1)
        .image_words(4);

const real_format mips_extended_format =
    ieee_like("mips_extended", encode_ibm_extended, decode_ibm_extended)
        .precision(106)
        .nan_payload_bits(53)
        .exponents(-968, 1024)
        .sign_bits(127, -1)
        .image_words(4)
        .quiet_bit_clear_for_qnan()
        .canonical_nan_low_bits_set();

const real_format ieee_quad_format =
    ieee_like("ieee_quad", encode_ieee_quad, decode_ieee_quad)
        .precision(113)
        .exponents(-16381, 16384)
        .sign_bit(127)
        .image_words(4);

const real_format mips_quad_format =
    ieee_like("mips_quad", encode_ieee_quad, decode_ieee_quad)
        .precision(113)
        .exponents(-16381, 16384)
        .sign_bit(127)
        .image_words(4)
        .quiet_bit_clear_for_qnan()
        .canonical_nan_low_bits_set();

const real_format ieee_half_format =
    ieee_like("ieee_half", encode_ieee_half, decode_ieee_half)
        .precision(11)
        .exponents(-13, 16)
        .sign_bit(15);

// The largest exponent holds finite values: no infinities or NaNs.
const real_format arm_half_format =
    ieee_like("arm_half", encode_ieee_half, decode_ieee_half)
        .precision(11)
        .exponents(-13, 17)
        .sign_bit(15)
        .without_nans()
        .without_inf()
        .quiet_bit_clear_for_qnan();

const real_format vax_f_format =
    plain_binary("vax_f", encode_vax_f, decode_vax_f)
        .precision(24)
        .exponents(-127, 127)
        .sign_bit(15);

const real_format vax_d_format =
    plain_binary("vax_d", encode_vax_d, decode_vax_d)
        .precision(56)
        .exponents(-127, 127)
        .sign_bit(15)
        .image_words(2);

const real_format vax_g_format =
    plain_binary("vax_g", encode_vax_g, decode_vax_g)
        .precision(53)
        .exponents(-1023, 1023)
        .sign_bit(15)
        .image_words(2);

const real_format decimal_single_format =
    decimal_like("decimal_single", encode_decimal_single, decode_decimal_single)
        .precision(7)
        .exponents(-94, 97)
        .sign_bit(31);

const real_format decimal_double_format =
    decimal_like("decimal_double", encode_decimal_double, decode_decimal_double)
        .precision(16)
        .exponents(-382, 385)
        .sign_bit(63)
        .image_words(2);

const real_format decimal_quad_format =
    decimal_like("decimal_quad", encode_decimal_quad, decode_decimal_quad)
        .precision(34)
        .exponents(-6142, 6145)
        .sign_bit(127)
        .image_words(4);

// The record itself: the whole exponent range, no sign bit in any image
// word, and nothing below the normal range (the record has no subnormals).
const real_format real_internal_format =
    ieee_like("real_internal", encode_internal, decode_internal)
        .precision(158)
        .exponents(-33554431, 33554431)
        .sign_bit(-1)
        .image_words(6)
        .without_sign_dependent_rounding()
        .without_denormals();

// The formats of machine-learning accelerators.  For a format with E
// exponent bits, bias B and subnormals, emin is 2 - B and emax is the largest
// exponent field of finite values less B, plus 1.
const real_format bfloat16_format =
    small_binary("bfloat16", 16).precision(8).exponents(-125, 128);

// 19 bits: the exponent of single, the fraction of half.
const real_format tf32_format =
    small_binary("tf32", 19).precision(11).exponents(-125, 128);

const real_format float8_e5m2_format =
    small_binary("float8_e5m2", 8).precision(3).exponents(-13, 16);

const real_format float8_e4m3_format =
    small_binary("float8_e4m3", 8).precision(4).exponents(-5, 8);

const real_format float8_e3m4_format =
    small_binary("float8_e3m4", 8).precision(5).exponents(-1, 4);

// The top exponent field holds finite values but for 0x7f and 0xff, the NaNs.
const real_format float8_e4m3fn_format =
    small_binary_nan_on_overflow("float8_e4m3fn", real_nan_encoding::all_ones)
        .precision(4)
        .exponents(-5, 9)
        .largest_significand_one_below_all_ones();

// FNUZ: finite values in every exponent field, one zero, and the image of
// negative zero, 0x80, is the NaN.
const real_format float8_e4m3fnuz_format =
    small_binary_nan_on_overflow("float8_e4m3fnuz",
                                 real_nan_encoding::negative_zero)
        .precision(4)
        .exponents(-6, 8)
        .without_signed_zero();

const real_format float8_e5m2fnuz_format =
    small_binary_nan_on_overflow("float8_e5m2fnuz",
                                 real_nan_encoding::negative_zero)
        .precision(3)
        .exponents(-14, 16)
        .without_signed_zero();

const real_format float8_e4m3b11fnuz_format =
    small_binary_nan_on_overflow("float8_e4m3b11fnuz",
                                 real_nan_encoding::negative_zero)
        .precision(4)
        .exponents(-9, 5)
        .without_signed_zero();

// The powers of two 2^-127 ... 2^127, exponent field 0 to 254; 0xff is the
// NaN.  No sign, no zero, no subnormals.
const real_format float8_e8m0fnu_format =
    small_binary_nan_on_overflow("float8_e8m0fnu", real_nan_encoding::all_ones)
        .precision(1)
        .exponents(-126, 128)
        .without_denormals()
        .positive_only();

const real_format float6_e3m2fn_format =
    small_binary_saturating("float6_e3m2fn", 6).precision(3).exponents(-1, 5);

const real_format float6_e2m3fn_format =
    small_binary_saturating("float6_e2m3fn", 6).precision(4).exponents(1, 3);

const real_format float4_e2m1fn_format =
    small_binary_saturating("float4_e2m1fn", 4).precision(2).exponents(1, 3);

const real_format *const real_format_catalogue[] = {
    &ieee_single_format,
    &mips_single_format,
    &motorola_single_format,
    &spu_single_format,
    &ieee_double_format,
    &mips_double_format,
    &motorola_double_format,
    &ieee_extended_motorola_format,
    &ieee_extended_intel_96_format,
    &ieee_extended_intel_128_format,
    &ieee_extended_intel_96_round_53_format,
    &ibm_extended_format,
    &mips_extended_format,
    &ieee_quad_format,
    &mips_quad_format,
    &ieee_half_format,
    &arm_half_format,
    &vax_f_format,
    &vax_d_format,
    &vax_g_format,
    &decimal_single_format,
    &decimal_double_format,
    &decimal_quad_format,
    &real_internal_format,
    &bfloat16_format,
    &tf32_format,
    &float8_e5m2_format,
    &float8_e4m3_format,
    &float8_e3m4_format,
    &float8_e4m3fn_format,
    &float8_e4m3fnuz_format,
    &float8_e5m2fnuz_format,
    &float8_e4m3b11fnuz_format,
    &float8_e8m0fnu_format,
    &float6_e3m2fn_format,
    &float6_e2m3fn_format,
    &float4_e2m1fn_format,
};

const int real_format_catalogue_size =
    sizeof(real_format_catalogue) / sizeof(real_format_catalogue[0]);

const real_format *real_format_by_name(const char *name) {
  for (const real_format *fmt : real_format_catalogue)
    if (std::strcmp(fmt->name, name) == 0)
      return fmt;
  return nullptr;
}

int real_format_image_words(const real_format *fmt) { return fmt->image_words; }

// The internal image is the record's own six words, copied unchanged: any
// class, flag or significand survives a round trip bit for bit.
void encode_internal(const real_format *, long *buf, const real_value *r) {
  uint32_t words[6];
  static_assert(sizeof(words) == sizeof(*r), "six words");
  std::memcpy(words, r, sizeof(words));
  for (int i = 0; i < 6; i++)
    buf[i] = words[i];
}

void decode_internal(const real_format *, real_value *r, const long *buf) {
  uint32_t words[6];
  for (int i = 0; i < 6; i++)
    words[i] = image_word(buf[i]);
  std::memcpy(r, words, sizeof(words));
}

void encode_decimal_single(const real_format *fmt, long *buf,
                           const real_value *r) {
  encode_decimal32(fmt, buf, r);
}

void decode_decimal_single(const real_format *fmt, real_value *r,
                           const long *buf) {
  decode_decimal32(fmt, r, buf);
}

void encode_decimal_double(const real_format *fmt, long *buf,
                           const real_value *r) {
  encode_decimal64(fmt, buf, r);
}

void decode_decimal_double(const real_format *fmt, real_value *r,
                           const long *buf) {
  decode_decimal64(fmt, r, buf);
}

void encode_decimal_quad(const real_format *fmt, long *buf,
                         const real_value *r) {
  encode_decimal128(fmt, buf, r);
}

void decode_decimal_quad(const real_format *fmt, real_value *r,
                         const long *buf) {
  decode_decimal128(fmt, r, buf);
}
