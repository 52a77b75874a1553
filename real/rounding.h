// The rounding directions, the tininess rules and the IEEE status flags that
// the context API (real/api.h) and the module's rounding share.
#ifndef REAL_ROUNDING_H
#define REAL_ROUNDING_H

#include <cstdint>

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
  // Beyond IEEE 754: the rounding modes of the P3109 projection
  // specifications (real/p3109.h), offered for every binary format through
  // real::project.  The rounding of real/real.h and the context API's
  // operations take the five above.
  to_odd,        // inexact: the neighbour whose last code bit is 1
  stochastic_a,  // away when floor(v 2^N) + R >= 2^N (v the lost fraction)
  stochastic_b,  // away when floor(v 2^(N+1)) + 2R + 1 >= 2^(N+1)
  stochastic_c,  // away when rint(v 2^N) + R >= 2^N, ties to even
};

// Whether D is one of the five IEEE 754 directions.
constexpr bool is_ieee_direction(rounding d) {
  return static_cast<unsigned char>(d) <=
         static_cast<unsigned char>(rounding::downward);
}

// What becomes of a rounded value past a format's finite range (the P3109
// saturation modes).  none: infinities where the format and the direction
// give them, the NaN for values below an unsigned format's range; finite:
// the extremal finite values; propagate: finite values clamp, infinities
// stay.
enum class saturation : unsigned char { none, finite, propagate };

// How a value is projected into a format: a rounding mode, a saturation
// mode, and for the stochastic modes the random bits: RANDOM_COUNT bits N
// (1 to 32) of RANDOM_BITS, the integer R, 0 <= R < 2^N (higher bits are
// ignored).
struct projection {
  rounding mode = rounding::ties_to_even;
  saturation sat = saturation::none;
  unsigned random_count = 0;
  uint32_t random_bits = 0;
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
