// Cached digits and powers of ten, multiplication by a power of ten and one
// step of exact long division.  The caches are filled on first use and kept
// for the whole process; an entry of class rvc_zero is still empty.
#include "real/real-internal.h"

const real_value *real_digit(int n) {
  // Entry 0 is never written: its zero storage already is +0.
  static real_value num[10];

  gcc_assert(n >= 0 && n <= 9);
  if (n > 0 && num[n].cl == rvc_zero)
    real_from_integer(&num[n], VOIDmode,
                      wi::uhwi(static_cast<unsigned_HOST_WIDE_INT>(n), 32),
                      UNSIGNED);
  return &num[n];
}

const real_value *ten_to_ptwo(int n) {
  static real_value tens[EXP_FIELD_BITS];

  gcc_assert(n >= 0 && n < EXP_FIELD_BITS);
  if (tens[n].cl == rvc_zero) {
    if (n <= 4) {
      // Up to 10^16 the power fits a 64-bit integer and so is exact.
      uint64_t t = 10;
      for (int i = 0; i < n; i++)
        t *= t;
      real_from_integer(&tens[n], VOIDmode, wi::uhwi(t, 64), UNSIGNED);
    } else {
      // Squares are exact up to 10^64; above, the product keeps 160 bits
      // and its loss is of no concern here.
      const real_value *t = ten_to_ptwo(n - 1);
      do_multiply(&tens[n], t, t);
    }
  }
  return &tens[n];
}

const real_value *ten_to_mptwo(int n) {
  static real_value tens[EXP_FIELD_BITS];

  gcc_assert(n >= 0 && n < EXP_FIELD_BITS);
  // The two entries that underflow to +0 read as empty and are recomputed.
  if (tens[n].cl == rvc_zero)
    do_divide(&tens[n], real_digit(1), ten_to_ptwo(n));
  return &tens[n];
}

void times_pten(real_value *r, int exp) {
  if (exp == 0)
    return;

  if (exp > 0) {
    unsigned int bits = static_cast<unsigned int>(exp);
    for (int i = 0; bits != 0; i++, bits >>= 1)
      if (bits & 1)
        do_multiply(r, r, ten_to_ptwo(i));
    return;
  }

  // A negative power costs one division, after the power itself has been
  // built by multiplications.
  real_value pten = *real_digit(1);
  unsigned int bits = 0u - static_cast<unsigned int>(exp);
  for (int i = 0; bits != 0; i++, bits >>= 1)
    if (bits & 1)
      do_multiply(&pten, &pten, ten_to_ptwo(i));
  do_divide(r, r, &pten);
}

unsigned long rtd_divmod(real_value *num, real_value *den) {
  int expn = exponent_of(num);
  const int expd = exponent_of(den);

  if (expn < expd)
    return 0;

  // Restoring long division, one quotient bit per binary position; MSB holds
  // the bit shifted out of the top, which makes the partial remainder
  // larger than the divisor.
  unsigned long q = 0;
  bool msb = false;
  for (;;) {
    if (msb || cmp_significands(num, den) >= 0) {
      sub_significands(num, num, den, 0);
      q |= 1;
    }
    if (--expn < expd)
      break;
    q <<= 1;
    msb = test_significand_bit(num, SIG_TOTAL_BITS - 1);
    lshift_significand_1(num, num);
  }

  set_exponent(num, expd);
  normalize(num);
  return q;
}
