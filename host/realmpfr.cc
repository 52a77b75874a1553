// Glue between MPFR numbers and real_value: both keep the value as
// 0.1f (binary) * 2^exponent, so the exponents carry over unchanged.
#include "host/realmpfr.h"

#include <gmp.h>

#include "real/real-internal.h"

namespace {

// The 160 significand bits of the finite nonzero number M (of precision
// SIG_TOTAL_BITS) into R's words, least significant first.
void store_significand(real_value *r, mpfr_srcptr m) {
  mpz_t z;
  mpz_init(z);
  // Z holds exactly the precision's bits, so its top bit is bit 159.
  mpfr_get_z_2exp(z, m);
  mpz_abs(z, z);
  size_t count = 0;
  mpz_export(r->sig, &count, -1, sizeof(r->sig[0]), 0, 0, z);
  gcc_assert(count == static_cast<size_t>(SIG_WORD_COUNT));
  mpz_clear(z);
}

}  // namespace

void real_from_mpfr(real_value *r, const __mpfr_struct *m, tree_node *type,
                    mpfr_rnd_t rnd) {
  const int sign = mpfr_signbit(m) ? 1 : 0;
  if (mpfr_nan_p(m)) {
    get_canonical_qnan(r, sign);
  } else if (mpfr_inf_p(m)) {
    get_inf(r, sign);
  } else if (mpfr_zero_p(m)) {
    get_zero(r, sign);
  } else {
    mpfr_t t;
    mpfr_init2(t, SIG_TOTAL_BITS);
    mpfr_set(t, m, rnd);
    // Rounding up may carry into a new top bit, so the exponent is read
    // after the rounding.
    const long exp = mpfr_get_exp(t);
    if (exp > EXP_LIMIT) {
      get_inf(r, sign);
    } else if (exp < -EXP_LIMIT) {
      get_zero(r, sign);
    } else {
      get_zero(r, sign);
      r->cl = rvc_normal;
      set_exponent(r, static_cast<int>(exp));
      store_significand(r, t);
    }
    mpfr_clear(t);
  }
  if (type != nullptr)
    real_convert(r, type->mode, r);
}

void mpfr_from_real(mpfr_ptr m, const real_value *r, mpfr_rnd_t rnd) {
  gcc_assert(!r->decimal);
  const int sign = r->sign ? -1 : 1;
  switch (r->cl) {
    case rvc_zero:
      mpfr_set_zero(m, sign);
      return;
    case rvc_inf:
      mpfr_set_inf(m, sign);
      return;
    case rvc_nan:
      mpfr_set_nan(m);
      return;
    case rvc_normal: {
      mpz_t z;
      mpz_init(z);
      mpz_import(z, SIG_WORD_COUNT, -1, sizeof(r->sig[0]), 0, 0, r->sig);
      if (r->sign)
        mpz_neg(z, z);
      mpfr_set_z_2exp(m, z, exponent_of(r) - SIG_TOTAL_BITS, rnd);
      mpz_clear(z);
      return;
    }
  }
  gcc_unreachable();
}
