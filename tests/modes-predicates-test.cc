// Mode semantics predicates under every option setting, and the shortening
// test on pairs of formats.
#include <gtest/gtest.h>

#include <cstring>

#include "host/machmode.h"
#include "host/options.h"
#include "host/tree.h"
#include "real/real.h"
#include "test-util.h"

namespace {

// Tests rebind modes and change options; both are put back afterwards.
class HonorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_options_ = global_options;
    std::memcpy(saved_formats_, real_format_for_mode, sizeof(saved_formats_));
  }
  void TearDown() override {
    global_options = saved_options_;
    std::memcpy(real_format_for_mode, saved_formats_, sizeof(saved_formats_));
  }

  static void bind(machine_mode m, const real_format *fmt) {
    real_format_for_mode[m - MIN_MODE_FLOAT] = fmt;
  }

  // Every combination of the four options the predicates read.
  static void set_options(int bits) {
    global_options.x_flag_finite_math_only = bits & 1;
    global_options.x_flag_signaling_nans = (bits >> 1) & 1;
    global_options.x_flag_signed_zeros = (bits >> 2) & 1;
    global_options.x_flag_rounding_math = (bits >> 3) & 1;
  }

 private:
  real_options saved_options_;
  const real_format *saved_formats_[NUM_FLOAT_FORMAT_MODES];
};

// What each kind of format can represent, written out by hand.
struct capability {
  const real_format *fmt;
  bool nans, inf, signed_zero, sign_dependent_rounding;
};

const capability capabilities[] = {
    {&ieee_single_format, true, true, true, true},
    {&ieee_double_format, true, true, true, true},
    {&ieee_half_format, true, true, true, true},
    {&ieee_quad_format, true, true, true, true},
    {&ibm_extended_format, true, true, true, true},
    {&vax_f_format, false, false, false, false},
    {&vax_d_format, false, false, false, false},
    {&vax_g_format, false, false, false, false},
    {&arm_half_format, false, false, true, true},
    {&spu_single_format, false, false, true, false},
    {&decimal_double_format, true, true, true, true},
};

struct answers {
  bool nans, snans, inf, signed_zeros, sdr;
};

answers ask(machine_mode m) {
  return {HONOR_NANS(m), HONOR_SNANS(m), HONOR_INFINITIES(m),
          HONOR_SIGNED_ZEROS(m), HONOR_SIGN_DEPENDENT_ROUNDING(m)};
}

answers expected_for(const capability &c) {
  const real_options &o = global_options;
  const bool nans = c.nans && !o.x_flag_finite_math_only;
  return {nans, nans && o.x_flag_signaling_nans != 0,
          c.inf && !o.x_flag_finite_math_only,
          c.signed_zero && o.x_flag_signed_zeros != 0,
          c.sign_dependent_rounding && o.x_flag_rounding_math != 0};
}

void expect_answers(const answers &want, const answers &got) {
  EXPECT_EQ(want.nans, got.nans) << "HONOR_NANS";
  EXPECT_EQ(want.snans, got.snans) << "HONOR_SNANS";
  EXPECT_EQ(want.inf, got.inf) << "HONOR_INFINITIES";
  EXPECT_EQ(want.signed_zeros, got.signed_zeros) << "HONOR_SIGNED_ZEROS";
  EXPECT_EQ(want.sdr, got.sdr) << "HONOR_SIGN_DEPENDENT_ROUNDING";
}

// A scalar float mode, a complex mode of it and a vector mode of it all
// answer with the element's format, in all three forms.
TEST_F(HonorTest, TruthTablesForEveryFormatClassAndOption) {
  const machine_mode element = SFmode;
  const machine_mode users[] = {SFmode, SCmode, V4SFmode};
  for (const capability &c : capabilities) {
    bind(element, c.fmt);
    for (int bits = 0; bits < 16; bits++) {
      set_options(bits);
      for (machine_mode m : users) {
        SCOPED_TRACE(::testing::Message() << c.fmt->name << " " << mode_name(m)
                                          << " options " << bits);
        const answers want = expected_for(c);
        expect_answers(want, ask(m));

        const tree_node t = {m};
        expect_answers(
            want, {HONOR_NANS(&t), HONOR_SNANS(&t), HONOR_INFINITIES(&t),
                   HONOR_SIGNED_ZEROS(&t), HONOR_SIGN_DEPENDENT_ROUNDING(&t)});
        rtx_def x = {};
        x.mode = m;
        expect_answers(
            want, {HONOR_NANS(&x), HONOR_SNANS(&x), HONOR_INFINITIES(&x),
                   HONOR_SIGNED_ZEROS(&x), HONOR_SIGN_DEPENDENT_ROUNDING(&x)});
      }
    }
  }
}

// Modes of the default table: binary, decimal, complex and vector of double.
TEST_F(HonorTest, DefaultModesFollowTheOptions) {
  const machine_mode modes[] = {HFmode, DFmode, SDmode,
                                TDmode, DCmode, V2DFmode};
  for (int bits = 0; bits < 16; bits++) {
    set_options(bits);
    for (machine_mode m : modes) {
      SCOPED_TRACE(::testing::Message() << mode_name(m) << " options " << bits);
      expect_answers(expected_for({nullptr, true, true, true, true}), ask(m));
    }
  }
}

TEST_F(HonorTest, NonFloatingModesHonourNothing) {
  const machine_mode modes[] = {VOIDmode, BLKmode, QImode,
                                SImode,   DImode,  TImode};
  for (int bits = 0; bits < 16; bits++) {
    set_options(bits ^ 0xe);  // the most permissive setting comes first
    for (machine_mode m : modes) {
      SCOPED_TRACE(::testing::Message() << mode_name(m) << " options " << bits);
      expect_answers({false, false, false, false, false}, ask(m));
      rtx_def x = {};
      x.mode = m;
      EXPECT_FALSE(HONOR_SNANS(&x));
    }
  }
  // A mode number past the per-mode tables names no mode.
  set_options(0xe);
  rtx_def x = {};
  x.mode = 100;
  EXPECT_FALSE(HONOR_NANS(&x));
  EXPECT_FALSE(HONOR_SNANS(&x));
}

// A floating mode that has no format entry is not a question callers ask.
TEST_F(HonorTest, FloatingModeWithoutFormatIsAnInternalError) {
  GTEST_FLAG_SET(death_test_style, test_util::kThreadsafeDeathTests);
  bind(DFmode, nullptr);
  set_options(0xe);
  EXPECT_DEATH(HONOR_NANS(DFmode), "internal error in HONOR_NANS");
  EXPECT_DEATH(HONOR_INFINITIES(V2DFmode),
               "internal error in HONOR_INFINITIES");
  EXPECT_DEATH(HONOR_SIGNED_ZEROS(DCmode),
               "internal error in HONOR_SIGNED_ZEROS");
  EXPECT_DEATH(HONOR_SIGN_DEPENDENT_ROUNDING(DFmode),
               "internal error in HONOR_SIGN_DEPENDENT_ROUNDING");
  EXPECT_DEATH(HONOR_SNANS(DFmode), "internal error in HONOR_NANS");
}

// HONOR_SNANS on an rtx reads the mode only when the option asks for it, so
// with the option clear even a mode without a format is answered.
TEST_F(HonorTest, SnansOnRtxTestsTheOptionFirst) {
  GTEST_FLAG_SET(death_test_style, test_util::kThreadsafeDeathTests);
  bind(DFmode, nullptr);
  rtx_def x = {};
  x.mode = DFmode;
  global_options.x_flag_signaling_nans = 0;
  EXPECT_FALSE(HONOR_SNANS(&x));
  global_options.x_flag_signaling_nans = 1;
  EXPECT_DEATH(HONOR_SNANS(&x), "internal error in HONOR_NANS");
}

TEST_F(HonorTest, ShortenPairs) {
  struct {
    const real_format *wide, *narrow;
    bool expected;
  } cases[] = {
      {&ieee_double_format, &ieee_single_format, true},
      {&ieee_single_format, &ieee_half_format, true},
      {&ieee_quad_format, &ieee_double_format, true},
      {&ieee_quad_format, &ieee_single_format, true},
      // 64 bits do not reach 2 * 53 + 1.
      {&ieee_extended_intel_96_format, &ieee_double_format, false},
      {&ieee_extended_intel_96_format, &ieee_single_format, true},
      // The narrow format lacks NaNs and infinities: the wide may have them.
      {&ieee_double_format, &arm_half_format, true},
      // ...but not the other way round.
      {&arm_half_format, &ieee_half_format, false},
      // Conditions 1 to 8 hold; the wide format is composite.
      {&ibm_extended_format, &ieee_single_format, false},
      {&ibm_extended_format, &ieee_half_format, false},
      // Round toward zero on one side only.
      {&spu_single_format, &ieee_half_format, false},
      // The same with every other condition met (neither side has
      // sign-dependent rounding); a narrow format that rounds to nearest
      // passes.
      {&real_internal_format, &spu_single_format, false},
      {&real_internal_format, &vax_f_format, true},
      {&decimal_quad_format, &decimal_double_format, true},
      {&decimal_double_format, &decimal_single_format, true},
      {&ieee_quad_format, &decimal_single_format, false},
      {&decimal_quad_format, &ieee_half_format, false},
      // Precision is ample, the exponent range is not.
      {&vax_d_format, &vax_f_format, false},
      {&ieee_double_format, &vax_f_format, false},
      // Same precision on both sides.
      {&ieee_double_format, &ieee_double_format, false},
      {&ieee_single_format, &ieee_double_format, false},
      // No sign-dependent rounding in the internal format.
      {&real_internal_format, &ieee_double_format, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.wide->name << " over " << c.narrow->name);
    bind(DFmode, c.wide);
    bind(SFmode, c.narrow);
    EXPECT_EQ(c.expected, real_can_shorten_arithmetic(DFmode, SFmode));
  }
}

// Each of the four range conditions alone can refuse: the two narrow formats
// make a different bound the stricter one of each pair.
TEST_F(HonorTest, ShortenNeedsEveryRangeCondition) {
  real_format wide = ieee_double_format;
  real_format narrow = ieee_single_format;
  struct {
    int narrow_emin, narrow_emax, wide_emin, wide_emax;
    bool expected;
  } cases[] = {
      // Bounds: emin below -2026 (3) and -1036 (4), emax above 22 (5) and
      // 1036 (6).
      {-1000, 10, -2027, 1037, true},
      {-1000, 10, -2026, 1037, false},
      {-1000, 10, -2027, 1036, false},
      // Bounds: emin below -46 (3) and -1036 (4), emax above 2002 (5) and
      // 1036 (6).
      {-10, 1000, -1037, 2003, true},
      {-10, 1000, -1036, 2003, false},
      {-10, 1000, -1037, 2002, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "narrow " << c.narrow_emin << ".." << c.narrow_emax
                 << " wide " << c.wide_emin << ".." << c.wide_emax);
    narrow.emin = c.narrow_emin;
    narrow.emax = c.narrow_emax;
    wide.emin = c.wide_emin;
    wide.emax = c.wide_emax;
    bind(SFmode, &narrow);
    bind(DFmode, &wide);
    EXPECT_EQ(c.expected, real_can_shorten_arithmetic(DFmode, SFmode));
  }
}

// Modes without a descriptor of their own are answered, not aborted.
TEST_F(HonorTest, ShortenWithoutDescriptorIsFalse) {
  EXPECT_FALSE(real_can_shorten_arithmetic(DCmode, SFmode));
  EXPECT_FALSE(real_can_shorten_arithmetic(DFmode, V4SFmode));
  EXPECT_FALSE(real_can_shorten_arithmetic(DImode, SFmode));
  EXPECT_FALSE(real_can_shorten_arithmetic(DFmode, VOIDmode));
  bind(SFmode, nullptr);
  EXPECT_FALSE(real_can_shorten_arithmetic(DFmode, SFmode));
  bind(SFmode, &ieee_single_format);
  bind(DFmode, nullptr);
  EXPECT_FALSE(real_can_shorten_arithmetic(DFmode, SFmode));
}

}  // namespace
