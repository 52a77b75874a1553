// Reading numbers from text: the words for NaNs and infinity, hexadecimal
// floating-point text (exact, with a sticky bit) and decimal text (by
// integer arithmetic, convert-parse-short.cc for up to 19 significant
// digits and convert-parse-long.cc for more; the rest through MPFR; all
// truncated to 160 bits, with a sticky bit when inexact).
#include <mpfr.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/system.h"
#include "real/plugin/realmpfr.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/core/decimal.h"
#include "real/src/core/record.h"
#include "real/src/significand/record-pieces.h"
#include "real/src/text/text.h"

namespace {

// Top of the first hexadecimal digit's four bits.
constexpr int FIRST_HEX_DIGIT_POS = SIG_TOTAL_BITS - 4;

// MPFR results whose exponent lies outside these bounds overflow or
// underflow at once.
constexpr long DECIMAL_EXP_BOUND = EXP_LIMIT - 4;

// The hexadecimal exponent is accumulated in 64 bits and clamped here, far
// beyond any exponent the value can hold, so that no digit string, however
// long, can wrap it.
constexpr int64_t HEX_EXP_CLAMP = INT64_C(1) << 60;

void add_clamped(int64_t *exp, int64_t delta) {
  int64_t e = *exp + delta;
  if (e > HEX_EXP_CLAMP)
    e = HEX_EXP_CLAMP;
  else if (e < -HEX_EXP_CLAMP)
    e = -HEX_EXP_CLAMP;
  *exp = e;
}

bool is_hex_digit(char c) {
  return _hex_value[static_cast<unsigned char>(c)] != hex_value_none;
}

// Places digit D at bits POS to POS + 3, or folds it into the sticky bit
// once the 160 bits are full.
void place_hex_digit(real_value *r, int *pos, unsigned d) {
  if (*pos >= 0) {
    r->sig[*pos / SIG_WORD_BITS] |= static_cast<uint32_t>(d)
                                    << (*pos % SIG_WORD_BITS);
    *pos -= 4;
  } else if (d != 0) {
    r->sig[0] |= 1;
  }
}

// STR points just after "0x".  The value is 0.h1h2... (hex) * 2^exp, with
// exp counted in 64 bits and checked only once the normalising shift is
// known.
int read_hexadecimal(real_value *r, const char *str, int sign) {
  while (*str == '0')
    str++;

  int pos = FIRST_HEX_DIGIT_POS;
  int64_t exp = 0;
  for (; is_hex_digit(*str); str++) {
    place_hex_digit(r, &pos, hex_value(*str));
    add_clamped(&exp, 4);
  }

  if (*str == '.') {
    str++;
    if (pos == FIRST_HEX_DIGIT_POS) {
      for (; *str == '0'; str++)
        add_clamped(&exp, -4);
    }
    for (; is_hex_digit(*str); str++)
      place_hex_digit(r, &pos, hex_value(*str));
  }

  // A zero significand is zero whatever exponent is written.
  if (cmp_significand_0(r) == 0) {
    get_zero(r, sign);
    return 0;
  }

  if (*str == 'p' || *str == 'P') {
    bool exp_neg = false;
    str++;
    if (*str == '-') {
      exp_neg = true;
      str++;
    } else if (*str == '+') {
      str++;
    }

    int64_t d = 0;
    for (; ISDIGIT(*str); str++) {
      d = d * 10 + (*str - '0');
      if (d > EXP_LIMIT) {
        if (exp_neg) {
          get_zero(r, sign);
          return -1;
        }
        get_inf(r, sign);
        return 1;
      }
    }
    add_clamped(&exp, exp_neg ? -d : d);
  }

  // The first digit is nonzero, so its up to three leading zero bits are
  // all that normalising shifts out; apply them to the wide exponent before
  // the range check, or the 26-bit field would wrap.
  const int shift = real_clz32(r->sig[SIG_WORD_COUNT - 1]);
  exp -= shift;
  if (exp > EXP_LIMIT) {
    get_inf(r, sign);
    return 1;
  }
  if (exp < -EXP_LIMIT) {
    get_zero(r, sign);
    return -1;
  }
  r->cl = rvc_normal;
  lshift_significand(r, r, shift);
  set_exponent(r, static_cast<int>(exp));
  r->sign = sign;
  return 0;
}

// True when the decimal text has no nonzero leading digit to give MPFR:
// only zeros (and a point), or no digit at all.
bool decimal_significand_zero_p(const char *cstr) {
  while (*cstr == '0')
    cstr++;
  if (*cstr == '.') {
    cstr++;
    while (*cstr == '0')
      cstr++;
  }
  return !ISDIGIT(*cstr);
}

// ISDIGIT without the table load, for the scans over whole digit strings.
inline bool decimal_digit_p(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

// The end of the run of decimal digits at S, a run that stops at END (the
// end of the string) at the latest: eight characters at a time while all
// eight are digits, then one at a time.
const char *skip_digits(const char *s, const char *end) {
  while (end - s >= 8) {
    uint64_t w;
    std::memcpy(&w, s, sizeof w);
    // Every byte is 0x30 to 0x39: its high half is 3, and adding 6 leaves
    // it 3.
    const uint64_t high = 0xf0f0f0f0f0f0f0f0u;
    if ((w & high) != 0x3030303030303030u ||
        ((w + 0x0606060606060606u) & high) != 0x3030303030303030u)
      break;
    s += 8;
  }
  while (decimal_digit_p(*s))
    s++;
  return s;
}

// The sign of a written decimal exponent too long for a long (more than 18
// significant digits) in text scanned up to REST: 1 for a positive one, -1
// for a negative one, 0 when the exponent is shorter or absent.  MPFR
// saturates such an exponent and can then wrap it while it accounts for
// leading fraction zeros, reading .01e-99999999999999999999 as its largest
// number; no text that fits in memory has enough digits to bring such an
// exponent back into range.
int huge_decimal_exponent(const decimal_text_rest &rest) {
  const char *s = skip_digits(rest.at, rest.end);
  if (!rest.in_fraction && *s == '.')
    s = skip_digits(s + 1, rest.end);
  if (*s != 'e' && *s != 'E' && *s != '@')
    return 0;
  s++;
  int exp_sign = 1;
  if (*s == '-' || *s == '+')
    exp_sign = *s++ == '-' ? -1 : 1;
  while (*s == '0')
    s++;
  size_t n = 0;
  while (decimal_digit_p(s[n]))
    n++;
  return n > 18 ? exp_sign : 0;
}

// The 160 bits of a number MPFR holds at 160 bits in LIMBS (left-aligned,
// most significant limb last, the bits below the precision zero), with the
// sticky bit for an inexact reading.
sig160 significand_of_limbs(const mp_limb_t *limbs, bool inexact) {
#if GMP_NUMB_BITS == 64
  return {limbs[0] >> 32 | limbs[1] << 32 | inexact,
          limbs[1] >> 32 | limbs[2] << 32, limbs[2] >> 32};
#else
  return {uint64_t{limbs[1]} << 32 | limbs[0] | inexact,
          uint64_t{limbs[3]} << 32 | limbs[2], limbs[4]};
#endif
}

}  // namespace

int real_from_decimal_text(real_value *r, const char *str, int sign) {
  if (decimal_significand_zero_p(str)) {
    get_zero(r, sign);
    return 0;
  }
  return real_from_long_decimal_text(r, str, sign,
                                     {str, str + std::strlen(str), false});
}

int real_from_long_decimal_text(real_value *r, const char *str, int sign,
                                const decimal_text_rest &rest) {
  const int huge = huge_decimal_exponent(rest);
  if (huge < 0) {
    get_zero(r, sign);
    return -1;
  }
  if (huge > 0) {
    get_inf(r, sign);
    return 1;
  }

  // The number lives in limbs on the stack (MPFR's custom interface): it
  // is never resized, and mpfr_clear must not be called on it.  The range
  // is MPFR's default, not whatever the calling thread had set.
  const mpfr_range_scope range;
  mp_limb_t limbs[(SIG_TOTAL_BITS + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS];
  mpfr_t m;
  mpfr_custom_init(limbs, SIG_TOTAL_BITS);
  mpfr_custom_init_set(m, MPFR_ZERO_KIND, 0, SIG_TOTAL_BITS, limbs);
  const bool inexact = mpfr_strtofr(m, str, nullptr, 10, MPFR_RNDZ) != 0;
  // The text begins with a digit, and truncation never rounds to infinity.
  if (mpfr_nan_p(m) || mpfr_inf_p(m))
    real_unreachable();
  if (mpfr_zero_p(m) || mpfr_get_exp(m) < -DECIMAL_EXP_BOUND) {
    get_zero(r, sign);
    return -1;
  }
  if (mpfr_get_exp(m) > DECIMAL_EXP_BOUND) {
    get_inf(r, sign);
    return 1;
  }
  // The sticky bit records the digits that did not fit in 160 bits.
  store_normal(r, sign, static_cast<int>(mpfr_get_exp(m)),
               significand_of_limbs(limbs, inexact));
  return 0;
}

namespace {

// Most text is short or of up to 76 digits: the integer readers serve
// it.  Text the short reader turned away for its length goes to the long
// one; what both turn away to the exact prefix reader, and to MPFR (from
// where the short one stopped) only past that reader's exponents.
int read_decimal(real_value *r, const char *str, int sign) {
  decimal_text_rest rest;
  if (real_from_short_decimal(r, str, sign, &rest))
    return 0;
  if (rest.at && real_from_long_decimal(r, sign, rest))
    return 0;
  if (real_from_decimal_prefix(
          r, str, sign, rest.at ? rest.end : str + std::strlen(str), &rest))
    return 0;
  if (rest.at)
    return real_from_long_decimal_text(r, str, sign, rest);
  return real_from_decimal_text(r, str, sign);
}

}  // namespace

int real_from_string(real_value *r, const char *str) {
  get_zero(r, 0);

  int sign = 0;
  if (*str == '-') {
    sign = 1;
    str++;
  } else if (*str == '+') {
    str++;
  }

  // The words are matched on a prefix; whatever follows them is ignored.
  // Numbers begin with a digit or a point, so they skip the comparisons.
  if (!ISDIGIT(*str) && *str != '.') {
    if (std::strncmp(str, "QNaN", 4) == 0) {
      get_canonical_qnan(r, sign);
      return 0;
    }
    if (std::strncmp(str, "SNaN", 4) == 0) {
      get_canonical_snan(r, sign);
      return 0;
    }
    if (std::strncmp(str, "Inf", 3) == 0) {
      get_inf(r, sign);
      return 0;
    }
  }

  if (str[0] == '0' && (str[1] == 'x' || str[1] == 'X'))
    return read_hexadecimal(r, str + 2, sign);
  return read_decimal(r, str, sign);
}

namespace {

constexpr long UNBOUNDED_EXP_CLAMP = 4L * EXP_LIMIT;

long clamped_exponent(long long e) {
  return e > UNBOUNDED_EXP_CLAMP    ? UNBOUNDED_EXP_CLAMP
         : e < -UNBOUNDED_EXP_CLAMP ? -UNBOUNDED_EXP_CLAMP
                                    : static_cast<long>(e);
}

// real_from_number_text_unbounded for hexadecimal digits STR (after "0x"):
// the digits read at exponent 0 by the module's reader, and the written
// exponent added to what they give.
long hexadecimal_unbounded(real_value *r, const char *str) {
  const char *mark = str;
  while (*mark && *mark != 'p' && *mark != 'P')
    mark++;
  long long written = 0;
  if (*mark) {
    const char *e = mark + 1;
    const bool negative = *e == '-';
    e += *e == '-' || *e == '+';
    for (; ISDIGIT(*e) && written <= UNBOUNDED_EXP_CLAMP; e++)
      written = written * 10 + (*e - '0');
    if (negative)
      written = -written;
  }
  const std::string digits = "0x" + std::string(str, mark) + "p0";
  real_from_string(r, digits.c_str());
  const long exp = exponent_of(r);
  set_exponent(r, 0);
  return clamped_exponent(exp + written);
}

// real_from_number_text_unbounded for decimal text: MPFR's reading toward
// zero at 160 bits in its widest exponent range, the sticky bit for an
// inexact one.  A written exponent of more than 18 digits puts the value
// past the clamp at once.
long decimal_unbounded(real_value *r, const char *str) {
  const int huge = huge_decimal_exponent({str, str + std::strlen(str), false});
  if (huge != 0) {
    store_normal(r, 0, 0, {0, 0, SIG_TOP_WORD_MSB});
    return huge * UNBOUNDED_EXP_CLAMP;
  }
  const mpfr_range_scope range(mpfr_get_emin_min(), mpfr_get_emax_max());
  mp_limb_t limbs[(SIG_TOTAL_BITS + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS];
  mpfr_t m;
  mpfr_custom_init(limbs, SIG_TOTAL_BITS);
  mpfr_custom_init_set(m, MPFR_ZERO_KIND, 0, SIG_TOTAL_BITS, limbs);
  const bool inexact = mpfr_strtofr(m, str, nullptr, 10, MPFR_RNDZ) != 0;
  if (!mpfr_regular_p(m))
    real_unreachable();
  store_normal(r, 0, 0, significand_of_limbs(limbs, inexact));
  return clamped_exponent(mpfr_get_exp(m));
}

}  // namespace

long real_from_number_text_unbounded(real_value *r, const char *str) {
  if (str[0] == '0' && (str[1] == 'x' || str[1] == 'X'))
    return hexadecimal_unbounded(r, str + 2);
  return decimal_unbounded(r, str);
}

real_value real_from_string2(const char *s, machine_mode mode) {
  real_value r;
  real_from_string(&r, s);
  if (mode != VOIDmode)
    real_convert(&r, mode, &r);
  return r;
}

void real_from_string3(real_value *r, const char *s, machine_mode mode) {
  if (decimal_float_mode_p(mode))
    decimal_real_from_string(r, s);
  else
    real_from_string(r, s);
  if (mode != VOIDmode)
    real_convert(r, mode, r);
}
