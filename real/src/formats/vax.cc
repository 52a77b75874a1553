// VAX F, D and G codecs.  The images are sequences of 16-bit units, sign and
// exponent in the first; each 32-bit word holds two units with the earlier
// (more significant) one in its low half.  The value is 0.1F * 2^exponent
// with a hidden leading bit; there are no infinities, NaNs, subnormals or
// negative zero, so the codecs read no field of the descriptor.
#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/formats/codecs.h"

namespace {

constexpr int F_D_EXP_BIAS = 128;
constexpr int G_EXP_BIAS = 1024;
constexpr uint32_t LARGEST_WORD = 0xffff7fffu;

inline uint32_t swap_halves(uint32_t w) { return (w << 16) | (w >> 16); }

// The fraction below the hidden bit: the NBITS significand bits below bit
// 159, right-aligned.
uint64_t fraction_of(const real_value *r, int nbits) {
  const uint64_t top =
      (uint64_t{r->sig[SIG_WORD_COUNT - 1]} << 32) | r->sig[SIG_WORD_COUNT - 2];
  return (top & ~(uint64_t{1} << 63)) >> (63 - nbits);
}

void set_fraction(real_value *r, uint64_t fraction, int nbits) {
  const uint64_t top = (uint64_t{1} << 63) | (fraction << (63 - nbits));
  r->sig[SIG_WORD_COUNT - 1] = static_cast<uint32_t>(top >> 32);
  r->sig[SIG_WORD_COUNT - 2] = static_cast<uint32_t>(top);
}

// The two words of a D or G image: IMAGE0 holds sign, exponent and the top
// of the fraction, IMAGE1 the next 32 fraction bits.  Unlike the IEEE double
// codec, the option puts the sign-and-exponent word second.
void store_two_words(long *buf, uint32_t image0, uint32_t image1,
                     bool msw_first) {
  if (msw_first) {
    buf[0] = image1;
    buf[1] = image0;
  } else {
    buf[0] = image0;
    buf[1] = image1;
  }
}

void load_two_words(const long *buf, uint32_t *image0, uint32_t *image1,
                    bool msw_first) {
  if (msw_first) {
    *image0 = image_word(buf[1]);
    *image1 = image_word(buf[0]);
  } else {
    *image0 = image_word(buf[0]);
    *image1 = image_word(buf[1]);
  }
}

// Encodes a D (EXP_BITS 8, 55 fraction bits) or G (EXP_BITS 11, 52 fraction
// bits) value.
void encode_vax_double(long *buf, const real_value *r, int exp_bits, int bias,
                       bool msw_first) {
  const int frac_bits = 63 - exp_bits;
  const int top_bits = frac_bits - 48;  // fraction bits in the first unit
  const uint32_t sign = r->sign;
  switch (r->cl) {
    case rvc_zero:
      store_two_words(buf, 0, 0, msw_first);
      return;

    case rvc_normal: {
      const uint64_t f = fraction_of(r, frac_bits);
      const uint32_t e =
          static_cast<uint32_t>(exponent_of(r) + bias) & ((1u << exp_bits) - 1);
      const uint32_t unit0 =
          (sign << 15) | (e << top_bits) | static_cast<uint32_t>(f >> 48);
      const uint32_t image0 = unit0 | (static_cast<uint32_t>(f >> 32) & 0xffffu)
                                          << 16;
      store_two_words(buf, image0, swap_halves(static_cast<uint32_t>(f)),
                      msw_first);
      return;
    }

    case rvc_inf:
    case rvc_nan:
      // No infinities or NaNs: the largest magnitude with the sign.
      store_two_words(buf, LARGEST_WORD | sign << 15, 0xffffffffu, msw_first);
      return;

    default:
      real_unreachable();
  }
}

void decode_vax_double(real_value *r, const long *buf, int exp_bits, int bias,
                       bool msw_first) {
  const int frac_bits = 63 - exp_bits;
  const int top_bits = frac_bits - 48;
  uint32_t image0, image1;
  load_two_words(buf, &image0, &image1, msw_first);

  get_zero(r, 0);
  const uint32_t e = (image0 >> top_bits) & ((1u << exp_bits) - 1);
  if (e == 0)
    return;  // +0 whatever the sign and fraction hold

  const uint64_t f = (uint64_t{image0 & ((1u << top_bits) - 1)} << 48) |
                     (uint64_t{image0 >> 16} << 32) | swap_halves(image1);
  r->cl = rvc_normal;
  r->sign = (image0 >> 15) & 1;
  set_exponent(r, static_cast<int>(e) - bias);
  set_fraction(r, f, frac_bits);
}

}  // namespace

void encode_vax_f(const real_format *, long *buf, const real_value *r) {
  const uint32_t sign = r->sign;
  switch (r->cl) {
    case rvc_zero:
      buf[0] = 0;
      return;

    case rvc_normal: {
      const uint32_t f = static_cast<uint32_t>(fraction_of(r, 23));
      const uint32_t e =
          static_cast<uint32_t>(exponent_of(r) + F_D_EXP_BIAS) & 0xffu;
      buf[0] = uint32_t{(f >> 16) | (e << 7) | (sign << 15) | (f << 16)};
      return;
    }

    case rvc_inf:
    case rvc_nan:
      buf[0] = uint32_t{LARGEST_WORD | sign << 15};
      return;

    default:
      real_unreachable();
  }
}

void decode_vax_f(const real_format *, real_value *r, const long *buf) {
  const uint32_t image = image_word(buf[0]);
  get_zero(r, 0);
  const uint32_t e = (image >> 7) & 0xffu;
  if (e == 0)
    return;  // +0 whatever the sign and fraction hold

  const uint32_t f = ((image & 0x7fu) << 16) | (image >> 16);
  r->cl = rvc_normal;
  r->sign = (image >> 15) & 1;
  set_exponent(r, static_cast<int>(e) - F_D_EXP_BIAS);
  set_fraction(r, f, 23);
}

void encode_vax_d(const real_format *, long *buf, const real_value *r) {
  encode_vax_double(buf, r, 8, F_D_EXP_BIAS, word_order_option());
}

void decode_vax_d(const real_format *, real_value *r, const long *buf) {
  decode_vax_double(r, buf, 8, F_D_EXP_BIAS, word_order_option());
}

void encode_vax_g(const real_format *, long *buf, const real_value *r) {
  encode_vax_double(buf, r, 11, G_EXP_BIAS, word_order_option());
}

void decode_vax_g(const real_format *, real_value *r, const long *buf) {
  decode_vax_double(r, buf, 11, G_EXP_BIAS, word_order_option());
}

void encode_vax_d_in_order(const real_format *, long *buf, const real_value *r,
                           bool msw_first) {
  encode_vax_double(buf, r, 8, F_D_EXP_BIAS, msw_first);
}

void decode_vax_d_in_order(const real_format *, real_value *r, const long *buf,
                           bool msw_first) {
  decode_vax_double(r, buf, 8, F_D_EXP_BIAS, msw_first);
}

void encode_vax_g_in_order(const real_format *, long *buf, const real_value *r,
                           bool msw_first) {
  encode_vax_double(buf, r, 11, G_EXP_BIAS, msw_first);
}

void decode_vax_g_in_order(const real_format *, real_value *r, const long *buf,
                           bool msw_first) {
  decode_vax_double(r, buf, 11, G_EXP_BIAS, msw_first);
}
