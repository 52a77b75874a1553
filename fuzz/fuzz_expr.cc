// The real tool's expression folder on arbitrary text.
#include "fuzz/fuzz-util.h"
#include "tools/real-tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::bytes in(data, size);
  const real_format *fmt = fuzz::pick_format(in, true);
  std::string text = in.rest();
  text = text.substr(0, std::strlen(text.c_str()));
  if (text.size() > 200)
    return 0;  // deep nesting only measures the stack

  auto folded = real_tool::fold_expression(text, fmt, 0);
  if (folded.ok && !folded.value.is_comparison) {
    const real_value &v = folded.value.row.value;
    fuzz::check(v.cl != rvc_normal || v.decimal || fuzz::normalized(v),
                "folded values are normalized");
  }
  return 0;
}
