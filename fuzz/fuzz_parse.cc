// real_from_string and real_from_string3 on arbitrary bytes.
#include "fuzz/fuzz-util.h"
#include "host/machmode.h"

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

  // Decimal text through the decimal module must not crash either.
  real_value d;
  real_from_string3(&d, s, DDmode);
  return 0;
}
