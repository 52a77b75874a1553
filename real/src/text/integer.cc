// Conversions between values and the compiler's wide integers.
#include <cstring>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/decimal.h"
#include "real/src/core/record.h"
#include "real/src/text/text.h"

namespace {

constexpr int W = SIG_WORD_COUNT;

// Precision of the working copy: every integer's magnitude, the most
// negative one's included, fits without loss.
constexpr unsigned int maxbitlen = WIDE_INT_MAX_PRECISION;

// Most significant bits of an integer that are kept: the largest multiple of
// 64 not above the 160 bits of the significand.
constexpr unsigned int realmax =
    SIG_TOTAL_BITS / HOST_BITS_PER_WIDE_INT * HOST_BITS_PER_WIDE_INT;

// Text room offered to decimal_integer_string; one more byte is kept spare.
constexpr size_t decimal_text_size = 255;

// Rebuilds the binary integer value *R as a decimal value, through its
// decimal text.
void decimal_from_integer(real_value *r) {
  char str[decimal_text_size + 1];
  decimal_integer_string(str, r, decimal_text_size);
  decimal_real_from_string(r, str);
}

// The integer of PRECISION bits with only the sign bit set: the most
// negative signed value.
wide_int most_negative(int precision) {
  const unsigned int prec = static_cast<unsigned int>(precision);
  wide_int r;
  r.set_len(wi::shifted_mask(r.write_val(), prec - 1, 1, false, prec), prec);
  return r;
}

wide_int saturated(const real_value *r, bool *fail, int precision) {
  *fail = true;
  const wide_int low = most_negative(precision);
  return r->sign ? low : wi::bit_not(low);
}

}  // namespace

void real_from_integer(real_value *r, machine_mode mode,
                       const wide_int_ref &val_in, signop sgn) {
  if (wi::zero_p(val_in)) {
    get_zero(r, 0);
  } else {
    const unsigned int precision = val_in.get_precision();

    std::memset(r, 0, sizeof(*r));
    r->cl = rvc_normal;
    r->sign = wi::neg_p(val_in, sgn);

    // VAL holds the magnitude.
    wide_int val = wide_int::from(val_in, maxbitlen, sgn);
    if (r->sign)
      val = wi::neg(val);

    // A number of bits, one spare beyond the precision, so that the
    // magnitude of the most negative value fits.
    unsigned int len = (precision + HOST_BITS_PER_WIDE_INT) /
                       HOST_BITS_PER_WIDE_INT * HOST_BITS_PER_WIDE_INT;
    int e = 0;
    if (len > realmax) {
      // Only the top REALMAX bits are kept; the rest are dropped without
      // rounding, and no sticky bit records them.
      const int cnt_l_z = wi::clz(val);
      const int significant = static_cast<int>(maxbitlen) - cnt_l_z;
      if (significant > static_cast<int>(realmax)) {
        e = significant - static_cast<int>(realmax);
        val = wi::lrshift(val, static_cast<unsigned int>(e));
      }
      len = realmax;
    }
    val = wide_int::from(val, len, sgn);
    set_exponent(r, static_cast<int>(len) + e);

    // The blocks go into the significand from the top down.
    int j = W - 1;
    for (int i = static_cast<int>(len / HOST_BITS_PER_WIDE_INT) - 1;
         i >= 0 && j >= 0; i--) {
      const uint64_t block = static_cast<uint64_t>(val.elt(i));
      r->sig[j--] = static_cast<uint32_t>(block >> 32);
      if (j >= 0)
        r->sig[j--] = static_cast<uint32_t>(block);
    }

    normalize(r);
  }

  // The class lookup is bounded: any mode number may arrive here.
  if (decimal_float_mode_p(mode))
    decimal_from_integer(r);
  else if (mode != VOIDmode)
    real_convert(r, mode, r);
}

void decimal_integer_string(char *str, const real_value *r_orig,
                            size_t buf_size) {
  if (r_orig->cl == rvc_zero) {
    std::strcpy(str, "0.");
    return;
  }

  real_value r = *r_orig;
  const bool negative = r.sign;
  r.sign = 0;

  // The estimate may be one too high; the first digit is then 0.
  const double log10_2 = 0.30102999566398120;
  const int dec_exp = static_cast<int>(exponent_of(&r) * log10_2);
  real_assert(static_cast<long>(dec_exp) + 3 < static_cast<long>(buf_size));

  real_value pten = *real_digit(1);
  times_pten(&pten, dec_exp);

  char *p = str;
  if (negative)
    *p++ = '-';

  const unsigned long first = rtd_divmod(&r, &pten);
  real_assert(first <= 9);
  *p++ = static_cast<char>('0' + first);

  for (int i = 0; i < dec_exp; i++) {
    times_pten(&r, 1);
    const unsigned long digit = rtd_divmod(&r, &pten);
    *p++ = static_cast<char>('0' + digit);
  }
  *p++ = '.';
  *p = '\0';
}

int64_t real_to_integer(const real_value *r) {
  switch (r->cl) {
    case rvc_zero:
      return 0;

    case rvc_inf:
    case rvc_nan:
      return r->sign ? INT64_MIN : INT64_MAX;

    case rvc_normal: {
      if (r->decimal)
        return decimal_real_to_integer(r);

      const int exp = exponent_of(r);
      if (exp <= 0)
        return 0;
      // Only a magnitude beyond 64 unsigned bits saturates; one from 2^63
      // up keeps its bit pattern.
      if (exp > 64)
        return r->sign ? INT64_MIN : INT64_MAX;

      uint64_t i = (static_cast<uint64_t>(r->sig[W - 1]) << 32) | r->sig[W - 2];
      i >>= 64 - exp;
      if (r->sign)
        i = 0 - i;
      return static_cast<int64_t>(i);
    }

    default:
      real_unreachable();
  }
}

wide_int real_to_integer(const real_value *r, bool *fail, int precision) {
  // The result has at most nine blocks, and a precision of 0 has no sign
  // bit to saturate at.
  real_assert(precision >= 1 &&
              precision <= static_cast<int>(WIDE_INT_MAX_PRECISION));

  switch (r->cl) {
    case rvc_zero:
      return wi::shwi(0, static_cast<unsigned int>(precision));

    case rvc_inf:
    case rvc_nan:
      return saturated(r, fail, precision);

    case rvc_normal: {
      if (r->decimal)
        return decimal_real_to_integer(r, fail, precision);

      const int exp = exponent_of(r);
      if (exp <= 0)
        return wi::shwi(0, static_cast<unsigned int>(precision));
      if (exp > precision)
        return saturated(r, fail, precision);

      // The significand aligned with the top of W bits.
      const int words = (precision + 63) / 64;
      const unsigned int w = 64 * static_cast<unsigned int>(words);
      HOST_WIDE_INT val[WIDE_INT_MAX_ELTS];
      for (int i = 0; i < words; i++) {
        const int j = W - 2 * words + 2 * i;
        const uint64_t lo = j >= 0 ? r->sig[j] : 0;
        const uint64_t hi = j + 1 >= 0 ? r->sig[j + 1] : 0;
        val[i] = static_cast<HOST_WIDE_INT>((hi << 32) | lo);
      }

      wide_int result = wide_int::from_array(val, words, w);
      result = wi::lrshift(result, w - static_cast<unsigned int>(exp));
      result = wide_int::from(result, static_cast<unsigned int>(precision),
                              UNSIGNED);
      if (r->sign)
        result = wi::neg(result);
      return result;
    }

    default:
      real_unreachable();
  }
}
