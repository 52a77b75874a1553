// Describing a value in a format: its image, fields, texts, class and the
// status of the operation that made it.
#ifndef REAL_TOOLS_DESCRIBING_H
#define REAL_TOOLS_DESCRIBING_H

#include <string>
#include <vector>

#include "real/real.h"
#include "real/rounding.h"
#include "tools/images.h"
#include "tools/result.h"

namespace real_tool {

// Binds a float mode to FMT for the lifetime of the object, so that the
// mode-based entry points of the library round to FMT.
class format_binding {
 public:
  explicit format_binding(const real_format *fmt);
  ~format_binding();
  format_binding(const format_binding &) = delete;
  format_binding &operator=(const format_binding &) = delete;
  machine_mode mode() const { return mode_; }

 private:
  machine_mode mode_;
  const real_format *saved_;
};

// How a value came to be: its most telling exception (invalid, division by
// zero, overflow, underflow, inexact in that order), or exact.
enum class conversion {
  exact,
  inexact,
  overflow,
  underflow,
  division_by_zero,
  invalid
};
const char *conversion_name(conversion c);
conversion status_of(real::status flags);

// How the texts of a value are written.
struct text_style {
  // 0: the shortest decimal text that reads back to the same image; 1 to 48:
  // that many significant digits.
  int digits = 0;
  // Every digit of the exact value instead, at most exact_cap of them unless
  // exact_uncapped (a longer expansion is cut and marked with "...").
  bool exact = false;
  bool exact_uncapped = false;
  // The hexadecimal text as C's printf "%a" writes it (0x1.999ap-4) instead
  // of the library's own 0x0. form.
  bool c_hex = false;
};

// The most digits an exact expansion shows unless the cap is lifted.
constexpr size_t exact_cap = 1000;

// A value rounded to a format, with its image, texts and the image's fields.
struct format_row {
  const real_format *fmt = nullptr;
  real_value value{};
  std::vector<unsigned long> image;  // 32-bit words in buffer order
  std::string number;  // the image as one hexadecimal number, at its width
  conversion status = conversion::exact;
  real::status flags = 0;
  std::string decimal;  // NaNs as [-]nan or [-]snan, with (0xPAYLOAD)
  std::string hexadecimal;
  std::vector<image_field> fields;  // most significant first
  // The exponent field as stored, and the exponent e of the value written
  // d.ddd x b^e (decimal: coefficient x 10^e); HAS_UNBIASED is false for
  // infinities, NaNs and binary zeros.
  bool has_exponent = false;
  long long biased_exponent = 0;
  bool has_unbiased = false;
  long long unbiased_exponent = 0;
  // The significand as an integer: hexadecimal for binary formats, the
  // decimal coefficient's digits for decimal ones.
  std::string significand;
  int leading_bit = -1;           // -1 for decimal formats and specials
  int leading_bit_explicit = -1;  // -1 for decimal formats
  std::string payload;            // NaNs: the payload field, hexadecimal
};

// Describes the value R of format FMT (image, texts); the status is that of
// FLAGS.
format_row describe(const real_format *fmt, const real_value &r,
                    real::status flags, const text_style &style);

// Decodes an image given as TOKENS (read_image); real_internal images that
// are not a well-formed value are an error.
result<format_row> decode_words(const real_format *fmt,
                                const std::vector<std::string> &tokens,
                                const text_style &style);

// R, a value of FMT, as decimal text in STYLE: shortest (positional while
// the exponent is between -7 and 21, "1e+22" beyond), with STYLE.digits
// significant digits as FMT prints them ("1.0000000000000001e-1"), or exact.
std::string decimal_text(const real_format *fmt, const real_value &r,
                         const text_style &style);

// The text of R shown as a limit or a neighbour of a format, in STYLE:
// true, with *TEXT its exact value, when STYLE is the default (shortest)
// and R is finite with at most exact_limit_digits significant digits (448,
// not 450, for float8_e4m3fn's largest), positional while its exponent is
// between -7 and 21 and scientific beyond (9.999999e+96); false otherwise,
// when the ordinary text stands.
constexpr size_t exact_limit_digits = 21;
bool exact_limit_text(const real_value &r, const text_style &style,
                      std::string *text);

// The unit in the last place of X in FMT (real_ulp), exact: for a zero in
// a format without subnormals the smallest positive value, the spacing of
// the values next to zero there.
real_value unit_in_last_place(const real_format *fmt, const real_value &x);

// The names of the class of R: "zero", "normal", "subnormal"... as seen in
// the format (a normal record below the format's smallest normal value is a
// subnormal, in decimal formats too).
const char *class_name(const real_format *fmt, const real_value &r);

}  // namespace real_tool

#endif
