// The arithmetic kernels at 160 bits: the core layer's interface to the
// layers above.  Private to the module.
#ifndef REAL_SRC_CORE_KERNELS_H
#define REAL_SRC_CORE_KERNELS_H

#include "real/real.h"

// Arithmetic kernels at 160 bits.  The operands are binary records (decimal
// ones go to the decimal module before these are reached), R may be A or B,
// and every field of *R is written.  A kernel never rounds: it truncates the
// exact result to 160 bits and ORs the lost bits into bit 0, the sticky bit,
// once for the whole operation (the multiplication once for each partial
// product, as its definition below says), and returns whether bits were
// lost.  An addend wholly below the other's 160-bit window is dropped
// without a mark in the sticky bit, though the loss is still returned.  A
// result past EXP_LIMIT is an infinity and one below -EXP_LIMIT a zero; both
// report a loss.  NaN operands pass through unquieted, B's first.

// A + B, or A - B when SUBTRACT_P is nonzero.  An exact cancellation gives
// +0; (-0) + (-0) keeps its sign.
bool do_add(real_value *r, const real_value *a, const real_value *b,
            int subtract_p);
// A * B, defined as the twenty partial products of each half-word of a's
// significand and the half-words of one parity of b's, each normalized and
// added to the running sum from the least significant upward by do_add's
// rule (truncation with a sticky bit at every step).  core-multiply.cc
// computes the same bits by faster paths.
bool do_multiply(real_value *r, const real_value *a, const real_value *b);
// A / B: the 160-bit quotient of the significands, the sticky bit set when
// the division left a remainder.
bool do_divide(real_value *r, const real_value *a, const real_value *b);
// *R = A truncated towards zero to an integer; decimal values go to the
// decimal module.
void do_fix_trunc(real_value *r, const real_value *a);
// -1, 0 or 1; NAN_RESULT when either operand is a NaN.
int do_compare(const real_value *a, const real_value *b, int nan_result);

#endif
