// The fast path of the math functions for the short binary formats
// (real/src/math/fast.h) against MPFR:
// - the kernels' approximations lie within their stated bounds of the value
//   MPFR gives at 400 bits;
// - every record the fast path decides is the record the MPFR evaluation
//   gives (rounded to odd at p + 2 bits), so every direction, the tininess
//   rule and the flags follow as before; the fallback rate on random
//   arguments stays well below 1 in 1000;
// - the results in the five directions through the context API equal MPFR's
//   at the format's precision and exponent range (mpfr_subnormalize), with
//   inexact, overflow and underflow, for binary64, binary32, binary16 and
//   bfloat16, on random, boundary-biased and hard-to-round arguments (found
//   by a search with MPFR at 200 bits among runs of consecutive values);
// - none of it depends on the host's rounding mode.
// REAL_MATH_FAST_COUNT scales the random counts (scripts/verify-math.sh
// runs 10^7); REAL_MATH_FAST_SEED changes the seed.  Seeds are printed.
#include <fenv.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "real/math.h"
#include "real/src/api/kernel.h"
#include "real/src/math/fast.h"
#include "real/src/math/math-internal.h"
#include "test-util.h"

namespace {

using real::math_function;
using real::rounding;
namespace fast = real::fast;

constexpr rounding kDirections[] = {
    rounding::ties_to_even, rounding::ties_to_away, rounding::toward_zero,
    rounding::upward, rounding::downward};

long count_scale() {
  const char *s = std::getenv("REAL_MATH_FAST_COUNT");
  return s ? std::atol(s) : 0;
}

uint64_t base_seed() {
  const char *s = std::getenv("REAL_MATH_FAST_SEED");
  return s ? std::strtoull(s, nullptr, 0) : 0x66617374ull;
}

// A function with a fast kernel and the range its random arguments come
// from (uniform in the value, and uniform in the exponent over [lo_e, hi_e]).
struct function_case {
  math_function f;
  const char *name;
  double lo, hi;
  int lo_e, hi_e;
};

const function_case kFunctions[] = {
    {math_function::exp, "exp", -745.2, 709.8, -80, 9},
    {math_function::exp2, "exp2", -1075.5, 1024, -80, 10},
    {math_function::exp10, "exp10", -323.7, 308.3, -80, 8},
    {math_function::log, "log", 0, 1e300, -1074, 1023},
    {math_function::log2, "log2", 0, 1e300, -1074, 1023},
    {math_function::log10, "log10", 0, 1e300, -1074, 1023},
    {math_function::expm1, "expm1", -40, 709.7, -80, 9},
    {math_function::log1p, "log1p", -1, 1e19, -80, 1023},
    {math_function::sinh, "sinh", -710, 710, -80, 9},
    {math_function::cosh, "cosh", -710, 710, -80, 9},
    {math_function::tanh, "tanh", -20, 20, -80, 9},
    {math_function::tan, "tan", -10, 10, -40, 1023},
    {math_function::sin, "sin", -10, 10, -40, 1023},
    {math_function::cos, "cos", -10, 10, -40, 1023},
};

bool is_log(math_function f);

// Arguments whose results the rules decide (poles, domain errors).
bool outside_domain(math_function f, double x) {
  return (is_log(f) && x <= 0) || (f == math_function::log1p && x <= -1);
}

bool is_log(math_function f) {
  return f == math_function::log || f == math_function::log2 ||
         f == math_function::log10;
}

// F (X) by MPFR in Y's precision and the current exponent range.
mpfr_t g_pow_y;  // pow's second operand, 53 bits

int mpfr_of(math_function f, mpfr_t y, const mpfr_t x, mpfr_rnd_t d) {
  switch (f) {
    case math_function::pow:
      return mpfr_pow(y, x, g_pow_y, d);
    case math_function::exp:
      return mpfr_exp(y, x, d);
    case math_function::exp2:
      return mpfr_exp2(y, x, d);
    case math_function::exp10:
      return mpfr_exp10(y, x, d);
    case math_function::log:
      return mpfr_log(y, x, d);
    case math_function::log2:
      return mpfr_log2(y, x, d);
    case math_function::log10:
      return mpfr_log10(y, x, d);
    case math_function::expm1:
      return mpfr_expm1(y, x, d);
    case math_function::log1p:
      return mpfr_log1p(y, x, d);
    case math_function::sinh:
      return mpfr_sinh(y, x, d);
    case math_function::cosh:
      return mpfr_cosh(y, x, d);
    case math_function::tan:
      return mpfr_tan(y, x, d);
    case math_function::tanh:
      return mpfr_tanh(y, x, d);
    case math_function::sin:
      return mpfr_sin(y, x, d);
    case math_function::cos:
      return mpfr_cos(y, x, d);
    default:
      ADD_FAILURE();
      return 0;
  }
}

// A random argument of C: half uniform in [lo, hi], half with a uniform
// exponent, random significand bits and, for the exponentials, sign.
double random_argument(const function_case &c, std::mt19937_64 &gen) {
  if (gen() & 1) {
    std::uniform_real_distribution<double> u(c.lo, c.hi);
    const double x = u(gen);
    return x > 0 || !is_log(c.f) ? x : DBL_MIN;
  }
  const int e = c.lo_e + static_cast<int>(gen() % (c.hi_e - c.lo_e + 1));
  double x =
      std::ldexp(1.0 + std::ldexp(static_cast<double>(gen() >> 12), -52), e);
  if (!is_log(c.f) && (gen() & 1) && (c.f != math_function::log1p || x < 1))
    x = -x;
  return x;
}

// X rounded to FMT (binary32, binary16, bfloat16) as a double, by MPFR.
double narrowed(double x, const real_format *fmt) {
  if (fmt == &ieee_double_format)
    return x;
  mpfr_t m;
  mpfr_init2(m, fmt->p);
  mpfr_set_d(m, x, MPFR_RNDN);
  const double r = mpfr_get_d(m, MPFR_RNDN);
  mpfr_clear(m);
  return r;
}

// The boundary-biased arguments of F: runs of consecutive doubles at the
// overflow and underflow thresholds of binary64 and binary32, at 0 for the
// exponentials, around 1, at powers of 2 and 10 and at the ends of the
// range for the logarithms.
std::vector<double> boundary_arguments(math_function f) {
  std::vector<double> centres;
  switch (f) {
    case math_function::exp:
      centres = {709.782712893384,
                 -708.396418532264,
                 -745.133219101941,
                 88.7228391116729,
                 -87.3365447505531,
                 -103.972077083992,
                 0x1p-67,
                 -0x1p-67,
                 0x1p-30,
                 1,
                 -1};
      break;
    case math_function::exp2:
      centres = {1024, -1022, -1074,   -1075,    128, -126,
                 -149, -150,  0x1p-67, -0x1p-67, 0.5, -0.5};
      break;
    case math_function::log1p:
      centres = {-0.5,
                 -0.75,
                 -0x1p-15,
                 0x1p-15,
                 0x1p-14,
                 -0x1p-14,
                 0x1p-7,
                 -0x1p-8,
                 1,
                 0x1p-65,
                 -0x1p-66,
                 0x1p63,
                 0x1.fffffffffffffp63,
                 -0x1.fffffffffffffp-1,
                 1e-300,
                 3};
      break;
    case math_function::expm1:
    case math_function::sinh:
    case math_function::cosh:
      centres = {709.782712893384,
                 -709.782712893384,
                 710.475860073943,
                 -745.13,
                 88.7228391116729,
                 89.41598629223294,
                 0x1p-12,
                 -0x1p-12,
                 0x1p-11,
                 0.25,
                 -0.25,
                 0x1p-34,
                 0x1p-60,
                 -0x1p-70,
                 1,
                 -1,
                 37.5,
                 -37.5};
      break;
    case math_function::exp10:
      centres = {308.254715559917,
                 -307.652655568589,
                 -323.306215343018,
                 38.531839419103,
                 -37.9297794,
                 -44.8534,
                 0x1p-67,
                 -0x1p-67,
                 1,
                 2};
      break;
    default:
      centres = {1,       2,        0.5,       10,        0.1,  1e300,
                 DBL_MAX, DBL_MIN,  0x1p-1074, 0x1p-1060, 1e22, FLT_MAX,
                 FLT_MIN, 0x1p-149, 1.5,       0.75};
      break;
  }
  std::vector<double> out;
  for (double c : centres) {
    double lo = c, hi = c;
    for (int i = 0; i < 40; i++) {
      out.push_back(lo);
      out.push_back(hi);
      lo = std::nextafter(lo, -HUGE_VAL);
      hi = std::nextafter(hi, HUGE_VAL);
    }
    // Near 1 and 2 the relative path and the table ends: wider steps too.
    for (int k = 10; k <= 50; k += 4) {
      out.push_back(c * (1 + std::ldexp(1, -k)));
      out.push_back(c * (1 - std::ldexp(1, -k)));
    }
  }
  // log1p's pole and domain error are the rules' business.
  if (f == math_function::log1p)
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](double x) { return x <= -1; }),
              out.end());
  return out;
}

// The record of MPFR's evaluation at Q bits, rounded to odd (the slow
// path), and the fast path's, when it decides: equal bit for bit.
// Returns whether the fast path decided.
bool check_record(math_function f, const real_value &x, int q,
                  const std::string &what, const real_value &y = real_value()) {
  real_value fast_r, slow_r;
  if (!real::math_fast_round_to_odd(&fast_r, f, x, y, q))
    return false;
  const real::status s = real::math_round_to_odd(&slow_r, f, x, y, 0, q);
  EXPECT_EQ(s, real::status_inexact) << what;
  EXPECT_TRUE(test_util::same_record(fast_r, slow_r))
      << what << "\n fast " << test_util::describe(fast_r) << "\n mpfr "
      << test_util::describe(slow_r);
  return true;
}

// The MPFR direction that rounds F (X) to FMT as ties to away does: ties
// to even, but away from zero for an exact result halfway between two
// numbers of FMT (exp2 (-1075) in binary64, log2 (2^882) in bfloat16).
mpfr_rnd_t away_direction(math_function f, const mpfr_t x,
                          const real_format *fmt) {
  mpfr_t v, n;
  mpfr_inits2(256, v, n, static_cast<mpfr_ptr>(nullptr));
  mpfr_rnd_t d = MPFR_RNDN;
  if (mpfr_of(f, v, x, MPFR_RNDN) == 0 && mpfr_regular_p(v)) {
    // V / quantum, the quantum of FMT at V's binade (subnormals included).
    const long quantum =
        std::max<long>(mpfr_get_exp(v) - fmt->p, fmt->emin - fmt->p);
    mpfr_mul_2si(n, v, -quantum, MPFR_RNDN);
    mpfr_frac(n, n, MPFR_RNDN);
    mpfr_abs(n, n, MPFR_RNDN);
    if (mpfr_cmp_d(n, 0.5) == 0)
      d = mpfr_sgn(v) > 0 ? MPFR_RNDU : MPFR_RNDD;
  }
  mpfr_clears(v, n, static_cast<mpfr_ptr>(nullptr));
  return d;
}

// F (X) in FMT by D through the context API against MPFR at FMT's
// precision and exponent range: the value and inexact, overflow and
// underflow (tininess after rounding).  Ties to away takes MPFR's ties to
// even: the results of these functions are never midpoints.
void check_api(math_function f, double xd, const real_format *fmt, rounding d,
               const std::string &what, double yd = 0) {
  real::context ctx;
  ctx.set_rounding(d);
  const real::value x(test_util::from_double(xd));
  const real::value yv(test_util::from_double(yd));
  mpfr_set_d(g_pow_y, yd, MPFR_RNDN);
  const real::value got = real::evaluate(ctx, fmt, f, x, yv);
  mpfr_rnd_t md = d == rounding::upward        ? MPFR_RNDU
                  : d == rounding::downward    ? MPFR_RNDD
                  : d == rounding::toward_zero ? MPFR_RNDZ
                                               : MPFR_RNDN;
  mpfr_t mx, y, unbounded, want;
  mpfr_inits2(fmt->p, y, unbounded, want, static_cast<mpfr_ptr>(nullptr));
  mpfr_init2(mx, 53);
  mpfr_set_d(mx, xd, MPFR_RNDN);
  if (d == rounding::ties_to_away)
    md = away_direction(f, mx, fmt);
  // Tininess after rounding, with the exponent unbounded.
  mpfr_of(f, unbounded, mx, md);
  const long emin = mpfr_get_emin(), emax = mpfr_get_emax();
  mpfr_set_emin(fmt->emin - fmt->p + 1);
  mpfr_set_emax(fmt->emax);
  mpfr_clear_flags();
  int t = mpfr_of(f, y, mx, md);
  t = mpfr_check_range(y, t, md);
  t = mpfr_subnormalize(y, t, md);
  const bool overflow = mpfr_overflow_p();
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  real::status want_flags = 0;
  if (t)
    want_flags |= real::status_inexact;
  if (overflow)
    want_flags |= real::status_overflow;
  // A result below MPFR's own range is tiny too.
  if (t && (mpfr_zero_p(unbounded) ||
            (mpfr_regular_p(unbounded) && mpfr_get_exp(unbounded) < fmt->emin)))
    want_flags |= real::status_underflow;
  mpfr_set_ui(want, 0, MPFR_RNDN);
  test_util::to_mpfr(want, got.record());
  EXPECT_TRUE(mpfr_equal_p(want, y) || (mpfr_inf_p(want) && mpfr_inf_p(y) &&
                                        mpfr_sgn(want) == mpfr_sgn(y)))
      << what << " got " << mpfr_get_d(want, MPFR_RNDN) << " want "
      << mpfr_get_d(y, MPFR_RNDN);
  EXPECT_EQ(ctx.flags(), want_flags) << what;
  mpfr_clears(mx, y, unbounded, want, static_cast<mpfr_ptr>(nullptr));
}

std::string label(const function_case &c, double x, const char *fmt_name,
                  uint64_t seed, rounding d = rounding::ties_to_even) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s(%a) in %s, direction %d, seed %#llx",
                c.name, x, fmt_name, static_cast<int>(d),
                static_cast<unsigned long long>(seed));
  return buf;
}

TEST(MathFast, ApproximationsWithinTheirBounds) {
  const uint64_t seed = base_seed();
  std::mt19937_64 gen(seed);
  const long n = 4000 + count_scale() / 10;
  mpfr_t mx, v, a, err;
  mpfr_inits2(400, v, a, err, static_cast<mpfr_ptr>(nullptr));
  mpfr_init2(mx, 53);
  for (const function_case &c : kFunctions) {
    std::vector<double> xs = boundary_arguments(c.f);
    for (long i = 0; i < n; i++)
      xs.push_back(random_argument(c, gen));
    for (double xd : xs) {
      fast::operand o;
      if (!fast::read_operand(test_util::from_double(xd), &o))
        continue;
      fast::approximation ap;
      if (!fast::approximate(c.f, o, o, &ap))
        continue;
      mpfr_set_d(mx, xd, MPFR_RNDN);
      mpfr_of(c.f, v, mx, MPFR_RNDN);
      mpfr_abs(v, v, MPFR_RNDN);
      // |v - m 2^(e-128)| <= err 2^(e-128)
      const uint64_t mw[2] = {static_cast<uint64_t>(ap.m),
                              static_cast<uint64_t>(ap.m >> 64)};
      const uint64_t ew[2] = {static_cast<uint64_t>(ap.err),
                              static_cast<uint64_t>(ap.err >> 64)};
      test_util::Mpz z;
      mpz_import(z.v, 2, -1, sizeof(uint64_t), 0, 0, mw);
      mpfr_set_z_2exp(a, z.v, ap.e - 128, MPFR_RNDN);
      mpz_import(z.v, 2, -1, sizeof(uint64_t), 0, 0, ew);
      mpfr_set_z_2exp(err, z.v, ap.e - 128, MPFR_RNDN);
      mpfr_sub(a, a, v, MPFR_RNDN);
      mpfr_abs(a, a, MPFR_RNDN);
      EXPECT_LE(mpfr_cmp(a, err), 0) << label(c, xd, "the kernel", seed);
      mpfr_of(c.f, v, mx, MPFR_RNDN);
      EXPECT_EQ(ap.sign != 0, mpfr_sgn(v) < 0)
          << label(c, xd, "the kernel", seed);
    }
  }
  mpfr_clears(mx, v, a, err, static_cast<mpfr_ptr>(nullptr));
}

// The formats and their evaluation bits.
struct format_case {
  const real_format *fmt;
  const char *name;
};
const format_case kFormats[] = {{&ieee_double_format, "binary64"},
                                {&ieee_single_format, "binary32"},
                                {&ieee_half_format, "binary16"},
                                {&bfloat16_format, "bfloat16"}};

TEST(MathFast, RecordsEqualMpfrsAndFallBackRarely) {
  const uint64_t seed = base_seed() + 1;
  const long n = 20000 + count_scale();
  for (const format_case &fc : kFormats) {
    const int q = fc.fmt->p + 2;
    for (const function_case &c : kFunctions) {
      std::mt19937_64 gen(seed);
      long decided = 0, tried = 0;
      for (long i = 0; i < n; i++) {
        const double xd = narrowed(random_argument(c, gen), fc.fmt);
        if (xd == 0 || outside_domain(c.f, xd) || std::isinf(xd))
          continue;
        tried++;
        const real_value x = test_util::from_double(xd);
        if (check_record(c.f, x, q, label(c, xd, fc.name, seed))) {
          decided++;
        } else {
          // An exact result (exp2 (k), log2 (2^k)) falls back by design.
          real_value r;
          if (real::math_round_to_odd(&r, c.f, x, x, 0, q) == 0)
            tried--;
        }
      }
      EXPECT_LT(tried - decided, tried / 1000 + 1)
          << c.name << " in " << fc.name << ": " << tried - decided
          << " fallbacks in " << tried << ", seed " << seed;
      if (count_scale())
        std::printf("%s %s: %ld fallbacks in %ld\n", fc.name, c.name,
                    tried - decided, tried);
    }
  }
}

// The boundary-biased arguments in every direction, through the API.
TEST(MathFast, BoundaryArgumentsInEveryDirection) {
  for (const format_case &fc : kFormats)
    for (const function_case &c : kFunctions)
      for (double x0 : boundary_arguments(c.f)) {
        const double xd = narrowed(x0, fc.fmt);
        if (xd == 0 || std::isinf(xd) || outside_domain(c.f, xd))
          continue;
        check_record(c.f, test_util::from_double(xd), fc.fmt->p + 2,
                     label(c, xd, fc.name, 0));
        for (rounding d : kDirections)
          check_api(c.f, xd, fc.fmt, d, label(c, xd, fc.name, 0, d));
      }
}

// Random arguments in every direction, through the API.
TEST(MathFast, RandomArgumentsInEveryDirection) {
  const uint64_t seed = base_seed() + 2;
  std::mt19937_64 gen(seed);
  const long n = 400 + count_scale() / 100;
  for (const format_case &fc : kFormats)
    for (const function_case &c : kFunctions)
      for (long i = 0; i < n; i++) {
        const double xd = narrowed(random_argument(c, gen), fc.fmt);
        if (xd == 0 || std::isinf(xd) || outside_domain(c.f, xd))
          continue;
        for (rounding d : kDirections)
          check_api(c.f, xd, fc.fmt, d, label(c, xd, fc.name, seed, d));
      }
}

// The arguments among runs of consecutive values of FMT whose results lie
// nearest to a rounding boundary of FMT (a number of p bits or a midpoint),
// found with MPFR at 200 bits: the hardest few of each run.
std::vector<double> hard_arguments(const function_case &c,
                                   const real_format *fmt, uint64_t seed,
                                   int runs, int run_length, int keep) {
  std::mt19937_64 gen(seed);
  std::vector<double> out;
  mpfr_t mx, v, r;
  mpfr_inits2(200, v, r, static_cast<mpfr_ptr>(nullptr));
  mpfr_init2(mx, 53);
  for (int k = 0; k < runs; k++) {
    double x = narrowed(random_argument(c, gen), fmt);
    if (x == 0 || std::isinf(x) || outside_domain(c.f, x))
      continue;
    std::vector<std::pair<double, double>> scored;
    for (int i = 0; i < run_length; i++) {
      mpfr_set_d(mx, x, MPFR_RNDN);
      mpfr_of(c.f, v, mx, MPFR_RNDN);
      if (mpfr_regular_p(v)) {
        mpfr_mul_2si(v, v, fmt->p + 1 - mpfr_get_exp(v), MPFR_RNDN);
        mpfr_rint(r, v, MPFR_RNDN);
        mpfr_sub(v, v, r, MPFR_RNDN);
        const double d = std::fabs(mpfr_get_d(v, MPFR_RNDN));
        if (d != 0)
          scored.emplace_back(d, x);
      }
      // The next value of FMT.
      mpfr_set_d(mx, x, MPFR_RNDN);
      mpfr_prec_round(mx, fmt->p, MPFR_RNDN);
      mpfr_nextabove(mx);
      x = mpfr_get_d(mx, MPFR_RNDN);
      mpfr_set_prec(mx, 53);
    }
    std::sort(scored.begin(), scored.end());
    for (int i = 0; i < keep && i < static_cast<int>(scored.size()); i++)
      out.push_back(scored[i].second);
  }
  mpfr_clears(mx, v, r, static_cast<mpfr_ptr>(nullptr));
  return out;
}

TEST(MathFast, HardToRoundArgumentsInEveryDirection) {
  const uint64_t seed = base_seed() + 3;
  const int length = 2048 + static_cast<int>(count_scale() / 1000);
  for (const format_case &fc : kFormats)
    for (const function_case &c : kFunctions)
      for (double xd : hard_arguments(c, fc.fmt, seed, 4, length, 4)) {
        check_record(c.f, test_util::from_double(xd), fc.fmt->p + 2,
                     label(c, xd, fc.name, seed));
        for (rounding d : kDirections)
          check_api(c.f, xd, fc.fmt, d, label(c, xd, fc.name, seed, d));
      }
}

// The tables are computed on first use with MPFR: a caller's narrow MPFR
// exponent range changes none of them, and its MPFR state stays as it was.
// (Each test runs in a process of its own under ctest, so this one sees
// the first use.)
TEST(MathFast, CallersMpfrStateKept) {
  const long emin = mpfr_get_emin(), emax = mpfr_get_emax();
  mpfr_set_emin(-20);
  mpfr_set_emax(20);
  mpfr_clear_flags();
  real::context ctx;
  const real::value e = real::exp(ctx, &ieee_double_format,
                                  real::value(test_util::from_double(1)));
  const real::value l = real::log(ctx, &ieee_double_format,
                                  real::value(test_util::from_double(10)));
  const real::value s = real::sin(ctx, &ieee_double_format,
                                  real::value(test_util::from_double(1e300)));
  EXPECT_EQ(mpfr_get_emin(), -20);
  EXPECT_EQ(mpfr_get_emax(), 20);
  EXPECT_EQ(mpfr_flags_save(), 0u);
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  EXPECT_TRUE(test_util::same_record(
      e.record(), test_util::from_double(2.718281828459045)));
  EXPECT_TRUE(test_util::same_record(
      l.record(), test_util::from_double(2.302585092994046)));
  EXPECT_TRUE(test_util::same_record(
      s.record(), test_util::from_double(-0.8178819121159085)));
}

// Integer arithmetic only: the same records under every host rounding mode.
TEST(MathFast, HostRoundingModeChangesNothing) {
  const uint64_t seed = base_seed() + 4;
  const int modes[] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  for (int mode : modes) {
    std::mt19937_64 gen(seed);
    ASSERT_EQ(fesetround(mode), 0);
    for (const function_case &c : kFunctions)
      for (int i = 0; i < 1000; i++) {
        const double xd = random_argument(c, gen);
        if (xd == 0 || outside_domain(c.f, xd))
          continue;
        check_record(c.f, test_util::from_double(xd), 55,
                     label(c, xd, "binary64, host mode changed", seed));
      }
    fesetround(FE_TONEAREST);
  }
}

// pow on pairs: x in [1/2, 2] or over the whole range, y in [-40, 40] or
// with a random exponent; x near 1 with large y; the thresholds; exact
// powers (which fall back).
std::pair<double, double> random_pow_pair(std::mt19937_64 &gen) {
  std::uniform_real_distribution<double> ux(0.5, 2), uy(-40, 40);
  switch (gen() % 3) {
    case 0:
      return {ux(gen), uy(gen)};
    case 1: {
      const double x = std::ldexp(ux(gen), static_cast<int>(gen() % 200) - 100);
      return {x, uy(gen) / 4};
    }
    default: {
      const double x =
          1 + std::ldexp(ux(gen) - 1.25, -static_cast<int>(gen() % 40));
      return {x, std::ldexp(uy(gen), static_cast<int>(gen() % 30))};
    }
  }
}

std::vector<std::pair<double, double>> boundary_pow_pairs() {
  std::vector<std::pair<double, double>> out;
  const std::pair<double, double> centres[] = {
      {2, 1024},   {2, -1074}, {2, -1075}, {10, 308.25},       {10, -323.3},
      {0.5, 1074}, {2, 128},   {2, -149},  {1.0000001, 7.1e9}, {3, 0.5},
      {4, 0.5},    {9, 1.5},   {2, 3},     {1e300, 1.0},       {1e-300, -1.02},
      {7, 2}};
  for (const auto &c : centres) {
    double y = c.second;
    for (int i = 0; i < 12; i++) {
      out.push_back({c.first, y});
      out.push_back({std::nextafter(c.first, 0), y});
      out.push_back({std::nextafter(c.first, HUGE_VAL), y});
      y = std::nextafter(y, HUGE_VAL);
    }
  }
  return out;
}

TEST(MathFast, PowAgainstMpfr) {
  const uint64_t seed = base_seed() + 5;
  std::mt19937_64 gen(seed);
  const function_case c{math_function::pow, "pow", 0, 0, 0, 0};
  const long n = 20000 + count_scale();
  mpfr_init2(g_pow_y, 53);
  mpfr_t mx, v, a, err;
  mpfr_inits2(400, v, a, err, static_cast<mpfr_ptr>(nullptr));
  mpfr_init2(mx, 53);
  for (const format_case &fc : kFormats) {
    const int q = fc.fmt->p + 2;
    long tried = 0, decided = 0;
    for (long i = 0; i < n; i++) {
      auto xy = random_pow_pair(gen);
      xy.first = narrowed(xy.first, fc.fmt);
      xy.second = narrowed(xy.second, fc.fmt);
      if (!(xy.first > 0) || std::isinf(xy.first) || xy.second == 0)
        continue;
      const real_value x = test_util::from_double(xy.first);
      const real_value y = test_util::from_double(xy.second);
      char what[128];
      std::snprintf(what, sizeof what, "pow(%a, %a) in %s, seed %#llx",
                    xy.first, xy.second, fc.name,
                    static_cast<unsigned long long>(seed));
      // The bound, at 400 bits.
      fast::operand ox, oy;
      fast::approximation ap;
      if (fc.fmt == &ieee_double_format && fast::read_operand(x, &ox) &&
          fast::read_operand(y, &oy) &&
          fast::approximate(math_function::pow, ox, oy, &ap)) {
        mpfr_set_d(mx, xy.first, MPFR_RNDN);
        mpfr_set_d(g_pow_y, xy.second, MPFR_RNDN);
        mpfr_pow(v, mx, g_pow_y, MPFR_RNDN);
        test_util::Mpz z;
        const uint64_t mw[2] = {static_cast<uint64_t>(ap.m),
                                static_cast<uint64_t>(ap.m >> 64)};
        const uint64_t ew[2] = {static_cast<uint64_t>(ap.err),
                                static_cast<uint64_t>(ap.err >> 64)};
        mpz_import(z.v, 2, -1, sizeof(uint64_t), 0, 0, mw);
        mpfr_set_z_2exp(a, z.v, ap.e - 128, MPFR_RNDN);
        mpz_import(z.v, 2, -1, sizeof(uint64_t), 0, 0, ew);
        mpfr_set_z_2exp(err, z.v, ap.e - 128, MPFR_RNDN);
        mpfr_sub(a, a, v, MPFR_RNDN);
        mpfr_abs(a, a, MPFR_RNDN);
        EXPECT_LE(mpfr_cmp(a, err), 0) << what;
      }
      tried++;
      if (check_record(math_function::pow, x, q, what, y)) {
        decided++;
      } else {
        // Exact powers fall back by design, and results beyond the
        // format's range are no part of the useful range.
        real_value r;
        const real::status st =
            real::math_round_to_odd(&r, math_function::pow, x, y, 0, q);
        if (st != real::status_inexact || r.cl != rvc_normal ||
            exponent_of(&r) > fc.fmt->emax ||
            exponent_of(&r) < fc.fmt->emin - fc.fmt->p)
          tried--;
      }
      if (i < 300)
        for (rounding d : kDirections)
          check_api(math_function::pow, xy.first, fc.fmt, d,
                    label(c, xy.first, fc.name, seed, d), xy.second);
    }
    EXPECT_LT(tried - decided, tried / 1000 + 1)
        << "pow in " << fc.name << ": " << tried - decided << " fallbacks in "
        << tried << ", seed " << seed;
    if (count_scale())
      std::printf("%s pow: %ld fallbacks in %ld\n", fc.name, tried - decided,
                  tried);
    for (const auto &xy0 : boundary_pow_pairs()) {
      const double xd = narrowed(xy0.first, fc.fmt);
      const double yd = narrowed(xy0.second, fc.fmt);
      if (!(xd > 0) || std::isinf(xd) || yd == 0)
        continue;
      check_record(math_function::pow, test_util::from_double(xd), q,
                   label(c, xd, fc.name, 0), test_util::from_double(yd));
      for (rounding d : kDirections)
        check_api(math_function::pow, xd, fc.fmt, d,
                  label(c, xd, fc.name, 0, d), yd);
    }
  }
  mpfr_clears(mx, v, a, err, static_cast<mpfr_ptr>(nullptr));
  mpfr_clear(g_pow_y);
}

}  // namespace
