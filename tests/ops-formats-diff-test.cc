// The nearest-even operations in the other IEEE-like binary formats against
// MPFR at the format's precision and exponent range (mpfr_check_range and
// mpfr_subnormalize): every operand and pair of operands of the 8-, 6- and
// 4-bit formats, random triples for fma, random images of the wider
// formats.  The formats without infinities get MPFR's result with the
// format's rules applied (docs/small-formats.md): the overflow rule past the
// largest finite value, the NaN or the saturation, the missing signed zero,
// zero or sign.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <random>

#include "real/plugin/realmpfr.h"
#include "real/real.h"
#include "test-util.h"

namespace {

using test_util::describe;
using test_util::to_mpfr;
using test_util::WordOrder;

constexpr int kRandomCases = test_util::kSanitized ? 3000 : 100000;

constexpr uint64_t kSeed = 0x666d742d6f707321ull;

enum class op { fma, sqrt, remainder, fmod };

// The format's value of the image bits U (in the low bits of word 0 for the
// small formats, random words for the wide ones).
real_value decode(const real_format *fmt, const long *buf) {
  real_value r;
  real_from_target_fmt(&r, buf, fmt);
  return r;
}

class FormatsDiff : public ::testing::TestWithParam<const real_format *> {
 protected:
  void SetUp() override {
    fmt_ = GetParam();
    for (mpfr_t *m : {&a_, &b_, &c_})
      mpfr_init2(*m, SIG_TOTAL_BITS);
    mpfr_init2(want_, fmt_->p);
    mpfr_init2(got_, SIG_TOTAL_BITS);
  }
  void TearDown() override {
    for (mpfr_t *m : {&a_, &b_, &c_, &want_, &got_})
      mpfr_clear(*m);
  }

  // MPFR's result of O on the operands, in the format's precision and range
  // (subnormals where the format has them), then the format's rules for
  // what it cannot hold: past the largest finite value (448 in
  // float8_e4m3fn, not MPFR's 480) the overflow rule, the NaN of a format
  // without NaNs, -0 without signed zeros, zero without a zero, a negative
  // value without a sign.
  void oracle(op o) {
    const long emin = fmt_->has_denorm ? fmt_->emin - fmt_->p + 1 : fmt_->emin;
    mpfr_range_scope range(emin, fmt_->emax);
    int t = 0;
    switch (o) {
      case op::fma:
        t = mpfr_fma(want_, a_, b_, c_, MPFR_RNDN);
        break;
      case op::sqrt:
        t = mpfr_sqrt(want_, a_, MPFR_RNDN);
        break;
      case op::remainder:
        t = mpfr_remainder(want_, a_, b_, MPFR_RNDN);
        break;
      case op::fmod:
        t = mpfr_fmod(want_, a_, b_, MPFR_RNDN);
        break;
    }
    t = mpfr_check_range(want_, t, MPFR_RNDN);
    if (fmt_->has_denorm)
      mpfr_subnormalize(want_, t, MPFR_RNDN);
    apply_format_rules();
  }

  void apply_format_rules() {
    real_value max;
    real_max_finite(&max, 0, fmt_);
    to_mpfr(got_, max);
    const int sign = mpfr_signbit(want_) ? -1 : 1;
    if (mpfr_nan_p(want_)) {
      // FP6 and FP4 saturate a NaN; the NaN of an invalid operation is
      // positive.
      if (!fmt_->has_nans)
        mpfr_set(want_, got_, MPFR_RNDN);
      return;
    }
    if (mpfr_inf_p(want_) || mpfr_cmpabs(want_, got_) > 0) {
      switch (fmt_->overflow) {
        case real_overflow::infinity:
          mpfr_set_inf(want_, sign);
          break;
        case real_overflow::nan:
          mpfr_set_nan(want_);
          break;
        case real_overflow::saturate:
          mpfr_set(want_, got_, MPFR_RNDN);
          mpfr_setsign(want_, want_, sign < 0, MPFR_RNDN);
          break;
      }
      return;
    }
    if (!fmt_->has_sign && sign < 0 && !mpfr_zero_p(want_)) {
      mpfr_set_nan(want_);
      return;
    }
    if (mpfr_zero_p(want_)) {
      if (!fmt_->has_zero) {
        // The least value, 2^-127 in float8_e8m0fnu.
        mpfr_set_ui_2exp(want_, 1, fmt_->emin - 1, MPFR_RNDN);
      } else if (!fmt_->has_signed_zero) {
        mpfr_set_zero(want_, 1);
      }
    }
  }

  void check(op o, const real_value *x, const real_value *y,
             const real_value *z) {
    if (real_isnan(x) || (y && real_isnan(y)) || (z && real_isnan(z)))
      return;
    to_mpfr(a_, *x);
    if (y)
      to_mpfr(b_, *y);
    if (z)
      to_mpfr(c_, *z);
    oracle(o);
    real_value r;
    switch (o) {
      case op::fma:
        real_fma(&r, fmt_, x, y, z);
        break;
      case op::sqrt:
        real_sqrt(&r, fmt_, x);
        break;
      case op::remainder:
        real_remainder(&r, fmt_, x, y);
        break;
      case op::fmod:
        real_fmod(&r, fmt_, x, y);
        break;
    }
    bool same;
    if (real_isnan(&r) || mpfr_nan_p(want_)) {
      same = real_isnan(&r) && mpfr_nan_p(want_);
    } else {
      to_mpfr(got_, r);
      same = mpfr_equal_p(got_, want_) &&
             mpfr_signbit(got_) == mpfr_signbit(want_);
    }
    if (!same && ++failures_ <= 10) {
      ADD_FAILURE() << fmt_->name << " op " << static_cast<int>(o) << " (seed "
                    << kSeed << ")\nx " << describe(*x)
                    << (y ? "\ny " + describe(*y) : "")
                    << (z ? "\nz " + describe(*z) : "") << "\ngot "
                    << describe(r) << "\nwant " << mpfr_get_d(want_, MPFR_RNDN);
    }
  }

  // A random image of the format, bits uniformly at random.
  real_value random_value(std::mt19937_64 &gen) {
    long buf[REAL_MAX_IMAGE_WORDS] = {};
    const int words = real_format_image_words(fmt_);
    for (int i = 0; i < words; i++)
      buf[i] = static_cast<long>(static_cast<uint32_t>(gen()));
    if (fmt_->image_bits)
      buf[0] &= (1L << fmt_->image_bits) - 1;
    if (fmt_ == &ieee_extended_intel_128_format) {
      // The integer bit of a normal x87 value, and no unused bits.
      buf[2] &= 0xffff;
      if (buf[2] & 0x7fff)
        buf[1] |= 0x80000000L;
      buf[3] = 0;
    }
    return decode(fmt_, buf);
  }

  const real_format *fmt_ = nullptr;
  mpfr_t a_, b_, c_, want_, got_;
  int failures_ = 0;
};

TEST_P(FormatsDiff, MatchesMpfrAtTheFormat) {
  WordOrder wo(false);
  std::mt19937_64 gen(kSeed);
  if (fmt_->image_bits && fmt_->image_bits <= 8) {
    // Every image and every pair.
    const long images = 1L << fmt_->image_bits;
    std::vector<real_value> all;
    for (long u = 0; u < images; u++)
      all.push_back(decode(fmt_, &u));
    for (const real_value &x : all) {
      check(op::sqrt, &x, nullptr, nullptr);
      for (const real_value &y : all) {
        check(op::remainder, &x, &y, nullptr);
        check(op::fmod, &x, &y, nullptr);
      }
    }
    for (int i = 0; i < kRandomCases; i++)
      check(op::fma, &all[gen() % all.size()], &all[gen() % all.size()],
            &all[gen() % all.size()]);
    return;
  }
  for (int i = 0; i < kRandomCases; i++) {
    const real_value x = random_value(gen), y = random_value(gen);
    real_value z = random_value(gen);
    if (i % 2) {
      // An addend that nearly cancels the product.
      real_value p;
      real_arithmetic(&p, MULT_EXPR, &x, &y);
      real_convert_fmt(&p, fmt_, &p);
      z = real_value_negate(&p);
    }
    const real_value mag = real_value_abs(&x);
    check(op::fma, &x, &y, &z);
    check(op::sqrt, &mag, nullptr, nullptr);
    check(op::remainder, &x, &y, nullptr);
    check(op::fmod, &x, &y, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    IeeeLike, FormatsDiff,
    ::testing::Values(&ieee_half_format, &bfloat16_format, &tf32_format,
                      &ieee_quad_format, &ieee_extended_intel_128_format,
                      &float8_e5m2_format, &float8_e4m3_format,
                      &float8_e3m4_format),
    [](const ::testing::TestParamInfo<const real_format *> &info) {
      return std::string(info.param->name);
    });

// The formats without infinities, where the overflow rule, the missing
// signed zero, zero or sign and the missing NaN decide the edges.
INSTANTIATE_TEST_SUITE_P(
    WithoutInfinities, FormatsDiff,
    ::testing::Values(&float8_e4m3fn_format, &float8_e4m3fnuz_format,
                      &float8_e5m2fnuz_format, &float8_e4m3b11fnuz_format,
                      &float8_e8m0fnu_format, &float6_e2m3fn_format,
                      &float6_e3m2fn_format, &float4_e2m1fn_format),
    [](const ::testing::TestParamInfo<const real_format *> &info) {
      return std::string(info.param->name);
    });

}  // namespace
