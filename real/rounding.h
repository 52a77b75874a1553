// The rounding directions, the tininess rules and the IEEE status flags that
// the context API (real/api.h) and the module's rounding share.
#ifndef REAL_ROUNDING_H
#define REAL_ROUNDING_H

#include "real/export.h"

REAL_EXPORT_BEGIN

namespace real {

// The five IEEE 754 rounding directions.
enum class rounding : unsigned char {
  ties_to_even,  // to nearest, ties to the even neighbour (the default)
  ties_to_away,  // to nearest, ties away from zero
  toward_zero,   // truncation
  upward,        // toward +infinity
  downward,      // toward -infinity
};

// When a nonzero result counts as tiny for the underflow flag: after
// rounding (the result rounded to the format's precision with an unbounded
// exponent lies below the smallest normal magnitude; the default, as on
// x86) or before rounding (the exact result does).
enum class tininess : unsigned char { after_rounding, before_rounding };

// The IEEE 754 exception flags as bits of a status word.
using status = unsigned;
constexpr status status_none = 0;
constexpr status status_invalid = 1u << 0;
constexpr status status_division_by_zero = 1u << 1;
constexpr status status_overflow = 1u << 2;
constexpr status status_underflow = 1u << 3;
constexpr status status_inexact = 1u << 4;
constexpr status status_all = (1u << 5) - 1;

}  // namespace real

REAL_EXPORT_END

#endif
