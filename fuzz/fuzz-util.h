// Shared pieces of the fuzz targets: reading the fuzzer's bytes and making
// valid values from them.
#ifndef REAL_FUZZ_FUZZ_UTIL_H
#define REAL_FUZZ_FUZZ_UTIL_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "real/real-internal.h"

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
// exponent in range, NaNs carry a payload below bit 159.
inline real_value make_value(bytes &in) {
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
  set_exponent(&r, exp);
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

inline bool normalized(const real_value &r) {
  if (r.cl != rvc_normal || r.decimal)
    return true;
  return test_significand_bit(&r, 159) && exponent_of(&r) >= -EXP_LIMIT &&
         exponent_of(&r) <= EXP_LIMIT;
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
