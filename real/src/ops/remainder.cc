// The remainder kernels, IEEE remainder and C's fmod, exact.  With X =
// MX * 2^(ex - 160) and Y = MY * 2^(ey - 160), X mod 2Y is
// MX * (2^(ex - ey) mod 2MY) mod 2MY in units of Y's last bit: the power of
// two comes from square-and-multiply modulo 2MY, so the work grows with the
// logarithm of the exponent difference (up to 2^26 for real_internal), not
// with the difference.  Modulo 2Y rather than Y, the result also tells the
// parity of the quotient, which breaks the ties of the IEEE remainder.
#include "real/src/ops/ops.h"
#include "real/src/significand/limbs.h"

namespace {

void mpz_from_sig(mpz_t z, const real_value *a) {
  mp_limb_t m[3];
  limbs_from_sig(m, load_sig(a));
  mpz_import(z, 3, -1, sizeof(mp_limb_t), 0, 0, m);
}

// R = the integer Z (0 < Z < 2^160) times 2^UNIT with the sign SIGN.
real::status set_scaled_integer(real_value *r, const mpz_t z, long unit,
                                int sign) {
  mp_limb_t m[3] = {0, 0, 0};
  for (size_t i = 0; i < mpz_size(z) && i < 3; i++)
    m[i] = mpz_getlimbn(z, static_cast<mp_size_t>(i));
  const int top = limbs_top_bit(m, 3);
  const long exp = unit + top + 1;
  if (exp < -EXP_LIMIT) {
    // Below the record's range (only real_internal's lowest binades).
    get_zero(r, sign);
    return real::status_underflow | real::status_inexact;
  }
  store_normal(r, sign, static_cast<int>(exp), limbs_top_160(m, 3, top, false));
  return real::status_none;
}

}  // namespace

real::status op_remainder(real_value *r, const real_value *x,
                          const real_value *y, bool remainder_p) {
  if (x->cl == rvc_nan || y->cl == rvc_nan) {
    const real::status s = (x->cl == rvc_nan && x->signalling) ||
                                   (y->cl == rvc_nan && y->signalling)
                               ? real::status_invalid
                               : real::status_none;
    op_quiet_nan(r, x->cl == rvc_nan ? x : y);
    return s;
  }
  if (x->cl == rvc_inf || y->cl == rvc_zero) {
    get_canonical_qnan(r, 0);
    return real::status_invalid;
  }
  if (x->cl == rvc_zero || y->cl == rvc_inf) {
    copy_record(r, x);
    return real::status_none;
  }
  const long ex = exponent_of(x), ey = exponent_of(y);
  // |X| < 2^ex <= |Y| / 2: X is its own remainder either way.
  if (ex + 1 < ey) {
    copy_record(r, x);
    return real::status_none;
  }
  mpz_t f, modulus, t;
  mpz_init(f);
  mpz_init(modulus);
  mpz_init(t);
  mpz_from_sig(f, x);
  mpz_from_sig(modulus, y);
  long unit;
  if (ex >= ey) {
    unit = ey - SIG_TOTAL_BITS;
    mpz_mul_2exp(modulus, modulus, 1);
    mpz_set_ui(t, 2);
    mpz_powm_ui(t, t, static_cast<unsigned long>(ex - ey), modulus);
    mpz_mul(f, f, t);
    mpz_mod(f, f, modulus);
  } else {
    // ey = ex + 1: X < 2Y, in units of X's last bit.
    unit = ex - SIG_TOTAL_BITS;
    mpz_mul_2exp(modulus, modulus, 2);
  }
  // F = X mod 2Y; the quotient X / Y is odd when F >= Y.
  mpz_tdiv_q_2exp(modulus, modulus, 1);
  const bool odd = mpz_cmp(f, modulus) >= 0;
  if (odd)
    mpz_sub(f, f, modulus);
  int sign = x->sign;
  if (remainder_p) {
    // Rounding the quotient up leaves Y - F, of the other sign.
    mpz_mul_2exp(t, f, 1);
    const int half = mpz_cmp(t, modulus);
    if (half > 0 || (half == 0 && odd)) {
      mpz_sub(f, modulus, f);
      sign ^= 1;
    }
  }
  real::status s = real::status_none;
  if (mpz_sgn(f) == 0)
    get_zero(r, x->sign);
  else
    s = set_scaled_integer(r, f, unit, sign);
  mpz_clear(f);
  mpz_clear(modulus);
  mpz_clear(t);
  return s;
}
