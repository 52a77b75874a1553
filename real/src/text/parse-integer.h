// What the integer readers of decimal text share (the short reader in
// real/src/text/parse-short.cc, the long one in real/src/text/parse-long.cc):
// digit tests, eight digits at a time, and the table of 256-bit truncated
// powers of five by which both multiply.  Module-private.
#ifndef REAL_PARSE_INTEGER_H
#define REAL_PARSE_INTEGER_H

#include <cstdint>
#include <cstring>

namespace parse_integer {

// The table spans the decimal exponents of every double and of the
// extended formats' ordinary magnitudes, with the digits of long text
// either side.
constexpr int POWER_MIN = -400;
constexpr int POWER_MAX = 400;
// 5^110 < 2^256 <= 5^111: the exact entries.
constexpr int POWER_EXACT_MAX = 110;

// Written exponents past this bound leave the table whatever the digits.
constexpr int WRITTEN_EXP_BOUND = 100000;

// 5^Q = 0.P x 2^EXP, P the 256-bit truncation (limbs least significant
// first, bit 255 set).  P is below 5^Q x 2^(256 - EXP) strictly unless
// 0 <= Q <= POWER_EXACT_MAX, where the two are equal.
struct power_of_five {
  uint64_t p[4];
  int exp;
};

// The entry for POWER_MIN <= Q <= POWER_MAX; the table is built on the
// first call.
const power_of_five &power_of_five_entry(int q);

inline bool digit_p(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The eight bytes at S as a number, the first the least significant, on
// every host (one load where the host is little-endian).
inline uint64_t load_little_endian_64(const char *s) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint64_t w;
  std::memcpy(&w, s, sizeof w);
  return w;
#else
  uint64_t w = 0;
  for (int i = 7; i >= 0; i--)
    w = w << 8 | static_cast<unsigned char>(s[i]);
  return w;
#endif
}

// The eight characters at S, which lie before END, are all digits.
inline bool eight_digits_at(const char *s, const char *end) {
  if (end - s < 8)
    return false;
  const uint64_t w = load_little_endian_64(s);
  // Each byte is 0x30 to 0x39: its high half is 3, and adding 6 keeps it 3.
  const uint64_t high = 0xf0f0f0f0f0f0f0f0u;
  return (w & high) == 0x3030303030303030u &&
         ((w + 0x0606060606060606u) & high) == 0x3030303030303030u;
}

// The eight characters at S, which lie before END, are all '0'.
inline bool eight_zeros_at(const char *s, const char *end) {
  if (end - s < 8)
    return false;
  uint64_t w;
  std::memcpy(&w, s, sizeof w);
  return w == 0x3030303030303030u;
}

// The value of the eight digits at S, the first the most significant:
// pairs, then groups of four, then the eight, each step a multiply-add
// inside the 64-bit word.
inline uint64_t eight_digits_value(const char *s) {
  uint64_t w = load_little_endian_64(s);
  w -= 0x3030303030303030u;
  w = w * 10 + (w >> 8);
  const uint64_t mask = 0x000000ff000000ffu;
  const uint64_t mul1 = 100 + (uint64_t{1000000} << 32);
  const uint64_t mul2 = 1 + (uint64_t{10000} << 32);
  return (((w & mask) * mul1) + (((w >> 16) & mask) * mul2)) >> 32;
}

// Reads the exponent suffix at *S ("e-12", "E+3"), if there is one, adding
// its value to *K and leaving *S after it; false for a marker without
// digits or a written exponent past WRITTEN_EXP_BOUND.
inline bool read_exponent_suffix(const char **s, int *k) {
  const char *p = *s;
  if (*p != 'e' && *p != 'E')
    return true;
  p++;
  bool negative = false;
  if (*p == '-' || *p == '+')
    negative = *p++ == '-';
  if (!digit_p(*p))
    return false;
  int e = 0;
  for (; digit_p(*p); p++) {
    e = e * 10 + (*p - '0');
    if (e > WRITTEN_EXP_BOUND)
      return false;
  }
  *k += negative ? -e : e;
  *s = p;
  return true;
}

}  // namespace parse_integer

#endif
