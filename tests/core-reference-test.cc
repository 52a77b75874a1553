// The fast kernels against straightforward reference versions kept here: the
// word-at-a-time primitives, the bit-at-a-time long division, the half-word
// accumulation of the multiplication and the addition built on them.  Random
// and boundary operands go through both; records and flags must be identical
// bit for bit.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"
#include "real/src/rounding/rounding.h"
#include "reference/reference-kernels.h"

namespace {

constexpr uint64_t kSeed = 0x5eed2026c0deULL;
constexpr int kKernelCases = 1000000;
constexpr int kPrimitiveCases = 200000;

bool same_record(const real_value &a, const real_value &b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

std::string describe(const real_value &v) {
  uint32_t header;
  std::memcpy(&header, &v, sizeof(header));
  char buf[128];
  std::snprintf(buf, sizeof(buf),
                "{header %08x exp %d | %08x %08x %08x %08x %08x}", header,
                exponent_of(&v), v.sig[4], v.sig[3], v.sig[2], v.sig[1],
                v.sig[0]);
  return buf;
}

// Operands that reach every path of the kernels: specials of both signs
// (NaNs with payloads, signalling or not), full, sparse and format-width
// significands, runs of ones that carry, exponents near both limits, and
// pairs that cancel.
class operand_source {
 public:
  explicit operand_source(uint64_t seed) : rng_(seed) {}

  uint64_t bits() { return rng_(); }
  unsigned below(unsigned n) { return static_cast<unsigned>(rng_() % n); }

  // A significand of a normal value: bit 159 set.
  void significand(uint32_t *sig) {
    switch (below(8)) {
      case 0:  // every bit random
        for (int i = 0; i < SIG_WORD_COUNT; i++)
          sig[i] = static_cast<uint32_t>(bits());
        break;
      case 1: {  // the width of a target format
        static const int widths[] = {11, 24, 53, 64, 106, 113};
        random_words(sig);
        clear_below(sig, SIG_TOTAL_BITS - widths[below(6)]);
        break;
      }
      case 2:  // a few scattered bits
        std::memset(sig, 0, SIG_WORD_COUNT * sizeof(uint32_t));
        for (unsigned n = below(4); n > 0; n--) {
          const unsigned b = below(SIG_TOTAL_BITS);
          sig[b / 32] |= 1u << (b % 32);
        }
        break;
      case 3:  // all ones, or ones with a short random tail
        for (int i = 0; i < SIG_WORD_COUNT; i++)
          sig[i] = 0xffffffffu;
        if (below(2))
          sig[below(SIG_WORD_COUNT)] ^= static_cast<uint32_t>(bits()) & 0xff;
        break;
      case 4:  // a run of ones between random bounds
        std::memset(sig, 0, SIG_WORD_COUNT * sizeof(uint32_t));
        for (unsigned b = below(SIG_TOTAL_BITS); b < SIG_TOTAL_BITS; b++)
          sig[b / 32] |= 1u << (b % 32);
        break;
      case 5:  // whole words zero or ones
        for (int i = 0; i < SIG_WORD_COUNT; i++) {
          const unsigned k = below(3);
          sig[i] = k == 0   ? 0
                   : k == 1 ? 0xffffffffu
                            : static_cast<uint32_t>(bits());
        }
        break;
      default:
        random_words(sig);
        clear_below(sig, below(SIG_TOTAL_BITS));
        break;
    }
    sig[SIG_WORD_COUNT - 1] |= 0x80000000u;
  }

  int exponent() {
    switch (below(8)) {
      case 0:
        return EXP_LIMIT - static_cast<int>(below(200));
      case 1:
        return -EXP_LIMIT + static_cast<int>(below(400));
      case 2:
        return static_cast<int>(below(2 * EXP_LIMIT + 1)) - EXP_LIMIT;
      case 3:
        return static_cast<int>(below(EXP_LIMIT / 2)) + EXP_LIMIT / 4;
      default:
        return static_cast<int>(below(401)) - 200;
    }
  }

  real_value value() {
    real_value r;
    std::memset(&r, 0, sizeof(r));
    r.sign = below(2);
    const unsigned k = below(64);
    if (k < 2) {
      get_zero(&r, r.sign);
    } else if (k < 4) {
      get_inf(&r, r.sign);
    } else if (k < 5) {
      get_canonical_qnan(&r, r.sign);
    } else if (k < 6) {
      r.cl = rvc_nan;
      r.signalling = below(2);
      set_exponent(&r, static_cast<int>(below(7)) - 3);
      for (int i = 0; i < SIG_WORD_COUNT; i++)
        r.sig[i] = static_cast<uint32_t>(bits());
    } else {
      r.cl = rvc_normal;
      set_exponent(&r, exponent());
      significand(r.sig);
    }
    return r;
  }

  // A second operand related to A: near its exponent, or A itself slightly
  // perturbed (the cancellations), or independent.
  real_value partner(const real_value &a) {
    if (a.cl != rvc_normal || below(3) == 0)
      return value();
    real_value b = a;
    b.sign = below(2);
    const int e = exponent_of(&a);
    switch (below(4)) {
      case 0: {  // the same significand, a few low bits changed
        b.sig[below(2)] ^= static_cast<uint32_t>(bits()) >> below(32);
        b.sig[SIG_WORD_COUNT - 1] |= 0x80000000u;
        break;
      }
      case 1:  // exponent within the window, own significand
        significand(b.sig);
        set_exponent(&b, clamp(e + static_cast<int>(below(41)) - 20));
        break;
      case 2:  // exponent difference around the window's width
        significand(b.sig);
        set_exponent(&b, clamp(e + static_cast<int>(below(11)) - 165 +
                               (below(2) ? 330 : 0)));
        break;
      default:  // 1 below a power of two, and the like
        for (int i = 0; i < SIG_WORD_COUNT; i++)
          b.sig[i] = 0xffffffffu;
        set_exponent(&b, clamp(e - static_cast<int>(below(3))));
        break;
    }
    return b;
  }

 private:
  static int clamp(int e) {
    return e > EXP_LIMIT ? EXP_LIMIT : e < -EXP_LIMIT ? -EXP_LIMIT : e;
  }
  void random_words(uint32_t *sig) {
    for (int i = 0; i < SIG_WORD_COUNT; i++)
      sig[i] = static_cast<uint32_t>(bits());
  }
  static void clear_below(uint32_t *sig, unsigned n) {
    for (unsigned b = 0; b < n; b++)
      sig[b / 32] &= ~(1u << (b % 32));
  }

  std::mt19937_64 rng_;
};

using kernel_fn = bool (*)(real_value *, const real_value *,
                           const real_value *);

// Runs COUNT operand pairs from PAIR through FAST and REFERENCE, into a
// fresh result, into the first operand and into the second; counts the
// differences.
template <class PairSource>
void compare_kernels_on(const char *name, kernel_fn fast, kernel_fn reference,
                        uint64_t seed, int count, PairSource pair) {
  operand_source src(seed);
  int failures = 0;
  for (int n = 0; n < count && failures < 5; n++) {
    real_value a, b;
    pair(src, &a, &b);
    // Garbage in the result record must not show through.
    real_value rf, rr;
    std::memset(&rf, 0x5a, sizeof(rf));
    std::memset(&rr, 0xa5, sizeof(rr));
    const bool ff = fast(&rf, &a, &b);
    const bool fr = reference(&rr, &a, &b);

    real_value af = a, bf = b;
    const bool fa = fast(&af, &af, &b);
    const bool fb = fast(&bf, &a, &bf);

    if (!same_record(rf, rr) || ff != fr || !same_record(af, rr) || fa != fr ||
        !same_record(bf, rr) || fb != fr) {
      failures++;
      ADD_FAILURE() << name << " seed " << seed << " case " << n << "\n  a "
                    << describe(a) << "\n  b " << describe(b)
                    << "\n  reference " << describe(rr) << " inexact " << fr
                    << "\n  fast      " << describe(rf) << " inexact " << ff
                    << "\n  fast r=a  " << describe(af) << " inexact " << fa
                    << "\n  fast r=b  " << describe(bf) << " inexact " << fb;
    }
  }
}

// The pairs of operand_source: a value and a partner.
void compare_kernels(const char *name, kernel_fn fast, kernel_fn reference,
                     uint64_t seed, int count) {
  compare_kernels_on(name, fast, reference, seed, count,
                     [](operand_source &src, real_value *a, real_value *b) {
                       *a = src.value();
                       *b = src.partner(*a);
                     });
}

// A normal value of WIDTH significant bits (1 to 96: the low 64 bits clear)
// and exponent EXP.
real_value short_normal(operand_source &src, unsigned width, int exp) {
  real_value r;
  std::memset(&r, 0, sizeof(r));
  r.cl = rvc_normal;
  r.sign = src.below(2);
  set_exponent(&r, exp);
  for (int i = 0; i < SIG_WORD_COUNT; i++)
    r.sig[i] = static_cast<uint32_t>(src.bits());
  clear_significand_below(&r, SIG_TOTAL_BITS - width);
  r.sig[SIG_WORD_COUNT - 1] |= SIG_TOP_WORD_MSB;
  return r;
}

// Pairs for the addition of short significands (at most 96 bits, the low 64
// clear) whose exponents lie within 70 of each other, on both sides of the
// 64 that the exact path takes: the widths of the formats and any other,
// near cancellations (the same significand with its low bits changed), and
// exponents at both limits (a carry past the range, a cancellation below
// it).
void short_pair(operand_source &src, real_value *a, real_value *b) {
  static const unsigned widths[] = {11, 24, 53, 64, 96};
  auto width = [&] {
    return src.below(2) ? widths[src.below(5)] : 1 + src.below(96);
  };
  int e;
  switch (src.below(8)) {
    case 0:
      e = EXP_LIMIT - static_cast<int>(src.below(3));
      break;
    case 1:
      e = -EXP_LIMIT + static_cast<int>(src.below(100));
      break;
    default:
      e = static_cast<int>(src.below(401)) - 200;
      break;
  }
  const unsigned wa = width();
  *a = short_normal(src, wa, e);
  const int eb = e + static_cast<int>(src.below(141)) - 70;
  const int clamped = eb > EXP_LIMIT    ? EXP_LIMIT
                      : eb < -EXP_LIMIT ? -EXP_LIMIT
                                        : eb;
  if (src.below(4) == 0) {
    // Nearly A: a cancellation when the signs differ.
    *b = *a;
    b->sign = src.below(2);
    const unsigned flip = src.below(wa);
    b->sig[(SIG_TOTAL_BITS - 1 - flip) / 32] ^=
        1u << ((SIG_TOTAL_BITS - 1 - flip) % 32);
    b->sig[SIG_WORD_COUNT - 1] |= SIG_TOP_WORD_MSB;
    if (src.below(2))
      set_exponent(b, e - (e > -EXP_LIMIT));
  } else {
    *b = short_normal(src, width(), clamped);
  }
}

TEST(ReferenceKernels, AdditionOfShortSignificandsMatches) {
  compare_kernels_on("a + b", add_fast, add_ref, kSeed + 9, kKernelCases,
                     short_pair);
  compare_kernels_on("a - b", sub_fast, sub_ref, kSeed + 10, kKernelCases,
                     short_pair);
}

// The context API's one-pass addition and multiplication (add_rounded,
// multiply_rounded: the exact result of short significands rounded in
// registers) against the kernel followed by the rounding, in every
// direction and both tininess rules, into every format they serve: the
// same records and flags, or a refusal.
TEST(ReferenceKernels, OnePassRoundingMatchesKernelThenRounding) {
  const real_format *const formats[] = {
      &ieee_half_format,   &bfloat16_format,    &tf32_format,
      &ieee_single_format, &ieee_double_format, &float8_e5m2_format,
      &float8_e4m3_format, &float8_e3m4_format, &vax_f_format,
      &vax_g_format,       &spu_single_format,  &float6_e2m3fn_format};
  const uint64_t seed = kSeed + 11;
  operand_source src(seed);
  int failures = 0, taken = 0;
  for (int n = 0; n < kKernelCases && failures < 5; n++) {
    real_value a, b;
    short_pair(src, &a, &b);
    // Exponents near the format's range, so that results overflow,
    // underflow and land inside it.
    const real_format *fmt = formats[src.below(std::size(formats))];
    if (src.below(4) != 0) {
      const int span = fmt->emax - fmt->emin + 2 * fmt->p;
      const int e = fmt->emin - fmt->p + static_cast<int>(src.below(span));
      const int shift = e - exponent_of(&a);
      set_exponent(&a, e);
      set_exponent(&b, exponent_of(&b) + shift);
      if (src.below(2) == 0)
        set_exponent(&b, static_cast<int>(src.below(5)) - 2);
    }
    const auto direction = static_cast<real::rounding>(src.below(5));
    const auto tininess = static_cast<real::tininess>(src.below(2));
    const int op = src.below(3);  // add, subtract, multiply
    real_value fast, slow;
    std::memset(&fast, 0x5a, sizeof(fast));
    real::status fast_flags = 0x40;
    const bool took = op == 2 ? multiply_rounded(&fast, &fast_flags, fmt, &a,
                                                 &b, direction, tininess)
                              : add_rounded(&fast, &fast_flags, fmt, &a, &b,
                                            op == 1, direction, tininess);
    if (!took) {
      if (fast_flags != 0x40 || fast.sig[0] != 0x5a5a5a5au) {
        failures++;
        ADD_FAILURE() << "refused but wrote, seed " << seed << " case " << n;
      }
      continue;
    }
    taken++;
    if (op == 2)
      do_multiply(&slow, &a, &b);
    else
      do_add(&slow, &a, &b, op == 1);
    const real::status slow_flags =
        convert_rounded(&slow, fmt, &slow, direction, tininess);
    if (!same_record(fast, slow) || fast_flags != slow_flags) {
      failures++;
      ADD_FAILURE() << fmt->name << " op " << op << " direction "
                    << static_cast<int>(direction) << " seed " << seed
                    << " case " << n << "\n  a " << describe(a) << "\n  b "
                    << describe(b) << "\n  kernel then rounding "
                    << describe(slow) << " flags " << slow_flags
                    << "\n  one pass             " << describe(fast)
                    << " flags " << fast_flags;
    }
  }
  // Most pairs are short enough and land in the range.
  EXPECT_GT(taken, kKernelCases / 4);
}

TEST(ReferenceKernels, AdditionMatches) {
  compare_kernels("a + b", add_fast, add_ref, kSeed, kKernelCases);
}

TEST(ReferenceKernels, SubtractionMatches) {
  compare_kernels("a - b", sub_fast, sub_ref, kSeed + 1, kKernelCases);
}

TEST(ReferenceKernels, MultiplicationMatches) {
  compare_kernels("a * b", do_multiply, ref::do_multiply, kSeed + 2,
                  kKernelCases);
}

// round_for_format can leave a normal record whose significand is all zero
// (half the smallest subnormal, tied to even); the decimal printer multiplies
// such records.  The product follows the half-word definition.
TEST(ReferenceKernels, MultiplicationOfAnAllZeroSignificand) {
  operand_source src(kSeed + 6);
  for (int exp :
       {-EXP_LIMIT, -EXP_LIMIT / 2, -5, 0, 3, EXP_LIMIT - 1, EXP_LIMIT}) {
    for (int n = 0; n < 50; n++) {
      real_value zero_sig;
      std::memset(&zero_sig, 0, sizeof(zero_sig));
      zero_sig.cl = rvc_normal;
      zero_sig.sign = n & 1;
      set_exponent(&zero_sig, exp);
      real_value other = src.value();
      for (int swap = 0; swap < 2; swap++) {
        const real_value &a = swap ? other : zero_sig;
        const real_value &b = swap ? zero_sig : other;
        real_value rf, rr;
        const bool ff = do_multiply(&rf, &a, &b);
        const bool fr = ref::do_multiply(&rr, &a, &b);
        ASSERT_TRUE(same_record(rf, rr) && ff == fr)
            << "exponent " << exp << " case " << n << " swap " << swap
            << "\n  other " << describe(other) << "\n  reference "
            << describe(rr) << "\n  fast      " << describe(rf);
      }
    }
  }
}

// The product of A and B through both kernels, into a fresh record and into
// each operand; an empty string when all agree, otherwise the records.
std::string product_difference(const real_value &a, const real_value &b) {
  real_value rf, rr;
  std::memset(&rf, 0x5a, sizeof(rf));
  std::memset(&rr, 0xa5, sizeof(rr));
  const bool ff = do_multiply(&rf, &a, &b);
  const bool fr = ref::do_multiply(&rr, &a, &b);
  real_value af = a, bf = b;
  const bool fa = do_multiply(&af, &af, &b);
  const bool fb = do_multiply(&bf, &a, &bf);
  if (same_record(rf, rr) && ff == fr && same_record(af, rr) && fa == fr &&
      same_record(bf, rr) && fb == fr)
    return std::string();
  return "\n  a " + describe(a) + "\n  b " + describe(b) + "\n  reference " +
         describe(rr) + " inexact " + std::to_string(fr) + "\n  fast      " +
         describe(rf) + " inexact " + std::to_string(ff) + "\n  fast r=a  " +
         describe(af) + " inexact " + std::to_string(fa) + "\n  fast r=b  " +
         describe(bf) + " inexact " + std::to_string(fb);
}

real_value normal_with(const uint32_t sig[SIG_WORD_COUNT], int exp, int sign) {
  real_value v;
  std::memset(&v, 0, sizeof(v));
  v.cl = rvc_normal;
  v.sign = sign;
  set_exponent(&v, exp);
  std::memcpy(v.sig, sig, sizeof(v.sig));
  return v;
}

void set_bit_range(uint32_t *sig, int from, int to, bool on) {
  for (int b = from; b < to; b++) {
    if (on)
      sig[b / 32] |= 1u << (b % 32);
    else
      sig[b / 32] &= ~(1u << (b % 32));
  }
}

// Significands of 100 to 160 bits, the widths of quad and the wide formats,
// where every partial sum of the accumulation truncates and the sticky bits
// of the steps can carry: random bits, long runs of ones that turn a sum
// into a power of two, zero half-words and zero stretches in the low
// half-words.
TEST(ReferenceKernels, MultiplicationOfWideSignificandsMatches) {
  const uint64_t seed = kSeed + 7;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  const auto below = [&rng](unsigned n) { return static_cast<int>(rng() % n); };
  const auto wide_significand = [&](uint32_t *sig) {
    const int width = 100 + below(61);
    const int low = SIG_TOTAL_BITS - width;
    for (int i = 0; i < SIG_WORD_COUNT; i++)
      sig[i] = static_cast<uint32_t>(rng());
    switch (below(6)) {
      case 0: {  // a run of ones, the rest random
        const int from = low + below(width);
        set_bit_range(sig, from, from + below(SIG_TOTAL_BITS - from + 1), true);
        break;
      }
      case 1:  // all ones but a few random bits
        set_bit_range(sig, 0, SIG_TOTAL_BITS, true);
        for (int n = below(3); n > 0; n--) {
          const int b = low + below(width);
          set_bit_range(sig, b, b + 1, false);
        }
        break;
      case 2: {  // one half-word zero
        const int h = 16 * below(SIG_TOTAL_BITS / 16);
        set_bit_range(sig, h, h + 16, false);
        break;
      }
      case 3: {  // a zero stretch
        const int from = below(SIG_TOTAL_BITS);
        set_bit_range(sig, from, from + below(SIG_TOTAL_BITS - from + 1),
                      false);
        break;
      }
      default:
        break;
    }
    set_bit_range(sig, 0, low, false);
    sig[SIG_WORD_COUNT - 1] |= 0x80000000u;
  };
  const auto exponent = [&]() {
    switch (below(8)) {
      case 0:
        return EXP_LIMIT / 2 - below(100);
      case 1:
        return -EXP_LIMIT / 2 + below(400);
      default:
        return below(401) - 200;
    }
  };
  int failures = 0;
  for (int n = 0; n < kKernelCases && failures < 5; n++) {
    uint32_t sa[SIG_WORD_COUNT], sb[SIG_WORD_COUNT];
    wide_significand(sa);
    wide_significand(sb);
    const real_value a = normal_with(sa, exponent(), below(2));
    real_value b = normal_with(sb, exponent(), below(2));
    if (below(4) == 0) {
      // Near the reciprocal of a, so that the product and its partial sums
      // lie just below a power of two: long runs of ones for the sticky
      // bits to carry through.
      real_value one;
      std::memset(&one, 0, sizeof(one));
      one.cl = rvc_normal;
      set_exponent(&one, 1);
      one.sig[SIG_WORD_COUNT - 1] = 0x80000000u;
      do_divide(&b, &one, &a);
      set_bit_range(b.sig, 0, SIG_TOTAL_BITS - 100 - below(61), false);
      set_exponent(&b, exponent());
    }
    const std::string diff = product_difference(a, b);
    if (!diff.empty()) {
      failures++;
      ADD_FAILURE() << "case " << n << diff;
    }
  }
}

// Products whose accumulation carries: significands of all ones, ones with
// one bit clear at the edges of the half-words and limbs, one plus one unit,
// zero half-words 8 or 9 and zero low half-words, each pair at exponent
// sums far from the limits, near the overflow limit and near the sum below
// which partial products underflow.
TEST(ReferenceKernels, MultiplicationOfCarryingShapes) {
  std::vector<std::array<uint32_t, SIG_WORD_COUNT>> shapes;
  for (int width : {100, 113, 128, 144, 160}) {
    const int low = SIG_TOTAL_BITS - width;
    const auto add = [&](int clear_from, int clear_to, int set_from,
                         int set_to) {
      std::array<uint32_t, SIG_WORD_COUNT> s;
      s.fill(0);
      set_bit_range(s.data(), low, SIG_TOTAL_BITS, true);
      set_bit_range(s.data(), clear_from, clear_to, false);
      set_bit_range(s.data(), set_from, set_to, true);
      set_bit_range(s.data(), 0, low, false);
      s[SIG_WORD_COUNT - 1] |= 0x80000000u;
      shapes.push_back(s);
    };
    add(0, 0, 0, 0);  // all ones
    for (int b : {low, low + 1, 63, 64, 79, 80, 127, 128, 143, 144, 158})
      if (b >= low)
        add(b, b + 1, 0, 0);                 // all ones but bit b
    add(low + 1, SIG_TOTAL_BITS - 1, 0, 0);  // 1 + one unit
    add(low, SIG_TOTAL_BITS - 1, 0, 0);      // 1
    add(128, 144, 0, 0);                     // half-word 8 zero
    add(144, 159, 0, 0);                     // half-word 9 just 0x8000
    add(64, 80, 0, 0);                       // half-word 4 zero
    add(low, 80, 0, 0);                      // low half-words zero
    add(low, 159, low, low + 1);             // 1 + one unit, exactly
    add(low + 64, 159, 0, 0);                // ones below, then 1
    add(low, SIG_TOTAL_BITS - 64, 0, 0);     // ones in the top 64
  }
  const int sums[] = {0,
                      1,
                      EXP_LIMIT / 2,
                      EXP_LIMIT - 1,
                      EXP_LIMIT,
                      EXP_LIMIT + 1,
                      2 * SIG_TOTAL_BITS - EXP_LIMIT,
                      2 * SIG_TOTAL_BITS - 1 - EXP_LIMIT,
                      2 * SIG_TOTAL_BITS - 2 - EXP_LIMIT,
                      SIG_TOTAL_BITS - EXP_LIMIT,
                      1 - EXP_LIMIT};
  for (int sum : sums) {
    const int ea = sum / 2, eb = sum - sum / 2;
    for (size_t i = 0; i < shapes.size(); i++) {
      for (size_t j = 0; j < shapes.size(); j++) {
        const real_value a = normal_with(shapes[i].data(), ea, i & 1);
        const real_value b = normal_with(shapes[j].data(), eb, j & 1);
        const std::string diff = product_difference(a, b);
        ASSERT_TRUE(diff.empty())
            << "exponent sum " << sum << " shapes " << i << " x " << j << diff;
      }
    }
  }
}

// Products just below a power of two, with the ones reaching down to the
// lowest kept bits of the late partial sums: a of 81 to 100 bits and b near
// its reciprocal with the trailing zeros of both adding up to 80 to 83.
// The sticky bits of the steps then carry through long runs of ones.
TEST(ReferenceKernels, MultiplicationJustBelowPowersOfTwo) {
  const uint64_t seed = kSeed + 8;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  real_value one;
  std::memset(&one, 0, sizeof(one));
  one.cl = rvc_normal;
  set_exponent(&one, 1);
  one.sig[SIG_WORD_COUNT - 1] = 0x80000000u;
  int failures = 0;
  for (int n = 0; n < 200000 && failures < 5; n++) {
    uint32_t sa[SIG_WORD_COUNT];
    for (int i = 0; i < SIG_WORD_COUNT; i++)
      sa[i] = static_cast<uint32_t>(rng());
    const int wa = 81 + static_cast<int>(rng() % 20);
    set_bit_range(sa, 0, SIG_TOTAL_BITS - wa, false);
    sa[SIG_WORD_COUNT - 1] |= 0x80000000u;
    const real_value a = normal_with(sa, static_cast<int>(rng() % 201) - 100,
                                     static_cast<int>(rng() % 2));
    real_value b;
    do_divide(&b, &one, &a);
    const int tzb = 80 - (SIG_TOTAL_BITS - wa) + static_cast<int>(rng() % 4);
    set_bit_range(b.sig, 0, tzb, false);
    if (rng() % 2) {
      // One unit of b's last kept bit up: the product just above.
      real_value unit;
      std::memset(&unit, 0, sizeof(unit));
      set_bit_range(unit.sig, tzb, tzb + 1, true);
      ref::add_significands(&b, &b, &unit);
      b.sig[SIG_WORD_COUNT - 1] |= 0x80000000u;
    }
    set_exponent(&b, static_cast<int>(rng() % 201) - 100);
    const std::string diff = product_difference(a, b);
    if (!diff.empty()) {
      failures++;
      ADD_FAILURE() << "case " << n << diff;
    }
  }
}

// Operands on both sides of each condition under which the accumulation is
// the exact product truncated once (path 3 of real/src/core/multiply.cc): b's
// bit 0, a's bits 0 to 143 equal to 1 (which the accumulation treats apart
// when b's even half-words are zero), b's even half-words zero or just bit
// 1, significands of 128 bits and one bit more (the edge of its 128-bit
// instance), at exponent sums at both ends of the range it takes.  Random
// bits elsewhere; every pair of shapes at every sum.
TEST(ReferenceKernels, MultiplicationAroundTheOddRoundedProduct) {
  const uint64_t seed = kSeed + 11;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  using shape = void (*)(uint32_t * sig, std::mt19937_64 & rng);
  const auto words = [](uint32_t *sig, std::mt19937_64 &rng) {
    for (int i = 0; i < SIG_WORD_COUNT; i++)
      sig[i] = static_cast<uint32_t>(rng());
  };
  static const shape a_shapes[] = {
      [](uint32_t *, std::mt19937_64 &) {},   // random
      [](uint32_t *sig, std::mt19937_64 &) {  // a mod 2^144 = 1
        std::memset(sig, 0, 4 * sizeof(uint32_t));
        sig[0] = 1;
        sig[4] &= 0xffff0000u;
      },
      [](uint32_t *sig, std::mt19937_64 &rng) {  // a mod 2^144 = 2 or 3
        std::memset(sig, 0, 4 * sizeof(uint32_t));
        sig[0] = 2 + (rng() & 1);
        sig[4] &= 0xffff0000u;
      },
      [](uint32_t *sig, std::mt19937_64 &rng) {  // a mod 2^144 = 1 + 2^k
        std::memset(sig, 0, 4 * sizeof(uint32_t));
        sig[4] &= 0xffff0000u;
        const int k = 1 + static_cast<int>(rng() % 143);
        sig[0] = 1;
        sig[k / 32] |= 1u << (k % 32);
      },
      [](uint32_t *sig, std::mt19937_64 &) { sig[0] = 0; },         // 128 bits
      [](uint32_t *sig, std::mt19937_64 &) { sig[0] = 1u << 31; },  // 129
      [](uint32_t *sig, std::mt19937_64 &) {  // quad's 113 bits
        sig[0] = 0;
        sig[1] &= 0xffff8000u;
      },
      [](uint32_t *sig, std::mt19937_64 &) {  // ones with a random low part
        for (int i = 1; i < SIG_WORD_COUNT; i++)
          sig[i] = 0xffffffffu;
      },
  };
  static const shape b_shapes[] = {
      [](uint32_t *sig, std::mt19937_64 &) { sig[0] &= ~1u; },  // bit 0 clear
      [](uint32_t *sig, std::mt19937_64 &) { sig[0] |= 1u; },   // bit 0 set
      [](uint32_t *sig, std::mt19937_64 &) {  // even half-words zero
        for (int i = 0; i < SIG_WORD_COUNT; i++)
          sig[i] &= 0xffff0000u;
      },
      [](uint32_t *sig, std::mt19937_64 &rng) {  // even half-words just 2
        for (int i = 0; i < SIG_WORD_COUNT; i++)
          sig[i] &= 0xffff0000u;
        sig[rng() % SIG_WORD_COUNT] |= 2u;
      },
      [](uint32_t *sig, std::mt19937_64 &) {  // bit 16 set, bit 0 clear
        sig[0] = (sig[0] | 0x10000u) & ~1u;
      },
      [](uint32_t *sig, std::mt19937_64 &) {  // odd, ones above
        sig[0] |= 1u;
        for (int i = 1; i < SIG_WORD_COUNT; i++)
          sig[i] = 0xffffffffu;
      },
      [](uint32_t *sig, std::mt19937_64 &) { sig[0] = 0; },         // 128 bits
      [](uint32_t *sig, std::mt19937_64 &) { sig[0] = 1u << 31; },  // 129
      [](uint32_t *sig, std::mt19937_64 &) {  // quad's 113 bits
        sig[0] = 0;
        sig[1] &= 0xffff8000u;
      },
  };
  const int far = 2 * SIG_TOTAL_BITS - 1 - EXP_LIMIT;
  const int sums[] = {0, 7, far, far - 1, EXP_LIMIT, EXP_LIMIT + 1};
  int failures = 0;
  for (size_t i = 0; i < std::size(a_shapes); i++) {
    for (size_t j = 0; j < std::size(b_shapes); j++) {
      for (int sum : sums) {
        for (int n = 0; n < 1000 && failures < 5; n++) {
          uint32_t sa[SIG_WORD_COUNT], sb[SIG_WORD_COUNT];
          words(sa, rng);
          words(sb, rng);
          a_shapes[i](sa, rng);
          b_shapes[j](sb, rng);
          sa[SIG_WORD_COUNT - 1] |= 0x80000000u;
          sb[SIG_WORD_COUNT - 1] |= 0x80000000u;
          const real_value a = normal_with(sa, sum / 2, n & 1);
          const real_value b = normal_with(sb, sum - sum / 2, (n >> 1) & 1);
          const std::string diff = product_difference(a, b);
          if (!diff.empty()) {
            failures++;
            ADD_FAILURE() << "shapes " << i << " x " << j << " exponent sum "
                          << sum << " case " << n << diff;
          }
        }
      }
    }
  }
}

TEST(ReferenceKernels, DivisionMatches) {
  compare_kernels("a / b", do_divide, ref::do_divide, kSeed + 3, kKernelCases);
}

// The primitives one by one, on raw significands (any bit pattern) and the
// full range of shift counts and bit numbers.
TEST(ReferencePrimitives, Match) {
  operand_source src(kSeed + 4);
  int failures = 0;
  auto check = [&](const char *what, int n, unsigned arg, const real_value &a,
                   const real_value &b, const real_value &fast,
                   const real_value &reference, long fast_result,
                   long reference_result) {
    if (same_record(fast, reference) && fast_result == reference_result)
      return;
    failures++;
    ADD_FAILURE() << what << " seed " << kSeed + 4 << " case " << n
                  << " argument " << arg << "\n  a " << describe(a) << "\n  b "
                  << describe(b) << "\n  reference " << describe(reference)
                  << " -> " << reference_result << "\n  fast      "
                  << describe(fast) << " -> " << fast_result;
  };

  for (int n = 0; n < kPrimitiveCases && failures < 5; n++) {
    real_value a = src.value(), b = src.partner(a);
    if (src.below(4) == 0) {  // raw patterns, top bit free
      for (int i = 0; i < SIG_WORD_COUNT; i++)
        a.sig[i] = static_cast<uint32_t>(src.bits()) >> src.below(32);
    }
    real_value f = a, r = a;

    const unsigned rs = src.below(SIG_TOTAL_BITS + 1);
    check("sticky_rshift_significand", n, rs, a, b, f, r,
          sticky_rshift_significand(&f, &a, rs),
          ref::sticky_rshift_significand(&r, &a, rs));
    f = r = a;
    check("sticky_rshift_significand in place", n, rs, a, b, f, r,
          sticky_rshift_significand(&f, &f, rs),
          ref::sticky_rshift_significand(&r, &r, rs));
    f = r = b;
    rshift_significand(&f, &a, rs);
    ref::rshift_significand(&r, &a, rs);
    check("rshift_significand", n, rs, a, b, f, r, 0, 0);

    const unsigned ls = src.below(200);
    f = r = b;
    lshift_significand(&f, &a, ls);
    ref::lshift_significand(&r, &a, ls);
    check("lshift_significand", n, ls, a, b, f, r, 0, 0);
    f = r = a;
    lshift_significand(&f, &f, ls);
    ref::lshift_significand(&r, &r, ls);
    check("lshift_significand in place", n, ls, a, b, f, r, 0, 0);
    f = r = a;
    lshift_significand_1(&f, &f);
    ref::lshift_significand_1(&r, &r);
    check("lshift_significand_1", n, 1, a, b, f, r, 0, 0);

    f = r = a;
    check("add_significands", n, 0, a, b, f, r, add_significands(&f, &f, &b),
          ref::add_significands(&r, &r, &b));
    const int carry = src.below(2);
    f = r = b;
    check("sub_significands", n, carry, a, b, f, r,
          sub_significands(&f, &a, &f, carry),
          ref::sub_significands(&r, &a, &r, carry));
    f = r = a;
    neg_significand(&f, &f);
    ref::neg_significand(&r, &r);
    check("neg_significand", n, 0, a, b, f, r, 0, 0);

    f = r = a;
    check("cmp_significands", n, 0, a, b, f, r, cmp_significands(&a, &b),
          ref::cmp_significands(&a, &b));
    check("cmp_significands equal", n, 0, a, a, f, r, cmp_significands(&a, &a),
          ref::cmp_significands(&a, &a));
    check("cmp_significand_0", n, 0, a, b, f, r, cmp_significand_0(&a),
          ref::cmp_significand_0(&a));

    const unsigned bit = src.below(SIG_TOTAL_BITS);
    check("test_significand_bit", n, bit, a, b, f, r,
          test_significand_bit(&a, bit), ref::test_significand_bit(&a, bit));
    set_significand_bit(&f, bit);
    ref::set_significand_bit(&r, bit);
    check("set_significand_bit", n, bit, a, b, f, r, 0, 0);
    f = r = a;
    clear_significand_below(&f, bit);
    ref::clear_significand_below(&r, bit);
    check("clear_significand_below", n, bit, a, b, f, r, 0, 0);

    // normalize sees any significand, exponents near the lower limit and
    // the decimal flag.
    f = a;
    f.cl = rvc_normal;
    if (src.below(2))
      set_exponent(&f, -EXP_LIMIT + static_cast<int>(src.below(200)));
    f.decimal = src.below(16) == 0;
    if (src.below(4) == 0)
      std::memset(f.sig, 0, src.below(SIG_WORD_COUNT + 1) * sizeof(uint32_t));
    r = f;
    const real_value before = f;
    normalize(&f);
    ref::normalize(&r);
    check("normalize", n, 0, before, b, f, r, 0, 0);

    // div_significands wants both significands normalized.
    if ((a.sig[4] & b.sig[4]) >> 31) {
      f = r = a;
      check("div_significands", n, 0, a, b, f, r, div_significands(&f, &f, &b),
            ref::div_significands(&r, &r, &b));
    }
  }
}

// Quotients whose remainder is zero only in the last word or whose divisor
// has zero low words: the shapes that a word-level division treats apart.
TEST(ReferencePrimitives, DivisionShapes) {
  operand_source src(kSeed + 5);
  int failures = 0;
  for (int n = 0; n < kPrimitiveCases && failures < 5; n++) {
    real_value q, b;
    std::memset(&q, 0, sizeof(q));
    std::memset(&b, 0, sizeof(b));
    src.significand(b.sig);
    const unsigned zero_words = src.below(SIG_WORD_COUNT);
    std::memset(b.sig, 0, zero_words * sizeof(uint32_t));
    b.sig[SIG_WORD_COUNT - 1] |= 0x80000000u;
    // a = b times a small odd quotient, renormalized, so that some
    // divisions are exact and others miss by a few ulps.
    real_value a = b;
    const uint32_t m = static_cast<uint32_t>(src.bits()) | 1u;
    uint64_t carry = 0;
    for (int i = 0; i < SIG_WORD_COUNT; i++) {
      const uint64_t p = uint64_t{a.sig[i]} * (m & 0xffu) + carry;
      a.sig[i] = static_cast<uint32_t>(p);
      carry = p >> 32;
    }
    while (carry) {
      ref::sticky_rshift_significand(&a, &a, 1);
      a.sig[SIG_WORD_COUNT - 1] |= static_cast<uint32_t>(carry & 1) << 31;
      carry >>= 1;
    }
    ref::normalize(&a);
    if (src.below(2))
      a.sig[src.below(2)] ^= 1u << src.below(32);
    a.sig[SIG_WORD_COUNT - 1] |= 0x80000000u;

    real_value f = q, r = q;
    const bool ff = div_significands(&f, &a, &b);
    const bool fr = ref::div_significands(&r, &a, &b);
    if (!same_record(f, r) || ff != fr) {
      failures++;
      ADD_FAILURE() << "div_significands seed " << kSeed + 5 << " case " << n
                    << "\n  a " << describe(a) << "\n  b " << describe(b)
                    << "\n  reference " << describe(r) << " -> " << fr
                    << "\n  fast      " << describe(f) << " -> " << ff;
    }
  }
}

}  // namespace
