// Hexadecimal text in the decimal formats: the text is read exactly as a
// binary number M * 2^E and handed to the decimal text reader as the exact
// decimal text of that number, so that the value is rounded once, to
// whichever decimal format takes it.
#include <gmp.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "decimal/dfp-bid.h"
#include "host/system.h"
#include "real/plugin/dfp.h"

namespace {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Beyond this many bits either side of 1 every value overflows or
// underflows every decimal format: decimal128 spans 10^-6176 to 10^6145,
// less than 2^20520 either way.
constexpr long FAR_BITS = 21000;

}  // namespace

void decimal_read_hexadecimal(real_value *r, bool sign, const char *s) {
  // The digits before and after the point as one integer M, and E.
  std::string digits;
  long exp = 0;
  for (; hex_digit_value(*s) >= 0; s++)
    digits += *s;
  if (*s == '.') {
    for (s++; hex_digit_value(*s) >= 0; s++) {
      digits += *s;
      exp -= 4;
    }
  }
  if (*s == 'p' || *s == 'P') {
    const bool neg = s[1] == '-';
    s += s[1] == '-' || s[1] == '+' ? 2 : 1;
    long e = 0;
    // Exponents this large only overflow or underflow; capping keeps the
    // sums in range.
    for (; ISDIGIT(*s); s++)
      if (e < 100000000)
        e = e * 10 + (*s - '0');
    exp += neg ? -e : e;
  }

  std::string text = sign ? "-" : "";
  mpz_t m;
  mpz_init(m);
  if (!digits.empty())
    mpz_set_str(m, digits.c_str(), 16);
  if (mpz_sgn(m) == 0) {
    text += "0";
  } else {
    // Trailing zero bits move to the exponent, so that the size of M and
    // E tell the magnitude.
    const unsigned long tz = mpz_scan1(m, 0);
    mpz_tdiv_q_2exp(m, m, tz);
    exp += static_cast<long>(tz);
    const long top = static_cast<long>(mpz_sizeinbase(m, 2)) + exp;
    if (top > FAR_BITS) {
      text += "1E100000";
    } else if (top < -FAR_BITS) {
      text += "1E-100000";
    } else {
      long exp10;
      text += dyadic_decimal_digits(m, exp, &exp10);
      text += "E" + std::to_string(exp10);
    }
  }
  mpz_clear(m);
  decimal_real_from_string(r, text.c_str());
}
