// The decimal floating-point module.  Values are held as decimal128 numbers
// in the BID encoding; arithmetic, rounding to the narrower formats, text and
// the DPD images are done by Intel's decimal library.  Conversions between
// binary and decimal are done exactly on integers (GMP) and rounded once, by
// the library, to the target.
#include "real/plugin/dfp.h"

#include <gmp.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decimal/dfp-bid.h"
#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/src/base/portability.h"

namespace {

constexpr uint64_t SIGN_BIT_64 = 0x8000000000000000ull;
// The bit that tells a signalling NaN from a quiet one, in each width.
constexpr uint32_t SNAN_BIT_32 = 0x02000000u;
constexpr uint64_t SNAN_BIT_64 = 0x0200000000000000ull;
// Exponent bias and field position of decimal128 in the BID encoding.
constexpr int BIAS_128 = 6176;
constexpr int EXP_SHIFT_128 = 49;

struct dfp_params {
  int p;     // digits
  int emin;  // as in the descriptors: value = 0.d1d2... * 10^exponent
  int emax;
};

const dfp_params dfp_params_of[] = {
    {7, -94, 97}, {16, -382, 385}, {34, -6142, 6145}};

dfp_width width_of_format(const real_format *fmt) {
  if (fmt->p <= 7)
    return DFP_32;
  if (fmt->p <= 16)
    return DFP_64;
  return DFP_128;
}

bool dfp_is_nan(dfp128 x) {
  return (x.w[1] & 0x7c00000000000000ull) == 0x7c00000000000000ull;
}
bool dfp_is_snan(dfp128 x) {
  return (x.w[1] & 0x7e00000000000000ull) == 0x7e00000000000000ull;
}

dfp128 dfp_from_text(const char *text) {
  _IDEC_flags flags = 0;
  // The library's parser takes a writable string.
  char buf[128];
  std::snprintf(buf, sizeof buf, "%s", text);
  return bid128_from_string(buf, BID_ROUNDING_TO_NEAREST, &flags);
}

// Narrowing and widening between decimal128 and the other widths.  NaNs are
// carried by hand: the library quiets signalling NaNs on conversion and
// rescales payloads by the difference in digits, while here a NaN keeps its
// signalling state and its payload as an integer (zero when it does not fit
// the narrower format).
uint64_t nan_payload_128(dfp128 x) {
  // Payloads of more than 64 bits are far beyond every canonical payload of
  // the narrower formats.
  return (x.w[1] & 0x00003fffffffffffull) != 0 ? ~0ull : x.w[0];
}

uint32_t narrow_to_32(dfp128 x) {
  if (dfp_is_nan(x)) {
    uint64_t payload = nan_payload_128(x);
    uint32_t y = (x.w[1] & SIGN_BIT_64 ? 0x80000000u : 0) | 0x7c000000u |
                 (dfp_is_snan(x) ? SNAN_BIT_32 : 0);
    return payload < 1000000u ? y | static_cast<uint32_t>(payload) : y;
  }
  _IDEC_flags flags = 0;
  return bid128_to_bid32(x, BID_ROUNDING_TO_NEAREST, &flags);
}

uint64_t narrow_to_64(dfp128 x) {
  if (dfp_is_nan(x)) {
    uint64_t payload = nan_payload_128(x);
    uint64_t y = (x.w[1] & SIGN_BIT_64) | 0x7c00000000000000ull |
                 (dfp_is_snan(x) ? SNAN_BIT_64 : 0);
    return payload < 1000000000000000ull ? y | payload : y;
  }
  _IDEC_flags flags = 0;
  return bid128_to_bid64(x, BID_ROUNDING_TO_NEAREST, &flags);
}

dfp128 nan_128(bool sign, bool snan, uint64_t payload) {
  dfp128 x;
  x.w[0] = payload;
  x.w[1] = (sign ? SIGN_BIT_64 : 0) | 0x7c00000000000000ull |
           (snan ? SNAN_BIT_64 : 0);
  return x;
}

dfp128 widen_32(uint32_t y) {
  if ((y & 0x7c000000u) == 0x7c000000u) {
    uint32_t payload = y & 0x000fffffu;
    return nan_128(y >> 31, (y & SNAN_BIT_32) != 0,
                   payload < 1000000u ? payload : 0);
  }
  _IDEC_flags flags = 0;
  return bid32_to_bid128(y, &flags);
}

dfp128 widen_64(uint64_t y) {
  if ((y & 0x7c00000000000000ull) == 0x7c00000000000000ull) {
    uint64_t payload = y & 0x0003ffffffffffffull;
    return nan_128(y >> 63, (y & SNAN_BIT_64) != 0,
                   payload < 1000000000000000ull ? payload : 0);
  }
  _IDEC_flags flags = 0;
  return bid64_to_bid128(y, &flags);
}

// X rounded to the precision and range of W, still held in decimal128.
dfp128 round_to_width(dfp128 x, dfp_width w) {
  switch (w) {
    case DFP_32:
      return widen_32(narrow_to_32(x));
    case DFP_64:
      return widen_64(narrow_to_64(x));
    case DFP_128:
      return x;
  }
  real_unreachable();
}

// Reads decimal text DIGITS (no sign, no point) times 10^EXP, negative when
// SIGN, rounded to W with ties to even.  The library sees at most p + 3
// digits: the digits beyond p + 2 are folded into one sticky digit, which
// keeps every rounding decision of the full text.
dfp128 round_digits(bool sign, const char *digits, size_t len, long exp,
                    dfp_width w) {
  const dfp_params &fp = dfp_params_of[w];
  size_t keep = static_cast<size_t>(fp.p) + 2;
  char text[96];
  size_t n = 0;
  text[n++] = sign ? '-' : '+';
  if (len > keep + 1) {
    std::memcpy(text + n, digits, keep);
    n += keep;
    bool sticky = false;
    for (size_t i = keep; i < len; i++)
      sticky |= digits[i] != '0';
    text[n++] = sticky ? '1' : '0';
    exp += static_cast<long>(len - keep - 1);
  } else {
    std::memcpy(text + n, digits, len);
    n += len;
  }
  // Exponents far outside every format only overflow or underflow; clamping
  // them keeps the text short without changing the result.
  if (exp > 100000)
    exp = 100000;
  if (exp < -100000)
    exp = -100000;
  std::snprintf(text + n, sizeof text - n, "E%ld", exp);
  _IDEC_flags flags = 0;
  switch (w) {
    case DFP_32:
      return widen_32(bid32_from_string(text, BID_ROUNDING_TO_NEAREST, &flags));
    case DFP_64:
      return widen_64(bid64_from_string(text, BID_ROUNDING_TO_NEAREST, &flags));
    case DFP_128:
      return bid128_from_string(text, BID_ROUNDING_TO_NEAREST, &flags);
  }
  real_unreachable();
}

dfp128 make_special(int cl, bool sign, bool signalling, uint64_t payload) {
  dfp128 x;
  x.w[0] = 0;
  x.w[1] = 0;
  if (cl == rvc_inf)
    x.w[1] = 0x7800000000000000ull;
  else if (cl == rvc_nan) {
    x.w[1] = signalling ? 0x7e00000000000000ull : 0x7c00000000000000ull;
    x.w[0] = payload;
  } else
    x.w[1] = static_cast<uint64_t>(BIAS_128) << EXP_SHIFT_128;  // 0E+0
  if (sign)
    x.w[1] |= SIGN_BIT_64;
  return x;
}

void significand_to_mpz(mpz_t z, const real_value *r) {
  mpz_import(z, SIG_WORD_COUNT, -1, sizeof(uint32_t), 0, 0, r->sig);
}

// The binary value A, exact in 160 bits, rounded once to the decimal width W.
dfp128 binary_to_decimal(const real_value *a, dfp_width w) {
  switch (a->cl) {
    case rvc_zero:
    case rvc_inf:
      return make_special(a->cl, a->sign, false, 0);
    case rvc_nan: {
      // The payload sits below bit 159 as real_nan places it for a format
      // of p payload bits; it becomes the decimal NaN's coefficient.
      int p = dfp_params_of[w].p;
      real_value t = *a;
      clear_significand_bit(&t, SIG_TOTAL_BITS - 1);
      rshift_significand(&t, &t, static_cast<unsigned>(SIG_TOTAL_BITS - p));
      uint64_t payload = t.sig[0] | static_cast<uint64_t>(t.sig[1]) << 32;
      return make_special(rvc_nan, a->sign, a->signalling,
                          a->canonical ? 0 : payload);
    }
    case rvc_normal:
      break;
    default:
      real_unreachable();
  }
  const dfp_params &fp = dfp_params_of[w];
  int e = exponent_of(a);
  // |a| lies in [2^(e-1), 2^e).  Far outside the decimal range only the
  // direction matters; 3.33 bounds log2(10) from above.
  if (e - 1 > static_cast<long>((fp.emax + 2) * 3.33))
    return round_digits(a->sign, "1", 1, fp.emax + 10, w);
  if (e < static_cast<long>((fp.emin - fp.p - 3) * 3.33))
    return round_digits(a->sign, "1", 1, fp.emin - fp.p - 10, w);

  // The exact decimal expansion: odd S times 2^k is S << k for k >= 0, and
  // S * 5^-k times 10^k otherwise.
  mpz_t n;
  mpz_init(n);
  significand_to_mpz(n, a);
  unsigned long tz = mpz_scan1(n, 0);
  mpz_fdiv_q_2exp(n, n, tz);
  long k = static_cast<long>(e) - SIG_TOTAL_BITS + static_cast<long>(tz);
  long exp10;
  const std::string digits = dyadic_decimal_digits(n, k, &exp10);
  mpz_clear(n);
  return round_digits(a->sign, digits.c_str(), digits.size(), exp10, w);
}

// The decimal value X as a binary value: 160 bits truncated, the sticky bit
// set when anything was lost.
void decimal_to_binary(real_value *r, dfp128 x) {
  bool sign = (x.w[1] & SIGN_BIT_64) != 0;
  if (dfp_is_nan(x)) {
    bool snan = dfp_is_snan(x);
    uint64_t payload = x.w[0];
    if (payload == 0) {
      if (snan)
        get_canonical_snan(r, sign);
      else
        get_canonical_qnan(r, sign);
      return;
    }
    // Placed as real_nan places a payload for the host double.
    std::memset(r, 0, sizeof *r);
    r->cl = rvc_nan;
    r->sign = sign;
    r->signalling = snan;
    r->sig[0] = static_cast<uint32_t>(payload);
    r->sig[1] = static_cast<uint32_t>(payload >> 32);
    lshift_significand(r, r, SIG_TOTAL_BITS - 53);
    clear_significand_bit(r, SIG_TOTAL_BITS - 1);
    return;
  }
  if ((x.w[1] & 0x7c00000000000000ull) == 0x7800000000000000ull) {
    get_inf(r, sign);
    return;
  }
  bool neg;
  uint64_t hi, lo;
  int q;
  dfp_finite_parts(x, &neg, &hi, &lo, &q);
  if (hi == 0 && lo == 0) {
    get_zero(r, sign);
    return;
  }
  mpz_t c, d;
  mpz_init(c);
  mpz_init(d);
  mpz_set_coefficient(c, hi, lo);
  long bexp;
  bool sticky;
  if (q >= 0) {
    mpz_ui_pow_ui(d, 10, static_cast<unsigned long>(q));
    mpz_mul(c, c, d);
    bexp = 0;
    sticky = false;
  } else {
    // Enough quotient bits that 160 of them remain above the point.
    mpz_ui_pow_ui(d, 10, static_cast<unsigned long>(-q));
    long shift = SIG_TOTAL_BITS + 2 + static_cast<long>(mpz_sizeinbase(d, 2)) -
                 static_cast<long>(mpz_sizeinbase(c, 2));
    if (shift < 0)
      shift = 0;
    mpz_mul_2exp(c, c, static_cast<unsigned long>(shift));
    sticky = !mpz_divisible_p(c, d);
    mpz_fdiv_q(c, c, d);
    bexp = -shift;
  }
  long bits = static_cast<long>(mpz_sizeinbase(c, 2));
  if (bits > SIG_TOTAL_BITS) {
    unsigned long drop = static_cast<unsigned long>(bits - SIG_TOTAL_BITS);
    sticky |= mpz_scan1(c, 0) < drop;
    mpz_fdiv_q_2exp(c, c, drop);
  } else {
    mpz_mul_2exp(c, c, static_cast<unsigned long>(SIG_TOTAL_BITS - bits));
  }
  std::memset(r, 0, sizeof *r);
  size_t count = 0;
  mpz_export(r->sig, &count, -1, sizeof(uint32_t), 0, 0, c);
  mpz_clear(c);
  mpz_clear(d);
  r->cl = rvc_normal;
  r->sign = sign;
  set_exponent(r, static_cast<int>(bexp + bits));
  if (sticky)
    r->sig[0] |= 1;
}

// The text of a finite nonzero X: its coefficient digits into DIGITS (room
// for 35 characters) and its exponent.
void coefficient_text(dfp128 x, char *digits, int *exp) {
  char text[64];
  _IDEC_flags flags = 0;
  bid128_to_string(text, x, &flags);
  // "+DIGITSE+EXP": the library always writes the sign and the exponent.
  const char *p = text + 1;
  size_t n = 0;
  while (*p >= '0' && *p <= '9')
    digits[n++] = *p++;
  digits[n] = '\0';
  real_assert(*p == 'E');
  *exp = static_cast<int>(std::strtol(p + 1, nullptr, 10));
}

int dfp_compare(dfp128 a, dfp128 b, int nan_result) {
  _IDEC_flags flags = 0;
  if (bid128_quiet_unordered(a, b, &flags))
    return nan_result;
  if (bid128_quiet_equal(a, b, &flags))
    return 0;
  return bid128_quiet_less(a, b, &flags) ? -1 : 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// The value held in a record.

void dfp_finite_parts(dfp128 x, bool *sign, uint64_t *coeff_hi,
                      uint64_t *coeff_lo, int *exp) {
  *sign = (x.w[1] & SIGN_BIT_64) != 0;
  if ((x.w[1] & 0x6000000000000000ull) == 0x6000000000000000ull) {
    // The second form holds coefficients of at least 2^113: non-canonical.
    *exp = static_cast<int>((x.w[1] >> 47) & 0x3fff) - BIAS_128;
    *coeff_hi = *coeff_lo = 0;
    return;
  }
  *exp = static_cast<int>((x.w[1] >> EXP_SHIFT_128) & 0x3fff) - BIAS_128;
  *coeff_hi = x.w[1] & 0x0001ffffffffffffull;
  *coeff_lo = x.w[0];
  // 10^34 = 0x1ed09be_ad87c037_8d8e6400_00000000: larger is non-canonical.
  const uint64_t max_hi = 0x0001ed09bead87c0ull, max_lo = 0x378d8e6400000000ull;
  if (*coeff_hi > max_hi || (*coeff_hi == max_hi && *coeff_lo >= max_lo))
    *coeff_hi = *coeff_lo = 0;
}

void dfp_set_value(real_value *r, dfp128 x) {
  std::memset(r, 0, sizeof *r);
  r->decimal = 1;
  r->sign = (x.w[1] & SIGN_BIT_64) != 0;
  if (dfp_is_nan(x)) {
    r->cl = rvc_nan;
    r->signalling = dfp_is_snan(x);
  } else if (bid128_isInf(x))
    r->cl = rvc_inf;
  else if (bid128_isZero(x))
    r->cl = rvc_zero;
  else
    r->cl = rvc_normal;
  r->sig[0] = static_cast<uint32_t>(x.w[0]);
  r->sig[1] = static_cast<uint32_t>(x.w[0] >> 32);
  r->sig[2] = static_cast<uint32_t>(x.w[1]);
  r->sig[3] = static_cast<uint32_t>(x.w[1] >> 32);
}

namespace {

// The bits of a decimal R with its header's class and sign applied.
dfp128 header_value(const real_value *r) {
  dfp128 x;
  x.w[0] = r->sig[0] | static_cast<uint64_t>(r->sig[1]) << 32;
  x.w[1] = r->sig[2] | static_cast<uint64_t>(r->sig[3]) << 32;
  switch (r->cl) {
    case rvc_zero:
      if (!bid128_isZero(x) || dfp_is_nan(x) || bid128_isInf(x))
        x = make_special(rvc_zero, false, false, 0);
      break;
    case rvc_inf:
      return make_special(rvc_inf, r->sign, false, 0);
    case rvc_nan:
      if (!dfp_is_nan(x))
        return make_special(rvc_nan, r->sign, r->signalling, 0);
      x.w[1] = (x.w[1] & ~SNAN_BIT_64) | (r->signalling ? SNAN_BIT_64 : 0);
      break;
    case rvc_normal:
      break;
    default:
      real_unreachable();
  }
  x.w[1] = (x.w[1] & ~SIGN_BIT_64) | (r->sign ? SIGN_BIT_64 : 0);
  return x;
}

// A normal value read from text of more than 34 digits is held truncated
// to 34 digits, with the class of the dropped tail (text_tail) in sig[4], so
// that it can be rounded once to any width: to decimal128 to nearest, and for
// the narrower widths first to 34 digits with "round away when the last digit
// is 0 or 5", which 34 >= p + 2 digits makes exact for the rounding that
// follows.

dfp128 step_away_from_zero(dfp128 x) {
  _IDEC_flags flags = 0;
  return (x.w[1] & SIGN_BIT_64) ? bid128_nextdown(x, &flags)
                                : bid128_nextup(x, &flags);
}

unsigned last_digit(dfp128 x) {
  bool sign;
  uint64_t hi, lo;
  int q;
  dfp_finite_parts(x, &sign, &hi, &lo, &q);
  // 2^64 = 6 (mod 10).
  return static_cast<unsigned>((hi % 10 * 6 + lo % 10) % 10);
}

// The finite X times 2^K, rounded once to W.
dfp128 scale_by_power_of_two(dfp128 x, long k, dfp_width w) {
  bool sign;
  uint64_t hi, lo;
  int q;
  dfp_finite_parts(x, &sign, &hi, &lo, &q);
  if (hi == 0 && lo == 0)
    return x;
  // |x| * 2^k lies in [10^q, 10^(q+34)) * 2^k; far outside the range of W
  // only the direction matters.
  const dfp_params &fp = dfp_params_of[w];
  double low = q + static_cast<double>(k) * 0.30103;
  if (low - 1 > fp.emax + 2)
    return round_digits(sign, "1", 1, fp.emax + 10, w);
  if (low + 35 < fp.emin - fp.p - 3)
    return round_digits(sign, "1", 1, fp.emin - fp.p - 10, w);
  mpz_t n, t;
  mpz_init(n);
  mpz_init(t);
  mpz_set_coefficient(n, hi, lo);
  long exp10 = q;
  if (k >= 0) {
    mpz_mul_2exp(n, n, static_cast<unsigned long>(k));
  } else {
    // 2^-m = 5^m * 10^-m.
    mpz_ui_pow_ui(t, 5, static_cast<unsigned long>(-k));
    mpz_mul(n, n, t);
    exp10 += k;
  }
  std::string digits(mpz_sizeinbase(n, 10) + 2, '\0');
  mpz_get_str(&digits[0], 10, n);
  mpz_clear(n);
  mpz_clear(t);
  return round_digits(sign, digits.c_str(), std::strlen(digits.c_str()), exp10,
                      w);
}

// R's value rounded to W, its tail (if any) taken into account.  The
// exponent field of a decimal value is a pending scale by 2^exponent, zero
// unless real_ldexp has scaled the value; it is applied here, rounding once.
dfp128 decimal_value_in_width(const real_value *r, dfp_width w) {
  dfp128 x = header_value(r);
  if (r->cl != rvc_normal)
    return round_to_width(x, w);
  unsigned tail = r->sig[4];
  long scale = exponent_of(r);
  if (tail != TAIL_NONE) {
    unsigned d = last_digit(x);
    bool away = w == DFP_128 || scale != 0
                    ? tail == TAIL_ABOVE_HALF || (tail == TAIL_HALF && d % 2)
                    : d == 0 || d == 5;
    if (away)
      x = step_away_from_zero(x);
  }
  if (scale != 0)
    return round_to_width(scale_by_power_of_two(x, scale, w), w);
  return round_to_width(x, w);
}

}  // namespace

dfp128 dfp_value_of(const real_value *r) {
  if (!r->decimal)
    return binary_to_decimal(r, DFP_128);
  return decimal_value_in_width(r, DFP_128);
}

// ---------------------------------------------------------------------------
// Entry points.

namespace {

// The NaN that an arithmetic operation on A and B gives, if any: a
// signalling operand first, then a quiet one, the first operand before the
// second; the result is quiet.  The library would take the first NaN
// whatever its kind.
bool propagate_nan(dfp128 a, dfp128 b, dfp128 *res) {
  const dfp128 *pick = dfp_is_snan(a)   ? &a
                       : dfp_is_snan(b) ? &b
                       : dfp_is_nan(a)  ? &a
                       : dfp_is_nan(b)  ? &b
                                        : nullptr;
  if (!pick)
    return false;
  *res = *pick;
  res->w[1] &= ~SNAN_BIT_64;
  return true;
}

// X truncated toward zero.  A NaN, and an X that is already an integer, come
// back as they are (an integer in its own cohort: 7.0 stays 7.0, not 7),
// since the integral-rounding helpers ask real_identical whether truncation
// changed the value.
dfp128 truncate_keeping_integers(dfp128 x) {
  _IDEC_flags flags = 0;
  dfp128 t = bid128_round_integral_zero(x, &flags);
  if (dfp_is_nan(x) || bid128_quiet_equal(t, x, &flags))
    return x;
  return t;
}

}  // namespace

bool decimal_real_arithmetic(real_value *r, enum tree_code code,
                             const real_value *op0, const real_value *op1) {
  dfp128 a = dfp_value_of(op0);
  _IDEC_flags flags = 0;
  dfp128 res;
  if ((code == PLUS_EXPR || code == MINUS_EXPR || code == MULT_EXPR ||
       code == RDIV_EXPR) &&
      propagate_nan(a, dfp_value_of(op1), &res)) {
    dfp_set_value(r, res);
    return false;
  }
  switch (code) {
    case PLUS_EXPR:
      res = bid128_add(a, dfp_value_of(op1), BID_ROUNDING_TO_NEAREST, &flags);
      break;
    case MINUS_EXPR:
      res = bid128_sub(a, dfp_value_of(op1), BID_ROUNDING_TO_NEAREST, &flags);
      break;
    case MULT_EXPR:
      res = bid128_mul(a, dfp_value_of(op1), BID_ROUNDING_TO_NEAREST, &flags);
      break;
    case RDIV_EXPR:
      res = bid128_div(a, dfp_value_of(op1), BID_ROUNDING_TO_NEAREST, &flags);
      break;
    case FIX_TRUNC_EXPR:
      res = truncate_keeping_integers(a);
      break;
    case NEGATE_EXPR:
      res = bid128_negate(a);
      break;
    case ABS_EXPR:
      res = bid128_abs(a);
      break;
    case MIN_EXPR:
    case MAX_EXPR: {
      // As for binary values: a NaN wins, op1 before op0; equal operands
      // give op1 for MIN and op0 for MAX.
      dfp128 b = dfp_value_of(op1);
      if (dfp_is_nan(b))
        res = b;
      else if (code == MIN_EXPR)
        res = dfp_compare(a, b, -1) < 0 ? a : b;
      else
        res = dfp_compare(a, b, 1) < 0 ? b : a;
      break;
    }
    default:
      real_unreachable();
  }
  dfp_set_value(r, res);
  return (flags & BID_INEXACT_EXCEPTION) != 0;
}

int decimal_do_compare(const real_value *a, const real_value *b,
                       int nan_result) {
  return dfp_compare(dfp_value_of(a), dfp_value_of(b), nan_result);
}

void decimal_do_fix_trunc(real_value *r, const real_value *a) {
  dfp_set_value(r, truncate_keeping_integers(dfp_value_of(a)));
}

void decimal_real_convert(real_value *r, machine_mode mode,
                          const real_value *a) {
  const real_format *fmt = required_mode_format(mode, __func__);
  decimal_real_convert_fmt(r, fmt, a);
}

void decimal_real_convert_fmt(real_value *r, const real_format *fmt,
                              const real_value *a) {
  real_value t;
  if (fmt->b == 10) {
    dfp_width w = width_of_format(fmt);
    dfp128 x =
        a->decimal ? decimal_value_in_width(a, w) : binary_to_decimal(a, w);
    dfp_set_value(&t, x);
  } else if (a->decimal) {
    decimal_to_binary(&t, dfp_value_of(a));
  } else {
    t = *a;
  }
  *r = t;
}

void decimal_round_for_format(const real_format *fmt, real_value *r) {
  dfp_set_value(r, decimal_value_in_width(r, width_of_format(fmt)));
}

int64_t decimal_real_to_integer(const real_value *r) {
  // Like the binary conversion: magnitudes below 2^64 give their bits
  // (negated modulo 2^64 for negative values), larger ones saturate.
  _IDEC_flags flags = 0;
  dfp128 x = dfp_value_of(r);
  uint64_t m = bid128_to_uint64_int(bid128_abs(x), &flags);
  if (flags & BID_INVALID_EXCEPTION)
    return r->sign ? INT64_MIN : INT64_MAX;
  return static_cast<int64_t>(r->sign ? 0 - m : m);
}

void decimal_real_maxval(real_value *r, int sign, machine_mode mode) {
  const real_format *fmt = required_mode_format(mode, __func__);
  real_assert(fmt->b == 10);
  decimal_real_max_finite(r, sign, fmt);
}

void decimal_real_max_finite(real_value *r, int sign, const real_format *fmt) {
  const dfp_params &fp = dfp_params_of[width_of_format(fmt)];
  char text[64];
  int n = 0;
  text[n++] = sign ? '-' : '+';
  for (int i = 0; i < fp.p; i++)
    text[n++] = '9';
  std::snprintf(text + n, sizeof text - n, "E%d", fp.emax - fp.p);
  dfp_set_value(r, dfp_from_text(text));
}

namespace {

// S starts with WORD (lowercase) in any case.
bool starts_with_word(const char *s, const char *word) {
  for (; *word; s++, word++)
    if (std::tolower(static_cast<unsigned char>(*s)) != *word)
      return false;
  return true;
}

// The special values of the decimal arithmetic's to-number conversion at S,
// after the sign, in any case: Inf or Infinity; NaN or sNaN (and the binary
// parser's QNaN) with an optional decimal payload, whose leading zeros do
// not count.  A payload of more than 33 digits, which no format holds, gives
// the NaN without one, as the narrower formats do for payloads they cannot
// hold.  As for numbers, anything after the word is ignored.  False when S
// starts with none of the words.
bool read_special_value(const char *s, bool sign, dfp128 *x) {
  if (starts_with_word(s, "inf")) {
    *x = make_special(rvc_inf, sign, false, 0);
    return true;
  }
  const bool snan = starts_with_word(s, "s");
  if (snan || starts_with_word(s, "q"))
    s++;
  if (!starts_with_word(s, "nan"))
    return false;
  using u128 = real_u128;
  constexpr int max_payload_digits = 33;
  u128 payload = 0;
  int n = 0;
  for (s += 3; ISDIGIT(*s); s++) {
    if (n == 0 && *s == '0')
      continue;
    if (++n <= max_payload_digits)
      payload = payload * 10 + static_cast<unsigned>(*s - '0');
  }
  if (n > max_payload_digits)
    payload = 0;
  *x = make_special(rvc_nan, sign, snan, static_cast<uint64_t>(payload));
  x->w[1] |= static_cast<uint64_t>(payload >> 64);
  return true;
}

}  // namespace

// Reads the special values above and decimal text: digits, an optional
// point and digits, and an optional exponent.  Text that does not start with
// a digit or a point followed by a digit reads as zero, and anything after
// the number is ignored, as in the binary parser.
namespace {

// The significant digits of a decimal text (leading zeros dropped), the
// exponent of the last one, and whether the text had any digit at all.  Very
// long texts keep their first MAX_DIGITS digits and a sticky digit.
struct digit_text {
  static constexpr size_t max_digits = 48;
  char digits[max_digits + 2];
  size_t n = 0;
  long exp = 0;
  bool sticky = false;  // a nonzero digit beyond the kept ones
  bool any_digit = false;
};

// Reads the digits and the point of S into *T; returns where they end.
const char *read_significand_digits(const char *s, digit_text *t) {
  for (; ISDIGIT(*s); s++) {
    t->any_digit = true;
    if (t->n == 0 && *s == '0')
      continue;
    if (t->n < digit_text::max_digits)
      t->digits[t->n++] = *s;
    else {
      t->sticky |= *s != '0';
      t->exp++;
    }
  }
  if (*s == '.' && ISDIGIT(s[1])) {
    for (s++; ISDIGIT(*s); s++) {
      t->any_digit = true;
      if (t->n == 0 && *s == '0') {
        t->exp--;
        continue;
      }
      if (t->n < digit_text::max_digits) {
        t->digits[t->n++] = *s;
        t->exp--;
      } else
        t->sticky |= *s != '0';
    }
  } else if (*s == '.')
    s++;
  return s;
}

// The exponent written after the digits ("e-12"), 0 when there is none;
// magnitudes are capped far beyond any decimal format's range.
long read_written_exponent(const char *s) {
  if (!((*s == 'e' || *s == 'E') &&
        (ISDIGIT(s[1]) || ((s[1] == '+' || s[1] == '-') && ISDIGIT(s[2])))))
    return 0;
  s++;
  bool neg = *s == '-';
  if (*s == '+' || *s == '-')
    s++;
  long e = 0;
  for (; ISDIGIT(*s); s++)
    if (e < 100000000)
      e = e * 10 + (*s - '0');
  return neg ? -e : e;
}

// R = the digit string DIGITS (N digits) times 10^EXP with the sign SIGN, as
// a decimal128 value.  Texts of more than 34 digits whose truncation is a
// normal decimal128 number are truncated and their tail noted in the record,
// so that the narrower formats round once; any other text rounds once to
// nearest.
void set_from_digits(real_value *r, bool sign, const char *digits, size_t n,
                     long exp) {
  const size_t p = 34;
  long adjusted = exp + static_cast<long>(n) - 1;
  if (n > p && adjusted >= -6143 && adjusted <= 6144) {
    bool rest = false;
    for (size_t i = p + 1; i < n; i++)
      rest |= digits[i] != '0';
    unsigned tail = digits[p] > '5' || (digits[p] == '5' && rest)
                        ? TAIL_ABOVE_HALF
                    : digits[p] == '5'        ? TAIL_HALF
                    : digits[p] > '0' || rest ? TAIL_BELOW_HALF
                                              : TAIL_NONE;
    dfp_set_value(r, round_digits(sign, digits, p,
                                  exp + static_cast<long>(n - p), DFP_128));
    r->sig[4] = tail;
    return;
  }
  dfp_set_value(r, round_digits(sign, digits, n, exp, DFP_128));
}

}  // namespace

void decimal_real_from_string(real_value *r, const char *s) {
  bool sign = false;
  if (*s == '-') {
    sign = true;
    s++;
  } else if (*s == '+')
    s++;
  dfp128 special;
  if (read_special_value(s, sign, &special)) {
    dfp_set_value(r, special);
    return;
  }

  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    decimal_read_hexadecimal(r, sign, s + 2);
    return;
  }

  digit_text t;
  s = read_significand_digits(s, &t);
  if (!t.any_digit) {
    dfp_set_value(r, make_special(rvc_zero, sign, false, 0));
    return;
  }
  long exp = t.exp + read_written_exponent(s);
  size_t n = t.n;
  if (n == 0)
    t.digits[n++] = '0';
  // A sticky digit 1 after the kept ones stands for the lost tail.
  if (t.sticky) {
    t.digits[n++] = '1';
    exp--;
  }
  t.digits[n] = '\0';
  set_from_digits(r, sign, t.digits, n, exp);
}

bool decimal_real_coefficient(const real_value *r, char *digits, int *exp) {
  dfp128 x = dfp_value_of(r);
  if (bid128_isInf(x) || bid128_isNaN(x))
    return false;
  // The common encoding (the two bits after the sign not both set) holds
  // the exponent in the next 14 bits and the coefficient in the low 113;
  // the other one, and coefficients beyond 34 digits, go through the
  // library's text.
  const uint64_t hi = x.w[1], lo = x.w[0];
  const real_u128 coeff =
      static_cast<real_u128>(hi & ((uint64_t{1} << 49) - 1)) << 64 | lo;
  const real_u128 ten19 = 10000000000000000000u;
  const real_u128 max_coeff = ten19 * ten19 / 10000;  // 10^34
  if ((hi >> 61 & 3) == 3 || coeff >= max_coeff) {
    coefficient_text(x, digits, exp);
    return true;
  }
  *exp = static_cast<int>((hi >> 49) & 0x3fff) - 6176;
  // Below 10^34: a high part under 10^15 and a low part of 19 digits.
  uint64_t high = static_cast<uint64_t>(coeff / ten19);
  uint64_t low = static_cast<uint64_t>(coeff % ten19);
  char rev[40];
  int n = 0;
  for (int i = 0; i < 19 && (low != 0 || high != 0); i++, low /= 10)
    rev[n++] = static_cast<char>('0' + low % 10);
  for (; high != 0; high /= 10)
    rev[n++] = static_cast<char>('0' + high % 10);
  if (n == 0)
    rev[n++] = '0';
  for (int i = 0; i < n; i++)
    digits[i] = rev[n - 1 - i];
  digits[n] = '\0';
  return true;
}

void decimal_real_to_decimal(char *str, const real_value *r, size_t buf_size,
                             size_t digits, int crop_trailing_zeros) {
  dfp128 x = dfp_value_of(r);
  // A value scaled by real_ldexp may have left the range: print what it
  // became, as the binary module prints zeros and infinities.
  if (bid128_isInf(x)) {
    std::snprintf(str, buf_size, "%cInf", r->sign ? '-' : '+');
    return;
  }
  if (bid128_isZero(x)) {
    std::snprintf(str, buf_size, "%s", r->sign ? "-0.0" : "0.0");
    return;
  }
  char coeff[40];
  int q;
  coefficient_text(x, coeff, &q);
  size_t k = std::strlen(coeff);
  long dec_exp = q + static_cast<long>(k) - 1;

  // Room: sign, digits, point, "e", exponent sign and digits, terminator.
  size_t ndig = 1;
  for (long e = dec_exp < 0 ? -dec_exp : dec_exp; e; e /= 10)
    ndig++;
  size_t max_digits = buf_size - 5 - ndig;
  real_assert(max_digits <= buf_size && max_digits >= 1);
  // Beyond 48 digits (as many as binary values print) only zeros follow.
  size_t n = digits == 0 ? k : digits;
  if (n > 48)
    n = 48;
  if (n > max_digits)
    n = max_digits;

  char out[64];
  if (n < k) {
    // Scale so that the n kept digits form the integer part, and let the
    // library round it to an integer, ties to even.
    _IDEC_flags flags = 0;
    dfp128 m = bid128_abs(x);
    m = bid128_scalbn(m, static_cast<int>(n) - static_cast<int>(k) - q,
                      BID_ROUNDING_TO_NEAREST, &flags);
    m = bid128_round_integral_nearest_even(m, &flags);
    int mq;
    coefficient_text(m, out, &mq);
    real_assert(mq == 0);
    if (std::strlen(out) > n) {
      // Rounded up to the next power of ten.
      out[n] = '\0';
      dec_exp++;
    }
  } else {
    std::memcpy(out, coeff, k);
    std::memset(out + k, '0', n - k);
    out[n] = '\0';
  }

  char *p = str;
  if (r->sign)
    *p++ = '-';
  char *first = p;
  *p++ = out[0];
  *p++ = '.';
  std::memcpy(p, out + 1, n - 1);
  p += n - 1;
  if (crop_trailing_zeros)
    while (p > first + 3 && p[-1] == '0')
      p--;
  std::snprintf(p, buf_size - static_cast<size_t>(p - str), "e%+ld", dec_exp);
}

// ---------------------------------------------------------------------------
// Images.  A binary value given to an encoder is first converted to the
// encoder's format.

namespace {

dfp128 value_for_image(const real_value *r, dfp_width w) {
  return r->decimal ? decimal_value_in_width(r, w) : binary_to_decimal(r, w);
}

bool dpd_images() { return global_options.x_flag_decimal_dpd != 0; }

void encode_32(long *buf, const real_value *r, bool dpd) {
  uint32_t y = narrow_to_32(value_for_image(r, DFP_32));
  if (dpd)
    y = bid_to_dpd32(y);
  buf[0] = static_cast<long>(y);
}

void decode_32(real_value *r, const long *buf, bool dpd) {
  uint32_t y = image_word(buf[0]);
  if (dpd)
    y = bid_dpd_to_bid32(y);
  dfp_set_value(r, widen_32(y));
}

// The most significant word comes first when MSW_FIRST, as in the IEEE
// double and quad images under the word-order option.
void encode_64(long *buf, const real_value *r, bool msw_first, bool dpd) {
  uint64_t y = narrow_to_64(value_for_image(r, DFP_64));
  if (dpd)
    y = bid_to_dpd64(y);
  long hi = static_cast<long>(y >> 32), lo = static_cast<long>(y & 0xffffffffu);
  buf[0] = msw_first ? hi : lo;
  buf[1] = msw_first ? lo : hi;
}

void decode_64(real_value *r, const long *buf, bool msw_first, bool dpd) {
  uint64_t w0 = image_word(buf[0]), w1 = image_word(buf[1]);
  uint64_t y = msw_first ? (w0 << 32 | w1) : (w1 << 32 | w0);
  if (dpd)
    y = bid_dpd_to_bid64(y);
  dfp_set_value(r, widen_64(y));
}

void encode_128(long *buf, const real_value *r, bool msw_first, bool dpd) {
  dfp128 x = value_for_image(r, DFP_128);
  if (dpd)
    x = bid_to_dpd128(x);
  uint32_t image[4] = {
      static_cast<uint32_t>(x.w[0]), static_cast<uint32_t>(x.w[0] >> 32),
      static_cast<uint32_t>(x.w[1]), static_cast<uint32_t>(x.w[1] >> 32)};
  for (int i = 0; i < 4; i++)
    buf[i] = static_cast<long>(msw_first ? image[3 - i] : image[i]);
}

void decode_128(real_value *r, const long *buf, bool msw_first, bool dpd) {
  uint32_t image[4];
  for (int i = 0; i < 4; i++)
    image[msw_first ? 3 - i : i] = image_word(buf[i]);
  dfp128 x;
  x.w[0] = image[0] | static_cast<uint64_t>(image[1]) << 32;
  x.w[1] = image[2] | static_cast<uint64_t>(image[3]) << 32;
  if (dpd)
    x = bid_dpd_to_bid128(x);
  dfp_set_value(r, x);
}

}  // namespace

void encode_decimal32(const real_format *, long *buf, const real_value *r) {
  encode_32(buf, r, dpd_images());
}

void decode_decimal32(const real_format *, real_value *r, const long *buf) {
  decode_32(r, buf, dpd_images());
}

void encode_decimal64(const real_format *, long *buf, const real_value *r) {
  encode_64(buf, r, word_order_option(), dpd_images());
}

void decode_decimal64(const real_format *, real_value *r, const long *buf) {
  decode_64(r, buf, word_order_option(), dpd_images());
}

void encode_decimal128(const real_format *, long *buf, const real_value *r) {
  encode_128(buf, r, word_order_option(), dpd_images());
}

void decode_decimal128(const real_format *, real_value *r, const long *buf) {
  decode_128(r, buf, word_order_option(), dpd_images());
}

void decimal_encode_image(const real_format *fmt, long *buf,
                          const real_value *r, bool msw_first, bool dpd) {
  switch (fmt->image_words) {
    case 1:
      encode_32(buf, r, dpd);
      return;
    case 2:
      encode_64(buf, r, msw_first, dpd);
      return;
    default:
      encode_128(buf, r, msw_first, dpd);
      return;
  }
}

void decimal_decode_image(const real_format *fmt, real_value *r,
                          const long *buf, bool msw_first, bool dpd) {
  switch (fmt->image_words) {
    case 1:
      decode_32(r, buf, dpd);
      return;
    case 2:
      decode_64(r, buf, msw_first, dpd);
      return;
    default:
      decode_128(r, buf, msw_first, dpd);
      return;
  }
}

// ---------------------------------------------------------------------------
// Neighbours and spacing, by descriptor.

namespace {

// A NaN X made quiet, its payload kept.
dfp128 quiet(dfp128 x) {
  x.w[1] &= ~SNAN_BIT_64;
  return x;
}

}  // namespace

void decimal_real_next(real_value *r, const real_value *x,
                       const real_format *fmt, bool up) {
  const dfp_width w = width_of_format(fmt);
  dfp128 v = value_for_image(x, w);
  if (dfp_is_nan(v)) {
    dfp_set_value(r, quiet(v));
    return;
  }
  _IDEC_flags flags = 0;
  switch (w) {
    case DFP_32: {
      const uint32_t y = narrow_to_32(v);
      v = widen_32(up ? bid32_nextup(y, &flags) : bid32_nextdown(y, &flags));
      break;
    }
    case DFP_64: {
      const uint64_t y = narrow_to_64(v);
      v = widen_64(up ? bid64_nextup(y, &flags) : bid64_nextdown(y, &flags));
      break;
    }
    case DFP_128:
      v = up ? bid128_nextup(v, &flags) : bid128_nextdown(v, &flags);
      break;
  }
  dfp_set_value(r, v);
}

void decimal_real_ulp(real_value *r, const real_value *x,
                      const real_format *fmt) {
  const dfp_width w = width_of_format(fmt);
  const dfp_params &fp = dfp_params_of[w];
  const dfp128 v = value_for_image(x, w);
  if (dfp_is_nan(v)) {
    dfp_set_value(r, quiet(v));
    return;
  }
  if (bid128_isInf(v)) {
    dfp_set_value(r, make_special(rvc_inf, false, false, 0));
    return;
  }
  // The last of p digits whose first is the value's leading digit, but
  // never below the smallest subnormal.
  const long tiny = fp.emin - fp.p;
  long exp = tiny;
  if (!bid128_isZero(v)) {
    _IDEC_flags flags = 0;
    exp = bid128_ilogb(v, &flags) - (fp.p - 1);
    if (exp < tiny)
      exp = tiny;
  }
  dfp_set_value(r, round_digits(false, "1", 1, exp, w));
}

void decimal_real_power_of_ten(real_value *r, long exp,
                               const real_format *fmt) {
  dfp_set_value(r, round_digits(false, "1", 1, exp, width_of_format(fmt)));
}

// ---------------------------------------------------------------------------
// The pieces the decimal operations (dfp-operations.cc) share with the rest
// of the module.

dfp_width dfp_width_of_format(const real_format *fmt) {
  return width_of_format(fmt);
}

dfp128 dfp_value_in_width(const real_value *r, dfp_width w) {
  return value_for_image(r, w);
}

uint32_t dfp_narrow_to_32(dfp128 x) { return narrow_to_32(x); }
uint64_t dfp_narrow_to_64(dfp128 x) { return narrow_to_64(x); }
dfp128 dfp_widen_32(uint32_t y) { return widen_32(y); }
dfp128 dfp_widen_64(uint64_t y) { return widen_64(y); }

std::string dyadic_decimal_digits(mpz_t m, long e, long *exp10) {
  *exp10 = 0;
  if (e >= 0) {
    mpz_mul_2exp(m, m, static_cast<unsigned long>(e));
  } else {
    mpz_t five;
    mpz_init(five);
    mpz_ui_pow_ui(five, 5, static_cast<unsigned long>(-e));
    mpz_mul(m, m, five);
    mpz_clear(five);
    *exp10 = e;
  }
  std::string digits(mpz_sizeinbase(m, 10) + 1, '\0');
  mpz_get_str(&digits[0], 10, m);
  digits.resize(std::strlen(digits.c_str()));
  return digits;
}
