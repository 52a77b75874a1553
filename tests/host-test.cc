// The host layer: mode tables, descriptor lookup, options, character tables,
// shared constants and the internal-error report.
#include <gtest/gtest.h>

#include "host/machmode.h"
#include "host/options.h"
#include "host/system.h"
#include "host/tree.h"
#include "real/real.h"
#include "test-util.h"

namespace {

// A scalar mode is its own inner mode, while complex and vector modes name the mode of their
// elements.
TEST(Modes, ClassesAndInnerModes) {
  struct {
    int mode, cls, inner;
  } cases[] = {
      {VOIDmode, MODE_RANDOM, VOIDmode},
      {QImode, MODE_INT, QImode},
      {TImode, MODE_INT, TImode},
      {HFmode, MODE_FLOAT, HFmode},
      {DFmode, MODE_FLOAT, DFmode},
      {SDmode, MODE_DECIMAL_FLOAT, SDmode},
      {TDmode, MODE_DECIMAL_FLOAT, TDmode},
      {HCmode, MODE_COMPLEX_FLOAT, HFmode},
      {DCmode, MODE_COMPLEX_FLOAT, DFmode},
      {V4SFmode, MODE_VECTOR_FLOAT, SFmode},
      {V2DFmode, MODE_VECTOR_FLOAT, DFmode},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(mode_name(c.mode));
    EXPECT_EQ(mode_class[c.mode], c.cls);
    EXPECT_EQ(mode_inner[c.mode], c.inner);
  }
  // The predicate also accepts vectors of floats, not just scalar modes.
  EXPECT_TRUE(float_mode_p(V2DFmode));
  EXPECT_FALSE(float_mode_p(SImode));
  EXPECT_TRUE(decimal_float_mode_p(DDmode));
  EXPECT_FALSE(decimal_float_mode_p(DFmode));
}

TEST(Modes, DescriptorLookupStaysInsideTheTable) {
  EXPECT_EQ(real_mode_format(HFmode), &ieee_half_format);
  EXPECT_EQ(real_mode_format(SFmode), &ieee_single_format);
  EXPECT_EQ(real_mode_format(DFmode), &ieee_double_format);
  EXPECT_EQ(real_mode_format(SDmode), &decimal_single_format);
  EXPECT_EQ(real_mode_format(DDmode), &decimal_double_format);
  EXPECT_EQ(real_mode_format(TDmode), &decimal_quad_format);
  // Ids outside the table on either side, and modes without a descriptor, must give null. The
  // int{} wrappers are needed because a braced list in a range-for must have a single element
  // type.
  for (int m :
       {-1, 0, 49, 56, int{SCmode}, 71, 85, int{NUM_MACHINE_MODES}, 1000})
    EXPECT_EQ(real_mode_format(m), nullptr) << m;

  // Comes after the lookups above because one of them expects SFmode to have its usual IEEE
  // format.
  test_util::ModeBinding bind(SFmode, &vax_f_format);
  EXPECT_EQ(real_mode_format(SFmode), &vax_f_format);
}

// The accelerator modes, after the others, each bound to its format and
// usable wherever a mode is.
TEST(Modes, AcceleratorModesHaveTheirFormats) {
  const struct {
    machine_mode mode;
    const real_format *fmt;
    const char *name;
  } cases[] = {{BFmode, &bfloat16_format, "BFmode"},
               {TF32mode, &tf32_format, "TF32mode"},
               {E4M3FNmode, &float8_e4m3fn_format, "E4M3FNmode"},
               {E8M0FNUmode, &float8_e8m0fnu_format, "E8M0FNUmode"},
               {E2M1FNmode, &float4_e2m1fn_format, "E2M1FNmode"}};
  for (const auto &c : cases) {
    EXPECT_EQ(real_mode_format(c.mode), c.fmt);
    EXPECT_STREQ(mode_name(c.mode), c.name);
    EXPECT_TRUE(float_mode_p(c.mode));
  }
  // Both bounds are inclusive, so a mode added to this range without a format fails here.
  for (int m = MIN_MODE_SMALL_FLOAT; m <= MAX_MODE_SMALL_FLOAT; m++) {
    ASSERT_NE(real_mode_format(m), nullptr) << m;
    EXPECT_EQ(mode_class[m], MODE_FLOAT);
  }
  // 464 folds to 448 in E4M3FN through its mode.
  const real_value v = real_from_string2("464", E4M3FNmode);
  long image[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target(image, &v, E4M3FNmode);
  // 464 lies halfway between 448 (1.75 * 2^8) and 480, whose pattern 0x7f is the NaN. The tie goes
  // to the even fraction, giving exponent field 15 and fraction 6, which is 0x7e.
  EXPECT_EQ(image[0], 0x7e);
  EXPECT_FALSE(HONOR_INFINITIES(E4M3FNmode));
  EXPECT_TRUE(HONOR_NANS(E4M3FNmode));
}

TEST(Options, WordOrderIsBitSix) {
  // The flags are global, so the whole word is saved and put back at the end; otherwise the order
  // set here would leak into later tests. The EXPECT checks do not return early, so the restore is
  // reached even when one fails.
  const int saved = global_options.x_target_flags;
  set_word_order_option(false);
  EXPECT_FALSE(word_order_option());
  EXPECT_EQ(global_options.x_target_flags & 0x40, 0);
  set_word_order_option(true);
  EXPECT_TRUE(word_order_option());
  EXPECT_EQ(global_options.x_target_flags & 0x40, 0x40);
  global_options.x_target_flags = saved;
}

TEST(CharacterTables, DigitsSpacesAndHexValues) {
  // Covers each byte value, with the expected answers worked out from character ranges instead of
  // a second table.
  for (int c = 0; c < 256; c++) {
    const bool digit = c >= '0' && c <= '9';
    EXPECT_EQ((_sch_istable[c] & 0x0004) != 0, digit) << c;
    // The range from tab to carriage return is codes 9 to 13, which also takes in newline,
    // vertical tab and form feed.
    const bool space = c == ' ' || (c >= '\t' && c <= '\r');
    EXPECT_EQ((_sch_istable[c] & 0x0040) != 0, space) << c;
    // 99 marks a character that is not a hexadecimal digit; it cannot be confused with a digit
    // value, which is at most 15.
    int hex = 99;
    if (digit)
      hex = c - '0';
    else if (c >= 'a' && c <= 'f')
      hex = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      hex = c - 'A' + 10;
    EXPECT_EQ(_hex_value[c], hex) << c;
  }
}

// With only the top significand bit set the fraction is 0.5, so exponent 1 gives 1 and exponent 0
// gives one half.
TEST(SharedConstants, OneHalfMinusOne) {
  struct {
    const real_value *v;
    int exp, sign;
  } cases[] = {{&dconst1, 1, 0}, {&dconsthalf, 0, 0}, {&dconstm1, 1, 1}};
  for (const auto &c : cases) {
    EXPECT_EQ(c.v->cl, rvc_normal);
    EXPECT_EQ(c.v->decimal, 0u);
    EXPECT_EQ(exponent_of(c.v), c.exp);
    EXPECT_EQ(static_cast<int>(c.v->sign), c.sign);
    EXPECT_EQ(c.v->sig[4], 0x80000000u);
    EXPECT_EQ(c.v->sig[0] | c.v->sig[1] | c.v->sig[2] | c.v->sig[3], 0u);
  }
}

TEST(Trees, ElementModeAndRtxMode) {
  tree_node t{DFmode};
  EXPECT_EQ(element_mode(&t), DFmode);
  // Value-initialized so that only the mode differs from zero.
  rtx_def x{};
  x.mode = SFmode;
  EXPECT_EQ(GET_MODE(&x), SFmode);
}

TEST(FancyAbortDeathTest, NamesFunctionFileAndLine) {
  // EXPECT_DEATH runs the call in a child process and matches the text against its standard error,
  // so the abort does not end the test program.
  EXPECT_DEATH(fancy_abort("real/src/core/record.cc", 42, "normalize"),
               "internal error in normalize, at real/src/core/record.cc:42");
}

}  // namespace
