// Glue between MPFR numbers and real_value.
#ifndef REAL_HOST_REALMPFR_H
#define REAL_HOST_REALMPFR_H

#include <mpfr.h>

#include "real/export.h"
#include "real/real.h"

REAL_EXPORT_BEGIN

// Stores M into R, rounded in RND to the 160-bit significand (beyond the
// record's exponent range an infinity or a zero of M's sign), whatever the
// calling thread's MPFR exponent range.  With a non-null TYPE the value would
// then be rounded to the type's mode; this module always passes null.
void real_from_mpfr(real_value *r, const __mpfr_struct *m, tree_node *type,
                    mpfr_rnd_t rnd);

// Stores the binary value R into M (exact when M has at least 160 bits).
void mpfr_from_real(mpfr_ptr m, const real_value *r, mpfr_rnd_t rnd);

// MPFR's exponent range is per thread in the thread-safe build of MPFR that
// the module relies on (mpfr_buildopt_tls_p () is true).  While the object
// lives, the calling thread's range is [EMIN, EMAX], by default MPFR's own
// default [1 - 2^30, 2^30 - 1], which holds every value the module asks
// MPFR for whatever range the thread had set for its own work; on
// destruction the thread gets its range back.  A thread already in that
// range pays two reads.  Every call into MPFR whose result depends on the
// range is made inside one.  (MPFR's status flags of the thread are left as
// the calls raise them.)
class mpfr_range_scope {
 public:
  static constexpr mpfr_exp_t DEFAULT_EMIN = 1 - (mpfr_exp_t{1} << 30);
  static constexpr mpfr_exp_t DEFAULT_EMAX = (mpfr_exp_t{1} << 30) - 1;

  explicit mpfr_range_scope(mpfr_exp_t emin = DEFAULT_EMIN,
                            mpfr_exp_t emax = DEFAULT_EMAX)
      : emin_(emin),
        emax_(emax),
        saved_emin_(mpfr_get_emin()),
        saved_emax_(mpfr_get_emax()) {
    if (saved_emin_ != emin_)
      mpfr_set_emin(emin_);
    if (saved_emax_ != emax_)
      mpfr_set_emax(emax_);
  }
  ~mpfr_range_scope() {
    if (saved_emin_ != emin_)
      mpfr_set_emin(saved_emin_);
    if (saved_emax_ != emax_)
      mpfr_set_emax(saved_emax_);
  }
  mpfr_range_scope(const mpfr_range_scope &) = delete;
  mpfr_range_scope &operator=(const mpfr_range_scope &) = delete;

 private:
  mpfr_exp_t emin_, emax_, saved_emin_, saved_emax_;
};

REAL_EXPORT_END

#endif
