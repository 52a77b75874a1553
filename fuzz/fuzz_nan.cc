// real_nan payload text.
#include "fuzz/fuzz-util.h"

// Splits the input into a control byte and payload text: bit 0 selects SFmode over DFmode, bit 1 a
// quiet NaN, so 2 means quiet in DFmode. The result must be a NaN even when real_nan returns
// false; the other checks need it to return true.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::bytes in(data, size);
  const uint8_t control = in.u8();
  const std::string text = in.rest();
  const machine_mode mode = (control & 1) ? SFmode : DFmode;
  const int quiet = (control >> 1) & 1;

  real_value r;
  // Passed as a C string, so the payload ends at the first NUL byte.
  const bool ok = real_nan(&r, text.c_str(), quiet, mode);
  fuzz::check(r.cl == rvc_nan, "always a NaN");
  if (ok) {
    fuzz::check(!test_significand_bit(&r, 159), "payload below bit 159");
    fuzz::check(r.sign == 0, "payload NaNs are positive");
    fuzz::check(r.signalling == !quiet, "signalling as asked");
    fuzz::check(r.canonical == text.empty() || text.c_str()[0] == '\0',
                "canonical only for the empty payload");
    long image[REAL_MAX_IMAGE_WORDS];
    real_to_target(image, &r, mode);
    real_value back;
    real_from_target(&back, image, mode);
    fuzz::check(real_isnan(&back) && back.signalling == r.signalling,
                "the image keeps the NaN's state");
  }
  return 0;
}
