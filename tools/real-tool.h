// The logic of the `real` command-line tool, apart from its command line:
// reading numbers, folding expressions and describing values in a format.
#ifndef REAL_TOOLS_REAL_TOOL_H
#define REAL_TOOLS_REAL_TOOL_H

#include <string>
#include <vector>

#include "real/real.h"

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

// How rounding a value to a format went.
enum class conversion { exact, inexact, overflow, underflow };
const char *conversion_name(conversion c);

// A value rounded to a format, with its image and texts.
struct format_row {
  const real_format *fmt = nullptr;
  real_value value{};
  std::vector<unsigned long> image;  // 32-bit words in buffer order
  conversion status = conversion::exact;
  std::string decimal;
  std::string hexadecimal;
};

// Reads one VALUE argument (a number, Inf, QNaN, SNaN, nan(PAYLOAD),
// snan(PAYLOAD), with an optional sign) and rounds it to FMT.
result<format_row> show_value(const std::string &text, const real_format *fmt,
                              int digits);

// Describes the value R of format FMT (image, texts).
format_row describe(const real_format *fmt, const real_value &r,
                    conversion status, int digits);

// Decodes an image given as hexadecimal words (with or without 0x).
result<format_row> decode_words(const real_format *fmt,
                                const std::vector<std::string> &words,
                                int digits);

// The outcome of folding an expression.
struct fold_result {
  bool is_comparison = false;
  bool truth = false;
  bool inexact = false;
  format_row row;
};

// Folds the infix expression TEXT in FMT: every operation's result is
// rounded to the format.
result<fold_result> fold_expression(const std::string &text,
                                    const real_format *fmt, int digits);

// Enough significant decimal digits to identify any value of FMT.
int identifying_digits(const real_format *fmt);

// The descriptor named NAME, or an error that says how to list them.
result<const real_format *> find_format(const std::string &name);

// The names of the class of R: "zero", "normal", "subnormal"... as seen in
// the format (a normal record below the format's emin is a subnormal).
const char *class_name(const real_format *fmt, const real_value &r);

}  // namespace real_tool

#endif
