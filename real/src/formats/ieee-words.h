// The IEEE binary codecs whose images are one or two 32-bit words (half,
// single and double, and every descriptor that shares their codec): their
// field geometry, and the image of a normal value read and written in
// registers, and of a subnormal one read.  The codecs use these for those
// values, and the image functions (real_from_target, real_to_target) use
// them inline, found by the descriptor's codec, so that such a value costs
// neither the indirect call nor a second read of the word-order option.
// Private to the module.
#ifndef REAL_IEEE_WORDS_H
#define REAL_IEEE_WORDS_H

#include <cstdint>

#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/formats/codecs.h"
#include "real/src/significand/record-pieces.h"

// A codec's image as a number: sign, exponent field and FRACTION_BITS of
// fraction, from the top of its BITS bits down.  Each codec is a type, so
// that every use of it compiles to its constants.
template <int Words, int Bits, int FractionBits, int Bias>
struct ieee_word_codec {
  static constexpr int words = Words;  // 1, or 2 ordered by the option
  static constexpr int bits = Bits;    // the half image uses 16 of its word
  static constexpr int fraction_bits = FractionBits;  // below the implicit 1
  static constexpr int exponent_bits = Bits - 1 - FractionBits;
  // The exponent field of a normal value whose exponent is E is E + BIAS
  // (value = 0.1f... * 2^E).
  static constexpr int bias = Bias;
  static constexpr uint32_t field_max = (1u << exponent_bits) - 1;
};

using ieee_half_codec = ieee_word_codec<1, 16, 10, 14>;
using ieee_single_codec = ieee_word_codec<1, 32, 23, 126>;
using ieee_double_codec = ieee_word_codec<2, 64, 52, 1022>;

// F (C{}) for the IEEE word codec C whose encoder (ENCODER) or decoder is
// FMT's; false when FMT has none of them.  Double is looked for first.
template <class F>
REAL_ALWAYS_INLINE bool with_ieee_word_codec(const real_format *fmt,
                                             bool encoder, F f) {
  const auto by = [&](auto encode, auto decode) {
    return encoder ? fmt->encode == encode : fmt->decode == decode;
  };
  if (by(encode_ieee_double, decode_ieee_double))
    return f(ieee_double_codec{});
  if (by(encode_ieee_single, decode_ieee_single))
    return f(ieee_single_codec{});
  if (by(encode_ieee_half, decode_ieee_half))
    return f(ieee_half_codec{});
  return false;
}

// X with its two 32-bit halves swapped when SWAP: the two word orders of a
// two-word image differ by this rotation.
inline uint64_t halves_swapped_if(uint64_t x, bool swap) {
  const uint64_t rotated = x << 32 | x >> 32;
  return swap ? rotated : x;
}

// The image in BUF as a number, its top word read first when MSW_FIRST.
template <class C>
inline uint64_t ieee_word_image(C c, const long *buf, bool msw_first) {
  if (c.words == 1)
    return image_word(buf[0]);
  return halves_swapped_if(
      uint64_t{image_word(buf[1])} << 32 | image_word(buf[0]), msw_first);
}

// Writes IMAGE into BUF as the codec lays it out.
template <class C>
inline void store_ieee_word_image(C c, long *buf, uint64_t image,
                                  bool msw_first) {
  if (c.words == 1) {
    buf[0] = static_cast<uint32_t>(image);
  } else {
    const uint64_t in_order = halves_swapped_if(image, msw_first);
    buf[0] = static_cast<uint32_t>(in_order);
    buf[1] = static_cast<uint32_t>(in_order >> 32);
  }
}

// R = the normal value of IMAGE, whose exponent field is FIELD (neither 0 nor
// all ones), written once.  Bits of IMAGE above the codec's are ignored.
template <class C>
inline void decode_ieee_word_normal(C c, real_value *r, uint64_t image,
                                    uint32_t field) {
  const int sign = static_cast<int>(image >> (c.bits - 1)) & 1;
  // The fraction goes just below the implicit bit, the exponent field's low
  // bit (which the implicit bit replaces) and the bits above it shift out.
  const uint64_t top = uint64_t{1} << 63 | image << (63 - c.fraction_bits);
  store_record(
      r, record_header(rvc_normal, sign, static_cast<int>(field) - c.bias), 0,
      top << 32, top >> 32);
}

// R = the subnormal value of IMAGE, whose exponent field is 0 and whose
// fraction is not, normalized and written once: the fraction's leading 1
// moves to the top bit, and the exponent, that of the least normal binade
// less one, falls by the bits it moved.
template <class C>
inline void decode_ieee_word_subnormal(C c, real_value *r, uint64_t image) {
  const int sign = static_cast<int>(image >> (c.bits - 1)) & 1;
  const uint64_t fraction = image << (64 - c.fraction_bits);
  const int shift = real_clz64(fraction);
  const uint64_t top = fraction << shift;
  store_record(r, record_header(rvc_normal, sign, -c.bias - shift), 0,
               top << 32, top >> 32);
}

// The exponent field of IMAGE.
template <class C>
inline uint32_t ieee_word_field(C c, uint64_t image) {
  return static_cast<uint32_t>(image >> c.fraction_bits) & c.field_max;
}

// Whether IMAGE has a nonzero fraction.
template <class C>
inline bool ieee_word_fraction_nonzero(C c, uint64_t image) {
  return (image & ((uint64_t{1} << c.fraction_bits) - 1)) != 0;
}

// Decodes IMAGE into R when it holds a finite nonzero value that FMT reads as
// one (a normal value whose field is neither 0 nor all ones, or a subnormal
// of a format that has them), the values whose record depends on nothing
// but the image; says whether it did.
template <class C>
inline bool decode_ieee_word_if_nonzero_finite(C c, const real_format *fmt,
                                               real_value *r, uint64_t image) {
  const uint32_t field = ieee_word_field(c, image);
  if (REAL_LIKELY(field - 1 < c.field_max - 1)) {
    decode_ieee_word_normal(c, r, image, field);
    return true;
  }
  if (field != 0 || !ieee_word_fraction_nonzero(c, image) || !fmt->has_denorm)
    return false;
  decode_ieee_word_subnormal(c, r, image);
  return true;
}

// The image of sign SIGN, exponent EXP and significand top word TOP of a
// normal value: the exponent field kept to its width (zero for a subnormal,
// whose top bit is clear, unless NORMALIZED promises that it is set), the
// fraction truncated to the codec's.
template <class C>
inline uint64_t encode_ieee_word_fields(C c, unsigned sign, int exp,
                                        uint64_t top, bool normalized) {
  const uint64_t field =
      !normalized && top >> 63 == 0
          ? 0
          : static_cast<uint32_t>(exp + c.bias) & c.field_max;
  const uint64_t fraction =
      top >> (63 - c.fraction_bits) & ((uint64_t{1} << c.fraction_bits) - 1);
  return uint64_t{sign} << (c.bits - 1) | field << c.fraction_bits | fraction;
}

// The significand's top 64 bits.
inline uint64_t significand_top_word(const real_value *r) {
  return load_sig_limb(r, 1) >> 32 | uint64_t{r->sig[SIG_WORD_COUNT - 1]} << 32;
}

// The image of the binary normal value R, which may be a subnormal in its
// shifted form.
template <class C>
inline uint64_t encode_ieee_word_normal(C c, const real_value *r) {
  return encode_ieee_word_fields(c, r->sign, exponent_of(r),
                                 significand_top_word(r), false);
}

// Decodes the image in BUF into R when FMT reads it by an IEEE word codec
// and it holds a normal or subnormal value; says whether it did.  The codec
// itself reads every other image.
REAL_ALWAYS_INLINE bool decode_ieee_word_image(const real_format *fmt,
                                               real_value *r, const long *buf) {
  return with_ieee_word_codec(fmt, false, [&](auto c) REAL_LAMBDA_INLINE {
    return decode_ieee_word_if_nonzero_finite(
        c, fmt, r, ieee_word_image(c, buf, word_order_option()));
  });
}

// Whether FMT has the zero or the infinity (KIND, a header's class and
// decimal flag) with either sign, so that the rounding leaves it as it is: a
// zero of a format with signed zeros, an infinity of one with infinities and
// a sign.  The others, and NaNs, are rounded first.
inline bool zero_or_inf_kept(const real_format *fmt, uint32_t kind) {
  if (kind == (record_header(rvc_zero, 0, 0) & header_kind_mask()))
    return fmt->has_zero && fmt->has_signed_zero;
  return kind == (record_header(rvc_inf, 0, 0) & header_kind_mask()) &&
         fmt->has_inf && fmt->has_sign;
}

// Writes the image of R into BUF when FMT writes it by an IEEE word codec and
// the rounding would leave R as it is: a normal binary value, normalized,
// that is already a value of FMT (its exponent in FMT's range and no bits
// below FMT's precision, which is at most 63 bits), or a zero or an infinity
// that FMT has with its sign.  Says whether it did.
REAL_ALWAYS_INLINE bool encode_ieee_word_image(const real_format *fmt,
                                               long *buf, const real_value *r) {
  return with_ieee_word_codec(fmt, true, [&](auto c) REAL_LAMBDA_INLINE {
    // The class and the decimal flag.
    const uint32_t kind = load_header(r) & header_kind_mask();
    const uint32_t top = r->sig[SIG_WORD_COUNT - 1];
    uint64_t image;
    if (REAL_LIKELY(kind ==
                    (record_header(rvc_normal, 0, 0) & header_kind_mask()))) {
      const int e = exponent_of(r);
      if (!(top & SIG_TOP_WORD_MSB) || e < fmt->emin || e > fmt->emax ||
          fmt->p >= 64)
        return false;
      const uint64_t word = uint64_t{top} << 32 | load_sig_limb(r, 1) >> 32;
      const uint64_t below =
          static_cast<uint32_t>(load_sig_limb(r, 1)) | load_sig_limb(r, 0);
      if (((word & (~uint64_t{0} >> fmt->p)) | below) != 0)
        return false;
      image = encode_ieee_word_fields(c, r->sign, e, word, true);
    } else if (zero_or_inf_kept(fmt, kind)) {
      // An infinity has the all-ones field, a zero nothing but the sign.
      image = uint64_t{r->sign} << (c.bits - 1) |
              (kind == (record_header(rvc_inf, 0, 0) & header_kind_mask())
                   ? uint64_t{c.field_max} << c.fraction_bits
                   : 0);
    } else {
      return false;
    }
    store_ieee_word_image(c, buf, image, word_order_option());
    return true;
  });
}

#endif
