// Bulk encoding of binary32 arrays into MX blocks and the bulk conversion
// from binary32 into the small formats, in elements per second on one
// core, beside a plain copy of the same bytes and, for binary16, the F16C
// conversion instruction where the processor has it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "real/blocks.h"
#include "real/bulk.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

constexpr size_t kElements = 1 << 20;

// The fastest repetition beside the median (scripts/bench.sh shows both).
double fastest(const std::vector<double> &v) {
  return *std::min_element(v.begin(), v.end());
}

// Values as a quantiser meets them: normal, a few binades apart.
const std::vector<float> &inputs() {
  static const std::vector<float> v = [] {
    std::mt19937 rng(1);
    std::normal_distribution<float> d(0.0f, 1.0f);
    std::vector<float> out(kElements);
    for (float &x : out)
      x = d(rng);
    return out;
  }();
  return v;
}

void set_rate(benchmark::State &state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kElements));
}

void BM_EncodeBlocks(benchmark::State &state, const real::block_format *fmt,
                     real::rounding direction) {
  const std::vector<float> &in = inputs();
  std::vector<uint8_t> scales(kElements / fmt->k + 1), elements(kElements);
  real::context ctx;
  ctx.set_rounding(direction);
  for (auto _ : state) {
    real::encode_blocks(ctx, *fmt, &ieee_single_format, in.data(), kElements,
                        scales.data(), elements.data());
    benchmark::DoNotOptimize(elements.data());
  }
  set_rate(state);
}

BENCHMARK_CAPTURE(BM_EncodeBlocks, mxfp8_e4m3, &real::mxfp8_e4m3_block,
                  real::rounding::ties_to_even)
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_EncodeBlocks, mxfp8_e5m2, &real::mxfp8_e5m2_block,
                  real::rounding::ties_to_even)
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_EncodeBlocks, mxfp6_e2m3, &real::mxfp6_e2m3_block,
                  real::rounding::ties_to_even)
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_EncodeBlocks, mxfp4, &real::mxfp4_block,
                  real::rounding::ties_to_even)
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_EncodeBlocks, mxfp4_toward_zero, &real::mxfp4_block,
                  real::rounding::toward_zero)
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_EncodeBlocks, mxfp8_e4m3_upward, &real::mxfp8_e4m3_block,
                  real::rounding::upward)
    ->ComputeStatistics("min", fastest);

void BM_Convert(benchmark::State &state, const real_format *dst) {
  const std::vector<float> &in = inputs();
  std::vector<unsigned char> out(kElements * real::image_element_bytes(dst));
  real::context ctx;
  for (auto _ : state) {
    real::convert_images(ctx, &ieee_single_format, in.data(), dst, out.data(),
                         kElements);
    benchmark::DoNotOptimize(out.data());
  }
  set_rate(state);
}

BENCHMARK_CAPTURE(BM_Convert, binary16, &ieee_half_format)
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_Convert, bfloat16, &bfloat16_format)
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_Convert, float8_e4m3fn, &float8_e4m3fn_format)
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_Convert, float8_e5m2, &float8_e5m2_format)
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_Convert, float4_e2m1fn, &float4_e2m1fn_format)
    ->ComputeStatistics("min", fastest);

// The copy of the input's bytes: the memory's pace for the same array.
void BM_Copy(benchmark::State &state) {
  const std::vector<float> &in = inputs();
  std::vector<float> out(kElements);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), kElements * sizeof(float));
    benchmark::DoNotOptimize(out.data());
  }
  set_rate(state);
}
BENCHMARK(BM_Copy)->ComputeStatistics("min", fastest);

#if defined(__x86_64__)
// vcvtps2ph, ties to even, eight at a time; chosen at run time.
__attribute__((target("f16c,avx"))) void convert_f16c(const float *in,
                                                      uint16_t *out, size_t n) {
  for (size_t i = 0; i + 8 <= n; i += 8) {
    const __m128i h =
        _mm256_cvtps_ph(_mm256_loadu_ps(in + i), _MM_FROUND_TO_NEAREST_INT);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), h);
  }
}

// CPUID leaf 1: ECX bit 28 is AVX, bit 29 F16C.
bool has_f16c() {
  unsigned a, b, c, d;
  return __get_cpuid(1, &a, &b, &c, &d) && (c >> 28 & 1) && (c >> 29 & 1);
}

void BM_F16C(benchmark::State &state) {
  if (!has_f16c()) {
    state.SkipWithError("no F16C on this processor");
    return;
  }
  const std::vector<float> &in = inputs();
  std::vector<uint16_t> out(kElements);
  for (auto _ : state) {
    convert_f16c(in.data(), out.data(), kElements);
    benchmark::DoNotOptimize(out.data());
  }
  set_rate(state);
}
BENCHMARK(BM_F16C)->ComputeStatistics("min", fastest);
#endif

}  // namespace

BENCHMARK_MAIN();
