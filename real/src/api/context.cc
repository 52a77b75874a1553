// The context and value types of the context API (real/api.h).
#include "host/machmode.h"
#include "real/api.h"
#include "real/real.h"

namespace real {

// Gives each context its own copy of the module's settings. The constructor takes the word order,
// decimal encoding and mode formats from the global state, so a later change of the global layout
// does not reach an existing context. After that, bind replaces one slot of bindings_ and format
// reads it, both indexing from MIN_MODE_FLOAT.
context::context() {
  static_assert(float_modes == NUM_FLOAT_FORMAT_MODES,
                "a context binds every floating mode");
  const real_image_layout layout = real_global_image_layout();
  word_order_ = layout.msw_first ? word_order::most_significant_first
                                 : word_order::least_significant_first;
  encoding_ = layout.dpd ? decimal_encoding::dpd : decimal_encoding::bid;
  for (int i = 0; i < NUM_FLOAT_FORMAT_MODES; i++)
    bindings_[i] = real_mode_format(MIN_MODE_FLOAT + i);
}

const real_format *context::format(machine_mode mode) const {
  if (mode >= MIN_MODE_FLOAT && mode <= MAX_MODE_DECIMAL_FLOAT)
    return bindings_[mode - MIN_MODE_FLOAT];
  // The accelerator modes' table is fixed by the host.
  return real_mode_format(mode);
}

bool context::bind(machine_mode mode, const real_format *fmt) {
  // Modes outside this range have no slot, and format would not look for one.
  if (mode < MIN_MODE_FLOAT || mode > MAX_MODE_DECIMAL_FLOAT)
    return false;
  bindings_[mode - MIN_MODE_FLOAT] = fmt;
  return true;
}

value::value() : r_() { r_.cl = rvc_zero; }

const real_format *format_by_name(const char *name) {
  return real_format_by_name(name);
}

}  // namespace real
