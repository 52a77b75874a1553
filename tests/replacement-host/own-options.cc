// The replacement host's options in the compiler's own record type: the same
// choices as options.cc.
#include "host/options.h"

compiler_options global_options = [] {
  compiler_options o = {};
  o.x_target_flags = 0;  // least significant word first
  o.x_flag_signaling_nans = 1;
  o.x_flag_signed_zeros = 0;
  o.x_flag_decimal_dpd = true;
  return o;
}();
