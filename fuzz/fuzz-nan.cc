// real_nan payload text, for every binary format with NaNs: a valid payload
// gives a positive NaN of the state asked for, canonical only for the empty
// text, its payload below bit 159; its image reads back as a NaN of the same
// state that keeps the payload bits below the quiet bit (when any is set);
// and a short payload in any radix lands where strtoull's value says.
#include <cerrno>
#include <cstdlib>

#include "fuzz/fuzz-util.h"

namespace {

const real_format *pick_nan_format(fuzz::bytes &in) {
  for (;;) {
    // The formats whose NaNs carry a quiet bit and a payload (not those
    // with a single NaN).
    const real_format *fmt = fuzz::pick_format(in, false);
    if (format_has_snans(fmt))
      return fmt;
  }
}

// The payload of TEXT as glibc reads it (sign ignored), when the whole text
// is one number below 2^64 in the radix real_nan chooses.
bool glibc_payload(const std::string &text, uint64_t *value) {
  const char *s = text.c_str();
  while (ISSPACE(*s))
    s++;
  if (*s == '+' || *s == '-')
    s++;
  if (*s == '\0' || *s == '+' || *s == '-' || ISSPACE(*s))
    return false;
  // strtoull reads a lone "0x" as 0 followed by text; real_nan as 0.
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && s[2] == '\0') {
    *value = 0;
    return true;
  }
  errno = 0;
  char *end;
  *value = std::strtoull(s, &end, 0);
  return errno == 0 && *end == '\0' && text.size() == std::strlen(text.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::bytes in(data, size);
  const uint8_t control = in.u8();
  const real_format *fmt = pick_nan_format(in);
  const std::string text = in.rest();
  const int quiet = (control >> 1) & 1;
  fuzz::format_binding bind(fmt);
  const machine_mode mode = bind.mode();

  real_value r;
  const bool ok = real_nan(&r, text.c_str(), quiet, mode);
  fuzz::check(r.cl == rvc_nan, "always a NaN");
  if (!ok)
    return 0;
  fuzz::check(!test_significand_bit(&r, 159), "payload below bit 159");
  fuzz::check(r.sign == 0, "payload NaNs are positive");
  fuzz::check(r.signalling == !quiet, "signalling as asked");
  fuzz::check(r.canonical == (text.c_str()[0] == '\0'),
              "canonical only for the empty payload");

  uint64_t value;
  if (!r.canonical && glibc_payload(text, &value)) {
    // The payload's low pnan - 1 bits, from significand bit 160 - pnan up.
    real_value want;
    get_zero(&want, 0);
    const int shift = SIG_TOTAL_BITS - fmt->pnan;
    for (int bit = 0; bit < 64 && bit < fmt->pnan - 1; bit++)
      if ((value >> bit) & 1)
        set_significand_bit(&want, shift + bit);
    fuzz::check(cmp_significands(&want, &r) == 0,
                "the payload lands where its value says");
  }

  long image[REAL_MAX_IMAGE_WORDS];
  real_to_target(image, &r, mode);
  real_value back;
  real_from_target(&back, image, mode);
  fuzz::check(real_isnan(&back) && back.signalling == r.signalling,
              "the image keeps the NaN's state");
  real_value low = r, back_low = back;
  clear_significand_below(&low, SIG_TOTAL_BITS - fmt->pnan);
  clear_significand_bit(&low, SIG_TOTAL_BITS - 2);
  clear_significand_bit(&back_low, SIG_TOTAL_BITS - 2);
  if (!r.canonical && cmp_significand_0(&low))
    fuzz::check(cmp_significands(&low, &back_low) == 0,
                "the image keeps the payload below the quiet bit");
  return 0;
}
