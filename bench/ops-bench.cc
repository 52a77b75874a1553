// Fused multiply-add and square root in binary64 beside the module's own
// multiplication, each as a compiler folds it: two or three images in, the
// operation rounded to the format, the image out.  Fixed-seed operands of
// ordinary magnitudes with full significands.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "host/options.h"
#include "real/real.h"

namespace {

constexpr int kOperands = 4096;

struct images {
  std::vector<long> words;  // two words per operand, least significant first
};

const images &operands() {
  static const images ops = [] {
    images v;
    std::mt19937_64 gen(0x6f70732d62656e63ull);
    for (int i = 0; i < 3 * kOperands; i++) {
      // Exponents within 60 binades of 1, random sign and fraction.
      const uint64_t e = 1023 - 30 + gen() % 60;
      const uint64_t bits = (gen() & 0x800fffffffffffffull) | e << 52;
      v.words.push_back(static_cast<long>(static_cast<uint32_t>(bits)));
      v.words.push_back(static_cast<long>(bits >> 32));
    }
    return v;
  }();
  return ops;
}

real_value read(int i) {
  real_value r;
  real_from_target_fmt(&r, &operands().words[2 * i], &ieee_double_format);
  return r;
}

void BM_double_multiply(benchmark::State &state) {
  set_word_order_option(false);
  int i = 0;
  long out[2];
  for (auto _ : state) {
    const real_value a = read(i), b = read(i + 1);
    real_value r;
    real_arithmetic(&r, MULT_EXPR, &a, &b);
    real_to_target_fmt(out, &r, &ieee_double_format);
    benchmark::DoNotOptimize(out);
    i = (i + 2) % kOperands;
  }
}
BENCHMARK(BM_double_multiply);

void BM_double_fma(benchmark::State &state) {
  set_word_order_option(false);
  int i = 0;
  long out[2];
  for (auto _ : state) {
    const real_value a = read(i), b = read(i + 1), c = read(i + 2);
    real_value r;
    real_fma(&r, &ieee_double_format, &a, &b, &c);
    real_to_target_fmt(out, &r, &ieee_double_format);
    benchmark::DoNotOptimize(out);
    i = (i + 3) % kOperands;
  }
}
BENCHMARK(BM_double_fma);

void BM_double_sqrt(benchmark::State &state) {
  set_word_order_option(false);
  int i = 0;
  long out[2];
  for (auto _ : state) {
    real_value a = read(i);
    a.sign = 0;
    real_value r;
    real_sqrt(&r, &ieee_double_format, &a);
    real_to_target_fmt(out, &r, &ieee_double_format);
    benchmark::DoNotOptimize(out);
    i = (i + 1) % kOperands;
  }
}
BENCHMARK(BM_double_sqrt);

}  // namespace

BENCHMARK_MAIN();
