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

// MPFR's exponent range is per thread in the thread-safe build of MPFR that
// the module relies on (mpfr_buildopt_tls_p () is true).  While the object
// lives, the calling thread's range is MPFR's default, [1 - 2^30, 2^30 - 1],
// which holds every value the module asks MPFR for whatever range the thread
// had set for its own work; on destruction the thread gets its range back.
// A thread already in the default range pays two reads.  Every call into
// MPFR whose result depends on the range is made inside one.  (MPFR's
// status flags of the thread are left as the calls raise them.)
class mpfr_range_scope {
 public:
  static constexpr mpfr_exp_t EMIN = 1 - (mpfr_exp_t{1} << 30);
  static constexpr mpfr_exp_t EMAX = (mpfr_exp_t{1} << 30) - 1;

  mpfr_range_scope() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    if (emin_ != EMIN)
      mpfr_set_emin(EMIN);
    if (emax_ != EMAX)
      mpfr_set_emax(EMAX);
  }
  ~mpfr_range_scope() {
    if (emin_ != EMIN)
      mpfr_set_emin(emin_);
    if (emax_ != EMAX)
      mpfr_set_emax(emax_);
  }
  mpfr_range_scope(const mpfr_range_scope &) = delete;
  mpfr_range_scope &operator=(const mpfr_range_scope &) = delete;

 private:
  mpfr_exp_t emin_, emax_;
};

#endif
