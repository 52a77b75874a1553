// The decimal arithmetic in a rounding direction with the five flags, for
// the context API: Intel's library takes the direction and returns the
// flags on every call, so each operation computes in its format's width
// and rounds once there.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decimal/dfp-bid.h"
#include "host/system.h"
#include "real/plugin/dfp.h"

namespace {

// The library's arithmetic of one width under one set of names.
#define DFP_ROUNDED_WIDTH(BITS, TYPE)                                      \
  struct rounded##BITS {                                                   \
    using type = TYPE;                                                     \
    static type op(tree_code code, type a, type b, _IDEC_round rnd,        \
                   _IDEC_flags *f) {                                       \
      switch (code) {                                                      \
        case PLUS_EXPR:                                                    \
          return bid##BITS##_add(a, b, rnd, f);                            \
        case MINUS_EXPR:                                                   \
          return bid##BITS##_sub(a, b, rnd, f);                            \
        case MULT_EXPR:                                                    \
          return bid##BITS##_mul(a, b, rnd, f);                            \
        case RDIV_EXPR:                                                    \
          return bid##BITS##_div(a, b, rnd, f);                            \
        default:                                                           \
          real_unreachable();                                              \
      }                                                                    \
    }                                                                      \
    static type from_string(char *text, _IDEC_round rnd, _IDEC_flags *f) { \
      return bid##BITS##_from_string(text, rnd, f);                        \
    }                                                                      \
  };

DFP_ROUNDED_WIDTH(32, BID_UINT32)
DFP_ROUNDED_WIDTH(64, BID_UINT64)
DFP_ROUNDED_WIDTH(128, BID_UINT128)
#undef DFP_ROUNDED_WIDTH

BID_UINT32 narrow(dfp128 x, BID_UINT32) { return dfp_narrow_to_32(x); }
BID_UINT64 narrow(dfp128 x, BID_UINT64) { return dfp_narrow_to_64(x); }
BID_UINT128 narrow(dfp128 x, BID_UINT128) { return x; }
dfp128 widen(BID_UINT32 y) { return dfp_widen_32(y); }
dfp128 widen(BID_UINT64 y) { return dfp_widen_64(y); }
dfp128 widen(BID_UINT128 y) { return y; }

// Calls F with the width structure of FMT and stores its result in R.
template <typename F>
real::status in_width(real_value *r, const real_format *fmt, F f) {
  _IDEC_flags flags = 0;
  switch (dfp_width_of_format(fmt)) {
    case DFP_32:
      dfp_set_value(r, widen(f(rounded32(), &flags)));
      break;
    case DFP_64:
      dfp_set_value(r, widen(f(rounded64(), &flags)));
      break;
    case DFP_128:
      dfp_set_value(r, widen(f(rounded128(), &flags)));
      break;
  }
  return decimal_library_status(flags);
}

}  // namespace

_IDEC_round decimal_library_rounding(real::rounding d) {
  switch (d) {
    case real::rounding::ties_to_even:
      return BID_ROUNDING_TO_NEAREST;
    case real::rounding::ties_to_away:
      return BID_ROUNDING_TIES_AWAY;
    case real::rounding::toward_zero:
      return BID_ROUNDING_TO_ZERO;
    case real::rounding::upward:
      return BID_ROUNDING_UP;
    case real::rounding::downward:
      return BID_ROUNDING_DOWN;
  }
  real_unreachable();
}

real::status decimal_library_status(_IDEC_flags f) {
  real::status s = 0;
  if (f & BID_INVALID_EXCEPTION)
    s |= real::status_invalid;
  if (f & BID_ZERO_DIVIDE_EXCEPTION)
    s |= real::status_division_by_zero;
  if (f & BID_OVERFLOW_EXCEPTION)
    s |= real::status_overflow;
  if (f & BID_UNDERFLOW_EXCEPTION)
    s |= real::status_underflow;
  if (f & BID_INEXACT_EXCEPTION)
    s |= real::status_inexact;
  return s;
}

real::status decimal_real_arithmetic_rounded(
    real_value *r, const real_format *fmt, tree_code code, const real_value *a,
    const real_value *b, real::rounding d) {
  const dfp_width w = dfp_width_of_format(fmt);
  const dfp128 x = dfp_value_in_width(a, w), y = dfp_value_in_width(b, w);
  const _IDEC_round rnd = decimal_library_rounding(d);
  return in_width(r, fmt, [&](auto width, _IDEC_flags *f) {
    using W = decltype(width);
    const typename W::type zero{};
    return W::op(code, narrow(x, zero), narrow(y, zero), rnd, f);
  });
}

namespace {

// A finite decimal number as its significant digits (no leading or
// trailing zeros; empty for zero) and the exponent of the last of them.
struct decimal_digits {
  std::string digits;
  long exp = 0;
  // The exponent of the last digit as written, before the trailing zeros
  // were taken off (the text's own quantum).
  long written_exp = 0;
  // The exponent of the first digit: the value lies in [10^a, 10^(a+1)).
  long adjusted() const { return exp + static_cast<long>(digits.size()) - 1; }
};

// TEXT: [sign] digits [. digits] [e [sign] digits], checked by the caller.
decimal_digits digits_of_text(const char *text) {
  decimal_digits d;
  const char *s = text + (*text == '+' || *text == '-');
  long point_shift = 0;
  bool after_point = false;
  for (; *s && *s != 'e' && *s != 'E'; s++) {
    if (*s == '.') {
      after_point = true;
      continue;
    }
    if (!d.digits.empty() || *s != '0')
      d.digits += *s;
    point_shift -= after_point;
  }
  long e = 0;
  if (*s) {
    // Exponents far past every format only overflow or underflow.
    e = std::strtol(s + 1, nullptr, 10);
    if (e > 1000000000L)
      e = 1000000000L;
    if (e < -1000000000L)
      e = -1000000000L;
  }
  d.exp = e + point_shift;
  d.written_exp = d.exp;
  while (!d.digits.empty() && d.digits.back() == '0') {
    d.digits.pop_back();
    d.exp++;
  }
  return d;
}

decimal_digits digits_of_value(const real_value *r) {
  decimal_digits d;
  char digits[64];
  int exp = 0;
  decimal_real_coefficient(r, digits, &exp);
  d.digits = digits[0] == '0' ? "" : digits;
  d.exp = exp;
  while (!d.digits.empty() && d.digits.back() == '0') {
    d.digits.pop_back();
    d.exp++;
  }
  return d;
}

// Emin and Emax as the decimal arithmetic counts them: the adjusted
// exponents of the smallest and largest normal values.
long adjusted_emin(const real_format *fmt) { return fmt->emin - 1; }
long adjusted_emax(const real_format *fmt) { return fmt->emax - 1; }

// Text longer than this goes to the library in the short form below: its
// reading of very long digit strings with exponents of many digits is
// wrong (it overflows where the value is in range).
constexpr size_t LONG_DECIMAL_TEXT = 128;

// The text that the library reads for TEXT (of D's digits) in a format of
// P digits: TEXT itself when it is short, and otherwise one of the same
// rounding and the same result: the first P + 2 significant digits and a
// sticky 1 for a longer significand (which cannot end in zeros), or the
// significant digits with as many of the written trailing zeros as a
// coefficient of P digits holds, so that an exact value keeps the exponent
// nearest the text's own, as the library chooses it.
std::string text_for_library(const char *text, const decimal_digits &d, int p) {
  if (std::strlen(text) <= LONG_DECIMAL_TEXT)
    return text;
  std::string t = *text == '-' ? "-" : "";
  const long n = static_cast<long>(d.digits.size());
  if (n == 0)
    return t + "0e" + std::to_string(d.written_exp);
  if (n > p + 2)
    return t + d.digits.substr(0, p + 2) + "1e" +
           std::to_string(d.exp + n - (p + 3));
  const long zeros = std::min(d.exp - d.written_exp, static_cast<long>(p) - n);
  const long kept = zeros > 0 ? zeros : 0;
  return t + d.digits + std::string(static_cast<size_t>(kept), '0') + "e" +
         std::to_string(d.exp - kept);
}

}  // namespace

real::status decimal_real_from_text_rounded(real_value *r,
                                            const real_format *fmt,
                                            const char *text,
                                            real::rounding d) {
  // The library reads a writable string; its flags for text past the
  // range are not those of the operations, so they are derived here from
  // the digits of the text and of the result (tininess before rounding, as
  // the decimal arithmetic detects it).
  const decimal_digits exact = digits_of_text(text);
  std::string copy = text_for_library(text, exact, fmt->p);
  const _IDEC_round rnd = decimal_library_rounding(d);
  in_width(r, fmt, [&](auto width, _IDEC_flags *f) {
    return decltype(width)::from_string(&copy[0], rnd, f);
  });
  if (exact.digits.empty())
    return 0;
  real::status s = 0;
  const bool finite = r->cl != rvc_inf;
  if (!finite || exact.digits != digits_of_value(r).digits ||
      exact.exp != digits_of_value(r).exp)
    s |= real::status_inexact;
  if (!s)
    return 0;
  const long a = exact.adjusted();
  if (a > adjusted_emax(fmt) || (a == adjusted_emax(fmt) && !finite))
    s |= real::status_overflow;
  else if (a < adjusted_emin(fmt))
    s |= real::status_underflow;
  return s;
}

real::status decimal_real_convert_rounded(real_value *r, const real_format *fmt,
                                          const real_value *a,
                                          real::rounding d) {
  if (a->decimal) {
    // Decimal to decimal: through decimal128, which holds every decimal
    // value exactly, narrowed once by the library.
    const dfp128 x = dfp_value_of(a);
    const _IDEC_round rnd = decimal_library_rounding(d);
    _IDEC_flags flags = 0;
    switch (dfp_width_of_format(fmt)) {
      case DFP_32:
        dfp_set_value(r, dfp_widen_32(bid128_to_bid32(x, rnd, &flags)));
        break;
      case DFP_64:
        dfp_set_value(r, dfp_widen_64(bid128_to_bid64(x, rnd, &flags)));
        break;
      case DFP_128:
        dfp_set_value(r, x);
        break;
    }
    return decimal_library_status(flags);
  }
  // A binary value: its first p + 3 exact digits, truncated, and a sticky
  // digit for the rest decide every direction.
  char text[128];
  bool cut = false;
  const int p = fmt->p;
  real_to_exact_decimal_prefix(text, sizeof text - 2, a,
                               static_cast<size_t>(p) + 3, &cut);
  if (cut) {
    // "d.ddd...e+N": the sticky digit goes before the exponent.
    char *e = std::strchr(text, 'e');
    const size_t tail = std::strlen(e);
    std::memmove(e + 1, e, tail + 1);
    *e = '1';
  }
  return decimal_real_from_text_rounded(r, fmt, text, d);
}

real::status decimal_real_round_integral_rounded(real_value *r,
                                                 const real_value *a,
                                                 real::rounding d, bool exact) {
  const dfp128 x = dfp_value_of(a);
  _IDEC_flags flags = 0;
  dfp128 y;
  if (exact) {
    y = bid128_round_integral_exact(x, decimal_library_rounding(d), &flags);
  } else {
    switch (d) {
      case real::rounding::ties_to_even:
        y = bid128_round_integral_nearest_even(x, &flags);
        break;
      case real::rounding::ties_to_away:
        y = bid128_round_integral_nearest_away(x, &flags);
        break;
      case real::rounding::toward_zero:
        y = bid128_round_integral_zero(x, &flags);
        break;
      case real::rounding::upward:
        y = bid128_round_integral_positive(x, &flags);
        break;
      case real::rounding::downward:
        y = bid128_round_integral_negative(x, &flags);
        break;
      default:
        real_unreachable();
    }
  }
  dfp_set_value(r, y);
  return decimal_library_status(flags);
}
