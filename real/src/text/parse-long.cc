// Decimal text of 20 or more significant digits by integer arithmetic, as
// the short reader (real/src/text/parse-short.cc) does for fewer: the first
// 76 digits as an integer M of up to four 64-bit limbs (10^76 < 2^256),
// the digits past them only as whether one is nonzero (a tail), the value
// M x 10^K as M x 5^K x 2^K, and X = M x P with P the table's 256-bit
// truncation of 5^K, scaled to an integer.  The text is left to MPFR
// whenever X alone cannot give the 160 bits MPFR's truncation gives and the
// sticky bit its inexact flag gives.
//
// Let T be the exact value of the text on the scale of P (M x 5^K, plus
// the tail's share), and L the position of the lowest of X's top 160 bits.
// - 0 <= K <= 110 and no tail: P is exact, T = X, and the sticky bit is
//   whether any bit of X below L is set.
// - otherwise X < T < X + A.  Without a tail, A = M: P is below the scaled
//   5^K strictly (for K < 0 that power is no integer; for K > 110 it is odd
//   and longer than 256 bits).  With a tail, T < (M + 1) x (P + 1), so
//   A = M + P + 1, and T > X since the tail is nonzero.  When adding A to X
//   leaves its bits from L up as they are, T has those bits too, and T is
//   above X and so above those bits alone: the sticky bit is set.
//   Otherwise (exact binary values written out in full among them, where
//   T is an integer) the text goes to MPFR.  Below L lie at least 95 bits
//   more than M has, and at least 345 bits with a tail (M then has 76
//   digits), so for text that is not such a value the test fails about
//   once in 2^88 or less.
#include <cstdint>
#include <cstring>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/significand/limbs.h"
#include "real/src/significand/record-pieces.h"
#include "real/src/text/parse-integer.h"
#include "real/src/text/text.h"

namespace {

using parse_integer::digit_p;
using parse_integer::eight_digits_at;
using parse_integer::eight_digits_value;
using parse_integer::POWER_EXACT_MAX;
using parse_integer::POWER_MAX;
using parse_integer::POWER_MIN;
using parse_integer::power_of_five;
using parse_integer::power_of_five_entry;
using parse_integer::read_exponent_suffix;
using parse_integer::WRITTEN_EXP_BOUND;

constexpr int LONG_DIGITS_MAX = 76;
constexpr int M_LIMBS = 4;
// Digits are gathered in a 64-bit chunk of at most 19 (10^19 < 2^64)
// before they are folded into M.
constexpr int CHUNK_DIGITS_MAX = 19;

static_assert(CHUNK_DIGITS_MAX < POW10_U64_COUNT, "a chunk's scale fits");

// The significant digits read so far: M x 10^CHUNK_DIGITS + CHUNK, with
// DIGITS of them in all, at most 76; TAIL when a digit past those is
// nonzero.
struct long_digits {
  uint64_t m[M_LIMBS] = {};
  int limbs = 0;
  uint64_t chunk = 0;
  int chunk_digits = 0;
  int digits = 0;
  bool tail = false;

  void fold() {
    u128 carry = chunk;
    const uint64_t scale = POW10_U64[chunk_digits];
    for (int i = 0; i < limbs; i++) {
      const u128 t = static_cast<u128>(m[i]) * scale + carry;
      m[i] = static_cast<uint64_t>(t);
      carry = t >> 64;
    }
    // M stays below 10^76 < 2^256: a fifth limb is never needed.
    if (carry != 0)
      m[limbs++] = static_cast<uint64_t>(carry);
    chunk = 0;
    chunk_digits = 0;
  }

  void add_digit(unsigned d) {
    if (chunk_digits == CHUNK_DIGITS_MAX)
      fold();
    chunk = chunk * 10 + d;
    chunk_digits++;
    digits++;
  }

  void add_eight(const char *s) {
    if (chunk_digits > CHUNK_DIGITS_MAX - 8)
      fold();
    chunk = chunk * 100000000 + eight_digits_value(s);
    chunk_digits += 8;
    digits += 8;
  }
};

// The digits and exponent of text of the form digits [. digits]
// [(e|E) [sign] digits] ending at END, value (M + TAIL) x 10^K with
// 0 <= TAIL < 1 (TAIL > 0 when D.tail is set), for text the short reader
// stopped reading at REST; false for any other text.
class long_scan {
 public:
  explicit long_scan(const decimal_text_rest &rest)
      : s_(rest.at), end_(rest.end) {
    // The zeros between the short reader's 19 digits and REST.at become
    // digits of M: those just before REST.at (a point among them passed
    // over), less the 19 digits' own trailing zeros.  The scan stops at
    // their last nonzero digit, or once the zeros are too many for M
    // whatever those trailing zeros are.
    int zeros = 0;
    for (const char *p = rest.at - 1;
         (*p == '0' || *p == '.') && zeros <= LONG_DIGITS_MAX; p--)
      zeros += *p == '0';
    for (uint64_t m = rest.m; m % 10 == 0; m /= 10)
      zeros--;
    k_ = rest.k - zeros;
    d_.m[0] = rest.m;
    d_.limbs = 1;
    d_.digits = 19;
    // Text with more zeros there than M takes is rare: MPFR reads it.
    too_many_zeros_ = zeros > LONG_DIGITS_MAX - 19;
    if (!too_many_zeros_)
      for (int i = 0; i < zeros; i++)
        d_.add_digit(0);
  }

  bool scan(bool in_fraction, long_digits *d, int *k_out) {
    if (too_many_zeros_)
      return false;
    if (!in_fraction) {
      if (!run(false))
        return false;
      if (*s_ == '.') {
        s_++;
        in_fraction = true;
      }
    }
    if (in_fraction && !run(true))
      return false;
    d_.fold();
    if (!read_exponent_suffix(&s_, &k_))
      return false;
    if (s_ != end_)
      return false;
    *d = d_;
    *k_out = k_;
    return true;
  }

 private:
  // Reads a run of digits, lowering K by one for each digit of a fraction
  // kept in M.  The digits are past the leading zeros.
  bool run(bool fraction) {
    for (;;) {
      while (d_.digits <= LONG_DIGITS_MAX - 8 && eight_digits_at(s_, end_)) {
        d_.add_eight(s_);
        s_ += 8;
        if (fraction)
          k_ -= 8;
      }
      if (d_.digits == LONG_DIGITS_MAX)
        return skip_tail(fraction);
      if (!digit_p(*s_))
        return true;
      d_.add_digit(static_cast<unsigned>(*s_++ - '0'));
      if (fraction)
        k_--;
    }
  }

  // Skips the digits past the 76th, noting whether one is nonzero and
  // raising K by one for each of an integer part.
  bool skip_tail(bool fraction) {
    const char *const start = s_;
    while (eight_digits_at(s_, end_)) {
      uint64_t w;
      std::memcpy(&w, s_, sizeof w);
      d_.tail |= w != 0x3030303030303030u;
      s_ += 8;
    }
    for (; digit_p(*s_); s_++)
      d_.tail |= *s_ != '0';
    if (!fraction) {
      if (s_ - start > WRITTEN_EXP_BOUND)
        return false;
      k_ += static_cast<int>(s_ - start);
    }
    return true;
  }

  const char *s_;
  const char *end_;
  long_digits d_;
  int k_;
  bool too_many_zeros_;
};

// The 64 bits of X from bit POS up (X has a zero limb above those used).
inline uint64_t bits_at(const uint64_t *x, int pos) {
  const int i = pos / 64, b = pos % 64;
  return b == 0 ? x[i] : x[i] >> b | x[i + 1] << (64 - b);
}

}  // namespace

bool real_from_long_decimal(real_value *r, int sign,
                            const decimal_text_rest &rest) {
  long_digits d;
  int k;
  if (!long_scan(rest).scan(rest.in_fraction, &d, &k))
    return false;
  if (k < POWER_MIN || k > POWER_MAX)
    return false;
  const power_of_five &pw = power_of_five_entry(k);
  const int n = d.limbs;

  // X = M x P in N + 4 limbs, with a zero limb above for bits_at and the
  // carry test.
  uint64_t x[M_LIMBS + 5] = {};
  limbs_multiply<4>(d.m, n, pw.p, x);

  // X >= 2^(64(N - 1)) x 2^255, so its top bit lies in limb N + 2 or N + 3.
  const int top = x[n + 3] != 0 ? n + 3 : n + 2;
  const int length = 64 * top + 64 - real_clz64(x[top]);
  // L: X has at least 255 bits more than M, so L lies at least 95 bits
  // above M's top bit, past M's limbs, and with a tail (M of 76 digits,
  // 250 bits or more) in limb 5 or above.
  const int low = length - SIG_TOTAL_BITS;
  const int low_limb = low / 64;
  const uint64_t low_mask = (uint64_t{1} << (low % 64)) - 1;

  bool sticky;
  if (k >= 0 && k <= POWER_EXACT_MAX && !d.tail) {
    uint64_t below = x[low_limb] & low_mask;
    for (int i = 0; i < low_limb; i++)
      below |= x[i];
    sticky = below != 0;
  } else {
    // T lies above X and below X + A, A = M or, with a tail, M + P + 1.
    uint64_t a[M_LIMBS + 1];
    int a_limbs = n;
    for (int i = 0; i < n; i++)
      a[i] = d.m[i];
    if (d.tail) {
      // M has its four limbs, and A < 2^257 five.
      bool carry = true;
      for (int i = 0; i < 4; i++) {
        const uint64_t sum = a[i] + pw.p[i] + carry;
        carry = carry ? sum <= a[i] : sum < a[i];
        a[i] = sum;
      }
      a[4] = carry;
      a_limbs = 5;
    }
    // Does X + A differ from X from bit L up?  L lies above A's limbs, so
    // only a carry out of them can reach it, through limbs of ones.
    bool carry = false;
    for (int i = 0; i < a_limbs; i++) {
      const uint64_t sum = x[i] + a[i] + carry;
      carry = carry ? sum <= x[i] : sum < x[i];
    }
    for (int i = a_limbs; carry && i < low_limb; i++)
      carry = x[i] == ~uint64_t{0};
    if (carry && (x[low_limb] & low_mask) == low_mask)
      return false;
    sticky = true;
  }

  const sig160 sig = {bits_at(x, low) | sticky, bits_at(x, low + 64),
                      bits_at(x, low + 128) & SIG_TOP_LIMB_MASK};
  // 5^K = P x 2^(exp - 256), so M x 5^K ~ 0.X x 2^(length + exp - 256);
  // times 2^K.
  store_normal(r, sign, length + pw.exp - 256 + k, sig);
  return true;
}

bool real_from_long_decimal(real_value *r, const char *str, int sign,
                            const char *end) {
  decimal_text_rest rest;
  real_value scratch;
  if (real_from_short_decimal(&scratch, str, sign, &rest) || !rest.at ||
      rest.end != end)
    return false;
  return real_from_long_decimal(r, sign, rest);
}
