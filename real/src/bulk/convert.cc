// Bulk conversion of images (real/bulk.h): a general path through the
// context API one element at a time, a table path for sources of at most
// 16 bits, and an integer path from binary32 and binary64 into the IEEE-like
// formats of at most 32 bits.  The fast paths give the general path's bits
// and flags; tests/bulk-convert-test.cc compares them on every 16-bit
// source image and on random and boundary 32- and 64-bit ones.
#include "real/src/bulk/convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

#include "real/api.h"
#include "real/bulk.h"
#include "real/value.h"

namespace real {

size_t image_element_bytes(const real_format *fmt) {
  const int bits = real_format_image_bits(fmt);
  if (bits <= 8)
    return 1;
  if (bits <= 16)
    return 2;
  if (bits <= 32)
    return 4;
  if (bits <= 64)
    return 8;
  return 4 * static_cast<size_t>(real_format_image_words(fmt));
}

namespace {

// Elements as numbers: up to 64 bits in one integer, wider ones as words.
uint64_t load_small(const unsigned char *p, size_t bytes) {
  switch (bytes) {
    case 1:
      return *p;
    case 2: {
      uint16_t v;
      std::memcpy(&v, p, bytes);
      return v;
    }
    case 4: {
      uint32_t v;
      std::memcpy(&v, p, bytes);
      return v;
    }
    default: {
      // Eight bytes.  Every copy counts BYTES, the case's own width, so
      // that a compiler that cannot tell which case a caller's buffer
      // reaches sees no access beyond it.
      uint64_t v = 0;
      std::memcpy(&v, p, bytes < 8 ? bytes : 8);
      return v;
    }
  }
}

void store_small(unsigned char *p, size_t bytes, uint64_t v) {
  switch (bytes) {
    case 1:
      *p = static_cast<unsigned char>(v);
      return;
    case 2: {
      const uint16_t w = static_cast<uint16_t>(v);
      std::memcpy(p, &w, bytes);
      return;
    }
    case 4: {
      const uint32_t w = static_cast<uint32_t>(v);
      std::memcpy(p, &w, bytes);
      return;
    }
    default:
      // Eight bytes (see load_small).
      std::memcpy(p, &v, bytes < 8 ? bytes : 8);
  }
}

// An element's image as the number words real_image_from_number takes.
void element_words(const real_format *fmt, const unsigned char *p,
                   uint32_t *words) {
  const size_t bytes = image_element_bytes(fmt);
  if (bytes > 8) {
    std::memcpy(words, p, bytes);
    return;
  }
  const uint64_t v = load_small(p, bytes);
  if (real_format_image_words(fmt) == 2) {
    words[0] = static_cast<uint32_t>(v >> 32);
    words[1] = static_cast<uint32_t>(v);
  } else {
    words[0] = static_cast<uint32_t>(v);
  }
}

void store_element_words(const real_format *fmt, unsigned char *p,
                         const uint32_t *words) {
  const size_t bytes = image_element_bytes(fmt);
  if (bytes > 8) {
    std::memcpy(p, words, bytes);
    return;
  }
  const uint64_t v = real_format_image_words(fmt) == 2
                         ? (static_cast<uint64_t>(words[0]) << 32) | words[1]
                         : words[0];
  store_small(p, bytes, v);
}

// One element by the general path: the value of the source image, converted
// to DST in CTX's direction (a signalling NaN quiet, with invalid), and its
// image.  Returns the flags it raised.
status convert_one(context &ctx, const real_format *src,
                   const unsigned char *in, const real_format *dst,
                   unsigned char *out) {
  const bool msw_first = ctx.word_order() == word_order::most_significant_first;
  uint32_t words[REAL_MAX_IMAGE_WORDS] = {};
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  element_words(src, in, words);
  real_image_from_number_in_order(src, words, buf, msw_first);
  const value x = from_image(ctx, src, buf);
  const status before = ctx.flags();
  ctx.clear();
  const value y = convert(ctx, dst, x);
  to_image(ctx, dst, y, buf);
  const status raised = ctx.flags();
  ctx.clear();
  ctx.raise(before | raised);
  real_image_to_number_in_order(dst, buf, words, msw_first);
  store_element_words(dst, out, words);
  return raised;
}

// ---------------------------------------------------------------------------
// Sources of at most 16 bits: every image converted once, then looked up.

struct table_key {
  const real_format *src, *dst;
  rounding direction;
  tininess rule;
  word_order order;
  decimal_encoding encoding;
  bool operator<(const table_key &o) const {
    return std::tie(src, dst, direction, rule, order, encoding) <
           std::tie(o.src, o.dst, o.direction, o.rule, o.order, o.encoding);
  }
};

}  // namespace

struct conversion_table {
  size_t out_bytes;
  std::vector<unsigned char> images;  // 2^bits elements of out_bytes
  std::vector<unsigned char> flags;   // the flags of each
};

namespace {

std::shared_ptr<const conversion_table> build_table(const table_key &k) {
  auto t = std::make_shared<conversion_table>();
  const size_t count = size_t{1} << real_format_image_bits(k.src);
  const size_t in_bytes = image_element_bytes(k.src);
  t->out_bytes = image_element_bytes(k.dst);
  t->images.resize(count * t->out_bytes);
  t->flags.resize(count);
  context ctx;
  ctx.set_rounding(k.direction);
  ctx.set_tininess(k.rule);
  ctx.set_word_order(k.order);
  ctx.set_decimal_encoding(k.encoding);
  for (size_t i = 0; i < count; i++) {
    unsigned char in[2];
    store_small(in, in_bytes, i);
    t->flags[i] = static_cast<unsigned char>(
        convert_one(ctx, k.src, in, k.dst, &t->images[i * t->out_bytes]));
  }
  return t;
}

// The table of K, built on first use; null when there is none yet and
// ALLOW_BUILD is false.  Tables are kept for the process.
std::shared_ptr<const conversion_table> table_for(const table_key &k,
                                                  bool allow_build) {
  static std::mutex lock;
  static std::map<table_key, std::shared_ptr<const conversion_table>> tables;
  {
    std::lock_guard<std::mutex> guard(lock);
    auto it = tables.find(k);
    if (it != tables.end())
      return it->second;
  }
  if (!allow_build)
    return nullptr;
  std::shared_ptr<const conversion_table> t = build_table(k);
  std::lock_guard<std::mutex> guard(lock);
  return tables.emplace(k, t).first->second;
}

template <size_t InBytes, size_t OutBytes>
void look_up(const conversion_table &t, const unsigned char *in,
             unsigned char *out, size_t n, size_t base, flag_recorder &flags) {
  for (size_t i = 0; i < n; i++) {
    const size_t code = load_small(in + i * InBytes, InBytes);
    std::memcpy(out + i * OutBytes, &t.images[code * OutBytes], OutBytes);
    const status s = t.flags[code];
    if (s != 0)
      flags.note(base + i, s);
  }
}

void look_up_any(const conversion_table &t, size_t in_bytes,
                 const unsigned char *in, unsigned char *out, size_t n,
                 size_t base, flag_recorder &flags) {
  const size_t ob = t.out_bytes;
  if (in_bytes == 1 && ob == 1)
    return look_up<1, 1>(t, in, out, n, base, flags);
  if (in_bytes == 1 && ob == 2)
    return look_up<1, 2>(t, in, out, n, base, flags);
  if (in_bytes == 1 && ob == 4)
    return look_up<1, 4>(t, in, out, n, base, flags);
  if (in_bytes == 2 && ob == 1)
    return look_up<2, 1>(t, in, out, n, base, flags);
  if (in_bytes == 2 && ob == 2)
    return look_up<2, 2>(t, in, out, n, base, flags);
  if (in_bytes == 2 && ob == 4)
    return look_up<2, 4>(t, in, out, n, base, flags);
  if (in_bytes == 2 && ob == 8)
    return look_up<2, 8>(t, in, out, n, base, flags);
  for (size_t i = 0; i < n; i++) {
    const size_t code = load_small(in + i * in_bytes, in_bytes);
    std::memcpy(out + i * ob, &t.images[code * ob], ob);
    if (t.flags[code] != 0)
      flags.note(base + i, t.flags[code]);
  }
}

// ---------------------------------------------------------------------------
// binary32 and binary64 into IEEE-like formats of at most 32 bits.
//
// A finite nonzero source value (-1)^s * M * 2^(E - shift), M its full
// significand, rounds to a target of T fraction bits and smallest normal
// exponent EMIN (1.f x 2^EMIN) on the unit 2^(max(E, EMIN) - T): the kept
// bits K and the round and sticky bits decide the step by the direction.
// The image's magnitude is then ((max(E, EMIN) - EMIN) << T) + K, which
// carries into the exponent field when K reaches 2^(T + 1) (or 2^T for a
// subnormal); past the largest finite image it is the overflow image of
// the sign and direction.  A source NaN, infinity or subnormal goes to the
// general path.

struct ieee_source {
  int bits;      // 32 or 64
  int fraction;  // 23 or 52
  int bias;      // 127 or 1023
};

constexpr ieee_source binary32_source{32, 23, 127};
constexpr ieee_source binary64_source{64, 52, 1023};

}  // namespace

struct small_target {
  int t;                   // fraction bits
  int emin;                // exponent of the smallest normal, 1.f x 2^emin
  int sign_bit;            // image bit of the sign
  uint32_t max_magnitude;  // image of the largest finite value, sign clear
  bool signed_zero;        // -0 exists (else a negative zero result is +0)
  bool tininess_before;
  // What a finite value past the range becomes in the direction, by sign
  // (the same for every such value): its image and flags.
  uint32_t overflow_image[2];
  status overflow_flags[2];
};

namespace {

enum class step { nearest_even, nearest_away, toward_zero, up, down };

template <step Dir>
inline bool rounds_up(bool negative, bool lsb, bool round, bool sticky) {
  switch (Dir) {
    case step::nearest_even:
      return round && (sticky || lsb);
    case step::nearest_away:
      return round;
    case step::toward_zero:
      return false;
    case step::up:
      return !negative && (round || sticky);
    case step::down:
      return negative && (round || sticky);
  }
  return false;
}

// The image of the source bits X and its flags; FALLBACK set when the
// general path decides.  Without branches, so that a run of elements is a
// straight loop.
template <step Dir, class Bits>
inline uint32_t encode_fast(const ieee_source &src, const small_target &dst,
                            Bits x, status *flags, bool *fallback) {
  constexpr int width = sizeof(Bits) * 8;
  const bool negative = (x >> (width - 1)) & 1;
  const Bits magnitude = x & ((Bits{1} << (width - 1)) - 1);
  const int biased = static_cast<int>(magnitude >> src.fraction);
  const bool zero = magnitude == 0;
  const bool special =
      biased == 0 || biased == (1 << (width - 1 - src.fraction)) - 1;
  const uint64_t m =
      (static_cast<uint64_t>(magnitude) & ((uint64_t{1} << src.fraction) - 1)) |
      (uint64_t{1} << src.fraction);
  const int e = biased - src.bias;
  const int e_unit = std::max(e, dst.emin);
  // Bits of M below the target's unit, capped where every bit is below; M
  // doubled so that the round bit exists even when no bit is dropped.
  const int shift = std::min(src.fraction - dst.t + (e_unit - e), 62) + 1;
  const uint64_t m2 = m << 1;
  const uint64_t kept = m2 >> shift;
  const uint64_t rest = m2 & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  const bool round = (rest & half) != 0;
  const bool sticky = (rest & (half - 1)) != 0;
  const uint64_t k = kept + rounds_up<Dir>(negative, kept & 1, round, sticky);
  const uint64_t mag = (static_cast<uint64_t>(e_unit - dst.emin) << dst.t) + k;
  const bool inexact = round || sticky;
  // Tininess after rounding in the binade just under the normal range: the
  // value rounded with an unbounded exponent (on a unit half as large)
  // stays under 2^EMIN unless it carries into it.
  const int shift_unbounded = std::max(shift - 1, 1);
  const uint64_t kept_u = m2 >> shift_unbounded;
  const uint64_t rest_u = m2 & ((uint64_t{1} << shift_unbounded) - 1);
  const uint64_t half_u = uint64_t{1} << (shift_unbounded - 1);
  const uint64_t k_u =
      kept_u + rounds_up<Dir>(negative, kept_u & 1, (rest_u & half_u) != 0,
                              (rest_u & (half_u - 1)) != 0);
  const bool tiny =
      dst.tininess_before
          ? e < dst.emin
          : e < dst.emin - 1 ||
                (e == dst.emin - 1 && k_u < (uint64_t{1} << (dst.t + 1)));
  const bool overflow = !special && mag > dst.max_magnitude;
  *fallback = special && !zero;
  *flags = zero       ? 0
           : overflow ? dst.overflow_flags[negative]
                      : (inexact ? status_inexact : 0) |
                            (inexact && tiny ? status_underflow : 0);
  const uint32_t sign = uint32_t{1} << dst.sign_bit;
  const uint32_t value = static_cast<uint32_t>(zero ? 0 : mag);
  return overflow
             ? dst.overflow_image[negative]
             : value | (negative && (value != 0 || dst.signed_zero) ? sign : 0);
}

// The target's parameters when the formula above gives its images: checked
// against the general codec on the values that pin the layout down.
bool small_target_of(const real_format *dst, context &ctx, small_target *out) {
  if (dst->b != 2 || real_format_image_bits(dst) > 32 || !dst->has_sign ||
      !dst->has_zero || !dst->has_denorm || dst->round_towards_zero ||
      dst->p < 2 || dst->signbit_rw != real_format_image_bits(dst) - 1)
    return false;
  small_target t;
  t.t = dst->p - 1;
  t.emin = dst->emin - 1;
  t.sign_bit = dst->signbit_rw;
  t.signed_zero = dst->has_signed_zero;
  t.tininess_before = ctx.tininess() == tininess::before_rounding;
  real_value r;
  real_max_finite(&r, 0, dst);
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(buf, &r, dst);
  t.max_magnitude = static_cast<uint32_t>(buf[0]);
  context probe = ctx;
  probe.clear();
  // The overflow of each sign, by the general path: 2^(emax + 1) is past
  // the largest finite value of every such format.
  for (int negative = 0; negative < 2; negative++) {
    const double huge = std::ldexp(negative ? -1.0 : 1.0, dst->emax + 1);
    unsigned char in[8], img[4] = {};
    std::memcpy(in, &huge, 8);
    t.overflow_flags[negative] =
        convert_one(probe, &ieee_double_format, in, dst, img);
    t.overflow_image[negative] =
        static_cast<uint32_t>(load_small(img, image_element_bytes(dst)));
  }
  // The images of a few values by the general codec and by the formula.
  const double probes[] = {1.0, 1.5, -3.0, 0.25};
  for (double d : probes) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    status s;
    bool fallback;
    const uint32_t image = encode_fast<step::nearest_even>(binary64_source, t,
                                                           bits, &s, &fallback);
    if (fallback)
      continue;  // out of the format's range
    real_value v;
    const uint32_t words[2] = {static_cast<uint32_t>(bits >> 32),
                               static_cast<uint32_t>(bits)};
    long dbuf[REAL_MAX_IMAGE_WORDS] = {};
    real_image_from_number_in_order(&ieee_double_format, words, dbuf, true);
    real_from_target_in_layout(&v, dbuf, &ieee_double_format, {true, false});
    real_to_target_fmt(buf, &v, dst);
    if (static_cast<uint32_t>(buf[0]) != image)
      return false;
  }
  *out = t;
  return true;
}

// The normal lane: a source value whose result is a normal value of the
// target rounds by one addition and one shift of its bits, as the target's
// unit is then a fixed number of the source's fraction bits.  The constants
// of one pair of formats and direction:
template <class Bits>
struct normal_lane {
  int shift;      // source fraction bits below the target's unit
  Bits low;       // those bits
  Bits half;      // the first of them
  Bits lo, span;  // magnitudes [lo, lo + span): results in the normal range
  Bits rebias;    // source exponent field to target exponent field
  Bits max_magnitude;
  int sign_bit;
};

template <class Bits>
normal_lane<Bits> lane_of(const ieee_source &src, const small_target &t,
                          int emax) {
  normal_lane<Bits> l;
  l.shift = src.fraction - t.t;
  l.low = (Bits{1} << l.shift) - 1;
  l.half = l.shift == 0 ? 0 : Bits{1} << (l.shift - 1);
  l.lo = static_cast<Bits>(t.emin + src.bias) << src.fraction;
  l.span = (static_cast<Bits>(emax + src.bias) << src.fraction) - l.lo;
  l.rebias = static_cast<Bits>(src.bias + t.emin - 1) << t.t;
  l.max_magnitude = t.max_magnitude;
  l.sign_bit = t.sign_bit;
  return l;
}

// What the direction adds to the magnitude A before the shift.
template <step Dir, class Bits>
inline Bits lane_increment(const normal_lane<Bits> &l, Bits a, Bits negative) {
  switch (Dir) {
    case step::nearest_even:
      return l.shift == 0 ? 0 : l.half - 1 + ((a >> l.shift) & 1);
    case step::nearest_away:
      return l.half;
    case step::toward_zero:
      return 0;
    case step::up:
      return negative ? 0 : l.low;
    case step::down:
      return negative ? l.low : 0;
  }
  return 0;
}

// Runs the normal lane over N elements in blocks; the elements it does not
// take go to the integer path of encode_fast, and those that leaves to the
// general path.  The flags are recorded in element order.
template <step Dir, class Bits, size_t OutBytes>
void encode_run(context &ctx, const ieee_source &src, const real_format *sfmt,
                const small_target &t, const real_format *dfmt,
                const unsigned char *in, unsigned char *out, size_t n,
                size_t base, flag_recorder &flags) {
  constexpr size_t block = 1024;
  constexpr int width = sizeof(Bits) * 8;
  using out_t = typename std::conditional<
      OutBytes == 1, uint8_t,
      typename std::conditional<OutBytes == 2, uint16_t, uint32_t>::type>::type;
  const ieee_source s_local = src;
  const small_target t_local = t;
  const normal_lane<Bits> lane = lane_of<Bits>(src, t, dfmt->emax - 1 + 1);
  const Bits abs_mask = (Bits{1} << (width - 1)) - 1;
  unsigned char block_flags[block];
  unsigned char off_lane[block];
  Bits x[block];
  out_t images[block];
  for (size_t lo = 0; lo < n; lo += block) {
    const size_t len = std::min(block, n - lo);
    std::memcpy(x, in + lo * sizeof(Bits), len * sizeof(Bits));
    unsigned any_off = 0;
    Bits any_low = 0;
    for (size_t i = 0; i < len; i++) {
      const Bits v = x[i];
      const Bits negative = v >> (width - 1);
      const Bits a = v & abs_mask;
      const Bits r =
          ((a + lane_increment<Dir>(lane, a, negative)) >> lane.shift) -
          lane.rebias;
      const bool off =
          static_cast<Bits>(a - lane.lo) >= lane.span || r > lane.max_magnitude;
      images[i] = static_cast<out_t>(r | (negative << lane.sign_bit));
      const Bits low = a & lane.low;
      block_flags[i] = low != 0 ? status_inexact : 0;
      any_low |= low;
      off_lane[i] = off;
      any_off |= off;
    }
    status any = any_low != 0 ? status_inexact : 0;
    if (any_off != 0)
      for (size_t i = 0; i < len; i++) {
        if (!off_lane[i])
          continue;
        status s;
        bool fallback;
        const uint32_t image =
            encode_fast<Dir>(s_local, t_local, x[i], &s, &fallback);
        if (fallback)
          s = convert_one(ctx, sfmt, in + (lo + i) * sizeof(Bits), dfmt,
                          reinterpret_cast<unsigned char *>(&images[i]));
        else
          images[i] = static_cast<out_t>(image);
        block_flags[i] = static_cast<unsigned char>(s);
        any |= s;
      }
    std::memcpy(out + lo * OutBytes, images, len * OutBytes);
    if ((any & ~flags.flags()) != 0)
      for (size_t i = 0; i < len; i++)
        flags.note(base + lo + i, block_flags[i]);
  }
  ctx.raise(flags.flags());
}

template <step Dir, class Bits>
void encode_run_by_width(context &ctx, const ieee_source &src,
                         const real_format *sfmt, const small_target &t,
                         const real_format *dfmt, const unsigned char *in,
                         unsigned char *out, size_t n, size_t base,
                         flag_recorder &flags) {
  switch (image_element_bytes(dfmt)) {
    case 1:
      return encode_run<Dir, Bits, 1>(ctx, src, sfmt, t, dfmt, in, out, n, base,
                                      flags);
    case 2:
      return encode_run<Dir, Bits, 2>(ctx, src, sfmt, t, dfmt, in, out, n, base,
                                      flags);
    default:
      return encode_run<Dir, Bits, 4>(ctx, src, sfmt, t, dfmt, in, out, n, base,
                                      flags);
  }
}

template <step Dir>
void encode_run_by_source(context &ctx, const real_format *sfmt,
                          const small_target &t, const real_format *dfmt,
                          const unsigned char *in, unsigned char *out, size_t n,
                          size_t base, flag_recorder &flags) {
  if (sfmt == &ieee_single_format)
    encode_run_by_width<Dir, uint32_t>(ctx, binary32_source, sfmt, t, dfmt, in,
                                       out, n, base, flags);
  else
    encode_run_by_width<Dir, uint64_t>(ctx, binary64_source, sfmt, t, dfmt, in,
                                       out, n, base, flags);
}

bool is_binary32(const real_format *f) { return f == &ieee_single_format; }
bool is_binary64(const real_format *f) { return f == &ieee_double_format; }

// Elements below which building a 2^16-entry table costs more than it saves.
constexpr size_t table_threshold_16 = 1u << 14;

}  // namespace

prepared_conversion::prepared_conversion(context &ctx, const real_format *src,
                                         const real_format *dst, size_t n)
    : src_(src), dst_(dst), direction_(ctx.rounding()) {
  const int src_bits = real_format_image_bits(src);
  // A projection beyond the five directions or with a saturation mode
  // (real/p3109.h) takes the general path element by element, every
  // element with the context's random bits.
  const bool projects = !is_ieee_direction(ctx.rounding()) ||
                        ctx.saturation() != saturation::none;
  if (src_bits <= 16 && !projects) {
    const table_key k{src,
                      dst,
                      ctx.rounding(),
                      ctx.tininess(),
                      ctx.word_order(),
                      ctx.decimal_encoding()};
    const bool worth = src_bits <= 8 || n >= table_threshold_16;
    table_ = table_for(k, worth);
    if (table_)
      return;
  }
  small_target t;
  if (!projects && (is_binary32(src) || is_binary64(src)) &&
      small_target_of(dst, ctx, &t)) {
    target_ = std::make_shared<small_target>(t);
  }
}

void prepared_conversion::run(context &ctx, const unsigned char *in,
                              unsigned char *out, size_t n, size_t base,
                              flag_recorder &flags) const {
  const size_t ib = image_element_bytes(src_), ob = image_element_bytes(dst_);
  if (table_) {
    look_up_any(*table_, ib, in, out, n, base, flags);
    ctx.raise(flags.flags());
    return;
  }
  if (target_) {
    const small_target &t = *target_;
    switch (direction_) {
      case rounding::ties_to_even:
        encode_run_by_source<step::nearest_even>(ctx, src_, t, dst_, in, out, n,
                                                 base, flags);
        break;
      case rounding::ties_to_away:
        encode_run_by_source<step::nearest_away>(ctx, src_, t, dst_, in, out, n,
                                                 base, flags);
        break;
      case rounding::toward_zero:
        encode_run_by_source<step::toward_zero>(ctx, src_, t, dst_, in, out, n,
                                                base, flags);
        break;
      case rounding::upward:
        encode_run_by_source<step::up>(ctx, src_, t, dst_, in, out, n, base,
                                       flags);
        break;
      case rounding::downward:
        encode_run_by_source<step::down>(ctx, src_, t, dst_, in, out, n, base,
                                         flags);
        break;
      default:
        break;  // the projections took the general path above
    }
    return;
  }
  for (size_t i = 0; i < n; i++)
    flags.note(base + i,
               convert_one(ctx, src_, in + i * ib, dst_, out + i * ob));
}

namespace {

status convert_range(context &ctx, const real_format *src,
                     const unsigned char *in, const real_format *dst,
                     unsigned char *out, size_t n, size_t base,
                     bulk_report *report) {
  flag_recorder flags(report);
  prepared_conversion(ctx, src, dst, n).run(ctx, in, out, n, base, flags);
  return flags.flags();
}

}  // namespace

status convert_images(context &ctx, const real_format *src, const void *in,
                      const real_format *dst, void *out, size_t n,
                      bulk_report *report) {
  if (report != nullptr)
    *report = bulk_report{};
  const status s =
      convert_range(ctx, src, static_cast<const unsigned char *>(in), dst,
                    static_cast<unsigned char *>(out), n, 0, report);
  if (report != nullptr)
    report->flags = s;
  return s;
}

namespace {

// Splits N elements into contiguous parts of at least 4096, one thread a
// part (THREADS of them; 0: the machine's processors), runs RANGE (LO, LEN,
// REPORT) on each and merges the flags and first indices as one run over
// all of them gives them; the flags are raised in CTX.
template <class Range>
status run_in_parts(context &ctx, size_t n, unsigned threads,
                    bulk_report *report, Range range) {
  if (threads == 0)
    threads = std::max(1u, std::thread::hardware_concurrency());
  const size_t per = std::max<size_t>((n + threads - 1) / threads, 4096);
  const size_t parts = n == 0 ? 0 : (n + per - 1) / per;
  std::vector<bulk_report> reports(std::max<size_t>(parts, 1));
  std::vector<status> flags(reports.size());
  if (parts == 1) {
    flags[0] = range(0, n, &reports[0]);
  } else {
    std::vector<std::thread> workers;
    for (size_t p = 0; p < parts; p++) {
      const size_t lo = p * per, len = std::min(per, n - lo);
      workers.emplace_back(
          [&, p, lo, len] { flags[p] = range(lo, len, &reports[p]); });
    }
    for (std::thread &w : workers)
      w.join();
  }
  bulk_report all;
  for (size_t p = 0; p < parts; p++) {
    all.flags |= flags[p];
    for (int bit = 0; bit < 5; bit++)
      all.first[bit] = std::min(all.first[bit], reports[p].first[bit]);
  }
  ctx.raise(all.flags);
  if (report != nullptr)
    *report = all;
  return all.flags;
}

}  // namespace

status convert_images_parallel(context &ctx, const real_format *src,
                               const void *in, const real_format *dst,
                               void *out, size_t n, unsigned threads,
                               bulk_report *report) {
  const size_t ib = image_element_bytes(src), ob = image_element_bytes(dst);
  const auto *from = static_cast<const unsigned char *>(in);
  auto *to = static_cast<unsigned char *>(out);
  return run_in_parts(ctx, n, threads, report,
                      [&](size_t lo, size_t len, bulk_report *part) {
                        context c = ctx;
                        c.clear();
                        return convert_range(c, src, from + lo * ib, dst,
                                             to + lo * ob, len, lo, part);
                      });
}

uint32_t stochastic_draw(uint64_t seed, size_t index, unsigned count) {
  uint64_t z = seed + (static_cast<uint64_t>(index) + 1) * 0x9e3779b97f4a7c15u;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  z ^= z >> 31;
  return count == 0 ? 0 : static_cast<uint32_t>(z >> (64 - count));
}

namespace {

// Elements [LO, LO + N) with their own draws, by the general path.
status stochastic_range(const context &ctx, const real_format *src,
                        const unsigned char *in, const real_format *dst,
                        unsigned char *out, size_t lo, size_t n, uint64_t seed,
                        unsigned count, bulk_report *report) {
  flag_recorder flags(report);
  const size_t ib = image_element_bytes(src), ob = image_element_bytes(dst);
  context c = ctx;
  for (size_t i = lo; i < lo + n; i++) {
    c.set_random_bits(count, stochastic_draw(seed, i, count));
    c.clear();
    flags.note(i, convert_one(c, src, in + i * ib, dst, out + i * ob));
  }
  return flags.flags();
}

}  // namespace

status convert_images_stochastic(context &ctx, const real_format *src,
                                 const void *in, const real_format *dst,
                                 void *out, size_t n, uint64_t seed,
                                 unsigned count, unsigned threads,
                                 bulk_report *report) {
  const auto *from = static_cast<const unsigned char *>(in);
  auto *to = static_cast<unsigned char *>(out);
  return run_in_parts(ctx, n, threads, report,
                      [&](size_t lo, size_t len, bulk_report *part) {
                        return stochastic_range(ctx, src, from, dst, to, lo,
                                                len, seed, count, part);
                      });
}

}  // namespace real
