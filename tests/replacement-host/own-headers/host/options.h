// The option record of the imaginary compiler of host.cc: a type of its
// own, named global_options like the library's, of another size and field
// order, with fields the library never reads.  The library is compiled
// against this header in place of its own (REAL_HOST_INCLUDE_DIR), so it
// reads the fields it needs by name.
#ifndef COMPILER_OPTIONS_H
#define COMPILER_OPTIONS_H

struct compiler_options {
  bool x_flag_decimal_dpd;
  int x_flag_unrelated_before[37];
  int x_flag_signed_zeros;
  long x_target_flags;
  char x_flag_finite_math_only;
  int x_flag_rounding_math;
  int x_flag_signaling_nans;
  int x_flag_unrelated_after[100];
};

extern compiler_options global_options;

// This compiler keeps the word order in bit 6 of its target flags too.
constexpr long MASK_WORD_ORDER = 0x40;

inline bool word_order_option() {
  return (global_options.x_target_flags & MASK_WORD_ORDER) != 0;
}

#endif
