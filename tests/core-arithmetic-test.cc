// The arithmetic kernels and real_arithmetic: class tables against the host's
// IEEE arithmetic, hand-made sticky-bit and range cases, and a randomized
// comparison with MPFR.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "host/system.h"
#include "host/tree.h"
#include "real/plugin/dfp.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"
#include "test-util.h"

namespace {

using test_util::canonical_qnan;
using test_util::describe;
using test_util::from_double;
using test_util::inf_value;
using test_util::normal_value;
using test_util::same_record;
using test_util::to_mpfr;
using test_util::zero_value;

// The loops run from op_add to op_div by integer, and the values index op_names and max_ulps, so
// the four enumerators must stay consecutive from 0 and in the order of both tables.
enum arith_op { op_add, op_sub, op_mul, op_div };
const char *const op_names[] = {"+", "-", "*", "/"};

// Calls one kernel directly, bypassing real_arithmetic, and returns its inexact flag. Addition and
// subtraction share do_add; its last argument, 0 or 1, selects subtraction.
bool apply(arith_op op, real_value *r, const real_value *a,
           const real_value *b) {
  switch (op) {
    case op_add:
      return do_add(r, a, b, 0);
    case op_sub:
      return do_add(r, a, b, 1);
    case op_mul:
      return do_multiply(r, a, b);
    case op_div:
      return do_divide(r, a, b);
  }
  // Reached only when op holds none of the four enumerators.
  return false;
}

// 2^e as a value: 0.1 (binary) x 2^(e + 1).
real_value pow2(int e, int sign = 0) {
  // The significand is a fraction in [0.5, 1), so the stored exponent is one above the power:
  // pow2(0) has exponent 1 (0.5 x 2) and pow2(-160) has exponent -159. Exponent differences in the
  // cases below count stored exponents.
  return normal_value(sign, e + 1, 0x80000000u);
}

// A NaN with a payload, as a decoder would leave it.
real_value nan_payload(int sign, bool signalling, uint32_t payload) {
  real_value r;
  // Clearing the whole record first leaves every field not set below at zero, the canonical flag
  // included.
  std::memset(&r, 0, sizeof(r));
  r.cl = rvc_nan;
  r.sign = sign;
  r.signalling = signalling;
  // Bit 158 is set for quiet and signalling NaNs alike, so the two kinds differ only in the
  // signalling flag, and the significand is nonzero even for a payload of 0.
  r.sig[4] = 0x40000000u;
  r.sig[2] = payload;
  return r;
}

// A macro rather than a function, so that a failure is reported at the line of the caller. It does
// not stop the test, which lets the loops go on to the other cases. On failure the arguments are
// evaluated a second time for the message, so they must be free of side effects.
#define EXPECT_RECORD(expected, actual)                     \
  EXPECT_TRUE(same_record(expected, actual))                \
      << "expected " << describe(expected) << "\n  actual " \
      << describe(actual)

// ---------------------------------------------------------------------------
// Class tables.

// Zeros, infinities and a few normal values: every non-NaN result is exact
// in double, so the host's IEEE arithmetic gives the record bit for bit.  The
// only NaN results are the invalid operations, which give the canonical
// quiet NaN: sign 0 for sums, the operation's sign for products and
// quotients.
TEST(ArithClassTable, MatchesHostIeeeForZerosInfinitiesAndNormals) {
  // The magnitudes are chosen so that their quotients are exact too: 1.5 / 3 is 0.5 and 3 / -0.75
  // is -4. A value such as 5 would break the test, since 1.5 / 5 has no finite binary expansion
  // and the kernel would report inexact.
  const double values[] = {0.0, -0.0, 1.5, -0.75, 3.0, INFINITY, -INFINITY};
  for (int op = op_add; op <= op_div; op++) {
    for (double x : values) {
      for (double y : values) {
        double h = 0;
        switch (op) {
          case op_add:
            h = x + y;
            break;
          case op_sub:
            h = x - y;
            break;
          case op_mul:
            h = x * y;
            break;
          case op_div:
            h = x / y;
            break;
        }
        SCOPED_TRACE(testing::Message()
                     << x << " " << op_names[op] << " " << y);
        const real_value a = from_double(x), b = from_double(y);
        real_value r;
        const bool inexact = apply(static_cast<arith_op>(op), &r, &a, &b);
        // Holds for division by zero and for invalid operations as well: an infinity or NaN made
        // this way does not count as inexact.
        EXPECT_FALSE(inexact);
        if (std::isnan(h)) {
          // The sign is computed from the operands because the sign of a NaN made by the host is
          // not something to rely on. For example, -0.0 * INFINITY must give a canonical NaN with
          // sign 1, while INFINITY - INFINITY gives sign 0.
          const int sign =
              (op == op_add || op == op_sub) ? 0 : (a.sign ^ b.sign);
          EXPECT_RECORD(canonical_qnan(sign), r);
        } else {
          EXPECT_RECORD(from_double(h), r);
        }
      }
    }
  }
}

// NaN operands pass through unquieted with their payload: a sum gives b
// (negated for a subtraction) when b is a NaN, else a unchanged; a product or
// quotient gives b when b is a NaN, else a, with the sign of the operation.
TEST(ArithClassTable, NanOperandsPassThrough) {
  const real_value values[] = {zero_value(0),
                               zero_value(1),
                               normal_value(1, 3, 0xc0000000u),
                               inf_value(0),
                               inf_value(1),
                               nan_payload(0, false, 0x123),
                               nan_payload(1, true, 0x456),
                               canonical_qnan(1)};
  for (int op = op_add; op <= op_div; op++) {
    for (const real_value &a : values) {
      for (const real_value &b : values) {
        // Pairs without a NaN belong to the previous test.
        if (a.cl != rvc_nan && b.cl != rvc_nan)
          continue;
        SCOPED_TRACE(testing::Message() << describe(a) << " " << op_names[op]
                                        << " " << describe(b));
        // When both operands are NaNs, b wins. With a = the signalling NaN of sign 1 and payload
        // 0x456, and b = the quiet NaN of sign 0 and payload 0x123, a product carries payload
        // 0x123 with sign 1 ^ 0 = 1, and a difference a - b carries payload 0x123 with b's sign
        // flipped to 1.
        real_value expected = b.cl == rvc_nan ? b : a;
        if (op == op_mul || op == op_div)
          expected.sign = a.sign ^ b.sign;
        else if (op == op_sub && b.cl == rvc_nan)
          expected.sign ^= 1;
        real_value r;
        // The signalling operand is neither quieted nor reported: the flag returned speaks of lost
        // bits only.
        EXPECT_FALSE(apply(static_cast<arith_op>(op), &r, &a, &b));
        EXPECT_RECORD(expected, r);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Hand-made cases: alignment, the sticky bit, carries and cancellation.

struct kernel_case {
  // Used as the trace text of a failure, so it should identify the case by itself.
  const char *what;
  real_value a;
  arith_op op;
  real_value b;
  real_value expected;
  // The return value expected from the kernel. It is independent of whether the expected record
  // looks exact: 1 + 2^-200 gives exactly the record of 1, yet is inexact.
  bool inexact;
};

// Runs each case through apply and checks both the flag and the full record, so a right value with
// a wrong flag fails too.
void check_cases(const kernel_case *cases, size_t n) {
  for (size_t i = 0; i < n; i++) {
    const kernel_case &c = cases[i];
    SCOPED_TRACE(c.what);
    real_value r;
    EXPECT_EQ(c.inexact, apply(c.op, &r, &c.a, &c.b));
    EXPECT_RECORD(c.expected, r);
  }
}

// One full significand word. Five of them make 1 - 2^-160 times 2^exponent, the largest
// significand.
const uint32_t ones = 0xffffffffu;

// The significand words are written from the top down and omitted ones are zero. With exponent e,
// bit 159 weighs 2^(e-1) and bit 0 weighs 2^(e-160). For 1 (exponent 1), bit 0 is 2^-159, so
// 2^-159 is the smallest power that can still be added to it exactly. From an exponent difference
// of 160 on, the smaller operand lies wholly below the window and the larger one is returned
// unchanged, without a sticky bit.
TEST(ArithKernels, AlignmentStickyBitAndCarry) {
  const real_value one = pow2(0);
  // The lost-bit subtraction, traced in units of 2^-159: 1 is 2^159, and 2^-159 + 2^-160 aligns to
  // 1 with a bit shifted out. The lost bit borrows one more, leaving 2^159 - 2. Normalizing shifts
  // left by one to 2^160 - 4, whose low word is 0xfffffffc, and only then is bit 0 set, giving
  // 0xfffffffd. Setting the sticky bit before the shift would put it on bit 1 instead.
  const kernel_case cases[] = {
      {"1 + 2^-200: b below the window, no sticky bit", one, op_add, pow2(-200),
       one, true},
      {"1 + 2^-160: exponent difference 160", one, op_add, pow2(-160), one,
       true},
      {"2^-160 + 1: swapped, difference 160", pow2(-160), op_add, one, one,
       true},
      {"1 + 2^-100 lands on bit 59", one, op_add, pow2(-100),
       normal_value(0, 1, 0x80000000u, 0, 0, 0x08000000u), false},
      {"1 + 2^-159 lands on bit 0", one, op_add, pow2(-159),
       normal_value(0, 1, 0x80000000u, 0, 0, 0, 1), false},
      {"0.75 + 0.75 carries", normal_value(0, 0, 0xc0000000u), op_add,
       normal_value(0, 0, 0xc0000000u), normal_value(0, 1, 0xc0000000u), false},
      {"carry out of an odd sum loses bit 0 into the sticky bit",
       normal_value(0, 1, 0x80000000u, 0, 0, 0, 1), op_add, one,
       normal_value(0, 2, 0x80000000u, 0, 0, 0, 1), true},
      {"1 - (1 - 2^-160): borrowed sticky bit cancels to +0", one, op_sub,
       normal_value(0, 0, ones, ones, ones, ones, ones), zero_value(0), true},
      {"1 - (2^-159 + 2^-160): the lost bit is borrowed, then marked", one,
       op_sub, normal_value(0, -158, 0xc0000000u),
       normal_value(0, 0, ones, ones, ones, ones, 0xfffffffdu), true},
      {"-1 + 2^-100: the larger operand's sign", pow2(0, 1), op_add, pow2(-100),
       normal_value(1, 0, ones, ones, ones, 0xf0000000u, 0), false},
      {"2^-100 - 1: swapped subtraction takes the negated sign", pow2(-100),
       op_sub, one, normal_value(1, 0, ones, ones, ones, 0xf0000000u, 0),
       false},
      {"equal exponents, |b| > |a|: the borrow flips the sign",
       normal_value(0, 1, 0x80000000u), op_sub, normal_value(0, 1, 0xc0000000u),
       normal_value(1, 0, 0x80000000u), false},
      {"x - x is +0", normal_value(1, 7, 0xdeadbeefu, 5), op_sub,
       normal_value(1, 7, 0xdeadbeefu, 5), zero_value(0), false},
      {"(-x) + x is +0", normal_value(1, 7, 0xdeadbeefu, 5), op_add,
       normal_value(0, 7, 0xdeadbeefu, 5), zero_value(0), false},
      {"1.5 * 1.5", normal_value(0, 1, 0xc0000000u), op_mul,
       normal_value(0, 1, 0xc0000000u), normal_value(0, 2, 0x90000000u), false},
      {"3 * -0.875", normal_value(0, 2, 0xc0000000u), op_mul,
       normal_value(1, 0, 0xe0000000u), normal_value(1, 2, 0xa8000000u), false},
      {"(1 + 2^-159)^2: sticky bit for the lost 2^-318",
       normal_value(0, 1, 0x80000000u, 0, 0, 0, 1), op_mul,
       normal_value(0, 1, 0x80000000u, 0, 0, 0, 1),
       normal_value(0, 1, 0x80000000u, 0, 0, 0, 3), true},
      {"1 / 3: 1010...10 with the sticky bit", one, op_div,
       normal_value(0, 2, 0xc0000000u),
       normal_value(0, -1, 0xaaaaaaaau, 0xaaaaaaaau, 0xaaaaaaaau, 0xaaaaaaaau,
                    0xaaaaaaabu),
       true},
      {"1 / 1", one, op_div, one, one, false},
      {"1 / 2", one, op_div, pow2(1), pow2(-1), false},
      {"3 / 2", normal_value(0, 2, 0xc0000000u), op_div, pow2(1),
       normal_value(0, 1, 0xc0000000u), false},
      {"-1 / 0.75 normalizes by one bit", pow2(0, 1), op_div,
       normal_value(0, 0, 0xc0000000u),
       normal_value(1, 1, 0xaaaaaaaau, 0xaaaaaaaau, 0xaaaaaaaau, 0xaaaaaaaau,
                    0xaaaaaaabu),
       true},
  };
  // In the square of 1 + 2^-159, the term 2^-158 falls on bit 1 and the lost 2^-318 sets bit 0,
  // hence the low word 3. In 1 / 3 the repeating pattern would end in 0xaaaaaaaa; the nonzero
  // remainder turns that into 0xaaaaaaab.
  check_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// ---------------------------------------------------------------------------
// The exponent limits.  Overflow and underflow tests are made on exponents
// before normalization; a nonzero result that normalize flushes to zero
// reports inexact.

TEST(ArithKernels, ExponentLimits) {
  // The largest exponent a normal value may hold; the smallest is -L.
  const int L = EXP_LIMIT;
  const real_value one = pow2(0);
  // The quotient cases follow from a provisional exponent of ea - eb + 1, which is tested before
  // normalization. L - 0 + 1 overflows although 0.5 / 0.75 would normalize back to exponent L. -L
  // - 2 + 1 underflows at once. -L - 1 + 1 passes the test; then 0.75 / 0.5 needs no shift and
  // stays normal, while 0.5625 / 0.75 = 0.75 needs one shift, drops to -L - 1 and is flushed to a
  // zero that keeps the quotient's sign.
  const kernel_case cases[] = {
      {"sum at the largest exponent carries to +inf",
       normal_value(0, L, 0xc0000000u), op_add, normal_value(0, L, 0x80000000u),
       inf_value(0), true},
      {"negative sum at the largest exponent carries to -inf",
       normal_value(1, L, 0x80000000u), op_sub, normal_value(0, L, 0x80000000u),
       inf_value(1), true},
      {"sum at the largest exponent without carry stays finite",
       normal_value(0, L, 0x80000000u), op_add,
       normal_value(0, L - 1, 0x80000000u), normal_value(0, L, 0xc0000000u),
       false},
      {"cancellation below -EXP_LIMIT flushes to +0, inexact",
       normal_value(1, -L + 1, 0x80000000u, 0, 0, 0, 1), op_sub,
       normal_value(1, -L + 1, 0x80000000u), zero_value(0), true},
      {"cancellation that reaches exactly -EXP_LIMIT stays normal",
       normal_value(0, -L + 3, 0x80000000u), op_sub,
       normal_value(0, -L + 3, 0x70000000u), normal_value(0, -L, 0x80000000u),
       false},
      {"product: top partial product above EXP_LIMIT overflows although "
       "the product is representable",
       normal_value(0, L, 0x80000000u), op_mul, one, inf_value(0), true},
      {"product with a normalized exponent of EXP_LIMIT - 1",
       normal_value(1, L - 1, 0x80000000u), op_mul,
       normal_value(0, 1, 0xc0000000u), normal_value(1, L - 1, 0xc0000000u),
       false},
      {"product with every partial product underflowing is a signed zero",
       normal_value(1, -L, 0x80000000u), op_mul,
       normal_value(0, -L, 0x80000000u), zero_value(1), true},
      {"product whose partial product normalize flushes is inexact", one,
       op_mul, normal_value(0, -L + 15, 0x80000001u),
       normal_value(0, -L + 15, 0x80000000u), true},
      {"quotient exponent EXP_LIMIT + 1 overflows although |a| < |b|",
       normal_value(1, L, 0x80000000u), op_div, normal_value(0, 0, 0xc0000000u),
       inf_value(1), true},
      {"quotient exponent below -EXP_LIMIT is a signed zero",
       normal_value(0, -L, 0x80000000u), op_div,
       normal_value(1, 2, 0x80000000u), zero_value(1), true},
      {"quotient at exactly -EXP_LIMIT with a >= b stays normal",
       normal_value(0, -L, 0xc0000000u), op_div,
       normal_value(0, 1, 0x80000000u), normal_value(0, -L, 0xc0000000u),
       false},
      {"exact quotient that normalize flushes is inexact",
       normal_value(1, -L, 0x90000000u), op_div,
       normal_value(0, 1, 0xc0000000u), zero_value(1), true},
  };
  // The case that reaches exactly -L uses an operand whose top bit is clear (0x70000000), so that
  // both exponents are equal: 0x80000000 - 0x70000000 = 0x10000000, and three left shifts take -L
  // + 3 down to -L.
  check_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// ---------------------------------------------------------------------------
// Truncation.

TEST(ArithKernels, FixTrunc) {
  // The exponent decides how many bits are fraction. At exponent 159, bit 0 weighs 2^-1 and must
  // be cleared; at 160 it weighs 1, so from there on the value is already an integer and is
  // returned as it is. At exponent 0 or below nothing is left but a zero, which keeps the sign:
  // -0.25 gives -0.
  const struct {
    real_value a, expected;
  } cases[] = {
      {from_double(2.75), from_double(2)},
      {from_double(-2.75), from_double(-2)},
      {from_double(0.999), zero_value(0)},
      {from_double(-0.25), zero_value(1)},
      {from_double(1), from_double(1)},
      {from_double(0x1.fffffffffffffp+52), from_double(0x1.fffffffffffffp+52)},
      {from_double(0x1.fffffffffffffp+51), from_double(0x1.ffffffffffffep+51)},
      {normal_value(0, 159, ones, ones, ones, ones, ones),
       normal_value(0, 159, ones, ones, ones, ones, 0xfffffffeu)},
      {normal_value(1, 160, ones, 0, 0, 0, 7),
       normal_value(1, 160, ones, 0, 0, 0, 7)},
      {normal_value(0, 201, 0x80000000u, 0, 0, 0, 1),
       normal_value(0, 201, 0x80000000u, 0, 0, 0, 1)},
      {zero_value(1), zero_value(1)},
      {inf_value(1), inf_value(1)},
      {nan_payload(1, true, 0x77), nan_payload(1, true, 0x77)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(describe(c.a));
    real_value r;
    do_fix_trunc(&r, &c.a);
    EXPECT_RECORD(c.expected, r);
    // Truncating in place must give the same record as truncating into a separate result.
    real_value in_place = c.a;
    do_fix_trunc(&in_place, &in_place);
    EXPECT_RECORD(c.expected, in_place);
  }
}

// ---------------------------------------------------------------------------
// The entry point.

TEST(RealArithmetic, SignOperationsKeepEverythingButTheSign) {
  // The NaNs matter here: negation and absolute value change only the sign bit, and keep payload,
  // canonical flag and signalling flag.
  const real_value values[] = {
      zero_value(0),     zero_value(1),
      inf_value(1),      normal_value(0, 5, 0xabcdef01u, 9),
      canonical_qnan(0), nan_payload(1, true, 0x99)};
  for (const real_value &v : values) {
    SCOPED_TRACE(describe(v));
    real_value neg = v, abs = v, r;
    neg.sign ^= 1;
    abs.sign = 0;
    // The unary codes accept a null second operand.
    EXPECT_FALSE(real_arithmetic(&r, NEGATE_EXPR, &v, nullptr));
    EXPECT_RECORD(neg, r);
    EXPECT_FALSE(real_arithmetic(&r, ABS_EXPR, &v, nullptr));
    EXPECT_RECORD(abs, r);
    EXPECT_RECORD(neg, real_value_negate(&v));
    EXPECT_RECORD(abs, real_value_abs(&v));
  }
  // real_value_negate returns a new record; the second check below confirms that its argument is
  // left alone.
  const real_value one = from_double(1);
  EXPECT_RECORD(from_double(-1), real_value_negate(&one));
  EXPECT_RECORD(from_double(1), one);
}

// The table pins one rule: a NaN in b gives b, otherwise a NaN in a gives a, otherwise a < b
// decides. Zeros of opposite sign compare equal, so a < b is false and min returns b while max
// returns a. That makes the order of operands visible: min(+0, -0) is -0 but min(-0, +0) is +0.
TEST(RealArithmetic, MinAndMax) {
  const real_value p0 = zero_value(0), m0 = zero_value(1), one = from_double(1),
                   two = from_double(2), m_inf = inf_value(1),
                   nan = nan_payload(0, false, 5),
                   snan = nan_payload(1, true, 6);
  const struct {
    int code;
    const real_value *a, *b, *expected;
  } cases[] = {
      {MIN_EXPR, &p0, &m0, &m0},        {MIN_EXPR, &m0, &p0, &p0},
      {MAX_EXPR, &p0, &m0, &p0},        {MAX_EXPR, &m0, &p0, &m0},
      {MIN_EXPR, &one, &two, &one},     {MIN_EXPR, &two, &one, &one},
      {MAX_EXPR, &one, &two, &two},     {MAX_EXPR, &two, &one, &two},
      {MIN_EXPR, &m_inf, &one, &m_inf}, {MAX_EXPR, &m_inf, &one, &one},
      {MIN_EXPR, &nan, &one, &nan},     {MIN_EXPR, &one, &nan, &nan},
      {MAX_EXPR, &nan, &one, &nan},     {MAX_EXPR, &one, &nan, &nan},
      {MIN_EXPR, &nan, &snan, &snan},   {MAX_EXPR, &snan, &nan, &nan},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.code == MIN_EXPR ? "min " : "max ") << describe(*c.a)
                 << ", " << describe(*c.b));
    real_value r;
    // Selecting an operand loses nothing, so the flag is false even for NaNs.
    EXPECT_FALSE(real_arithmetic(&r, c.code, c.a, c.b));
    EXPECT_RECORD(*c.expected, r);
  }
}

TEST(RealArithmetic, DispatchesToTheKernels) {
  // Small dyadic values, so each result is exact and can be written as a double: 1.5 / -0.375 =
  // -4. FIX_TRUNC_EXPR takes only the first operand, 1.5, and ignores b.
  const real_value a = from_double(1.5), b = from_double(-0.375);
  const struct {
    int code;
    double expected;
  } cases[] = {{PLUS_EXPR, 1.125},
               {MINUS_EXPR, 1.875},
               {MULT_EXPR, -0.5625},
               {RDIV_EXPR, -4},
               {FIX_TRUNC_EXPR, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    real_value r;
    // Filling the result with a pattern shows up any field that the call leaves unset.
    std::memset(&r, 0xa5, sizeof(r));
    EXPECT_FALSE(real_arithmetic(&r, c.code, &a, &b));
    EXPECT_RECORD(from_double(c.expected), r);
  }
  const real_value one = from_double(1), third = from_double(3);
  real_value r;
  // The kernel's inexact flag must come through the entry point: 1 / 3 cannot be held in 160 bits.
  EXPECT_TRUE(real_arithmetic(&r, RDIV_EXPR, &one, &third));
}

// r the same object as an operand gives the same record as a distinct r,
// for every code and every class pair, main paths and limits included.
TEST(RealArithmetic, ResultMayBeAnOperand) {
  // Writing r before the last read of an operand would corrupt the operand when they share
  // storage. The values cover each class and both exponent limits, so early returns are tried as
  // well as the main paths.
  const int L = EXP_LIMIT;
  const real_value values[] = {
      zero_value(0),
      zero_value(1),
      normal_value(0, 1, 0xc0000000u, 0x12345678u, 0, 0x9abcdef0u, 1),
      normal_value(1, 3, 0x80000000u, 0, 0, 0, 1),
      normal_value(0, -40, ones, ones, ones, ones, ones),
      normal_value(0, L, 0xc0000000u),
      normal_value(1, -L, 0x90000000u),
      inf_value(0),
      inf_value(1),
      nan_payload(1, true, 0x42),
      canonical_qnan(0)};
  const int codes[] = {PLUS_EXPR, MINUS_EXPR,     MULT_EXPR,
                       RDIV_EXPR, FIX_TRUNC_EXPR, NEGATE_EXPR,
                       ABS_EXPR,  MIN_EXPR,       MAX_EXPR};
  for (int code : codes) {
    for (const real_value &a : values) {
      for (const real_value &b : values) {
        SCOPED_TRACE(testing::Message() << "code " << code << ": "
                                        << describe(a) << ", " << describe(b));
        real_value distinct;
        // A pattern different from any operand, so that the reference result cannot depend on what
        // r held before.
        std::memset(&distinct, 0x5a, sizeof(distinct));
        const bool inexact = real_arithmetic(&distinct, code, &a, &b);

        // r shares storage with the first operand, then, further down, with the second. The flag
        // is compared as well as the record.
        real_value r0 = a;
        EXPECT_EQ(inexact, real_arithmetic(&r0, code, &r0, &b));
        EXPECT_RECORD(distinct, r0);

        real_value r1 = b;
        EXPECT_EQ(inexact, real_arithmetic(&r1, code, &a, &r1));
        EXPECT_RECORD(distinct, r1);
      }
    }
    // All three arguments are one object here. The reference passes the same operand twice but
    // keeps the result separate, so the only difference between the two calls is the overlap with
    // r.
    real_value both = values[2];
    real_value expected;
    const real_value copy = both;
    real_arithmetic(&expected, code, &copy, &copy);
    real_arithmetic(&both, code, &both, &both);
    EXPECT_RECORD(expected, both);
  }
}

// The death assertion runs the call in a child process and matches its error output, so the abort
// does not end the test program.
TEST(RealArithmeticDeathTest, UnknownCodeIsAnInternalError) {
  const real_value one = from_double(1);
  real_value r;
  EXPECT_DEATH(real_arithmetic(&r, TRUNC_DIV_EXPR, &one, &one),
               "internal error in real_arithmetic");
}

// A decimal operand sends the call to the decimal module before the code is
// looked at; the decimal module computes it (a binary operand is converted).
TEST(RealArithmetic, DecimalOperandGoesToTheDecimalModule) {
  real_value dec;
  decimal_real_from_string(&dec, "1.5");
  const real_value one = from_double(1);
  real_value r;
  char buf[64];
  // Only the first operand is decimal, and the result is decimal too: 1.5 + 1 = 2.5.
  EXPECT_FALSE(real_arithmetic(&r, PLUS_EXPR, &dec, &one));
  ASSERT_TRUE(r.decimal);
  decimal_real_to_decimal(buf, &r, sizeof buf, 0, 0);
  EXPECT_STREQ(buf, "2.5e+0");
  EXPECT_FALSE(real_arithmetic(&r, NEGATE_EXPR, &dec, nullptr));
  decimal_real_to_decimal(buf, &r, sizeof buf, 0, 0);
  EXPECT_STREQ(buf, "-1.5e+0");
  // do_fix_trunc is called directly, so it must recognize a decimal operand by itself instead of
  // relying on real_arithmetic to divert it.
  do_fix_trunc(&r, &dec);
  ASSERT_TRUE(r.decimal);
  decimal_real_to_decimal(buf, &r, sizeof buf, 0, 0);
  EXPECT_STREQ(buf, "1.e+0");
}

// The decimal value is the second operand here, which shows that either position is enough to
// divert the call.
TEST(RealArithmeticDeathTest, DecimalOperandWithUnknownCode) {
  real_value dec;
  decimal_real_from_string(&dec, "1.5");
  const real_value one = from_double(1);
  real_value r;
  // The decimal module, not real_arithmetic, rejects the code.
  EXPECT_DEATH(real_arithmetic(&r, TRUNC_DIV_EXPR, &one, &dec),
               "internal error in decimal_real_arithmetic");
}

// ---------------------------------------------------------------------------
// Randomized comparison with MPFR.

constexpr mpfr_prec_t exact_prec = 2400;  // holds any sum used below exactly

// A normal value with a significand of 1 to 160 random bits.
real_value random_normal(std::mt19937_64 &rng, int exp) {
  // A uniform length from 1 to 160 gives short significands often, and with them exact results and
  // ties with zero low bits; full-length random bits would almost never produce an exact quotient.
  const int bits = 1 + static_cast<int>(rng() % SIG_TOTAL_BITS);
  real_value r = normal_value(rng() & 1, exp, 0);
  for (int i = 0; i < SIG_WORD_COUNT; i++)
    r.sig[i] = static_cast<uint32_t>(rng());
  // With bits = 1 only bit 159 survives, so the value is a power of two. With bits = 160 nothing
  // is cleared. The top bit is set afterwards to keep the value normalized.
  clear_significand_below(&r, SIG_TOTAL_BITS - bits);
  set_significand_bit(&r, SIG_TOTAL_BITS - 1);
  return r;
}

// The second operand: often close in exponent (and for sums in value too,
// so that cancellation happens), sometimes anywhere within +-1000.
real_value random_partner(std::mt19937_64 &rng, const real_value &a) {
  // The exponent of a is the centre for the close partners of the default case.
  const int ea = exponent_of(&a);
  switch (rng() % 4) {
    case 0:
      return random_normal(rng, static_cast<int>(rng() % 2001) - 1000);
    case 1: {
      // a with a few low bits changed: deep cancellation.
      real_value b = a;
      // With a random sign, both additions and subtractions meet the cancelling combination.
      b.sign = rng() & 1;
      // Only the two lowest words can change, so the top 96 bits still agree with a. The random
      // shift varies the size of the change; when it shifts to 0, b equals a up to sign and the
      // sum can cancel completely.
      b.sig[rng() % 2] ^= static_cast<uint32_t>(rng()) >> (rng() % 32);
      set_significand_bit(&b, SIG_TOTAL_BITS - 1);
      return b;
    }
    default:
      // A distance of -170 to 170 straddles 160, where alignment stops leaving a sticky bit.
      return random_normal(rng, ea + static_cast<int>(rng() % 341) - 170);
  }
}

// |r - exact| in units of the last of 160 places of the exact result.
double error_in_ulps(const real_value &r, const mpfr_t exact) {
  // The exact value must be nonzero, since the scale is taken from its exponent.
  mpfr_t got, diff;
  mpfr_inits2(exact_prec, got, diff, static_cast<mpfr_ptr>(nullptr));
  to_mpfr(got, r);
  mpfr_sub(diff, got, exact, MPFR_RNDN);
  mpfr_abs(diff, diff, MPFR_RNDN);
  // MPFR, like the record, places the significand in [0.5, 1), so one unit is 2^(exp - 160). For
  // an exact value in [1, 2) the exponent is 1, the unit is 2^-159 and the difference is
  // multiplied by 2^159.
  mpfr_mul_2si(diff, diff, SIG_TOTAL_BITS - mpfr_get_exp(exact), MPFR_RNDN);
  // Rounding up keeps the conversion to double from hiding an error just above the bound.
  const double ulps = mpfr_get_d(diff, MPFR_RNDU);
  mpfr_clears(got, diff, static_cast<mpfr_ptr>(nullptr));
  return ulps;
}

// Truncation keeps a quotient within one unit of the last place.  A sum
// that returns the larger operand unchanged (exponent difference 160 or
// more) can be off by almost two when the exact result drops an exponent,
// and a product's accumulating additions each truncate.
const double max_ulps[] = {2, 2, 2, 1};

TEST(ArithDifferential, AgreesWithMpfr) {
  const uint64_t seed = 20261222;
  const int per_op = 100000;
  // One generator serves all four operations in turn, so a failing case is reached again only by
  // replaying from the seed; stopping an operation early also changes the operands of the
  // operations after it.
  std::mt19937_64 rng(seed);
  mpfr_t x, y, exact, check;
  // Operand exponents lie at most 2000 apart, or 170 for close partners, so a sum spans about 2160
  // bits and a product 320; both fit in the precision without rounding.
  mpfr_inits2(exact_prec, x, y, exact, check, static_cast<mpfr_ptr>(nullptr));

  for (int op = op_add; op <= op_div; op++) {
    int failures = 0;
    // Ten failures end an operation, which keeps a broken kernel from flooding the log.
    for (int n = 0; n < per_op && failures < 10; n++) {
      const real_value a =
          random_normal(rng, static_cast<int>(rng() % 2001) - 1000);
      const real_value b = random_partner(rng, a);
      real_value r;
      const bool inexact = apply(static_cast<arith_op>(op), &r, &a, &b);

      to_mpfr(x, a);
      to_mpfr(y, b);
      switch (op) {
        case op_add:
          mpfr_add(exact, x, y, MPFR_RNDN);
          break;
        case op_sub:
          mpfr_sub(exact, x, y, MPFR_RNDN);
          break;
        case op_mul:
          mpfr_mul(exact, x, y, MPFR_RNDN);
          break;
        case op_div:
          // Most quotients have no finite expansion, so this one is a truncated reference, far
          // finer than the 160 places being judged.
          mpfr_div(exact, x, y, MPFR_RNDZ);
          break;
      }

      // Compared with 160 below to tell whether the smaller operand of a sum was still inside the
      // window.
      const int dexp = std::abs(exponent_of(&a) - exponent_of(&b));
      bool ok = true;
      if (!inexact && op == op_div) {
        // The quotient is exact when it times b gives a back.
        to_mpfr(check, r);
        // The product of two 160-bit significands is held exactly, so the comparison with x has no
        // rounding of its own.
        mpfr_mul(check, check, y, MPFR_RNDN);
        ok = r.cl == rvc_normal && mpfr_equal_p(check, x);
      } else if (!inexact) {
        // An exact cancellation is +0.
        to_mpfr(check, r);
        // MPFR treats +0 and -0 as equal, so the sign of a zero has to be checked on the record.
        ok = mpfr_equal_p(check, exact) &&
             (mpfr_zero_p(exact) ? r.cl == rvc_zero && r.sign == 0
                                 : r.cl == rvc_normal);
      } else {
        // The bound of 2 for sums is nearly reached by 1 minus a value just under 2^-159. The
        // exponents differ by 160, so 1 is returned, while the exact result has exponent 0 and a
        // unit of 2^-160: the error is almost 2 units.
        ok = r.cl != rvc_inf && error_in_ulps(r, exact) <= max_ulps[op];
        if (r.cl == rvc_normal) {
          ok = ok && (r.sign != 0) == (mpfr_signbit(exact) != 0);
          // An inexact quotient, or sum with a difference under 160, must have bit 0 set, so that
          // a later rounding can tell it from an exact value or a tie. At 160 or more the larger
          // operand comes back unmarked, and products are held only to the sign and the error
          // bound.
          const bool sticky_expected =
              op == op_div || ((op == op_add || op == op_sub) && dexp < 160);
          if (sticky_expected)
            ok = ok && (r.sig[0] & 1);
        }
      }
      if (!ok) {
        failures++;
        ADD_FAILURE() << "seed " << seed << ", case " << n << ": "
                      << describe(a) << " " << op_names[op] << " "
                      << describe(b) << " gave " << describe(r)
                      << (inexact ? " inexact" : " exact");
      }
    }
  }
  mpfr_clears(x, y, exact, check, static_cast<mpfr_ptr>(nullptr));
}

}  // namespace
