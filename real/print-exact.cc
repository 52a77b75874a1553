// Every decimal digit of a value: binary values are integers times a power
// of two, which GMP expands exactly; decimal values print their coefficient.
#include <string>

#include "host/dfp.h"
#include "real/print-internal.h"
#include "real/real-internal.h"

namespace {

// Owns a GMP integer for the length of one call.
struct mpz_holder {
  mpz_t z;
  mpz_holder() { mpz_init(z); }
  ~mpz_holder() { mpz_clear(z); }
  mpz_holder(const mpz_holder &) = delete;
  mpz_holder &operator=(const mpz_holder &) = delete;
};

size_t put_exact_binary(char *str, size_t buf_size, const real_value *r,
                        real_text_form form) {
  mpz_holder n;
  significand_to_mpz(n.z, r);
  // R = N * 2^E with N odd; for E < 0 that is N * 5^-E * 10^E.
  long e = static_cast<long>(exponent_of(r)) - SIG_TOTAL_BITS;
  const mp_bitcnt_t tz = mpz_scan1(n.z, 0);
  mpz_tdiv_q_2exp(n.z, n.z, tz);
  e += static_cast<long>(tz);
  long last_exp = 0;
  if (e >= 0) {
    mpz_mul_2exp(n.z, n.z, static_cast<mp_bitcnt_t>(e));
  } else {
    mul_pow5(n.z, static_cast<unsigned long>(-e));
    last_exp = e;
  }
  std::string digits(mpz_sizeinbase(n.z, 10) + 1, '\0');
  mpz_get_str(&digits[0], 10, n.z);
  size_t len = std::char_traits<char>::length(digits.c_str());
  // Only an integer (E >= 0) can end in zeros.
  while (len > 1 && digits[len - 1] == '0') {
    len--;
    last_exp++;
  }
  return put_decimal_number(str, buf_size, r->sign, digits.data(), len,
                            last_exp + static_cast<long>(len) - 1, form);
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
