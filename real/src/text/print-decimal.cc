// Decimal scientific text of values, digit by digit by exact long division,
// and by scaling in 256-bit arithmetic where the long division would leave
// the exponent range.  Values of up to 64 significant bits printed to at
// most 19 digits take a fast path through one 64 x 128-bit product whenever
// it can show that its digits are the long division's.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/core/decimal.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"
#include "real/src/significand/limbs.h"
#include "real/src/text/text.h"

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

// The digits of a value, written from FIRST + 1 on (FIRST itself is kept for
// the first digit when the point goes in), and what the rounding of the last
// one needs.
struct digit_run {
  char *first;
  char *last;          // one past the last digit written
  int dec_exp;         // the decimal exponent of the first digit
  unsigned long next;  // the digit after the last one
  bool tail;           // something nonzero follows NEXT
};

// DIGITS digits of the positive value R by exact long division by one power
// of ten: the printer's path for every value the long division keeps in the
// exponent range.  MAX_DIGITS bounds the stripping of decimal zeros.
digit_run long_division_digits(real_value r, size_t digits, size_t max_digits,
                               char *first) {
  const real_value *one = real_digit(1);
  const real_value *ten = ten_to_ptwo(0);
  int dec_exp = 0;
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

  char *p = first + 1;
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

  // One more digit and the remainder decide the rounding.
  do_multiply(&r, &r, ten);
  digit = rtd_divmod(&r, &pten);
  return {first, p, dec_exp, digit, cmp_significand_0(&r) != 0};
}

// Near the ends of the exponent range the long division leaves the range:
// at the bottom the low bits of its remainders and the partial products of
// its steps by ten fall below it, and one over the power of ten may too
// (values within about 143 binary orders of magnitude of the smallest lose
// accuracy, the lowest two print a wrong leading digit after seconds of
// work); at the top ten times a remainder may overflow.  Twice the width of
// a significand, and four binary orders, keep clear of both.
bool long_division_leaves_range(const real_value *r) {
  const int e = exponent_of(r);
  return e < -EXP_LIMIT + 2 * SIG_TOTAL_BITS || e > EXP_LIMIT - 4;
}

// A positive number M * 2^E held to 256 bits, the top bit of M set; limb 3
// of M is the most significant.  The exponent has room for every power of
// ten the printer needs.
struct wide_number {
  uint64_t m[4];
  long e;
};

// A * B truncated to 256 bits: too small by less than 2^-255 of itself.
wide_number wide_multiply(const wide_number &a, const wide_number &b) {
  uint64_t p[8];
  limbs_multiply<4>(a.m, 4, b.m, p);
  wide_number r;
  r.e = a.e + b.e + 256;
  if (!(p[7] >> 63)) {
    for (int i = 7; i > 0; i--)
      p[i] = p[i] << 1 | p[i - 1] >> 63;
    p[0] <<= 1;
    r.e--;
  }
  for (int i = 0; i < 4; i++)
    r.m[i] = p[i + 4];
  return r;
}

// BASE^N by squaring.  Each product loses less than 2^-255 of itself, so
// for the N below 2^25 that the printer asks for, with ten (exact) or a
// tenth (within 2^-257) as BASE, the power is off by less than 2^-226 of
// itself.
wide_number wide_power(wide_number base, unsigned long n) {
  wide_number r = {{0, 0, 0, uint64_t{1} << 63}, -255};
  for (; n != 0; n >>= 1) {
    if (n & 1)
      r = wide_multiply(r, base);
    if (n > 1)
      base = wide_multiply(base, base);
  }
  return r;
}

// R times 10^-D (D is never 0 here).
wide_number scaled_by_power_of_ten(const real_value *r, long d) {
  const wide_number ten = {{0, 0, 0, uint64_t{10} << 60}, -252};
  const uint64_t c = 0xccccccccccccccccull;
  const wide_number tenth = {{c + 1, c, c, c}, -259};
  // The 160 significand bits at the top of M.
  const wide_number x = {
      {0, uint64_t{r->sig[0]} << 32, uint64_t{r->sig[2]} << 32 | r->sig[1],
       uint64_t{r->sig[4]} << 32 | r->sig[3]},
      static_cast<long>(exponent_of(r)) - 256};
  return wide_multiply(x, d > 0 ? wide_power(tenth, d) : wide_power(ten, -d));
}

// The next decimal digit of the 256-bit fraction F, which keeps what
// remains after it.
unsigned long next_fraction_digit(uint64_t *f) {
  uint64_t carry = 0;
  for (int i = 0; i < 4; i++) {
    const u128 t = static_cast<u128>(f[i]) * 10 + carry;
    f[i] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
  return static_cast<unsigned long>(carry);
}

// DIGITS digits of the positive value R from R / 10^D in 256-bit arithmetic,
// for the values the long division cannot print.  The quotient is off by
// less than 2^-225 of itself, so the digits are those of a number within
// 10^-67 of R relative to R (none of these values is a tie or a short
// decimal, so only that close to a tie can the last digit differ from the
// correctly rounded one).
digit_run scaled_digits(const real_value *r, size_t digits, char *first) {
  // R lies in [2^(e - 1), 2^e): the estimate is the decimal exponent or
  // one below it, and the loop settles it.
  long d = static_cast<long>(std::floor((exponent_of(r) - 1) * LOG10_2));
  wide_number x;
  unsigned long lead;
  for (;;) {
    x = scaled_by_power_of_ten(r, d);
    // X < 1 when its exponent is below -255, X >= 16 from -251 up.
    if (x.e <= -256) {
      d--;
      continue;
    }
    if (x.e >= -251) {
      d++;
      continue;
    }
    lead = static_cast<unsigned long>(x.m[3] >> (-x.e - 192));
    if (lead == 0)
      d--;
    else if (lead >= 10)
      d++;
    else
      break;
  }

  // The fraction of X, its first bit at the top of F.
  const unsigned shift = static_cast<unsigned>(256 + x.e);  // 1 to 4
  uint64_t f[4];
  for (int i = 3; i > 0; i--)
    f[i] = x.m[i] << shift | x.m[i - 1] >> (64 - shift);
  f[0] = x.m[0] << shift;

  char *p = first + 1;
  *p++ = static_cast<char>('0' + lead);
  while (--digits)
    *p++ = static_cast<char>('0' + next_fraction_digit(f));
  const unsigned long next = next_fraction_digit(f);
  const bool tail = (f[0] | f[1] | f[2] | f[3]) != 0;
  return {first, p, static_cast<int>(d), next, tail};
}

// ---------------------------------------------------------------------------
// The fast path.
//
// For a value V = m * 2^(e - 64) (m of 64 bits, the rest of the significand
// zero) and N <= 19 digits, let K be the decimal exponent of V's first digit
// and S = V * 10^(N - K), which lies in [10^N, 10^(N + 1)): the long
// division's N digits and the next one are the digits of floor (S), and its
// tail is S's fraction, up to its own error.  That error is small: the
// cached powers and their products are off by a few units in the 160th bit,
// a remainder times ten loses at most as much, so the digits and the tail
// the long division finds are those of a number within 2^-80 of S.  The same
// bound keeps the search for the power of ten right unless V lies that close
// to a power of ten, which puts S that close to an integer.  So whenever
// S's fraction lies in [2^-59, 1 - 2^-59] the long division gives floor (S)
// and a nonzero tail.  A fraction of exactly 0 gives an exact long
// division: S is then an integer, which a value of 64 bits and N <= 19 can
// only be with K <= 45 (its odd part would have to hold 5^(K - N)) or with
// K >= -10 (V below one has at most N - K bits below the point); there the
// powers of ten, the remainders and their products by ten are all exact.
//
// Here S is m times 10^(N - K) from the table of 128-bit truncations: below
// S by less than 2^-59.9, and exact when 10^(N - K) is an integer of the
// table's exact entries.  Any other fraction, and every value outside the
// table, goes to the long division.

constexpr size_t FAST_MAX_DIGITS = 19;

// 10^N for N <= 20.
u128 power_of_ten_u128(size_t n) {
  u128 p = 1;
  while (n--)
    p *= 10;
  return p;
}

// floor (m * 10^-K * 2^E2) as *INTEGER (below 2^128), the next 64 bits of the
// product as *FRAC and whether any bit below those is set as *REST, with the
// table's 10^-K; false when the point falls outside the product's words.
bool scaled_by_table(uint64_t m, long e2, int k, u128 *integer, uint64_t *frac,
                     bool *rest) {
  const pow10_128 &p = pow10_128_entry(k);
  const u128 lo = static_cast<u128>(m) * static_cast<uint64_t>(p.mant);
  const u128 hi =
      static_cast<u128>(m) * static_cast<uint64_t>(p.mant >> 64) + (lo >> 64);
  const uint64_t w0 = static_cast<uint64_t>(lo);
  // The product is HI:W0; the point lies 64 + S bits up.
  const long s = -(e2 + p.exp2) - 64;
  if (s < 1 || s > 127)
    return false;
  const unsigned u = static_cast<unsigned>(s);
  *integer = hi >> u;
  if (u >= 64) {
    *frac = static_cast<uint64_t>(hi >> (u - 64));
    *rest = w0 != 0 || (u > 64 && static_cast<uint64_t>(hi) << (128 - u) != 0);
  } else {
    *frac = static_cast<uint64_t>(hi << (64 - u)) | w0 >> u;
    *rest = w0 << (64 - u) != 0;
  }
  return true;
}

// Two decimal digits for each number below 100.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "74757677787980818283848586878889909192939495969798"
    "99";

// The N decimal digits of D (below 10^N) into OUT.
void put_digits(uint64_t d, size_t n, char *out) {
  char *p = out + n;
  while (n >= 2) {
    const unsigned pair = static_cast<unsigned>(d % 100);
    d /= 100;
    p -= 2;
    p[0] = DIGIT_PAIRS[2 * pair];
    p[1] = DIGIT_PAIRS[2 * pair + 1];
    n -= 2;
  }
  if (n)
    *--p = static_cast<char>('0' + d);
}

// The run long_division_digits gives for the positive binary R and DIGITS
// digits, when the fast path can show what that is; false otherwise.
bool fast_digits(const real_value *r, size_t digits, char *first,
                 digit_run *run) {
  if (digits > FAST_MAX_DIGITS || (r->sig[0] | r->sig[1] | r->sig[2]) != 0)
    return false;
  const int e = exponent_of(r);
  if (e < -1300 || e > 1300)
    return false;
  const uint64_t m = static_cast<uint64_t>(r->sig[4]) << 32 | r->sig[3];
  const long e2 = e - 64;
  const int n = static_cast<int>(digits);
  const u128 low = power_of_ten_u128(digits);
  const u128 high = low * 10;

  // V lies in [2^(e - 1), 2^e): K is this estimate or one above it.
  int dec_exp = static_cast<int>(std::floor((e - 1) * LOG10_2));
  u128 integer;
  uint64_t frac;
  bool rest;
  for (int tries = 0;; tries++) {
    const int k = dec_exp - n;
    if (k < POW10_128_MIN_K || k > POW10_128_MAX_K ||
        !scaled_by_table(m, e2, k, &integer, &frac, &rest))
      return false;
    if (integer < high)
      break;
    if (tries)
      return false;
    dec_exp++;
  }
  if (integer < low)
    return false;

  const int k = dec_exp - n;
  const bool exact_power = k <= 0 && k >= -55;
  bool tail = true;
  constexpr uint64_t MARGIN = 32;  // 2^-59 in units of FRAC
  if (exact_power && frac == 0 && !rest)
    tail = false;
  else if (frac < MARGIN || frac > ~uint64_t{0} - MARGIN)
    return false;

  const uint64_t lead = static_cast<uint64_t>(integer / 10);
  put_digits(lead, digits, first + 1);
  *run = {first, first + 1 + digits, dec_exp,
          static_cast<unsigned long>(integer - static_cast<u128>(lead) * 10),
          tail};
  return true;
}

// Rounds the last digit of RUN as the format asks (none: ties to even), puts
// in the point, crops trailing zeros if asked and appends the exponent; the
// text ends within BUF_SIZE bytes of STR.
void finish_text(char *str, size_t buf_size, digit_run run,
                 const real_format *fmt, int crop_trailing_zeros) {
  char *first = run.first, *last = run.last;
  unsigned long digit = run.next;
  bool round_up;
  if (fmt && fmt->round_towards_zero) {
    // Any nonzero tail rounds the magnitude up.
    if (run.tail)
      digit++;
    round_up = digit > 0;
  } else {
    // Ties round to even.
    if (digit == 5 && (run.tail || ((last[-1] - '0') & 1)))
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
        run.dec_exp++;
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

  // "e%+d".
  char exp_text[16];
  size_t exp_len = 0;
  exp_text[exp_len++] = 'e';
  exp_text[exp_len++] = run.dec_exp < 0 ? '-' : '+';
  unsigned mag = run.dec_exp < 0 ? 0u - static_cast<unsigned>(run.dec_exp)
                                 : static_cast<unsigned>(run.dec_exp);
  char rev[12];
  size_t nrev = 0;
  do {
    rev[nrev++] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag);
  while (nrev)
    exp_text[exp_len++] = rev[--nrev];
  exp_text[exp_len] = '\0';
  // The reserve of the buffer bound covers the exponent.
  if (static_cast<size_t>(last - str) + exp_len + 1 > buf_size)
    real_unreachable();
  std::memcpy(last, exp_text, exp_len + 1);
}

}  // namespace

namespace {

// The printer, with or without the fast path.  It carries the public
// function's name, which its internal errors give.
void real_to_decimal_for_mode(char *str, const real_value *r_orig,
                              size_t buf_size, size_t digits,
                              int crop_trailing_zeros, machine_mode mode,
                              bool allow_fast) {
  const real_format *fmt =
      mode == VOIDmode ? nullptr : required_mode_format(mode, __func__);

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

  char *first = str;
  if (r.sign)
    *first++ = '-';
  r.sign = 0;
  digit_run run;
  if (!(allow_fast && fast_digits(&r, digits, first, &run)))
    run = long_division_leaves_range(&r)
              ? scaled_digits(&r, digits, first)
              : long_division_digits(r, digits, max_digits, first);
  finish_text(str, buf_size, run, fmt, crop_trailing_zeros);
}

}  // namespace

void real_to_decimal_for_mode(char *str, const real_value *r_orig,
                              size_t buf_size, size_t digits,
                              int crop_trailing_zeros, machine_mode mode) {
  real_to_decimal_for_mode(str, r_orig, buf_size, digits, crop_trailing_zeros,
                           mode, true);
}

void real_to_decimal_by_division(char *str, const real_value *r_orig,
                                 size_t buf_size, size_t digits,
                                 int crop_trailing_zeros, machine_mode mode) {
  real_to_decimal_for_mode(str, r_orig, buf_size, digits, crop_trailing_zeros,
                           mode, false);
}

void real_to_decimal(char *str, const real_value *r_orig, size_t buf_size,
                     size_t digits, int crop_trailing_zeros) {
  real_to_decimal_for_mode(str, r_orig, buf_size, digits, crop_trailing_zeros,
                           VOIDmode);
}
