// Loads and stores of whole records in one fixed pattern of pieces: the
// header word, significand words 0-1 and 2-3 as 64-bit numbers, and word 4.
// A load is served from the store buffer only when it lies within one
// earlier store; a record written word by word and then read as 64-bit limbs
// or copied as a block waits for every store to retire instead.  The hot
// paths therefore write and read records in these pieces only.  Module
// private to the module.
#ifndef REAL_RECORD_PIECES_H
#define REAL_RECORD_PIECES_H

#include <cstdint>
#include <cstring>

#include "real/real.h"
#include "real/src/significand/significand.h"

// The header word of a record of class CL, sign SIGN and exponent EXP with
// the other flags clear.
inline uint32_t record_header(unsigned cl, unsigned sign, int exp) {
  real_value t = real_value();
  t.cl = cl;
  t.sign = sign;
  set_exponent(&t, exp);
  uint32_t h;
  std::memcpy(&h, &t, sizeof(h));
  return h;
}

// The bits of a header word that hold the class and the decimal flag: the
// low three where bit-fields are allocated from the least significant bit
// (little-endian hosts), the top three where they are allocated from the
// most significant one (big-endian hosts).  A constant after inlining.
inline uint32_t header_kind_mask() {
  real_value t = real_value();
  t.cl = 3;
  t.decimal = 1;
  uint32_t h;
  std::memcpy(&h, &t, sizeof(h));
  return h;
}

inline uint32_t load_header(const real_value *r) {
  uint32_t h;
  std::memcpy(&h, r, sizeof(h));
  return h;
}

// The sign bit of header word H.
inline int header_sign(uint32_t h) { return (h & record_header(0, 1, 0)) != 0; }

inline void store_header(real_value *r, uint32_t h) {
  std::memcpy(static_cast<void *>(r), &h, sizeof(h));
}

// Significand words 2I and 2I + 1 (I = 0 or 1) as one number.
inline uint64_t load_sig_limb(const real_value *r, int i) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint64_t v;
  std::memcpy(&v, &r->sig[2 * i], sizeof(v));
  return v;
#else
  return uint64_t{r->sig[2 * i + 1]} << 32 | r->sig[2 * i];
#endif
}

inline void store_sig_limb(real_value *r, int i, uint64_t v) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(&r->sig[2 * i], &v, sizeof(v));
#else
  r->sig[2 * i] = static_cast<uint32_t>(v);
  r->sig[2 * i + 1] = static_cast<uint32_t>(v >> 32);
#endif
}

// The significand: words 0-1, words 2-3, and word 4 in the low half of TOP.
inline void store_significand(real_value *r, uint64_t low, uint64_t mid,
                              uint64_t top) {
  store_sig_limb(r, 0, low);
  store_sig_limb(r, 1, mid);
  r->sig[SIG_WORD_COUNT - 1] = static_cast<uint32_t>(top);
}

// The significand of R as a canonical sig160 (see significand.h); the
// kernels and the rounding work on it in registers.
inline sig160 load_sig(const real_value *r) {
  return {load_sig_limb(r, 0), load_sig_limb(r, 1), r->sig[SIG_WORD_COUNT - 1]};
}

// Stores X as the significand of R, dropping the bits of l2 above bit 31
// (a carry out of bit 159).
inline void store_sig(real_value *r, const sig160 &x) {
  store_significand(r, x.l0, x.l1, x.l2);
}

inline void store_record(real_value *r, uint32_t header, uint64_t low,
                         uint64_t mid, uint64_t top) {
  store_header(r, header);
  store_significand(r, low, mid, top);
}

// Writes a normal result: every header field is set, the flags cleared.
inline void store_normal(real_value *r, int sign, int exp, const sig160 &x) {
  store_record(r, record_header(rvc_normal, sign, exp), x.l0, x.l1, x.l2);
}

// The pieces pass through registers one by one: the compiler would
// otherwise merge the two limb loads into one 16-byte load, which spans two
// stores and so waits for them.
inline void copy_record(real_value *r, const real_value *a) {
  uint64_t low = load_sig_limb(a, 0), mid = load_sig_limb(a, 1);
#if defined(__GNUC__)
  __asm__("" : "+r"(low));
  __asm__("" : "+r"(mid));
#endif
  store_record(r, load_header(a), low, mid, a->sig[SIG_WORD_COUNT - 1]);
}

#endif
