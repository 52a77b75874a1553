// IEEE extended codecs: the 80-bit format (sign, 15-bit exponent, 64-bit
// significand with an explicit integer bit) in the Motorola 96-bit, Intel
// 96-bit and Intel 128-bit images.  All three go through one canonical
// three-word form: sig_lo, sig_hi, image_hi.
#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "real/src/formats/codecs.h"

namespace {

constexpr uint32_t EXT_EXP_MAX = 0x7fff;
// The value is 0.1f * 2^exponent with the leading 1 in the integer bit, so
// the field is biased by one less than 16383.
constexpr int EXT_EXP_BIAS = 16382;
constexpr uint32_t INTEGER_BIT = SIG_TOP_WORD_MSB;
constexpr uint32_t QUIET_BIT = 0x40000000u;

enum { SIG_LO = 0, SIG_HI = 1, IMAGE_HI = 2 };

void encode_extended_nan(const real_format *fmt, uint32_t *sig_hi,
                         uint32_t *sig_lo, const real_value *r) {
  // The fraction lies below the explicit integer bit, which a NaN sets.
  *sig_lo = r->sig[SIG_WORD_COUNT - 2];
  *sig_hi =
      nan_image_fraction(fmt, r, r->sig[SIG_WORD_COUNT - 1] & ~INTEGER_BIT,
                         QUIET_BIT, sig_lo, 1) |
      INTEGER_BIT;
}

}  // namespace

void encode_ieee_extended(const real_format *fmt, long *intermed,
                          const real_value *r) {
  const uint32_t sign = r->sign;
  uint32_t exp_field = 0;
  uint32_t sig_hi = 0;
  uint32_t sig_lo = 0;

  switch (r->cl) {
    case rvc_zero:
      break;

    case rvc_normal:
      // A subnormal arrives with exponent emin and its top bit clear; it is
      // written with a zero exponent field and a clear integer bit.
      if (r->sig[SIG_WORD_COUNT - 1] & INTEGER_BIT) {
        const int e = exponent_of(r) + EXT_EXP_BIAS;
        if (e < 0)
          real_unreachable();
        exp_field = static_cast<uint32_t>(e) & EXT_EXP_MAX;
      }
      sig_hi = r->sig[SIG_WORD_COUNT - 1];
      sig_lo = r->sig[SIG_WORD_COUNT - 2];
      break;

    case rvc_nan:
      exp_field = EXT_EXP_MAX;
      if (fmt->has_nans) {
        encode_extended_nan(fmt, &sig_hi, &sig_lo, r);
      } else {
        sig_hi = 0xffffffffu;
        sig_lo = 0xffffffffu;
      }
      break;

    case rvc_inf:
      exp_field = EXT_EXP_MAX;
      if (fmt->has_inf) {
        sig_hi = INTEGER_BIT;
        sig_lo = 0;
      } else {
        sig_hi = 0xffffffffu;
        sig_lo = 0xffffffffu;
      }
      break;

    default:
      real_unreachable();
  }

  intermed[SIG_LO] = sig_lo;
  intermed[SIG_HI] = sig_hi;
  intermed[IMAGE_HI] = (sign << 15) | exp_field;
}

void decode_ieee_extended(const real_format *fmt, real_value *r,
                          const long *intermed) {
  const uint32_t sig_lo = image_word(intermed[SIG_LO]);
  const uint32_t sig_hi = image_word(intermed[SIG_HI]);
  const uint32_t image_hi = image_word(intermed[IMAGE_HI]);
  const uint32_t exp_field = image_hi & EXT_EXP_MAX;
  const int sign = (image_hi >> 15) & 1;

  get_zero(r, 0);

  if (exp_field == 0) {
    if ((sig_hi == 0 && sig_lo == 0) || !fmt->has_denorm) {
      r->sign = fmt->has_signed_zero ? sign : 0;
      return;
    }
    // A denormal, or a pseudo-denormal with the integer bit set: either way
    // the value is 0.f * 2^emin.
    r->cl = rvc_normal;
    r->sign = sign;
    set_exponent(r, fmt->emin);
    r->sig[SIG_WORD_COUNT - 1] = sig_hi;
    r->sig[SIG_WORD_COUNT - 2] = sig_lo;
    normalize(r);
    return;
  }

  if (exp_field == EXT_EXP_MAX && (fmt->has_nans || fmt->has_inf)) {
    // The integer bit does not decide between NaN and infinity.
    r->sign = sign;
    if ((sig_hi & ~INTEGER_BIT) != 0 || sig_lo != 0) {
      r->cl = rvc_nan;
      r->sig[SIG_WORD_COUNT - 1] = sig_hi & ~INTEGER_BIT;
      r->sig[SIG_WORD_COUNT - 2] = sig_lo;
      r->signalling = ((sig_hi & QUIET_BIT) != 0) ^ fmt->qnan_msb_set;
    } else {
      r->cl = rvc_inf;
    }
    return;
  }

  r->cl = rvc_normal;
  r->sign = sign;
  set_exponent(r, static_cast<int>(exp_field) - EXT_EXP_BIAS);
  r->sig[SIG_WORD_COUNT - 1] = sig_hi;
  r->sig[SIG_WORD_COUNT - 2] = sig_lo;
  // No encoder writes an unnormal (integer bit clear), but an image may hold
  // one: normalize keeps the value it denotes and makes a pseudo-zero a zero
  // of its sign, so the record keeps bit 159 set like every normal value.
  if (!(sig_hi & INTEGER_BIT))
    normalize(r);
}

void encode_ieee_extended_motorola(const real_format *fmt, long *buf,
                                   const real_value *r) {
  long intermed[3];
  encode_ieee_extended(fmt, intermed, r);
  buf[0] = image_word(intermed[IMAGE_HI]) << 16;
  // The Motorola infinity has a clear integer bit.
  buf[1] = r->cl == rvc_inf ? 0 : intermed[SIG_HI];
  buf[2] = intermed[SIG_LO];
}

void decode_ieee_extended_motorola(const real_format *fmt, real_value *r,
                                   const long *buf) {
  long intermed[3];
  intermed[SIG_LO] = image_word(buf[2]);
  intermed[SIG_HI] = image_word(buf[1]);
  intermed[IMAGE_HI] = (image_word(buf[0]) >> 16) & 0xffffu;
  decode_ieee_extended(fmt, r, intermed);
}

void encode_ieee_extended_intel_96(const real_format *fmt, long *buf,
                                   const real_value *r) {
  encode_ieee_extended_intel_96_in_order(fmt, buf, r, word_order_option());
}

void encode_ieee_extended_intel_96_in_order(const real_format *fmt, long *buf,
                                            const real_value *r,
                                            bool msw_first) {
  if (!msw_first) {
    encode_ieee_extended(fmt, buf, r);
    return;
  }
  // The 80 bits packed from the top of the image, 16 zero bits at the end.
  long intermed[3];
  encode_ieee_extended(fmt, intermed, r);
  const uint32_t sig_lo = image_word(intermed[SIG_LO]);
  const uint32_t sig_hi = image_word(intermed[SIG_HI]);
  const uint32_t image_hi = image_word(intermed[IMAGE_HI]);
  buf[0] = uint32_t{(image_hi << 16) | (sig_hi >> 16)};
  buf[1] = uint32_t{(sig_hi << 16) | (sig_lo >> 16)};
  buf[2] = uint32_t{sig_lo << 16};
}

void decode_ieee_extended_intel_96(const real_format *fmt, real_value *r,
                                   const long *buf) {
  decode_ieee_extended_intel_96_in_order(fmt, r, buf, word_order_option());
}

void decode_ieee_extended_intel_96_in_order(const real_format *fmt,
                                            real_value *r, const long *buf,
                                            bool msw_first) {
  if (!msw_first) {
    decode_ieee_extended(fmt, r, buf);
    return;
  }
  const uint32_t w0 = image_word(buf[0]);
  const uint32_t w1 = image_word(buf[1]);
  const uint32_t w2 = image_word(buf[2]);
  long intermed[3];
  intermed[SIG_LO] = uint32_t{(w1 << 16) | (w2 >> 16)};
  intermed[SIG_HI] = uint32_t{(w0 << 16) | (w1 >> 16)};
  intermed[IMAGE_HI] = uint32_t{w0 >> 16};
  decode_ieee_extended(fmt, r, intermed);
}

void encode_ieee_extended_intel_128(const real_format *fmt, long *buf,
                                    const real_value *r) {
  encode_ieee_extended_intel_128_in_order(fmt, buf, r, word_order_option());
}

void encode_ieee_extended_intel_128_in_order(const real_format *fmt, long *buf,
                                             const real_value *r,
                                             bool msw_first) {
  encode_ieee_extended_intel_96_in_order(fmt, buf, r, msw_first);
  buf[3] = 0;
}

void decode_ieee_extended_intel_128(const real_format *fmt, real_value *r,
                                    const long *buf) {
  decode_ieee_extended_intel_96(fmt, r, buf);
}

void decode_ieee_extended_intel_128_in_order(const real_format *fmt,
                                             real_value *r, const long *buf,
                                             bool msw_first) {
  decode_ieee_extended_intel_96_in_order(fmt, r, buf, msw_first);
}
