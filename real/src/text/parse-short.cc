// Decimal text of up to 19 significant digits by integer arithmetic: the
// digits as one 64-bit integer M, the value M x 10^K as M x 5^K x 2^K, and
// 5^K from a table of 256-bit truncated powers.  The product M x P of M and
// the table's power P gives the 160 bits MPFR's truncation gives, and the
// sticky bit its inexact flag gives, whenever they can be told from the
// product alone; the text is left to MPFR otherwise.
//
// When is the product enough?
// - 0 <= K <= 110: 5^K fits 256 bits, so P is exact and so is M x P; the
//   sticky bit is whether any bit below the 160 kept ones is set.
// - K > 110: P is 5^K truncated, so the exact value X lies in
//   [M x P, M x P + M).  Where adding M to the bits below the kept ones
//   cannot carry into them, X keeps the same 160 bits as M x P.  The sticky
//   bit is always set: X has at least 257 bits while its lowest set bit,
//   that of M, lies below bit 64.
// - K < 0: first M / 5 and K + 1 while 5 divides M (the power of two stays):
//   if K reaches 0 the value is exact as above.  Otherwise M x 5^K has a
//   factor 5 left in its denominator, so its binary expansion never ends,
//   the sticky bit is set, and the carry test is that of K > 110.
// The carry test fails for one product in 2^32 or fewer; such text, and
// exponents outside the table, go to MPFR.
#include <mpfr.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "host/system.h"
#include "real/plugin/realmpfr.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/significand/record-pieces.h"
#include "real/src/text/parse-integer.h"
#include "real/src/text/text.h"

namespace parse_integer {

namespace {

using power_table = std::array<power_of_five, POWER_MAX - POWER_MIN + 1>;

// MPFR rounds each power towards zero at 256 bits, which is the truncation.
power_table build_powers_of_five() {
  const mpfr_range_scope range;
  power_table table{};
  mpfr_t five, x;
  mpfr_init2(five, 8);
  mpfr_init2(x, 256);
  mpfr_set_ui(five, 5, MPFR_RNDN);
  mpz_t z;
  mpz_init(z);
  for (int q = POWER_MIN; q <= POWER_MAX; q++) {
    mpfr_pow_si(x, five, q, MPFR_RNDZ);
    power_of_five &e = table[static_cast<size_t>(q - POWER_MIN)];
    // x = z x 2^shift with z of exactly 256 bits.
    const mpfr_exp_t shift = mpfr_get_z_2exp(z, x);
    e.exp = static_cast<int>(shift) + 256;
    size_t count = 0;
    mpz_export(e.p, &count, -1, sizeof(uint64_t), 0, 0, z);
    if (count != 4 || (e.p[3] >> 63) == 0)
      real_unreachable();
  }
  mpz_clear(z);
  mpfr_clear(x);
  mpfr_clear(five);
  return table;
}

}  // namespace

// Defined here, beside the short reader, so that it inlines there.
const power_of_five &power_of_five_entry(int q) {
  static const power_table table = build_powers_of_five();
  return table[static_cast<size_t>(q - POWER_MIN)];
}

}  // namespace parse_integer

namespace {

using u128 = real_u128;
using parse_integer::digit_p;
using parse_integer::eight_digits_at;
using parse_integer::eight_digits_value;
using parse_integer::eight_zeros_at;
using parse_integer::POWER_EXACT_MAX;
using parse_integer::POWER_MAX;
using parse_integer::POWER_MIN;
using parse_integer::power_of_five;
using parse_integer::power_of_five_entry;
using parse_integer::read_exponent_suffix;
using parse_integer::WRITTEN_EXP_BOUND;

// The most significant digits the 64-bit integer M takes: 10^19 < 2^64.
constexpr int SHORT_DIGITS_MAX = 19;

// 5^Q for the products M x 5^Q that 128 bits hold exactly: 5^27 < 2^63.
constexpr int EXACT_128_MAX = 27;
static_assert(EXACT_128_MAX < POW5_U64_COUNT,
              "the exact powers are in the table");

// The digits and exponent of TEXT, value M x 10^K, for text of the form
// digits [. digits] [(e|E) [sign] digits] and nothing after it, with at
// most 19 significant digits (zeros past them are counted in K).  False
// for any other text, which MPFR reads; text turned away for a twentieth
// significant digit leaves in *REST (when not null) where it stopped.
bool scan_short_decimal(const char *s, uint64_t *m_out, int *k_out,
                        decimal_text_rest *rest) {
  const char *const end = s + std::strlen(s);
  uint64_t m = 0;
  int digits = 0, k = 0;
  bool any_digit = false;
  for (;; s++) {
    // Past the leading zeros, eight digits at a time while they fit.
    while (m != 0 && digits <= SHORT_DIGITS_MAX - 8 &&
           eight_digits_at(s, end)) {
      m = m * 100000000 + eight_digits_value(s);
      digits += 8;
      s += 8;
    }
    // Past the 19 digits, zeros eight at a time.
    while (digits == SHORT_DIGITS_MAX && eight_zeros_at(s, end)) {
      s += 8;
      if ((k += 8) > WRITTEN_EXP_BOUND)
        return false;
    }
    if (!digit_p(*s))
      break;
    any_digit = true;
    const unsigned d = static_cast<unsigned>(*s - '0');
    if (digits < SHORT_DIGITS_MAX) {
      m = m * 10 + d;
      digits += m != 0;
    } else if (d != 0) {
      if (rest)
        *rest = {s, end, false, m, k};
      return false;
    } else if (++k > WRITTEN_EXP_BOUND) {
      return false;
    }
  }
  if (*s == '.') {
    s++;
    for (;; s++) {
      while (m != 0 && digits <= SHORT_DIGITS_MAX - 8 &&
             eight_digits_at(s, end)) {
        m = m * 100000000 + eight_digits_value(s);
        digits += 8;
        s += 8;
        k -= 8;
        if (k < -WRITTEN_EXP_BOUND)
          return false;
      }
      while (digits == SHORT_DIGITS_MAX && eight_zeros_at(s, end))
        s += 8;
      if (!digit_p(*s))
        break;
      any_digit = true;
      const unsigned d = static_cast<unsigned>(*s - '0');
      if (digits < SHORT_DIGITS_MAX) {
        m = m * 10 + d;
        digits += m != 0;
        if (--k < -WRITTEN_EXP_BOUND)
          return false;
      } else if (d != 0) {
        if (rest)
          *rest = {s, end, true, m, k};
        return false;
      }
    }
  }
  if (!any_digit || m == 0)
    return false;
  if (!read_exponent_suffix(&s, &k))
    return false;
  if (*s != '\0')
    return false;
  *m_out = m;
  *k_out = k;
  return true;
}

}  // namespace

bool real_from_short_decimal(real_value *r, const char *str, int sign,
                             decimal_text_rest *rest) {
  uint64_t m;
  int k;
  if (!scan_short_decimal(str, &m, &k, rest))
    return false;

  // M x 10^K = M x 5^Q x 2^K once the fives of M have cancelled.
  int q = k;
  while (q < 0 && m % 5 == 0) {
    m /= 5;
    q++;
  }
  if (q >= 0 && q <= EXACT_128_MAX) {
    // M x 5^Q < 2^64 x 2^63 is exact in 128 bits: the record is its bits
    // moved to the top, with no sticky bit.
    const u128 x = static_cast<u128>(m) * POW5_U64[q];
    const uint64_t hi = static_cast<uint64_t>(x >> 64);
    const int length = hi != 0 ? 128 - real_clz64(hi)
                               : 64 - real_clz64(static_cast<uint64_t>(x));
    sig160 sig = {static_cast<uint64_t>(x), hi, 0};
    sig_shift_left(sig, static_cast<unsigned>(SIG_TOTAL_BITS - length));
    store_normal(r, sign, length + k, sig);
    return true;
  }
  if (q < POWER_MIN || q > POWER_MAX)
    return false;
  const power_of_five &pw = power_of_five_entry(q);
  const bool exact = q >= 0 && q <= POWER_EXACT_MAX;

  // X = M x P in five limbs.
  uint64_t x[5];
  uint64_t carry = 0;
  for (int i = 0; i < 4; i++) {
    const u128 t = static_cast<u128>(m) * pw.p[i] + carry;
    x[i] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
  x[4] = carry;

  // Normalize X to 320 bits (shift S in [0, 64]; only M = 1 leaves the top
  // limb empty) and M with it, for the carry test.
  int s = 0;
  if (x[4] == 0) {
    x[4] = x[3];
    x[3] = x[2];
    x[2] = x[1];
    x[1] = x[0];
    x[0] = 0;
    s = 64;
  }
  const int z = real_clz64(x[4]);
  if (z != 0) {
    for (int i = 4; i > 0; i--)
      x[i] = x[i] << z | x[i - 1] >> (64 - z);
    x[0] <<= z;
  }
  s += z;

  // The kept bits are 160 to 319; below them x[0], x[1] and x[2]'s low half.
  const uint64_t below_top = x[2] & SIG_TOP_LIMB_MASK;
  bool sticky;
  if (exact) {
    sticky = (x[0] | x[1] | below_top) != 0;
  } else {
    const u128 ms = static_cast<u128>(m) << s;
    const u128 low = static_cast<u128>(x[1]) << 64 | x[0];
    const u128 sum = low + ms;
    if (below_top + (sum < low) > SIG_TOP_LIMB_MASK)
      return false;
    sticky = true;
  }

  const sig160 sig = {x[2] >> 32 | x[3] << 32 | sticky, x[3] >> 32 | x[4] << 32,
                      x[4] >> 32};
  // 5^Q ~ 0.P x 2^exp, so M x 5^Q ~ 0.X x 2^(64 - S + exp); times 2^K.
  store_normal(r, sign, 64 - s + pw.exp + k, sig);
  return true;
}
