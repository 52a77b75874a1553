// Every decoder on arbitrary images, followed by re-encoding.
//
// Properties: one decode-encode pass reaches a canonical image, after which
// decode-encode-decode is stable; and for the formats whose images all map to
// values they can write back, the first decode already gives that value.
// Excluded from the second property, because the codecs change such images
// by design: double-double pairs whose sum needs more than 106 bits (the
// decoder adds the halves exactly, the encoder rounds to 106 bits),
// ieee_extended_intel_96_round_53 (its image holds 64 significand bits, its
// rounding keeps 53), and the decimal formats, whose non-canonical encodings
// read as zero or as another member of the value's cohort.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::bytes in(data, size);
  const real_format *fmt = fuzz::pick_format(in, true);
  set_word_order_option(in.u8() & 1);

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
    return 0;
  }
  fuzz::check(fuzz::normalized(v1), "decoded value is normalized");

  long image2[REAL_MAX_IMAGE_WORDS] = {0};
  real_to_target_fmt(image2, &v1, fmt);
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

  const bool rounds_below_image =
      fmt == &ibm_extended_format || fmt == &mips_extended_format ||
      fmt == &ieee_extended_intel_96_round_53_format;
  if (!rounds_below_image && fmt->b == 2)
    fuzz::check(same(fmt, v1, v2), "decoded values encode exactly");
  return 0;
}
