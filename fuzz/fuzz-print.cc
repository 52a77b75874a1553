// real_to_decimal and real_to_hexadecimal with arbitrary records, digit
// counts and buffer sizes inside their contracts, and printing followed by
// parsing: hexadecimal text reads back exactly; decimal text with enough
// digits for the format reads back to the same image, in every binary format
// and through the decimal module; the shortest text of any image reads back
// to it.
// Values come with exponents anywhere in the range; fuzz-digits checks the
// digits themselves.
#include <cstdio>
#include <string>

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
  {
    real_value back;
    const int rc = real_from_string(&back, hex);
    fuzz::check(rc == 0 && back.cl == r.cl && back.sign == r.sign,
                "hexadecimal text keeps the class and sign");
    if (r.cl == rvc_normal || r.cl == rvc_zero)
      fuzz::check(real_identical(&back, &r),
                  "hexadecimal text reads back exactly");
    if (r.cl == rvc_nan)
      fuzz::check(back.signalling == r.signalling,
                  "hexadecimal text keeps the NaN's state");
  }

  const size_t hex_size = 20 + in.u8() % 40;
  std::memset(buf, 'x', sizeof(buf));
  real_to_hexadecimal(buf, &r, hex_size, in.u8() % 45, in.u8() & 1);
  fuzz::check(std::memchr(buf, '\0', hex_size) != nullptr,
              "hexadecimal text ends inside its buffer");

  // Printed with enough digits, a value of any binary format reads back to
  // the same image.
  const real_format *fmt = fuzz::pick_format(in, false);
  if (fmt != &real_internal_format) {
    fuzz::format_binding bind(fmt);
    real_value d;
    real_convert(&d, bind.mode(), &r);
    if (real_isfinite(&d)) {
      char text[80];
      // The mode makes the last digit round away from zero for formats
      // that truncate, so that reading the text truncates back to D.
      real_to_decimal_for_mode(text, &d, sizeof(text),
                               fuzz::identifying_digits(fmt->p), 0,
                               bind.mode());
      real_value parsed;
      real_from_string3(&parsed, text, bind.mode());
      long a[REAL_MAX_IMAGE_WORDS] = {0}, b[REAL_MAX_IMAGE_WORDS] = {0};
      real_to_target(a, &d, bind.mode());
      real_to_target(b, &parsed, bind.mode());
      for (int i = 0; i < REAL_MAX_IMAGE_WORDS; i++)
        fuzz::check(a[i] == b[i], "enough digits identify a value");
    }
  }

  // The decimal module's text of a decimal value reads back to an equal
  // value (a member of the same cohort).
  const real_format *dfmt = in.u8() % 3 == 0   ? &decimal_single_format
                            : in.u8() % 2 == 0 ? &decimal_double_format
                                               : &decimal_quad_format;
  {
    fuzz::format_binding bind(dfmt);
    real_value d;
    real_convert(&d, bind.mode(), &r);
    char text[80];
    real_to_decimal(text, &d, sizeof(text), 0, in.u8() & 1);
    fuzz::check(std::memchr(text, '\0', sizeof(text)) != nullptr,
                "decimal module text ends inside its buffer");
    real_value parsed;
    real_from_string3(&parsed, text, bind.mode());
    fuzz::check(parsed.cl == d.cl && parsed.sign == d.sign,
                "decimal module text keeps the class and sign");
    if (d.cl == rvc_normal)
      fuzz::check(real_compare(EQ_EXPR, &parsed, &d),
                  "decimal module text reads back equal");
  }

  // The shortest text of an arbitrary image of a binary format reads back
  // to it, unless the printer says none does; it fits the length it
  // reports, and a buffer one byte short gets an empty string.
  {
    const real_format *sfmt = fuzz::pick_format(in, false);
    long image[REAL_MAX_IMAGE_WORDS] = {};
    for (int i = 0; i < real_format_image_words(sfmt); i++)
      image[i] = static_cast<long>(in.u8()) << 24 | in.u8() << 16 |
                 in.u8() << 8 | in.u8();
    real_value v;
    real_from_target_fmt(&v, image, sfmt);
    // real_internal images that are no value, and values whose exact text
    // runs to millions of digits, are not for this check.
    if (sfmt != &real_internal_format && v.cl != rvc_nan) {
      bool exact_only = false;
      const size_t n = real_image_to_shortest_decimal(
          nullptr, 0, image, sfmt, real_text_scientific, &exact_only);
      std::string text(n + 1, 'x');
      real_image_to_shortest_decimal(&text[0], n + 1, image, sfmt,
                                     real_text_scientific, &exact_only);
      fuzz::check(text[n] == '\0', "the text has the length it reports");
      std::string shorter(n, 'x');
      real_image_to_shortest_decimal(&shorter[0], n, image, sfmt,
                                     real_text_scientific, &exact_only);
      fuzz::check(shorter[0] == '\0', "a short buffer gets an empty string");
      if (!exact_only) {
        real_value back;
        real_from_string(&back, text.c_str());
        long again[REAL_MAX_IMAGE_WORDS] = {};
        real_to_target_fmt(again, &back, sfmt);
        for (int i = 0; i < real_format_image_words(sfmt); i++)
          fuzz::check(static_cast<uint32_t>(again[i]) ==
                          static_cast<uint32_t>(image[i]),
                      "the shortest text reads back to the image");
      }
    }
  }
  return 0;
}
