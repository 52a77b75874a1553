// What the operations of the context API share with the math functions
// (real/math.h): an operand's binary record and the one directed rounding
// of a kernel's result.  Private to the module.
#ifndef REAL_API_KERNEL_H
#define REAL_API_KERNEL_H

#include "real/api.h"
#include "real/src/ops/ops.h"
#include "real/src/significand/significand.h"

namespace real {

// The binary record of an operand: a decimal value's exact digits read back
// at 160 bits with a sticky bit (rounding to odd at 160 bits); a binary
// record as it is.
real_value binary_operand(const real_value &x);

// The kernel result WIDE (the exact result rounded to odd at 160 bits, or
// as ops.h states it) with its status S, rounded once to FMT in CTX's
// direction, the flags ORed into CTX.  real::status_overflow and
// real::status_underflow stand for a result past the record's exponent range;
// real::status_invalid and real::status_division_by_zero raise their flags.
value kernel_rounded(context &ctx, const real_format *fmt,
                     const real_value &wide, real::status s);

// A normal value standing for an exact nonzero result of sign SIGN past the
// record's exponent range, which every format's directed rounding takes
// as what it is: huge (exponent EXP_LIMIT, marked as past it, so that
// real_internal overflows too) or tiny (exponent -EXP_LIMIT - 1, below
// every format's least value, with a sticky bit).
real_value beyond_record(int sign, bool huge);

// The record of an exact result 0.X * 2^EXP of sign SIGN (X normalized, its
// last bit sticky) whose exponent may lie past the record's range: itself,
// a tiny value of exponent -EXP_LIMIT - 1 with its significand (the field
// holds that exponent, and real_internal's rounding may carry it up to its
// least normal value), or beyond_record.
real_value normal_or_beyond(int sign, long exp, const sig160 &x);

}  // namespace real

#endif
