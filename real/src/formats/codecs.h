// The codecs of the formats' images.  Private to the module.
#ifndef REAL_SRC_FORMATS_CODECS_H
#define REAL_SRC_FORMATS_CODECS_H

#include <cstdint>

#include "real/real.h"

// Codecs.  encode_NAME writes the image of *R, which round_for_format has
// brought into FMT (a subnormal in its shifted form), into BUF, 32 bits in
// each of fmt->image_words elements; decode_NAME reads such an image into a
// normalized record, every field written.

#define REAL_DECLARE_CODEC(NAME)                                              \
  void encode_##NAME(const real_format *fmt, long *buf, const real_value *r); \
  void decode_##NAME(const real_format *fmt, real_value *r, const long *buf)

REAL_DECLARE_CODEC(ieee_single);
REAL_DECLARE_CODEC(ieee_double);
REAL_DECLARE_CODEC(ieee_extended_motorola);
REAL_DECLARE_CODEC(ieee_extended_intel_96);
REAL_DECLARE_CODEC(ieee_extended_intel_128);
REAL_DECLARE_CODEC(ibm_extended);
REAL_DECLARE_CODEC(ieee_quad);
REAL_DECLARE_CODEC(ieee_half);
REAL_DECLARE_CODEC(vax_f);
REAL_DECLARE_CODEC(vax_d);
REAL_DECLARE_CODEC(vax_g);
REAL_DECLARE_CODEC(decimal_single);
REAL_DECLARE_CODEC(decimal_double);
REAL_DECLARE_CODEC(decimal_quad);
REAL_DECLARE_CODEC(internal);
// Binary formats of at most 32 bits in the low image_bits of one word, laid
// out by the descriptor: sign (when there is one), exponent field, fraction.
REAL_DECLARE_CODEC(small_binary);

// The codecs whose images have more than one word, with the word order
// given (the most significant word first when MSW_FIRST, as the word-order
// option orders it) in place of the option's; encode_NAME and decode_NAME
// pass word_order_option ().
#define REAL_DECLARE_ORDERED_CODEC(NAME)                               \
  void encode_##NAME##_in_order(const real_format *fmt, long *buf,     \
                                const real_value *r, bool msw_first);  \
  void decode_##NAME##_in_order(const real_format *fmt, real_value *r, \
                                const long *buf, bool msw_first)
REAL_DECLARE_ORDERED_CODEC(ieee_double);
REAL_DECLARE_ORDERED_CODEC(ieee_extended_intel_96);
REAL_DECLARE_ORDERED_CODEC(ieee_extended_intel_128);
REAL_DECLARE_ORDERED_CODEC(ibm_extended);
REAL_DECLARE_ORDERED_CODEC(ieee_quad);
REAL_DECLARE_ORDERED_CODEC(vax_d);
REAL_DECLARE_ORDERED_CODEC(vax_g);
#undef REAL_DECLARE_ORDERED_CODEC

#undef REAL_DECLARE_CODEC

// The fraction field of a NaN image whose quiet bit is QUIET, the field's
// top bit: HI is the field's part in the top image word and LOW[0..N) the
// lower image words, both holding the payload on entry.  A canonical NaN
// gets the format's canonical fraction (all ones or all zeros below the
// quiet bit), the quiet bit is set or cleared by the format's convention
// (qnan_msb_set against the value's signalling flag), and a fraction left
// empty, which would read as an infinity, gets the bit below the quiet bit.
// Returns the top word's part; LOW is updated in place.
uint32_t nan_image_fraction(const real_format *fmt, const real_value *r,
                            uint32_t hi, uint32_t quiet, uint32_t *low, int n);

// The canonical three-word form shared by the extended codecs:
// sig_lo, sig_hi, image_hi.
void encode_ieee_extended(const real_format *fmt, long *intermed,
                          const real_value *r);
void decode_ieee_extended(const real_format *fmt, real_value *r,
                          const long *intermed);

#endif
