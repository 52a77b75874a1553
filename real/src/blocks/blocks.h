// The pieces of the block formats that the bulk encoder shares with the
// encoding of one block.  Private to the module.
#ifndef REAL_SRC_BLOCKS_BLOCKS_H
#define REAL_SRC_BLOCKS_BLOCKS_H

#include <cstdint>
#include <cstring>

#include "real/blocks.h"
#include "real/src/bulk/convert.h"

namespace real {

enum element_kind : unsigned char {
  element_finite,
  element_inf,
  element_nan,  // quiet
  element_snan,
};

// Every image of a block format's element: its exact value, its kind, and
// for finite ones the integer M with value M * 2^Q.
struct element_info {
  int bits = 0;
  int q = 0;
  int emax = 0;  // floor(log2) of the largest finite element
  real_value largest{};
  uint8_t largest_image = 0;
  bool has_nan = false, has_inf = false;
  uint8_t nan_image = 0;
  real_value value[256];
  int64_t m[256] = {};
  unsigned char kind[256] = {};
};

// Built once per element format and kept for the process.
const element_info &element_info_for(const block_format &fmt);

// The exponents of the least and largest positive values of a scale format
// (floor of log2), and its NaN's image.
struct scale_range {
  int least = 0, most = 0;
  uint8_t nan_image = 0;
};
scale_range scale_range_of(const real_format *scale);

// The image of 2^E in the power-of-two format SCALE.
uint8_t power_scale_image(const real_format *scale, int e);

// Encodes the N values at V as one block of FMT (see real/blocks.h), noting
// the flags of element i at BASE + i and ORing them into CTX.
void encode_values(context &ctx, const block_format &fmt, const value *v,
                   size_t n, uint8_t *scale, uint8_t *elements,
                   uint32_t tensor_scale, size_t base, flag_recorder &flags);

// Elements of bulk arrays (real/bulk.h) as numbers, most significant word
// first, as real_image_to_number gives them: load and store at P.
inline void load_number(const real_format *fmt, const unsigned char *p,
                        uint32_t *words) {
  const size_t bytes = image_element_bytes(fmt);
  if (bytes > 8) {
    std::memcpy(words, p, bytes);
    return;
  }
  uint64_t v = 0;
  if (bytes == 1) {
    v = *p;
  } else if (bytes == 2) {
    uint16_t h;
    std::memcpy(&h, p, 2);
    v = h;
  } else if (bytes == 4) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    v = w;
  } else {
    std::memcpy(&v, p, 8);
  }
  if (real_format_image_words(fmt) == 2) {
    words[0] = static_cast<uint32_t>(v >> 32);
    words[1] = static_cast<uint32_t>(v);
  } else {
    words[0] = static_cast<uint32_t>(v);
  }
}

inline void store_number(const real_format *fmt, const uint32_t *words,
                         unsigned char *p) {
  const size_t bytes = image_element_bytes(fmt);
  if (bytes > 8) {
    std::memcpy(p, words, bytes);
    return;
  }
  const uint64_t v = real_format_image_words(fmt) == 2
                         ? (static_cast<uint64_t>(words[0]) << 32) | words[1]
                         : words[0];
  if (bytes == 1) {
    *p = static_cast<unsigned char>(v);
  } else if (bytes == 2) {
    const uint16_t h = static_cast<uint16_t>(v);
    std::memcpy(p, &h, 2);
  } else if (bytes == 4) {
    const uint32_t w = static_cast<uint32_t>(v);
    std::memcpy(p, &w, 4);
  } else {
    std::memcpy(p, &v, 8);
  }
}

}  // namespace real

#endif
