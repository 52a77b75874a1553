// Shared pieces of the fuzz targets: reading the fuzzer's bytes and making
// valid values from them.
#ifndef REAL_FUZZ_FUZZ_UTIL_H
#define REAL_FUZZ_FUZZ_UTIL_H

#include <gmp.h>
#include <mpfr.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/machmode.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"
#include "real/src/formats/codecs.h"
#include "real/src/images/images.h"
#include "real/src/rounding/rounding.h"
#include "real/src/text/text.h"
#include "tools/real-tool.h"

namespace fuzz {

// Reads the input front to back; past its end every read gives zeros.
class bytes {
 public:
  bytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}

  uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
      v = (v << 8) | u8();
    return v;
  }
  std::string rest() {
    std::string s(reinterpret_cast<const char *>(data_ + pos_),
                  pos_ < size_ ? size_ - pos_ : 0);
    pos_ = size_;
    return s;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t pos_ = 0;
};

// A valid binary value of any class: normal values are normalized with an
// exponent in range (at least MIN_EXP), NaNs carry a payload below bit 159.
inline real_value make_value(bytes &in, int min_exp = -EXP_LIMIT) {
  real_value r;
  const uint8_t header = in.u8();
  get_zero(&r, header >> 7);
  const int cls = header & 3;
  if (cls == rvc_zero)
    return r;
  if (cls == rvc_inf) {
    get_inf(&r, header >> 7);
    return r;
  }
  for (int i = 0; i < SIG_WORD_COUNT; i++)
    r.sig[i] = in.u32();
  // Short significands reach the ties and exact cases of the rounding.
  if (header & 0x20)
    r.sig[0] = r.sig[1] = r.sig[2] = 0;
  if (header & 0x40)
    r.sig[3] &= 0xffff0000u;
  if (cls == rvc_nan) {
    r.cl = rvc_nan;
    r.signalling = (header >> 2) & 1;
    r.canonical = (header >> 3) & 1;
    clear_significand_bit(&r, 159);
    return r;
  }
  r.cl = rvc_normal;
  // Mostly small exponents, sometimes anywhere in the range.
  const int32_t raw = static_cast<int32_t>(in.u32());
  const int exp = (header & 0x10) ? raw % (EXP_LIMIT + 1) : raw % 2000;
  set_exponent(&r, exp < min_exp ? min_exp : exp);
  set_significand_bit(&r, 159);
  return r;
}

inline const real_format *pick_format(bytes &in, bool with_decimal) {
  for (;;) {
    const real_format *fmt =
        real_format_catalogue[in.u8() % real_format_catalogue_size];
    if (with_decimal || fmt->b == 2)
      return fmt;
  }
}

// Binds a float mode to a descriptor for a scope: the tool's binding.
using real_tool::format_binding;

// The value of R as real_convert leaves it after rounding to FMT: subnormals
// shifted back, an all-zero significand made a zero.
inline real_value rounded_to(const real_format *fmt, const real_value &r) {
  real_value t = r;
  round_for_format(fmt, &t);
  if (t.cl == rvc_normal && !t.decimal)
    normalize(&t);
  return t;
}

// Enough significant decimal digits to identify every value of a binary
// format of P bits: ceil(P * log10 2) + 1.
inline size_t identifying_digits(int p) {
  return static_cast<size_t>(p * 0.30102999566398120) + 2;
}

inline bool normalized(const real_value &r) {
  if (r.cl != rvc_normal || r.decimal)
    return true;
  return test_significand_bit(&r, 159) && exponent_of(&r) >= -EXP_LIMIT &&
         exponent_of(&r) <= EXP_LIMIT;
}

// M = the binary value R (normal or zero), exactly when M has 160 bits.
inline void to_mpfr(mpfr_t m, const real_value &r) {
  if (r.cl == rvc_zero) {
    mpfr_set_zero(m, r.sign ? -1 : 1);
    return;
  }
  mpz_t z;
  mpz_init(z);
  mpz_import(z, SIG_WORD_COUNT, -1, sizeof(uint32_t), 0, 0, r.sig);
  if (r.sign)
    mpz_neg(z, z);
  mpfr_set_z_2exp(m, z, exponent_of(&r) - SIG_TOTAL_BITS, MPFR_RNDN);
  mpz_clear(z);
}

// Stops the run with a message when a property fails.
inline void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
  }
}

}  // namespace fuzz

#endif
