// Every decimal digit of a value: binary values are integers times a power
// of two, which GMP expands exactly; decimal values print their coefficient.
#include <mpfr.h>

#include <string>

#include "host/system.h"
#include "real/plugin/realmpfr.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/decimal.h"
#include "real/src/text/print.h"
#include "real/src/text/text.h"

namespace {

// Owns a GMP integer for the length of one call.
struct mpz_holder {
  mpz_t z;
  mpz_holder() { mpz_init(z); }
  ~mpz_holder() { mpz_clear(z); }
  mpz_holder(const mpz_holder &) = delete;
  mpz_holder &operator=(const mpz_holder &) = delete;
};

// The GMP integer 5, built once.
const mpz_holder &five() {
  static const struct five_holder : mpz_holder {
    five_holder() { mpz_set_ui(z, 5); }
  } value;
  return value;
}

// The decimal exponent of the first significant digit of N * 2^E (N > 0):
// MPFR's first two digits truncated towards zero, which never carries into
// another exponent.
long exact_first_exponent(mpz_srcptr n, long e) {
  const mpfr_range_scope range;
  mpfr_t x;
  mpfr_init2(x, static_cast<mpfr_prec_t>(mpz_sizeinbase(n, 2)));
  mpfr_set_z_2exp(x, n, e, MPFR_RNDN);  // exact: the precision holds N
  char digits[4];
  mpfr_exp_t exp10;
  mpfr_get_str(digits, &exp10, 10, 2, x, MPFR_RNDZ);
  mpfr_clear(x);
  return static_cast<long>(exp10) - 1;
}

// R = N * 2^E with N odd, and what its exact decimal text holds: LEN
// significant digits after dropping trailing zeros, the first of them at
// 10^FIRST_EXP.  The digit count comes from MPFR's truncated first digits,
// so that a caller asking only for the length (the lowest binades of
// real_internal have some 23 million digits) gets it without the expansion.
struct exact_layout {
  mpz_holder n;
  long e;
  size_t len;
  long first_exp;
};

void lay_out_exact(exact_layout *out, const real_value *r) {
  significand_to_mpz(out->n.z, r);
  long e = static_cast<long>(exponent_of(r)) - SIG_TOTAL_BITS;
  const mp_bitcnt_t tz = mpz_scan1(out->n.z, 0);
  mpz_tdiv_q_2exp(out->n.z, out->n.z, tz);
  e += static_cast<long>(tz);
  out->e = e;
  out->first_exp = exact_first_exponent(out->n.z, e);
  if (e < 0) {
    // N * 5^-E is odd: no trailing zeros.
    out->len = static_cast<size_t>(out->first_exp - e + 1);
    return;
  }
  // N * 2^E ends in as many zeros as it has factors of 5 and 2 alike.
  mpz_holder rest;
  const unsigned long fives =
      static_cast<unsigned long>(mpz_remove(rest.z, out->n.z, five().z));
  const unsigned long zeros = fives < static_cast<unsigned long>(e)
                                  ? fives
                                  : static_cast<unsigned long>(e);
  out->len = static_cast<size_t>(out->first_exp) + 1 - zeros;
}

// The exact text of R, laid out as L (consumed).
size_t put_laid_out_binary(char *str, size_t buf_size, const real_value *r,
                           exact_layout &l, real_text_form form) {
  if (buf_size <= l.len) {
    // Too long for the buffer: only the length, from digits of any value.
    const std::string any(l.len, '1');
    return put_decimal_number(str, buf_size, r->sign, any.data(), l.len,
                              l.first_exp, form);
  }
  if (l.e >= 0)
    mpz_mul_2exp(l.n.z, l.n.z, static_cast<mp_bitcnt_t>(l.e));
  else
    mul_pow5(l.n.z, static_cast<unsigned long>(-l.e));
  std::string digits(mpz_sizeinbase(l.n.z, 10) + 1, '\0');
  mpz_get_str(&digits[0], 10, l.n.z);
  return put_decimal_number(str, buf_size, r->sign, digits.data(), l.len,
                            l.first_exp, form);
}

size_t put_exact_binary(char *str, size_t buf_size, const real_value *r,
                        real_text_form form) {
  exact_layout l;
  lay_out_exact(&l, r);
  return put_laid_out_binary(str, buf_size, r, l, form);
}

size_t put_exact_decimal_value(char *str, size_t buf_size, const real_value *r,
                               real_text_form form) {
  char coeff[40];
  int q;
  if (!decimal_real_coefficient(r, coeff, &q))
    real_unreachable();
  const size_t n = std::char_traits<char>::length(coeff);
  return put_decimal_number(str, buf_size, r->sign, coeff, n,
                            q + static_cast<long>(n) - 1, form);
}

}  // namespace

void mul_pow5(mpz_ptr z, unsigned long n) {
  // 5^27 is the largest power of five in 64 bits.
  static constexpr unsigned long MAX_WORD_POWER = 27;
  if (n <= MAX_WORD_POWER) {
    unsigned long f = 1;
    for (unsigned long i = 0; i < n; i++)
      f *= 5;
    mpz_mul_ui(z, z, f);
    return;
  }
  mpz_t p;
  mpz_init(p);
  mpz_ui_pow_ui(p, 5, n);
  mpz_mul(z, z, p);
  mpz_clear(p);
}

size_t real_to_exact_decimal(char *str, size_t buf_size, const real_value *r,
                             real_text_form form) {
  if (r->cl != rvc_normal)
    return put_nonfinite_or_zero(str, buf_size, r, form);
  if (r->decimal)
    return put_exact_decimal_value(str, buf_size, r, form);
  return put_exact_binary(str, buf_size, r, form);
}

size_t real_to_exact_decimal_prefix(char *str, size_t buf_size,
                                    const real_value *r, size_t max_digits,
                                    bool *cut) {
  if (cut)
    *cut = false;
  if (max_digits == 0)
    max_digits = 1;
  if (r->cl != rvc_normal)
    return put_nonfinite_or_zero(str, buf_size, r, real_text_scientific);
  if (r->decimal) {
    char coeff[40];
    int q;
    if (!decimal_real_coefficient(r, coeff, &q))
      real_unreachable();
    const size_t n = std::char_traits<char>::length(coeff);
    const size_t kept = n < max_digits ? n : max_digits;
    if (cut)
      *cut = kept < n;
    return put_decimal_number(str, buf_size, r->sign, coeff, kept,
                              q + static_cast<long>(n) - 1,
                              real_text_scientific);
  }
  exact_layout l;
  lay_out_exact(&l, r);
  if (l.len <= max_digits)
    return put_laid_out_binary(str, buf_size, r, l, real_text_scientific);
  if (cut)
    *cut = true;
  const mpfr_range_scope range;
  mpfr_t x;
  mpfr_init2(x, static_cast<mpfr_prec_t>(mpz_sizeinbase(l.n.z, 2)));
  mpfr_set_z_2exp(x, l.n.z, l.e, MPFR_RNDN);  // exact
  std::string digits(max_digits + 2, '\0');
  mpfr_exp_t exp10;
  mpfr_get_str(&digits[0], &exp10, 10, max_digits, x, MPFR_RNDZ);
  mpfr_clear(x);
  return put_decimal_number(str, buf_size, r->sign, digits.data(), max_digits,
                            static_cast<long>(exp10) - 1, real_text_scientific);
}
