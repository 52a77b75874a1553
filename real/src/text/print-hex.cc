// Hexadecimal text of values and of the largest finite value of a format.
#include <cstdio>
#include <cstring>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/text/text.h"

namespace {

// All 160 significand bits, four to a digit.
constexpr size_t HEX_SIG_DIGITS = SIG_TOTAL_BITS / 4;

// Hexadecimal digit I of the significand, counted from the most significant
// end: word 4 first, and within each word the nibble at bits 28-31 first.
char significand_hex_digit(const real_value *r, size_t i) {
  static const char digits[] = "0123456789abcdef";
  const size_t per_word = SIG_WORD_BITS / 4;
  uint32_t w = r->sig[SIG_WORD_COUNT - 1 - i / per_word];
  unsigned shift =
      static_cast<unsigned>(SIG_WORD_BITS - 4 - 4 * (i % per_word));
  return digits[(w >> shift) & 0xfu];
}

}  // namespace

bool put_fixed_text(char *str, size_t buf_size, const char *text) {
  size_t n = std::strlen(text) + 1;
  if (n > buf_size)
    return false;
  std::memcpy(str, text, n);
  return true;
}

void real_to_hexadecimal(char *str, const real_value *r, size_t buf_size,
                         size_t digits, int crop_trailing_zeros) {
  int exp;
  switch (r->cl) {
    case rvc_zero:
      exp = 0;
      break;
    case rvc_normal:
      exp = exponent_of(r);
      break;
    case rvc_inf:
      if (!put_fixed_text(str, buf_size, r->sign ? "-Inf" : "+Inf"))
        real_unreachable();
      return;
    case rvc_nan: {
      char text[8];
      std::snprintf(text, sizeof text, "%c%cNaN", r->sign ? '-' : '+',
                    r->signalling ? 'S' : 'Q');
      if (!put_fixed_text(str, buf_size, text))
        real_unreachable();
      return;
    }
    default:
      real_unreachable();
  }

  if (r->decimal) {
    if (!put_fixed_text(str, buf_size, "N/A"))
      real_unreachable();
    return;
  }

  // The significand holds 40 digits; more would read past it.
  if (digits == 0 || digits > HEX_SIG_DIGITS)
    digits = HEX_SIG_DIGITS;

  char exp_text[16];
  std::snprintf(exp_text, sizeof exp_text, "p%+d", exp);
  size_t exp_len = std::strlen(exp_text);

  // Sign, "0x0.", the exponent and the terminator must fit with at least one
  // digit: a text without digits would not read back as a number.
  size_t sign = r->sign ? 1 : 0;
  size_t fixed = exp_len + sign + 5;
  if (buf_size < fixed + 1)
    real_unreachable();
  size_t max_digits = buf_size - fixed;
  if (digits > max_digits)
    digits = max_digits;

  char *p = str;
  if (sign)
    *p++ = '-';
  std::memcpy(p, "0x0.", 4);
  p += 4;
  char *first = p;
  for (size_t i = 0; i < digits; i++)
    *p++ = significand_hex_digit(r, i);

  if (crop_trailing_zeros)
    while (p > first + 1 && p[-1] == '0')
      p--;

  std::memcpy(p, exp_text, exp_len + 1);
}

void get_max_float(const real_format *fmt, char *buf, size_t len) {
  // "0x0.", at most 40 digits, "p" and a 26-bit exponent fit easily.
  char text[64];
  char *p = text;
  std::memcpy(p, "0x0.", 4);
  p += 4;

  int n = fmt->p;
  if (n < 1 || n > SIG_TOTAL_BITS)
    real_unreachable();
  int i = 0;
  for (; i + 3 < n; i += 4)
    *p++ = 'f';
  // The last digit has only its n - i leading bits set.
  if (i < n)
    *p++ = "08ce"[n - i];

  std::snprintf(p, sizeof text - static_cast<size_t>(p - text), "p%d",
                fmt->emax);

  // Double-double: the low part stays below half an ulp of the high part, so
  // the bit after the first PNAN bits is clear.
  if (fmt->pnan < fmt->p)
    text[4 + fmt->pnan / 4] = "7bde"[fmt->pnan % 4];
  // A format whose all-ones significand at emax is its NaN stops one unit
  // below it: the last digit loses its lowest set bit.
  if (fmt->max_sig_gap != 0) {
    real_assert(fmt->max_sig_gap == 1 && fmt->pnan == fmt->p);
    char &last = text[4 + (n - 1) / 4];
    last = "0123456789abcdef"[(last >= 'a' ? last - 'a' + 10 : last - '0') -
                              (8 >> ((n - 1) % 4))];
  }

  size_t text_len = std::strlen(text);
  if (text_len >= len)
    real_unreachable();
  std::memcpy(buf, text, text_len + 1);
}
