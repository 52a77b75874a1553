// Every decoder on arbitrary images followed by re-encoding, and every
// encoder on arbitrary values followed by decoding.
//
// Image first: the decoded value is normalized; one decode-encode pass
// reaches a canonical image, after which decode-encode-decode is stable; the
// value read back equals the first decoded value rounded to the format; and
// for an image the format holds canonically, the first decode already gives
// that value and re-encoding gives the image back bit for bit (the bits the
// format ignores aside).  The codecs change these images by design, so they
// are excluded from the last two properties:
// - VAX images with a zero exponent field but other bits set (they read as
//   +0, which is written as all zeros);
// - extended unnormals (a clear integer bit under a nonzero exponent field:
//   the decoder normalizes them and the encoder writes the normalized form),
//   Intel pseudo-denormals (exponent field 0 with the integer bit set: they
//   read as 2^-16382 times the significand and are written with field 1),
//   and NaN and infinity patterns whose integer bit differs from the one the
//   encoder writes (set for Intel infinities and for every NaN, clear for the
//   Motorola infinity);
// - double-double pairs whose sum needs more than 106 bits (the decoder adds
//   the halves exactly, the encoder rounds to 106 bits);
// - ieee_extended_intel_96_round_53, whose image holds 64 significand bits
//   but whose rounding keeps 53;
// - the decimal formats, whose non-canonical encodings read as zero or as
//   another member of the value's cohort: only stability is checked there.
//
// Value first: the image of any valid value decodes to the value rounded to
// the format, except where the design writes another value: infinities and
// NaNs of formats without them become the largest finite value of their
// sign, and a double-double whose high double rounds up past the largest
// double is written as an infinity.  A NaN keeps its sign, its signalling
// state and (when nonzero) the payload bits below the quiet bit, within its
// pnan bits.  Image words
// hold 32 bits, and the bits the format does not use are written as zero.
#include "fuzz/fuzz-util.h"
#include "host/options.h"

namespace {

bool same(const real_format *fmt, const real_value &a, const real_value &b) {
  if (fmt->b == 10) {
    if (a.cl != b.cl || a.sign != b.sign)
      return false;
    if (a.cl == rvc_normal)
      return real_compare(EQ_EXPR, &a, &b);
    return a.cl != rvc_nan || a.signalling == b.signalling;
  }
  return real_identical(&a, &b);
}

bool is_extended(const real_format *fmt) {
  return fmt->encode == encode_ieee_extended_motorola ||
         fmt->encode == encode_ieee_extended_intel_96 ||
         fmt->encode == encode_ieee_extended_intel_128;
}

bool is_double_double(const real_format *fmt) {
  return fmt->encode == encode_ibm_extended;
}

// The bits of each image word that the format holds.
uint32_t used_bits(const real_format *fmt, int word) {
  if (fmt->encode == encode_ieee_half)
    return word == 0 ? 0xffffu : 0;
  if (fmt->encode == encode_ieee_extended_motorola)
    return word == 0 ? 0xffff0000u : 0xffffffffu;
  if (fmt->encode == encode_ieee_extended_intel_96 ||
      fmt->encode == encode_ieee_extended_intel_128) {
    if (word == 3)
      return 0;
    if (word == 2)
      return word_order_option() ? 0xffff0000u : 0xffffu;
  }
  return word < real_format_image_words(fmt) ? 0xffffffffu : 0;
}

// The canonical three-word form (sig_lo, sig_hi, sign and exponent) of an
// extended image, as the decoders take it apart.
void extended_words(const real_format *fmt, const long *image, uint32_t *lo,
                    uint32_t *hi, uint32_t *top) {
  const uint32_t w0 = image_word(image[0]);
  const uint32_t w1 = image_word(image[1]);
  const uint32_t w2 = image_word(image[2]);
  if (fmt->encode == encode_ieee_extended_motorola) {
    *lo = w2;
    *hi = w1;
    *top = w0 >> 16;
  } else if (word_order_option()) {
    *lo = (w1 << 16) | (w2 >> 16);
    *hi = (w0 << 16) | (w1 >> 16);
    *top = w0 >> 16;
  } else {
    *lo = w0;
    *hi = w1;
    *top = w2;
  }
}

bool extended_image_canonical(const real_format *fmt, const long *image) {
  uint32_t lo, hi, top;
  extended_words(fmt, image, &lo, &hi, &top);
  const uint32_t e = top & 0x7fff;
  const bool integer_bit = (hi & 0x80000000u) != 0;
  const bool motorola = fmt->encode == encode_ieee_extended_motorola;
  if (e == 0)
    return motorola || !integer_bit;
  if (e == 0x7fff) {
    const bool fraction = (hi & 0x7fffffffu) != 0 || lo != 0;
    return fraction || !motorola ? integer_bit : !integer_bit;
  }
  return integer_bit;
}

bool vax_image_canonical(const real_format *fmt, const long *image) {
  uint32_t image0 = image_word(image[0]);
  if (fmt->encode != encode_vax_f && word_order_option())
    image0 = image_word(image[1]);
  const uint32_t e = fmt->encode == encode_vax_g ? (image0 >> 4) & 0x7ff
                                                 : (image0 >> 7) & 0xff;
  if (e != 0)
    return true;
  for (int i = 0; i < real_format_image_words(fmt); i++)
    if (image_word(image[i]) != 0)
      return false;
  return true;
}

// Whether the format reads IMAGE as a value that it writes back unchanged.
bool image_canonical(const real_format *fmt, const long *image) {
  if (is_double_double(fmt) || fmt == &ieee_extended_intel_96_round_53_format)
    return false;
  if (is_extended(fmt))
    return extended_image_canonical(fmt, image);
  if (fmt->encode == encode_vax_f || fmt->encode == encode_vax_d ||
      fmt->encode == encode_vax_g)
    return vax_image_canonical(fmt, image);
  return true;
}

// A double-double whose high double rounds past the largest double.
bool high_double_overflows(const real_format *fmt, const real_value &r) {
  if (!is_double_double(fmt) || r.cl != rvc_normal)
    return false;
  const real_value u = fuzz::rounded_to(&ieee_double_format, r);
  return u.cl == rvc_inf;
}

bool is_largest_finite(const real_format *fmt, const real_value &v) {
  if (v.cl != rvc_normal || exponent_of(&v) != fmt->emax)
    return false;
  real_value ones;
  get_zero(&ones, 0);
  for (uint32_t &w : ones.sig)
    w = 0xffffffffu;
  clear_significand_below(&ones, SIG_TOTAL_BITS - fmt->p);
  return cmp_significands(&v, &ones) == 0;
}

// V, read back from the image of the NaN WANT, keeps its sign, its state
// and the payload bits below the quiet bit when any of them is set.
void check_nan_read_back(const real_format *fmt, const real_value &want,
                         const real_value &v) {
  fuzz::check(
      v.cl == rvc_nan && v.sign == want.sign && v.signalling == want.signalling,
      "a NaN keeps its sign and state");
  // The payload keeps pnan bits (the double-double writes a NaN in its high
  // double alone).
  real_value low = want, vlow = v;
  clear_significand_below(&low, SIG_TOTAL_BITS - fmt->pnan);
  clear_significand_bit(&low, SIG_TOTAL_BITS - 2);
  clear_significand_bit(&vlow, SIG_TOTAL_BITS - 2);
  if (!want.canonical && cmp_significand_0(&low))
    fuzz::check(cmp_significands(&low, &vlow) == 0,
                "a NaN keeps its payload below the quiet bit");
}

void check_images_words(const real_format *fmt, const long *image) {
  for (int i = 0; i < REAL_MAX_IMAGE_WORDS; i++) {
    if (i >= real_format_image_words(fmt))
      break;
    fuzz::check(image[i] >= 0 && image[i] <= 0xffffffffL,
                "image words hold 32 bits");
    fuzz::check((image_word(image[i]) & ~used_bits(fmt, i)) == 0,
                "unused image bits are zero");
  }
}

void image_first(const real_format *fmt, fuzz::bytes &in) {
  long image[REAL_MAX_IMAGE_WORDS];
  for (long &w : image)
    w = in.u32();

  real_value v1;
  real_from_target_fmt(&v1, image, fmt);

  if (fmt == &real_internal_format) {
    // The internal image is the record itself, whatever it holds.
    long copy[REAL_MAX_IMAGE_WORDS];
    encode_internal(fmt, copy, &v1);
    for (int i = 0; i < 6; i++)
      fuzz::check(copy[i] == image[i], "internal image is copied unchanged");
    // A well-formed value goes through the module like any other: its
    // neighbour and its spacing in a format are well formed too.
    if (real_internal_image_is_well_formed(image)) {
      const real_format *other =
          real_format_catalogue[in.u8() % real_format_catalogue_size];
      real_value t;
      real_nextup(&t, &v1, other);
      encode_internal(fmt, copy, &t);
      fuzz::check(real_internal_image_is_well_formed(copy),
                  "a neighbour is well formed");
      real_ulp(&t, &v1, other);
      encode_internal(fmt, copy, &t);
      fuzz::check(real_internal_image_is_well_formed(copy),
                  "a spacing is well formed");
    }
    return;
  }
  fuzz::check(fuzz::normalized(v1), "decoded value is normalized");

  long image2[REAL_MAX_IMAGE_WORDS] = {0};
  real_to_target_fmt(image2, &v1, fmt);
  check_images_words(fmt, image2);
  real_value v2;
  real_from_target_fmt(&v2, image2, fmt);

  long image3[REAL_MAX_IMAGE_WORDS] = {0};
  real_to_target_fmt(image3, &v2, fmt);
  real_value v3;
  real_from_target_fmt(&v3, image3, fmt);

  const int words = real_format_image_words(fmt);
  for (int i = 0; i < words; i++)
    fuzz::check(image3[i] == image2[i], "canonical images are stable");
  fuzz::check(same(fmt, v2, v3), "canonical values are stable");
  if (real_identical(&v2, &v3))
    fuzz::check(real_hash(&v2) == real_hash(&v3),
                "identical records hash alike");
  if (real_identical(&v1, &v2))
    fuzz::check(real_hash(&v1) == real_hash(&v2),
                "identical records hash alike");
  if (fmt->b == 10)
    return;

  const real_value want = fuzz::rounded_to(fmt, v1);
  if (want.cl == rvc_nan)
    check_nan_read_back(fmt, want, v2);
  else if (!high_double_overflows(fmt, want))
    fuzz::check(real_identical(&v2, &want),
                "the value read back is the decoded value rounded");

  if (image_canonical(fmt, image)) {
    fuzz::check(real_identical(&v1, &v2), "canonical images keep their value");
    for (int i = 0; i < words; i++)
      fuzz::check(((image_word(image[i]) ^ image_word(image2[i])) &
                   used_bits(fmt, i)) == 0,
                  "canonical images are written back unchanged");
  }
}

void value_first(const real_format *fmt, fuzz::bytes &in) {
  const real_value x = fuzz::make_value(in);

  if (fmt->b == 10) {
    // A decimal value made from X through the decimal module.
    fuzz::format_binding bind(fmt);
    real_value d;
    real_convert(&d, bind.mode(), &x);
    long image[REAL_MAX_IMAGE_WORDS] = {0};
    real_to_target_fmt(image, &d, fmt);
    check_images_words(fmt, image);
    real_value back;
    real_from_target_fmt(&back, image, fmt);
    fuzz::check(same(fmt, d, back), "decimal values read back from images");
    return;
  }

  long image[REAL_MAX_IMAGE_WORDS] = {0};
  real_to_target_fmt(image, &x, fmt);
  check_images_words(fmt, image);
  real_value v;
  real_from_target_fmt(&v, image, fmt);
  const real_value want = fuzz::rounded_to(fmt, x);

  if ((want.cl == rvc_inf && !fmt->has_inf) ||
      (want.cl == rvc_nan && !fmt->has_nans)) {
    fuzz::check(is_largest_finite(fmt, v) && v.sign == want.sign,
                "no infinity or NaN: the largest value of the sign");
    return;
  }
  if (want.cl == rvc_nan) {
    check_nan_read_back(fmt, want, v);
    return;
  }
  if (high_double_overflows(fmt, want)) {
    fuzz::check(v.cl == rvc_inf && v.sign == want.sign,
                "a high double past the largest double is an infinity");
    return;
  }
  fuzz::check(real_identical(&v, &want),
              "an image reads back as the value rounded to the format");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::bytes in(data, size);
  const real_format *fmt = fuzz::pick_format(in, true);
  const uint8_t options = in.u8();
  set_word_order_option(options & 1);
  global_options.x_flag_decimal_dpd = (options >> 1) & 1;

  if (options & 4)
    value_first(fmt, in);
  else
    image_first(fmt, in);
  return 0;
}
