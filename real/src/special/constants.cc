// The constants e, 1/3 and sqrt(2) at full precision, computed once.  Each is
// a function-local static: the first call computes it, a call from another
// thread meanwhile waits for it, and every later call only checks the
// initialisation guard.
#include <mpfr.h>

#include "host/system.h"
#include "real/plugin/realmpfr.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/text/text.h"

namespace {

// The 160-bit value that COMPUTE stores into an MPFR number of that
// precision, rounded to nearest, in MPFR's default exponent range.
template <typename Compute>
real_value from_mpfr(Compute compute) {
  const mpfr_range_scope range;
  real_value value{};
  mpfr_t m;
  mpfr_init2(m, SIG_TOTAL_BITS);
  compute(m);
  real_from_mpfr(&value, m, nullptr, MPFR_RNDN);
  mpfr_clear(m);
  return value;
}

real_value third() {
  real_value value{};
  real_arithmetic(&value, RDIV_EXPR, &dconst1, real_digit(3));
  return value;
}

}  // namespace

const real_value *dconst_e_ptr(void) {
  static const real_value value = from_mpfr([](mpfr_ptr m) {
    mpfr_set_ui(m, 1, MPFR_RNDN);
    mpfr_exp(m, m, MPFR_RNDN);
  });
  return &value;
}

const real_value *dconst_third_ptr(void) {
  static const real_value value = third();
  return &value;
}

const real_value *dconst_sqrt2_ptr(void) {
  static const real_value value =
      from_mpfr([](mpfr_ptr m) { mpfr_sqrt_ui(m, 2, MPFR_RNDN); });
  return &value;
}
