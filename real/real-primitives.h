// Value primitives for the pieces that sit beside the module: the decimal
// module and the MPFR glue (and their replacements in an embedding compiler)
// build and take apart records with these and nothing else of the module's
// private kernels.  Defined by the module (libreal).
#ifndef REAL_REAL_PRIMITIVES_H
#define REAL_REAL_PRIMITIVES_H

#include <cstdint>

#include "host/machmode.h"
#include "host/system.h"
#include "real/export.h"
#include "real/real.h"

REAL_EXPORT_BEGIN

// The descriptor bound to MODE.  When MODE is not a float mode or has no
// descriptor, which callers never allow, the program stops with an internal
// error that names CALLER (the public function, its __func__).
inline const real_format *required_mode_format(machine_mode mode,
                                               const char *caller) {
  const real_format *fmt = real_mode_format(mode);
  if (fmt == nullptr)
    fancy_abort(__FILE__, __LINE__, caller);
  return fmt;
}

// Special-value constructors: every bit of R is cleared first, then the
// class and SIGN (0 or 1) are set; the NaNs are canonical (the canonical
// flag set, a zero payload), the second one signalling.
void get_zero(real_value *r, int sign);
void get_inf(real_value *r, int sign);
void get_canonical_qnan(real_value *r, int sign);
void get_canonical_snan(real_value *r, int sign);

// R->sig = A->sig shifted right (N below 160) or left (any N) by N bits,
// zeros entering; R may be A.  Only the significand is written.
void rshift_significand(real_value *r, const real_value *a, unsigned int n);
void lshift_significand(real_value *r, const real_value *a, unsigned int n);
// Clears bit N (0 = least significant) of R's significand.
void clear_significand_bit(real_value *r, unsigned int n);

// The 32 bits that an image element carries.
inline uint32_t image_word(long w) { return static_cast<uint32_t>(w); }

REAL_EXPORT_END

#endif
