// The real tool's expression folder on arbitrary text: folded values are
// normalized, and the image the tool shows reads back as the value it shows
// (NaNs as NaNs of the same state; decimal values as an equal value); the
// exceptions of the fold are those of its steps.
#include "fuzz/fuzz-util.h"
#include "tools/real-tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::bytes in(data, size);
  const real_format *fmt = fuzz::pick_format(in, true);
  std::string text = in.rest();
  text = text.substr(0, std::strlen(text.c_str()));

  auto folded = real_tool::fold_expression(text, fmt, 0);
  if (folded.ok) {
    // The exceptions of the whole fold are those of its steps and its
    // comparison; overflow and underflow always come with inexact.
    const real_tool::ieee_flags &all = folded.value.flags;
    real_tool::ieee_flags steps;
    for (const real_tool::fold_step &s : folded.value.steps) {
      fuzz::check(!(s.flags.overflow || s.flags.underflow) || s.flags.inexact,
                  "overflow and underflow are inexact");
      fuzz::check(text.find(s.operation) != std::string::npos,
                  "a step's text is a piece of the expression");
      steps |= s.flags;
    }
    fuzz::check(
        steps.inexact == all.inexact && steps.overflow == all.overflow &&
            steps.underflow == all.underflow &&
            steps.division_by_zero == all.division_by_zero &&
            (steps.invalid || !all.invalid || folded.value.is_comparison),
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
