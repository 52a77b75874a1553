// Decimal text: shortest round-trip digits of every format against the
// 17-digit real_to_decimal, and against {fmt}'s shortest output for doubles.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "real/real.h"

namespace {

// 1024 random values of FMT: random 64-bit significands, exponents spread
// over the format's normal range, cut to a double's.
std::vector<real_value> sample(const real_format *fmt) {
  // The fixed seed gives the same inputs on each run, so timings of two builds can be compared.
  std::mt19937_64 gen(42);
  // The clamp to -300..300 keeps wide formats within the exponents a double can hold, while narrow
  // formats keep their own limits. The modulo below leaves out hi itself.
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
    // The text carries 64 fraction bits. Passing the value through an image of the format rounds
    // it to one the format can represent, so the digit search is timed on genuine values of that
    // format.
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
    // Masking with 1023 cycles through the samples without a division. It relies on xs holding
    // exactly 1024 entries, a power of two.
    benchmark::DoNotOptimize(real_to_shortest_decimal(
        buf, sizeof buf, &xs[i++ & 1023], fmt, real_text_scientific));
  }
}

void bm_real_to_decimal_17(benchmark::State &state, const real_format *fmt) {
  const std::vector<real_value> xs = sample(fmt);
  char buf[256];
  size_t i = 0;
  for (auto _ : state) {
    real_to_decimal(buf, &xs[i++ & 1023], sizeof buf, 17, 0);
    benchmark::DoNotOptimize(buf[0]);
  }
}

void bm_fmt_double(benchmark::State &state) {
  std::mt19937_64 gen(42);
  std::vector<double> xs;
  // The top 53 bits of the draw, scaled by 2^-53, give a fraction added to 1. Exponents run from
  // -300 to 299.
  for (int i = 0; i < 1024; i++)
    xs.push_back(std::ldexp(1.0 + static_cast<double>(gen() >> 11) * 0x1p-53,
                            static_cast<int>(gen() % 600) - 300));
  char buf[64];
  size_t i = 0;
  for (auto _ : state) {
    auto end = fmt::format_to(buf, "{}", xs[i++ & 1023]);
    benchmark::DoNotOptimize(end);
  }
}

// The named data sets of doubles, or of floats (SINGLE): random bits
// (finite), the compiler's everyday constants, random integers, random
// powers of ten, random dyadic fractions and subnormals.
std::vector<double> data_set(const std::string &name, bool single) {
  // Both the real_value and the {fmt} benchmarks call this with the same name and width, and the
  // fixed seed hands them the same values. The ratio in the final table depends on that.
  std::mt19937_64 gen(4242);
  std::vector<double> xs;
  static const double constants[] = {1,    2,     10,   100,  0.5,  0.1,
                                     0.01, 1e-5,  0.25, 3,    1000, 1e6,
                                     255,  0.125, 1e-3, 65536};
  // The loop counts accepted values, so a rejected bit pattern is drawn again and the result
  // always has 1024 entries, as the callers' index mask needs.
  while (xs.size() < 1024) {
    double x;
    if (name == "random" && single) {
      const uint32_t b = static_cast<uint32_t>(gen());
      float f;
      std::memcpy(&f, &b, sizeof f);
      if (!std::isfinite(f) || f == 0)
        continue;
      x = f;
    } else if (name == "random") {
      const uint64_t b = gen();
      std::memcpy(&x, &b, sizeof x);
      if (!std::isfinite(x) || x == 0)
        continue;
    } else if (name == "constants") {
      // Indexing by the current size cycles through the 16 constants, so each appears 64 times.
      x = constants[xs.size() % (sizeof constants / sizeof constants[0])];
    } else if (name == "integers") {
      // The varying shift of 11 to 60 spreads the magnitudes from 53 bits down to 4. A result of
      // zero is possible; the callers replace it by 1.
      x = static_cast<double>(gen() >> (11 + gen() % 50));
    } else if (name == "powers-of-ten") {
      x = std::pow(10.0, static_cast<int>(gen() % 60) - 30);
    } else if (name == "dyadic") {
      // The numerator is made odd, from 1 to 4095, and divided by up to 2^19: 5 with exponent -3
      // gives 0.625.
      x = std::ldexp(static_cast<double>(gen() % 4096 | 1),
                     -static_cast<int>(gen() % 20));
    } else if (single) {
      // 23 random bits times 2^-149 stay below the smallest normal float, and the forced low bit
      // rules out zero. The double case below does the same with 52 bits and 2^-1074. Any name not
      // matched above also ends up here.
      x = std::ldexp(static_cast<double>((gen() >> 41) | 1), -149);
    } else {
      x = std::ldexp(static_cast<double>((gen() >> 12) | 1), -1074);
    }
    xs.push_back(x);
  }
  return xs;
}

// These strings select the branch in data_set, form the benchmark names and label the table rows,
// so a new set needs a branch there too.
const char *const kDataSets[] = {"random",        "constants", "integers",
                                 "powers-of-ten", "dyadic",    "subnormals"};

template <typename T>
void bm_shortest_set(benchmark::State &state, const real_format *fmt,
                     std::string set) {
  std::vector<real_value> xs;
  for (double d : data_set(set, sizeof(T) == sizeof(float))) {
    const T t = static_cast<T>(d);
    char text[64];
    // %a writes the value exactly in hexadecimal, so no decimal rounding slips in between T and
    // the real_value.
    std::snprintf(text, sizeof text, "%a", static_cast<double>(t));
    real_value r;
    real_from_string(&r, text);
    // The same substitution as in bm_fmt_set, which keeps the two input lists equal.
    if (t == 0 || !std::isfinite(t))
      real_from_string(&r, "1");
    xs.push_back(r);
  }
  char buf[256];
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(real_to_shortest_decimal(
        buf, sizeof buf, &xs[i++ & 1023], fmt, real_text_scientific));
}

template <typename T>
void bm_fmt_set(benchmark::State &state, std::string set) {
  std::vector<T> xs;
  for (double d : data_set(set, sizeof(T) == sizeof(float))) {
    const T t = static_cast<T>(d);
    xs.push_back(t == 0 || !std::isfinite(t) ? T(1) : t);
  }
  char buf[64];
  size_t i = 0;
  for (auto _ : state) {
    auto end = fmt::format_to(buf, "{}", xs[i++ & 1023]);
    benchmark::DoNotOptimize(end);
  }
}

// The names built here are lookup keys: print_table assembles the same "sets/type/side/set"
// strings, so both must change together.
void register_all() {
  for (const char *set : kDataSets) {
    const std::string s(set);
    benchmark::RegisterBenchmark(("sets/double/ours/" + s).c_str(),
                                 bm_shortest_set<double>, &ieee_double_format,
                                 s);
    benchmark::RegisterBenchmark(("sets/double/fmt/" + s).c_str(),
                                 bm_fmt_set<double>, s);
    benchmark::RegisterBenchmark(("sets/float/ours/" + s).c_str(),
                                 bm_shortest_set<float>, &ieee_single_format,
                                 s);
    benchmark::RegisterBenchmark(("sets/float/fmt/" + s).c_str(),
                                 bm_fmt_set<float>, s);
  }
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

// Keeps the median of each benchmark for the table.
class median_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    // The base class still prints the usual console report; the loop after it only collects.
    ConsoleReporter::ReportRuns(runs);
    // Only the median aggregate is kept, under the plain benchmark name. The adjusted time is in
    // the run's own unit and is converted to nanoseconds: 2.5 us becomes 2.5 * 1e9 / 1e6 = 2500.
    for (const Run &run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Aggregate &&
          run.aggregate_name == "median")
        medians[run.run_name.function_name] =
            run.GetAdjustedRealTime() *
            benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
            benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
  std::map<std::string, double> medians;
};

// The shortest text of doubles and floats by data set beside {fmt}'s.
void print_table(const std::map<std::string, double> &t) {
  auto get = [&](const std::string &k) {
    // A benchmark that did not run yields -1, which no measured time can be.
    const auto it = t.find(k);
    return it == t.end() ? -1.0 : it->second;
  };
  std::printf(
      "\n| shortest text | data set | ours (ns) | {fmt} (ns) | ours / {fmt} "
      "| target |\n|---|---|---:|---:|---:|---|\n");
  for (const char *type : {"double", "float"})
    for (const char *set : kDataSets) {
      const std::string base = std::string("sets/") + type + "/";
      const double ours = get(base + "ours/" + set),
                   fmt = get(base + "fmt/" + set);
      // A row needs both sides, so a command-line filter that drops either one drops the row.
      if (ours < 0 || fmt < 0)
        continue;
      std::printf("| %s | %s | %.1f | %.1f | %.2f | <= 1.5 |\n", type, set,
                  ours, fmt, ours / fmt);
    }
}

}  // namespace

int main(int argc, char **argv) {
  // The defaults come before the user's arguments because the library lets a later flag override
  // an earlier one. Medians exist only with more than one repetition, so overriding the count with
  // 1 leaves the table without rows.
  std::vector<char *> args = {argv[0]};
  static char reps[] = "--benchmark_repetitions=9";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.push_back(reps);
  args.push_back(aggregates);
  args.push_back(interleave);
  for (int i = 1; i < argc; i++)
    args.push_back(argv[i]);
  // Initialize removes the flags it recognises and updates n to match.
  int n = static_cast<int>(args.size());
  // Registration has to come before RunSpecifiedBenchmarks, and the table after it, once the
  // reporter has gathered the medians.
  register_all();
  benchmark::Initialize(&n, args.data());
  median_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_table(reporter.medians);
  benchmark::Shutdown();
  return 0;
}
