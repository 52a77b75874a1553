// The catalogue of target format descriptors, the internal format's lossless
// codec and the forwarders of the decimal images to the decimal module.
//
// Descriptor fields: encode, decode; b, p, pnan, emin, emax, signbit_ro,
// signbit_rw; round_towards_zero, has_sign_dependent_rounding, has_nans,
// has_inf, has_denorm, has_signed_zero, qnan_msb_set, canonical_nan_lsbs_set;
// name.
#include <cstring>

#include "host/dfp.h"
#include "real/real-internal.h"

const real_format ieee_single_format = {
    encode_ieee_single, decode_ieee_single,
    2, 24, 24, -125, 128, 31, 31,
    false, true, true, true, true, true, true, false,
    "ieee_single"};

const real_format mips_single_format = {
    encode_ieee_single, decode_ieee_single,
    2, 24, 24, -125, 128, 31, 31,
    false, true, true, true, true, true, false, true,
    "mips_single"};

const real_format motorola_single_format = {
    encode_ieee_single, decode_ieee_single,
    2, 24, 24, -125, 128, 31, 31,
    false, true, true, true, true, true, true, true,
    "motorola_single"};

const real_format spu_single_format = {
    encode_ieee_single, decode_ieee_single,
    2, 24, 24, -125, 129, 31, 31,
    true, false, false, false, true, true, false, false,
    "spu_single"};

const real_format ieee_double_format = {
    encode_ieee_double, decode_ieee_double,
    2, 53, 53, -1021, 1024, 63, 63,
    false, true, true, true, true, true, true, false,
    "ieee_double"};

const real_format mips_double_format = {
    encode_ieee_double, decode_ieee_double,
    2, 53, 53, -1021, 1024, 63, 63,
    false, true, true, true, true, true, false, true,
    "mips_double"};

const real_format motorola_double_format = {
    encode_ieee_double, decode_ieee_double,
    2, 53, 53, -1021, 1024, 63, 63,
    false, true, true, true, true, true, true, true,
    "motorola_double"};

const real_format ieee_extended_motorola_format = {
    encode_ieee_extended_motorola, decode_ieee_extended_motorola,
    2, 64, 64, -16382, 16384, 95, 95,
    false, true, true, true, true, true, true, true,
    "ieee_extended_motorola"};

const real_format ieee_extended_intel_96_format = {
    encode_ieee_extended_intel_96, decode_ieee_extended_intel_96,
    2, 64, 64, -16381, 16384, 79, 79,
    false, true, true, true, true, true, true, false,
    "ieee_extended_intel_96"};

const real_format ieee_extended_intel_128_format = {
    encode_ieee_extended_intel_128, decode_ieee_extended_intel_128,
    2, 64, 64, -16381, 16384, 79, 79,
    false, true, true, true, true, true, true, false,
    "ieee_extended_intel_128"};

const real_format ieee_extended_intel_96_round_53_format = {
    encode_ieee_extended_intel_96, decode_ieee_extended_intel_96,
    2, 53, 53, -16381, 16384, 79, 79,
    false, true, true, true, true, true, true, false,
    "ieee_extended_intel_96_round_53"};

const real_format ibm_extended_format = {
    encode_ibm_extended, decode_ibm_extended,
    2, 106, 53, -968, 1024, 127, -1,
    false, true, true, true, true, true, true, false,
    "ibm_extended"};

const real_format mips_extended_format = {
    encode_ibm_extended, decode_ibm_extended,
    2, 106, 53, -968, 1024, 127, -1,
    false, true, true, true, true, true, false, true,
    "mips_extended"};

const real_format ieee_quad_format = {
    encode_ieee_quad, decode_ieee_quad,
    2, 113, 113, -16381, 16384, 127, 127,
    false, true, true, true, true, true, true, false,
    "ieee_quad"};

const real_format mips_quad_format = {
    encode_ieee_quad, decode_ieee_quad,
    2, 113, 113, -16381, 16384, 127, 127,
    false, true, true, true, true, true, false, true,
    "mips_quad"};

const real_format ieee_half_format = {
    encode_ieee_half, decode_ieee_half,
    2, 11, 11, -13, 16, 15, 15,
    false, true, true, true, true, true, true, false,
    "ieee_half"};

const real_format arm_half_format = {
    encode_ieee_half, decode_ieee_half,
    2, 11, 11, -13, 17, 15, 15,
    false, true, false, false, true, true, false, false,
    "arm_half"};

const real_format vax_f_format = {
    encode_vax_f, decode_vax_f,
    2, 24, 24, -127, 127, 15, 15,
    false, false, false, false, false, false, false, false,
    "vax_f"};

const real_format vax_d_format = {
    encode_vax_d, decode_vax_d,
    2, 56, 56, -127, 127, 15, 15,
    false, false, false, false, false, false, false, false,
    "vax_d"};

const real_format vax_g_format = {
    encode_vax_g, decode_vax_g,
    2, 53, 53, -1023, 1023, 15, 15,
    false, false, false, false, false, false, false, false,
    "vax_g"};

const real_format decimal_single_format = {
    encode_decimal_single, decode_decimal_single,
    10, 7, 7, -94, 97, 31, 31,
    false, true, true, true, true, true, true, false,
    "decimal_single"};

const real_format decimal_double_format = {
    encode_decimal_double, decode_decimal_double,
    10, 16, 16, -382, 385, 63, 63,
    false, true, true, true, true, true, true, false,
    "decimal_double"};

const real_format decimal_quad_format = {
    encode_decimal_quad, decode_decimal_quad,
    10, 34, 34, -6142, 6145, 127, 127,
    false, true, true, true, true, true, true, false,
    "decimal_quad"};

const real_format real_internal_format = {
    encode_internal, decode_internal,
    2, 158, 158, -33554431, 33554431, -1, -1,
    false, false, true, true, false, true, true, false,
    "real_internal"};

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
};

const int real_format_catalogue_size =
    sizeof(real_format_catalogue) / sizeof(real_format_catalogue[0]);

const real_format *real_format_by_name(const char *name) {
  for (const real_format *fmt : real_format_catalogue)
    if (std::strcmp(fmt->name, name) == 0)
      return fmt;
  return nullptr;
}

int real_format_image_words(const real_format *fmt) {
  if (fmt->encode == encode_internal)
    return 6;
  if (fmt->encode == encode_ieee_extended_motorola ||
      fmt->encode == encode_ieee_extended_intel_96)
    return 3;
  if (fmt->encode == encode_ieee_extended_intel_128 ||
      fmt->encode == encode_ieee_quad || fmt->encode == encode_ibm_extended ||
      fmt->encode == encode_decimal_quad)
    return 4;
  if (fmt->encode == encode_ieee_double || fmt->encode == encode_vax_d ||
      fmt->encode == encode_vax_g || fmt->encode == encode_decimal_double)
    return 2;
  return 1;
}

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
