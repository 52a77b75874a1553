// Rounding to a format: ties to even, the carry out of the significand,
// subnormal shifts, underflow, truncating formats, formats without subnormals,
// NaN payloads; mode conversion, exact truncation and significand sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/system.h"
#include "real/plugin/dfp.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"
#include "real/src/rounding/rounding.h"
#include "test-util.h"

namespace {

using test_util::describe;
using test_util::inf_value;
using test_util::integer_times_pow2;
using test_util::ModeBinding;
using test_util::ones_below;
using test_util::same_record;
using test_util::zero_value;

// V with bit N of the significand also set.
real_value with_bit(real_value v, int n) {
  // V is passed by value, so the caller's constant stays as it was. Bit 159 is the top of the
  // significand and stands for half of 2^exponent; bit N therefore weighs 2^(exponent - 160 + N).
  // In the value 1, whose exponent is 1, bit 1 adds 2^-158.
  set_significand_bit(&v, n);
  return v;
}

// One conversion: in is rounded to fmt and must give out, sign of zero included; what labels the
// row in a failure message.
struct RoundCase {
  const char *what;
  const real_format *fmt;
  real_value in;
  real_value out;
};

// Each row goes through real_convert with SFmode bound to the row's format.
TEST(RoundForFormat, ConvertTable) {
  // In ones_below the arguments are the sign, the number of one bits and the power of two just
  // above them, so max_single is 2^128 - 2^104.
  const real_value one = integer_times_pow2(0, 1, 0);
  const real_value max_single = ones_below(0, 24, 128);
  // Record exponents are one above the usual power, as the significand lies in [1/2, 1): 2^128 has
  // exponent 129. The first tie is 1 + 2^-24, midway between 1 and 1 + 2^-23, and goes to the even
  // 1; with 3 in place of 1 it goes up to 1 + 2^-22. The overflow row is 2^128 - 2^103, midway
  // between the largest single and 2^128. In the first VAX row 2^-128 - 2^-153 starts one exponent
  // below the minimum, and only the carry to 2^-128 keeps it from becoming zero.
  const RoundCase cases[] = {
      {"tie to even stays", &ieee_single_format,
       integer_times_pow2(0, (1ull << 24) + 1, -24), one},
      {"tie to even rounds up", &ieee_single_format,
       integer_times_pow2(0, (1ull << 24) + 3, -24),
       integer_times_pow2(0, (1ull << 22) + 1, -22)},
      {"above half rounds up", &ieee_single_format,
       integer_times_pow2(0, (1ull << 60) + (1ull << 36) + 1, -60),
       integer_times_pow2(0, (1ull << 23) + 1, -23)},
      {"negative tie", &ieee_single_format,
       integer_times_pow2(1, (1ull << 24) + 1, -24),
       integer_times_pow2(1, 1, 0)},
      {"max plus half ulp overflows", &ieee_single_format,
       integer_times_pow2(0, (1ull << 25) - 1, 103), inf_value(0)},
      {"negative max plus half ulp", &ieee_single_format,
       integer_times_pow2(1, (1ull << 25) - 1, 103), inf_value(1)},
      {"max plus just under half ulp", &ieee_single_format,
       integer_times_pow2(0, (((1ull << 25) - 1) << 30) - 1, 73), max_single},
      {"carry within range", &ieee_single_format, ones_below(0, 30, 5),
       integer_times_pow2(0, 1, 5)},
      {"exponent 129 overflows", &ieee_single_format,
       integer_times_pow2(0, 1, 128), inf_value(0)},
      {"exponent 129 fits spu", &spu_single_format,
       integer_times_pow2(0, 1, 128), integer_times_pow2(0, 1, 128)},
      {"spu beyond emax", &spu_single_format, integer_times_pow2(1, 1, 129),
       inf_value(1)},
      {"spu truncates", &spu_single_format,
       integer_times_pow2(0, (1ull << 30) + (1ull << 6) + 1, -30), one},
      {"spu truncates all ones", &spu_single_format, ones_below(0, 40, 1),
       ones_below(0, 24, 1)},
      {"smallest subnormal", &ieee_single_format,
       integer_times_pow2(0, 1, -149), integer_times_pow2(0, 1, -149)},
      {"largest subnormal", &ieee_single_format, ones_below(0, 23, -126),
       ones_below(0, 23, -126)},
      {"subnormal drops bits", &ieee_single_format,
       integer_times_pow2(0, (1ull << 20) + 1, -149 - 20),
       integer_times_pow2(0, 1, -149)},
      {"subnormal tie to even", &ieee_single_format,
       integer_times_pow2(0, 3, -150), integer_times_pow2(0, 1, -148)},
      {"subnormal rounds into normal", &ieee_single_format,
       ones_below(0, 30, -126), integer_times_pow2(0, 1, -126)},
      {"half of smallest subnormal", &ieee_single_format,
       integer_times_pow2(0, 1, -150), zero_value(0)},
      {"negative half of smallest subnormal", &ieee_single_format,
       integer_times_pow2(1, 1, -150), zero_value(1)},
      {"above half of smallest subnormal", &ieee_single_format,
       integer_times_pow2(1, 3, -151), integer_times_pow2(1, 1, -149)},
      {"just above half of smallest subnormal", &ieee_single_format,
       integer_times_pow2(0, (1ull << 40) + 1, -190),
       integer_times_pow2(0, 1, -149)},
      {"sticky bit shifted out", &ieee_single_format,
       with_bit(integer_times_pow2(0, 1, -150), 0),
       integer_times_pow2(0, 1, -149)},
      {"sticky bit shifted out of a tie", &ieee_single_format,
       with_bit(integer_times_pow2(1, 5, -150), 0),
       integer_times_pow2(1, 3, -149)},
      {"below half of smallest subnormal", &ieee_single_format,
       integer_times_pow2(1, 1, -151), zero_value(1)},
      {"far below", &ieee_single_format, integer_times_pow2(0, 1, -10000),
       zero_value(0)},
      {"spu truncates subnormal", &spu_single_format, ones_below(0, 30, -126),
       ones_below(0, 23, -126)},
      {"vax carry saves emin - 1", &vax_f_format, ones_below(0, 25, -128),
       integer_times_pow2(0, 1, -128)},
      {"vax negative carry", &vax_f_format, ones_below(1, 25, -128),
       integer_times_pow2(1, 1, -128)},
      {"vax emin - 1 without carry", &vax_f_format, ones_below(1, 24, -128),
       zero_value(0)},
      {"vax emin - 1 guard clear", &vax_f_format,
       integer_times_pow2(0, 1, -129), zero_value(0)},
      {"vax below emin - 1", &vax_f_format, ones_below(0, 40, -129),
       zero_value(0)},
      {"vax emin survives", &vax_f_format, integer_times_pow2(1, 1, -128),
       integer_times_pow2(1, 1, -128)},
      {"vax negative zero", &vax_f_format, zero_value(1), zero_value(0)},
      {"ieee negative zero", &ieee_single_format, zero_value(1), zero_value(1)},
      {"infinity", &ieee_single_format, inf_value(1), inf_value(1)},
      {"vax overflow", &vax_f_format, integer_times_pow2(0, 1, 127),
       inf_value(0)},
      {"round 53 keeps extended range", &ieee_extended_intel_96_round_53_format,
       integer_times_pow2(0, (1ull << 60) + 1, -60 + 16000),
       integer_times_pow2(0, 1, 16000)},
      {"extended keeps 2^-60", &ieee_extended_intel_96_format,
       integer_times_pow2(0, (1ull << 60) + 1, -60),
       integer_times_pow2(0, (1ull << 60) + 1, -60)},
      {"round 53 drops 2^-60", &ieee_extended_intel_96_round_53_format,
       integer_times_pow2(0, (1ull << 60) + 1, -60), one},
      {"internal rounds at bit 2", &real_internal_format,
       with_bit(with_bit(one, 2), 1), with_bit(one, 3)},
      {"internal tie to even", &real_internal_format, with_bit(one, 1), one},
      {"quad tie to even", &ieee_quad_format,
       with_bit(integer_times_pow2(0, 1, 0), SIG_TOTAL_BITS - 114), one},
      {"half overflow by carry", &ieee_half_format, ones_below(0, 12, 16),
       inf_value(0)},
      {"arm half carry fits", &arm_half_format, ones_below(0, 12, 16),
       integer_times_pow2(0, 1, 16)},
  };
  for (const RoundCase &c : cases) {
    // The binding is made inside the loop body, so it is destroyed at the end of each row, before
    // the next row binds SFmode to its own format.
    ModeBinding bind(SFmode, c.fmt);
    real_value r;
    real_convert(&r, SFmode, &c.in);
    // Whole records are compared and not numeric values, because a numeric comparison would take
    // -0 and +0 for equal, and several rows differ in just that.
    EXPECT_TRUE(same_record(r, c.out))
        << c.what << " (" << c.fmt->name << ")\n got " << describe(r)
        << "\nwant " << describe(c.out);
    // The result is already in the format: rounding again changes nothing.
    real_value again = r;
    // Source and destination are the same record here, so this pass also covers conversion in
    // place.
    real_convert(&again, SFmode, &again);
    EXPECT_TRUE(same_record(again, r)) << c.what << " twice";
  }
}

TEST(RoundForFormat, SubnormalsStayShiftedForTheEncoders) {
  // 2^-149 starts with exponent -148. To reach the single format's minimum of -125 the significand
  // moves right by 23, taking its top bit from 159 to 136, which is bit 8 of sig[4], hence 0x100.
  // The record is left unnormalized in this form, unlike the result of real_convert in the table
  // above.
  real_value r = integer_times_pow2(0, 1, -149);
  round_for_format(&ieee_single_format, &r);
  EXPECT_EQ(r.cl, rvc_normal);
  EXPECT_EQ(exponent_of(&r), -125);
  EXPECT_EQ(r.sig[4], 0x100u);

  // Half of the smallest subnormal: a normal value with nothing left.
  r = integer_times_pow2(1, 1, -150);
  // Here the shift is 24, so the only set bit lands on 135, just below the 24 kept bits. That is
  // an exact tie with an even zero above it, so it rounds down and the significand becomes empty
  // while the class stays normal.
  round_for_format(&ieee_single_format, &r);
  EXPECT_EQ(r.cl, rvc_normal);
  EXPECT_EQ(r.sign, 1u);
  EXPECT_EQ(cmp_significand_0(&r), 0);
  // The encoder has to accept that empty normal record and write a zero that still carries the
  // sign, so only the top bit of the image is set.
  long buf[1];
  real_to_target_fmt(buf, &r, &ieee_single_format);
  EXPECT_EQ(image_word(buf[0]), 0x80000000u);

  // Beyond p places below emin: straight to zero.
  r = integer_times_pow2(1, 1, -151);
  // 2^-151 has exponent -150, which is 25 below the minimum and more than the 24 bits of
  // precision. Even the guard position would be empty, so the class itself becomes zero, with the
  // sign kept.
  round_for_format(&ieee_single_format, &r);
  EXPECT_EQ(r.cl, rvc_zero);
  EXPECT_EQ(r.sign, 1u);
}

TEST(RoundForFormat, NanKeepsTopPayloadBitsAndFlags) {
  for (bool signalling : {false, true}) {
    real_value r;
    // get_zero comes first because it sets up the record and the sign; the class, the flag and the
    // payload are then laid over it.
    get_zero(&r, 1);
    r.cl = rvc_nan;
    r.signalling = signalling;
    // The low word gets a bit as well, so that there is something to lose far below the 24 bits
    // that single precision keeps.
    r.sig[4] = 0x7fffffffu;
    r.sig[0] = 1;
    real_convert(&r, SFmode, &r);
    EXPECT_EQ(r.cl, rvc_nan);
    EXPECT_EQ(r.sign, 1u);
    EXPECT_EQ(static_cast<bool>(r.signalling), signalling);
    // The payload is cut and not rounded. Rounding 0x7fffffff to 24 bits would carry into the top
    // bit and give 0x80000000, which would be a different NaN.
    EXPECT_EQ(r.sig[4], 0x7fffff00u);
    EXPECT_EQ(r.sig[0], 0u);
  }
}

TEST(RealConvert, ByValueFormMatches) {
  // The value is 1 + 3 * 2^-30, far less than half a unit above 1 in the 11-bit half format, so it
  // must round to 1. Checking against that constant too keeps the two forms from passing by
  // agreeing on a wrong answer.
  const real_value v = integer_times_pow2(0, (1ull << 30) + 3, -30);
  real_value want;
  real_convert(&want, HFmode, &v);
  const real_value got = real_value_truncate(HFmode, v);
  EXPECT_TRUE(same_record(got, want));
  EXPECT_TRUE(same_record(want, integer_times_pow2(0, 1, 0)));
}

// Decimal values and decimal modes are handed to the decimal module before
// the binary rounding.
TEST(RealConvert, DecimalValuesAndModes) {
  real_value tenth;
  decimal_real_from_string(&tenth, "0.1");
  ASSERT_TRUE(tenth.decimal);

  real_value r;
  long buf[2];
  // The decimal flag has to be gone after this conversion, since the record now holds a binary
  // significand.
  real_convert(&r, SFmode, &tenth);
  EXPECT_FALSE(r.decimal);
  EXPECT_EQ(image_word(real_to_target(buf, &r, SFmode)), 0x3dcccccdu);
  // A decimal value given to a binary format goes through double first.
  EXPECT_EQ(image_word(real_to_target_fmt(buf, &tenth, &ieee_single_format)),
            0x3dcccccdu);
  // 0.1 is 1.6 * 2^-4. The biased exponent is 11, giving 0x2c00, and the fraction 0.6 * 1024 =
  // 614.4 rounds to 614 = 0x266, so the image is 0x2e66.
  EXPECT_EQ(image_word(real_to_target_fmt(buf, &tenth, &ieee_half_format)),
            0x2e66u);

  // Binary to decimal and back is exact for 0.5.
  const real_value half = integer_times_pow2(1, 1, -1);
  real_value d;
  real_convert(&d, SDmode, &half);
  EXPECT_TRUE(d.decimal);
  real_convert(&r, DFmode, &d);
  EXPECT_TRUE(same_record(r, half)) << describe(r);

  // A decimal value rounded to a decimal format stays in the decimal module:
  // 1/3 to sixteen digits, then written as a seven-digit image.
  real_value third_dd, third_sd, seven;
  // The sixteen digits fill a DDmode value, and SDmode keeps seven. The first digit dropped is a
  // 3, so rounding must leave 0.3333333, which is parsed separately as the expected value.
  decimal_real_from_string(&third_dd, "0.3333333333333333");
  real_convert(&third_dd, DDmode, &third_dd);
  real_convert(&third_sd, SDmode, &third_dd);
  decimal_real_from_string(&seven, "0.3333333");
  real_convert(&seven, SDmode, &seven);
  long want[1], got[1];
  real_to_target(want, &seven, SDmode);
  // This goes from the sixteen-digit value straight to a seven-digit image; the check after it
  // encodes the value that real_convert had already shortened. Both have to match the image of
  // seven.
  real_to_target_fmt(got, &third_dd, &decimal_single_format);
  EXPECT_EQ(image_word(got[0]), image_word(want[0]));
  real_to_target(got, &third_sd, SDmode);
  EXPECT_EQ(image_word(got[0]), image_word(want[0]));
}

TEST(ExactRealTruncate, SingleCases) {
  real_value third, three = integer_times_pow2(0, 3, 0);
  // The quotient fills the whole significand, because 1/3 has no finite binary expansion, so no
  // shorter format can hold it.
  do_divide(&third, &dconst1, &three);
  // Exact means more here than being representable. 2^-149 is a single, but only as a subnormal,
  // and the expected answer is false; 2^-126, the smallest normal single, is true. 2^24 + 1 needs
  // 25 bits and fails on precision, 2^128 on range.
  struct {
    const char *what;
    real_value v;
    bool exact;
  } const cases[] = {
      {"2^-126", integer_times_pow2(0, 1, -126), true},
      {"2^-127 (subnormal)", integer_times_pow2(0, 1, -127), false},
      {"2^-149 (subnormal)", integer_times_pow2(0, 1, -149), false},
      {"one third", third, false},
      {"one half", integer_times_pow2(0, 1, -1), true},
      {"largest single", ones_below(1, 24, 128), true},
      {"2^128", integer_times_pow2(0, 1, 128), false},
      {"25 bits", integer_times_pow2(0, (1ull << 24) + 1, 0), false},
      {"zero", zero_value(1), true},
      {"infinity", inf_value(0), true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(exact_real_truncate(SFmode, &c.v), c.exact) << c.what;
}

TEST(SignificandSize, ModesAndDecimalWidths) {
  EXPECT_EQ(significand_size(HFmode), 11);
  EXPECT_EQ(significand_size(SFmode), 24);
  EXPECT_EQ(significand_size(DFmode), 53);
  // For decimal modes the size is the number of whole bits that the digits are worth, p * log2(10)
  // rounded down: 7 digits give 23.25, 16 give 53.15 and 34 give 112.9.
  EXPECT_EQ(significand_size(SDmode), 23);
  EXPECT_EQ(significand_size(DDmode), 53);
  EXPECT_EQ(significand_size(TDmode), 112);
  // Modes that are not floating point give 0 and do not abort, unlike the conversions in the death
  // test below.
  EXPECT_EQ(significand_size(VOIDmode), 0);
  EXPECT_EQ(significand_size(SImode), 0);
  // The bindings come after the checks of the default formats and last until the end of the test.
  // The first gives 106, twice the 53 bits of a double; the second shows that a float mode with no
  // format also gives 0.
  ModeBinding bind(DFmode, &ibm_extended_format);
  EXPECT_EQ(significand_size(DFmode), 106);
  ModeBinding none(SFmode, nullptr);
  EXPECT_EQ(significand_size(SFmode), 0);
}

TEST(RealConvertDeathTest, ModesWithoutAFormatAbort) {
  // EXPECT_DEATH runs its statement in a child process, so r is still 1 for each of the checks
  // that follow. The text is matched against what the child writes to stderr, and it names the
  // function that gave up.
  real_value r = integer_times_pow2(0, 1, 0);
  EXPECT_DEATH(real_convert(&r, VOIDmode, &r),
               "internal error in real_convert");
  EXPECT_DEATH(exact_real_truncate(SImode, &r),
               "internal error in exact_real_truncate");
  // The binding sits inside the statement, so the mode loses its format only in the child. SFmode
  // normally converts, which shows that the abort depends on the missing format and not on the
  // mode number.
  EXPECT_DEATH(
      {
        ModeBinding none(SFmode, nullptr);
        real_convert(&r, SFmode, &r);
      },
      "internal error in real_convert");
}

}  // namespace
