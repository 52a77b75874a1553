// Hexadecimal text as C's printf "%a" writes it: a leading 1 (0 for
// subnormals), the fraction up to its last nonzero digit and a binary
// exponent.
#include <cstring>
#include <string>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/text/print.h"
#include "real/src/text/text.h"

namespace {

size_t put_c_hex_special(char *str, size_t buf_size, const real_value *v) {
  const char *text;
  switch (v->cl) {
    case rvc_zero:
      text = v->sign ? "-0x0p+0" : "0x0p+0";
      break;
    case rvc_inf:
      text = v->sign ? "-inf" : "inf";
      break;
    case rvc_nan:
      text = v->sign ? "-nan" : "nan";
      break;
    default:
      real_unreachable();
  }
  return put_text_or_nothing(str, buf_size, text, std::strlen(text));
}

// The normal binary V as LEAD.FRACTION * 2^EXP with LEAD 1, or, below
// MIN_EXP (the exponent of the smallest normal in 1.x form), LEAD 0 and
// EXP = MIN_EXP.
size_t put_c_hex_number(char *str, size_t buf_size, const real_value *v,
                        long min_exp, bool has_subnormals) {
  // V = sig * 2^(e - 160), its top bit at 2^(e - 1).
  const long e = exponent_of(v);
  long exp = e - 1;
  if (has_subnormals && exp < min_exp)
    exp = min_exp;
  // V / 2^exp = sig / 2^frac_bits.
  const long frac_bits = SIG_TOTAL_BITS - e + exp;
  const long ndigits = (frac_bits + 3) / 4;
  mpz_t z;
  mpz_init(z);
  significand_to_mpz(z, v);
  mpz_mul_2exp(z, z, static_cast<mp_bitcnt_t>(4 * ndigits - frac_bits));
  const bool lead = mpz_tstbit(z, static_cast<mp_bitcnt_t>(4 * ndigits));
  mpz_clrbit(z, static_cast<mp_bitcnt_t>(4 * ndigits));

  std::string out = v->sign ? "-0x" : "0x";
  out.push_back(lead ? '1' : '0');
  if (mpz_sgn(z) != 0) {
    std::string hex(mpz_sizeinbase(z, 16) + 2, '\0');
    mpz_get_str(&hex[0], 16, z);
    hex.resize(std::strlen(hex.c_str()));
    // Leading zeros of the fraction, then its digits without the trailing
    // zeros.
    std::string frac(static_cast<size_t>(ndigits) - hex.size(), '0');
    frac += hex;
    frac.erase(frac.find_last_not_of('0') + 1);
    out.push_back('.');
    out += frac;
  }
  mpz_clear(z);
  out.push_back('p');
  out.push_back(exp < 0 ? '-' : '+');
  out += std::to_string(exp < 0 ? -exp : exp);
  return put_text_or_nothing(str, buf_size, out.data(), out.size());
}

}  // namespace

size_t real_to_c_hexadecimal(char *str, size_t buf_size, const real_value *r,
                             const real_format *fmt) {
  if (fmt->b != 2)
    return put_text_or_nothing(str, buf_size, "N/A", 3);
  long image[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(image, r, fmt);
  real_value v;
  real_from_target_fmt(&v, image, fmt);
  if (v.cl != rvc_normal)
    return put_c_hex_special(str, buf_size, &v);
  // A paired format's high part has PNAN bits and reaches P - PNAN binades
  // below the pair's smallest normal.
  const long min_exp = fmt->emin - 1 - (fmt->p - fmt->pnan);
  return put_c_hex_number(str, buf_size, &v, min_exp, fmt->has_denorm);
}
