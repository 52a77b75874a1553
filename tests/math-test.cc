// The math functions' own rules (real/math.h): the special operands of
// C23's Annex F and IEEE 754-2019's section 9.2 with their flags, the
// same decisions for a decimal format, exact results raising nothing in
// every direction, known directed results, overflow and underflow by
// direction and kind of format.  The random differential against an
// independent oracle lives in its own test.
#include "real/math.h"

#include <gtest/gtest.h>

#include <string>

#include "test-util.h"

namespace {

using real::math_function;
using real::rounding;

// One-letter flag names keep the table rows short and combine with |, as in O | X for an overflow.
// The tests compare the whole flag word for equality, so an extra flag fails a case just as a
// missing one does.
constexpr real::status I = real::status_invalid;
constexpr real::status Z = real::status_division_by_zero;
constexpr real::status O = real::status_overflow;
constexpr real::status U = real::status_underflow;
constexpr real::status X = real::status_inexact;

// Used where a result must not depend on the direction, as in ExactResultsRaiseNothing. Tests
// whose wanted value changes with the direction name it in each row instead.
constexpr rounding kDirections[] = {
    rounding::ties_to_even, rounding::ties_to_away, rounding::toward_zero,
    rounding::upward, rounding::downward};

// The conversion runs in a context of its own, so flags raised by reading an operand such as
// "-1e-300", which no binary format holds exactly, never reach the context a test checks. The
// caller's rounding direction does not apply here either. Bad text is recorded as a failure, but
// the test goes on.
real::value read(const real_format *fmt, const char *text) {
  real::context ctx;
  real::value v;
  EXPECT_TRUE(real::from_text(ctx, fmt, text, &v)) << text;
  return v;
}

// Results are compared through their encoding in the target format and not as numbers, because 0
// and -0 are equal as numbers while many rows differ only in that sign. It also requires the
// result to be the very value the format stores.
std::string image_text(const real_format *fmt, const real::value &v) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(buf, &v.record(), fmt);
  std::string s;
  char word[16];
  for (int i = 0; i < real_format_image_words(fmt); i++) {
    // Each word gives exactly eight digits with leading zeros, so word boundaries stay fixed and
    // two images of one format can be compared as strings. The cast matches the argument to %x,
    // since the buffer's elements are long.
    std::snprintf(word, sizeof word, "%08x",
                  static_cast<unsigned>(image_word(buf[i])));
    s += word;
  }
  return s;
}

// Starting from exp gives f a defined value even when the lookup fails. EXPECT_TRUE does not stop
// the test, so a misspelt name in a table reports itself here and may then cause a second failure
// when the result is compared.
math_function by_name(const char *name) {
  math_function f = math_function::exp;
  EXPECT_TRUE(real::math_function_by_name(name, &f)) << name;
  return f;
}

// F applied to the operands read from text in FMT.
real::value apply(real::context &ctx, const real_format *fmt, const char *name,
                  const char *x, const char *y, long long n) {
  // Both operands are rounded to FMT before the call, and a null y becomes "0" so that functions
  // of one value and of a value and an integer go through the same evaluate call. Since read has
  // its own context, ctx sees only what evaluate does.
  const real::value a = read(fmt, x), b = read(fmt, y ? y : "0");
  return real::evaluate(ctx, fmt, by_name(name), a, b, n);
}

// RESULT is WANT ("nan" for a quiet NaN of any payload) in FMT.
void expect_result(const real_format *fmt, const real::value &result,
                   const char *want, const std::string &what) {
  // A NaN is tested by its class, because comparing images would also fix its sign and payload,
  // which the rules leave open. A signalling NaN as a result is a failure, even when the operand
  // was one.
  if (std::string(want) == "nan") {
    EXPECT_TRUE(result.is_nan() && !result.is_signalling()) << what;
    return;
  }
  // WANT is read in the same format but with read's own rounding, not the direction under test.
  // Wanted values are therefore best written so that the format holds them exactly; otherwise the
  // reading would round them on its own terms.
  EXPECT_EQ(image_text(fmt, result), image_text(fmt, read(fmt, want))) << what;
}

TEST(Math, NamesAndArities) {
  // The round trip from number to name and back also finds two functions that share a name, since
  // the lookup could return only one of them. A function added to the enumeration is covered
  // without a change here as long as math_function_count grows with it.
  for (int i = 0; i < real::math_function_count; i++) {
    const auto f = static_cast<math_function>(i);
    math_function g = math_function::exp;
    ASSERT_TRUE(real::math_function_by_name(real::math_function_name(f), &g));
    EXPECT_EQ(g, f);
  }
  EXPECT_EQ(real::math_function_arity(math_function::atan2),
            real::math_arity::two_values);
  EXPECT_EQ(real::math_function_arity(math_function::compound),
            real::math_arity::value_and_integer);
  EXPECT_EQ(real::math_function_arity(math_function::lgamma),
            real::math_arity::one_value);
  // g starts as cos, and the last check shows that a failed lookup leaves the output as it was.
  // "exp3" is a near miss of real names such as exp2, so matching by prefix would be caught.
  math_function g = math_function::cos;
  EXPECT_FALSE(real::math_function_by_name("exp3", &g));
  EXPECT_FALSE(real::math_function_by_name("", &g));
  EXPECT_EQ(g, math_function::cos);
}

// The special operands, the poles and the domain errors that the rules
// decide, with their exact results; the same decisions serve the decimal
// formats, so the table runs in binary64 and decimal64 alike.
struct special_case {
  const char *f;
  // x is the first operand in call order, so in the atan2 and atan2pi rows it holds the ordinate.
  // y is null where the function takes no second value.
  const char *x, *y;
  // The integer operand of pown, rootn and compound; the other rows leave it 0.
  long long n;
  const char *want;
  // The exact set of flags the call must raise, where 0 means none at all.
  real::status flags;
};

// Operands are chosen to fall in the same class in both formats: 1.0000001 stays above 1 and 1e300
// stays an even integer. Many rows come in pairs that separate odd from even: pow(-0, -3) is -inf
// but pow(-0, -2) is inf, and tanpi(2) is 0 but tanpi(3) is -0. When adding a row, keep the sign
// of a zero result deliberate, since it is compared.
const special_case kSpecialCases[] = {
    // NaN operands: quiet, invalid only for a signalling one, except where
    // the function defines a number.
    {"exp", "nan", nullptr, 0, "nan", 0},
    {"exp", "snan", nullptr, 0, "nan", I},
    {"atan2", "1", "snan", 0, "nan", I},
    {"pow", "1", "nan", 0, "1", 0},
    {"pow", "nan", "-0", 0, "1", 0},
    {"pow", "1", "snan", 0, "nan", I},
    {"pow", "snan", "0", 0, "nan", I},
    {"pown", "nan", nullptr, 0, "1", 0},
    {"pown", "nan", nullptr, 3, "nan", 0},
    {"compound", "nan", nullptr, 0, "1", 0},
    {"rootn", "nan", nullptr, 0, "nan", 0},
    {"hypot", "-inf", "nan", 0, "inf", 0},
    {"hypot", "nan", "inf", 0, "inf", 0},
    {"hypot", "inf", "snan", 0, "nan", I},
    {"powr", "1", "nan", 0, "nan", 0},
    // Exponentials.
    {"exp", "-0", nullptr, 0, "1", 0},
    {"exp10", "-inf", nullptr, 0, "0", 0},
    {"exp2", "inf", nullptr, 0, "inf", 0},
    {"expm1", "-0", nullptr, 0, "-0", 0},
    {"exp2m1", "-inf", nullptr, 0, "-1", 0},
    {"exp10m1", "inf", nullptr, 0, "inf", 0},
    // Logarithms.
    {"log", "-0", nullptr, 0, "-inf", Z},
    {"log2", "0", nullptr, 0, "-inf", Z},
    {"log10", "-1e-300", nullptr, 0, "nan", I},
    {"log", "-inf", nullptr, 0, "nan", I},
    {"log", "1", nullptr, 0, "0", 0},
    {"log2", "inf", nullptr, 0, "inf", 0},
    {"log1p", "-1", nullptr, 0, "-inf", Z},
    {"log2p1", "-1.5", nullptr, 0, "nan", I},
    {"log10p1", "-0", nullptr, 0, "-0", 0},
    {"log1p", "-inf", nullptr, 0, "nan", I},
    // Trigonometric functions.
    {"sin", "-0", nullptr, 0, "-0", 0},
    {"cos", "-0", nullptr, 0, "1", 0},
    {"tan", "-inf", nullptr, 0, "nan", I},
    {"sin", "inf", nullptr, 0, "nan", I},
    {"sinpi", "-0", nullptr, 0, "-0", 0},
    {"sinpi", "3", nullptr, 0, "0", 0},
    {"sinpi", "-2", nullptr, 0, "-0", 0},
    {"sinpi", "0.5", nullptr, 0, "1", 0},
    {"sinpi", "-1.5", nullptr, 0, "1", 0},
    {"sinpi", "2.5", nullptr, 0, "1", 0},
    {"sinpi", "1e300", nullptr, 0, "0", 0},
    {"sinpi", "inf", nullptr, 0, "nan", I},
    {"cospi", "-0", nullptr, 0, "1", 0},
    {"cospi", "-3", nullptr, 0, "-1", 0},
    {"cospi", "4", nullptr, 0, "1", 0},
    {"cospi", "-0.5", nullptr, 0, "0", 0},
    {"cospi", "1.5", nullptr, 0, "0", 0},
    {"cospi", "-inf", nullptr, 0, "nan", I},
    {"tanpi", "-0", nullptr, 0, "-0", 0},
    {"tanpi", "2", nullptr, 0, "0", 0},
    {"tanpi", "3", nullptr, 0, "-0", 0},
    {"tanpi", "-3", nullptr, 0, "0", 0},
    {"tanpi", "-2", nullptr, 0, "-0", 0},
    {"tanpi", "0.5", nullptr, 0, "inf", Z},
    {"tanpi", "1.5", nullptr, 0, "-inf", Z},
    {"tanpi", "-0.5", nullptr, 0, "-inf", Z},
    {"tanpi", "0.25", nullptr, 0, "1", 0},
    {"tanpi", "-2.75", nullptr, 0, "1", 0},
    {"tanpi", "1.75", nullptr, 0, "-1", 0},
    {"tanpi", "inf", nullptr, 0, "nan", I},
    // Inverse trigonometric functions.
    {"asin", "-0", nullptr, 0, "-0", 0},
    {"asin", "1.0000001", nullptr, 0, "nan", I},
    {"acos", "1", nullptr, 0, "0", 0},
    {"acos", "-inf", nullptr, 0, "nan", I},
    {"atan", "-0", nullptr, 0, "-0", 0},
    {"asinpi", "-1", nullptr, 0, "-0.5", 0},
    {"asinpi", "-2", nullptr, 0, "nan", I},
    {"acospi", "-1", nullptr, 0, "1", 0},
    {"acospi", "-0", nullptr, 0, "0.5", 0},
    {"acospi", "1", nullptr, 0, "0", 0},
    {"atanpi", "-inf", nullptr, 0, "-0.5", 0},
    {"atanpi", "1", nullptr, 0, "0.25", 0},
    {"atanpi", "-0", nullptr, 0, "-0", 0},
    // atan2 and atan2pi (Y, X).
    {"atan2", "-0", "0", 0, "-0", 0},
    {"atan2", "0", "5", 0, "0", 0},
    {"atan2", "-5", "inf", 0, "-0", 0},
    {"atan2pi", "0", "-0", 0, "1", 0},
    {"atan2pi", "-0", "-0", 0, "-1", 0},
    {"atan2pi", "-0", "0", 0, "-0", 0},
    {"atan2pi", "0", "-3", 0, "1", 0},
    {"atan2pi", "-3", "0", 0, "-0.5", 0},
    {"atan2pi", "3", "-0", 0, "0.5", 0},
    {"atan2pi", "3", "-inf", 0, "1", 0},
    {"atan2pi", "-3", "inf", 0, "-0", 0},
    {"atan2pi", "-inf", "3", 0, "-0.5", 0},
    {"atan2pi", "inf", "inf", 0, "0.25", 0},
    {"atan2pi", "-inf", "-inf", 0, "-0.75", 0},
    {"atan2pi", "2.5", "-2.5", 0, "0.75", 0},
    {"atan2pi", "-7", "7", 0, "-0.25", 0},
    // Hyperbolic functions.
    {"sinh", "-inf", nullptr, 0, "-inf", 0},
    {"cosh", "-inf", nullptr, 0, "inf", 0},
    {"cosh", "-0", nullptr, 0, "1", 0},
    {"tanh", "-inf", nullptr, 0, "-1", 0},
    {"asinh", "-0", nullptr, 0, "-0", 0},
    {"acosh", "1", nullptr, 0, "0", 0},
    {"acosh", "0.5", nullptr, 0, "nan", I},
    {"acosh", "-inf", nullptr, 0, "nan", I},
    {"atanh", "-1", nullptr, 0, "-inf", Z},
    {"atanh", "1", nullptr, 0, "inf", Z},
    {"atanh", "1.5", nullptr, 0, "nan", I},
    {"atanh", "-0", nullptr, 0, "-0", 0},
    // pow.
    {"pow", "-0", "-3", 0, "-inf", Z},
    {"pow", "0", "-3", 0, "inf", Z},
    {"pow", "-0", "-2", 0, "inf", Z},
    {"pow", "-0", "-0.5", 0, "inf", Z},
    {"pow", "-0", "-inf", 0, "inf", 0},
    {"pow", "-0", "3", 0, "-0", 0},
    {"pow", "-0", "4", 0, "0", 0},
    {"pow", "-0", "inf", 0, "0", 0},
    {"pow", "-1", "inf", 0, "1", 0},
    {"pow", "-1", "-inf", 0, "1", 0},
    {"pow", "1", "-inf", 0, "1", 0},
    {"pow", "inf", "0", 0, "1", 0},
    {"pow", "-2", "0.5", 0, "nan", I},
    {"pow", "0.5", "-inf", 0, "inf", 0},
    {"pow", "-0.5", "inf", 0, "0", 0},
    {"pow", "-2", "-inf", 0, "0", 0},
    {"pow", "2", "inf", 0, "inf", 0},
    {"pow", "-inf", "-3", 0, "-0", 0},
    {"pow", "-inf", "-2", 0, "0", 0},
    {"pow", "-inf", "3", 0, "-inf", 0},
    {"pow", "-inf", "2.5", 0, "inf", 0},
    {"pow", "inf", "-0.5", 0, "0", 0},
    // pown, rootn, compound, powr.
    {"pown", "inf", nullptr, 0, "1", 0},
    {"pown", "-0", nullptr, -3, "-inf", Z},
    {"pown", "-0", nullptr, -2, "inf", Z},
    {"pown", "-0", nullptr, 5, "-0", 0},
    {"pown", "-inf", nullptr, 3, "-inf", 0},
    {"pown", "-inf", nullptr, -3, "-0", 0},
    {"pown", "-inf", nullptr, 2, "inf", 0},
    {"rootn", "5", nullptr, 0, "nan", I},
    {"rootn", "-8", nullptr, 2, "nan", I},
    {"rootn", "-0", nullptr, 3, "-0", 0},
    {"rootn", "-0", nullptr, 2, "0", 0},
    {"rootn", "-0", nullptr, -3, "-inf", Z},
    {"rootn", "-0", nullptr, -2, "inf", Z},
    {"rootn", "-inf", nullptr, 3, "-inf", 0},
    {"rootn", "-inf", nullptr, -3, "-0", 0},
    {"rootn", "-inf", nullptr, 4, "nan", I},
    {"rootn", "inf", nullptr, -2, "0", 0},
    {"compound", "-1.5", nullptr, 0, "nan", I},
    {"compound", "-inf", nullptr, 2, "nan", I},
    {"compound", "inf", nullptr, 0, "1", 0},
    {"compound", "-1", nullptr, -2, "inf", Z},
    {"compound", "-1", nullptr, 3, "0", 0},
    {"compound", "-0", nullptr, 7, "1", 0},
    {"compound", "inf", nullptr, -1, "0", 0},
    {"powr", "-2", "2", 0, "nan", I},
    {"powr", "0", "0", 0, "nan", I},
    {"powr", "inf", "-0", 0, "nan", I},
    {"powr", "1", "inf", 0, "nan", I},
    {"powr", "1", "3.5", 0, "1", 0},
    {"powr", "-0", "-2", 0, "inf", Z},
    {"powr", "0", "-inf", 0, "inf", 0},
    {"powr", "-0", "3", 0, "0", 0},
    {"powr", "3", "-0", 0, "1", 0},
    {"powr", "inf", "-1", 0, "0", 0},
    {"powr", "0.5", "inf", 0, "0", 0},
    // hypot, cbrt, rsqrt.
    {"hypot", "-3", "-0", 0, "3", 0},
    {"hypot", "0", "-inf", 0, "inf", 0},
    {"cbrt", "-inf", nullptr, 0, "-inf", 0},
    {"cbrt", "-0", nullptr, 0, "-0", 0},
    {"rsqrt", "-0", nullptr, 0, "-inf", Z},
    {"rsqrt", "0", nullptr, 0, "inf", Z},
    {"rsqrt", "-1", nullptr, 0, "nan", I},
    {"rsqrt", "inf", nullptr, 0, "0", 0},
    // Error and gamma functions.
    {"erf", "-inf", nullptr, 0, "-1", 0},
    {"erf", "-0", nullptr, 0, "-0", 0},
    {"erfc", "-inf", nullptr, 0, "2", 0},
    {"erfc", "inf", nullptr, 0, "0", 0},
    {"tgamma", "-0", nullptr, 0, "-inf", Z},
    {"tgamma", "0", nullptr, 0, "inf", Z},
    {"tgamma", "-2", nullptr, 0, "nan", I},
    {"tgamma", "-inf", nullptr, 0, "nan", I},
    {"tgamma", "inf", nullptr, 0, "inf", 0},
    {"lgamma", "-0", nullptr, 0, "inf", Z},
    {"lgamma", "-3", nullptr, 0, "inf", Z},
    {"lgamma", "1", nullptr, 0, "0", 0},
    {"lgamma", "2", nullptr, 0, "0", 0},
    {"lgamma", "-inf", nullptr, 0, "inf", 0},
};

TEST(Math, SpecialOperandsInBinaryAndDecimal) {
  // Downward is run beside the default because it is the direction in which an exact difference x
  // - x gives -0. Rows such as log(1) and cospi(1.5), which want 0, then fail if the sign of the
  // zero was left to an ordinary subtraction.
  for (const real_format *fmt : {&ieee_double_format, &decimal_double_format})
    for (const special_case &c : kSpecialCases)
      for (rounding dir : {rounding::ties_to_even, rounding::downward}) {
        // A fresh context for every case, so that the flags read below belong to this call alone.
        real::context ctx;
        ctx.set_rounding(dir);
        const real::value r = apply(ctx, fmt, c.f, c.x, c.y, c.n);
        // The null test on c.y is needed, because adding a null char pointer to a std::string is
        // undefined.
        const std::string what = std::string(fmt->name) + " " + c.f + "(" +
                                 c.x + ", " + (c.y ? c.y : "") + ", " +
                                 std::to_string(c.n) + ") dir " +
                                 std::to_string(static_cast<int>(dir));
        expect_result(fmt, r, c.want, what);
        // A pole such as log(-0) must raise division by zero without inexact, and a quiet NaN
        // operand must raise nothing, which only a comparison of the whole word can show.
        EXPECT_EQ(ctx.flags(), c.flags) << what;
      }
}

// The multiples of pi that atan2 gives for zeros and infinities are
// inexact; MPFR's conventions for them are Annex F's.
TEST(Math, Atan2QuadrantsOfZerosAndInfinities) {
  const real_format *d = &ieee_double_format;
  // The wanted values are the doubles nearest to multiples of pi: 0x1.921fb54442d18 with exponent
  // +1 is pi, with +0 is pi/2 and with -1 is pi/4, while 0x1.2d97c7f3321d2p+1 is 3pi/4.
  const struct {
    const char *y, *x, *want;
  } cases[] = {
      {"0", "-0", "0x1.921fb54442d18p+1"},
      {"-0", "-0", "-0x1.921fb54442d18p+1"},
      {"-0", "-2", "-0x1.921fb54442d18p+1"},
      {"-2", "0", "-0x1.921fb54442d18p+0"},
      {"inf", "-inf", "0x1.2d97c7f3321d2p+1"},
      {"-inf", "inf", "-0x1.921fb54442d18p-1"},
      {"3", "-inf", "0x1.921fb54442d18p+1"},
      {"-inf", "7", "-0x1.921fb54442d18p+0"},
  };
  for (const auto &c : cases) {
    real::context ctx;
    // c.y goes first because atan2 takes the ordinate as its first operand; swapping the two would
    // turn atan2(0, -0), which is pi, into atan2(-0, 0), which is -0.
    expect_result(d, apply(ctx, d, "atan2", c.y, c.x, 0), c.want,
                  std::string(c.y) + " " + c.x);
    // Inexact alone is expected, even for zeros and infinities. The atan2pi rows of the special
    // table cover similar quadrants with no flag, since 1 or -0.75 is exact where pi or -3pi/4 is
    // not.
    EXPECT_EQ(ctx.flags(), X) << c.y << " " << c.x;
  }
}

// Exact results raise nothing in any direction, in several formats.
TEST(Math, ExactResultsRaiseNothing) {
  // Every operand and result must fit the narrowest format in the list below. bfloat16 has 8 bits
  // of precision, and 1000 is 125 * 8, which needs 7. Some rows are less plain than they look:
  // compound(-0.5, -2) is (1 - 0.5)^-2 = 4, and rootn(16, -4) is 16^(-1/4) = 0.5.
  const struct {
    const char *f, *x, *y;
    long long n;
    const char *want;
  } cases[] = {
      {"exp", "0", nullptr, 0, "1"},
      {"exp2", "-3", nullptr, 0, "0.125"},
      {"exp10", "2", nullptr, 0, "100"},
      {"exp2m1", "3", nullptr, 0, "7"},
      {"log2", "8", nullptr, 0, "3"},
      {"log10", "1000", nullptr, 0, "3"},
      {"log2p1", "7", nullptr, 0, "3"},
      {"pow", "2", "10", 0, "1024"},
      {"pow", "-2", "-3", 0, "-0.125"},
      {"pow", "16", "0.25", 0, "2"},
      {"powr", "4", "1.5", 0, "8"},
      {"pown", "-3", nullptr, 3, "-27"},
      {"cbrt", "-27", nullptr, 0, "-3"},
      {"hypot", "3", "4", 0, "5"},
      {"hypot", "-5", "12", 0, "13"},
      {"rsqrt", "0.25", nullptr, 0, "2"},
      {"sinpi", "0.5", nullptr, 0, "1"},
      {"rootn", "-8", nullptr, 3, "-2"},
      {"rootn", "16", nullptr, -4, "0.5"},
      {"compound", "1", nullptr, 3, "8"},
      {"compound", "-0.5", nullptr, -2, "4"},
      {"tgamma", "5", nullptr, 0, "24"},
  };
  // The formats differ in precision, range and kind, and VAX F has neither infinities nor a signed
  // zero. No row here wants an infinity, a NaN or a zero, so one table serves them all; a new row
  // should keep to that.
  for (const real_format *fmt :
       {&ieee_half_format, &ieee_double_format, &ieee_quad_format,
        &ibm_extended_format, &vax_f_format, &bfloat16_format})
    for (const auto &c : cases)
      for (rounding dir : kDirections) {
        real::context ctx;
        ctx.set_rounding(dir);
        const std::string what = std::string(fmt->name) + " " + c.f + "(" +
                                 c.x + ") dir " +
                                 std::to_string(static_cast<int>(dir));
        expect_result(fmt, apply(ctx, fmt, c.f, c.x, c.y, c.n), c.want, what);
        // An exact result has to be recognised as such and not merely approximated closely. If
        // log10(1000) were known only as a hair below 3, rounding downward would give the value
        // before 3 and raise inexact.
        EXPECT_EQ(ctx.flags(), 0u) << what;
      }
}

// hypot of two normal decimal values far apart is the larger one rounded,
// inexact but not tiny: no underflow, whatever the smaller one is.
TEST(Math, DecimalHypotOfNormalValuesDoesNotUnderflow) {
  for (rounding dir : kDirections) {
    real::context ctx;
    ctx.set_rounding(dir);
    const real::value r =
        apply(ctx, &decimal_single_format, "hypot", "1e-95", "1e-101", 0);
    const bool up = dir == rounding::upward;
    expect_result(&decimal_single_format, r,
                  up ? "1.000001e-95" : "1.000000e-95", "hypot(1e-95, 1e-101)");
    EXPECT_EQ(ctx.flags(), X) << static_cast<int>(dir);
  }
}

// rootn with a very large negative N: the root lies just below 1, at a
// distance far below the format's precision, so it is inexact in every
// direction and toward zero and downward give the value below 1 (below -1
// for a negative X).  N is taken past the counts from where MPFR's
// rootn for negative N went wrong at the format's working precision.
TEST(Math, RootnOfLargeNegativeNIsJustBelowOne) {
  const struct {
    const real_format *fmt;
    const char *x;
    long long n;
    rounding dir;
    const char *want;
  } cases[] = {
      {&ieee_half_format, "2", -4226228, rounding::ties_to_even, "1"},
      {&ieee_half_format, "2", -4226228, rounding::ties_to_away, "1"},
      {&ieee_half_format, "2", -4226228, rounding::upward, "1"},
      {&ieee_half_format, "2", -4226228, rounding::toward_zero, "0x1.ffcp-1"},
      {&ieee_half_format, "2", -4226228, rounding::downward, "0x1.ffcp-1"},
      {&ieee_half_format, "2", -2907270, rounding::toward_zero, "0x1.ffcp-1"},
      {&ieee_half_format, "2", -2907271, rounding::toward_zero, "0x1.ffcp-1"},
      {&ieee_half_format, "2", -2907271, rounding::upward, "1"},
      {&ieee_half_format, "-2", -4978855, rounding::toward_zero, "-0x1.ffcp-1"},
      {&ieee_half_format, "-2", -4978855, rounding::downward, "-1"},
      {&ieee_half_format, "0.5", -4226228, rounding::upward, "0x1.004p0"},
      {&ieee_half_format, "0.5", -4226228, rounding::ties_to_even, "1"},
      {&float8_e4m3_format, "2", -22713, rounding::toward_zero, "0x1.ep-1"},
      {&float8_e4m3_format, "2", -22714, rounding::toward_zero, "0x1.ep-1"},
      {&float8_e4m3_format, "2", -22714, rounding::ties_to_even, "1"},
      {&ieee_single_format, "2", -1000000000000, rounding::toward_zero,
       "0x1.fffffep-1"},
      {&ieee_single_format, "2", -1000000000000, rounding::upward, "1"},
      {&ieee_single_format, "3", INT64_MIN, rounding::downward,
       "0x1.fffffep-1"},
      {&bfloat16_format, "2", -4226228, rounding::downward, "0x1.fep-1"},
  };
  for (const auto &c : cases) {
    real::context ctx;
    ctx.set_rounding(c.dir);
    const std::string what = std::string(c.fmt->name) + " rootn(" + c.x + ", " +
                             std::to_string(c.n) + ") dir " +
                             std::to_string(static_cast<int>(c.dir));
    expect_result(c.fmt, apply(ctx, c.fmt, "rootn", c.x, nullptr, c.n), c.want,
                  what);
    EXPECT_EQ(ctx.flags(), X) << what;
  }
  // Exact roots of powers of two stay exact for negative N.
  for (rounding dir : kDirections) {
    real::context ctx;
    ctx.set_rounding(dir);
    expect_result(
        &ieee_half_format,
        apply(ctx, &ieee_half_format, "rootn", "0x1p-12", nullptr, -6), "4",
        "rootn(2^-12, -6)");
    expect_result(
        &ieee_half_format,
        apply(ctx, &ieee_half_format, "rootn", "-0x1p-14", nullptr, -7), "-4",
        "rootn(-2^-14, -7)");
    expect_result(
        &ieee_single_format,
        apply(ctx, &ieee_single_format, "rootn", "1", nullptr, INT64_MIN), "1",
        "rootn(1, INT64_MIN)");
    EXPECT_EQ(ctx.flags(), 0u);
  }
}

// Known values: e, sin(1e22) (whose argument reduction needs pi to many
// bits), each in the directions that bracket it.
TEST(Math, DirectedResultsBracketTheValue) {
  const real_format *d = &ieee_double_format;
  // Neighbouring doubles enclose each value. For e they end in 769 and 76a, and the lower one is
  // also the nearest. sin(1e22) is negative, so upward gives the smaller magnitude, ending in 397,
  // and downward the larger, ending in 398. 1e22 is 2^22 * 5^22 with 5^22 below 2^53, so the
  // operand itself is read exactly.
  const struct {
    const char *f, *x;
    rounding dir;
    const char *want;
  } cases[] = {
      {"exp", "1", rounding::ties_to_even, "0x1.5bf0a8b145769p+1"},
      {"exp", "1", rounding::downward, "0x1.5bf0a8b145769p+1"},
      {"exp", "1", rounding::toward_zero, "0x1.5bf0a8b145769p+1"},
      {"exp", "1", rounding::upward, "0x1.5bf0a8b14576ap+1"},
      {"exp", "-1", rounding::toward_zero, "0x1.78b56362cef37p-2"},
      {"exp", "-1", rounding::upward, "0x1.78b56362cef38p-2"},
      {"sin", "1e22", rounding::ties_to_even, "-0x1.b453ab76bf397p-1"},
      {"sin", "1e22", rounding::upward, "-0x1.b453ab76bf397p-1"},
      {"sin", "1e22", rounding::downward, "-0x1.b453ab76bf398p-1"},
  };
  for (const auto &c : cases) {
    real::context ctx;
    ctx.set_rounding(c.dir);
    const std::string what = std::string(c.f) + "(" + c.x + ") dir " +
                             std::to_string(static_cast<int>(c.dir));
    expect_result(d, apply(ctx, d, c.f, c.x, nullptr, 0), c.want, what);
    // Inexact is due in every direction, also where the directed result equals the nearest one.
    EXPECT_EQ(ctx.flags(), X) << what;
  }
}

// Overflow and underflow by direction, and what each kind of format makes
// of them: infinities, the NaN of float8_e4m3fn, the VAX flush to zero,
// subnormal results; spu_single's truncation.
TEST(Math, OverflowAndUnderflowByDirectionAndFormat) {
  // Each row names its own format, and both the operand and the wanted value are read in it. In
  // float8_e4m3fn, for example, 10 is 1.25 * 8 and so exact, while exp(10), about 22026, is far
  // above the largest finite value of 448.
  const struct {
    const real_format *fmt;
    const char *f, *x;
    rounding dir;
    const char *want;
    // Underflow appears only together with inexact in these rows: exp2(-1060) is subnormal but
    // exact and raises nothing, whereas exp2(-1060.5) loses bits and raises both.
    real::status flags;
  } cases[] = {
      {&ieee_double_format, "exp", "1000", rounding::ties_to_even, "inf",
       O | X},
      {&ieee_double_format, "exp", "1000", rounding::toward_zero,
       "0x1.fffffffffffffp+1023", O | X},
      {&ieee_double_format, "exp", "1000", rounding::downward,
       "0x1.fffffffffffffp+1023", O | X},
      {&ieee_double_format, "exp", "1000", rounding::upward, "inf", O | X},
      {&ieee_double_format, "sinh", "-1000", rounding::upward,
       "-0x1.fffffffffffffp+1023", O | X},
      {&ieee_double_format, "exp", "-1000", rounding::ties_to_even, "0", U | X},
      {&ieee_double_format, "exp", "-1000", rounding::upward, "0x1p-1074",
       U | X},
      // 2^-1074.5 lies between zero and the least subnormal, nearer to it.
      {&ieee_double_format, "exp2", "-1074.5", rounding::ties_to_even,
       "0x1p-1074", U | X},
      {&ieee_double_format, "exp2", "-1074.5", rounding::toward_zero, "0",
       U | X},
      // 14 bits of sqrt(2) are left at 2^-1061, truncated.
      {&ieee_double_format, "exp2", "-1060.5", rounding::downward,
       "0x1.6a08p-1061", U | X},
      {&ieee_double_format, "exp2", "-1060", rounding::downward, "0x1p-1060",
       0},
      // float8_e4m3fn has no infinity: overflow gives its NaN, or 448.
      {&float8_e4m3fn_format, "exp", "10", rounding::ties_to_even, "nan",
       O | X},
      {&float8_e4m3fn_format, "exp", "10", rounding::toward_zero, "448", O | X},
      // VAX F has no subnormals: a tiny result flushes to zero in every
      // direction.
      {&vax_f_format, "exp", "-100", rounding::upward, "0", U | X},
      {&vax_f_format, "exp", "-100", rounding::ties_to_even, "0", U | X},
      // spu_single truncates in every direction.
      {&spu_single_format, "exp", "-1", rounding::ties_to_even, "0x1.78b562p-2",
       X},
      {&ieee_single_format, "exp", "-1", rounding::ties_to_even,
       "0x1.78b564p-2", X},
      // Beyond the record's range.
      {&ieee_double_format, "exp", "1e300", rounding::downward,
       "0x1.fffffffffffffp+1023", O | X},
      {&ieee_double_format, "exp", "-1e300", rounding::upward, "0x1p-1074",
       U | X},
  };
  for (const auto &c : cases) {
    real::context ctx;
    ctx.set_rounding(c.dir);
    const std::string what = std::string(c.fmt->name) + " " + c.f + "(" + c.x +
                             ") dir " + std::to_string(static_cast<int>(c.dir));
    // The two rows for exp(-1) in single precision show the truncation: the value is
    // 0x1.78b56362...p-2, and neighbours are 2 apart in the last digit written. It lies more than
    // halfway from ...562 to ...564, so ieee_single_format rounds up to ...564 while
    // spu_single_format keeps ...562.
    expect_result(c.fmt, apply(ctx, c.fmt, c.f, c.x, nullptr, 0), c.want, what);
    EXPECT_EQ(ctx.flags(), c.flags) << what;
  }
}

// Double-double rounds on its 106-bit grid: e as the pair's value.
TEST(Math, DoubleDoubleOnItsGrid) {
  const real_format *dd = &ibm_extended_format;
  real::context ctx;
  const real::value r = real::exp(ctx, dd, read(dd, "1"));
  // e lies between 2 and 4, so its leading bit is 2^1 and the last of 106 bits is 2^-104. The
  // wanted value is written as a 106-bit integer times that unit, which makes the grid visible in
  // the text.
  expect_result(dd, r, "0x2b7e151628aed2a6abf7158809dp-104", "exp(1)");
  EXPECT_EQ(ctx.flags(), X);
}

// A decimal operand of a binary format's function is read exactly when it
// is dyadic; the tininess rule reaches the math functions too.
TEST(Math, DecimalOperandsAndTininess) {
  real::context ctx;
  // The operand keeps its decimal format and is handed to a function whose result format is
  // binary64. The context passed on is the one checked below, so a conversion that raised inexact
  // would show.
  const real::value thousand = read(&decimal_double_format, "1000");
  expect_result(&ieee_double_format,
                real::log10(ctx, &ieee_double_format, thousand), "3",
                "log10(1000)");
  EXPECT_EQ(ctx.flags(), 0u);

  // 2^(-1022 - 1e-19) rounds to the least normal binary64 value: tiny
  // only before rounding.
  const real::value x = read(&ieee_quad_format, "-1022.0000000000000000001");
  // Both settings must return the same number and differ only in flags. 2^(-1e-19) is about 1 -
  // 7e-20, much closer to 1 than half a unit of binary64 below it, 2^-54 or about 5.6e-17, so the
  // result rounds up to 2^-1022.
  for (real::tininess t :
       {real::tininess::after_rounding, real::tininess::before_rounding}) {
    real::context c;
    c.set_tininess(t);
    expect_result(&ieee_double_format, real::exp2(c, &ieee_double_format, x),
                  "0x1p-1022", "exp2 below 2^-1022");
    // After rounding the value is the least normal number and not tiny, which leaves inexact
    // alone; before rounding it lies below 2^-1022, which adds underflow. The | binds tighter than
    // the conditional, so the two choices are U | X and X.
    EXPECT_EQ(c.flags(), t == real::tininess::before_rounding ? U | X : X);
  }
}

}  // namespace
