// Decimal scientific text of values, digit by digit by exact long division.
#include <cstdio>
#include <cstring>

#include "host/dfp.h"
#include "real/real-internal.h"

namespace {

// SIG_TOTAL_BITS * log10(2): the most significant digits a value can carry.
constexpr size_t MAX_DECIMAL_DIGITS = 48;

constexpr double LOG10_2 = 0.30102999566398120;

// Powers 10^(2^m) above 10^32 never divide a 160-bit integer, and from
// m = 24 the cached power is infinity, which every value would seem to
// divide.
constexpr int MAX_STRIP_POWER = 5;

int floor_log2(unsigned long long x) {
  int n = -1;
  while (x) {
    x >>= 1;
    n++;
  }
  return n;
}

// The index of the first power 10^(2^m) that the greedy search over a
// binary exponent of about K decimal digits tries.
int first_power_index(int k) { return k == 0 ? 0 : floor_log2(k) + 1; }

size_t decimal_digit_count(int n) {
  unsigned long long mag =
      n < 0 ? 0ull - static_cast<unsigned long long>(n) : n;
  size_t count = 0;
  while (mag) {
    mag /= 10;
    count++;
  }
  return count;
}

// Divides out the decimal zeros of the integer held in the significand of R
// (R above one), adding their number to *DEC_EXP.
void strip_decimal_zeros(real_value *r, size_t max_digits, int *dec_exp) {
  real_value u = *r;
  set_exponent(&u, SIG_TOTAL_BITS - 1);
  int m = floor_log2(max_digits);
  if (m > MAX_STRIP_POWER)
    m = MAX_STRIP_POWER;
  for (; m >= 0; m--) {
    real_value t, v;
    do_divide(&t, &u, ten_to_ptwo(m));
    do_fix_trunc(&v, &t);
    if (cmp_significands(&v, &t) == 0) {
      u = t;
      *dec_exp += 1 << m;
    }
  }
  set_exponent(&u, exponent_of(&u) + exponent_of(r) - (SIG_TOTAL_BITS - 1));
  *r = u;
}

}  // namespace

void real_to_decimal_for_mode(char *str, const real_value *r_orig,
                              size_t buf_size, size_t digits,
                              int crop_trailing_zeros, machine_mode mode) {
  const real_format *fmt = nullptr;
  if (mode != VOIDmode) {
    fmt = real_mode_format(mode);
    real_assert(fmt);
  }

  real_value r = *r_orig;
  switch (r.cl) {
    case rvc_zero:
      if (!put_fixed_text(str, buf_size, r.sign ? "-0.0" : "0.0"))
        real_unreachable();
      return;
    case rvc_normal:
      break;
    case rvc_inf:
      if (!put_fixed_text(str, buf_size, r.sign ? "-Inf" : "+Inf"))
        real_unreachable();
      return;
    case rvc_nan: {
      char text[8];
      std::snprintf(text, sizeof text, "%c%cNaN", r.sign ? '-' : '+',
                    r.signalling ? 'S' : 'Q');
      if (!put_fixed_text(str, buf_size, text))
        real_unreachable();
      return;
    }
    default:
      real_unreachable();
  }

  if (r.decimal) {
    decimal_real_to_decimal(str, &r, buf_size, digits, crop_trailing_zeros);
    return;
  }

  if (digits == 0 || digits > MAX_DECIMAL_DIGITS)
    digits = MAX_DECIMAL_DIGITS;

  // The sign, the point, "e", the exponent's sign and the terminator take 5;
  // the exponent's digits may be one more than the estimate's.
  int dec_exp = static_cast<int>(exponent_of(&r) * LOG10_2);
  size_t ndig = 1 + decimal_digit_count(dec_exp);
  // A buffer without room for one digit cannot hold a number at all.
  if (buf_size < 6 + ndig)
    real_unreachable();
  size_t max_digits = buf_size - 5 - ndig;
  if (digits > max_digits)
    digits = max_digits;

  const real_value *one = real_digit(1);
  const real_value *ten = ten_to_ptwo(0);
  int sign = r.sign;
  r.sign = 0;
  dec_exp = 0;
  real_value pten = *one;
  int cmp_one = do_compare(&r, one, 0);

  if (cmp_one > 0) {
    strip_decimal_zeros(&r, max_digits, &dec_exp);
    if (exponent_of(&r) > 0) {
      // Find the largest power of ten not above R; R itself stays undivided.
      real_value u = r;
      int k = static_cast<int>(exponent_of(&r) * LOG10_2);
      for (int m = first_power_index(k); m >= 0; m--) {
        const real_value *ptentwo = ten_to_ptwo(m);
        if (do_compare(&u, ptentwo, 0) >= 0) {
          do_divide(&u, &u, ptentwo);
          do_multiply(&pten, &pten, ptentwo);
          dec_exp += 1 << m;
        }
      }
    } else {
      cmp_one = -1;
    }
  }

  if (cmp_one < 0) {
    // Bring in leading zeros while the product by ten stays exact and below
    // one; a product that is no longer normal ends the walk too.
    real_value v = r;
    for (;;) {
      if (v.sig[0] & 7u)
        break;
      real_value u;
      do_multiply(&u, &v, ten);
      if (u.cl != rvc_normal || exponent_of(&u) > 0)
        break;
      v = u;
      dec_exp--;
    }
    r = v;

    int k = static_cast<int>(-exponent_of(&r) * LOG10_2);
    for (int m = first_power_index(k); m >= 0; m--) {
      const real_value *ptentwo = ten_to_ptwo(m);
      const real_value *ptenmtwo = ten_to_mptwo(m);
      if (do_compare(&v, ptenmtwo, 0) <= 0) {
        do_multiply(&v, &v, ptentwo);
        do_multiply(&pten, &pten, ptentwo);
        dec_exp -= 1 << m;
      }
    }
    do_divide(&pten, one, &pten);
  }

  char *p = str;
  if (sign)
    *p++ = '-';
  char *first = p;
  p = first + 1;  // the first digit moves here when the point goes in

  unsigned long digit = rtd_divmod(&r, &pten);
  if (digit == 0 && cmp_significand_0(&r)) {
    do_multiply(&r, &r, ten);
    digit = rtd_divmod(&r, &pten);
    dec_exp--;
    if (digit == 0) {
      // A value within the powers' rounding error below a power of ten
      // (1e-123 read exactly, say): the search for the power stopped one
      // short, so ten times the value is still just below it.  One more
      // step gives the leading nine, and the rounding of the last digit
      // carries the text back up to the power.
      do_multiply(&r, &r, ten);
      digit = rtd_divmod(&r, &pten);
      dec_exp--;
      if (digit == 0)
        real_unreachable();
    }
  }
  if (digit == 10) {
    // The power of ten was one too small.
    *p++ = '1';
    digits--;
    if (digits) {
      *p++ = '0';
      digits--;
    }
    dec_exp++;
  } else if (digit > 10) {
    real_unreachable();
  } else {
    *p++ = static_cast<char>('0' + digit);
    digits--;
  }

  while (digits) {
    digits--;
    do_multiply(&r, &r, ten);
    digit = rtd_divmod(&r, &pten);
    *p++ = static_cast<char>('0' + digit);
  }
  char *last = p;

  // One more digit and the remainder decide the rounding.
  do_multiply(&r, &r, ten);
  digit = rtd_divmod(&r, &pten);
  bool tail = cmp_significand_0(&r) != 0;
  bool round_up;
  if (fmt && fmt->round_towards_zero) {
    // Any nonzero tail rounds the magnitude up.
    if (tail)
      digit++;
    round_up = digit > 0;
  } else {
    // Ties round to even.
    if (digit == 5 && (tail || ((last[-1] - '0') & 1)))
      digit++;
    round_up = digit > 5;
  }

  if (round_up) {
    char *q = last;
    for (;;) {
      --q;
      if (q == first) {
        // Every digit was a nine: 9.99 becomes 1.00 one decade up.
        first[1] = '1';
        dec_exp++;
        break;
      }
      if (*q != '9') {
        ++*q;
        break;
      }
      *q = '0';
    }
  }

  first[0] = first[1];
  first[1] = '.';

  if (crop_trailing_zeros)
    while (last > first + 3 && last[-1] == '0')
      last--;

  char exp_text[16];
  std::snprintf(exp_text, sizeof exp_text, "e%+d", dec_exp);
  size_t exp_len = std::strlen(exp_text);
  // The reserve of the buffer bound covers the exponent.
  if (static_cast<size_t>(last - str) + exp_len + 1 > buf_size)
    real_unreachable();
  std::memcpy(last, exp_text, exp_len + 1);
}

void real_to_decimal(char *str, const real_value *r_orig, size_t buf_size,
                     size_t digits, int crop_trailing_zeros) {
  real_to_decimal_for_mode(str, r_orig, buf_size, digits, crop_trailing_zeros,
                           VOIDmode);
}
