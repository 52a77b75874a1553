// Decimal text of any length decided exactly from a prefix of its digits,
// for the text the integer readers turn away: near-halfway text (an exact
// binary value written out, then zeros and a last nonzero digit), binary
// values written out in full, and long runs of zeros inside the digits.
//
// The text's value T is D x 10^K0, D its N significant digits.  The first
// P of them, D', give T_lo = D' x 10^K (K = K0 + N - P), and when P < N the
// digits left contain a nonzero one (the last), so T_lo < T < T_hi with
// T_hi = T_lo + 10^K.  Let B be the 160-bit truncation of T_lo and U the
// weight of its lowest bit.  When T_hi <= B + U, T truncates to B too, and
// the sticky bit is set; so T is decided by exact integer arithmetic on the
// prefix alone, whatever the length of the rest.
//
// How long a prefix?  The leading digit stands at 10^E10; every value from
// 10^E10 up is at least 2^(E - 1) for E = floor(E10 log2 10) - 1, so every
// 160-bit value there is a multiple of 2^(E - 160).  With K <= min(0,
// E - 160) that weight is a multiple of 10^K, and so is every such value:
// none lies strictly between the multiples T_lo and T_hi of 10^K, and the
// test above cannot fail.  The prefix ends at that K (or at the last digit,
// when the text is shorter): about 160 - 0.7 E10 digits below 1, and the
// integer part above.  Text whose prefix would be longer than
// PREFIX_DIGITS_MAX goes to MPFR.
#include <gmp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/significand/record-pieces.h"
#include "real/src/text/parse-integer.h"
#include "real/src/text/text.h"

namespace {

using u128 = real_u128;
using parse_integer::digit_p;
using parse_integer::eight_digits_at;
using parse_integer::eight_digits_value;
using parse_integer::POWER_EXACT_MAX;
using parse_integer::power_of_five;
using parse_integer::power_of_five_entry;
using parse_integer::read_exponent_suffix;

// Past this many digits of prefix (decimal exponents beyond about +-5000,
// those of the quadruple-precision subnormals included) MPFR reads the
// text.
constexpr int64_t PREFIX_DIGITS_MAX = 13000;
constexpr int64_t LEADING_EXP_BOUND = 5100;

// The prefix is copied here when it is short, to a vector otherwise.
constexpr int64_t STACK_DIGITS = 512;

constexpr uint64_t EIGHT_ZEROS = 0x3030303030303030u;

// The end of the run of digits at S, which stops at END at the latest.
const char *digits_end(const char *s, const char *end) {
  while (eight_digits_at(s, end))
    s += 8;
  while (s < end && digit_p(*s))
    s++;
  return s;
}

// The first character of [S, END) that is not '0'.
const char *skip_zeros(const char *s, const char *end) {
  for (uint64_t w; end - s >= 8; s += 8) {
    std::memcpy(&w, s, sizeof w);
    if (w != EIGHT_ZEROS)
      break;
  }
  while (s < end && *s == '0')
    s++;
  return s;
}

// The last character of [BEGIN, END) that is not '0', or null.
const char *last_nonzero(const char *begin, const char *end) {
  for (uint64_t w; end - begin >= 8; end -= 8) {
    std::memcpy(&w, end - 8, sizeof w);
    if (w != EIGHT_ZEROS)
      break;
  }
  while (end > begin && end[-1] == '0')
    end--;
  return end > begin ? end - 1 : nullptr;
}

// The significant digits of the text: from FIRST to LAST (both nonzero),
// with the point at POINT when it lies between them (null otherwise), N
// digits in all, the last worth 10^K0.
struct significant_digits {
  const char *first;
  const char *last;
  const char *point;
  int64_t n;
  int64_t k0;
  // The end of the integer part, the point wherever it is (null without
  // one), and the written exponent.
  const char *int_end;
  const char *dot;
  int written_exp;
};

// Scans text of the form digits [. digits] [(e|E) [sign] digits] ending at
// END; false for any other text and for text without a nonzero digit.
bool scan_significant(const char *s, const char *end, significant_digits *d) {
  const char *const int_begin = s;
  const char *const int_end = digits_end(s, end);
  const char *frac_begin = int_end, *frac_end = int_end;
  if (int_end < end && *int_end == '.') {
    frac_begin = int_end + 1;
    frac_end = digits_end(frac_begin, end);
  }
  if (int_end == int_begin && frac_end == frac_begin)
    return false;
  const char *p = frac_end;
  int k = 0;
  if (!read_exponent_suffix(&p, &k) || p != end)
    return false;

  const char *first = skip_zeros(int_begin, int_end);
  if (first == int_end) {
    first = skip_zeros(frac_begin, frac_end);
    if (first == frac_end)
      return false;
  }
  const char *last = last_nonzero(frac_begin, frac_end);
  if (last) {
    d->k0 = k - (last - frac_begin + 1);
  } else {
    last = last_nonzero(int_begin, int_end);
    d->k0 = k + (int_end - 1 - last);
  }
  const bool point_inside = first < int_end && last >= frac_begin;
  d->first = first;
  d->last = last;
  d->point = point_inside ? int_end : nullptr;
  d->n = (last - first + 1) - point_inside;
  d->int_end = int_end;
  d->dot = frac_begin != int_end ? int_end : nullptr;
  d->written_exp = k;
  return true;
}

// Whether 10^J <= 2^W, with a margin that only ever answers no wrongly:
// J log2 10 is irrational for J other than 0, and never this close to an
// integer for the exponents here.
bool power_of_ten_at_most(int64_t j, int64_t w) {
  if (j == 0)
    return w >= 0;
  return static_cast<double>(j) * 3.321928094887362 <=
         static_cast<double>(w) - 1e-3;
}

// The 64 bits of X from bit POS up (X has a zero limb above those used).
inline uint64_t bits_at(const uint64_t *x, int pos) {
  const int i = pos / 64, b = pos % 64;
  return b == 0 ? x[i] : x[i] >> b | x[i + 1] << (64 - b);
}

// Text the short reader stopped at: T_lo = M x 10^K, M of 19 digits, then
// zeros, then digits from a nonzero one worth 10^KA, so that T_lo < T <
// T_lo + 10^(KA + 1).  When T_lo is a binary value of the table's exact
// powers (a binary value written out then zeros, as near-halfway text is),
// it is X x 2^BASE for the integer X = M x P, and T is decided when 10^(KA
// + 1) reaches neither the next 160-bit value (no bit of X below the kept
// ones set) nor the weight of X's lowest bit (one set).
bool decide_from_short_prefix(real_value *r, int sign, uint64_t m, int64_t k,
                              int64_t ka) {
  int64_t q = k;
  while (q < 0 && m % 5 == 0) {
    m /= 5;
    q++;
  }
  if (q < 0 || q > POWER_EXACT_MAX)
    return false;
  const power_of_five &pw = power_of_five_entry(static_cast<int>(q));
  uint64_t x[6] = {};
  uint64_t carry = 0;
  for (int i = 0; i < 4; i++) {
    const u128 t = static_cast<u128>(m) * pw.p[i] + carry;
    x[i] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
  x[4] = carry;
  // 5^Q = P x 2^(exp - 256) exactly, so T_lo = X x 2^BASE; X >= 2^255.
  const int64_t base = pw.exp - 256 + k;
  const int length =
      x[4] != 0 ? 320 - real_clz64(x[4]) : 256 - real_clz64(x[3]);
  const int low = length - SIG_TOTAL_BITS;
  int lowest = 0;
  while (x[lowest / 64] == 0)
    lowest += 64;
  lowest += real_ctz64(x[lowest / 64]);
  if (!power_of_ten_at_most(ka + 1, (lowest >= low ? low : lowest) + base))
    return false;
  const sig160 sig = {bits_at(x, low) | 1, bits_at(x, low + 64),
                      bits_at(x, low + 128) & SIG_TOP_LIMB_MASK};
  store_normal(r, sign, static_cast<int>(length + base), sig);
  return true;
}

// The number of leading digits that decides the text (see the top).
int64_t deciding_prefix(int64_t leading_exp) {
  const int64_t e = static_cast<int64_t>(std::floor(
                        static_cast<double>(leading_exp) * 3.321928094887362)) -
                    1;
  const int64_t k = e - SIG_TOTAL_BITS < 0 ? e - SIG_TOTAL_BITS : 0;
  return leading_exp - k + 1;
}

// Copies the first P digits of D, the point left out, to OUT as a string.
void copy_prefix(const significant_digits &d, int64_t p, char *out) {
  const char *s = d.first;
  if (d.point && d.point - s < p) {
    const int64_t before = d.point - s;
    std::memcpy(out, s, static_cast<size_t>(before));
    std::memcpy(out + before, d.point + 1, static_cast<size_t>(p - before));
  } else {
    std::memcpy(out, s, static_cast<size_t>(p));
  }
  out[p] = '\0';
}

// GMP integers kept between calls, so that the common path allocates
// nothing once they have grown.
struct mpz_scratch {
  mpz_t n, g, q, r, t;
  mpz_scratch() { mpz_inits(n, g, q, r, t, nullptr); }
  ~mpz_scratch() { mpz_clears(n, g, q, r, t, nullptr); }
  mpz_scratch(const mpz_scratch &) = delete;
  mpz_scratch &operator=(const mpz_scratch &) = delete;
};

// The 160 bits of Q, which has exactly 160.
sig160 sig_of_mpz(const mpz_t q) {
  uint64_t l[3] = {};
  size_t count = 0;
  mpz_export(l, &count, -1, sizeof(uint64_t), 0, 0, q);
  return {l[0], l[1], l[2]};
}

// Past this many digits GMP's own subquadratic conversion is the faster.
constexpr int64_t CHUNKED_DIGITS_MAX = 2000;

// Z = the N decimal digits at DIGITS (a string of exactly N digits):
// 19 at a time for the short prefixes, through GMP for the long ones.
void mpz_of_digits(mpz_t z, const char *digits, int64_t n) {
  if (n > CHUNKED_DIGITS_MAX) {
    mpz_set_str(z, digits, 10);
    return;
  }
  static constexpr unsigned long POW10[] = {1ul,
                                            10ul,
                                            100ul,
                                            1000ul,
                                            10000ul,
                                            100000ul,
                                            1000000ul,
                                            10000000ul,
                                            100000000ul,
                                            1000000000ul,
                                            10000000000ul,
                                            100000000000ul,
                                            1000000000000ul,
                                            10000000000000ul,
                                            100000000000000ul,
                                            1000000000000000ul,
                                            10000000000000000ul,
                                            100000000000000000ul,
                                            1000000000000000000ul,
                                            10000000000000000000ul};
  mpz_set_ui(z, 0);
  for (int64_t i = 0; i < n;) {
    const int len = n - i < 19 ? static_cast<int>(n - i) : 19;
    unsigned long chunk = 0;
    int j = 0;
    for (; j + 8 <= len; j += 8)
      chunk = chunk * 100000000ul + eight_digits_value(digits + i + j);
    for (; j < len; j++)
      chunk = chunk * 10 + static_cast<unsigned long>(digits[i + j] - '0');
    mpz_mul_ui(z, z, POW10[len]);
    mpz_add_ui(z, z, chunk);
    i += len;
  }
}

// Z *= 5^E for E >= 0.
void mul_pow5(mpz_t z, mpz_t scratch, int64_t e) {
  if (e == 0)
    return;
  mpz_ui_pow_ui(scratch, 5, static_cast<unsigned long>(e));
  mpz_mul(z, z, scratch);
}

// T_lo = D x 10^K truncated to 160 bits, D the N digits at DIGITS, with
// TAIL when the rest of the text, below 10^STEP_EXP (STEP_EXP <= K), is
// above zero.  True with the record stored when the text is decided (see
// the top), false otherwise.
bool decide_exactly(real_value *r, int sign, const char *digits, int64_t n,
                    int64_t k, int64_t step_exp, bool tail) {
  static thread_local mpz_scratch z;
  mpz_of_digits(z.n, digits, n);
  // T_lo = (N / G) x 2^SCALE, N / G in [2^159, 2^161) (N, G integers).
  int64_t scale;
  if (k >= 0) {
    mul_pow5(z.n, z.t, k);
    mpz_set_ui(z.g, 1);
    scale = k;
  } else {
    mpz_ui_pow_ui(z.g, 5, static_cast<unsigned long>(-k));
    scale = k;
  }
  const int64_t s =
      SIG_TOTAL_BITS - (static_cast<int64_t>(mpz_sizeinbase(z.n, 2)) -
                        static_cast<int64_t>(mpz_sizeinbase(z.g, 2)));
  if (s >= 0)
    mpz_mul_2exp(z.n, z.n, static_cast<mp_bitcnt_t>(s));
  else
    mpz_mul_2exp(z.g, z.g, static_cast<mp_bitcnt_t>(-s));
  scale -= s;
  mpz_tdiv_qr(z.q, z.r, z.n, z.g);
  // Q has 160 or 161 bits: a 161st moves its lowest into the remainder.
  if (mpz_sizeinbase(z.q, 2) > static_cast<size_t>(SIG_TOTAL_BITS)) {
    if (mpz_odd_p(z.q))
      mpz_add(z.r, z.r, z.g);
    mpz_mul_2exp(z.g, z.g, 1);
    mpz_tdiv_q_2exp(z.q, z.q, 1);
    scale++;
  }
  // Now T_lo = (Q + R / G) x 2^SCALE with Q of 160 bits and R < G, and
  // T_hi = T_lo + 10^STEP_EXP: decided when T_hi <= (Q + 1) x 2^SCALE,
  // that is (G - R) x 2^(SCALE - STEP_EXP) >= G x 5^STEP_EXP.
  if (tail) {
    mpz_sub(z.n, z.g, z.r);
    if (step_exp >= 0)
      mul_pow5(z.g, z.t, step_exp);
    else
      mul_pow5(z.n, z.t, -step_exp);
    const int64_t a = scale - step_exp;
    if (a >= 0)
      mpz_mul_2exp(z.n, z.n, static_cast<mp_bitcnt_t>(a));
    else
      mpz_mul_2exp(z.g, z.g, static_cast<mp_bitcnt_t>(-a));
    if (mpz_cmp(z.n, z.g) < 0)
      return false;
  }
  sig160 sig = sig_of_mpz(z.q);
  sig.l0 |= tail || mpz_sgn(z.r) != 0;
  store_normal(r, sign, static_cast<int>(scale + SIG_TOTAL_BITS), sig);
  return true;
}

}  // namespace

bool real_from_decimal_prefix(real_value *r, const char *str, int sign,
                              const char *end, const decimal_text_rest *rest) {
  significant_digits d;
  if (!scan_significant(str, end, &d))
    return false;
  if (rest && rest->at) {
    // The digits after the nonzero one at REST.at, the point left out.
    const bool dot_after = d.dot && d.dot > rest->at && d.dot < d.last;
    const int64_t ka = d.k0 + (d.last - rest->at) - dot_after;
    // In an integer part, REST's M x 10^K counts from AT's place up.
    const int64_t places = rest->in_fraction ? 0 : d.int_end - rest->at;
    if (decide_from_short_prefix(r, sign, rest->m,
                                 rest->k + places + d.written_exp, ka))
      return true;
  }
  const int64_t leading_exp = d.k0 + d.n - 1;
  if (leading_exp < -LEADING_EXP_BOUND || leading_exp > LEADING_EXP_BOUND)
    return false;
  const int64_t sure = deciding_prefix(leading_exp);
  const int64_t p = d.n < sure ? d.n : sure;
  if (p > PREFIX_DIGITS_MAX)
    return false;
  const int64_t k = d.k0 + (d.n - p);
  char stack[STACK_DIGITS + 1];
  std::vector<char> heap;
  char *digits = stack;
  if (p > STACK_DIGITS) {
    heap.resize(static_cast<size_t>(p + 1));
    digits = heap.data();
  }
  copy_prefix(d, p, digits);
  // The prefix's own trailing zeros go into the exponent, not the integer.
  int64_t used = p;
  while (digits[used - 1] == '0')
    used--;
  digits[used] = '\0';
  return decide_exactly(r, sign, digits, used, k + (p - used), k, p < d.n);
}
