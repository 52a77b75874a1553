// Helpers shared by the unlimited printers (shortest, exact and C-style
// hexadecimal text): binary values as GMP integers.
#ifndef REAL_PRINT_INTERNAL_H
#define REAL_PRINT_INTERNAL_H

#include <gmp.h>

#include "real/real.h"

// Z = the 160-bit significand of R as an integer, so that a normal binary R
// is Z * 2^(exponent_of (R) - 160).
inline void significand_to_mpz(mpz_ptr z, const real_value *r) {
  mpz_import(z, SIG_WORD_COUNT, -1, sizeof r->sig[0], 0, 0, r->sig);
}

// Z = Z * 5^N.
void mul_pow5(mpz_ptr z, unsigned long n);

#endif
