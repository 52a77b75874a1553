// Text, integers and integral rounding in the context API (real/api.h).
#include <cctype>
#include <cstring>
#include <string>

#include "host/system.h"
#include "real/api.h"
#include "real/p3109.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/api/kernel.h"
#include "real/src/base/portability.h"
#include "real/src/core/decimal.h"
#include "real/src/core/record.h"
#include "real/src/rounding/rounding.h"
#include "real/src/significand/record-pieces.h"
#include "real/src/text/text.h"

namespace real {

namespace {

bool equal_ignoring_case(const char *s, const char *word) {
  for (; *word; s++, word++)
    if (std::tolower(static_cast<unsigned char>(*s)) != *word)
      return false;
  return *s == '\0';
}

// The class of text from_text reads.
enum class text_kind { malformed, number, zero_number, special };

bool is_digit_of(char ch, bool hex) {
  const unsigned char u = static_cast<unsigned char>(ch);
  return hex ? std::isxdigit(u) != 0 : std::isdigit(u) != 0;
}

// Checks the text after an optional sign: digits with an optional point
// (at least one digit), then an optional exponent (e for decimal, p for
// hexadecimal after 0x, with an optional sign and digits); or a special
// word.
text_kind classify_text(const char *s) {
  if (equal_ignoring_case(s, "inf") || equal_ignoring_case(s, "infinity") ||
      equal_ignoring_case(s, "nan") || equal_ignoring_case(s, "qnan") ||
      equal_ignoring_case(s, "snan"))
    return text_kind::special;
  const bool hex = s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  if (hex)
    s += 2;
  bool digits = false, nonzero = false, point = false;
  for (;; s++) {
    if (is_digit_of(*s, hex)) {
      digits = true;
      nonzero |= *s != '0';
    } else if (*s == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits)
    return text_kind::malformed;
  const char mark = hex ? 'p' : 'e';
  if (std::tolower(static_cast<unsigned char>(*s)) == mark) {
    s++;
    if (*s == '+' || *s == '-')
      s++;
    if (!std::isdigit(static_cast<unsigned char>(*s)))
      return text_kind::malformed;
    while (std::isdigit(static_cast<unsigned char>(*s)))
      s++;
  }
  if (*s != '\0')
    return text_kind::malformed;
  return nonzero ? text_kind::number : text_kind::zero_number;
}

// R = X rounded to an integer as CTL directs (R a binary record).
void integral_value(real_value *r, const real_value &x, round_control *c) {
  *r = x;
  if (r->decimal)
    real_convert_fmt(r, &real_internal_format, r);
  if (r->cl == rvc_normal)
    round_to_integral_directed(r, c);
}

// Whether the integral binary value R lies in [LOW, HIGH) where LOW is
// -2^LOW_BITS (or 0 when UNSIGNED) and HIGH is 2^HIGH_BITS.
bool integer_in_range(const real_value &r, int bits, bool is_signed) {
  if (r.cl == rvc_zero)
    return true;
  const int e = exponent_of(&r);
  if (!r.sign)
    return e <= bits;
  if (!is_signed)
    return false;
  // -2^63 itself fits.
  if (e <= bits)
    return true;
  if (e > bits + 1)
    return false;
  real_value t = r;
  t.sign = 0;
  clear_significand_bit(&t, SIG_TOTAL_BITS - 1);
  return cmp_significand_0(&t) == 0;
}

// The integer conversion: X rounded by CTX, in range or invalid.
bool integer_conversion(context &ctx, const value &x, bool is_signed,
                        real_value *r) {
  round_control c = {ctx.rounding(), ctx.tininess(), 0};
  if (x.is_nan() || x.is_inf()) {
    ctx.raise(status_invalid);
    return false;
  }
  integral_value(r, x.record(), &c);
  if (!integer_in_range(*r, is_signed ? 63 : 64, is_signed)) {
    ctx.raise(status_invalid);
    return false;
  }
  ctx.raise(c.flags);
  return true;
}

value integral(context &ctx, const real_format *fmt, const value &x,
               bool exact) {
  round_control c = {ctx.rounding(), ctx.tininess(), 0};
  const real_value &a = x.record();
  real_value r;
  if (a.cl == rvc_nan) {
    if (a.signalling)
      c.flags |= status_invalid;
    r = a;
    r.signalling = 0;
  } else if (a.decimal) {
    c.flags |=
        decimal_real_round_integral_rounded(&r, &a, ctx.rounding(), exact);
  } else {
    integral_value(&r, a, &c);
  }
  if (!exact)
    c.flags &= ~status_inexact;
  ctx.raise(c.flags);
  return convert(ctx, fmt, value(r));
}

// The value of the number text S (after its sign) past the reader's
// exponent range, read again with an unbounded exponent: exact where the
// record holds it (real_internal's range reaches past the reader's), a
// value beyond the record otherwise.
real_value value_past_reader_range(const char *s, int sign) {
  real_value r;
  const long exp = real_from_number_text_unbounded(&r, s);
  return normal_or_beyond(sign, exp, load_sig(&r));
}

}  // namespace

namespace {

// from_text in one of the five directions or to odd, the rounding of the
// parse.
bool read_rounded(context &ctx, const real_format *fmt, const char *text,
                  value *out);

}  // namespace

bool from_text(context &ctx, const real_format *fmt, const char *text,
               value *out) {
  if (is_ieee_direction(ctx.rounding()) && ctx.saturation() == saturation::none)
    return read_rounded(ctx, fmt, text, out);
  // A projection beyond the five directions or with a saturation mode: the
  // text read to odd at the internal format's 158 bits, which keep every
  // bit that a rounding to at most 156 bits reads, then projected once.
  context odd;
  odd.set_rounding(rounding::to_odd);
  value wide;
  if (!read_rounded(odd, &real_internal_format, text, &wide))
    return false;
  real_value r;
  ctx.raise(project(&r, fmt, &wide.record(), ctx.projection_spec()) |
            (odd.flags() & status_invalid));
  *out = value(r);
  return true;
}

namespace {

bool read_rounded(context &ctx, const real_format *fmt, const char *text,
                  value *out) {
  const char *s = text + (text[0] == '+' || text[0] == '-');
  const text_kind kind = classify_text(s);
  if (kind == text_kind::malformed)
    return false;
  // The module's own words for the special values.
  std::string library_text;
  if (kind == text_kind::special) {
    const char *word =
        std::tolower(static_cast<unsigned char>(s[0])) == 'i'   ? "Inf"
        : std::tolower(static_cast<unsigned char>(s[0])) == 's' ? "SNaN"
                                                                : "QNaN";
    library_text = (text[0] == '-' ? "-" : "") + std::string(word);
    text = library_text.c_str();
  }
  real_value r;
  if (fmt->b == 10) {
    if (kind == text_kind::special) {
      // The module's reading keeps a NaN's signalling bit.
      real_from_string3(&r, text,
                        fmt == &decimal_single_format   ? SDmode
                        : fmt == &decimal_double_format ? DDmode
                                                        : TDmode);
      *out = value(r);
      return true;
    }
    if (s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) {
      ctx.raise(decimal_real_from_text_rounded(&r, fmt, text, ctx.rounding()));
      *out = value(r);
      return true;
    }
    // Hexadecimal text: exact at 160 bits, then rounded once to FMT.
  }
  const int range = real_from_string(&r, text);
  if (kind == text_kind::special) {
    // A NaN keeps its signalling bit: reading raises nothing.
    real_convert_fmt(&r, fmt, &r);
    *out = value(r);
    return true;
  }
  // Past the reader's exponent range the value stands for one beyond every
  // format, so that the direction still decides.
  const int sign = text[0] == '-';
  if (range != 0 && kind == text_kind::number)
    r = value_past_reader_range(s, sign);
  *out = convert(ctx, fmt, value(r));
  return true;
}

}  // namespace

value from_int64(context &ctx, const real_format *fmt, int64_t n) {
  if (REAL_UNLIKELY(is_stochastic(ctx.rounding())))
    return projected_result(ctx, fmt, [&](context &c, const real_format *f) {
      return from_int64(c, f, n);
    });
  real_value r;
  real_from_integer(&r, VOIDmode, wi::shwi(n, 64), SIGNED);
  return convert(ctx, fmt, value(r));
}

value from_uint64(context &ctx, const real_format *fmt, uint64_t n) {
  if (REAL_UNLIKELY(is_stochastic(ctx.rounding())))
    return projected_result(ctx, fmt, [&](context &c, const real_format *f) {
      return from_uint64(c, f, n);
    });
  real_value r;
  real_from_integer(&r, VOIDmode, wi::uhwi(n, 64), UNSIGNED);
  return convert(ctx, fmt, value(r));
}

int64_t to_int64(context &ctx, const value &x) {
  real_value r;
  if (!integer_conversion(ctx, x, true, &r))
    return INT64_MIN;
  return real_to_integer(&r);
}

uint64_t to_uint64(context &ctx, const value &x) {
  real_value r;
  if (!integer_conversion(ctx, x, false, &r))
    return UINT64_MAX;
  return static_cast<uint64_t>(real_to_integer(&r));
}

value round_to_integral(context &ctx, const real_format *fmt, const value &x) {
  return integral(ctx, fmt, x, false);
}

value round_to_integral_exact(context &ctx, const real_format *fmt,
                              const value &x) {
  return integral(ctx, fmt, x, true);
}

}  // namespace real
