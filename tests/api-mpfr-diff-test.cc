// The context API against MPFR in all five directions for the IEEE-like
// binary formats (binary16, bfloat16, TF32, binary32, binary64, the x87
// extended format, binary128 and the IEEE-like FP8 formats): add,
// subtract, multiply, divide, fused multiply-add and square root of random
// values of each format, biased to the ends of the range and to
// cancellation.  MPFR computes each result
// rounded to odd at 2p + 8 bits, which any rounding to p bits or fewer
// rounds as it rounds the exact result; the oracle then rounds that to the
// format by scaling its quantum to an integer and rounding it with
// mpfr_rint (mpfr_round for ties to away), and derives the five flags:
// inexact, overflow past the largest finite value, underflow when tiny
// (after rounding: the value rounded to p bits with an unbounded exponent
// is below 2^(emin - 1)) and inexact, invalid and division by zero from
// the operands.  Results are compared as values, sign of zero included.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/system.h"
#include "real/api.h"
#include "real/plugin/realmpfr.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "real/src/significand/record-pieces.h"
#include "test-util.h"

namespace {

// Cases per operation, format and direction.
constexpr int kCases = test_util::kSanitized ? 1000 : 1000000;

constexpr uint64_t kSeed = 0x6170692d6d706672ull;

constexpr real::rounding kDirections[] = {
    real::rounding::ties_to_even, real::rounding::ties_to_away,
    real::rounding::toward_zero, real::rounding::upward,
    real::rounding::downward};

const char *name_of(real::rounding d) {
  static const char *const names[] = {"even", "away", "zero", "up", "down"};
  return names[static_cast<int>(d)];
}

struct mpfr_var {
  mpfr_t v;
  explicit mpfr_var(mpfr_prec_t p) { mpfr_init2(v, p); }
  ~mpfr_var() { mpfr_clear(v); }
  mpfr_var(const mpfr_var &) = delete;
  mpfr_var &operator=(const mpfr_var &) = delete;
};

// A random value of FMT: a random significand of p bits (sometimes short)
// and an exponent anywhere, near the ends of the range, or near a pivot
// shared by the operands; zeros and infinities now and then.  With WIDE,
// the significand and exponent are those of a value of WIDE at FMT's
// exponents (an operand to convert).
real_value random_operand(std::mt19937_64 &gen, const real_format *fmt,
                          int pivot, const real_format *wide = nullptr) {
  real_value r;
  switch (gen() % 32) {
    case 0:
      // A format without -0 (VAX) has no such operand.
      get_zero(&r, static_cast<int>(gen() % 2) & fmt->has_signed_zero);
      return r;
    case 1:
      if (!fmt->has_inf)
        break;
      get_inf(&r, gen() % 2);
      return r;
    default:
      break;
  }
  r = test_util::random_boundary_normal(gen, fmt, pivot);
  real_convert_fmt(&r, wide ? wide : fmt, &r);
  return r;
}

// Y rounded to odd at its precision stands for the exact result: rounds N
// (an integer-valued MPFR number) to an integer by D.
void round_integer(mpfr_t n, real::rounding d) {
  switch (d) {
    case real::rounding::ties_to_even:
      mpfr_rint(n, n, MPFR_RNDN);
      return;
    case real::rounding::ties_to_away:
      mpfr_round(n, n);
      return;
    case real::rounding::toward_zero:
      mpfr_rint(n, n, MPFR_RNDZ);
      return;
    case real::rounding::upward:
      mpfr_rint(n, n, MPFR_RNDU);
      return;
    case real::rounding::downward:
      mpfr_rint(n, n, MPFR_RNDD);
      return;
    default:
      // The test runs the five IEEE directions only.
      FAIL() << "direction beyond the five";
  }
}

// OUT = the nonzero finite Y rounded by D at the quantum 2^Q.
void round_at_quantum(mpfr_t out, const mpfr_t y, long q, real::rounding d) {
  mpfr_var n(mpfr_get_prec(y) + 2);
  mpfr_mul_2si(n.v, y, -q, MPFR_RNDN);  // exact
  round_integer(n.v, d);
  mpfr_mul_2si(out, n.v, q, MPFR_RNDN);
}

bool toward_zero_from(real::rounding d, bool negative) {
  return d == real::rounding::toward_zero ||
         (d == real::rounding::upward && negative) ||
         (d == real::rounding::downward && !negative);
}

// The oracle: OUT and the flags for the exact result Y (rounded to odd,
// with EXACT saying whether it is the exact result) in FMT by D.
real::status oracle_round(mpfr_t out, const mpfr_t y, bool exact,
                          const real_format *fmt, real::rounding d,
                          real::tininess rule) {
  if (!mpfr_regular_p(y)) {
    mpfr_set(out, y, MPFR_RNDN);
    return 0;
  }
  const long e = mpfr_get_exp(y);  // y = 0.1xxx * 2^e
  const long q_normal = e - fmt->p;
  const long q_least = fmt->emin - fmt->p;
  round_at_quantum(out, y, q_normal > q_least ? q_normal : q_least, d);
  real::status flags = 0;
  const bool inexact = !exact || !mpfr_equal_p(out, y);
  if (inexact)
    flags |= real::status_inexact;
  mpfr_var largest(fmt->p + 2);
  test_util::largest_finite(largest.v, fmt);
  if (mpfr_cmpabs(out, largest.v) > 0) {
    flags |= real::status_overflow | real::status_inexact;
    if (toward_zero_from(d, mpfr_signbit(y)))
      mpfr_setsign(out, largest.v, mpfr_signbit(y), MPFR_RNDN);
    else
      mpfr_set_inf(out, mpfr_signbit(y) ? -1 : 1);
    return flags;
  }
  mpfr_var unbounded(fmt->p + 2), min_normal(2);
  round_at_quantum(unbounded.v, y, q_normal, d);
  mpfr_set_ui_2exp(min_normal.v, 1, fmt->emin - 1, MPFR_RNDN);
  const bool tiny = rule == real::tininess::before_rounding
                        ? mpfr_cmpabs(y, min_normal.v) < 0
                        : mpfr_cmpabs(unbounded.v, min_normal.v) < 0;
  // Without subnormals (VAX): a result that does not round to a normal
  // value at full precision with an unbounded exponent flushes to zero of
  // its sign, with underflow and inexact, in every direction.
  if (!fmt->has_denorm && mpfr_cmpabs(unbounded.v, min_normal.v) < 0) {
    mpfr_set_zero(out, mpfr_signbit(y) ? -1 : 1);
    return real::status_underflow | real::status_inexact;
  }
  if (tiny && inexact)
    flags |= real::status_underflow;
  if (mpfr_zero_p(out))
    mpfr_setsign(out, out, mpfr_signbit(y), MPFR_RNDN);
  return flags;
}

// Y, truncated with the ternary value T, rounded to odd: the truncation
// with its last bit set when it was inexact.
void odd_from_truncation(mpfr_t y, int t) {
  if (t == 0 || !mpfr_regular_p(y))
    return;
  mpz_t m;
  mpz_init(m);
  const long ex = mpfr_get_z_2exp(m, y);
  const int negative = mpz_sgn(m) < 0;
  mpz_abs(m, m);
  mpz_setbit(m, 0);
  if (negative)
    mpz_neg(m, m);
  mpfr_set_z_2exp(y, m, ex, MPFR_RNDN);
  mpz_clear(m);
}

// The operations: the four of arithmetic, then fma (A * B + C), sqrt (of
// A) and the conversion of A (a value of a wider format).
enum operation { op_add, op_sub, op_mul, op_div, op_fma, op_sqrt, op_convert };

// The exact result of operation OP on A, B and C, rounded to odd at Y's
// precision; false when it was not exact.  Flags for the special operands
// go to *FLAGS.
bool oracle_operation(mpfr_t y, int op, const mpfr_t a, const mpfr_t b,
                      const mpfr_t c, real::rounding d, real::status *flags) {
  mpfr_clear_flags();
  int t = 0;
  switch (op) {
    case op_fma:
      t = mpfr_fma(y, a, b, c, MPFR_RNDZ);
      // An exact zero takes the sign IEEE gives it in D (-0 from opposite
      // signs only downward), which MPFR gives in its downward mode.
      if (mpfr_zero_p(y) && d == real::rounding::downward)
        mpfr_fma(y, a, b, c, MPFR_RNDD);
      break;
    case op_sqrt:
      t = mpfr_sqrt(y, a, MPFR_RNDZ);
      break;
    case op_convert:
      t = mpfr_set(y, a, MPFR_RNDZ);
      break;
    case op_add:
      t = mpfr_add(y, a, b, MPFR_RNDZ);
      break;
    case op_sub:
      t = mpfr_sub(y, a, b, MPFR_RNDZ);
      break;
    case op_mul:
      t = mpfr_mul(y, a, b, MPFR_RNDZ);
      break;
    case op_div:
      t = mpfr_div(y, a, b, MPFR_RNDZ);
      break;
  }
  if (mpfr_nanflag_p())
    *flags |= real::status_invalid;
  if (mpfr_divby0_p())
    *flags |= real::status_division_by_zero;
  // An exact zero of a sum of opposite signs: -0 only downward.
  if (op < 2 && mpfr_zero_p(y) && t == 0 && !mpfr_zero_p(a) &&
      d == real::rounding::downward)
    mpfr_setsign(y, y, 1, MPFR_RNDN);
  if (op < 2 && mpfr_zero_p(y) && mpfr_zero_p(a) && mpfr_zero_p(b) &&
      (mpfr_signbit(a) != mpfr_signbit(b)) == (op == 0))
    mpfr_setsign(y, y, d == real::rounding::downward, MPFR_RNDN);
  odd_from_truncation(y, t);
  return t == 0;
}

const real_format *const kFormats[] = {
    &ieee_half_format,   &bfloat16_format,    &tf32_format,
    &ieee_single_format, &ieee_double_format, &ieee_extended_intel_96_format,
    &ieee_quad_format,   &float8_e5m2_format, &float8_e4m3_format,
    &float8_e3m4_format,
};

// The operand to convert into FMT: a binary128 value (wider than every
// format tested here) at FMT's exponents.
const real_format *const kWide = &ieee_quad_format;

// A normal value of kWide, A, made to lie on one of FMT's rounding
// boundaries: its kept bits all ones (rounding up carries into the next
// binade, past the range from the top one), a tie (the first lost bit
// alone set), or both.
void shape_rounding_boundary(std::mt19937_64 &gen, const real_format *fmt,
                             real_value *a) {
  const sig160 lost = sig_mask_below(SIG_TOTAL_BITS - fmt->p);
  const sig160 guard = sig_mask_below(SIG_TOTAL_BITS - fmt->p - 1);
  sig160 x = load_sig(a);
  const int shape = static_cast<int>(gen() % 3);
  if (shape != 1)
    x = {x.l0 | ~lost.l0, x.l1 | ~lost.l1,
         (x.l2 | ~lost.l2) & SIG_TOP_LIMB_MASK};
  if (shape != 0)
    x = {(x.l0 & ~guard.l0) | (lost.l0 ^ guard.l0),
         (x.l1 & ~guard.l1) | (lost.l1 ^ guard.l1),
         (x.l2 & ~guard.l2) | (lost.l2 ^ guard.l2)};
  x = sig_and_not(x, sig_mask_below(SIG_TOTAL_BITS - kWide->p));
  store_normal(a, a->sign, exponent_of(a), x);
}

// Operands for OP: for fma an addend that now and then cancels the
// product (exactly, or but for a unit in its last place), for sqrt a
// non-negative operand mostly.
void shape_operands(std::mt19937_64 &gen, const real_format *fmt, int op,
                    real_value *a, const real_value &b, real_value *c) {
  if (op == op_sqrt && gen() % 4 != 0)
    a->sign = 0;
  if (op != op_fma || gen() % 4 != 0)
    return;
  real::context near;
  real::value p = real::multiply(near, fmt, real::value(*a), real::value(b));
  if (gen() % 2)
    p = gen() % 2 ? real::nextup(near, fmt, p) : real::nextdown(near, fmt, p);
  // 0 * Inf has no product to cancel.
  if (p.is_nan())
    return;
  *c = p.record();
  c->sign ^= 1;
}

real::value api_operation(real::context &ctx, const real_format *fmt, int op,
                          const real::value &x, const real::value &y,
                          const real::value &z) {
  switch (op) {
    case op_add:
      return real::add(ctx, fmt, x, y);
    case op_sub:
      return real::subtract(ctx, fmt, x, y);
    case op_mul:
      return real::multiply(ctx, fmt, x, y);
    case op_div:
      return real::divide(ctx, fmt, x, y);
    case op_fma:
      return real::fma(ctx, fmt, x, y, z);
    case op_convert:
      return real::convert(ctx, fmt, x);
    default:
      return real::sqrt(ctx, fmt, x);
  }
}

// CASES operations of each of FIRST_OP ... LAST_OP in turn on random
// operands of FMT in the direction D, under the tininess RULE; with
// BOUNDARIES, the operand of a conversion into a narrower format lies on a
// rounding boundary half the time.
void differential_in(const real_format *fmt, real::rounding d,
                     real::tininess rule, int cases, int first_op, int last_op,
                     bool boundaries) {
  const mpfr_prec_t q = 2 * fmt->p + 8;
  const mpfr_prec_t operand_prec = fmt->p > kWide->p ? fmt->p : kWide->p;
  const int ops = last_op - first_op + 1;
  std::mt19937_64 gen(kSeed);
  real::context ctx;
  ctx.set_rounding(d);
  ctx.set_tininess(rule);
  int failures = 0;
  mpfr_var a(operand_prec), b(fmt->p), c(fmt->p), y(q), want(q), got(q);
  for (long i = 0; i < static_cast<long>(cases) * ops; i++) {
    const int op = first_op + static_cast<int>(i % ops);
    const int pivot =
        fmt->emin + static_cast<int>(gen() % (fmt->emax - fmt->emin));
    real_value ra = random_operand(gen, fmt, pivot,
                                   op == op_convert ? kWide : nullptr),
               rb = random_operand(gen, fmt, pivot),
               rc = random_operand(gen, fmt, pivot);
    shape_operands(gen, fmt, op, &ra, rb, &rc);
    if (boundaries && op == op_convert && ra.cl == rvc_normal &&
        fmt->p < kWide->p && gen() % 2 == 0)
      shape_rounding_boundary(gen, fmt, &ra);
    test_util::to_mpfr(a.v, ra);
    test_util::to_mpfr(b.v, rb);
    test_util::to_mpfr(c.v, rc);
    real::status want_flags = 0;
    const bool exact = oracle_operation(y.v, op, a.v, b.v, c.v, d, &want_flags);
    if (!mpfr_nan_p(y.v))
      want_flags |= oracle_round(want.v, y.v, exact, fmt, d, rule);
    // An exact infinity (a division by zero) into a format without
    // infinities is invalid; its result is what the format makes of one.
    const bool lost_infinity = !fmt->has_inf && mpfr_inf_p(y.v);
    if (lost_infinity)
      want_flags |= real::status_invalid;
    // A format without -0 gives +0.
    if (!fmt->has_signed_zero && mpfr_zero_p(want.v))
      mpfr_set_zero(want.v, 1);
    ctx.clear();
    const real::value r = api_operation(ctx, fmt, op, real::value(ra),
                                        real::value(rb), real::value(rc));
    bool same;
    if (mpfr_nan_p(y.v)) {
      same = r.is_nan();
    } else if (lost_infinity) {
      same = r.is_nan() || r.is_inf();
    } else {
      test_util::to_mpfr(got.v, r.record());
      same = !r.is_nan() && mpfr_equal_p(got.v, want.v) &&
             mpfr_signbit(got.v) == mpfr_signbit(want.v);
      if (mpfr_inf_p(want.v) && mpfr_inf_p(got.v))
        same = mpfr_signbit(got.v) == mpfr_signbit(want.v);
    }
    if ((!same || ctx.flags() != want_flags) && ++failures <= 8)
      ADD_FAILURE() << fmt->name << " " << name_of(d) << " op " << op
                    << " case " << i << " (seed " << kSeed
                    << "): " << test_util::describe(ra) << ", "
                    << test_util::describe(rb) << ", "
                    << test_util::describe(rc) << ": want "
                    << mpfr_get_d(want.v, MPFR_RNDN) << " flags " << want_flags
                    << ", got " << test_util::describe(r.record()) << " flags "
                    << ctx.flags();
  }
}

// The five directions at once, one thread each (MPFR keeps its state per
// thread).
void differential(const real_format *fmt, real::tininess rule, int cases,
                  int first_op = op_add, int last_op = op_div,
                  bool boundaries = false) {
  std::vector<std::thread> threads;
  for (real::rounding d : kDirections)
    threads.emplace_back(differential_in, fmt, d, rule, cases, first_op,
                         last_op, boundaries);
  for (std::thread &t : threads)
    t.join();
}

class ApiMpfrDiff : public ::testing::TestWithParam<const real_format *> {};

TEST_P(ApiMpfrDiff, ArithmeticTininessAfterRounding) {
  differential(GetParam(), real::tininess::after_rounding, kCases);
}

TEST_P(ApiMpfrDiff, ArithmeticTininessBeforeRounding) {
  differential(GetParam(), real::tininess::before_rounding, kCases / 10);
}

TEST_P(ApiMpfrDiff, FmaAndSqrt) {
  differential(GetParam(), real::tininess::after_rounding, kCases, op_fma,
               op_sqrt);
}

TEST_P(ApiMpfrDiff, FmaAndSqrtTininessBeforeRounding) {
  differential(GetParam(), real::tininess::before_rounding, kCases / 10, op_fma,
               op_sqrt);
}

// The conversion from binary128, its operands half the time on a rounding
// boundary of the format: carries out of the top bit, into the range's
// next binade and past it, and ties.
TEST_P(ApiMpfrDiff, ConversionFromBinary128) {
  differential(GetParam(), real::tininess::after_rounding, kCases / 4,
               op_convert, op_convert, true);
}

INSTANTIATE_TEST_SUITE_P(Formats, ApiMpfrDiff, ::testing::ValuesIn(kFormats),
                         [](const auto &info) {
                           return std::string(info.param->name);
                         });

// Double-double as the API defines it, one binary format of 106 bits with
// binary64's exponent range (subnormals down to 2^-1074, the descriptor's
// emin -968 being where 106 bits stop fitting, and the largest value the
// descriptor's, whose low double is a half unit of the high one short of
// 2^1024 - 2^918): the generic oracle with the descriptor's precision and
// range.  The VAX formats, without subnormals: the oracle's flush rule.
// Every operation, the conversion from binary128 included.
class ApiMpfrPairAndVax : public ::testing::TestWithParam<const real_format *> {
};

TEST_P(ApiMpfrPairAndVax, EveryOperation) {
  differential(GetParam(), real::tininess::after_rounding, kCases, op_add,
               op_convert);
}

TEST_P(ApiMpfrPairAndVax, EveryOperationTininessBeforeRounding) {
  differential(GetParam(), real::tininess::before_rounding, kCases / 10, op_add,
               op_convert);
}

const real_format *const kPairAndVax[] = {&ibm_extended_format, &vax_f_format,
                                          &vax_d_format, &vax_g_format};

INSTANTIATE_TEST_SUITE_P(Formats, ApiMpfrPairAndVax,
                         ::testing::ValuesIn(kPairAndVax),
                         [](const auto &info) {
                           return std::string(info.param->name);
                         });

// ---------------------------------------------------------------------------
// The ends of each format's range, real_internal's (the record's own) and
// double-double's included: products, quotients, scalbn and hexadecimal
// text whose exact results lie in the last two binades below the largest
// value and past it, or about the least normal value and below the least
// subnormal one, against the oracle above (MPFR at the format's precision
// and range; double-double by its 106-bit definition with the descriptor's
// largest value; the flush of the formats without subnormals).

enum range_end_op { end_mul, end_div, end_scalbn, end_text, end_ops };

// A random normal value of FMT: p random bits, all ones, or a power of two
// with a few low bits, of exponent EXP.
real_value random_of_format(std::mt19937_64 &gen, const real_format *fmt,
                            int exp) {
  sig160 x = {gen(), gen(), gen() & SIG_TOP_LIMB_MASK};
  switch (gen() % 4) {
    case 0:
      x = {~0ull, ~0ull, SIG_TOP_LIMB_MASK};
      break;
    case 1:
      x = {gen() % 8, 0, 0};
      break;
    default:
      break;
  }
  x.l2 |= SIG_TOP_WORD_MSB;
  x = sig_and_not(x, sig_mask_below(SIG_TOTAL_BITS - fmt->p));
  real_value r;
  store_normal(&r, static_cast<int>(gen() % 2), exp, x);
  return r;
}

// An exponent of an exact result at one end of FMT's range: within two
// binades of emax on either side, or from three binades above the least
// normal value down to two below the least subnormal one.
long range_end_exponent(std::mt19937_64 &gen, const real_format *fmt) {
  if (gen() % 2)
    return fmt->emax - 2 + static_cast<long>(gen() % 5);
  const long low = fmt->emin - (fmt->has_denorm ? fmt->p : 0) - 2;
  return low + static_cast<long>(gen() % (fmt->emin + 3 - low));
}

int clamp_exponent(long e, const real_format *fmt) {
  return static_cast<int>(e < fmt->emin   ? fmt->emin
                          : e > fmt->emax ? fmt->emax
                                          : e);
}

// The hexadecimal text of R with a significand of 160 bits and more (a
// random tail of up to three digits past the record's 40), and the exact
// value it stands for in EXACT.
std::string range_end_text(std::mt19937_64 &gen, const real_value &r, long exp,
                           mpfr_t exact) {
  static const char digits[] = "0123456789abcdef";
  std::string t = r.sign ? "-0x0." : "0x0.";
  for (int w = SIG_WORD_COUNT - 1; w >= 0; w--)
    for (int k = 28; k >= 0; k -= 4)
      t += digits[(r.sig[w] >> k) & 15];
  const int tail = static_cast<int>(gen() % 4);
  for (int i = 0; i < tail; i++)
    t += digits[gen() % 2 ? gen() % 16 : 0];
  t += "p" + std::to_string(exp);
  mpfr_set_str(exact, t.c_str(), 0, MPFR_RNDN);
  return t;
}

void range_ends_in(const real_format *fmt, real::rounding d, int cases) {
  const mpfr_prec_t q = 2 * fmt->p + 8;
  const mpfr_range_scope wide(mpfr_get_emin_min(), mpfr_get_emax_max());
  std::mt19937_64 gen(kSeed ^ static_cast<uint64_t>(fmt->p));
  real::context ctx;
  ctx.set_rounding(d);
  int failures = 0;
  mpfr_var a(fmt->p), b(fmt->p), y(q), want(q), got(q), text_value(200);
  for (long i = 0; i < cases; i++) {
    const int op = static_cast<int>(i % end_ops);
    const long target = range_end_exponent(gen, fmt);
    // A first operand anywhere in the range; the second brings the result
    // to the end chosen.
    const int ea =
        fmt->emin + static_cast<int>(gen() % (fmt->emax - fmt->emin));
    const real_value ra = random_of_format(gen, fmt, ea);
    const real_value rb = random_of_format(
        gen, fmt,
        clamp_exponent(op == end_div ? ea - target + 1 : target - ea, fmt));
    const long shift = target - ea;
    test_util::to_mpfr(a.v, ra);
    test_util::to_mpfr(b.v, rb);
    std::string text;
    int t = 0;
    real::value r;
    ctx.clear();
    switch (op) {
      case end_mul:
        t = mpfr_mul(y.v, a.v, b.v, MPFR_RNDZ);
        r = real::multiply(ctx, fmt, real::value(ra), real::value(rb));
        break;
      case end_div:
        t = mpfr_div(y.v, a.v, b.v, MPFR_RNDZ);
        r = real::divide(ctx, fmt, real::value(ra), real::value(rb));
        break;
      case end_scalbn:
        t = mpfr_mul_2si(y.v, a.v, shift, MPFR_RNDZ);
        r = real::scalbn(ctx, fmt, real::value(ra), shift);
        break;
      default: {
        real_value full = random_of_format(gen, &real_internal_format, 0);
        full.sig[0] |= static_cast<uint32_t>(gen() % 4);
        text = range_end_text(gen, full, target, text_value.v);
        t = mpfr_set(y.v, text_value.v, MPFR_RNDZ);
        EXPECT_TRUE(real::from_text(ctx, fmt, text.c_str(), &r)) << text;
        break;
      }
    }
    odd_from_truncation(y.v, t);
    real::status want_flags = oracle_round(want.v, y.v, t == 0, fmt, d,
                                           real::tininess::after_rounding);
    if (!fmt->has_signed_zero && mpfr_zero_p(want.v))
      mpfr_set_zero(want.v, 1);
    test_util::to_mpfr(got.v, r.record());
    bool same = !r.is_nan() && mpfr_equal_p(got.v, want.v) &&
                mpfr_signbit(got.v) == mpfr_signbit(want.v);
    if (mpfr_inf_p(want.v) && mpfr_inf_p(got.v))
      same = mpfr_signbit(got.v) == mpfr_signbit(want.v);
    // The image shows the value: an infinity only for an infinity.
    if (fmt->has_inf) {
      long image[REAL_MAX_IMAGE_WORDS];
      real::context plain;
      real::to_image(plain, fmt, r, image);
      const real::value back = real::from_image(plain, fmt, image);
      same = same && plain.flags() == 0 && back.is_inf() == r.is_inf();
    }
    if ((!same || ctx.flags() != want_flags) && ++failures <= 8)
      ADD_FAILURE() << fmt->name << " " << name_of(d) << " op " << op
                    << " case " << i << " (seed " << kSeed
                    << "): " << test_util::describe(ra) << ", "
                    << test_util::describe(rb) << ", shift " << shift << " "
                    << text << ": want " << mpfr_get_d(want.v, MPFR_RNDN)
                    << " flags " << want_flags << ", got "
                    << test_util::describe(r.record()) << " flags "
                    << ctx.flags();
  }
  EXPECT_EQ(failures, 0) << fmt->name << " " << name_of(d) << ": " << cases
                         << " cases";
}

class ApiMpfrRangeEnds : public ::testing::TestWithParam<const real_format *> {
};

TEST_P(ApiMpfrRangeEnds, EveryDirection) {
  std::vector<std::thread> threads;
  for (real::rounding d : kDirections)
    threads.emplace_back(range_ends_in, GetParam(), d, kCases / 10);
  for (std::thread &t : threads)
    t.join();
}

const real_format *const kRangeEndFormats[] = {
    &ieee_half_format,
    &bfloat16_format,
    &ieee_single_format,
    &ieee_double_format,
    &ieee_extended_intel_96_format,
    &ieee_quad_format,
    &ibm_extended_format,
    &mips_extended_format,
    &vax_f_format,
    &vax_g_format,
    &float8_e4m3_format,
    &real_internal_format,
};

INSTANTIATE_TEST_SUITE_P(Formats, ApiMpfrRangeEnds,
                         ::testing::ValuesIn(kRangeEndFormats),
                         [](const auto &info) {
                           return std::string(info.param->name);
                         });

}  // namespace
