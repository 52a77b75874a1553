// The cost of writing a double's value as an image of each small binary
// format, against ieee_half: the double's image is read and the value
// written in the format, rounding once.  Each format gets its own doubles,
// with magnitudes across its normal range, so every conversion rounds a
// 53-bit significand; E8M0 gets positive ones only.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "host/options.h"
#include "real/real.h"

namespace {

constexpr size_t kCount = 1024;  // a power of two

struct double_image {
  long w[2];
};

std::vector<double_image> doubles_for(const real_format *fmt) {
  std::mt19937_64 gen(2212);
  std::vector<double_image> v(kCount);
  for (double_image &d : v) {
    const int e = fmt->emin + static_cast<int>(gen() % (fmt->emax - fmt->emin));
    const uint64_t sign = fmt->has_sign ? (gen() & 1) << 63 : 0;
    const uint64_t bits =
        sign | static_cast<uint64_t>(e - 1 + 1023) << 52 | (gen() >> 12);
    // Word order clear: the low word first.
    d.w[0] = static_cast<uint32_t>(bits);
    d.w[1] = static_cast<uint32_t>(bits >> 32);
  }
  return v;
}

void double_to_format(benchmark::State &state, const real_format *fmt) {
  set_word_order_option(false);
  const std::vector<double_image> in = doubles_for(fmt);
  size_t i = 0;
  for (auto _ : state) {
    const double_image &d = in[i++ & (kCount - 1)];
    real_value a;
    long out[REAL_MAX_IMAGE_WORDS];
    real_from_target_fmt(&a, d.w, &ieee_double_format);
    real_to_target_fmt(out, &a, fmt);
    benchmark::DoNotOptimize(out[0]);
  }
}

const real_format *const kFormats[] = {
    &ieee_half_format,
    &bfloat16_format,
    &tf32_format,
    &float8_e5m2_format,
    &float8_e4m3_format,
    &float8_e3m4_format,
    &float8_e4m3fn_format,
    &float8_e4m3fnuz_format,
    &float8_e5m2fnuz_format,
    &float8_e4m3b11fnuz_format,
    &float8_e8m0fnu_format,
    &float6_e3m2fn_format,
    &float6_e2m3fn_format,
    &float4_e2m1fn_format,
};

int register_benchmarks() {
  for (const real_format *fmt : kFormats)
    benchmark::RegisterBenchmark(
        (std::string("double_to/") + fmt->name).c_str(), double_to_format, fmt);
  return 0;
}

const int registered = register_benchmarks();

}  // namespace

BENCHMARK_MAIN();
