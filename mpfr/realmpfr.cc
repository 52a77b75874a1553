// Glue between MPFR numbers and real_value: both keep the value as
// 0.1f (binary) * 2^exponent, so the exponents carry over unchanged.
#include "real/plugin/realmpfr.h"

#include <gmp.h>

#include "real/real-primitives.h"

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
  real_assert(count == static_cast<size_t>(SIG_WORD_COUNT));
  mpz_clear(z);
}

// Stores the normal value of exponent EXP and sign SIGN, or the infinity or
// zero it overflows or underflows to; the significand comes from READ.
template <typename Reader>
void store_normal(real_value *r, int sign, long exp, Reader read) {
  get_zero(r, sign);
  if (exp > EXP_LIMIT) {
    get_inf(r, sign);
  } else if (exp >= -EXP_LIMIT) {
    r->cl = rvc_normal;
    set_exponent(r, static_cast<int>(exp));
    read(r);
  }
}

#if GMP_NUMB_BITS == 64
// M's significand has at most 160 bits, so it fits the record exactly and
// is read straight from its limbs: left-aligned, most significant limb last,
// the bits below the precision zero.
void read_limbs(real_value *r, mpfr_srcptr m) {
  const mp_limb_t *d =
      static_cast<const mp_limb_t *>(mpfr_custom_get_significand(m));
  const int n = static_cast<int>((mpfr_get_prec(m) + 63) / 64);
  const uint64_t top = d[n - 1];
  const uint64_t next = n >= 2 ? d[n - 2] : 0;
  const uint64_t low = n >= 3 ? d[n - 3] : 0;
  r->sig[4] = static_cast<uint32_t>(top >> 32);
  r->sig[3] = static_cast<uint32_t>(top);
  r->sig[2] = static_cast<uint32_t>(next >> 32);
  r->sig[1] = static_cast<uint32_t>(next);
  r->sig[0] = static_cast<uint32_t>(low >> 32);
}
#endif

// R = M (a regular number wider than 160 bits) rounded to 160 bits in the
// direction RND.  In MPFR's widest range the rounding cannot underflow,
// whatever range the caller set, and overflows only at its very top.
void store_rounded(real_value *r, int sign, mpfr_srcptr m, mpfr_rnd_t rnd) {
  const mpfr_range_scope range(mpfr_get_emin_min(), mpfr_get_emax_max());
  mpfr_t t;
  mpfr_init2(t, SIG_TOTAL_BITS);
  mpfr_set(t, m, rnd);
  // Rounding up may carry into a new top bit, so the exponent is read after
  // the rounding.
  if (mpfr_inf_p(t))
    get_inf(r, sign);
  else
    store_normal(r, sign, mpfr_get_exp(t),
                 [&t](real_value *v) { store_significand(v, t); });
  mpfr_clear(t);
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
#if GMP_NUMB_BITS == 64
  } else if (mpfr_get_prec(m) <= SIG_TOTAL_BITS) {
    // Exact in 160 bits, so a 160-bit copy would change nothing: no second
    // MPFR value, no heap, and no dependence on the exponent range.
    store_normal(r, sign, mpfr_get_exp(m),
                 [m](real_value *v) { read_limbs(v, m); });
#endif
  } else {
    store_rounded(r, sign, m, rnd);
  }
  if (type != nullptr)
    real_convert(r, type->mode, r);
}

void mpfr_from_real(mpfr_ptr m, const real_value *r, mpfr_rnd_t rnd) {
  real_assert(!r->decimal);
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
  real_unreachable();
}
