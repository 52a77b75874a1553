// The context API beside the specified functions: add, multiply, the
// conversion from binary64 to binary32, fused multiply-add and square root
// of random binary64 values, through real_arithmetic, real_convert_fmt,
// real_fma and real_sqrt, and through real::add, real::multiply,
// real::convert, real::fma and real::sqrt in ties to even and upward (a
// directed mode).  Each row works through the same 1024 operand pairs (an
// fma's addend is the B of another pair, a square root's operand |A|).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "real/api.h"
#include "real/real.h"

namespace {

struct operands {
  std::vector<real_value> a, b;
};

const operands &pairs() {
  static const operands ops = [] {
    operands o;
    std::mt19937_64 gen(0x62656e6368ull);
    for (int i = 0; i < 1024; i++) {
      for (std::vector<real_value> *v : {&o.a, &o.b}) {
        // Normal values within a few binades, so that sums round.
        const uint64_t bits = (gen() & 0x800fffffffffffffull) |
                              (uint64_t{1020 + gen() % 8} << 52);
        const uint32_t number[2] = {static_cast<uint32_t>(bits >> 32),
                                    static_cast<uint32_t>(bits)};
        long buf[2];
        real_image_from_number(&ieee_double_format, number, buf);
        real_value r;
        real_from_target_fmt(&r, buf, &ieee_double_format);
        v->push_back(r);
      }
    }
    return o;
  }();
  return ops;
}

const real_format *const kDouble = &ieee_double_format;

void BM_SpecifiedAdd(benchmark::State &state) {
  const operands &o = pairs();
  size_t i = 0;
  for (auto _ : state) {
    real_value r;
    real_arithmetic(&r, PLUS_EXPR, &o.a[i], &o.b[i]);
    real_convert_fmt(&r, kDouble, &r);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & 1023;
  }
}

void BM_SpecifiedMultiply(benchmark::State &state) {
  const operands &o = pairs();
  size_t i = 0;
  for (auto _ : state) {
    real_value r;
    real_arithmetic(&r, MULT_EXPR, &o.a[i], &o.b[i]);
    real_convert_fmt(&r, kDouble, &r);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & 1023;
  }
}

void BM_SpecifiedConvert(benchmark::State &state) {
  const operands &o = pairs();
  size_t i = 0;
  for (auto _ : state) {
    real_value r;
    real_convert_fmt(&r, &ieee_single_format, &o.a[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & 1023;
  }
}

// The addend of the fma of pair I.
size_t addend(size_t i) { return (i + 7) & 1023; }

void BM_SpecifiedFma(benchmark::State &state) {
  const operands &o = pairs();
  size_t i = 0;
  for (auto _ : state) {
    real_value r;
    real_fma(&r, kDouble, &o.a[i], &o.b[i], &o.b[addend(i)]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & 1023;
  }
}

std::vector<real_value> magnitudes(const std::vector<real_value> &v) {
  std::vector<real_value> m;
  for (const real_value &x : v)
    m.push_back(real_value_abs(&x));
  return m;
}

void BM_SpecifiedSqrt(benchmark::State &state) {
  const std::vector<real_value> a = magnitudes(pairs().a);
  size_t i = 0;
  for (auto _ : state) {
    real_value r;
    real_sqrt(&r, kDouble, &a[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & 1023;
  }
}

// The API rows: state.range(0) is the rounding direction.
real::context context_for(const benchmark::State &state) {
  real::context ctx;
  ctx.set_rounding(static_cast<real::rounding>(state.range(0)));
  return ctx;
}

void BM_ApiAdd(benchmark::State &state) {
  const operands &o = pairs();
  std::vector<real::value> a(o.a.begin(), o.a.end()), b(o.b.begin(), o.b.end());
  real::context ctx = context_for(state);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(real::add(ctx, kDouble, a[i], b[i]));
    i = (i + 1) & 1023;
  }
}

void BM_ApiMultiply(benchmark::State &state) {
  const operands &o = pairs();
  std::vector<real::value> a(o.a.begin(), o.a.end()), b(o.b.begin(), o.b.end());
  real::context ctx = context_for(state);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(real::multiply(ctx, kDouble, a[i], b[i]));
    i = (i + 1) & 1023;
  }
}

void BM_ApiConvert(benchmark::State &state) {
  const operands &o = pairs();
  std::vector<real::value> a(o.a.begin(), o.a.end());
  real::context ctx = context_for(state);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(real::convert(ctx, &ieee_single_format, a[i]));
    i = (i + 1) & 1023;
  }
}

void BM_ApiFma(benchmark::State &state) {
  const operands &o = pairs();
  std::vector<real::value> a(o.a.begin(), o.a.end()), b(o.b.begin(), o.b.end());
  real::context ctx = context_for(state);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(real::fma(ctx, kDouble, a[i], b[i], b[addend(i)]));
    i = (i + 1) & 1023;
  }
}

void BM_ApiSqrt(benchmark::State &state) {
  const std::vector<real_value> m = magnitudes(pairs().a);
  std::vector<real::value> a(m.begin(), m.end());
  real::context ctx = context_for(state);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(real::sqrt(ctx, kDouble, a[i]));
    i = (i + 1) & 1023;
  }
}

// The fastest repetition beside the median: on a shared machine other work
// only ever adds time, so the minimum is the steadiest figure of a row.
double fastest(const std::vector<double> &v) {
  return *std::min_element(v.begin(), v.end());
}

}  // namespace

BENCHMARK(BM_SpecifiedAdd)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ApiAdd)->Arg(0)->Arg(3)->ComputeStatistics("min", fastest);
BENCHMARK(BM_SpecifiedMultiply)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ApiMultiply)->Arg(0)->Arg(3)->ComputeStatistics("min", fastest);
BENCHMARK(BM_SpecifiedConvert)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ApiConvert)->Arg(0)->Arg(3)->ComputeStatistics("min", fastest);
BENCHMARK(BM_SpecifiedFma)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ApiFma)->Arg(0)->Arg(3)->ComputeStatistics("min", fastest);
BENCHMARK(BM_SpecifiedSqrt)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ApiSqrt)->Arg(0)->Arg(3)->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();
