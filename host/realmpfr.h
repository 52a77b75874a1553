// Glue between MPFR numbers and real_value.
#ifndef REAL_HOST_REALMPFR_H
#define REAL_HOST_REALMPFR_H

#include <mpfr.h>

#include "real/real.h"

// Stores M into R, rounded in RND to the 160-bit significand.  With a non-null
// TYPE the value would then be rounded to the type's mode; this module always
// passes null.
void real_from_mpfr(real_value *r, const __mpfr_struct *m, tree_node *type,
                    mpfr_rnd_t rnd);

// Stores the binary value R into M (exact when M has at least 160 bits).
void mpfr_from_real(mpfr_ptr m, const real_value *r, mpfr_rnd_t rnd);

#endif
