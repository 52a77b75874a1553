// The exact kernels of ops.h against MPFR, bit for bit: MPFR computes each
// operation at 160 bits truncating, and its inexact result gets the sticky
// bit, which is the rounding to odd the kernels promise.  Operands are full
// 160-bit records over a wide exponent span (real_internal's), with sparse
// significands for exact results and addends that nearly cancel the product.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstring>
#include <random>

#include "real/plugin/realmpfr.h"
#include "real/src/core/kernels.h"
#include "real/src/ops/ops.h"
#include "real/src/significand/record-pieces.h"
#include "test-util.h"

namespace {

using test_util::describe;
using test_util::random_full_normal;
using test_util::same_record;
using test_util::to_mpfr;
using test_util::zero_value;

constexpr int kCases = test_util::kSanitized ? 20000 : 300000;

constexpr uint64_t kSeed = 0x6f70732d6b65726eull;

// MPFR's result M of a 160-bit truncating operation with ternary value T, as
// the kernels' record: the sticky bit set when inexact, an infinity or zero
// with real::status_overflow or real::status_underflow beyond the record's
// range.
real_value expected_record(mpfr_t m, int t, real::status *status) {
  real_value r;
  *status = t ? real::status_inexact : real::status_none;
  if (mpfr_nan_p(m)) {
    get_canonical_qnan(&r, 0);
    return r;
  }
  if (mpfr_regular_p(m) && mpfr_get_exp(m) > EXP_LIMIT) {
    get_inf(&r, mpfr_signbit(m));
    *status = real::status_overflow | real::status_inexact;
    return r;
  }
  if (mpfr_regular_p(m) && mpfr_get_exp(m) < -EXP_LIMIT) {
    get_zero(&r, mpfr_signbit(m));
    *status = real::status_underflow | real::status_inexact;
    return r;
  }
  real_from_mpfr(&r, m, nullptr, MPFR_RNDZ);
  if (t)
    r.sig[0] |= 1;
  return r;
}

// A random record: full or sparse significand, exponent within SPAN of 0.
real_value random_operand(std::mt19937_64 &gen, int span) {
  real_value r = random_full_normal(gen);
  if (gen() % 3 == 0) {
    // Only the top few bits: products and roots of these are often exact.
    clear_significand_below(&r,
                            SIG_TOTAL_BITS - 1 - static_cast<int>(gen() % 60));
  }
  set_exponent(&r, static_cast<int>(gen() % (2 * span + 1)) - span);
  return r;
}

class KernelDiff : public ::testing::Test {
 protected:
  KernelDiff() {
    for (mpfr_t *m : {&a_, &b_, &c_, &want_})
      mpfr_init2(*m, SIG_TOTAL_BITS);
  }
  ~KernelDiff() override {
    for (mpfr_t *m : {&a_, &b_, &c_, &want_})
      mpfr_clear(*m);
  }
  void check(const char *what, uint64_t i, const real_value &got,
             real::status got_status, int t,
             std::initializer_list<real_value> ops) {
    real::status want_status;
    const real_value want = expected_record(want_, t, &want_status);
    // Only exactness, overflow and underflow are MPFR's to tell.
    const real::status mask =
        real::status_inexact | real::status_overflow | real::status_underflow;
    if (!same_record(got, want) || (got_status & mask) != want_status) {
      std::string text;
      for (const real_value &v : ops)
        text += describe(v) + "\n";
      ADD_FAILURE() << what << " case " << i << " (seed " << kSeed
                    << ")\noperands:\n"
                    << text << "got  " << describe(got) << " status "
                    << got_status << "\nwant " << describe(want) << " status "
                    << want_status;
      failures_++;
    }
  }
  mpfr_t a_, b_, c_, want_;
  int failures_ = 0;
};

TEST_F(KernelDiff, FusedMultiplyAddMatchesMpfr) {
  std::mt19937_64 gen(kSeed);
  mpfr_t product;
  mpfr_init2(product, 2 * SIG_TOTAL_BITS);
  for (int i = 0; i < kCases && failures_ < 10; i++) {
    // Half the cases near the middle, some across the whole range.
    const int span = i % 8 == 0 ? EXP_LIMIT / 2 : 200;
    const real_value a = random_operand(gen, span),
                     b = random_operand(gen, span);
    real_value c = random_operand(gen, span + 400);
    to_mpfr(a_, a);
    to_mpfr(b_, b);
    switch (i % 4) {
      case 0: {
        // C cancels the product to within a few of its last bits.
        mpfr_mul(product, a_, b_, MPFR_RNDN);
        mpfr_neg(c_, product, static_cast<mpfr_rnd_t>(gen() % 4));
        real_from_mpfr(&c, c_, nullptr, MPFR_RNDN);
        if (c.cl == rvc_normal)
          c.sig[gen() % 2] ^= static_cast<uint32_t>(gen()) & 0xff;
        break;
      }
      case 1:
        // C near the product's magnitude.
        set_exponent(&c, exponent_of(&a) + exponent_of(&b) -
                             static_cast<int>(gen() % 8) + 4);
        break;
      default:
        break;
    }
    if (exponent_of(&c) > EXP_LIMIT || exponent_of(&c) < -EXP_LIMIT)
      continue;
    to_mpfr(c_, c);
    const int t = mpfr_fma(want_, a_, b_, c_, MPFR_RNDZ);
    real_value got;
    const real::status s = op_fma(&got, &a, &b, &c);
    check("fma", i, got, s, t, {a, b, c});
  }
  mpfr_clear(product);
}

TEST_F(KernelDiff, SquareRootMatchesMpfr) {
  std::mt19937_64 gen(kSeed + 1);
  for (int i = 0; i < kCases && failures_ < 10; i++) {
    real_value a = random_operand(gen, EXP_LIMIT);
    a.sign = 0;
    if (i % 4 == 0) {
      // A perfect square: the root of a short significand, squared.
      real_value root = random_operand(gen, 1000);
      clear_significand_below(&root, SIG_TOTAL_BITS - 80);
      do_multiply(&a, &root, &root);
      a.sign = 0;
    }
    to_mpfr(a_, a);
    const int t = mpfr_sqrt(want_, a_, MPFR_RNDZ);
    real_value got;
    const real::status s = op_sqrt(&got, &a);
    check("sqrt", i, got, s, t, {a});
  }
}

TEST_F(KernelDiff, RemainderAndFmodMatchMpfr) {
  std::mt19937_64 gen(kSeed + 2);
  for (int i = 0; i < kCases / 4 && failures_ < 10; i++) {
    const real_value x = random_operand(gen, 2000);
    real_value y = random_operand(gen, 2000);
    if (i % 2)
      set_exponent(&y, exponent_of(&x) - static_cast<int>(gen() % 300) + 2);
    to_mpfr(a_, x);
    to_mpfr(b_, y);
    for (const bool remainder_p : {true, false}) {
      const int t = remainder_p ? mpfr_remainder(want_, a_, b_, MPFR_RNDZ)
                                : mpfr_fmod(want_, a_, b_, MPFR_RNDZ);
      real_value got;
      const real::status s = op_remainder(&got, &x, &y, remainder_p);
      check(remainder_p ? "remainder" : "fmod", i, got, s, t, {x, y});
    }
  }
}

// Exponents 2^26 apart: the modular power of two gives the answer at once.
TEST_F(KernelDiff, RemainderAcrossTheWholeExponentRange) {
  std::mt19937_64 gen(kSeed + 3);
  for (int i = 0; i < 40 && failures_ < 10; i++) {
    real_value x = random_operand(gen, 0), y = random_operand(gen, 0);
    set_exponent(&x, EXP_LIMIT - static_cast<int>(gen() % 100));
    set_exponent(&y, -EXP_LIMIT + static_cast<int>(gen() % 100) + 200);
    to_mpfr(a_, x);
    to_mpfr(b_, y);
    for (const bool remainder_p : {true, false}) {
      const int t = remainder_p ? mpfr_remainder(want_, a_, b_, MPFR_RNDZ)
                                : mpfr_fmod(want_, a_, b_, MPFR_RNDZ);
      real_value got;
      const real::status s = op_remainder(&got, &x, &y, remainder_p);
      check(remainder_p ? "remainder" : "fmod", i, got, s, t, {x, y});
    }
  }
}

// The paths for significands of at most 64 bits against the general paths,
// bit for bit: random short significands (all ones, a single bit, squares
// and products of short numbers among them) over exponents near 0 and near
// the ends of the record's range.
class NarrowPaths : public ::testing::Test {
 protected:
  // A normal record whose significand has at most 64 bits.
  static real_value narrow_operand(std::mt19937_64 &gen, int span) {
    real_value r = random_full_normal(gen);
    clear_significand_below(&r,
                            SIG_TOTAL_BITS - 1 - static_cast<int>(gen() % 64));
    switch (gen() % 6) {
      case 0:
        clear_significand_below(&r, SIG_TOTAL_BITS - 1);
        break;
      case 1:
        clear_significand_below(&r, SIG_TOTAL_BITS - 64);
        for (int w = 3; w < SIG_WORD_COUNT; w++)
          r.sig[w] = ~0u;
        break;
      case 2: {
        // The square of a 32-bit number: an exact root.
        const uint64_t h = gen() >> 32 | uint64_t{1} << 31;
        const uint64_t sq = h * h;
        std::memset(r.sig, 0, sizeof(r.sig));
        r.sig[4] = static_cast<uint32_t>(sq >> 32);
        r.sig[3] = static_cast<uint32_t>(sq);
        set_exponent(&r, 0);
        normalize(&r);
        break;
      }
      default:
        break;
    }
    const int e = static_cast<int>(gen() % (2 * span + 1)) - span;
    set_exponent(&r, e);
    if (gen() % 16 == 0)
      set_exponent(
          &r, (gen() & 1 ? EXP_LIMIT : -EXP_LIMIT) -
                  static_cast<int>(gen() % 130) * (gen() & 1 ? -1 : 1) / 2);
    return r;
  }
  void compare(const char *what, uint64_t i, const real_value &fast,
               real::status fast_status, const real_value &wide,
               real::status wide_status,
               std::initializer_list<real_value> ops) {
    if (same_record(fast, wide) && fast_status == wide_status)
      return;
    std::string text;
    for (const real_value &v : ops)
      text += describe(v) + "\n";
    ADD_FAILURE() << what << " case " << i << " (seed " << kSeed
                  << ")\noperands:\n"
                  << text << "fast " << describe(fast) << " status "
                  << fast_status << "\nwide " << describe(wide) << " status "
                  << wide_status;
    failures_++;
  }
  int failures_ = 0;
};

TEST_F(NarrowPaths, SquareRootMatchesTheGeneralPath) {
  std::mt19937_64 gen(kSeed + 4);
  for (int i = 0; i < 4 * kCases && failures_ < 10; i++) {
    real_value a = narrow_operand(gen, 3000);
    a.sign = 0;
    real_value fast, wide;
    const real::status fs = op_sqrt(&fast, &a), ws = op_sqrt_wide(&wide, &a);
    compare("sqrt", i, fast, fs, wide, ws, {a});
  }
}

// The root rounded to odd at 64 bits: op_sqrt's top 64 bits with the OR of
// the rest in bit 0, so that rounding either to a format of at most 62 bits
// gives the same record.
TEST_F(NarrowPaths, ShortRootIsTheFullRootRoundedToOdd) {
  std::mt19937_64 gen(kSeed + 6);
  const real_format *formats[] = {&ieee_double_format, &ieee_single_format,
                                  &ieee_half_format, &bfloat16_format,
                                  &float8_e4m3fn_format};
  const auto check = [&](int i, const real_value &a) {
    real_value full, short_root;
    const real::status fs = op_sqrt(&full, &a),
                       ss = op_sqrt_short(&short_root, &a);
    real_value odd = full;
    const bool below = odd.sig[0] || odd.sig[1] || odd.sig[2];
    odd.sig[0] = below ? 1 : 0;
    odd.sig[1] = odd.sig[2] = 0;
    compare("sqrt rounded to odd at 64 bits", i, short_root, ss, odd, fs, {a});
    for (const real_format *fmt : formats) {
      real_value x, y;
      real_convert_fmt(&x, fmt, &short_root);
      real_convert_fmt(&y, fmt, &full);
      compare(fmt->name, i, x, ss, y, fs, {a});
    }
  };
  // Where the remainder X - S^2 of the integer root S equals 2S (the
  // significand 2^63 + 2 at an odd exponent), and its neighbours; then
  // random operands.
  for (uint64_t top : {0x8000000000000002ull, 0x8000000000000001ull,
                       0x8000000000000003ull, 0xffffffffffffffffull}) {
    for (int exp : {1, 0}) {
      real_value a;
      store_normal(&a, 0, exp, {0, top << 32, top >> 32});
      check(-1, a);
    }
  }
  for (int i = 0; i < 2 * kCases && failures_ < 10; i++) {
    real_value a = narrow_operand(gen, 3000);
    a.sign = 0;
    check(i, a);
  }
}

TEST_F(NarrowPaths, FusedMultiplyAddMatchesTheGeneralPath) {
  std::mt19937_64 gen(kSeed + 5);
  for (int i = 0; i < 4 * kCases && failures_ < 10; i++) {
    const real_value a = narrow_operand(gen, 300), b = narrow_operand(gen, 300);
    real_value c = narrow_operand(gen, 300);
    switch (i % 5) {
      case 0:
        // The addend near the product, so that the sum cancels.
        set_exponent(&c, exponent_of(&a) + exponent_of(&b) -
                             static_cast<int>(gen() % 70) + 2);
        break;
      case 1: {
        // The product's negation, rounded to a narrow significand: exact
        // cancellation or a few bits left.
        real_value p;
        do_multiply(&p, &a, &b);
        if (p.cl != rvc_normal)
          break;
        c = real_value_negate(&p);
        clear_significand_below(
            &c, SIG_TOTAL_BITS - static_cast<int>(gen() % 64) - 1);
        break;
      }
      case 2:
        // Terms near the edge of the four-limb window.
        set_exponent(&c, exponent_of(&a) + exponent_of(&b) +
                             static_cast<int>(gen() % 16) +
                             (gen() & 1 ? 120 : -140));
        break;
      case 3:
        c = zero_value(static_cast<int>(gen() & 1));
        break;
      default:
        break;
    }
    if (c.cl == rvc_normal &&
        (exponent_of(&c) > EXP_LIMIT || exponent_of(&c) < -EXP_LIMIT))
      continue;
    real_value fast, wide;
    const real::status fs = op_fma(&fast, &a, &b, &c),
                       ws = op_fma_wide(&wide, &a, &b, &c);
    compare("fma", i, fast, fs, wide, ws, {a, b, c});
  }
}

}  // namespace
