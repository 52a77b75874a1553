// real_from_string and real_from_string3 on arbitrary bytes: results in
// range, normalized, stable under rounding; and text in the syntax that both
// read the same way (a decimal or hexadecimal number without spaces or
// words) rounds to single and double exactly as glibc's strtof and strtod
// do.  Hexadecimal text whose written exponent is near the limit is left
// out of that comparison: how far its final exponent may go is not settled.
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

void check_against_glibc(const char *s) {
  if (real_format_for_mode[DFmode - MIN_MODE_FLOAT] != &ieee_double_format ||
      real_format_for_mode[SFmode - MIN_MODE_FLOAT] != &ieee_single_format)
    return;
  real_value d, f;
  real_from_string3(&d, s, DFmode);
  real_from_string3(&f, s, SFmode);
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

  // Decimal text through the decimal module must not crash either.
  real_value d;
  real_from_string3(&d, s, DDmode);
  return 0;
}
