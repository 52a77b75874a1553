// The catalogue of target format descriptors, the internal format's lossless
// codec and the forwarders of the decimal images to the decimal module.
//
// Each descriptor is one row built by named steps from a family's defaults
// (real/src/formats/rows.h), so a row reads without counting positions.  Adding
// an IEEE-like binary format is one row here (with its declaration in
// real.h and its place in real_format_catalogue) and one row in the tests'
// table of formats.
#include <cstring>

#include "host/system.h"
#include "real/p3109.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/decimal.h"
#include "real/src/formats/codecs.h"
#include "real/src/formats/rows.h"

using namespace format_rows;

const real_format ieee_single_format = ieee_single_row;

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

const real_format ieee_double_format = ieee_double_row;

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
  // The P3109 family, built from the parameters its names spell.
  return real_format_p3109_by_name(name);
}

int real_format_image_words(const real_format *fmt) { return fmt->image_words; }

// The internal image is the record's six words: the header word, then the
// significand words, so that any class, flag or significand survives a round
// trip bit for bit.  The header word has the same bits on every host: the
// class in bits 0-1, then the decimal, sign, signalling and canonical flags,
// and the exponent field in bits 6-31 (the record's own layout where
// bit-fields are allocated from the least significant bit).
namespace {

uint32_t internal_header_word(const real_value *r) {
  return r->cl | r->decimal << 2 | r->sign << 3 | r->signalling << 4 |
         r->canonical << 5 | static_cast<uint32_t>(r->uexp) << 6;
}

void set_from_internal_header_word(real_value *r, uint32_t h) {
  r->cl = h & 3;
  r->decimal = h >> 2 & 1;
  r->sign = h >> 3 & 1;
  r->signalling = h >> 4 & 1;
  r->canonical = h >> 5 & 1;
  r->uexp = h >> 6;
}

}  // namespace

void encode_internal(const real_format *, long *buf, const real_value *r) {
  static_assert(sizeof(*r) == 6 * sizeof(uint32_t), "six words");
  buf[0] = internal_header_word(r);
  for (int i = 0; i < SIG_WORD_COUNT; i++)
    buf[1 + i] = r->sig[i];
}

void decode_internal(const real_format *, real_value *r, const long *buf) {
  *r = real_value();
  set_from_internal_header_word(r, image_word(buf[0]));
  for (int i = 0; i < SIG_WORD_COUNT; i++)
    r->sig[i] = image_word(buf[1 + i]);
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
