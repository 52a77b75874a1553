// Cached digits and powers of ten (as records and as 128-bit truncations),
// multiplication by a power of ten and one step of exact long division.
//
// Each cache is a table built whole by the first call that needs it and kept
// for the whole process.  The table is a function-local static: the language
// initialises it exactly once even when several threads arrive at once, and
// every later call only checks the initialisation guard (an acquire load),
// which publishes the finished table to every thread.  The module must
// therefore not be compiled with -fno-threadsafe-statics.
#include <gmp.h>

#include <array>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"
#include "real/src/significand/record-pieces.h"
#include "real/src/text/text.h"

namespace {

constexpr int DIGIT_COUNT = 10;
using digit_table = std::array<real_value, DIGIT_COUNT>;
using power_table = std::array<real_value, EXP_FIELD_BITS>;

digit_table build_digits() {
  // Entry 0 stays +0, the value of the zeroed record.
  digit_table num{};
  for (int n = 1; n < DIGIT_COUNT; n++)
    real_from_integer(&num[n], VOIDmode,
                      wi::uhwi(static_cast<unsigned_HOST_WIDE_INT>(n), 32),
                      UNSIGNED);
  return num;
}

// Entry n is 10^(2^n).  Up to 10^16 the power fits a 64-bit integer and so
// is exact; above, each entry is the square of the one before.  Squares are
// exact up to 10^64; beyond, the product keeps 160 bits and its loss is of
// no concern here, and from 10^(2^24) on the product is +Inf.
power_table build_positive_powers() {
  power_table tens{};
  uint64_t t = 10;
  for (int n = 0; n < EXP_FIELD_BITS; n++) {
    if (n <= 4) {
      real_from_integer(&tens[n], VOIDmode, wi::uhwi(t, 64), UNSIGNED);
      t *= t;
    } else {
      do_multiply(&tens[n], &tens[n - 1], &tens[n - 1]);
    }
  }
  return tens;
}

// Entry n is 10^(-2^n), one division each; the last two underflow to +0.
power_table build_negative_powers() {
  power_table tens{};
  for (int n = 0; n < EXP_FIELD_BITS; n++)
    do_divide(&tens[n], real_digit(1), ten_to_ptwo(n));
  return tens;
}

// Entry K - POW10_128_MIN_K is 10^-K to 128 bits, truncated.
struct pow10_128_table {
  pow10_128 e[POW10_128_MAX_K - POW10_128_MIN_K + 1];
  pow10_128_table() {
    mpz_t n, t;
    mpz_inits(n, t, NULL);
    for (int k = POW10_128_MIN_K; k <= POW10_128_MAX_K; k++) {
      pow10_128 &out = e[k - POW10_128_MIN_K];
      mpz_ui_pow_ui(n, 10, static_cast<unsigned long>(k < 0 ? -k : k));
      const long bits = static_cast<long>(mpz_sizeinbase(n, 2));
      if (k <= 0) {
        // 10^-k is an integer of BITS bits: keep its top 128.
        if (bits > 128)
          mpz_tdiv_q_2exp(t, n, static_cast<mp_bitcnt_t>(bits - 128));
        else
          mpz_mul_2exp(t, n, static_cast<mp_bitcnt_t>(128 - bits));
        out.exp2 = static_cast<int>(bits - 128);
      } else {
        // floor (2^(127 + bits) / 10^k) lies in [2^127, 2^128).
        mpz_set_ui(t, 1);
        mpz_mul_2exp(t, t, static_cast<mp_bitcnt_t>(127 + bits));
        mpz_fdiv_q(t, t, n);
        out.exp2 = static_cast<int>(-(127 + bits));
      }
      uint64_t w[2] = {0, 0};
      mpz_export(w, nullptr, -1, sizeof w[0], 0, 0, t);
      out.mant = (static_cast<real_u128>(w[1]) << 64) | w[0];
    }
    mpz_clears(n, t, NULL);
  }
};

}  // namespace

const pow10_128 &pow10_128_entry(int k) {
  real_assert(k >= POW10_128_MIN_K && k <= POW10_128_MAX_K);
  static const pow10_128_table table;
  return table.e[k - POW10_128_MIN_K];
}

const real_value *real_digit(int n) {
  real_assert(n >= 0 && n <= 9);
  static const digit_table num = build_digits();
  return &num[n];
}

const real_value *ten_to_ptwo(int n) {
  real_assert(n >= 0 && n < EXP_FIELD_BITS);
  static const power_table tens = build_positive_powers();
  return &tens[n];
}

const real_value *ten_to_mptwo(int n) {
  real_assert(n >= 0 && n < EXP_FIELD_BITS);
  static const power_table tens = build_negative_powers();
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

// With K = expn - expd below 64 and the divisor normalized, the bit loop
// computes q = floor(N * 2^K / D) and the remainder N * 2^K - q * D of the
// significands N and D (N < 2 D, so every step yields one quotient bit).
// Here both come at once: the quotient is estimated from the top 128 bits of
// the dividend and the top 64 of the divisor, which is never too small and
// at most two too large, and corrected against the exact remainder.
unsigned long divmod_by_words(real_value *num, const real_value *den,
                              unsigned k) {
  using u128 = real_u128;
  const uint64_t n0 = load_sig_limb(num, 0), n1 = load_sig_limb(num, 1),
                 n2 = num->sig[4];
  const uint64_t d[3] = {load_sig_limb(den, 0), load_sig_limb(den, 1),
                         den->sig[4]};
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
