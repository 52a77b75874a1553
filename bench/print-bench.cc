// Decimal text: shortest round-trip digits of every format against the
// 17-digit real_to_decimal, and against {fmt}'s shortest output for doubles.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "real/real.h"

namespace {

// 1024 random values of FMT: random 64-bit significands, exponents spread
// over the format's normal range, cut to a double's.
std::vector<real_value> sample(const real_format *fmt) {
  // The fixed seed gives every call for the same format the same values, so bm_shortest and
  // bm_real_to_decimal_17 are timed on identical inputs.
  std::mt19937_64 gen(42);
  // The remainder below leaves out hi itself: a format reaching past both limits gets exponents
  // from -300 to 299.
  const int lo = std::max(fmt->emin, -300), hi = std::min(fmt->emax, 300);
  std::vector<real_value> out;
  while (out.size() < 1024) {
    char text[64];
    std::snprintf(
        text, sizeof text, "0x1.%016llxp%d",
        static_cast<unsigned long long>(gen()),
        lo + static_cast<int>(gen() % static_cast<uint64_t>(hi - lo)));
    real_value r;
    real_from_string(&r, text);
    // The text carries 64 fraction bits. Writing it as an image of the format and reading it back
    // rounds it there, so the timed code gets a value the format really holds.
    long image[REAL_MAX_IMAGE_WORDS] = {};
    real_to_target_fmt(image, &r, fmt);
    real_from_target_fmt(&r, image, fmt);
    out.push_back(r);
  }
  return out;
}

void bm_shortest(benchmark::State &state, const real_format *fmt) {
  const std::vector<real_value> xs = sample(fmt);
  char buf[256];
  size_t i = 0;
  for (auto _ : state) {
    // The mask 1023 wraps the index over the 1024 samples without a division; it has to change
    // together with the sample count.
    benchmark::DoNotOptimize(real_to_shortest_decimal(
        buf, sizeof buf, &xs[i++ & 1023], fmt, real_text_scientific));
  }
}

void bm_real_to_decimal_17(benchmark::State &state, const real_format *fmt) {
  const std::vector<real_value> xs = sample(fmt);
  char buf[256];
  size_t i = 0;
  for (auto _ : state) {
    // Seventeen digits are requested whatever the format's precision, so rows differ by format and
    // not by output length asked for.
    real_to_decimal(buf, &xs[i++ & 1023], sizeof buf, 17, 0);
    benchmark::DoNotOptimize(buf[0]);
  }
}

void bm_fmt_double(benchmark::State &state) {
  // The values are built directly as doubles: gen() >> 11 keeps 53 bits, which 2^-53 scales into
  // [0, 1), and the exponents run from -300 to 299 as in sample.
  std::mt19937_64 gen(42);
  std::vector<double> xs;
  for (int i = 0; i < 1024; i++)
    xs.push_back(std::ldexp(1.0 + static_cast<double>(gen() >> 11) * 0x1p-53,
                            static_cast<int>(gen() % 600) - 300));
  char buf[64];
  size_t i = 0;
  for (auto _ : state) {
    // format_to writes no terminating null, so the end pointer is the only record of the length.
    auto end = fmt::format_to(buf, "{}", xs[i++ & 1023]);
    benchmark::DoNotOptimize(end);
  }
}

void register_all() {
  benchmark::RegisterBenchmark("fmt_shortest/double", bm_fmt_double);
  for (int i = 0; i < real_format_catalogue_size; i++) {
    const real_format *fmt = real_format_catalogue[i];
    benchmark::RegisterBenchmark((std::string("shortest/") + fmt->name).c_str(),
                                 bm_shortest, fmt);
    benchmark::RegisterBenchmark(
        (std::string("real_to_decimal_17/") + fmt->name).c_str(),
        bm_real_to_decimal_17, fmt);
  }
}

}  // namespace

int main(int argc, char **argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
