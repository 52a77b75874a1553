// The replacement host's options in the library's own record type.
#include "host/options.h"

// Least significant word first, signalling NaNs, no signed zeros, DPD.
real_options global_options = {
    0,  // x_target_flags: MASK_WORD_ORDER clear
    0,  // x_flag_finite_math_only
    1,  // x_flag_signaling_nans
    0,  // x_flag_signed_zeros
    0,  // x_flag_rounding_math
    1,  // x_flag_decimal_dpd
};
