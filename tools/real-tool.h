// The logic of the `real` command-line tool, apart from its command line:
// reading numbers, folding expressions and describing values in a format.
#ifndef REAL_TOOLS_REAL_TOOL_H
#define REAL_TOOLS_REAL_TOOL_H

#include <string>
#include <vector>

#include "real/p3109.h"
#include "real/real.h"
#include "real/rounding.h"

namespace real_tool {

// An error in the user's input; the message names what is wrong and where.
struct input_error {
  std::string message;
};

// The result of an operation that may fail on bad input.
template <typename T>
struct result {
  bool ok = false;
  T value{};
  input_error error;

  static result success(T v) {
    result r;
    r.ok = true;
    r.value = v;
    return r;
  }
  static result failure(std::string message) {
    result r;
    r.error.message = std::move(message);
    return r;
  }
};

// True when TEXT is a decimal or hexadecimal number the library reads as
// written: [+-] digits [. digits] [e [+-] digits], or 0x hex digits with an
// optional point and p exponent.
bool is_number_text(const std::string &text);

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

// The IEEE exceptions an operation raised.
struct ieee_flags {
  bool inexact = false;
  bool overflow = false;
  bool underflow = false;
  bool division_by_zero = false;
  bool invalid = false;

  ieee_flags &operator|=(const ieee_flags &o) {
    inexact |= o.inexact;
    overflow |= o.overflow;
    underflow |= o.underflow;
    division_by_zero |= o.division_by_zero;
    invalid |= o.invalid;
    return *this;
  }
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
conversion status_of(const ieee_flags &flags);

// One bit-field of an image: bits HI to LO of the image as a number.
struct image_field {
  std::string name;
  int hi = 0;
  int lo = 0;
  std::string bits;   // binary, most significant first
  std::string value;  // hexadecimal
};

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
  ieee_flags flags;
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

// The image of R in FMT (words in buffer order) as one hexadecimal number
// at the format's width.
std::string image_number_text(const real_format *fmt, const long *buf);

// Reads one VALUE argument (a number, Inf, QNaN, SNaN, nan(PAYLOAD),
// snan(PAYLOAD), with an optional sign) and rounds it to FMT in the
// direction ROUNDING; the flags are the context API's (real/api.h).
result<format_row> show_value(
    const std::string &text, const real_format *fmt, const text_style &style,
    real::rounding rounding = real::rounding::ties_to_even);
// The same under a projection specification (real/p3109.h): a number, an
// infinity or a NaN (real::from_text's texts) projected once into FMT, as
// the context API reads text under a projection.
result<format_row> show_projected(const std::string &text,
                                  const real_format *fmt,
                                  const text_style &style,
                                  const real::projection &rho);
// The names --saturation takes ("none", "finite", "propagate") and back.
bool saturation_by_name(const std::string &name, real::saturation *out);
const char *saturation_name(real::saturation s);
// Reads --random-bits N:R (1 <= N <= 32, R < 2^N, decimal or 0x hex).
bool random_bits_by_text(const std::string &text, real::projection *out);

// The flags of the context API as the tool's record.
ieee_flags flags_of_status(real::status s);

// The names --rounding takes ("even", "away", "zero", "up", "down") and
// back; false for any other name.
bool rounding_by_name(const std::string &name, real::rounding *out);
const char *rounding_name(real::rounding r);
// Those names, ties to even's first.
const std::vector<std::string> &rounding_direction_names();

// Describes the value R of format FMT (image, texts); the status is that of
// FLAGS.
format_row describe(const real_format *fmt, const real_value &r,
                    const ieee_flags &flags, const text_style &style);

// R, a value of FMT, as decimal text in STYLE: shortest (positional while
// the exponent is between -7 and 21, "1e+22" beyond), with STYLE.digits
// significant digits as FMT prints them ("1.0000000000000001e-1"), or exact.
std::string decimal_text(const real_format *fmt, const real_value &r,
                         const text_style &style);

// Reads an image from TOKENS: one token with more than 8 hexadecimal digits
// or with 0x is the whole image as a number, most significant bit first;
// several tokens are 32-bit words in the order of FMT's image buffer.  BUF
// gets real_format_image_words (FMT) words.
result<bool> read_image(const real_format *fmt,
                        const std::vector<std::string> &tokens, long *buf);

// Decodes an image given as TOKENS (read_image); real_internal images that
// are not a well-formed value are an error.
result<format_row> decode_words(const real_format *fmt,
                                const std::vector<std::string> &tokens,
                                const text_style &style);

// One operation of a fold: its source text, rounded result and exceptions.
struct fold_step {
  std::string operation;
  real_value value{};
  ieee_flags flags;
};

// The outcome of folding an expression.
struct fold_result {
  bool is_comparison = false;
  bool truth = false;
  ieee_flags flags;  // of every step, literal and the comparison
  std::vector<fold_step> steps;
  format_row row;
};

// Deepest nesting of parentheses, signs and calls that an expression may
// have.
constexpr int max_expression_depth = 256;

// Folds the infix expression TEXT in FMT: every operation's result is
// rounded to the format in the direction ROUNDING, through the context API
// (real/api.h), whose flags each step shows.  Under a direction other than
// ties to even, the functions the API does not yet round in every
// direction (sqrt, fma, scalbn, ldexp, powi and the constants e, third and
// sqrt2) are an error.
result<fold_result> fold_expression(
    const std::string &text, const real_format *fmt, const text_style &style,
    real::rounding rounding = real::rounding::ties_to_even);

// The descriptor named NAME or one of its aliases (any case), or an error
// that says how to list them.
result<const real_format *> find_format(const std::string &name);

// The aliases of FMT ("double", "binary64" for ieee_double), lowercase.
std::vector<std::string> format_aliases(const real_format *fmt);

// The formats named in LISTS, each a list of names separated by commas
// and/or spaces, in order.
result<std::vector<const real_format *>> find_formats(
    const std::vector<std::string> &lists);

// The names of the class of R: "zero", "normal", "subnormal"... as seen in
// the format (a normal record below the format's smallest normal value is a
// subnormal, in decimal formats too).
const char *class_name(const real_format *fmt, const real_value &r);

}  // namespace real_tool

#endif
