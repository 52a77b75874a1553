// Target images as whole numbers, their named bit-fields, and the check that
// an internal image holds a value the module can work on.
//
// An image as a number puts its most significant bit first whatever the word
// order: the words of a multi-word image are taken in the order the codec
// writes them under the word-order option.  Each layout below is one way the
// codecs order their words; a format names its layout by its codec.
#include <cstring>

#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/decimal.h"
#include "real/src/formats/codecs.h"
#include "real/src/images/images.h"
#include "real/src/rounding/rounding.h"

namespace {

// How a codec lays the image's words out in the buffer.
enum class word_layout {
  // Most significant word first when the word-order option is set, least
  // significant first otherwise (one-word images have no order).
  option_ordered,
  // Two doubles, high double first, each ordered as a double is.
  double_pair,
  // The Motorola extended image: always most significant word first.
  fixed,
  // The x87 80-bit image: sig_lo, sig_hi, sign-and-exponent without the
  // option; with it, the 80 bits packed from the top of the first three
  // words.  The 128-bit image adds a zero fourth word either way.
  x87,
  // The internal image: header word, then the significand from sig[0] up.
  // As a number the header comes first and the significand follows, most
  // significant word first.
  internal,
};

word_layout layout_of(const real_format *fmt) {
  if (fmt->encode == encode_internal)
    return word_layout::internal;
  if (fmt->encode == encode_ibm_extended)
    return word_layout::double_pair;
  if (fmt->encode == encode_ieee_extended_motorola)
    return word_layout::fixed;
  if (fmt->encode == encode_ieee_extended_intel_96 ||
      fmt->encode == encode_ieee_extended_intel_128)
    return word_layout::x87;
  return word_layout::option_ordered;
}

// The bits of a word that the top word of an image of BITS bits holds.
uint32_t top_word_mask(int bits) {
  const int r = bits % 32;
  return r == 0 ? 0xffffffffu : (1u << r) - 1;
}

void option_ordered_to_number(int n, const long *buf, uint32_t *out,
                              bool msw_first) {
  for (int i = 0; i < n; i++)
    out[i] = image_word(buf[msw_first ? i : n - 1 - i]);
}

void option_ordered_from_number(int n, const uint32_t *in, long *buf,
                                bool msw_first) {
  for (int i = 0; i < n; i++)
    buf[msw_first ? i : n - 1 - i] = in[i];
}

// The x87 image's 80 bits as three words, the top one holding 16 bits.
void x87_to_number(const long *buf, uint32_t *out, bool msw_first) {
  const uint32_t w0 = image_word(buf[0]);
  const uint32_t w1 = image_word(buf[1]);
  const uint32_t w2 = image_word(buf[2]);
  if (msw_first) {
    out[0] = w0 >> 16;
    out[1] = w0 << 16 | w1 >> 16;
    out[2] = w1 << 16 | w2 >> 16;
  } else {
    out[0] = w2;
    out[1] = w1;
    out[2] = w0;
  }
}

void x87_from_number(const uint32_t *in, long *buf, bool msw_first) {
  const uint32_t top = in[0] & 0xffffu;
  if (msw_first) {
    buf[0] = uint32_t{top << 16 | in[1] >> 16};
    buf[1] = uint32_t{in[1] << 16 | in[2] >> 16};
    buf[2] = uint32_t{in[2] << 16};
  } else {
    buf[0] = in[2];
    buf[1] = in[1];
    buf[2] = top;
  }
}

constexpr int INTERNAL_WORDS = 6;

// ---------------------------------------------------------------------------
// Field layouts.

class field_list {
 public:
  explicit field_list(real_image_field *out) : out_(out) {}
  // Appends the field NAME of WIDTH bits just below the previous one; the
  // first field starts at bit TOP - 1.
  field_list &start(int top) {
    next_ = top;
    return *this;
  }
  field_list &add(const char *name, int width) {
    real_assert(n_ < REAL_MAX_IMAGE_FIELDS && width > 0 && width <= next_);
    out_[n_++] = {name, next_ - 1, next_ - width};
    next_ -= width;
    return *this;
  }
  int done() const {
    real_assert(next_ == 0);
    return n_;
  }

 private:
  real_image_field *out_;
  int n_ = 0;
  int next_ = 0;
};

// Sign, biased exponent and fraction below it, for an IEEE-like image of
// BITS bits with P significand bits (one of them implicit).
// LOW names the fields of the low double of a pair.
void ieee_fields(field_list &f, int bits, int p, bool low) {
  f.add(low ? "low sign" : "sign", 1)
      .add(low ? "low exponent" : "exponent", bits - p);
  // One bit of precision (a P3109 format) leaves no fraction.
  if (p > 1)
    f.add(low ? "low fraction" : "fraction", p - 1);
}

// The x87 significand: 15-bit exponent, the explicit integer bit and 63
// fraction bits.
constexpr int X87_EXP_BITS = 15;
constexpr int X87_FRACTION_BITS = 63;

// VAX images as the machine reads them: 16-bit units, each 32-bit word
// holding the earlier unit in its low half; the first unit holds the sign,
// the exponent and the top of the fraction, every later unit 16 more bits of
// fraction.  As a number the first unit is the least significant, so the
// pieces run from the last unit down to the first.
void vax_fields(field_list &f, int bits, int exp_bits) {
  for (int unit = bits / 16 - 1; unit >= 1; unit--)
    f.add("fraction", 16);
  f.add("sign", 1).add("exponent", exp_bits).add("fraction", 15 - exp_bits);
}

int vax_exponent_bits(const real_format *fmt) {
  return fmt->encode == encode_vax_g ? 11 : 8;
}

// Decimal interchange images of K bits: sign, the 5-bit combination field,
// W bits of exponent continuation and the trailing coefficient.  DPD always
// reads so.  BID finite values read their exponent and coefficient directly:
// when the two bits below the sign are not 11 the exponent is the W + 2 bits
// there and the coefficient the rest; when they are, those two bits mark the
// second form, whose exponent follows them and whose coefficient carries an
// implicit 100 prefix.  Infinities and NaNs (combination 1111x) keep the
// common layout in both encodings.
void decimal_fields(field_list &f, int k, const uint32_t *number) {
  const int w = k / 16 + 4;
  const int trailing = k - 6 - w;
  const uint32_t top = number[0];
  const bool second_form = (top >> 29 & 3) == 3;
  const bool special = (top >> 27 & 0xf) == 0xf;
  f.add("sign", 1);
  if (global_options.x_flag_decimal_dpd != 0 || special) {
    f.add("combination", 5)
        .add("exponent continuation", w)
        .add("coefficient continuation", trailing);
    return;
  }
  if (second_form)
    f.add("combination", 2);
  f.add("exponent", w + 2)
      .add("coefficient", second_form ? trailing + 1 : trailing + 3);
}

// The header word's fields from its most significant bit down, then the
// significand.
void internal_fields(field_list &f) {
  f.add("exponent", EXP_FIELD_BITS)
      .add("canonical", 1)
      .add("signalling", 1)
      .add("sign", 1)
      .add("decimal", 1)
      .add("class", 2)
      .add("significand", SIG_TOTAL_BITS);
}

bool significand_is_zero(const real_value &r) {
  for (uint32_t w : r.sig)
    if (w != 0)
      return false;
  return true;
}

// A binary record as the module makes them: the flags only where the class
// has them, zeros, infinities and NaNs with a zero exponent, and a normal
// value with bit 159 set and its exponent in [-EXP_LIMIT, EXP_LIMIT].
bool binary_record_is_well_formed(const real_value &r) {
  if (r.cl != rvc_nan && (r.signalling || r.canonical))
    return false;
  if (r.cl != rvc_normal && exponent_of(&r) != 0)
    return false;
  switch (r.cl) {
    case rvc_zero:
    case rvc_inf:
      return significand_is_zero(r);
    case rvc_nan:
      // The canonical NaN carries no payload.
      return !r.canonical || significand_is_zero(r);
    case rvc_normal: {
      const int e = exponent_of(&r);
      return (r.sig[SIG_WORD_COUNT - 1] & 0x80000000u) != 0 &&
             e >= -EXP_LIMIT && e <= EXP_LIMIT;
    }
    default:
      return false;
  }
}

}  // namespace

int real_format_image_bits(const real_format *fmt) {
  switch (layout_of(fmt)) {
    case word_layout::internal:
      return INTERNAL_WORDS * 32;
    case word_layout::x87:
      return 1 + X87_EXP_BITS + 1 + X87_FRACTION_BITS;
    default:
      // The half formats use the low 16 bits of their word, the small
      // binary formats their image_bits.
      if (fmt->encode == encode_ieee_half)
        return 16;
      if (fmt->image_bits != 0)
        return fmt->image_bits;
      return 32 * real_format_image_words(fmt);
  }
}

void real_image_to_number(const real_format *fmt, const long *buf,
                          uint32_t *out) {
  real_image_to_number_in_order(fmt, buf, out, word_order_option());
}

void real_image_to_number_in_order(const real_format *fmt, const long *buf,
                                   uint32_t *out, bool msw_first) {
  const int n = real_format_image_words(fmt);
  switch (layout_of(fmt)) {
    case word_layout::option_ordered:
      option_ordered_to_number(n, buf, out, msw_first);
      break;
    case word_layout::double_pair:
      option_ordered_to_number(2, buf, out, msw_first);
      option_ordered_to_number(2, buf + 2, out + 2, msw_first);
      break;
    case word_layout::fixed:
      for (int i = 0; i < n; i++)
        out[i] = image_word(buf[i]);
      break;
    case word_layout::x87:
      // The 128-bit image's fourth word is padding, always zero.
      if (n == 4)
        *out++ = 0;
      x87_to_number(buf, out, msw_first);
      break;
    case word_layout::internal:
      out[0] = image_word(buf[0]);
      for (int i = 1; i < INTERNAL_WORDS; i++)
        out[i] = image_word(buf[INTERNAL_WORDS - i]);
      return;
  }
  out[0] &= top_word_mask(real_format_image_bits(fmt));
}

void real_image_from_number(const real_format *fmt, const uint32_t *in,
                            long *buf) {
  real_image_from_number_in_order(fmt, in, buf, word_order_option());
}

void real_image_from_number_in_order(const real_format *fmt, const uint32_t *in,
                                     long *buf, bool msw_first) {
  const int n = real_format_image_words(fmt);
  switch (layout_of(fmt)) {
    case word_layout::option_ordered:
      option_ordered_from_number(n, in, buf, msw_first);
      if (n == 1)
        buf[0] = in[0] & top_word_mask(real_format_image_bits(fmt));
      return;
    case word_layout::double_pair:
      option_ordered_from_number(2, in, buf, msw_first);
      option_ordered_from_number(2, in + 2, buf + 2, msw_first);
      return;
    case word_layout::fixed:
      for (int i = 0; i < n; i++)
        buf[i] = in[i];
      return;
    case word_layout::x87:
      if (n == 4) {
        buf[3] = 0;
        in++;
      }
      x87_from_number(in, buf, msw_first);
      return;
    case word_layout::internal:
      buf[0] = in[0];
      for (int i = 1; i < INTERNAL_WORDS; i++)
        buf[INTERNAL_WORDS - i] = in[i];
      return;
  }
}

real_image_layout real_global_image_layout() {
  return {word_order_option(), global_options.x_flag_decimal_dpd != 0};
}

namespace {

// The codecs of multi-word binary images with the word order passed in,
// found by the descriptor's encoder.  The other binary codecs write one
// word or a fixed order (Motorola, the internal image).
struct ordered_codec {
  void (*encode)(const real_format *, long *, const real_value *);
  void (*encode_in_order)(const real_format *, long *, const real_value *,
                          bool);
  void (*decode_in_order)(const real_format *, real_value *, const long *,
                          bool);
};

#define REAL_ORDERED_CODEC(NAME) \
  { encode_##NAME, encode_##NAME##_in_order, decode_##NAME##_in_order }
constexpr ordered_codec kOrderedCodecs[] = {
    REAL_ORDERED_CODEC(ieee_double),
    REAL_ORDERED_CODEC(ieee_quad),
    REAL_ORDERED_CODEC(ieee_extended_intel_96),
    REAL_ORDERED_CODEC(ieee_extended_intel_128),
    REAL_ORDERED_CODEC(ibm_extended),
    REAL_ORDERED_CODEC(vax_d),
    REAL_ORDERED_CODEC(vax_g),
};
#undef REAL_ORDERED_CODEC

const ordered_codec *ordered_codec_of(const real_format *fmt) {
  for (const ordered_codec &c : kOrderedCodecs)
    if (c.encode == fmt->encode)
      return &c;
  return nullptr;
}

}  // namespace

void real_encode_in_layout(const real_format *fmt, long *buf,
                           const real_value *r, real_image_layout layout) {
  if (fmt->b == 10) {
    decimal_encode_image(fmt, buf, r, layout.msw_first, layout.dpd);
  } else if (const ordered_codec *c = ordered_codec_of(fmt)) {
    c->encode_in_order(fmt, buf, r, layout.msw_first);
  } else {
    fmt->encode(fmt, buf, r);
  }
}

void real_decode_in_layout(const real_format *fmt, real_value *r,
                           const long *buf, real_image_layout layout) {
  if (fmt->b == 10) {
    decimal_decode_image(fmt, r, buf, layout.msw_first, layout.dpd);
  } else if (const ordered_codec *c = ordered_codec_of(fmt)) {
    c->decode_in_order(fmt, r, buf, layout.msw_first);
  } else {
    fmt->decode(fmt, r, buf);
  }
}

int real_image_fields(const real_format *fmt, const long *buf,
                      real_image_field *fields) {
  const int bits = real_format_image_bits(fmt);
  field_list f(fields);
  f.start(bits);
  switch (layout_of(fmt)) {
    case word_layout::internal:
      internal_fields(f);
      break;
    case word_layout::double_pair:
      ieee_fields(f, 64, fmt->pnan, false);
      ieee_fields(f, 64, fmt->pnan, true);
      break;
    case word_layout::fixed:
    case word_layout::x87:
      f.add("sign", 1).add("exponent", X87_EXP_BITS);
      if (bits > 80)
        f.add("unused", bits - 80);
      f.add("integer bit", 1).add("fraction", X87_FRACTION_BITS);
      break;
    case word_layout::option_ordered:
      if (fmt->b == 10) {
        uint32_t number[REAL_MAX_IMAGE_WORDS];
        real_image_to_number(fmt, buf, number);
        decimal_fields(f, bits, number);
      } else if (fmt->encode == encode_vax_f || fmt->encode == encode_vax_d ||
                 fmt->encode == encode_vax_g) {
        vax_fields(f, bits, vax_exponent_bits(fmt));
      } else if (!fmt->has_sign && fmt->has_zero) {
        // An unsigned P3109 format: the exponent above the trailing bits.
        f.add("exponent", bits - fmt->p + 1);
        if (fmt->p > 1)
          f.add("fraction", fmt->p - 1);
      } else if (!fmt->has_sign) {
        // E8M0: the exponent is the whole image.
        f.add("exponent", bits);
      } else {
        ieee_fields(f, bits, fmt->p, false);
      }
      break;
  }
  return f.done();
}

bool real_internal_image_is_well_formed(const long *buf) {
  static_assert(INTERNAL_WORDS * sizeof(uint32_t) == sizeof(real_value),
                "six words");
  // The record the image holds, read as decode_internal reads it.
  real_value r;
  real_internal_format.decode(&real_internal_format, &r, buf);
  if (r.decimal)
    return decimal_record_is_well_formed(&r);
  return binary_record_is_well_formed(r);
}

void real_to_target_in_layout(long *buf, const real_value *r_orig,
                              const real_format *fmt,
                              real_image_layout layout) {
  real_value r = *r_orig;
  round_for_image(fmt, &r);
  real_encode_in_layout(fmt, buf, &r, layout);
}

void real_from_target_in_layout(real_value *r, const long *buf,
                                const real_format *fmt,
                                real_image_layout layout) {
  real_decode_in_layout(fmt, r, buf, layout);
}
