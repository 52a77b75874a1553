// real_from_string and real_from_string3 on arbitrary bytes: results in
// range, normalized, stable under rounding; and text in the syntax that both
// read the same way (a decimal or hexadecimal number without spaces or
// words) rounds to single and double exactly as glibc's strtof and strtod
// do for decimal text, and as MPFR (exact reading, then rounding with the
// format's exponent range and subnormals) does for hexadecimal text: glibc
// 2.36 rounds some hexadecimal subnormals wrongly (0x1.e31205p-128 gives
// 003c6240 for 003c6241).  Hexadecimal text whose written exponent is near
// the limit is left out of that comparison: how far its final exponent may
// go is not settled.  Decimal text gives the record of the MPFR reader
// (real_from_decimal_text), whichever reader serves it.
#include <mpfr.h>

#include <cctype>
#include <cstdlib>

#include "fuzz/fuzz-util.h"
#include "host/machmode.h"
#include "host/options.h"

namespace {

size_t count_digits(const char *s, bool hex) {
  size_t n = 0;
  while (hex ? std::isxdigit(static_cast<unsigned char>(s[n]))
             : std::isdigit(static_cast<unsigned char>(s[n])))
    n++;
  return n;
}

// [+-] digits [. digits] [e [+-] digits], or [+-] 0x hexdigits [. hexdigits]
// [p [+-] digits], at least one significand digit, a short exponent.
bool plain_number(const char *s) {
  if (*s == '+' || *s == '-')
    s++;
  bool hex = false;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    hex = true;
    s += 2;
  }
  size_t n = count_digits(s, hex);
  s += n;
  if (*s == '.') {
    s++;
    const size_t f = count_digits(s, hex);
    s += f;
    n += f;
  }
  if (n == 0)
    return false;
  if (*s == (hex ? 'p' : 'e') || *s == (hex ? 'P' : 'E')) {
    s++;
    if (*s == '+' || *s == '-')
      s++;
    const size_t e = count_digits(s, false);
    if (e == 0 || (hex && e > 6))
      return false;
    s += e;
  }
  return *s == '\0';
}

uint64_t image_bits(const real_value &r, machine_mode mode) {
  long image[2] = {0, 0};
  real_to_target(image, &r, mode);
  if (mode == SFmode)
    return image_word(image[0]);
  const int hi = word_order_option() ? 0 : 1;
  return (uint64_t{image_word(image[hi])} << 32) | image_word(image[1 - hi]);
}

// The image bits of hexadecimal text S rounded to nearest in a binary IEEE
// format of precision P and exponents EMIN (its smallest subnormal, in the
// 0.1xxx convention) to EMAX.
uint64_t mpfr_hex_bits(const char *s, int p, int emin, int emax, int exp_bits) {
  const mpfr_exp_t old_emin = mpfr_get_emin(), old_emax = mpfr_get_emax();
  mpfr_t exact, r;
  mpfr_init2(exact, static_cast<mpfr_prec_t>(4 * std::strlen(s) + 8));
  mpfr_init2(r, p);
  mpfr_strtofr(exact, s, nullptr, 0, MPFR_RNDN);
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  int t = mpfr_set(r, exact, MPFR_RNDN);
  t = mpfr_check_range(r, t, MPFR_RNDN);
  mpfr_subnormalize(r, t, MPFR_RNDN);
  mpfr_set_emin(old_emin);
  mpfr_set_emax(old_emax);

  // Pack the image: E = exponent + bias - 1 for normal values.
  const int frac_bits = p - 1;
  const uint64_t sign = mpfr_signbit(r) ? 1 : 0;
  uint64_t bits;
  const uint64_t max_e = (uint64_t{1} << exp_bits) - 1;
  if (mpfr_inf_p(r)) {
    bits = max_e << frac_bits;
  } else if (mpfr_zero_p(r)) {
    bits = 0;
  } else {
    const long e = mpfr_get_exp(r);
    const int bias_m1 = (1 << (exp_bits - 1)) - 2;  // 126 or 1022
    mpfr_t m;
    mpfr_init2(m, p);
    mpfr_abs(m, r, MPFR_RNDN);
    if (e + bias_m1 >= 1) {
      // Significand as a P-bit integer, leading bit dropped.
      mpfr_mul_2si(m, m, p - e, MPFR_RNDN);
      const uint64_t sig = mpfr_get_ui(m, MPFR_RNDN);
      bits = (static_cast<uint64_t>(e + bias_m1) << frac_bits) |
             (sig & ((uint64_t{1} << frac_bits) - 1));
    } else {
      // Subnormal: in units of the smallest subnormal.
      mpfr_mul_2si(m, m, bias_m1 + frac_bits, MPFR_RNDN);
      bits = mpfr_get_ui(m, MPFR_RNDN);
    }
    mpfr_clear(m);
  }
  mpfr_clears(exact, r, static_cast<mpfr_ptr>(nullptr));
  return bits | (sign << (exp_bits + frac_bits));
}

void check_against_glibc(const char *s) {
  if (real_format_for_mode[DFmode - MIN_MODE_FLOAT] != &ieee_double_format ||
      real_format_for_mode[SFmode - MIN_MODE_FLOAT] != &ieee_single_format)
    return;
  real_value d, f;
  real_from_string3(&d, s, DFmode);
  real_from_string3(&f, s, SFmode);
  const char *digits = s + (*s == '+' || *s == '-');
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    fuzz::check(image_bits(d, DFmode) == mpfr_hex_bits(s, 53, -1073, 1024, 11),
                "double hexadecimal text matches MPFR");
    fuzz::check(image_bits(f, SFmode) == mpfr_hex_bits(s, 24, -148, 128, 8),
                "single hexadecimal text matches MPFR");
    return;
  }
  const double hd = std::strtod(s, nullptr);
  const float hf = std::strtof(s, nullptr);
  uint64_t want_d;
  uint32_t want_f;
  std::memcpy(&want_d, &hd, sizeof want_d);
  std::memcpy(&want_f, &hf, sizeof want_f);
  fuzz::check(image_bits(d, DFmode) == want_d, "double text matches strtod");
  fuzz::check(image_bits(f, SFmode) == want_f, "single text matches strtof");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const char *s = text.c_str();  // stops at the first NUL byte

  real_value r;
  const int rc = real_from_string(&r, s);
  fuzz::check(rc >= -1 && rc <= 1, "result is -1, 0 or 1");
  fuzz::check(fuzz::normalized(r), "parsed value is normalized");
  if (rc == 1)
    fuzz::check(real_isinf(&r), "overflow gives infinity");
  if (rc == -1)
    fuzz::check(r.cl == rvc_zero, "underflow gives zero");

  for (machine_mode mode : {HFmode, SFmode, DFmode}) {
    real_value m, again;
    real_from_string3(&m, s, mode);
    fuzz::check(fuzz::normalized(m), "rounded value is normalized");
    real_convert(&again, mode, &m);
    fuzz::check(real_identical(&again, &m), "rounding is idempotent");
    fuzz::check(real_hash(&again) == real_hash(&m),
                "identical records hash alike");
  }

  if (plain_number(s))
    check_against_glibc(s);

  // Decimal text, whichever reader serves it (the integer readers of short
  // and long text or MPFR), gives the MPFR reader's record.
  const char *digits = s + (*s == '+' || *s == '-');
  if ((ISDIGIT(*digits) || *digits == '.') &&
      !(digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) {
    real_value slow;
    const int slow_rc = real_from_decimal_text(&slow, digits, *s == '-');
    fuzz::check(std::memcmp(&r, &slow, sizeof r) == 0 && rc == slow_rc,
                "decimal text gives the MPFR reader's record");
  }

  // Decimal text through the decimal module must not crash either.
  real_value d;
  real_from_string3(&d, s, DDmode);
  return 0;
}
