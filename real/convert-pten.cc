// Cached digits and powers of ten, multiplication by a power of ten and one
// step of exact long division.  The caches are filled on first use and kept
// for the whole process; an entry of class rvc_zero is still empty.
#include "real/real-internal.h"

const real_value *real_digit(int n) {
  // Entry 0 is never written: its zero storage already is +0.
  static real_value num[10];

  real_assert(n >= 0 && n <= 9);
  if (n > 0 && num[n].cl == rvc_zero)
    real_from_integer(&num[n], VOIDmode,
                      wi::uhwi(static_cast<unsigned_HOST_WIDE_INT>(n), 32),
                      UNSIGNED);
  return &num[n];
}

const real_value *ten_to_ptwo(int n) {
  static real_value tens[EXP_FIELD_BITS];

  real_assert(n >= 0 && n < EXP_FIELD_BITS);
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

  real_assert(n >= 0 && n < EXP_FIELD_BITS);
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

namespace {

// The restoring long division, one quotient bit per binary position, for the
// shapes the word-level division leaves aside; MSB holds the bit shifted out
// of the top, which makes the partial remainder larger than the divisor.
unsigned long divmod_by_bits(real_value *num, const real_value *den, int expn,
                             int expd) {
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
  return q;
}

inline uint64_t word_pair(const real_value *r, int i) {
  return uint64_t{r->sig[i + 1]} << 32 | r->sig[i];
}

// With K = expn - expd below 64 and the divisor normalized, the bit loop
// computes q = floor(N * 2^K / D) and the remainder N * 2^K - q * D of the
// significands N and D (N < 2 D, so every step yields one quotient bit).
// Here both come at once: the quotient is estimated from the top 128 bits of
// the dividend and the top 64 of the divisor, which is never too small and
// at most two too large, and corrected against the exact remainder.
unsigned long divmod_by_words(real_value *num, const real_value *den,
                              unsigned k) {
  using u128 = unsigned __int128;
  const uint64_t n0 = word_pair(num, 0), n1 = word_pair(num, 2),
                 n2 = num->sig[4];
  const uint64_t d[3] = {word_pair(den, 0), word_pair(den, 2), den->sig[4]};
  uint64_t p[4];
  if (k == 0) {
    p[0] = n0, p[1] = n1, p[2] = n2, p[3] = 0;
  } else {
    p[0] = n0 << k;
    p[1] = n1 << k | n0 >> (64 - k);
    p[2] = n2 << k | n1 >> (64 - k);
    p[3] = n2 >> (64 - k);
  }

  // Bits 96 and up of the dividend and the divisor; the divisor's has its
  // top bit set.
  const uint64_t dt = d[2] << 32 | d[1] >> 32;
  const uint64_t pt_hi = p[3] << 32 | p[2] >> 32;
  const uint64_t pt_lo = p[2] << 32 | p[1] >> 32;
  uint64_t q = ~uint64_t{0};
  if (pt_hi < dt)
    q = static_cast<uint64_t>((static_cast<u128>(pt_hi) << 64 | pt_lo) / dt);

  // r = p - q * d over four limbs; a borrow out of the top means q was too
  // large.
  uint64_t r[4];
  uint64_t mul_carry = 0, borrow = 0;
  for (int i = 0; i < 4; i++) {
    uint64_t t = mul_carry;
    if (i < 3) {
      const u128 m = static_cast<u128>(q) * d[i] + mul_carry;
      t = static_cast<uint64_t>(m);
      mul_carry = static_cast<uint64_t>(m >> 64);
    }
    const u128 diff = static_cast<u128>(p[i]) - t - borrow;
    r[i] = static_cast<uint64_t>(diff);
    borrow = (diff >> 64) ? 1 : 0;
  }
  while (borrow) {
    q--;
    uint64_t carry = 0;
    for (int i = 0; i < 4; i++) {
      const u128 sum = static_cast<u128>(r[i]) + (i < 3 ? d[i] : 0) + carry;
      r[i] = static_cast<uint64_t>(sum);
      carry = static_cast<uint64_t>(sum >> 64);
    }
    // The carry out of the top cancels the borrow.
    borrow = !carry;
  }

  num->sig[0] = static_cast<uint32_t>(r[0]);
  num->sig[1] = static_cast<uint32_t>(r[0] >> 32);
  num->sig[2] = static_cast<uint32_t>(r[1]);
  num->sig[3] = static_cast<uint32_t>(r[1] >> 32);
  num->sig[4] = static_cast<uint32_t>(r[2]);
  return q;
}

}  // namespace

unsigned long rtd_divmod(real_value *num, real_value *den) {
  const int expn = exponent_of(num);
  const int expd = exponent_of(den);

  if (expn < expd)
    return 0;

  const unsigned k = static_cast<unsigned>(expn - expd);
  const unsigned long q = k < 64 && (den->sig[SIG_WORD_COUNT - 1] & 0x80000000u)
                              ? divmod_by_words(num, den, k)
                              : divmod_by_bits(num, den, expn, expd);

  set_exponent(num, expd);
  normalize(num);
  return q;
}
