// The option record of the host compiler: the fields this module reads.
#ifndef REAL_HOST_OPTIONS_H
#define REAL_HOST_OPTIONS_H

struct real_options {
  int x_target_flags;
  int x_flag_finite_math_only;
  int x_flag_signaling_nans;
  int x_flag_signed_zeros;
  int x_flag_rounding_math;
  // Nonzero selects the densely packed decimal (DPD) encoding for decimal
  // images; zero the binary integer decimal (BID) encoding.
  int x_flag_decimal_dpd;
};

extern real_options global_options;

// Bit 6 of the target flags orders the 32-bit words of multi-word images.
constexpr int MASK_WORD_ORDER = 0x40;

inline bool word_order_option() {
  return (global_options.x_target_flags & MASK_WORD_ORDER) != 0;
}

inline void set_word_order_option(bool on) {
  if (on)
    global_options.x_target_flags |= MASK_WORD_ORDER;
  else
    global_options.x_target_flags &= ~MASK_WORD_ORDER;
}

#endif
