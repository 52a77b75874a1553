// The real tool's expression folder on arbitrary text: folded values are
// normalized, and the image the tool shows reads back as the value it shows
// (NaNs as NaNs of the same state; decimal values as an equal value), and
// the exceptions of the fold are those of its steps.  Long texts are taken;
// only nesting deeper than 100 levels, which measures the stack, is left
// out.  An input whose first byte is from 0x80 is instead an expression
// generated with its value computed by MPFR (fuzz-expr-mpfr.h).
#include <algorithm>

#include "fuzz/fuzz-expr-mpfr.h"
#include "fuzz/fuzz-util.h"
#include "tools/real-tool.h"

namespace {

// The deepest nesting of parentheses and runs of signs in TEXT.
int nesting_depth(const std::string &text) {
  int depth = 0, deepest = 0, signs = 0;
  for (char c : text) {
    if (c == '(')
      deepest = std::max(deepest, ++depth);
    else if (c == ')')
      depth--;
    signs = c == '-' || c == '+' ? signs + 1 : c == ' ' ? signs : 0;
    deepest = std::max(deepest, signs);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::bytes in(data, size);
  if (size > 0 && (data[0] & 0x80)) {
    in.u8();
    fuzz::check_generated(in);
    return 0;
  }
  const real_format *fmt = fuzz::pick_format(in, true);
  std::string text = in.rest();
  text = text.substr(0, std::strlen(text.c_str()));
  if (nesting_depth(text) > 100)
    return 0;

  auto folded = real_tool::fold_expression(text, fmt, real_tool::text_style{});
  if (folded.ok) {
    // The exceptions of the whole fold are those of its steps and its
    // comparison; overflow and underflow always come with inexact.
    const real::status all = folded.value.flags;
    real::status steps = 0;
    for (const real_tool::fold_step &s : folded.value.steps) {
      fuzz::check(
          !(s.flags & (real::status_overflow | real::status_underflow)) ||
              (s.flags & real::status_inexact),
          "overflow and underflow are inexact");
      fuzz::check(s.begin <= s.end && s.end <= text.size() &&
                      !real_tool::step_text(text, s).empty(),
                  "a step's text is a piece of the expression");
      steps |= s.flags;
    }
    // A comparison's own invalid is in the fold's flags but in no step.
    fuzz::check(
        (steps | real::status_invalid) == (all | real::status_invalid) &&
            (!(all & real::status_invalid) || (steps & real::status_invalid) ||
             folded.value.is_comparison),
        "the fold's exceptions are its steps'");
  }
  if (folded.ok && !folded.value.is_comparison) {
    const real_value &v = folded.value.row.value;
    fuzz::check(v.cl != rvc_normal || v.decimal || fuzz::normalized(v),
                "folded values are normalized");
    const auto &words = folded.value.row.image;
    fuzz::check(static_cast<int>(words.size()) == real_format_image_words(fmt),
                "the image has the format's words");
    long image[REAL_MAX_IMAGE_WORDS] = {0};
    for (size_t i = 0; i < words.size(); i++)
      image[i] = static_cast<long>(words[i]);
    real_value back;
    real_from_target_fmt(&back, image, fmt);
    fuzz::check(back.cl == v.cl || (!fmt->has_inf && v.cl == rvc_inf) ||
                    (!fmt->has_nans && v.cl == rvc_nan) ||
                    (fmt->encode == encode_ibm_extended && back.cl == rvc_inf),
                "the image keeps the class");
    if (back.cl == v.cl) {
      if (v.cl == rvc_nan)
        fuzz::check(back.signalling == v.signalling, "the image keeps a NaN");
      else if (v.cl == rvc_normal && fmt->b == 10)
        fuzz::check(real_compare(EQ_EXPR, &back, &v),
                    "the image keeps a value");
      else if (fmt->b == 2)
        fuzz::check(real_identical(&back, &v), "the image keeps the value");
    }
  }
  return 0;
}
