// The decimal module's conversion of a decimal value to a wide integer.
#include <gmp.h>

#include "decimal/dfp-bid.h"
#include "host/system.h"
#include "real/plugin/dfp.h"

namespace {

// The integer of PRECISION bits held in Z (0 <= Z < 2^PRECISION).
wide_int wide_int_from_mpz(const mpz_t z, int precision) {
  HOST_WIDE_INT blocks[WIDE_INT_MAX_ELTS] = {};
  unsigned int len = (static_cast<unsigned>(precision) + 63) / 64;
  size_t count = 0;
  mpz_export(blocks, &count, -1, sizeof(HOST_WIDE_INT), 0, 0, z);
  real_assert(count <= len);
  return wide_int::from_array(blocks, len, static_cast<unsigned>(precision));
}

}  // namespace

// Truncated toward zero.  As for binary values, a magnitude that needs more
// than PRECISION bits saturates and sets *FAIL; a smaller one gives its bits,
// negated modulo 2^PRECISION for negative values.
wide_int decimal_real_to_integer(const real_value *r, bool *fail,
                                 int precision) {
  real_assert(precision >= 1 &&
              precision <= static_cast<int>(WIDE_INT_MAX_PRECISION));
  _IDEC_flags flags = 0;
  dfp128 x = bid128_round_integral_zero(dfp_value_of(r), &flags);
  bool sign, overflow = false;
  uint64_t hi, lo;
  int q;
  dfp_finite_parts(x, &sign, &hi, &lo, &q);
  sign = r->sign;
  // A value scaled by real_ldexp may have become infinite.
  if (bid128_isInf(x))
    overflow = true;
  mpz_t n, t;
  mpz_init(n);
  mpz_init(t);
  mpz_set_coefficient(n, hi, lo);
  // The integer part has an exponent of at least 0; above 200 the magnitude
  // is beyond every precision, whatever the coefficient.
  if (overflow || (mpz_sgn(n) != 0 && q > 200))
    overflow = true;
  else if (q > 0) {
    mpz_ui_pow_ui(t, 10, static_cast<unsigned long>(q));
    mpz_mul(n, n, t);
  }
  if (!overflow && mpz_sizeinbase(n, 2) > static_cast<size_t>(precision) &&
      mpz_sgn(n) != 0)
    overflow = true;
  if (overflow) {
    *fail = true;
    // The most negative or the most positive signed value.
    mpz_set_ui(n, 1);
    mpz_mul_2exp(n, n, static_cast<unsigned long>(precision - 1));
    if (!sign)
      mpz_sub_ui(n, n, 1);
  } else if (sign && mpz_sgn(n) != 0) {
    mpz_set_ui(t, 1);
    mpz_mul_2exp(t, t, static_cast<unsigned long>(precision));
    mpz_sub(n, t, n);
  }
  wide_int result = wide_int_from_mpz(n, precision);
  mpz_clear(n);
  mpz_clear(t);
  return result;
}
