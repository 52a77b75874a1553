#include "tools/describing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "host/machmode.h"
#include "host/options.h"
#include "host/tree.h"
#include "real/api.h"
#include "real/src/base/portability.h"

namespace real_tool {

format_binding::format_binding(const real_format *fmt)
    : mode_(fmt->b == 10 ? SDmode : DFmode),
      saved_(real_format_for_mode[mode_ - MIN_MODE_FLOAT]) {
  real_format_for_mode[mode_ - MIN_MODE_FLOAT] = fmt;
}

format_binding::~format_binding() {
  real_format_for_mode[mode_ - MIN_MODE_FLOAT] = saved_;
}

conversion status_of(real::status flags) {
  if (flags & real::status_invalid)
    return conversion::invalid;
  if (flags & real::status_division_by_zero)
    return conversion::division_by_zero;
  if (flags & real::status_overflow)
    return conversion::overflow;
  if (flags & real::status_underflow)
    return conversion::underflow;
  if (flags & real::status_inexact)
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

bool exact_limit_text(const real_value &r, const text_style &style,
                      std::string *text) {
  if (style.exact || style.digits != 0 || r.cl == rvc_inf || r.cl == rvc_nan)
    return false;
  char buf[64];
  bool cut = false;
  real_to_exact_decimal_prefix(buf, sizeof buf, &r, exact_limit_digits, &cut);
  if (cut)
    return false;
  const size_t n =
      real_to_exact_decimal(buf, sizeof buf, &r, real_text_positional);
  if (n >= sizeof buf)
    return false;
  *text = buf;
  return true;
}

real_value unit_in_last_place(const real_format *fmt, const real_value &x) {
  real_value unit;
  if (x.cl == rvc_zero && fmt->b == 2 && !fmt->has_denorm)
    real_min_normal(&unit, fmt);
  else
    real_ulp(&unit, &x, fmt);
  return unit;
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
  std::vector<image_field> fields = image_fields_of(row.fmt, bid);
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
  real::context ctx;
  real::value v;
  real::from_text(ctx, fmt, text.c_str(), &v);
  long buf[REAL_MAX_IMAGE_WORDS] = {0};
  real_to_target_fmt(buf, &v.record(), fmt);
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
                          const real_value &held, real::status flags,
                          const text_style &style) {
  format_row row;
  row.fmt = fmt;
  row.value = held;
  row.flags = flags;
  row.status = status_of(flags);
  for (int i = 0; i < real_format_image_words(fmt); i++)
    row.image.push_back(static_cast<unsigned long>(buf[i]) & 0xffffffffUL);
  row.number = image_number_text(fmt, buf);
  row.fields = image_fields_of(fmt, buf);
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

format_row describe(const real_format *fmt, const real_value &r,
                    real::status flags, const text_style &style) {
  long buf[REAL_MAX_IMAGE_WORDS] = {0};
  real_to_target_fmt(buf, &r, fmt);
  // The texts show what the image holds: in a format without NaNs or
  // infinities those are written as its largest magnitude.
  real_value held;
  real_from_target_fmt(&held, buf, fmt);
  return describe_image(fmt, buf, held, flags, style);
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
  return result<format_row>::success(describe_image(fmt, buf, r, 0, style));
}

}  // namespace real_tool
