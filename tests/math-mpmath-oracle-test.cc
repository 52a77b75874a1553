// The math functions of real/math.h against mpmath (Debian's python3-mpmath,
// run by /usr/bin/python3): every function on random and boundary
// arguments of every binary format with distinct semantics and the three
// decimal formats, and on every argument of the 8-bit, 6-bit and 4-bit
// formats, each case in the five rounding directions (binary formats under
// both tininess rules), the result's image and the five flags compared bit
// for bit.  The seed is fixed and printed with the counts (cases, skips,
// failures per function and format) on every run; MATH_ORACLE_KEEP=1 keeps
// the oracle's input and output files for a rerun of the Python side.
//
// The oracle (tests/data/math-oracle.py) decides each case exactly where the
// result is rational (exact rational arithmetic: exp2 of integers, log2 of
// powers of two, perfect powers for pow, rootn, cbrt, rsqrt and hypot,
// sinpi of halves, tgamma of integers, compound and pown...), and elsewhere
// from mpmath at 2p + 64 bits or more, checked against a second evaluation
// 48 bits higher, as an interval that must fall inside one cell of the grid
// of p + 2 digits (where every rounding boundary of the format lies:
// values, midpoints, the overflow and tininess thresholds).  For binary
// formats it answers a number of that cell (or the exact value), which the
// library's exact text reader (real::from_text, verified against MPFR and
// the host elsewhere) rounds once to the format in each direction: that
// image and those flags are the expected ones.  For decimal formats Python's
// decimal module rounds the cell's number (or the exact value) itself, with
// a context built for the format.  A case the oracle cannot place in one
// cell is skipped and counted; the counts are printed.  Domain errors
// expect a quiet NaN with invalid alone; poles the infinity the library's
// division by zero gives in the format (a NaN with invalid in formats
// without infinities) with division by zero.  Exact decimal results are
// compared by value (the cohort of an exact result is the implementation's
// choice), inexact ones by coefficient and exponent.
//
// The special operands (infinities, NaNs) are left to tests/math-test.cc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/system.h"
#include "real/api.h"
#include "real/math.h"
#include "real/plugin/dfp.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "tests/test-util.h"

namespace {

using real::math_arity;
using real::math_function;
using real::value;

constexpr unsigned kSeed = 20261225;
// Random and boundary arguments for each function and format.
constexpr int kCount = test_util::kSanitized ? 200 : 10000;

constexpr real::rounding kDirections[] = {
    real::rounding::ties_to_even, real::rounding::ties_to_away,
    real::rounding::toward_zero, real::rounding::upward,
    real::rounding::downward};
const char *const kDirectionNames[] = {"even", "away", "zero", "up", "down"};

// The binary formats of distinct semantics and the decimal formats.
const char *const kSampledFormats[] = {
    "ieee_half",
    "bfloat16",
    "ieee_single",
    "spu_single",
    "ieee_double",
    "ieee_extended_intel_96",
    "ieee_extended_intel_96_round_53",
    "ieee_extended_motorola",
    "ibm_extended",
    "ieee_quad",
    "vax_f",
    "vax_d",
    "vax_g",
    "decimal_single",
    "decimal_double",
    "decimal_quad",
};
// The formats small enough to take every argument.
const char *const kSmallFormats[] = {
    "float8_e5m2",        "float8_e4m3",     "float8_e3m4",
    "float8_e4m3fn",      "float8_e4m3fnuz", "float8_e5m2fnuz",
    "float8_e4m3b11fnuz", "float8_e8m0fnu",  "float6_e3m2fn",
    "float6_e2m3fn",      "float4_e2m1fn",
};
// The formats that take every pair of arguments in the two-value functions.
const char *const kPairFormats[] = {"float8_e4m3fn", "float8_e5m2"};

math_function function_named(const char *name) {
  math_function f = math_function::exp;
  EXPECT_TRUE(real::math_function_by_name(name, &f)) << name;
  return f;
}

// ---------------------------------------------------------------------------
// Cases.

struct test_case {
  math_function f;
  value x, y;
  long long n = 0;
};

// The exact operand for the oracle: SIGN:DIGITS:EXPONENT.
std::string operand_text(const real_format *fmt, const value &v) {
  const char *sign = v.is_negative() ? "-" : "+";
  if (v.is_zero())
    return std::string(sign) + ":0:0";
  if (fmt->b == 10) {
    char digits[64];
    int exp = 0;
    decimal_real_coefficient(&v.record(), digits, &exp);
    return std::string(sign) + ":" + digits + ":" + std::to_string(exp);
  }
  // 0.SIG * 2^EXP, SIG the 160-bit significand.
  const real_value &r = v.record();
  std::string hex;
  char w[16];
  for (int i = SIG_WORD_COUNT - 1; i >= 0; i--) {
    std::snprintf(w, sizeof w, "%08x", r.sig[i]);
    hex += w;
  }
  return std::string(sign) + ":" + hex + ":" +
         std::to_string(exponent_of(&r) - SIG_TOTAL_BITS);
}

std::string image_text(const real_format *fmt, const value &v) {
  real::context ctx;
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real::to_image(ctx, fmt, v, buf);
  return test_util::hex_words(buf, fmt->image_words);
}

// Generates the arguments of one function in one format.
class generator {
 public:
  generator(const real_format *fmt, unsigned seed) : fmt_(fmt), gen_(seed) {
    const double lb = std::log2(static_cast<double>(fmt->b));
    log2_max_ = fmt->emax * lb;
    log2_min_ = (fmt->emin - 1) * lb;
    log2_sub_ = fmt->has_denorm ? (fmt->emin - fmt->p) * lb : log2_min_;
  }

  const real_format *fmt() const { return fmt_; }
  double log2_max() const { return log2_max_; }
  double log2_min() const { return log2_min_; }
  double log2_sub() const { return log2_sub_; }

  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(gen_);
  }
  int integer(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(gen_);
  }
  bool chance(double p) { return uniform(0, 1) < p; }
  int sign() { return integer(0, 1) ? -1 : 1; }

  // TEXT read in FMT to nearest.
  value read(const std::string &text) {
    real::context ctx;
    value v;
    EXPECT_TRUE(real::from_text(ctx, fmt_, text.c_str(), &v)) << text;
    return v;
  }

  // A value of magnitude about 2^L (random digits below the leading one).
  value near_log2(int s, double l) {
    const double e = std::floor(l);
    const double m = std::exp2(l - e);
    if (fmt_->b == 10) {
      const double e10 = l * std::log10(2.0);
      const double f10 = std::floor(e10);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s%.17ge%d", s < 0 ? "-" : "",
                    std::pow(10.0, e10 - f10), static_cast<int>(f10));
      return read(buf);
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%ap%+d", s < 0 ? "-" : "", m,
                  static_cast<int>(e));
    std::string t = buf;
    // "%a" gives "0x1.8p+0": drop its exponent, keep ours.
    const size_t at = t.find('p');
    const std::string mant = t.substr(0, at);
    return read(mant + t.substr(t.rfind('p')));
  }

  // A random value with magnitude in [2^LO, 2^HI), with random digits.
  value magnitude(int s, double lo, double hi) {
    lo = std::max(lo, log2_sub_);
    hi = std::min(hi, log2_max_);
    if (hi <= lo)
      hi = lo + 1;
    const int e = static_cast<int>(std::floor(uniform(lo, hi)));
    if (fmt_->b == 10) {
      const int digits = chance(0.2) ? integer(1, 3) : 40;
      std::string t = s < 0 ? "-" : "";
      t += static_cast<char>('1' + integer(0, 8));
      t += '.';
      for (int i = 1; i < digits; i++)
        t += static_cast<char>('0' + integer(0, 9));
      t += "e" + std::to_string(static_cast<int>(std::floor(e * 0.30103)));
      return finite_or_max(read(t), s);
    }
    std::string t = s < 0 ? "-0x1." : "0x1.";
    const int digits = chance(0.2) ? integer(0, 2) : 40;
    for (int i = 0; i < digits; i++)
      t += "0123456789abcdef"[integer(0, 15)];
    return finite_or_max(read(t + "p" + std::to_string(e)), s);
  }

  // A value of the format with uniformly random image bits (decimal:
  // random coefficient and exponent), finite.
  value image() {
    if (fmt_->b == 10) {
      const int digits = integer(1, fmt_->p);
      std::string t = chance(0.5) ? "-" : "";
      for (int i = 0; i < digits; i++)
        t += static_cast<char>('0' + integer(i == 0 ? 1 : 0, 9));
      const int lo = fmt_->emin - fmt_->p, hi = fmt_->emax - fmt_->p;
      return read(t + "e" + std::to_string(integer(lo, hi)));
    }
    const int bits =
        fmt_->image_bits ? fmt_->image_bits : 32 * fmt_->image_words;
    for (;;) {
      long buf[REAL_MAX_IMAGE_WORDS] = {};
      for (int i = 0; i * 32 < bits; i++) {
        const int w = std::min(32, bits - 32 * i);
        const uint64_t mask = w == 32 ? 0xffffffffu : (1u << w) - 1;
        buf[i] = static_cast<long>(gen_() & mask);
      }
      const value v = real::from_image(fmt_, buf);
      if (!v.is_nan() && !v.is_inf())
        return v;
    }
  }

  // V moved by up to K units in the last place either way.
  value jiggle(value v, int k) {
    real::context ctx;
    const int steps = integer(-k, k);
    for (int i = 0; i < std::abs(steps); i++) {
      const value w =
          steps > 0 ? real::nextup(ctx, fmt_, v) : real::nextdown(ctx, fmt_, v);
      if (w.is_nan() || w.is_inf())
        break;
      v = w;
    }
    return v;
  }

  // The value of D (finite double) in the format, nearest.
  value of(double d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt_->b == 10 ? "%.17g" : "%a", d);
    return finite_or_max(read(buf), d < 0 ? -1 : 1);
  }
  value around(double d, int k = 3) { return jiggle(of(d), k); }

  value zero(int s) { return read(s < 0 ? "-0" : "0"); }

  // The format's largest finite value of sign S, for values past it.
  value finite_or_max(const value &v, int s) {
    if (!v.is_inf() && !v.is_nan())
      return v;
    real::context ctx;
    const value inf = read(s < 0 ? "-inf" : "inf");
    if (inf.is_inf())
      return s < 0 ? real::nextup(ctx, fmt_, inf)
                   : real::nextdown(ctx, fmt_, inf);
    return near_log2(s, log2_max_ - 1);
  }

 private:
  const real_format *fmt_;
  std::mt19937_64 gen_;
  double log2_max_, log2_min_, log2_sub_;
};

// The operands of one case of F: a mix of uniformly random values of the
// format, random values over the function's interesting range, and
// boundaries (thresholds of overflow and underflow, the edges of domains,
// poles, zeros, exact cases) moved by a few units in the last place.
test_case make_case(generator &g, math_function f) {
  using F = math_function;
  test_case c;
  c.f = f;
  const double ln2 = std::log(2.0);
  const double lmax = g.log2_max(), lmin = g.log2_min(), lsub = g.log2_sub();
  const int kind = g.integer(0, 99);
  const int s = g.sign();
  // Most functions: 30% images, 45% the range, 25% boundaries.
  const bool image = kind < 30, range = kind >= 30 && kind < 75;
  auto edge = [&](std::initializer_list<double> points) {
    std::vector<double> v(points);
    return g.around(v[g.integer(0, static_cast<int>(v.size()) - 1)]);
  };
  auto in = [&](double lo, double hi) { return g.magnitude(s, lo, hi); };
  switch (f) {
    case F::exp:
    case F::expm1:
    case F::exp2:
    case F::exp2m1:
    case F::exp10:
    case F::exp10m1: {
      const double unit = f == F::exp || f == F::expm1     ? ln2
                          : f == F::exp2 || f == F::exp2m1 ? 1.0
                                                           : std::log10(2.0);
      if (image)
        c.x = g.image();
      else if (range)
        c.x = in(-12, std::log2(lmax * unit * 1.1));
      else if (g.chance(0.3))
        c.x = g.of(g.integer(-30, 30) + (g.chance(0.3) ? 0.5 : 0));
      else
        c.x = edge({lmax * unit, lmin * unit, lsub * unit, (lsub - 1) * unit,
                    -(g.integer(1, 200)) * unit, 1e-30, -1e-30});
      break;
    }
    case F::log:
    case F::log2:
    case F::log10:
      if (image)
        c.x = g.image();
      else if (range)
        c.x = g.magnitude(g.chance(0.95) ? 1 : -1, lsub, lmax);
      else if (g.chance(0.5))
        c.x = g.around(1.0, 6);
      else
        c.x = g.of(std::pow(f == F::log10 ? 10.0 : 2.0, g.integer(-30, 30)));
      break;
    case F::log1p:
    case F::log2p1:
    case F::log10p1:
      if (image)
        c.x = g.image();
      else if (range)
        c.x = g.chance(0.6) ? in(lsub, lmax) : g.magnitude(-1, -60, 0);
      else if (g.chance(0.5))
        c.x = edge({-1.0, 0.0, 1.0, -0.5});
      else
        c.x = g.of(std::pow(f == F::log10p1 ? 10.0 : 2.0, g.integer(-20, 20)) -
                   1);
      break;
    case F::sin:
    case F::cos:
    case F::tan:
      if (image)
        c.x = g.image();
      else if (range)
        c.x = in(-12, 8);
      else {
        // Near the zeros and poles: k pi/2.
        const double k = g.chance(0.5)
                             ? g.integer(1, 12)
                             : std::floor(std::exp2(g.uniform(4, 40)));
        c.x = g.around(s * k * M_PI / 2, 4);
      }
      break;
    case F::sinpi:
    case F::cospi:
    case F::tanpi:
      if (image)
        c.x = g.image();
      else if (range)
        c.x = in(-12, 10);
      else
        c.x = g.around(g.integer(-40, 40) / 4.0, g.chance(0.5) ? 0 : 2);
      break;
    case F::asin:
    case F::acos:
    case F::asinpi:
    case F::acospi:
    case F::atanh:
      if (image)
        c.x = g.image();
      else if (range)
        c.x = g.chance(0.9) ? in(-40, 0) : in(0, 3);
      else
        c.x = edge({1.0, -1.0, 0.5, -0.5, 0.0});
      break;
    case F::atan:
    case F::atanpi:
    case F::asinh:
    case F::sinh:
    case F::cosh:
    case F::tanh:
      if (image)
        c.x = g.image();
      else if (range)
        c.x = in(-20, f == F::atan || f == F::atanpi || f == F::asinh
                          ? 40
                          : std::log2(lmax * ln2 * 1.1));
      else
        c.x = edge({1.0, -1.0, lmax * ln2, -lmax * ln2, (lmax + 1) * ln2,
                    (g.fmt()->p + 2) * ln2 / 2});
      break;
    case F::acosh:
      if (image)
        c.x = g.image();
      else if (range)
        c.x = g.chance(0.9) ? g.magnitude(1, 0, lmax) : in(-10, 0);
      else
        c.x = edge({1.0, 2.0});
      break;
    case F::atan2:
    case F::atan2pi:
    case F::hypot: {
      if (image) {
        c.x = g.image();
        c.y = g.image();
      } else if (range) {
        c.x = in(-30, 30);
        c.y = g.magnitude(g.sign(), -30, 30);
      } else if (f == F::hypot && g.chance(0.5)) {
        // Pythagorean triples scaled by a power of the radix.
        static const int triples[][2] = {{3, 4},    {5, 12},  {8, 15},
                                         {7, 24},   {20, 21}, {119, 120},
                                         {696, 697}};
        const auto &t = triples[g.integer(0, 6)];
        const double scale = std::exp2(g.integer(-20, 20));
        c.x = g.of(s * t[0] * scale);
        c.y = g.of(g.sign() * t[1] * scale);
      } else if (g.chance(0.4)) {
        c.x = g.near_log2(s, g.uniform(lmin, lmax));
        c.y = g.chance(0.5) ? c.x : g.jiggle(c.x, 2);
        if (g.chance(0.5)) {
          real::context ctx;
          c.y = value(c.y.record());
          c.y = real::subtract(ctx, g.fmt(), g.zero(1), c.y);
        }
      } else {
        c.x = g.chance(0.3) ? g.zero(s) : g.near_log2(s, g.uniform(lmin, lmax));
        c.y = g.chance(0.3) ? g.zero(g.sign())
                            : g.near_log2(g.sign(), g.uniform(lsub, lmax));
      }
      if (g.chance(0.5))
        std::swap(c.x, c.y);
      break;
    }
    case F::pow:
    case F::powr: {
      const int ys = g.sign();
      if (image) {
        c.x = g.image();
        c.y = g.image();
      } else if (range) {
        c.x = g.magnitude(f == F::pow || g.chance(0.05) ? s : 1, -40, 40);
        c.y = g.chance(0.5)
                  ? g.of(g.integer(-64, 64) + (g.chance(0.3) ? 0.5 : 0))
                  : g.magnitude(ys, -20, 7);
      } else if (g.chance(0.4)) {
        // Exact: powers of two, perfect squares and cubes.
        const int k = g.integer(2, 30);
        const int e = g.integer(1, 3);
        c.x = g.of((g.chance(0.5) ? std::pow(2.0, g.integer(-20, 20))
                                  : std::pow(k, e)) *
                   (f == F::pow && g.chance(0.3) ? -1 : 1));
        c.y = g.of(ys * (g.chance(0.5) ? g.integer(0, 40) : 1.0 / e));
      } else if (g.chance(0.5)) {
        // Near overflow and underflow: y log2 x about the range's ends.
        const double lx = g.uniform(0.1, 12) * (g.chance(0.5) ? -1 : 1);
        c.x = g.of(std::exp2(lx));
        const double target = g.chance(0.5) ? lmax : lsub;
        c.y = g.around(target / lx, 3);
      } else {
        // Near one, and zeros.
        c.x = g.chance(0.8) ? g.around(1.0, 4) : g.zero(s);
        c.y = g.magnitude(ys, -10, 30);
      }
      break;
    }
    case F::pown:
    case F::rootn:
    case F::compound: {
      c.n = g.chance(0.9) ? g.integer(-12, 12) : g.integer(-300, 300);
      if (image)
        c.x = g.image();
      else if (range)
        c.x = f == F::compound ? (g.chance(0.7) ? g.magnitude(s, -40, 2)
                                                : g.magnitude(1, 2, 30))
                               : in(-40, 40);
      else if (f == F::compound)
        c.x = edge({-1.0, 0.0, 1.0, -0.5, 0.5});
      else {
        const int k = g.integer(1, 12), n = g.integer(1, 9);
        c.x = g.of(s * std::pow(k, n) * std::pow(2.0, n * g.integer(-5, 5)));
        if (f == F::rootn)
          c.n = g.chance(0.8) ? n : -n;
      }
      // Very large negative N: the root lies within far less than an ulp
      // of 1 (or -1), where MPFR's rootn for negative N has gone wrong.
      if (f == F::rootn && g.chance(0.3))
        c.n = -static_cast<long long>(
                  std::exp(g.uniform(std::log(1e3), std::log(1e13)))) |
              (g.chance(0.5) ? 1 : 0);
      break;
    }
    case F::cbrt:
    case F::rsqrt:
      if (image)
        c.x = g.image();
      else if (range)
        c.x = in(lsub, lmax);
      else {
        const int k = g.integer(1, 2000);
        const int e = f == F::cbrt ? 3 : 2;
        c.x = g.of((f == F::cbrt ? s : 1) * std::pow(k, e) *
                   std::pow(2.0, e * g.integer(-20, 20)));
      }
      break;
    case F::erf:
    case F::erfc:
      if (image)
        c.x = g.image();
      else if (range)
        c.x = in(-20, 5);
      else
        c.x = edge({std::sqrt(-lsub * ln2), std::sqrt(-lmin * ln2),
                    std::sqrt(-(lsub - 1) * ln2), 0.0, -6.0, 1.0, 27.0});
      break;
    case F::tgamma:
    case F::lgamma: {
      if (image)
        c.x = g.image();
      else if (range)
        c.x = g.chance(0.8) ? in(-20, 11) : g.magnitude(1, 11, lmax);
      else {
        // The poles, 1 and 2, and the overflow threshold.
        const double target = lmax * ln2;
        double lo = 2, hi = 1e300;
        for (int i = 0; i < 200; i++) {
          const double mid = std::sqrt(lo) * std::sqrt(hi);
          (std::lgamma(mid) > target ? hi : lo) = mid;
        }
        c.x = edge({-static_cast<double>(g.integer(1, 40)), 1.0, 2.0, lo,
                    -2.4570247382208006, -2.7476826467274127});
      }
      break;
    }
  }
  return c;
}

// ---------------------------------------------------------------------------
// Running the oracle.

std::vector<std::string> oracle(const std::vector<std::string> &lines) {
  char in[] = "/tmp/math-oracle-in-XXXXXX";
  char out[] = "/tmp/math-oracle-out-XXXXXX";
  const int fd_in = mkstemp(in), fd_out = mkstemp(out);
  if (fd_in < 0 || fd_out < 0)
    return {};
  close(fd_in);
  close(fd_out);
  {
    std::ofstream f(in);
    for (const std::string &l : lines)
      f << l << '\n';
  }
  const std::string cmd = "/usr/bin/python3 " REAL_TEST_DATA_DIR
                          "/math-oracle.py < " +
                          std::string(in) + " > " + out;
  std::vector<std::string> answers;
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream f(out);
    for (std::string line; std::getline(f, line);)
      answers.push_back(line);
  }
  // MATH_ORACLE_KEEP=1 keeps the oracle's input and output for a rerun.
  if (std::getenv("MATH_ORACLE_KEEP")) {
    std::printf("oracle input %s, output %s\n", in, out);
  } else {
    std::remove(in);
    std::remove(out);
  }
  return answers;
}

std::string decimal_text(const value &v) {
  return test_util::decimal_result_text(v.record());
}

// SIGN:COEFFICIENT:EXPONENT with the trailing zeros moved to the exponent.
std::string normalized(const std::string &t) {
  if (t.compare(0, 3, "inf") == 0 || t == "nan")
    return t;
  const size_t a = t.find(':'), b = t.rfind(':');
  std::string digits = t.substr(a + 1, b - a - 1);
  long exp = std::stol(t.substr(b + 1));
  if (digits == "0")
    return t.substr(0, a) + ":0:0";
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    exp++;
  }
  return t.substr(0, a) + ":" + digits + ":" + std::to_string(exp);
}

struct outcome {
  std::string image;
  real::status flags;
};

outcome evaluate_case(const real_format *fmt, const test_case &c,
                      real::rounding d, real::tininess t) {
  real::context ctx;
  ctx.set_rounding(d);
  ctx.set_tininess(t);
  const value r = real::evaluate(ctx, fmt, c.f, c.x, c.y, c.n);
  return {fmt->b == 10 ? decimal_text(r) : image_text(fmt, r), ctx.flags()};
}

// What the oracle's answer A expects in direction number I; false when the
// case is skipped.  SAME_VALUE says to compare decimal results by value.
bool expected(const real_format *fmt, const std::string &a, int i,
              real::tininess t, outcome *want, bool *any_nan,
              bool *same_value) {
  *any_nan = false;
  *same_value = false;
  real::context ctx;
  ctx.set_rounding(kDirections[i]);
  ctx.set_tininess(t);
  if (a == "N") {
    *any_nan = fmt->has_nans;
    value nan;
    EXPECT_TRUE(real::from_text(ctx, fmt, "nan", &nan));
    ctx.clear();
    *want = {fmt->b == 10 ? decimal_text(nan) : image_text(fmt, nan),
             real::status_invalid};
    return true;
  }
  if (a == "P+" || a == "P-") {
    value one;
    EXPECT_TRUE(real::from_text(ctx, fmt, a == "P+" ? "1" : "-1", &one));
    const value zero;
    const value r = real::divide(ctx, fmt, one, zero);
    *want = {fmt->b == 10 ? decimal_text(r) : image_text(fmt, r), ctx.flags()};
    return true;
  }
  if (a == "Z+" || a == "Z-") {
    value z;
    EXPECT_TRUE(real::from_text(ctx, fmt, a == "Z+" ? "0" : "-0", &z));
    *want = {fmt->b == 10 ? decimal_text(z) : image_text(fmt, z), ctx.flags()};
    *same_value = true;
    return true;
  }
  if (a.compare(0, 2, "V ") == 0) {
    value v;
    EXPECT_TRUE(real::from_text(ctx, fmt, a.c_str() + 2, &v)) << a;
    *want = {image_text(fmt, v), ctx.flags()};
    return true;
  }
  if (a.compare(0, 2, "D ") == 0) {
    std::istringstream in(a.substr(2));
    std::string r;
    for (int k = 0; k <= i; k++)
      in >> r;
    const size_t last = r.rfind(':');
    want->image = r.substr(0, last);
    want->flags = static_cast<real::status>(std::stoul(r.substr(last + 1)));
    *same_value = (want->flags & real::status_inexact) == 0;
    return true;
  }
  return false;
}

// Tallies of one function in one format.
struct tally {
  int cases = 0, skipped = 0, failed = 0;
  std::vector<std::string> reports;
};

// Evaluates CASES of FMT in every direction against the oracle's ANSWERS,
// in parallel.
void check(const real_format *fmt, const std::vector<test_case> &cases,
           const std::vector<std::string> &answers,
           std::map<std::string, tally> *tallies) {
  const unsigned threads =
      std::max(1u, std::min(15u, std::thread::hardware_concurrency()));
  std::vector<std::map<std::string, tally>> part(threads);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; t++)
    pool.emplace_back([&, t] {
      for (size_t k = t; k < cases.size(); k += threads) {
        const test_case &c = cases[k];
        tally &ty = part[t][real::math_function_name(c.f)];
        ty.cases++;
        if (answers[k].compare(0, 1, "S") == 0) {
          ty.skipped++;
          if (ty.reports.size() < 3)
            ty.reports.push_back("skipped x=" + operand_text(fmt, c.x) +
                                 " y=" + operand_text(fmt, c.y) + " n=" +
                                 std::to_string(c.n) + ": " + answers[k]);
          continue;
        }
        // Binary formats in both tininess rules; decimal ones have one.
        for (int j = 0; j < (fmt->b == 10 ? 5 : 10); j++) {
          const int i = j % 5;
          const real::tininess t = j < 5 ? real::tininess::after_rounding
                                         : real::tininess::before_rounding;
          outcome want, got = evaluate_case(fmt, c, kDirections[i], t);
          bool any_nan = false, same_value = false;
          if (!expected(fmt, answers[k], i, t, &want, &any_nan, &same_value))
            break;
          bool ok = got.flags == want.flags;
          if (any_nan) {
            real::context ctx;
            const value r = real::evaluate(ctx, fmt, c.f, c.x, c.y, c.n);
            ok = ok && r.is_nan();
          } else if (same_value && fmt->b == 10) {
            ok = ok && normalized(got.image) == normalized(want.image);
          } else {
            ok = ok && got.image == want.image;
          }
          if (!ok) {
            ty.failed++;
            if (ty.reports.size() < 3) {
              std::ostringstream m;
              m << real::math_function_name(c.f) << " " << fmt->name << " "
                << kDirectionNames[i] << (j < 5 ? "" : " tininess-before")
                << " x=" << image_text(fmt, c.x);
              if (real::math_function_arity(c.f) == math_arity::two_values)
                m << " y=" << image_text(fmt, c.y);
              if (real::math_function_arity(c.f) ==
                  math_arity::value_and_integer)
                m << " n=" << c.n;
              m << " (x " << operand_text(fmt, c.x);
              if (real::math_function_arity(c.f) == math_arity::two_values)
                m << ", y " << operand_text(fmt, c.y);
              m << "): expected " << want.image << " flags " << want.flags
                << ", got " << got.image << " flags " << got.flags
                << " [oracle " << answers[k] << "]";
              ty.reports.push_back(m.str());
            }
            break;
          }
        }
      }
    });
  for (std::thread &t : pool)
    t.join();
  for (auto &p : part)
    for (auto &[name, ty] : p) {
      tally &all = (*tallies)[name];
      all.cases += ty.cases;
      all.skipped += ty.skipped;
      all.failed += ty.failed;
      for (std::string &r : ty.reports)
        if (all.reports.size() < 3)
          all.reports.push_back(std::move(r));
    }
}

std::string oracle_line(const real_format *fmt, const test_case &c) {
  return std::to_string(fmt->b) + " " + std::to_string(fmt->p) + " " +
         real::math_function_name(c.f) + " " + operand_text(fmt, c.x) + " " +
         operand_text(fmt, c.y) + " " + std::to_string(c.n);
}

// Runs the cases of each format, prints the counts and reports the failures.
void run(
    const char *family,
    const std::vector<std::pair<const real_format *, std::vector<test_case>>>
        &work) {
  std::vector<std::string> lines;
  for (const auto &[fmt, cases] : work)
    for (const test_case &c : cases)
      lines.push_back(oracle_line(fmt, c));
  const std::vector<std::string> answers = oracle(lines);
  ASSERT_EQ(answers.size(), lines.size())
      << "math-oracle.py did not run (seed " << kSeed << ")";
  size_t at = 0;
  int total = 0, skipped = 0, failed = 0;
  for (const auto &[fmt, cases] : work) {
    const std::vector<std::string> mine(answers.begin() + at,
                                        answers.begin() + at + cases.size());
    at += cases.size();
    std::map<std::string, tally> tallies;
    check(fmt, cases, mine, &tallies);
    std::string counts;
    for (const auto &[name, ty] : tallies) {
      counts += " " + name + ":" + std::to_string(ty.cases);
      if (ty.skipped)
        counts += "/skip" + std::to_string(ty.skipped);
      if (ty.failed)
        counts += "/FAIL" + std::to_string(ty.failed);
      total += ty.cases;
      skipped += ty.skipped;
      failed += ty.failed;
      for (const std::string &r : ty.reports)
        std::printf("  %s %s\n", ty.failed ? "failure:" : "note:", r.c_str());
      if (ty.failed)
        ADD_FAILURE() << name << " in " << fmt->name << ": " << ty.failed
                      << " of " << ty.cases << " cases differ (seed " << kSeed
                      << "); first: " << ty.reports.front();
    }
    std::printf("%s %s:%s\n", family, fmt->name, counts.c_str());
  }
  std::printf(
      "%s: seed %u, %d cases x 5 directions (x 2 tininess rules in binary), %d "
      "skipped, %d failed\n",
      family, kSeed, total, skipped, failed);
}

// Random and boundary cases of FUNCTIONS in every sampled format.
void run_sampled(const char *family,
                 std::initializer_list<const char *> names) {
  std::vector<std::pair<const real_format *, std::vector<test_case>>> work;
  unsigned salt = 0;
  for (const char *format : kSampledFormats) {
    const real_format *fmt = real::format_by_name(format);
    ASSERT_NE(fmt, nullptr) << format;
    std::vector<test_case> cases;
    for (const char *name : names) {
      generator g(fmt, kSeed + 7919 * salt++);
      const math_function f = function_named(name);
      for (int i = 0; i < kCount; i++)
        cases.push_back(make_case(g, f));
    }
    work.emplace_back(fmt, std::move(cases));
  }
  run(family, work);
}

TEST(MathMpmathOracle, Exponentials) {
  run_sampled("exponentials",
              {"exp", "exp2", "exp10", "expm1", "exp2m1", "exp10m1"});
}

TEST(MathMpmathOracle, Logarithms) {
  run_sampled("logarithms",
              {"log", "log2", "log10", "log1p", "log2p1", "log10p1"});
}

TEST(MathMpmathOracle, Trigonometric) {
  run_sampled("trigonometric",
              {"sin", "cos", "tan", "sinpi", "cospi", "tanpi"});
}

TEST(MathMpmathOracle, InverseTrigonometric) {
  run_sampled("inverse-trigonometric",
              {"asin", "acos", "atan", "asinpi", "acospi", "atanpi"});
}

TEST(MathMpmathOracle, Hyperbolic) {
  run_sampled("hyperbolic",
              {"sinh", "cosh", "tanh", "asinh", "acosh", "atanh"});
}

TEST(MathMpmathOracle, TwoValues) {
  run_sampled("two-values", {"atan2", "atan2pi", "hypot", "pow", "powr"});
}

TEST(MathMpmathOracle, PowersAndRoots) {
  run_sampled("powers-roots", {"pown", "rootn", "compound", "cbrt", "rsqrt"});
}

TEST(MathMpmathOracle, ErrorAndGamma) {
  run_sampled("error-gamma", {"erf", "erfc", "tgamma", "lgamma"});
}

// Every finite argument of the small formats (and N in [-9, 9] for the
// functions that take an integer).
TEST(MathMpmathOracle, SmallFormatsEveryArgument) {
  std::vector<std::pair<const real_format *, std::vector<test_case>>> work;
  for (const char *format : kSmallFormats) {
    const real_format *fmt = real::format_by_name(format);
    ASSERT_NE(fmt, nullptr) << format;
    std::vector<test_case> cases;
    for (int f = 0; f < real::math_function_count; f++) {
      const auto fn = static_cast<math_function>(f);
      const math_arity arity = real::math_function_arity(fn);
      if (arity == math_arity::two_values)
        continue;
      for (long image = 0; image < (1L << fmt->image_bits); image++) {
        long buf[REAL_MAX_IMAGE_WORDS] = {image};
        const value x = real::from_image(fmt, buf);
        if (x.is_nan() || x.is_inf())
          continue;
        if (arity == math_arity::one_value) {
          cases.push_back({fn, x, value(), 0});
          continue;
        }
        for (int n = -9; n <= 9; n++)
          cases.push_back({fn, x, value(), n});
      }
    }
    work.emplace_back(fmt, std::move(cases));
  }
  run("small-formats", work);
}

// Every pair of finite arguments of two 8-bit formats in the functions of
// two values.
TEST(MathMpmathOracle, SmallFormatsEveryPair) {
  std::vector<std::pair<const real_format *, std::vector<test_case>>> work;
  for (const char *format : kPairFormats) {
    const real_format *fmt = real::format_by_name(format);
    ASSERT_NE(fmt, nullptr) << format;
    std::vector<value> finite;
    for (long image = 0; image < (1L << fmt->image_bits); image++) {
      long buf[REAL_MAX_IMAGE_WORDS] = {image};
      const value x = real::from_image(fmt, buf);
      if (!x.is_nan() && !x.is_inf())
        finite.push_back(x);
    }
    // Under the sanitizers, every seventh pair.
    const size_t stride = test_util::kSanitized ? 7 : 1;
    std::vector<test_case> cases;
    size_t k = 0;
    for (const char *name : {"atan2", "atan2pi", "hypot", "pow", "powr"})
      for (const value &x : finite)
        for (const value &y : finite)
          if (k++ % stride == 0)
            cases.push_back({function_named(name), x, y, 0});
    work.emplace_back(fmt, std::move(cases));
  }
  run("small-pairs", work);
}

}  // namespace
