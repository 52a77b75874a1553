// Bulk conversion against the general path, one element at a time through
// the context API: images and flags bit for bit, on every image of the
// 16-bit formats and on random and boundary binary32 and binary64 values,
// in every direction; the first-index report and the threaded run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "real/bulk.h"

namespace {

// Checks the bulk converter by computing every answer twice. Input images are built as packed byte
// vectors; expect_as_general sends them through convert_each, a slow loop over the context API,
// and through real::convert_images, then compares the bytes, the union of the flags and the first
// index of each flag. The last test compares on its own and adds the threaded call. Images are
// held as host integers, and copying the low bytes of wider integers relies on a little-endian
// host.
constexpr real::rounding kDirections[] = {
    real::rounding::ties_to_even, real::rounding::ties_to_away,
    real::rounding::toward_zero, real::rounding::upward,
    real::rounding::downward};

// The general path: each element read, converted and written by the
// context API.
struct reference {
  // Packed destination images, element i at byte i * ob, so they can be compared directly with the
  // bulk output.
  std::vector<unsigned char> images;
  // One mask per element rather than a running union, so that the first index of each flag can be
  // searched for.
  std::vector<real::status> flags;
};

// CTX comes by value, so the flags cleared and raised here leave the caller's context alone.
// Source elements must be at most 8 bytes, because each is copied into one uint64_t.
reference convert_each(real::context ctx, const real_format *src,
                       const std::vector<unsigned char> &in,
                       const real_format *dst, size_t n) {
  const size_t ib = real::image_element_bytes(src);
  const size_t ob = real::image_element_bytes(dst);
  reference r{std::vector<unsigned char>(n * ob), std::vector<real::status>(n)};
  for (size_t i = 0; i < n; i++) {
    uint32_t words[REAL_MAX_IMAGE_WORDS] = {};
    uint64_t v = 0;
    std::memcpy(&v, &in[i * ib], ib);
    // The words run most significant first: binary64 1.0, 0x3ff0000000000000, becomes words[0] =
    // 0x3ff00000 and words[1] = 0.
    if (ib == 8) {
      words[0] = static_cast<uint32_t>(v >> 32);
      words[1] = static_cast<uint32_t>(v);
    } else {
      words[0] = static_cast<uint32_t>(v);
    }
    long buf[REAL_MAX_IMAGE_WORDS] = {};
    real_image_from_number_in_order(src, words, buf, false);
    // Without this, flags of earlier elements would stay set and flags[i] would not belong to
    // element i alone.
    ctx.clear();
    const real::value x = real::from_image(ctx, src, buf);
    const real::value y = real::convert(ctx, dst, x);
    real::to_image(ctx, dst, y, buf);
    r.flags[i] = ctx.flags();
    real_image_to_number_in_order(dst, buf, words, false);
    // An image over 8 bytes does not fit a uint64_t, so its 32-bit words are copied in number
    // order; a shorter one is written as a single integer.
    if (ob > 8) {
      std::memcpy(&r.images[i * ob], words, ob);
    } else {
      const uint64_t out =
          ob == 8 ? (uint64_t{words[0]} << 32) | words[1] : words[0];
      std::memcpy(&r.images[i * ob], &out, ob);
    }
  }
  return r;
}

// Compares the bulk conversion of IN (N images of SRC) with the general
// path, in DIRECTION, element by element; SEED names the data on failure.
void expect_as_general(const real_format *src,
                       const std::vector<unsigned char> &in, size_t n,
                       const real_format *dst, real::rounding direction,
                       unsigned seed) {
  real::context ctx;
  ctx.set_rounding(direction);
  ctx.set_word_order(real::word_order::least_significant_first);
  const reference want = convert_each(ctx, src, in, dst, n);
  const size_t ob = real::image_element_bytes(dst);
  std::vector<unsigned char> got(n * ob);
  real::bulk_report report;
  const real::status s =
      real::convert_images(ctx, src, in.data(), dst, got.data(), n, &report);
  real::status all = 0;
  for (size_t i = 0; i < n; i++) {
    all |= want.flags[i];
    // FAIL returns from this function, so the first differing element ends the comparison and the
    // flag checks below are not reached.
    if (std::memcmp(&got[i * ob], &want.images[i * ob], ob) != 0) {
      uint64_t a = 0, b = 0, x = 0;
      std::memcpy(&a, &got[i * ob], std::min<size_t>(ob, 8));
      std::memcpy(&b, &want.images[i * ob], std::min<size_t>(ob, 8));
      std::memcpy(&x, &in[i * real::image_element_bytes(src)],
                  real::image_element_bytes(src));
      FAIL() << src->name << " -> " << dst->name << " direction "
             << static_cast<int>(direction) << " seed " << seed << " element "
             << i << " source 0x" << std::hex << x << ": 0x" << a
             << ", general path 0x" << b;
    }
  }
  EXPECT_EQ(s, all) << src->name << " -> " << dst->name << " seed " << seed;
  EXPECT_EQ(report.flags, all);
  // If elements 3 and 7 raise a flag, the report must say 3; if none does, it must say bulk_none.
  for (int bit = 0; bit < 5; bit++) {
    size_t first = real::bulk_none;
    for (size_t i = 0; i < n && first == real::bulk_none; i++)
      if (want.flags[i] & (1u << bit))
        first = i;
    EXPECT_EQ(report.first[bit], first)
        << src->name << " -> " << dst->name << " flag bit " << bit;
  }
}

// Every image of a 16-bit source into every format of the catalogue.
TEST(BulkConvert, Every16BitImageIntoEveryFormat) {
  for (const real_format *src :
       {&ieee_half_format, &bfloat16_format, &float8_e4m3fn_format}) {
    // 65536 images for the two 16-bit sources and 256 for the 8-bit one.
    const size_t n = size_t{1} << real_format_image_bits(src);
    const size_t ib = real::image_element_bytes(src);
    std::vector<unsigned char> in(n * ib);
    for (size_t i = 0; i < n; i++)
      std::memcpy(&in[i * ib], &i, ib);
    for (int f = 0; f < real_format_catalogue_size; f++)
      for (real::rounding d :
           {real::rounding::ties_to_even, real::rounding::downward})
        expect_as_general(src, in, n, real_format_catalogue[f], d, 0);
  }
}

// Random bits, and values at the edges of the small formats' ranges (their
// extremes, midpoints and neighbours), as binary32 or binary64 images.
template <class T>
std::vector<unsigned char> random_and_boundary(unsigned seed, size_t n) {
  std::mt19937_64 rng(seed);
  std::vector<T> v;
  for (int f = 0; f < real_format_catalogue_size; f++) {
    const real_format *fmt = real_format_catalogue[f];
    if (fmt->b != 2 || real_format_image_bits(fmt) > 32)
      continue;
    real_value r[4];
    real_max_finite(&r[0], 0, fmt);
    real_min_normal(&r[1], fmt);
    real_epsilon(&r[3], fmt);
    const int count = real_min_subnormal(&r[2], fmt) ? 4 : 3;
    // When real_min_subnormal returns false only the first two values are used, so r[2] is not
    // read; the epsilon in r[3] is left out too.
    for (int i = 0; i < (count == 4 ? 4 : 2); i++) {
      double d;
      long buf[REAL_MAX_IMAGE_WORDS] = {};
      real_to_target_fmt(buf, &r[i], &ieee_double_format);
      // A long may be wider than 32 bits, so both words are masked; a sign-extended low word would
      // otherwise overwrite the high half.
      const uint64_t bits = (static_cast<uint64_t>(buf[1] & 0xffffffff) << 32) |
                            (buf[0] & 0xffffffff);
      std::memcpy(&d, &bits, 8);
      // With m the smallest subnormal, 0.5 m is the tie between 0 and m, and 1.5 m the tie between
      // m and 2 m. The nextafter calls below step just off such ties.
      for (double scale : {1.0, 0.5, 1.5, 0.75, 1.25, 2.0})
        for (double s : {1.0, -1.0}) {
          const T x = static_cast<T>(d * scale * s);
          v.push_back(x);
          v.push_back(std::nextafter(x, static_cast<T>(0)));
          v.push_back(std::nextafter(x, static_cast<T>(INFINITY)));
        }
    }
  }
  for (T special :
       {static_cast<T>(0), static_cast<T>(-0.0), static_cast<T>(INFINITY),
        static_cast<T>(-INFINITY), static_cast<T>(NAN)})
    v.push_back(special);
  using U = typename std::conditional<sizeof(T) == 4, uint32_t, uint64_t>::type;
  // The boundary values are kept even when they exceed N, so the result may hold more than N
  // elements and callers must take the count from its size.
  while (v.size() < n) {
    U bits = static_cast<U>(rng());
    // Half of them near the small formats' exponents.
    if (rng() & 1) {
      const int bias = sizeof(T) == 4 ? 127 : 1023;
      const int frac = sizeof(T) == 4 ? 23 : 52;
      // The exponent field lies from bias - 150 to bias + 149, for binary64 873 to 1172, or 2^-150
      // to 2^149. In binary32 it can leave the eight exponent bits and spill into the sign, which
      // still gives a usable pattern.
      const int e = bias + static_cast<int>(rng() % 300) - 150;
      bits = (bits & ((U{1} << frac) - 1)) | (static_cast<U>(e) << frac) |
             (static_cast<U>(rng() & 1) << (sizeof(T) * 8 - 1));
    }
    T x;
    std::memcpy(&x, &bits, sizeof x);
    v.push_back(x);
  }
  std::vector<unsigned char> bytes(v.size() * sizeof(T));
  std::memcpy(bytes.data(), v.data(), bytes.size());
  return bytes;
}

// REAL_BULK_CASES sets the count (the verification run uses 10^7).
size_t case_count() {
  // Text that is no number counts as 0, and then the boundary values alone are converted.
  const char *s = std::getenv("REAL_BULK_CASES");
  return s ? std::strtoull(s, nullptr, 10) : 200000;
}

TEST(BulkConvert, Binary32AndBinary64IntoSmallFormatsInEveryDirection) {
  const size_t n = case_count();
  for (const real_format *src : {&ieee_single_format, &ieee_double_format}) {
    // A fixed seed makes mt19937_64 repeat the same data on each run, so a reported element can be
    // found again.
    const unsigned seed = src == &ieee_single_format ? 32 : 64;
    const std::vector<unsigned char> in =
        src == &ieee_single_format ? random_and_boundary<float>(seed, n)
                                   : random_and_boundary<double>(seed, n);
    const size_t count = in.size() / real::image_element_bytes(src);
    for (int f = 0; f < real_format_catalogue_size; f++) {
      const real_format *dst = real_format_catalogue[f];
      if (dst->b != 2 || real_format_image_bits(dst) > 32)
        continue;
      for (real::rounding d : kDirections)
        expect_as_general(src, in, count, dst, d, seed);
    }
  }
}

TEST(BulkConvert, TininessBeforeRoundingAndTheThreadedRunAgree) {
  const std::vector<unsigned char> in = random_and_boundary<float>(7, 100000);
  const size_t n = in.size() / 4;
  real::context ctx;
  ctx.set_tininess(real::tininess::before_rounding);
  const reference want =
      convert_each(ctx, &ieee_single_format, in, &float8_e5m2_format, n);
  std::vector<unsigned char> one(n), many(n);
  real::bulk_report r1, r8;
  real::convert_images(ctx, &ieee_single_format, in.data(), &float8_e5m2_format,
                       one.data(), n, &r1);
  real::convert_images_parallel(ctx, &ieee_single_format, in.data(),
                                &float8_e5m2_format, many.data(), n, 8, &r8);
  EXPECT_EQ(one, want.images);
  EXPECT_EQ(many, want.images);
  // First indices must refer to the whole array, however the threaded run divides it.
  EXPECT_EQ(r1.flags, r8.flags);
  for (int bit = 0; bit < 5; bit++)
    EXPECT_EQ(r1.first[bit], r8.first[bit]);
}

}  // namespace
