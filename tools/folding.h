// The expression folder of `eval`: an infix expression evaluated in a
// format, every operation through the context API (real/api.h).
#ifndef REAL_TOOLS_FOLDING_H
#define REAL_TOOLS_FOLDING_H

#include <string>
#include <vector>

#include "real/real.h"
#include "real/rounding.h"
#include "tools/describing.h"
#include "tools/result.h"

namespace real_tool {

// One operation of a fold: where its text lies in the expression (bytes
// BEGIN to END, trailing spaces left out), its rounded result and the flags
// it raised.  A step refers to its text by position, so that the steps of
// an expression take space linear in its length.
struct fold_step {
  size_t begin = 0;
  size_t end = 0;
  real_value value{};
  real::status flags = 0;
};

// The text of STEP in EXPRESSION, the expression it was folded from.
std::string step_text(const std::string &expression, const fold_step &step);

// The outcome of folding an expression.
struct fold_result {
  bool is_comparison = false;
  bool truth = false;
  real::status flags = 0;  // of every step, literal and the comparison
  std::vector<fold_step> steps;
  format_row row;
};

// The functions the folder knows by name (its own, the IEEE operations of
// the context API and the math functions of real/math.h), and its
// constants.
std::vector<std::string> function_names();
std::vector<std::string> constant_names();

// Deepest nesting of parentheses, signs and calls that an expression may
// have.
constexpr int max_expression_depth = 256;

// Folds the infix expression TEXT in FMT: every operation's result is
// rounded once to the format in the direction ROUNDING through the context
// API (real/api.h), whose flags each step shows; every function and
// constant folds in each of the five directions (under a direction other
// than ties to even, ldexp of a decimal value, a scaling by a power of two,
// is an error).
result<fold_result> fold_expression(
    const std::string &text, const real_format *fmt, const text_style &style,
    real::rounding rounding = real::rounding::ties_to_even);

}  // namespace real_tool

#endif
