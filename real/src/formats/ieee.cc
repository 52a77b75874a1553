// IEEE single, double, quad and half codecs.  The descriptor's flags, not the
// codec, decide the NaN convention and whether NaNs, infinities, subnormals
// and signed zeros exist.  Encoders expect values that round_for_format has
// brought into the format: a subnormal arrives with exponent emin and its top
// significand bit clear.
#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/core/record.h"
#include "real/src/formats/codecs.h"
#include "real/src/formats/ieee-words.h"
#include "real/src/significand/record-pieces.h"

namespace {

constexpr int TOP = SIG_WORD_COUNT - 1;
constexpr uint32_t TOP_BIT = SIG_TOP_WORD_MSB;

bool top_bit_set(const real_value *r) { return (r->sig[TOP] & TOP_BIT) != 0; }

// The image's exponent field for a value whose exponent is EXP and whose
// field is biased by BIAS, kept to MASK.  Subnormals get a zero field.
uint32_t exponent_field(const real_value *r, int bias, uint32_t mask) {
  if (!top_bit_set(r))
    return 0;
  return static_cast<uint32_t>(exponent_of(r) + bias) & mask;
}

// Whether the quiet/signalling bit of a NaN image is set: clear exactly when
// the value's signalling state equals the format's quiet-bit convention.
bool nan_msb_set(const real_format *fmt, const real_value *r) {
  return static_cast<bool>(r->signalling) != fmt->qnan_msb_set;
}

// Whether an image's top fraction bit marks a signalling NaN.
bool nan_is_signalling(const real_format *fmt, bool msb) {
  return msb != fmt->qnan_msb_set;
}

// Clears R and sets the class and sign of a decoded image, in registers:
// the record is written once.
inline void start_decoded(real_value *r, real_value_class cl, int sign) {
  store_record(r, record_header(cl, sign, 0), 0, 0, 0);
}

// Writes a normal record: exponent EXP, significand words 4 and 3 from TOP
// and NEXT, the rest zero.
inline void store_decoded(real_value *r, int sign, int exp, uint32_t top,
                          uint32_t next) {
  store_record(r, record_header(rvc_normal, sign, exp), 0, uint64_t{next} << 32,
               top);
}

inline void decode_zero(const real_format *fmt, real_value *r, int sign) {
  start_decoded(r, rvc_zero, fmt->has_signed_zero ? sign : 0);
}

// Single: sign 31, exponent 30-23, fraction 22-0.
constexpr int SP_EXP_SHIFT = ieee_single_codec::fraction_bits;
constexpr uint32_t SP_EXP_MAX = ieee_single_codec::field_max;
constexpr uint32_t SP_FRAC = 0x7fffff;
constexpr uint32_t SP_QUIET = 0x400000;

// Double high word: sign 31, exponent 30-20, fraction 51-32 in 19-0.
constexpr int DP_EXP_SHIFT = ieee_double_codec::fraction_bits - 32;
constexpr uint32_t DP_EXP_MAX = ieee_double_codec::field_max;
constexpr uint32_t DP_FRAC_HI = 0xfffff;
constexpr uint32_t DP_QUIET = 0x80000;

// Quad top word: sign 31, exponent 30-16, fraction 111-96 in 15-0.
constexpr int QP_EXP_SHIFT = 16;
constexpr uint32_t QP_EXP_MAX = 0x7fff;
constexpr int QP_BIAS = 16382;
constexpr uint32_t QP_FRAC_HI = 0xffff;
constexpr uint32_t QP_QUIET = 0x8000;
// The 113-bit significand sits at the top of the 160 bits.
constexpr unsigned QP_SHIFT = SIG_TOTAL_BITS - 113;

// Half: sign 15, exponent 14-10, fraction 9-0.
constexpr int HP_EXP_SHIFT = ieee_half_codec::fraction_bits;
constexpr uint32_t HP_EXP_MAX = ieee_half_codec::field_max;
constexpr uint32_t HP_FRAC = 0x3ff;
constexpr uint32_t HP_QUIET = 0x200;

}  // namespace

uint32_t nan_image_fraction(const real_format *fmt, const real_value *r,
                            uint32_t hi, uint32_t quiet, uint32_t *low, int n) {
  if (r->canonical) {
    const bool lsbs = fmt->canonical_nan_lsbs_set;
    hi = lsbs ? quiet - 1 : 0;
    for (int i = 0; i < n; i++)
      low[i] = lsbs ? 0xffffffffu : 0;
  }
  if (nan_msb_set(fmt, r))
    hi |= quiet;
  else
    hi &= ~quiet;
  uint32_t any_low = 0;
  for (int i = 0; i < n; i++)
    any_low |= low[i];
  if (hi == 0 && any_low == 0)
    hi = quiet >> 1;
  return hi;
}

void encode_ieee_single(const real_format *fmt, long *buf,
                        const real_value *r) {
  const uint32_t sign = static_cast<uint32_t>(r->sign) << 31;
  const uint32_t payload = (r->sig[TOP] >> 8) & SP_FRAC;
  uint32_t image = sign;

  switch (r->cl) {
    case rvc_zero:
      break;

    case rvc_normal:
      image = static_cast<uint32_t>(
          encode_ieee_word_normal(ieee_single_codec{}, r));
      break;

    case rvc_inf:
      if (fmt->has_inf)
        image |= SP_EXP_MAX << SP_EXP_SHIFT;
      else
        image |= 0x7fffffff;
      break;

    case rvc_nan:
      if (fmt->has_nans) {
        image |= SP_EXP_MAX << SP_EXP_SHIFT |
                 nan_image_fraction(fmt, r, payload, SP_QUIET, nullptr, 0);
      } else {
        image |= 0x7fffffff;
      }
      break;

    default:
      real_unreachable();
  }

  buf[0] = image;
}

void decode_ieee_single(const real_format *fmt, real_value *r,
                        const long *buf) {
  const uint32_t image = image_word(buf[0]);
  const int sign = (image >> 31) & 1;
  const uint32_t exp = (image >> SP_EXP_SHIFT) & SP_EXP_MAX;
  const uint32_t frac = image & SP_FRAC;

  if (exp == 0) {
    if (frac == 0 || !fmt->has_denorm) {
      decode_zero(fmt, r, sign);
      return;
    }
    decode_ieee_word_subnormal(ieee_single_codec{}, r, image);
  } else if (exp == SP_EXP_MAX && (fmt->has_nans || fmt->has_inf)) {
    if (frac != 0) {
      start_decoded(r, rvc_nan, sign);
      r->signalling = nan_is_signalling(fmt, (frac & SP_QUIET) != 0);
      r->sig[TOP] = frac << 8;
    } else {
      start_decoded(r, rvc_inf, sign);
    }
  } else {
    decode_ieee_word_normal(ieee_single_codec{}, r, image, exp);
  }
}

void encode_ieee_double(const real_format *fmt, long *buf,
                        const real_value *r) {
  encode_ieee_double_in_order(fmt, buf, r, word_order_option());
}

void encode_ieee_double_in_order(const real_format *fmt, long *buf,
                                 const real_value *r, bool msw_first) {
  const uint32_t sign = static_cast<uint32_t>(r->sign) << 31;
  const uint32_t payload_hi = (r->sig[TOP] >> 11) & DP_FRAC_HI;
  const uint32_t payload_lo = r->sig[TOP] << 21 | r->sig[TOP - 1] >> 11;
  uint32_t image_hi = sign;
  uint32_t image_lo = 0;

  switch (r->cl) {
    case rvc_zero:
      break;

    case rvc_normal: {
      const uint64_t image = encode_ieee_word_normal(ieee_double_codec{}, r);
      image_hi = static_cast<uint32_t>(image >> 32);
      image_lo = static_cast<uint32_t>(image);
      break;
    }

    case rvc_inf:
      if (fmt->has_inf) {
        image_hi |= DP_EXP_MAX << DP_EXP_SHIFT;
      } else {
        image_hi |= 0x7fffffff;
        image_lo = 0xffffffff;
      }
      break;

    case rvc_nan:
      if (fmt->has_nans) {
        uint32_t lo = payload_lo;
        image_hi |= DP_EXP_MAX << DP_EXP_SHIFT |
                    nan_image_fraction(fmt, r, payload_hi, DP_QUIET, &lo, 1);
        image_lo = lo;
      } else {
        image_hi |= 0x7fffffff;
        image_lo = 0xffffffff;
      }
      break;

    default:
      real_unreachable();
  }

  if (msw_first) {
    buf[0] = image_hi;
    buf[1] = image_lo;
  } else {
    buf[0] = image_lo;
    buf[1] = image_hi;
  }
}

void decode_ieee_double(const real_format *fmt, real_value *r,
                        const long *buf) {
  decode_ieee_double_in_order(fmt, r, buf, word_order_option());
}

void decode_ieee_double_in_order(const real_format *fmt, real_value *r,
                                 const long *buf, bool hi_first) {
  const uint32_t image_hi = image_word(buf[hi_first ? 0 : 1]);
  const uint32_t image_lo = image_word(buf[hi_first ? 1 : 0]);
  const int sign = (image_hi >> 31) & 1;
  const uint32_t exp = (image_hi >> DP_EXP_SHIFT) & DP_EXP_MAX;
  const uint32_t frac_hi = image_hi & DP_FRAC_HI;

  if (exp == 0) {
    if ((frac_hi == 0 && image_lo == 0) || !fmt->has_denorm) {
      decode_zero(fmt, r, sign);
      return;
    }
    decode_ieee_word_subnormal(ieee_double_codec{}, r,
                               uint64_t{image_hi} << 32 | image_lo);
    return;
  }

  if (exp == DP_EXP_MAX && (fmt->has_nans || fmt->has_inf)) {
    if (frac_hi == 0 && image_lo == 0) {
      start_decoded(r, rvc_inf, sign);
      return;
    }
    start_decoded(r, rvc_nan, sign);
    r->signalling = nan_is_signalling(fmt, (frac_hi & DP_QUIET) != 0);
    r->sig[TOP] = frac_hi << 11 | image_lo >> 21;
    r->sig[TOP - 1] = image_lo << 11;
    return;
  }
  decode_ieee_word_normal(ieee_double_codec{}, r,
                          uint64_t{image_hi} << 32 | image_lo, exp);
}

void encode_ieee_quad(const real_format *fmt, long *buf, const real_value *r) {
  encode_ieee_quad_in_order(fmt, buf, r, word_order_option());
}

void encode_ieee_quad_in_order(const real_format *fmt, long *buf,
                               const real_value *r, bool msw_first) {
  real_value u;
  rshift_significand(&u, r, QP_SHIFT);

  const uint32_t sign = static_cast<uint32_t>(r->sign) << 31;
  uint32_t image3 = sign;
  uint32_t image2 = 0;
  uint32_t image1 = 0;
  uint32_t image0 = 0;

  switch (r->cl) {
    case rvc_zero:
      break;

    case rvc_normal:
      image3 |= exponent_field(r, QP_BIAS, QP_EXP_MAX) << QP_EXP_SHIFT |
                (u.sig[3] & QP_FRAC_HI);
      image2 = u.sig[2];
      image1 = u.sig[1];
      image0 = u.sig[0];
      break;

    case rvc_inf:
      if (fmt->has_inf) {
        image3 |= QP_EXP_MAX << QP_EXP_SHIFT;
      } else {
        image3 |= 0x7fffffff;
        image2 = image1 = image0 = 0xffffffff;
      }
      break;

    case rvc_nan:
      if (fmt->has_nans) {
        uint32_t low[3] = {u.sig[2], u.sig[1], u.sig[0]};
        image3 |=
            QP_EXP_MAX << QP_EXP_SHIFT |
            nan_image_fraction(fmt, r, u.sig[3] & QP_FRAC_HI, QP_QUIET, low, 3);
        image2 = low[0];
        image1 = low[1];
        image0 = low[2];
      } else {
        image3 |= 0x7fffffff;
        image2 = image1 = image0 = 0xffffffff;
      }
      break;

    default:
      real_unreachable();
  }

  if (msw_first) {
    buf[0] = image3;
    buf[1] = image2;
    buf[2] = image1;
    buf[3] = image0;
  } else {
    buf[0] = image0;
    buf[1] = image1;
    buf[2] = image2;
    buf[3] = image3;
  }
}

void decode_ieee_quad(const real_format *fmt, real_value *r, const long *buf) {
  decode_ieee_quad_in_order(fmt, r, buf, word_order_option());
}

void decode_ieee_quad_in_order(const real_format *fmt, real_value *r,
                               const long *buf, bool msw_first) {
  uint32_t image3, image2, image1, image0;
  if (msw_first) {
    image3 = image_word(buf[0]);
    image2 = image_word(buf[1]);
    image1 = image_word(buf[2]);
    image0 = image_word(buf[3]);
  } else {
    image0 = image_word(buf[0]);
    image1 = image_word(buf[1]);
    image2 = image_word(buf[2]);
    image3 = image_word(buf[3]);
  }
  const int sign = (image3 >> 31) & 1;
  const uint32_t exp = (image3 >> QP_EXP_SHIFT) & QP_EXP_MAX;
  const uint32_t frac3 = image3 & QP_FRAC_HI;
  const bool frac_zero =
      frac3 == 0 && image2 == 0 && image1 == 0 && image0 == 0;

  // The 112 fraction bits go to significand bits 111-0 first.
  auto place_fraction = [&] {
    r->sig[3] = frac3;
    r->sig[2] = image2;
    r->sig[1] = image1;
    r->sig[0] = image0;
  };

  if (exp == 0) {
    if (frac_zero || !fmt->has_denorm) {
      decode_zero(fmt, r, sign);
      return;
    }
    // 0.F * 2^-16382 with F at bits 111-0: 48 bits below the binary point.
    start_decoded(r, rvc_normal, sign);
    set_exponent(r, -QP_BIAS + 48);
    place_fraction();
    normalize(r);
    return;
  }

  if (exp == QP_EXP_MAX && (fmt->has_nans || fmt->has_inf)) {
    if (frac_zero) {
      start_decoded(r, rvc_inf, sign);
      return;
    }
    start_decoded(r, rvc_nan, sign);
    r->signalling = nan_is_signalling(fmt, (frac3 & QP_QUIET) != 0);
    place_fraction();
    lshift_significand(r, r, QP_SHIFT);
    return;
  }

  // The fraction F at bits 111-0, moved up by QP_SHIFT under the leading
  // bit, in registers.
  const uint64_t f_hi = uint64_t{frac3} << 32 | image2;
  const uint64_t f_lo = uint64_t{image1} << 32 | image0;
  store_record(r,
               record_header(rvc_normal, sign, static_cast<int>(exp) - QP_BIAS),
               f_lo << QP_SHIFT, f_hi << QP_SHIFT | f_lo >> (64 - QP_SHIFT),
               TOP_BIT | f_hi >> (64 - QP_SHIFT));
}

void encode_ieee_half(const real_format *fmt, long *buf, const real_value *r) {
  const uint32_t sign = static_cast<uint32_t>(r->sign) << 15;
  const uint32_t payload = (r->sig[TOP] >> 21) & HP_FRAC;
  uint32_t image = sign;

  switch (r->cl) {
    case rvc_zero:
      break;

    case rvc_normal:
      image =
          static_cast<uint32_t>(encode_ieee_word_normal(ieee_half_codec{}, r));
      break;

    case rvc_inf:
      if (fmt->has_inf)
        image |= HP_EXP_MAX << HP_EXP_SHIFT;
      else
        image |= 0x7fff;
      break;

    case rvc_nan:
      if (fmt->has_nans) {
        image |= HP_EXP_MAX << HP_EXP_SHIFT |
                 nan_image_fraction(fmt, r, payload, HP_QUIET, nullptr, 0);
      } else {
        image |= 0x7fff;
      }
      break;

    default:
      real_unreachable();
  }

  buf[0] = image;
}

void decode_ieee_half(const real_format *fmt, real_value *r, const long *buf) {
  const uint32_t image = image_word(buf[0]) & 0xffff;
  const int sign = (image >> 15) & 1;
  const uint32_t exp = (image >> HP_EXP_SHIFT) & HP_EXP_MAX;
  const uint32_t frac = image & HP_FRAC;

  if (exp == 0) {
    if (frac == 0 || !fmt->has_denorm) {
      decode_zero(fmt, r, sign);
      return;
    }
    decode_ieee_word_subnormal(ieee_half_codec{}, r, image);
  } else if (exp == HP_EXP_MAX && (fmt->has_nans || fmt->has_inf)) {
    if (frac != 0) {
      start_decoded(r, rvc_nan, sign);
      r->signalling = nan_is_signalling(fmt, (frac & HP_QUIET) != 0);
      r->sig[TOP] = frac << 21;
    } else {
      start_decoded(r, rvc_inf, sign);
    }
  } else {
    decode_ieee_word_normal(ieee_half_codec{}, r, image, exp);
  }
}

// ---------------------------------------------------------------------------
// The small binary formats: one codec for every layout of sign, exponent
// field and fraction in the low image_bits of one word, read from the
// descriptor.  Field 0 holds the zeros and subnormals, or the least normal
// binade in a format without subnormals; the top field holds the infinities
// and NaNs of an IEEE-like format and finite values otherwise.

namespace {

struct small_layout {
  int frac_bits;       // p - 1
  int sign_shift;      // the sign's bit; -1 when there is none
  uint32_t frac_mask;  // the fraction field
  uint32_t mag_mask;   // every bit but the sign
  uint32_t exp_all_ones;
  int field_offset;  // exponent field = exponent - emin + field_offset
};

small_layout small_layout_of(const real_format *fmt) {
  small_layout l;
  l.frac_bits = fmt->p - 1;
  l.sign_shift = fmt->has_sign ? fmt->image_bits - 1 : -1;
  l.frac_mask = (1u << l.frac_bits) - 1;
  l.mag_mask = (1u << (fmt->image_bits - (fmt->has_sign ? 1 : 0))) - 1;
  l.exp_all_ones = l.mag_mask >> l.frac_bits;
  // A subnormal format keeps field 0 for the values below 2^emin.
  l.field_offset = fmt->has_denorm ? 1 : 0;
  return l;
}

uint32_t sign_image(const small_layout &l, int sign) {
  return l.sign_shift < 0 ? 0 : static_cast<uint32_t>(sign) << l.sign_shift;
}

// The magnitude bits of the largest finite value.
uint32_t largest_magnitude(const real_format *fmt, const small_layout &l) {
  const uint32_t field =
      static_cast<uint32_t>(fmt->emax - fmt->emin + l.field_offset);
  return (field << l.frac_bits | l.frac_mask) -
         static_cast<uint32_t>(fmt->max_sig_gap);
}

uint32_t small_nan_image(const real_format *fmt, const small_layout &l,
                         const real_value *r, uint32_t fraction) {
  if (!fmt->has_nans)
    return sign_image(l, r->sign) | largest_magnitude(fmt, l);
  switch (fmt->nan_encoding) {
    case real_nan_encoding::ieee: {
      const uint32_t quiet = 1u << (l.frac_bits - 1);
      return sign_image(l, r->sign) | l.exp_all_ones << l.frac_bits |
             nan_image_fraction(fmt, r, fraction, quiet, nullptr, 0);
    }
    case real_nan_encoding::all_ones:
      return sign_image(l, r->sign) | l.mag_mask;
    case real_nan_encoding::negative_zero:
      return sign_image(l, 1);
  }
  real_unreachable();
}

}  // namespace

// Zeros, infinities, NaNs, and negative values of a format without a sign
// (its NaN): out of line, so that normal values pay for none of it.
REAL_NOINLINE void encode_small_special(const real_format *fmt, long *buf,
                                        const real_value *r) {
  const small_layout l = small_layout_of(fmt);
  const uint32_t fraction = (r->sig[TOP] >> (32 - fmt->p)) & l.frac_mask;
  uint32_t image = sign_image(l, r->sign);

  switch (r->cl) {
    case rvc_zero:
      break;

    case rvc_normal:
      // A negative value in a format without a sign is its NaN.
      image = small_nan_image(fmt, l, r, fraction);
      break;

    case rvc_inf:
      image |= fmt->has_inf ? l.exp_all_ones << l.frac_bits
                            : largest_magnitude(fmt, l);
      break;

    case rvc_nan:
      image = small_nan_image(fmt, l, r, fraction);
      break;

    default:
      real_unreachable();
  }

  buf[0] = image;
}

void encode_small_binary(const real_format *fmt, long *buf,
                         const real_value *r) {
  // The sign test is the format's first: its value is the same every call.
  if (REAL_LIKELY(r->cl == rvc_normal) && (fmt->has_sign || r->sign == 0)) {
    // The p-bit significand, its leading bit included, added to the field
    // below the value's: a normal value's leading 1 carries the field up by
    // one, and a subnormal (exponent emin, leading 0) keeps field 0.  A
    // value of the range and precision whose image is the NaN (480 in
    // float8_e4m3fn) is written as it.  A format without a sign gets here
    // with a clear one, so its shift (-1, masked) shifts a zero.
    const uint32_t sign = static_cast<uint32_t>(r->sign)
                          << (fmt->signbit_rw & 31);
    const uint32_t exp = static_cast<uint32_t>(exponent_of(r)) << (fmt->p - 1);
    buf[0] =
        sign | (exp + fmt->small_image_base + (r->sig[TOP] >> (32 - fmt->p)));
    return;
  }
  encode_small_special(fmt, buf, r);
}

void decode_small_binary(const real_format *fmt, real_value *r,
                         const long *buf) {
  const small_layout l = small_layout_of(fmt);
  const uint32_t image =
      image_word(buf[0]) & ((uint32_t{1} << fmt->image_bits) - 1);
  const int sign = l.sign_shift < 0 ? 0 : (image >> l.sign_shift) & 1;
  const uint32_t mag = image & l.mag_mask;
  const uint32_t exp = mag >> l.frac_bits;
  const uint32_t frac = mag & l.frac_mask;

  if (fmt->has_nans && fmt->nan_encoding != real_nan_encoding::ieee) {
    const bool nan = fmt->nan_encoding == real_nan_encoding::all_ones
                         ? mag == l.mag_mask
                         : sign == 1 && mag == 0;
    if (nan) {
      // The one NaN of the format, with the sign its image shows.
      get_canonical_qnan(r, sign);
      return;
    }
  }

  if (exp == 0 && fmt->has_denorm) {
    if (frac == 0) {
      decode_zero(fmt, r, sign);
      return;
    }
    store_decoded(r, sign, fmt->emin, frac << (32 - fmt->p), 0);
    normalize(r);
  } else if (exp == l.exp_all_ones && fmt->has_inf) {
    if (frac != 0) {
      start_decoded(r, rvc_nan, sign);
      r->signalling =
          nan_is_signalling(fmt, (frac >> (l.frac_bits - 1) & 1) != 0);
      r->sig[TOP] = frac << (32 - fmt->p);
    } else {
      start_decoded(r, rvc_inf, sign);
    }
  } else {
    const int e = static_cast<int>(exp) + fmt->emin - l.field_offset;
    store_decoded(r, sign, e, TOP_BIT | frac << (32 - fmt->p), 0);
  }
}
