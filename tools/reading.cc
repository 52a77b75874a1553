#include "tools/reading.h"

#include <cctype>
#include <cstring>

namespace real_tool {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c));
}

// digits [. digits] or . digits, with DIGIT deciding the alphabet; advances I.
bool scan_significand(const std::string &s, size_t &i, bool (*digit)(char)) {
  size_t before = 0;
  while (i < s.size() && digit(s[i])) {
    i++;
    before++;
  }
  size_t after = 0;
  if (i < s.size() && s[i] == '.') {
    i++;
    while (i < s.size() && digit(s[i])) {
      i++;
      after++;
    }
  }
  return before + after > 0;
}

bool scan_exponent(const std::string &s, size_t &i, const char *letters) {
  if (i >= s.size() || !std::strchr(letters, s[i]))
    return true;  // no exponent
  i++;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    i++;
  size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) {
    i++;
    digits++;
  }
  return digits > 0;
}

// The words for special values, mapped to the kinds they name.
struct special_word_name {
  const char *name;
  const char *library_word;
};
constexpr special_word_name special_words[] = {
    {"Inf", "Inf"},      {"inf", "Inf"},   {"Infinity", "Inf"},
    {"infinity", "Inf"}, {"NaN", "QNaN"},  {"nan", "QNaN"},
    {"QNaN", "QNaN"},    {"qnan", "QNaN"}, {"SNaN", "SNaN"},
    {"snan", "SNaN"},
};

// Reads TEXT, an infinity or a NaN word with its sign: what FMT makes of
// the value.  Reading raises nothing and keeps a NaN's signalling bit,
// except that a word naming what FMT cannot hold (an infinity in a format
// without infinities that does not saturate, a NaN in one without NaNs) is
// invalid.
real::value read_special(real::context &ctx, const real_format *fmt,
                         const std::string &text) {
  real::value v;
  real::from_text(ctx, fmt, text.c_str(), &v);
  const bool names_nan =
      std::strcmp(special_word(text.substr(text[0] == '-' || text[0] == '+')),
                  "Inf") != 0;
  // A format that saturates reads an infinity as its largest magnitude,
  // as it reads every number beyond it.
  const bool saturates = fmt->overflow == real_overflow::saturate;
  if (!(names_nan ? fmt->has_nans : fmt->has_inf || saturates))
    ctx.raise(real::status_invalid);
  return v;
}

// Reads name(PAYLOAD), a NaN with a payload: the flags are those
// of reading the bare word (invalid where FMT has no NaNs, which then gives
// what FMT makes of a NaN); the payload is kept as far as FMT holds it.
result<real::value> read_nan_with_payload(real::context &ctx,
                                          const real_format *fmt,
                                          const std::string &text,
                                          bool negative,
                                          const std::string &body) {
  const size_t open = body.find('(');
  const std::string name = body.substr(0, open);
  const std::string payload = body.substr(open + 1, body.size() - open - 2);
  const char *word = special_word(name);
  if (!word || std::strcmp(word, "Inf") == 0)
    return result<real::value>::failure("'" + text + "' is not a number");
  const bool quiet = std::strcmp(word, "QNaN") == 0;
  format_binding binding(fmt);
  real_value r;
  if (!real_nan(&r, payload.c_str(), quiet, binding.mode()))
    return result<real::value>::failure("'" + payload +
                                        "' is not a NaN payload");
  const real::value bare = read_special(ctx, fmt, quiet ? "nan" : "snan");
  if (!bare.is_nan())
    return result<real::value>::success(bare);
  r.sign = negative;
  real_convert(&r, binding.mode(), &r);
  return result<real::value>::success(real::value(r));
}

}  // namespace

const char *special_word(const std::string &name) {
  for (const special_word_name &w : special_words)
    if (name == w.name)
      return w.library_word;
  return nullptr;
}

bool is_number_text(const std::string &text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    i++;
  if (i + 1 < text.size() && text[i] == '0' &&
      (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    i += 2;
    if (!scan_significand(text, i, is_hex_digit))
      return false;
    if (!scan_exponent(text, i, "pP"))
      return false;
  } else {
    if (!scan_significand(text, i, is_digit))
      return false;
    if (!scan_exponent(text, i, "eE"))
      return false;
  }
  return i == text.size();
}

result<real::value> read_value(real::context &ctx, const real_format *fmt,
                               const std::string &text) {
  const bool signed_text = !text.empty() && (text[0] == '-' || text[0] == '+');
  const std::string body = signed_text ? text.substr(1) : text;
  if (!special_word(body) && body.find('(') != std::string::npos &&
      body.back() == ')')
    return read_nan_with_payload(ctx, fmt, text, signed_text && text[0] == '-',
                                 body);
  if (special_word(body))
    return result<real::value>::success(read_special(ctx, fmt, text));
  real::value v;
  if (!is_number_text(text) || !real::from_text(ctx, fmt, text.c_str(), &v))
    return result<real::value>::failure("'" + text + "' is not a number");
  return result<real::value>::success(v);
}

result<format_row> show_value(const std::string &text, const real_format *fmt,
                              const text_style &style,
                              real::rounding rounding) {
  real::context ctx;
  ctx.set_rounding(rounding);
  const result<real::value> v = read_value(ctx, fmt, text);
  if (!v.ok)
    return result<format_row>::failure(v.error.message);
  return result<format_row>::success(
      describe(fmt, v.value.record(), ctx.flags(), style));
}

result<format_row> show_projected(const std::string &text,
                                  const real_format *fmt,
                                  const text_style &style,
                                  const real::projection &rho) {
  real::context ctx;
  ctx.set_rounding(rho.mode);
  ctx.set_saturation(rho.sat);
  ctx.set_random_bits(rho.random_count, rho.random_bits);
  const result<real::value> v = read_value(ctx, fmt, text);
  if (!v.ok)
    return result<format_row>::failure(v.error.message);
  return result<format_row>::success(
      describe(fmt, v.value.record(), ctx.flags(), style));
}

}  // namespace real_tool
