// real_to_decimal and real_to_hexadecimal with arbitrary records, digit
// counts and buffer sizes inside their contracts, and printing followed by
// parsing.
#include <cstdio>

#include "fuzz/fuzz-util.h"

namespace {

// Characters that the decimal exponent of R needs, as the printer counts.
size_t exponent_digits(const real_value &r) {
  const double estimate = exponent_of(&r) * 0.30102999566398120;
  long dec_exp = static_cast<long>(estimate);
  size_t n = 1;
  for (; dec_exp != 0; dec_exp /= 10)
    n++;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::bytes in(data, size);
  const real_value r = fuzz::make_value(in);
  const size_t digits = in.u8() % 60;
  const size_t slack = in.u8() % 80;

  // The smallest buffer that has room for one digit, plus some slack.
  const size_t need = 6 + exponent_digits(r);
  const size_t buf_size = need + slack;
  char buf[256];
  std::memset(buf, 'x', sizeof(buf));
  real_to_decimal(buf, &r, buf_size, digits, in.u8() & 1);
  fuzz::check(std::memchr(buf, '\0', buf_size) != nullptr,
              "decimal text ends inside its buffer");
  fuzz::check(buf[buf_size] == 'x', "nothing written past the buffer");

  // Every digit of the significand: the hexadecimal text is exact.
  char hex[128];
  real_to_hexadecimal(hex, &r, sizeof(hex), 0, 0);
  if (r.cl == rvc_normal) {
    real_value back;
    const int rc = real_from_string(&back, hex);
    fuzz::check(rc == 0 && real_identical(&back, &r),
                "hexadecimal text reads back exactly");
  }

  const size_t hex_size = 20 + in.u8() % 40;
  std::memset(buf, 'x', sizeof(buf));
  real_to_hexadecimal(buf, &r, hex_size, in.u8() % 45, in.u8() & 1);
  fuzz::check(std::memchr(buf, '\0', hex_size) != nullptr,
              "hexadecimal text ends inside its buffer");

  // A double printed with 17 digits reads back to the same image.
  real_value d;
  real_convert(&d, DFmode, &r);
  if (real_isfinite(&d)) {
    char text[64];
    real_to_decimal(text, &d, sizeof(text), 17, 0);
    real_value parsed;
    real_from_string3(&parsed, text, DFmode);
    long a[2], b[2];
    real_to_target(a, &d, DFmode);
    real_to_target(b, &parsed, DFmode);
    fuzz::check(a[0] == b[0] && a[1] == b[1], "17 digits identify a double");
  }
  return 0;
}
