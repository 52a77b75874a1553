// What the operations of the context API share with the math functions
// (real/math.h): an operand's binary record and the one directed rounding
// of a kernel's result.  Private to the module.
#ifndef REAL_API_KERNEL_H
#define REAL_API_KERNEL_H

#include "real/api.h"
#include "real/src/ops/ops.h"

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

}  // namespace real

#endif
