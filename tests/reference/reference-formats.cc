// The reference format layer: see reference-formats.h.
#include "reference/reference-formats.h"

#include <gmp.h>

#include "host/options.h"
#include "reference/reference-kernels.h"

namespace ref {

// ---------------------------------------------------------------------------
// Rounding to a format, binary values only.

void underflow_to_zero(const real_format *fmt, real_value *r) {
  // The sign survives only where the format can hold a negative zero; elsewhere the result is +0.
  get_zero(r, fmt->has_signed_zero ? r->sign : 0);
}

// Tests bits 0 to n-1: the whole words first, then the low part of word n / 32. For n = 135 that
// is words 0 to 3 and the low 7 bits of word 4. When n is a multiple of 32 the mask is 0 and word
// w adds nothing, but it is still read, so n must stay below SIG_TOTAL_BITS.
bool any_bit_below(const real_value *r, unsigned int n) {
  const unsigned w = n / SIG_WORD_BITS;
  for (unsigned i = 0; i < w; i++)
    if (r->sig[i] != 0)
      return true;
  return (r->sig[w] & ((1u << (n % SIG_WORD_BITS)) - 1)) != 0;
}

// Rounds at bit np2, the last one kept, and returns false only when the result has become
// infinity. For p = 24, np2 is 136: bit 135 is the guard and bits 0 to 134 are sticky. A guard
// with no sticky bit is a tie, which goes up only if bit 136 is odd. Bits below np2 are left in
// place for the caller to clear.
bool round_to_nearest_even(real_value *r, unsigned int np2, int emax2) {
  const bool guard = ref::test_significand_bit(r, np2 - 1);
  const bool lsb = ref::test_significand_bit(r, np2);
  const bool sticky = ref::any_bit_below(r, np2 - 1);
  if (!guard || !(sticky || lsb))
    return true;

  real_value u;
  get_zero(&u, 0);
  ref::set_significand_bit(&u, np2);
  // A carry out means that the kept bits were all ones and have wrapped to zero. The value is now
  // the next power of two, so the exponent goes up by one and the top bit is set by hand. That
  // step alone can push a value past emax2.
  if (ref::add_significands(r, r, &u)) {
    const int exp = exponent_of(r) + 1;
    if (exp > emax2) {
      get_inf(r, r->sign);
      return false;
    }
    set_exponent(r, exp);
    r->sig[SIG_WORD_COUNT - 1] = 0x80000000u;
  }
  return true;
}

// Works in place on a normalized value. A subnormal result is left in shifted form, with exponent
// emin and a clear top bit, which is what encode_ieee_word looks for; real_convert normalizes it
// again.
void round_normal_for_format(const real_format *fmt, real_value *r) {
  const int p2 = fmt->p;
  const int emin2m1 = fmt->emin - 1;
  const int emax2 = fmt->emax;
  const unsigned np2 = SIG_TOTAL_BITS - p2;

  if (exponent_of(r) > emax2) {
    get_inf(r, r->sign);
    return;
  }
  if (exponent_of(r) <= emin2m1) {
    if (fmt->has_denorm) {
      const int diff = fmt->emin - exponent_of(r);
      // The smallest subnormal is 2^(emin - p). With diff > p the value is below half of that, so
      // it goes to zero in either rounding mode. With diff == p the leading bit lands on the guard
      // position and rounding still has to decide.
      if (diff > p2) {
        ref::underflow_to_zero(fmt, r);
        return;
      }
      // Bits shifted out are folded into bit 0. Without this a value just above a halfway point
      // would look like an exact tie and could round down.
      if (ref::sticky_rshift_significand(r, r, diff))
        r->sig[0] |= 1;
      // This must follow the shift, since diff was taken from the old exponent; it also takes the
      // value past the underflow test after rounding.
      set_exponent(r, fmt->emin);
    } else if (exponent_of(r) < emin2m1) {
      // Without subnormals, an exponent of exactly emin - 1 is let through, because rounding may
      // carry it up to the smallest normal value. The second test, after rounding, flushes it if
      // that did not happen.
      ref::underflow_to_zero(fmt, r);
      return;
    }
  }
  if (!fmt->round_towards_zero && !ref::round_to_nearest_even(r, np2, emax2))
    return;
  if (exponent_of(r) <= emin2m1) {
    ref::underflow_to_zero(fmt, r);
    return;
  }
  // Truncation is nothing more than this clearing; after rounding to nearest it removes the old
  // guard and sticky bits.
  ref::clear_significand_below(r, np2);
}

void round_for_format(const real_format *fmt, real_value *r) {
  switch (r->cl) {
    case rvc_zero:
      if (!fmt->has_signed_zero)
        r->sign = 0;
      return;
    case rvc_inf:
      return;
    case rvc_nan:
      // A NaN is not rounded: its payload is cut to the p bits the format holds.
      ref::clear_significand_below(r, SIG_TOTAL_BITS - fmt->p);
      return;
    default:
      ref::round_normal_for_format(fmt, r);
      return;
  }
}

// The copy is made first and rounded in place, so r and a may be the same record.
void real_convert(real_value *r, const real_format *fmt, const real_value *a) {
  *r = *a;
  ref::round_for_format(fmt, r);
  if (r->cl == rvc_normal)
    ref::normalize(r);
}

// ---------------------------------------------------------------------------
// IEEE decoders: clear the record, then set class, sign and fields.

void start_decoded(real_value *r, real_value_class cl, int sign) {
  // get_zero wipes the old fields, so it has to come before the class is set. For a normal value
  // the caller must still supply exponent and significand.
  get_zero(r, sign);
  r->cl = cl;
}

void decode_zero(const real_format *fmt, real_value *r, int sign) {
  get_zero(r, fmt->has_signed_zero ? sign : 0);
}

// A NaN is signalling when its top fraction bit differs from the format's quiet setting: with
// qnan_msb_set true, a clear bit means signalling.
bool nan_is_signalling(const real_format *fmt, bool msb) {
  return msb != fmt->qnan_msb_set;
}

namespace {

// An IEEE image of one word with EXP_BITS exponent and FRAC_BITS fraction
// bits below its sign, read field by field.
void decode_ieee_word(const real_format *fmt, real_value *r, uint32_t image,
                      int exp_bits, int frac_bits) {
  const int sign = (image >> (exp_bits + frac_bits)) & 1;
  const uint32_t exp_max = (1u << exp_bits) - 1;
  const uint32_t exp = (image >> frac_bits) & exp_max;
  const uint32_t frac = image & ((1u << frac_bits) - 1);
  const int bias = static_cast<int>(exp_max >> 1);

  if (exp == 0) {
    // In a format without subnormals, a zero exponent field reads as zero whatever the fraction
    // holds.
    if (frac == 0 || !fmt->has_denorm) {
      ref::decode_zero(fmt, r, sign);
      return;
    }
    ref::start_decoded(r, rvc_normal, sign);
    // The record's significand is a fraction below 1. A subnormal is 0.f * 2^(1 - bias), so the
    // fraction goes to the very top of word 4 and normalize removes its leading zeros.
    set_exponent(r, 1 - bias);
    r->sig[4] = frac << (32 - frac_bits);
    ref::normalize(r);
  } else if (exp == exp_max && (fmt->has_nans || fmt->has_inf)) {
    if (frac != 0) {
      ref::start_decoded(r, rvc_nan, sign);
      r->signalling =
          ref::nan_is_signalling(fmt, (frac & (1u << (frac_bits - 1))) != 0);
      r->sig[4] = frac << (31 - frac_bits);
    } else {
      ref::start_decoded(r, rvc_inf, sign);
    }
  } else {
    // An all-ones exponent also ends here when the format has neither NaNs nor infinities. The
    // leading 1 takes bit 31 and the fraction starts one bit lower than for a subnormal; since 1.f
    // is stored as 0.1f, the exponent is one higher. Single 0x3f800000 has field 127, giving
    // exponent 1 and word 0x80000000: 0.5 * 2 = 1.
    ref::start_decoded(r, rvc_normal, sign);
    set_exponent(r, static_cast<int>(exp) - bias + 1);
    r->sig[4] = 0x80000000u | frac << (31 - frac_bits);
  }
}

}  // namespace

void decode_ieee_single(const real_format *fmt, real_value *r,
                        const long *buf) {
  decode_ieee_word(fmt, r, image_word(buf[0]), 8, 23);
}

void decode_ieee_double(const real_format *fmt, real_value *r,
                        const long *buf) {
  const bool hi_first = word_order_option();
  const uint32_t image_hi = image_word(buf[hi_first ? 0 : 1]);
  const uint32_t image_lo = image_word(buf[hi_first ? 1 : 0]);
  const int sign = (image_hi >> 31) & 1;
  const uint32_t exp = (image_hi >> 20) & 0x7ff;
  const uint32_t frac_hi = image_hi & 0xfffff;

  if (exp == 0) {
    if ((frac_hi == 0 && image_lo == 0) || !fmt->has_denorm) {
      ref::decode_zero(fmt, r, sign);
      return;
    }
    ref::start_decoded(r, rvc_normal, sign);
    set_exponent(r, -1022);
    // The 52 fraction bits start at the top bit here, as there is no leading 1; the other classes
    // shift by 11 instead of 12 to leave room for it.
    r->sig[4] = frac_hi << 12 | image_lo >> 20;
    r->sig[3] = image_lo << 12;
    ref::normalize(r);
    return;
  }
  if (exp == 0x7ff && (fmt->has_nans || fmt->has_inf)) {
    if (frac_hi == 0 && image_lo == 0) {
      ref::start_decoded(r, rvc_inf, sign);
      return;
    }
    ref::start_decoded(r, rvc_nan, sign);
    r->signalling = ref::nan_is_signalling(fmt, (frac_hi & 0x80000) != 0);
  } else {
    ref::start_decoded(r, rvc_normal, sign);
    set_exponent(r, static_cast<int>(exp) - 1022);
    r->sig[4] = 0x80000000u;
  }
  // Shared by NaNs and normal values. The OR keeps the leading 1 set just above for normal values,
  // while a NaN's top bit stays clear.
  r->sig[4] |= frac_hi << 11 | image_lo >> 21;
  r->sig[3] = image_lo << 11;
}

void decode_ieee_half(const real_format *fmt, real_value *r, const long *buf) {
  decode_ieee_word(fmt, r, image_word(buf[0]) & 0xffff, 5, 10);
}

// ---------------------------------------------------------------------------
// IEEE half, single and double images of normal values, bit by bit.

bool encode_ieee_word(const real_format *fmt, long *buf, const real_value *r) {
  struct geometry {
    void (*encode)(const real_format *, long *, const real_value *);
    int bits, fraction_bits, bias;
  };
  // The biases are one below the usual 15, 127 and 1023 because the record holds 1.0 as 0.5 * 2^1.
  // In single, exponent 1 plus 126 gives the field 127.
  const geometry geometries[] = {
      {encode_ieee_half, 16, 10, 14},
      {encode_ieee_single, 32, 23, 126},
      {encode_ieee_double, 64, 52, 1022},
  };
  const geometry *g = nullptr;
  for (const geometry &c : geometries)
    if (c.encode == fmt->encode)
      g = &c;
  if (g == nullptr || r->cl != rvc_normal || r->decimal)
    return false;
  const auto bit = [r](int n) { return (r->sig[n / 32] >> (n % 32)) & 1; };
  const int exp_bits = g->bits - 1 - g->fraction_bits;
  uint64_t image = static_cast<uint64_t>(r->sign) << (g->bits - 1);
  // A subnormal in its shifted form (top bit clear) has a zero field.
  if (bit(SIG_TOTAL_BITS - 1))
    image |= static_cast<uint64_t>((exponent_of(r) + g->bias) &
                                   ((1 << exp_bits) - 1))
             << g->fraction_bits;
  // Bit i below the leading bit goes to image bit fraction_bits - i, so for single i = 1 fills bit
  // 22. The leading bit itself is implied by the exponent field and not stored.
  for (int i = 1; i <= g->fraction_bits; i++)
    if (bit(SIG_TOTAL_BITS - 1 - i))
      image |= uint64_t{1} << (g->fraction_bits - i);
  const uint32_t hi = static_cast<uint32_t>(image >> 32);
  const uint32_t lo = static_cast<uint32_t>(image);
  if (g->bits <= 32) {
    buf[0] = lo;
  } else {
    buf[0] = word_order_option() ? hi : lo;
    buf[1] = word_order_option() ? lo : hi;
  }
  return true;
}

void decode_ieee_quad(const real_format *fmt, real_value *r, const long *buf) {
  uint32_t image3, image2, image1, image0;
  if (word_order_option()) {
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
  const uint32_t exp = (image3 >> 16) & 0x7fff;
  const uint32_t frac3 = image3 & 0xffff;
  const bool frac_zero =
      frac3 == 0 && image2 == 0 && image1 == 0 && image0 == 0;
  auto place_fraction = [&] {
    r->sig[3] = frac3;
    r->sig[2] = image2;
    r->sig[1] = image1;
    r->sig[0] = image0;
  };

  if (exp == 0) {
    if (frac_zero || !fmt->has_denorm) {
      ref::decode_zero(fmt, r, sign);
      return;
    }
    ref::start_decoded(r, rvc_normal, sign);
    // place_fraction leaves the top fraction bit at bit 111, 48 places below bit 159. Raising the
    // exponent by 48 makes up for that, and normalize then does the shifting.
    set_exponent(r, -16382 + 48);
    place_fraction();
    ref::normalize(r);
    return;
  }
  if (exp == 0x7fff && (fmt->has_nans || fmt->has_inf)) {
    if (frac_zero) {
      ref::start_decoded(r, rvc_inf, sign);
      return;
    }
    ref::start_decoded(r, rvc_nan, sign);
    r->signalling = ref::nan_is_signalling(fmt, (frac3 & 0x8000) != 0);
    place_fraction();
    ref::lshift_significand(r, r, 47);
    return;
  }
  ref::start_decoded(r, rvc_normal, sign);
  set_exponent(r, static_cast<int>(exp) - 16382);
  place_fraction();
  // Moves the top fraction bit from 111 to 158, leaving bit 159 free for the leading 1. The shift
  // must come before that bit is set, or the 1 would be shifted out.
  ref::lshift_significand(r, r, 47);
  r->sig[4] |= 0x80000000u;
}

// ---------------------------------------------------------------------------
// MPFR to record through a 160-bit copy and an mpz export.

void real_from_mpfr(real_value *r, mpfr_srcptr m, mpfr_rnd_t rnd) {
  const int sign = mpfr_signbit(m) ? 1 : 0;
  if (mpfr_nan_p(m)) {
    get_canonical_qnan(r, sign);
  } else if (mpfr_inf_p(m)) {
    get_inf(r, sign);
  } else if (mpfr_zero_p(m)) {
    get_zero(r, sign);
  } else {
    mpfr_t t;
    mpfr_init2(t, SIG_TOTAL_BITS);
    mpfr_set(t, m, rnd);
    // The exponent is read from the rounded copy, not from m: rounding to 160 bits can carry into
    // the next power of two. MPFR also keeps its significand in [0.5, 1), so the exponent needs no
    // adjustment.
    const long exp = mpfr_get_exp(t);
    if (exp > EXP_LIMIT) {
      get_inf(r, sign);
    } else if (exp < -EXP_LIMIT) {
      get_zero(r, sign);
    } else {
      get_zero(r, sign);
      r->cl = rvc_normal;
      set_exponent(r, static_cast<int>(exp));
      mpz_t z;
      mpz_init(z);
      // The integer has exactly 160 bits, the precision of t, so the export fills all of sig,
      // least significant word first.
      mpfr_get_z_2exp(z, t);
      mpz_abs(z, z);
      size_t count = 0;
      mpz_export(r->sig, &count, -1, sizeof(r->sig[0]), 0, 0, z);
      mpz_clear(z);
    }
    mpfr_clear(t);
  }
}

// Decimal digit text that begins with a digit and whose exponent fits a
// long: read at 160 bits by a heap-allocated MPFR value, truncated, with a
// sticky bit when inexact.  Returns as real_from_string does.
int read_decimal(real_value *r, const char *str) {
  get_zero(r, 0);
  const char *p = str;
  while (*p == '0' || *p == '.')
    p++;
  // Only zeros and points came before this character, so the text is a zero such as "0.00e5"; r is
  // already +0.
  if (!ISDIGIT(*p))
    return 0;
  const long bound = EXP_LIMIT - 4;
  mpfr_t m;
  mpfr_init2(m, SIG_TOTAL_BITS);
  const bool inexact = mpfr_strtofr(m, str, nullptr, 10, MPFR_RNDZ) != 0;
  int result = 0;
  // The text has a nonzero digit, so a zero here means underflow; r keeps the +0 set at the start.
  if (mpfr_zero_p(m) || mpfr_get_exp(m) < -bound) {
    result = -1;
  } else if (mpfr_get_exp(m) > bound) {
    get_inf(r, 0);
    result = 1;
  } else {
    ref::real_from_mpfr(r, m, MPFR_RNDZ);
    // The sticky bit records that the true value lies above the truncated one, so that a later
    // rounding to a narrower format does not take it for a tie.
    if (inexact)
      r->sig[0] |= 1;
  }
  mpfr_clear(m);
  return result;
}

// ---------------------------------------------------------------------------
// Restoring long division, one quotient bit per binary position.

unsigned long rtd_divmod(real_value *num, real_value *den) {
  int expn = exponent_of(num);
  const int expd = exponent_of(den);
  if (expn < expd)
    return 0;
  unsigned long q = 0;
  bool msb = false;
  for (;;) {
    // msb is the bit lost by the last left shift. If it was set, num is really larger than den
    // whatever the stored words say, and the wrapping subtraction gives the right difference. One
    // subtraction per position is enough, as num was below den before it was doubled.
    if (msb || ref::cmp_significands(num, den) >= 0) {
      ref::sub_significands(num, num, den, 0);
      q |= 1;
    }
    if (--expn < expd)
      break;
    q <<= 1;
    msb = ref::test_significand_bit(num, SIG_TOTAL_BITS - 1);
    ref::lshift_significand_1(num, num);
  }
  // The last subtraction was done at den's binary position, so the remainder takes that exponent
  // before it is normalized.
  set_exponent(num, expd);
  ref::normalize(num);
  return q;
}

}  // namespace ref
