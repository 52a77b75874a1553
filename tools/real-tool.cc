#include "tools/real-tool.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>

#include "host/machmode.h"
#include "host/options.h"
#include "host/tree.h"
#include "real/api.h"
#include "real/math.h"
#include "real/src/base/portability.h"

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

// Names of the words for special values, mapped to the library's words.
struct special_word {
  const char *name;
  const char *library_word;
};
constexpr special_word special_words[] = {
    {"Inf", "Inf"},      {"inf", "Inf"},   {"Infinity", "Inf"},
    {"infinity", "Inf"}, {"NaN", "QNaN"},  {"nan", "QNaN"},
    {"QNaN", "QNaN"},    {"qnan", "QNaN"}, {"SNaN", "SNaN"},
    {"snan", "SNaN"},
};

const char *library_word(const std::string &name) {
  for (const special_word &w : special_words)
    if (name == w.name)
      return w.library_word;
  return nullptr;
}

// Whether A and B denote the same value in FMT (decimal records of one value
// can differ in representation, so they are compared by value).
bool same_value(const real_format *fmt, const real_value &a,
                const real_value &b) {
  if (real_isnan(&a) || real_isnan(&b))
    return real_isnan(&a) && real_isnan(&b) && a.sign == b.sign;
  if (fmt->b == 10)
    return a.sign == b.sign && real_compare(EQ_EXPR, &a, &b);
  return real_identical(&a, &b);
}

// |X| is below the smallest normal value of FMT (zero included).
bool is_tiny(const real_format *fmt, const real_value &x) {
  if (x.cl == rvc_zero)
    return true;
  if (x.cl != rvc_normal)
    return false;
  real_value min_normal;
  real_min_normal(&min_normal, fmt);
  const real_value magnitude = real_value_abs(&x);
  return real_compare(LT_EXPR, &magnitude, &min_normal);
}

// In a format without infinities, WIDE rounded with an unbounded exponent
// lies above the largest finite value.  A magnitude from 2^emax up always
// does; one in the top binade is halved, which is exact, keeps the rounding
// the same and stays in the normal range of every format (emax - 1 >= emin),
// and rounded there.
bool beyond_largest_finite(const real_format *fmt, machine_mode mode,
                           const real_value &wide) {
  if (fmt->has_inf || !real_isfinite(&wide) || wide.cl == rvc_zero)
    return false;
  real_value max, scaled;
  real_max_finite(&max, 0, fmt);
  const real_value magnitude = real_value_abs(&wide);
  if (!real_compare(GT_EXPR, &magnitude, &max))
    return false;
  if (real_exponent(&magnitude) > fmt->emax)
    return true;
  real_ldexp(&scaled, &magnitude, -1);
  real_convert(&scaled, mode, &scaled);
  real_ldexp(&max, &max, -1);
  return real_compare(GT_EXPR, &scaled, &max);
}

// The exceptions of rounding the value EXACT, read from text, to ROUNDED in
// FMT.  A number that becomes the format's NaN (float8_e4m3fn, FNUZ, E8M0)
// overflowed, unless it is an infinity or a negative value without a sign,
// which are invalid there.
ieee_flags reading_flags(const real_format *fmt, const real_value &exact,
                         const real_value &rounded) {
  ieee_flags f;
  if (real_isnan(&exact)) {
    f.invalid = !fmt->has_nans;
    return f;
  }
  if (same_value(fmt, exact, rounded))
    return f;
  f.inexact = true;
  format_binding binding(fmt);
  if (real_isnan(&rounded)) {
    if (real_isinf(&exact) || (exact.sign && !fmt->has_sign))
      f.invalid = true;
    else
      f.overflow = true;
  } else if (real_isinf(&exact) || real_isinf(&rounded) ||
             beyond_largest_finite(fmt, binding.mode(), exact)) {
    f.overflow = true;
  } else if (exact.cl != rvc_zero && is_tiny(fmt, exact))
    f.underflow = true;
  return f;
}

// A value read from text: the words, nan(PAYLOAD), or a number.  EXACT gets
// the value before rounding (for numbers of a binary format, the full
// 160-bit reading; otherwise the widest reading available).
result<real_value> read_value(const std::string &text, const real_format *fmt,
                              machine_mode mode, real_value *exact) {
  std::string body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
    negative = body[0] == '-';
    body.erase(0, 1);
  }

  real_value r;
  if (const char *word = library_word(body)) {
    const std::string library_text = (negative ? "-" : "") + std::string(word);
    real_from_string3(&r, library_text.c_str(), mode);
    *exact = r;
    return result<real_value>::success(r);
  }

  const size_t open = body.find('(');
  if (open != std::string::npos && body.back() == ')') {
    const std::string name = body.substr(0, open);
    const std::string payload = body.substr(open + 1, body.size() - open - 2);
    const char *word = library_word(name);
    if (!word || std::strcmp(word, "Inf") == 0)
      return result<real_value>::failure("'" + text + "' is not a number");
    const bool quiet = std::strcmp(word, "QNaN") == 0;
    if (!real_nan(&r, payload.c_str(), quiet, mode))
      return result<real_value>::failure("'" + payload +
                                         "' is not a NaN payload");
    r.sign = negative;
    real_convert(&r, mode, &r);
    *exact = r;
    return result<real_value>::success(r);
  }

  if (!is_number_text(text))
    return result<real_value>::failure("'" + text + "' is not a number");

  real_from_string3(&r, text.c_str(), mode);
  if (fmt->b == 10)
    real_from_string3(exact, text.c_str(), TDmode);
  else
    real_from_string(exact, text.c_str());
  return result<real_value>::success(r);
}

// The exceptions of reading TEXT, whose widest reading is EXACT, as ROUNDED.
ieee_flags text_flags(const std::string &text, const real_format *fmt,
                      const real_value &exact, const real_value &rounded) {
  ieee_flags f = reading_flags(fmt, exact, rounded);
  if (!real_isnan(&exact) && is_number_text(text)) {
    // The binary reading at full precision sees the range of the text
    // itself: its own overflow and underflow, and for decimal formats the
    // limits that the widest decimal reading already hit.
    real_value binary;
    const int rc = real_from_string(&binary, text.c_str());
    if (rc > 0 || (real_isinf(&rounded) && !real_isinf(&binary))) {
      f.overflow = f.inexact = true;
      f.underflow = false;
    } else if (rc < 0 || (rounded.cl == rvc_zero && binary.cl != rvc_zero)) {
      f.underflow = f.inexact = true;
    }
  }
  return f;
}

}  // namespace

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

format_binding::format_binding(const real_format *fmt)
    : mode_(fmt->b == 10 ? SDmode : DFmode),
      saved_(real_format_for_mode[mode_ - MIN_MODE_FLOAT]) {
  real_format_for_mode[mode_ - MIN_MODE_FLOAT] = fmt;
}

format_binding::~format_binding() {
  real_format_for_mode[mode_ - MIN_MODE_FLOAT] = saved_;
}

conversion status_of(const ieee_flags &flags) {
  if (flags.invalid)
    return conversion::invalid;
  if (flags.division_by_zero)
    return conversion::division_by_zero;
  if (flags.overflow)
    return conversion::overflow;
  if (flags.underflow)
    return conversion::underflow;
  if (flags.inexact)
    return conversion::inexact;
  return conversion::exact;
}

const char *conversion_name(conversion c) {
  switch (c) {
    case conversion::division_by_zero:
      return "division_by_zero";
    case conversion::invalid:
      return "invalid";
    case conversion::exact:
      return "exact";
    case conversion::inexact:
      return "inexact";
    case conversion::overflow:
      return "overflow";
    case conversion::underflow:
      return "underflow";
  }
  return "?";
}

const char *class_name(const real_format *fmt, const real_value &r) {
  switch (r.cl) {
    case rvc_zero:
      return "zero";
    case rvc_inf:
      return "infinity";
    case rvc_nan:
      return "nan";
    default: {
      real_value min_normal;
      real_min_normal(&min_normal, fmt);
      const real_value magnitude = real_value_abs(&r);
      return real_compare(LT_EXPR, &magnitude, &min_normal) ? "subnormal"
                                                            : "normal";
    }
  }
}

namespace {

// Every digit of R; beyond exact_cap digits, unless UNCAPPED, the first
// ones and "..." and the exponent.
std::string exact_text(const real_value &r, bool uncapped) {
  if (!uncapped) {
    bool cut;
    std::string text(exact_cap + 64, '\0');
    text.resize(real_to_exact_decimal_prefix(&text[0], text.size(), &r,
                                             exact_cap, &cut));
    if (cut)
      text.insert(text.find('e'), "...");
    return text;
  }
  const size_t n = real_to_exact_decimal(nullptr, 0, &r, real_text_scientific);
  std::string text(n + 1, '\0');
  real_to_exact_decimal(&text[0], text.size(), &r, real_text_scientific);
  text.resize(n);
  return text;
}

}  // namespace

std::string decimal_text(const real_format *fmt, const real_value &r,
                         const text_style &style) {
  if (style.exact)
    return exact_text(r, style.exact_uncapped);
  if (style.digits == 0) {
    char text[128];
    const size_t n = real_to_shortest_decimal(text, sizeof text, &r, fmt,
                                              real_text_positional);
    if (n < sizeof text)
      return text;
    // Only the exact value, where no shorter text reads back, is this long.
    return exact_text(r, false);
  }
  format_binding binding(fmt);
  char text[128];
  real_to_decimal_for_mode(text, &r, sizeof(text), style.digits, 1,
                           binding.mode());
  return text;
}

namespace {

// Bit BIT of the image number WORDS (COUNT words, most significant first).
bool number_bit(const uint32_t *words, int count, int bit) {
  return (words[count - 1 - bit / 32] >> (bit % 32)) & 1;
}

// The binary digits BITS (most significant first) as hexadecimal, without
// leading zeros ("0" for none).
std::string binary_to_hex(const std::string &bits) {
  std::string out;
  const size_t lead = (4 - bits.size() % 4) % 4;
  const std::string padded = std::string(lead, '0') + bits;
  for (size_t i = 0; i < padded.size(); i += 4) {
    const int v = (padded[i] - '0') << 3 | (padded[i + 1] - '0') << 2 |
                  (padded[i + 2] - '0') << 1 | (padded[i + 3] - '0');
    if (out.empty() && v == 0)
      continue;
    out += "0123456789abcdef"[v];
  }
  return out.empty() ? "0" : out;
}

std::vector<image_field> fields_of(const real_format *fmt, const long *buf) {
  real_image_field raw[REAL_MAX_IMAGE_FIELDS];
  const int n = real_image_fields(fmt, buf, raw);
  uint32_t number[REAL_MAX_IMAGE_WORDS];
  real_image_to_number(fmt, buf, number);
  const int count = real_format_image_words(fmt);
  std::vector<image_field> out;
  for (int i = 0; i < n; i++) {
    image_field f;
    f.name = raw[i].name;
    f.hi = raw[i].hi;
    f.lo = raw[i].lo;
    for (int bit = f.hi; bit >= f.lo; bit--)
      f.bits += number_bit(number, count, bit) ? '1' : '0';
    f.value = binary_to_hex(f.bits);
    out.push_back(f);
  }
  return out;
}

// The bits of the first field named NAME, or of all the pieces of it when
// EVERY_PIECE; empty when there is none.
std::string field_bits(const std::vector<image_field> &fields,
                       const std::string &name, bool every_piece) {
  std::string bits;
  for (const image_field &f : fields) {
    if (f.name != name)
      continue;
    bits += f.bits;
    if (!every_piece)
      break;
  }
  return bits;
}

unsigned long long bits_value(const std::string &bits) {
  unsigned long long v = 0;
  for (char c : bits)
    v = v << 1 | static_cast<unsigned>(c - '0');
  return v;
}

std::string decimal_digits(real_u128 v) {
  std::string out;
  do {
    out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return out;
}

// The significand integer of the binary value R in FMT: |R| = M x 2^q with
// q the exponent of R's last place (the smallest normal one for
// subnormals), as hexadecimal.
std::string binary_significand(const real_format *fmt, const real_value &r) {
  if (r.cl != rvc_normal)
    return "0";
  const int exp = real_exponent(&r);
  const int shift = 160 - fmt->p + (exp < fmt->emin ? fmt->emin - exp : 0);
  std::string bits;
  for (int bit = 159; bit >= shift && bit >= 0; bit--)
    bits += (r.sig[bit / 32] >> (bit % 32)) & 1 ? '1' : '0';
  return binary_to_hex(bits.empty() ? "0" : bits);
}

// The exponent and significand of a binary value, and its leading bit.
void describe_binary(format_row &row) {
  const real_format *fmt = row.fmt;
  const real_value &v = row.value;
  const std::string exponent = field_bits(row.fields, "exponent", false);
  row.has_exponent = !exponent.empty();
  row.biased_exponent = static_cast<long long>(bits_value(exponent));
  if (v.cl == rvc_normal) {
    row.has_unbiased = true;
    const int exp = real_exponent(&v);
    row.unbiased_exponent = (exp < fmt->emin ? fmt->emin : exp) - 1;
  }
  row.significand = binary_significand(fmt, v);
  const std::string integer_bit = field_bits(row.fields, "integer bit", false);
  const bool internal = fmt == &real_internal_format;
  row.leading_bit_explicit = !integer_bit.empty() || internal;
  if (!integer_bit.empty())
    row.leading_bit = integer_bit == "1";
  else if (v.cl == rvc_zero)
    row.leading_bit = 0;
  else if (v.cl == rvc_normal)
    row.leading_bit = internal || real_exponent(&v) >= fmt->emin ? 1 : 0;
}

// The fields of the BID image of the decimal value of ROW, whatever the
// encoding: the numbers in them (exponent, coefficient, NaN payload) are
// the same in the DPD image, where they are written in declets.
std::vector<image_field> bid_fields(const format_row &row) {
  const int saved = global_options.x_flag_decimal_dpd;
  global_options.x_flag_decimal_dpd = 0;
  long bid[REAL_MAX_IMAGE_WORDS] = {0};
  real_to_target_fmt(bid, &row.value, row.fmt);
  std::vector<image_field> fields = fields_of(row.fmt, bid);
  global_options.x_flag_decimal_dpd = saved;
  return fields;
}

// The exponent and coefficient of a decimal value.
void describe_decimal(format_row &row) {
  const real_value &v = row.value;
  if (v.cl == rvc_inf || v.cl == rvc_nan) {
    row.significand = "0";
    return;
  }
  const std::vector<image_field> fields = bid_fields(row);

  const bool second_form = !field_bits(fields, "combination", false).empty();
  const std::string coefficient = field_bits(fields, "coefficient", false);
  real_u128 c = 0;
  for (char bit : (second_form ? "100" : "") + coefficient)
    c = c << 1 | static_cast<unsigned>(bit - '0');
  row.significand = decimal_digits(c);
  row.has_exponent = row.has_unbiased = true;
  row.biased_exponent =
      static_cast<long long>(bits_value(field_bits(fields, "exponent", false)));
  row.unbiased_exponent = row.biased_exponent - (row.fmt->p - row.fmt->emin);
}

// The payload of a NaN: the bits of the trailing significand field that a
// NaN uses, without the bit that tells quiet from signalling in binary
// formats that keep it there; for decimal formats the number the field
// holds.  NaNs without a quiet bit carry none.
std::string nan_payload(const format_row &row) {
  // A format with a single NaN (float8_e4m3fn, FNUZ, E8M0) has no payload.
  if (row.fmt->b == 2 && !format_has_snans(row.fmt))
    return "0";
  const std::vector<image_field> fields =
      row.fmt->b == 10 ? bid_fields(row) : row.fields;
  for (const char *name :
       {"fraction", "coefficient continuation", "significand"}) {
    std::string bits = field_bits(fields, name, false);
    if (bits.empty())
      continue;
    if (row.fmt->b == 2) {
      // A NaN uses the top PNAN bits of the internal significand, which has
      // no quiet bit, and the top PNAN - 1 bits of a fraction, the first of
      // them the quiet bit.
      const bool internal = row.fmt == &real_internal_format;
      const size_t used =
          static_cast<size_t>(row.fmt->pnan - (internal ? 0 : 1));
      bits.erase(std::min(bits.size(), used));
      if (!internal)
        bits.erase(0, 1);
    }
    return binary_to_hex(bits.empty() ? "0" : bits);
  }
  return "0";
}

// The image number that TEXT, a NaN, reads as in FMT.
std::string nan_image(const real_format *fmt, const std::string &text) {
  format_binding binding(fmt);
  real_value exact;
  const result<real_value> v = read_value(text, fmt, binding.mode(), &exact);
  long buf[REAL_MAX_IMAGE_WORDS] = {0};
  real_to_target_fmt(buf, &v.value, fmt);
  return image_number_text(fmt, buf);
}

// [-]nan or [-]snan with the payload, which a zero payload leaves out
// unless the bare word reads as another NaN (the canonical NaN of a format
// whose canonical payload is all ones).
std::string nan_text(const format_row &row) {
  std::string text = row.value.sign ? "-" : "";
  text += row.value.signalling ? "snan" : "nan";
  if (row.payload != "0" || nan_image(row.fmt, text) != row.number)
    text += "(0x" + row.payload + ")";
  return text;
}

// Describes the image BUF of FMT, which holds the value HELD.
format_row describe_image(const real_format *fmt, const long *buf,
                          const real_value &held, const ieee_flags &flags,
                          const text_style &style) {
  format_row row;
  row.fmt = fmt;
  row.value = held;
  row.flags = flags;
  row.status = status_of(flags);
  for (int i = 0; i < real_format_image_words(fmt); i++)
    row.image.push_back(static_cast<unsigned long>(buf[i]) & 0xffffffffUL);
  row.number = image_number_text(fmt, buf);
  row.fields = fields_of(fmt, buf);
  if (fmt->b == 10)
    describe_decimal(row);
  else
    describe_binary(row);

  if (held.cl == rvc_nan) {
    row.payload = nan_payload(row);
    row.decimal = row.hexadecimal = nan_text(row);
    return row;
  }
  row.decimal = decimal_text(fmt, held, style);
  char text[128];
  if (style.c_hex)
    real_to_c_hexadecimal(text, sizeof(text), &held, fmt);
  else
    real_to_hexadecimal(text, &held, sizeof(text), 0, 1);
  row.hexadecimal = text;
  return row;
}

}  // namespace

std::string image_number_text(const real_format *fmt, const long *buf) {
  uint32_t number[REAL_MAX_IMAGE_WORDS];
  real_image_to_number(fmt, buf, number);
  const int count = real_format_image_words(fmt);
  const int digits = (real_format_image_bits(fmt) + 3) / 4;
  std::string out;
  for (int d = digits - 1; d >= 0; d--) {
    const int bit = d * 4;
    const unsigned v = (number[count - 1 - bit / 32] >> (bit % 32)) & 0xf;
    out += "0123456789abcdef"[v];
  }
  return out;
}

format_row describe(const real_format *fmt, const real_value &r,
                    const ieee_flags &flags, const text_style &style) {
  long buf[REAL_MAX_IMAGE_WORDS] = {0};
  real_to_target_fmt(buf, &r, fmt);
  // The texts show what the image holds: in a format without NaNs or
  // infinities those are written as its largest magnitude.
  real_value held;
  real_from_target_fmt(&held, buf, fmt);
  return describe_image(fmt, buf, held, flags, style);
}

ieee_flags flags_of_status(real::status s) {
  ieee_flags f;
  f.invalid = (s & real::status_invalid) != 0;
  f.division_by_zero = (s & real::status_division_by_zero) != 0;
  f.overflow = (s & real::status_overflow) != 0;
  f.underflow = (s & real::status_underflow) != 0;
  f.inexact = (s & real::status_inexact) != 0;
  return f;
}

namespace {

const struct {
  const char *name;
  real::rounding rounding;
} rounding_names[] = {{"even", real::rounding::ties_to_even},
                      {"away", real::rounding::ties_to_away},
                      {"zero", real::rounding::toward_zero},
                      {"up", real::rounding::upward},
                      {"down", real::rounding::downward}};

}  // namespace

bool rounding_by_name(const std::string &name, real::rounding *out) {
  for (const auto &r : rounding_names)
    if (name == r.name) {
      *out = r.rounding;
      return true;
    }
  return false;
}

const char *rounding_name(real::rounding r) {
  for (const auto &n : rounding_names)
    if (n.rounding == r)
      return n.name;
  return "even";
}

const std::vector<std::string> &rounding_direction_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const auto &n : rounding_names)
      all.push_back(n.name);
    return all;
  }();
  return names;
}

result<format_row> show_value(const std::string &text, const real_format *fmt,
                              const text_style &style,
                              real::rounding rounding) {
  if (is_number_text(text)) {
    real::context ctx;
    ctx.set_rounding(rounding);
    real::value v;
    if (!real::from_text(ctx, fmt, text.c_str(), &v))
      return result<format_row>::failure("'" + text + "' is not a number");
    return result<format_row>::success(
        describe(fmt, v.record(), flags_of_status(ctx.flags()), style));
  }
  format_binding binding(fmt);
  real_value exact;
  result<real_value> value = read_value(text, fmt, binding.mode(), &exact);
  if (!value.ok)
    return result<format_row>::failure(value.error.message);
  return result<format_row>::success(describe(
      fmt, value.value, text_flags(text, fmt, exact, value.value), style));
}

namespace {

// TOKEN without a leading 0x, and whether it had one.
std::string strip_hex_prefix(const std::string &token, bool *prefixed) {
  *prefixed = token.size() >= 2 && token[0] == '0' &&
              (token[1] == 'x' || token[1] == 'X');
  return *prefixed ? token.substr(2) : token;
}

bool all_hex_digits(const std::string &digits) {
  if (digits.empty())
    return false;
  for (char c : digits)
    if (!is_hex_digit(c))
      return false;
  return true;
}

int hex_value(char c) {
  return is_digit(c) ? c - '0'
                     : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// DIGITS (hexadecimal, most significant first) as COUNT 32-bit words, most
// significant first; false when the number needs more than BITS bits.
bool number_words(const std::string &digits, int bits, int count,
                  uint32_t *words) {
  for (int i = 0; i < count; i++)
    words[i] = 0;
  int bit = 0;  // bit position of the current digit's lowest bit
  for (size_t i = digits.size(); i-- > 0; bit += 4) {
    const int v = hex_value(digits[i]);
    if (v == 0)
      continue;
    const int top = bit + 31 - real_clz32(static_cast<unsigned>(v));
    if (top >= bits)
      return false;
    words[count - 1 - bit / 32] |= static_cast<uint32_t>(v) << (bit % 32);
  }
  return true;
}

}  // namespace

result<bool> read_image(const real_format *fmt,
                        const std::vector<std::string> &tokens, long *buf) {
  const int count = real_format_image_words(fmt);
  const int bits = real_format_image_bits(fmt);
  const std::string name = fmt->name;
  if (tokens.empty())
    return result<bool>::failure("no image given for " + name);
  for (int i = 0; i < REAL_MAX_IMAGE_WORDS; i++)
    buf[i] = 0;

  bool prefixed = false;
  const std::string first = strip_hex_prefix(tokens[0], &prefixed);
  if (tokens.size() == 1 && (prefixed || first.size() > 8 || count == 1)) {
    if (!all_hex_digits(first))
      return result<bool>::failure("'" + tokens[0] +
                                   "' is not a hexadecimal image");
    uint32_t words[REAL_MAX_IMAGE_WORDS];
    if (!number_words(first, bits, count, words))
      return result<bool>::failure("'" + tokens[0] + "' has bits above the " +
                                   std::to_string(bits) + "-bit image of " +
                                   name);
    real_image_from_number(fmt, words, buf);
    return result<bool>::success(true);
  }
  if (tokens.size() == 1)
    return result<bool>::failure(name + " images have " +
                                 std::to_string(count) + " words (" +
                                 std::to_string(bits) +
                                 " bits): give them all, or the whole image "
                                 "as one number with 0x or more than 8 digits");
  if (static_cast<int>(tokens.size()) != count)
    return result<bool>::failure(name + " images have " +
                                 std::to_string(count) + " words, got " +
                                 std::to_string(tokens.size()));

  for (int i = 0; i < count; i++) {
    const std::string w = strip_hex_prefix(tokens[i], &prefixed);
    if (!all_hex_digits(w) || w.size() > 8)
      return result<bool>::failure("'" + tokens[i] +
                                   "' is not a 32-bit hexadecimal word");
    buf[i] = static_cast<long>(std::stoul(w, nullptr, 16));
  }
  // Words carrying bits the format does not have are a mistake in the
  // input, not bits to drop: the number of the image must reproduce them.
  uint32_t number[REAL_MAX_IMAGE_WORDS];
  long back[REAL_MAX_IMAGE_WORDS] = {0};
  real_image_to_number(fmt, buf, number);
  real_image_from_number(fmt, number, back);
  for (int i = 0; i < count; i++)
    if (back[i] != buf[i])
      return result<bool>::failure("word " + std::to_string(i + 1) + " ('" +
                                   tokens[i] + "') has bits outside the " +
                                   std::to_string(bits) + "-bit image of " +
                                   name);
  return result<bool>::success(true);
}

result<format_row> decode_words(const real_format *fmt,
                                const std::vector<std::string> &tokens,
                                const text_style &style) {
  long buf[REAL_MAX_IMAGE_WORDS];
  result<bool> read = read_image(fmt, tokens, buf);
  if (!read.ok)
    return result<format_row>::failure(read.error.message);
  if (fmt == &real_internal_format && !real_internal_image_is_well_formed(buf))
    return result<format_row>::failure(
        "the image is not a well-formed real_internal value (class, "
        "normalization or exponent)");

  real_value r;
  real_from_target_fmt(&r, buf, fmt);
  return result<format_row>::success(
      describe_image(fmt, buf, r, ieee_flags{}, style));
}

namespace {

struct format_alias {
  const char *alias;
  const real_format *fmt;
};
const format_alias format_alias_table[] = {
    {"half", &ieee_half_format},
    {"fp16", &ieee_half_format},
    {"binary16", &ieee_half_format},
    {"float", &ieee_single_format},
    {"single", &ieee_single_format},
    {"binary32", &ieee_single_format},
    {"double", &ieee_double_format},
    {"binary64", &ieee_double_format},
    {"quad", &ieee_quad_format},
    {"binary128", &ieee_quad_format},
    {"x87", &ieee_extended_intel_128_format},
    {"decimal32", &decimal_single_format},
    {"decimal64", &decimal_double_format},
    {"decimal128", &decimal_quad_format},
};

std::string lowercase(std::string s) {
  for (char &c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

result<const real_format *> find_format(const std::string &name) {
  const std::string key = lowercase(name);
  if (const real_format *fmt = real_format_by_name(key.c_str()))
    return result<const real_format *>::success(fmt);
  for (const format_alias &a : format_alias_table)
    if (key == a.alias)
      return result<const real_format *>::success(a.fmt);
  return result<const real_format *>::failure("unknown format '" + name +
                                              "'; 'real formats' lists them");
}

std::vector<std::string> format_aliases(const real_format *fmt) {
  std::vector<std::string> out;
  for (const format_alias &a : format_alias_table)
    if (a.fmt == fmt)
      out.push_back(a.alias);
  return out;
}

result<std::vector<const real_format *>> find_formats(
    const std::vector<std::string> &lists) {
  std::vector<const real_format *> out;
  for (const std::string &list : lists) {
    std::string name;
    for (size_t i = 0; i <= list.size(); i++) {
      const char c = i < list.size() ? list[i] : ',';
      if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
        if (!name.empty()) {
          auto fmt = find_format(name);
          if (!fmt.ok)
            return result<std::vector<const real_format *>>::failure(
                fmt.error.message);
          out.push_back(fmt.value);
        }
        name.clear();
      } else {
        name += c;
      }
    }
  }
  if (out.empty() && !lists.empty())
    return result<std::vector<const real_format *>>::failure(
        "--format names no format; 'real formats' lists them");
  return result<std::vector<const real_format *>>::success(out);
}

// ---------------------------------------------------------------------------
// Expressions.

namespace {

// The exceptions of an operation on OPERANDS whose 160-bit result WIDE (LOST
// when that already lost bits) rounds to ROUNDED in FMT, derived from the
// operands and the results.
ieee_flags operation_flags(const real_format *fmt, machine_mode mode,
                           std::initializer_list<const real_value *> operands,
                           const real_value &wide, bool lost,
                           const real_value &rounded, bool divides_by_zero) {
  ieee_flags f;
  bool operand_nan = false, all_finite = true;
  for (const real_value *op : operands) {
    operand_nan |= real_isnan(op);
    f.invalid |= real_isnan(op) && op->signalling;
    all_finite &= real_isfinite(op);
  }
  f.invalid |= real_isnan(&wide) && !operand_nan;
  if (real_isnan(&wide))
    return f;
  // A negative result in a format without a sign (E8M0) is its NaN.
  if (real_isnan(&rounded) && wide.sign && !fmt->has_sign &&
      wide.cl != rvc_zero) {
    f.invalid = true;
    return f;
  }
  f.division_by_zero = divides_by_zero;
  f.inexact = lost || !same_value(fmt, wide, rounded);
  if (all_finite && !divides_by_zero &&
      (real_isinf(&wide) || real_isinf(&rounded) ||
       beyond_largest_finite(fmt, mode, wide))) {
    f.overflow = f.inexact = true;
  } else if (f.inexact && real_isfinite(&wide) && is_tiny(fmt, wide)) {
    f.underflow = true;
  }
  return f;
}

struct evaluated {
  real_value v{};
  bool is_comparison = false;
  bool truth = false;
  size_t start = 0;  // where the operand's text begins
};

class folder {
 public:
  folder(const std::string &text, const real_format *fmt,
         real::rounding rounding)
      : text_(text), fmt_(fmt), binding_(fmt), mode_(binding_.mode()) {
    ctx_.set_rounding(rounding);
  }

  result<evaluated> run() {
    evaluated e;
    if (!comparison(&e))
      return result<evaluated>::failure(error_);
    skip_space();
    if (pos_ != text_.size()) {
      fail_at("unexpected '" + text_.substr(pos_, 1) + "'");
      return result<evaluated>::failure(error_);
    }
    return result<evaluated>::success(e);
  }

  const ieee_flags &flags() const { return flags_; }
  const std::vector<fold_step> &steps() const { return steps_; }

 private:
  // Counts the nesting of the recursive descent; deeper input is refused
  // before it can exhaust the stack.
  class depth_guard {
   public:
    explicit depth_guard(int *depth) : depth_(depth) { ++*depth_; }
    ~depth_guard() { --*depth_; }
    bool too_deep() const { return *depth_ > max_expression_depth; }

   private:
    int *depth_;
  };

  bool fail_at(const std::string &what) {
    if (error_.empty())
      error_ = what + " at column " + std::to_string(pos_ + 1) + " of '" +
               text_ + "'";
    return false;
  }

  void skip_space() {
    while (pos_ < text_.size() &&
           std::isspace(static_cast<unsigned char>(text_[pos_])))
      pos_++;
  }

  bool accept(const char *token) {
    skip_space();
    const size_t n = std::strlen(token);
    if (text_.compare(pos_, n, token) == 0) {
      pos_ += n;
      return true;
    }
    return false;
  }

  bool number_value(const evaluated &e, const char *where) {
    if (e.is_comparison)
      return fail_at(std::string("a comparison result used as a number ") +
                     where);
    return true;
  }

  // Records the operation whose text runs from START to here.
  void record(size_t start, const real_value &value, const ieee_flags &f) {
    flags_ |= f;
    size_t end = pos_;
    while (end > start &&
           std::isspace(static_cast<unsigned char>(text_[end - 1])))
      end--;
    steps_.push_back({text_.substr(start, end - start), value, f});
  }

  // *R = the result WIDE of an operation on OPERANDS (LOST when the 160-bit
  // result lost bits), rounded to the format; the step is recorded.
  void finish(size_t start, real_value *r, const real_value &wide_in, bool lost,
              std::initializer_list<const real_value *> operands,
              bool divides_by_zero = false, bool invalid = false) {
    // An operation on a signalling NaN delivers a quiet one.
    real_value wide = wide_in;
    for (const real_value *op : operands)
      if (real_isnan(op) && op->signalling && real_isnan(&wide))
        wide.signalling = 0;
    real_value rounded = wide;
    real_convert(&rounded, mode_, &rounded);
    ieee_flags f = operation_flags(fmt_, mode_, operands, wide, lost, rounded,
                                   divides_by_zero);
    f.invalid |= invalid;
    *r = rounded;
    record(start, rounded, f);
  }

  // R = the result of OP, an operation of the context API, recorded with
  // the flags it raised.
  template <typename F>
  void api_step(size_t start, real_value *r, F op) {
    ctx_.clear();
    *r = op().record();
    record(start, *r, flags_of_status(ctx_.flags()));
  }

  void arithmetic(size_t start, real_value *r, tree_code code,
                  const real_value *a, const real_value *b) {
    if (b && (code == PLUS_EXPR || code == MINUS_EXPR || code == MULT_EXPR ||
              code == RDIV_EXPR)) {
      // The four operations round in the context's direction and raise
      // its flags.
      const real::value x(*a), y(*b);
      ctx_.clear();
      const real::value v =
          code == PLUS_EXPR    ? real::add(ctx_, fmt_, x, y)
          : code == MINUS_EXPR ? real::subtract(ctx_, fmt_, x, y)
          : code == MULT_EXPR  ? real::multiply(ctx_, fmt_, x, y)
                               : real::divide(ctx_, fmt_, x, y);
      *r = v.record();
      record(start, *r, flags_of_status(ctx_.flags()));
      return;
    }
    const real_value x = *a;
    const real_value y = b ? *b : real_value{};
    real_value wide;
    const bool lost = real_arithmetic(&wide, code, &x, b ? &y : nullptr);
    const bool divides_by_zero = code == RDIV_EXPR && y.cl == rvc_zero &&
                                 real_isfinite(&x) && x.cl != rvc_zero;
    if (b)
      finish(start, r, wide, lost, {&x, &y}, divides_by_zero);
    else
      finish(start, r, wide, lost, {&x});
  }

  bool comparison(evaluated *e) {
    if (!sum(e))
      return false;
    static const struct {
      const char *token;
      tree_code code;
    } ops[] = {{"<=", LE_EXPR}, {">=", GE_EXPR}, {"==", EQ_EXPR},
               {"!=", NE_EXPR}, {"<", LT_EXPR},  {">", GT_EXPR}};
    for (const auto &op : ops) {
      if (accept(op.token)) {
        evaluated rhs;
        if (!number_value(*e, "before a comparison") || !sum(&rhs) ||
            !number_value(rhs, "after a comparison"))
          return false;
        e->truth = real_compare(op.code, &e->v, &rhs.v);
        e->is_comparison = true;
        // Ordered comparisons of NaNs signal invalid; == and != only for
        // signalling NaNs.
        ieee_flags f;
        const bool ordered = op.code != EQ_EXPR && op.code != NE_EXPR;
        for (const real_value *v : {&e->v, &rhs.v})
          f.invalid |= real_isnan(v) && (ordered || v->signalling);
        flags_ |= f;
        return true;
      }
    }
    return true;
  }

  bool sum(evaluated *e) {
    if (!term(e))
      return false;
    for (;;) {
      tree_code code;
      if (accept("+"))
        code = PLUS_EXPR;
      else if (accept("-"))
        code = MINUS_EXPR;
      else
        return true;
      evaluated rhs;
      if (!number_value(*e, "in a sum") || !term(&rhs) ||
          !number_value(rhs, "in a sum"))
        return false;
      arithmetic(e->start, &e->v, code, &e->v, &rhs.v);
    }
  }

  bool term(evaluated *e) {
    if (!unary(e))
      return false;
    for (;;) {
      tree_code code;
      if (accept("*"))
        code = MULT_EXPR;
      else if (accept("/"))
        code = RDIV_EXPR;
      else
        return true;
      evaluated rhs;
      if (!number_value(*e, "in a product") || !unary(&rhs) ||
          !number_value(rhs, "in a product"))
        return false;
      arithmetic(e->start, &e->v, code, &e->v, &rhs.v);
    }
  }

  bool unary(evaluated *e) {
    depth_guard guard(&depth_);
    skip_space();
    if (guard.too_deep())
      return fail_at("more than " + std::to_string(max_expression_depth) +
                     " nested signs, parentheses or calls");
    const size_t start = pos_;
    if (accept("-")) {
      if (!unary(e) || !number_value(*e, "after '-'"))
        return false;
      e->start = start;
      arithmetic(start, &e->v, NEGATE_EXPR, &e->v, nullptr);
      return true;
    }
    if (accept("+")) {
      if (!unary(e) || !number_value(*e, "after '+'"))
        return false;
      e->start = start;
      return true;
    }
    e->start = start;
    return primary(e);
  }

  bool arguments(evaluated *args, int count, const std::string &name) {
    if (!accept("("))
      return fail_at("'" + name + "' needs '('");
    for (int i = 0; i < count; i++) {
      if (i > 0 && !accept(","))
        return fail_at("'" + name + "' takes " + std::to_string(count) +
                       " arguments");
      if (!comparison(&args[i]) || !number_value(args[i], "as an argument"))
        return false;
    }
    if (!accept(")"))
      return fail_at("expected ')' after the arguments of '" + name + "'");
    return true;
  }

  // The integer V as a 64-bit count; beyond the int64 range it saturates
  // to the extreme of the same sign and parity (the parity decides the sign
  // of a power), and *SATURATED says so.
  bool integer_argument(const real_value &v, const std::string &name,
                        long long *n, bool *saturated) {
    if (!real_isfinite(&v))
      return fail_at("the second argument of '" + name +
                     "' is not a finite integer");
    if (!real_isinteger(&v, VOIDmode))
      return fail_at("the second argument of '" + name + "' is not an integer");
    real_value limit, negative_limit;
    real_ldexp(&limit, &dconst1, 63);
    negative_limit = real_value_negate(&limit);
    *saturated = !real_compare(LT_EXPR, &v, &limit) ||
                 real_compare(LT_EXPR, &v, &negative_limit);
    if (!*saturated) {
      bool fail = false;
      *n = real_to_integer(&v, &fail, 128).elt(0);
      return true;
    }
    real_value half;
    real_arithmetic(&half, MULT_EXPR, &v, &dconsthalf);
    const bool odd = !real_isinteger(&half, VOIDmode);
    if (!real_isneg(&v))
      *n = odd ? INT64_MAX : INT64_MAX - 1;
    else
      *n = odd ? INT64_MIN + 1 : INT64_MIN;
    return true;
  }

  bool function(size_t start, const std::string &name, evaluated *e) {
    if (!direction_allows(name))
      return false;
    static const struct {
      const char *name;
      void (*round)(real_value *, machine_mode, const real_value *);
    } rounding[] = {{"trunc", real_trunc},
                    {"floor", real_floor},
                    {"ceil", real_ceil},
                    {"round", real_round}};
    for (const auto &f : rounding) {
      if (name == f.name) {
        if (!arguments(e, 1, name))
          return false;
        // The integral value of a value of the format is a value of the
        // format: these never lose anything.
        const real_value x = e->v;
        real_value wide;
        f.round(&wide, VOIDmode, &x);
        finish(start, &e->v, wide, false, {&x});
        return true;
      }
    }
    if (name == "ulp") {
      if (!arguments(e, 1, name))
        return false;
      const real_value x = e->v;
      real_value next;
      real_ulp(&next, &x, fmt_);
      finish(start, &e->v, next, false, {&x});
      return true;
    }
    // The IEEE operations fold through the context API, in its direction
    // and with its flags.
    using unary_op = real::value (*)(real::context &, const real_format *,
                                     const real::value &);
    static const struct {
      const char *name;
      unary_op op;
    } one_operand[] = {{"sqrt", real::sqrt},
                       {"logb", real::logb},
                       {"nextup", real::nextup},
                       {"nextdown", real::nextdown}};
    for (const auto &f : one_operand) {
      if (name == f.name) {
        if (!arguments(e, 1, name))
          return false;
        const real::value x(e->v);
        api_step(start, &e->v, [&] { return f.op(ctx_, fmt_, x); });
        return true;
      }
    }
    if (name == "fma") {
      evaluated args[3];
      if (!arguments(args, 3, name))
        return false;
      const real::value a(args[0].v), b(args[1].v), c(args[2].v);
      api_step(start, &e->v, [&] { return real::fma(ctx_, fmt_, a, b, c); });
      return true;
    }
    using binary_op = real::value (*)(real::context &, const real_format *,
                                      const real::value &, const real::value &);
    static const struct {
      const char *name;
      binary_op op;
    } two_operands[] = {{"fmod", real::fmod},
                        {"remainder", real::remainder},
                        {"nextafter", real::nextafter},
                        {"fmin", real::fmin},
                        {"fmax", real::fmax},
                        {"fminimum", real::minimum},
                        {"fmaximum", real::maximum},
                        {"fminimum_num", real::minimum_number},
                        {"fmaximum_num", real::maximum_number}};
    for (const auto &f : two_operands) {
      if (name == f.name) {
        evaluated args[2];
        if (!arguments(args, 2, name))
          return false;
        const real::value a(args[0].v), b(args[1].v);
        api_step(start, &e->v, [&] { return f.op(ctx_, fmt_, a, b); });
        return true;
      }
    }
    if (name == "abs") {
      if (!arguments(e, 1, name))
        return false;
      arithmetic(start, &e->v, ABS_EXPR, &e->v, nullptr);
      return true;
    }
    if (name == "min" || name == "max") {
      evaluated args[2];
      if (!arguments(args, 2, name))
        return false;
      arithmetic(start, &e->v, name == "min" ? MIN_EXPR : MAX_EXPR, &args[0].v,
                 &args[1].v);
      return true;
    }
    if (name == "powi" || name == "ldexp" || name == "scalbn") {
      evaluated args[2];
      long long n;
      bool saturated;
      if (!arguments(args, 2, name) ||
          !integer_argument(args[1].v, name, &n, &saturated))
        return false;
      // Under another direction than ties to even, ldexp of a binary value
      // is scalbn and powi is pown: both round once in the context's
      // direction.
      const bool directed = ctx_.rounding() != real::rounding::ties_to_even;
      if (directed && name == "powi") {
        if (saturated)
          return fail_at("the exponent of 'powi' is too large");
        const real::value x(args[0].v);
        api_step(start, &e->v, [&] { return real::pown(ctx_, fmt_, x, n); });
        return true;
      }
      if (name == "ldexp" && !directed) {
        ldexp(start, &e->v, args[0].v, n);
        return true;
      }
      if (name == "scalbn" || name == "ldexp") {
        // A count past the long range scales past every format's range.
        const real::value x(args[0].v);
        api_step(start, &e->v, [&] {
          return real::scalbn(ctx_, fmt_, x, static_cast<long>(n));
        });
        return true;
      }
      return powi(start, &e->v, args[0].v, n, saturated);
    }
    real::math_function f;
    if (real::math_function_by_name(name.c_str(), &f))
      return math_function(start, f, name, e);
    return fail_at("unknown function '" + name + "'");
  }

  // The math functions of real/math.h by their C names, through the
  // context API: one value, two (atan2 (y, x) in C's order) or a value and
  // an integer (pown, rootn, compound).
  bool math_function(size_t start, real::math_function f,
                     const std::string &name, evaluated *e) {
    evaluated args[2];
    long long n = 0;
    bool saturated = false;
    switch (real::math_function_arity(f)) {
      case real::math_arity::one_value:
        if (!arguments(args, 1, name))
          return false;
        break;
      case real::math_arity::two_values:
        if (!arguments(args, 2, name))
          return false;
        break;
      case real::math_arity::value_and_integer:
        // Near 1 the result depends on every bit of the count, so a count
        // past the int64 range cannot stand for itself.
        if (!arguments(args, 2, name) ||
            !integer_argument(args[1].v, name, &n, &saturated))
          return false;
        if (saturated)
          return fail_at("the second argument of '" + name +
                         "' is outside the int64 range");
        args[1].v = real::value().record();
        break;
    }
    const real::value x(args[0].v), y(args[1].v);
    api_step(start, &e->v,
             [&] { return real::evaluate(ctx_, fmt_, f, x, y, n); });
    return true;
  }

  // x * 2^n: counts beyond what the 160-bit record can scale by all give
  // the same infinity or zero.
  void ldexp(size_t start, real_value *r, const real_value &x, long long n) {
    const int clamped = n > 1 << 30      ? 1 << 30
                        : n < -(1 << 30) ? -(1 << 30)
                                         : static_cast<int>(n);
    real_value wide;
    real_ldexp(&wide, &x, clamped);
    // Scaling a finite non-zero value to zero loses it.
    const bool lost = wide.cl == rvc_zero && x.cl == rvc_normal;
    finish(start, r, wide, lost, {&x});
  }

  // x^n rounded to the format; for binary formats the rounding of the exact
  // 158-bit power decides whether the result is inexact.  A count that
  // saturated gives the right infinity or zero, and any other result would
  // be wrong: that is an error.
  bool powi(size_t start, real_value *r, const real_value &x, long long n,
            bool saturated) {
    real_value wide;
    bool lost;
    if (fmt_->b == 2) {
      format_binding internal(&real_internal_format);
      lost = real_powi(&wide, internal.mode(), &x, n);
    } else {
      lost = real_powi(&wide, mode_, &x, n);
    }
    const real_value magnitude = real_value_abs(&x);
    if (saturated && real_isfinite(&wide) && wide.cl != rvc_zero &&
        !real_compare(EQ_EXPR, &magnitude, &dconst1))
      return fail_at("the exponent of 'powi' is too large");
    // A zero base to a negative power divides by zero; a power that
    // vanished in the 160-bit steps lost the value.
    const bool divides_by_zero = x.cl == rvc_zero && n < 0;
    if (wide.cl == rvc_zero && x.cl == rvc_normal)
      lost = true;
    finish(start, r, wide, lost, {&x}, divides_by_zero);
    return true;
  }

  bool constant(size_t start, const std::string &name, evaluated *e) {
    if (ctx_.rounding() != real::rounding::ties_to_even)
      return directed_constant(start, name, e);
    const real_value *(*get)(void) = nullptr;
    if (name == "e")
      get = dconst_e_ptr;
    else if (name == "third")
      get = dconst_third_ptr;
    else if (name == "sqrt2")
      get = dconst_sqrt2_ptr;
    if (!get || !direction_allows(name))
      return false;
    // All three are irrational or non-terminating.
    finish(start, &e->v, *get(), true, {});
    return true;
  }

  // e, 1/3 and the square root of 2 rounded once in a direction other
  // than ties to even (the cached constants are nearest-even roundings of
  // 160 bits, which a directed rounding must not start from).
  bool directed_constant(size_t start, const std::string &name, evaluated *e) {
    context_integer one(ctx_, fmt_, 1);
    if (name == "e")
      api_step(start, &e->v, [&] { return real::exp(ctx_, fmt_, one.v); });
    else if (name == "third")
      api_step(start, &e->v, [&] {
        return real::divide(ctx_, fmt_, one.v,
                            context_integer(ctx_, fmt_, 3).v);
      });
    else if (name == "sqrt2")
      api_step(start, &e->v, [&] {
        return real::sqrt(ctx_, fmt_, context_integer(ctx_, fmt_, 2).v);
      });
    else
      return false;
    return true;
  }

  // A small integer as a value of the format (exact there).
  struct context_integer {
    context_integer(real::context &ctx, const real_format *fmt, int n)
        : v(real::from_int64(ctx, fmt, n)) {}
    real::value v;
  };

  // Whether NAME may fold under the context's direction: ldexp of a
  // decimal value (a power of two is no decimal scaling) rounds through
  // the nearest-even entry points only.
  bool direction_allows(const std::string &name) {
    if (ctx_.rounding() == real::rounding::ties_to_even || fmt_->b == 2)
      return true;
    if (name == "ldexp")
      return fail_at(
          "'ldexp' of a decimal value rounds to nearest only: "
          "--rounding " +
          std::string(rounding_name(ctx_.rounding())) +
          " is not supported for it (scalbn scales by 10)");
    return true;
  }

  bool literal(size_t start, const std::string &word, evaluated *e) {
    if (is_number_text(word)) {
      real::value v;
      ctx_.clear();
      if (!real::from_text(ctx_, fmt_, word.c_str(), &v))
        return fail_at("'" + word + "' is not a number");
      e->v = v.record();
      const ieee_flags f = flags_of_status(ctx_.flags());
      // Literals the format holds exactly are not steps.
      if (f.inexact || f.invalid)
        record(start, e->v, f);
      return true;
    }
    real_value exact;
    result<real_value> v = read_value(word, fmt_, mode_, &exact);
    if (!v.ok)
      return fail_at(v.error.message);
    e->v = v.value;
    const ieee_flags f = text_flags(word, fmt_, exact, v.value);
    // Literals the format holds exactly are not steps.
    if (f.inexact || f.invalid)
      record(start, v.value, f);
    return true;
  }

  bool primary(evaluated *e) {
    skip_space();
    if (pos_ >= text_.size())
      return fail_at("unexpected end");
    const size_t start = pos_;
    const char c = text_[pos_];
    if (c == '(') {
      pos_++;
      if (!comparison(e))
        return false;
      if (!accept(")"))
        return fail_at("expected ')'");
      e->start = start;
      return true;
    }
    if (is_digit(c) || c == '.')
      return number(e);
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      while (pos_ < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
              text_[pos_] == '_'))
        pos_++;
      const std::string name = text_.substr(start, pos_ - start);
      if (const char *word = library_word(name)) {
        skip_space();
        if (std::strcmp(word, "Inf") != 0 && pos_ < text_.size() &&
            text_[pos_] == '(') {
          const size_t close = text_.find(')', pos_);
          if (close == std::string::npos)
            return fail_at("expected ')' after the NaN payload");
          const std::string nan_text =
              name + text_.substr(pos_, close + 1 - pos_);
          pos_ = close + 1;
          return literal(start, nan_text, e);
        }
        return literal(start, name, e);
      }
      if (constant(start, name, e))
        return true;
      return function(start, name, e);
    }
    return fail_at("unexpected '" + std::string(1, c) + "'");
  }

  bool number(evaluated *e) {
    const size_t start = pos_;
    const bool hex =
        text_.compare(pos_, 2, "0x") == 0 || text_.compare(pos_, 2, "0X") == 0;
    const char *exponent_letters = hex ? "pP" : "eE";
    if (hex)
      pos_ += 2;
    while (pos_ < text_.size()) {
      const char ch = text_[pos_];
      if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '.') {
        pos_++;
      } else if ((ch == '+' || ch == '-') &&
                 std::strchr(exponent_letters, text_[pos_ - 1])) {
        pos_++;
      } else {
        break;
      }
    }
    const std::string word = text_.substr(start, pos_ - start);
    if (!is_number_text(word)) {
      pos_ = start;
      return fail_at("'" + word + "' is not a number");
    }
    return literal(start, word, e);
  }

  const std::string &text_;
  const real_format *fmt_;
  format_binding binding_;
  machine_mode mode_;
  size_t pos_ = 0;
  int depth_ = 0;
  ieee_flags flags_;
  std::vector<fold_step> steps_;
  std::string error_;
  real::context ctx_;
};

}  // namespace

result<fold_result> fold_expression(const std::string &text,
                                    const real_format *fmt,
                                    const text_style &style,
                                    real::rounding rounding) {
  folder f(text, fmt, rounding);
  result<evaluated> e = f.run();
  if (!e.ok)
    return result<fold_result>::failure(e.error.message);
  fold_result out;
  out.is_comparison = e.value.is_comparison;
  out.truth = e.value.truth;
  out.flags = f.flags();
  out.steps = f.steps();
  out.row = describe(fmt, e.value.v, out.flags, style);
  return result<fold_result>::success(out);
}

}  // namespace real_tool
