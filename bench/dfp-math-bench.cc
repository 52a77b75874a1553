// The decimal math functions beside Intel's library's own: decimal64 exp,
// log and pow through decimal_real_math_rounded (correctly rounded, a Ziv
// loop over MPFR) and through bid64_exp, bid64_log and bid64_pow (the
// library's, not correctly rounded in every case), to nearest, on the same
// fixed-seed operands: exp of |x| < 300, log across the whole range, pow
// of x in (0, 100) to y in (-20, 20).  A comparison, not a target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "decimal/dfp-bid.h"
#include "real/api.h"
#include "real/plugin/dfp.h"

namespace {

constexpr int kOperands = 1024;

struct operands {
  std::vector<real_value> records;
  std::vector<BID_UINT64> images;
};

operands make(const char *kind, unsigned seed) {
  operands ops;
  std::mt19937_64 gen(seed);
  real::context ctx;
  for (int i = 0; i < kOperands; i++) {
    const unsigned long long c = gen() % 10000000000000000ull;
    int e = 0;
    const char sign = gen() % 2 ? '-' : '+';
    char text[64];
    switch (kind[0]) {
      case 'e':  // |x| < 300
        e = -13 - static_cast<int>(gen() % 4);
        std::snprintf(text, sizeof text, "%c%lluE%d", sign, c, e);
        break;
      case 'l':  // positive, anywhere
        e = -398 + static_cast<int>(gen() % 767);
        std::snprintf(text, sizeof text, "%lluE%d", c, e);
        break;
      case 'x':  // pow's base in (0, 100)
        std::snprintf(text, sizeof text, "%lluE-14", c);
        break;
      default:  // pow's exponent in (-20, 20)
        std::snprintf(text, sizeof text, "%c%lluE-15", sign,
                      c % 2000000000000000ull);
        break;
    }
    real::value v;
    real::from_text(ctx, &decimal_double_format, text, &v);
    ops.records.push_back(v.record());
    ops.images.push_back(dfp_narrow_to_64(dfp_value_of(&v.record())));
  }
  return ops;
}

const operands &exp_operands() {
  static const operands ops = make("e", 1);
  return ops;
}
const operands &log_operands() {
  static const operands ops = make("l", 2);
  return ops;
}
const operands &pow_bases() {
  static const operands ops = make("x", 3);
  return ops;
}
const operands &pow_exponents() {
  static const operands ops = make("y", 4);
  return ops;
}

void ours(benchmark::State &state, real::math_function f, const operands &x,
          const operands &y) {
  real_value r;
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(decimal_real_math_rounded(
        &r, &decimal_double_format, f, &x.records[i], &y.records[i], 0,
        real::rounding::ties_to_even));
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kOperands;
  }
}

void BM_ours_exp(benchmark::State &state) {
  ours(state, real::math_function::exp, exp_operands(), exp_operands());
}
void BM_ours_log(benchmark::State &state) {
  ours(state, real::math_function::log, log_operands(), log_operands());
}
void BM_ours_pow(benchmark::State &state) {
  ours(state, real::math_function::pow, pow_bases(), pow_exponents());
}

void BM_intel_exp(benchmark::State &state) {
  const operands &x = exp_operands();
  int i = 0;
  for (auto _ : state) {
    _IDEC_flags flags = 0;
    benchmark::DoNotOptimize(
        bid64_exp(x.images[i], BID_ROUNDING_TO_NEAREST, &flags));
    i = (i + 1) % kOperands;
  }
}
void BM_intel_log(benchmark::State &state) {
  const operands &x = log_operands();
  int i = 0;
  for (auto _ : state) {
    _IDEC_flags flags = 0;
    benchmark::DoNotOptimize(
        bid64_log(x.images[i], BID_ROUNDING_TO_NEAREST, &flags));
    i = (i + 1) % kOperands;
  }
}
void BM_intel_pow(benchmark::State &state) {
  const operands &x = pow_bases(), &y = pow_exponents();
  int i = 0;
  for (auto _ : state) {
    _IDEC_flags flags = 0;
    benchmark::DoNotOptimize(
        bid64_pow(x.images[i], y.images[i], BID_ROUNDING_TO_NEAREST, &flags));
    i = (i + 1) % kOperands;
  }
}

BENCHMARK(BM_ours_exp);
BENCHMARK(BM_intel_exp);
BENCHMARK(BM_ours_log);
BENCHMARK(BM_intel_log);
BENCHMARK(BM_ours_pow);
BENCHMARK(BM_intel_pow);

}  // namespace

BENCHMARK_MAIN();
