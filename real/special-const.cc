// The constants e, 1/3 and sqrt(2) at full precision, computed once.  A
// record still of class rvc_zero has not been filled yet: none of the
// constants is zero.
#include <mpfr.h>

#include "host/realmpfr.h"
#include "real/real-internal.h"

const real_value *dconst_e_ptr(void) {
  static real_value value;
  if (value.cl == rvc_zero) {
    mpfr_t m;
    mpfr_init2(m, SIG_TOTAL_BITS);
    mpfr_set_ui(m, 1, MPFR_RNDN);
    mpfr_exp(m, m, MPFR_RNDN);
    real_from_mpfr(&value, m, nullptr, MPFR_RNDN);
    mpfr_clear(m);
  }
  return &value;
}

const real_value *dconst_third_ptr(void) {
  static real_value value;
  if (value.cl == rvc_zero)
    real_arithmetic(&value, RDIV_EXPR, &dconst1, real_digit(3));
  return &value;
}

const real_value *dconst_sqrt2_ptr(void) {
  static real_value value;
  if (value.cl == rvc_zero) {
    mpfr_t m;
    mpfr_init2(m, SIG_TOTAL_BITS);
    mpfr_sqrt_ui(m, 2, MPFR_RNDN);
    real_from_mpfr(&value, m, nullptr, MPFR_RNDN);
    mpfr_clear(m);
  }
  return &value;
}
