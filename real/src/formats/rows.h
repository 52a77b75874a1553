// The descriptor rows: a descriptor built by named steps from a family's
// defaults, so that a row reads without counting positions, and the rows of
// IEEE single and double, which the catalogue's descriptors copy and the
// conversion and image paths read as constants (with_known_descriptor).
// Private to the module.
#ifndef REAL_FORMAT_ROWS_H
#define REAL_FORMAT_ROWS_H

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/formats/codecs.h"

namespace format_rows {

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
  // the values below it), less emin, in place above the fraction; 0 for a
  // format too wide for the small codec, where that place lies past the
  // word.
  static constexpr uint32_t small_image_base(const real_format &d) {
    const int field_offset = d.has_denorm ? 1 : 0;
    if (d.p > 32)
      return 0;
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

}  // namespace format_rows

// IEEE single and double.
constexpr real_format ieee_single_row =
    format_rows::ieee_like("ieee_single", encode_ieee_single,
                           decode_ieee_single)
        .precision(24)
        .exponents(-125, 128)
        .sign_bit(31);

constexpr real_format ieee_double_row =
    format_rows::ieee_like("ieee_double", encode_ieee_double,
                           decode_ieee_double)
        .precision(53)
        .exponents(-1021, 1024)
        .sign_bit(63)
        .image_words(2);

// F (KNOWN), KNOWN being FMT's descriptor where the compiler can read it: its
// row when FMT is IEEE double or single, the formats most conversions and
// images are in, and FMT itself otherwise.  An inline path that reads FMT's
// properties reads them from KNOWN, so that for those two they fold into
// constants; whatever it hands on gets FMT.
template <class F>
REAL_ALWAYS_INLINE decltype(auto) with_known_descriptor(const real_format *fmt,
                                                        F f) {
  if (fmt == &ieee_double_format)
    return f(&ieee_double_row);
  if (fmt == &ieee_single_format)
    return f(&ieee_single_row);
  return f(fmt);
}

#endif
