// How cost grows: parsing against the number of digits of the text (10 to
// 10^6), exact printing against the number of digits printed (1 to 767, the
// most a double has), and the arithmetic against the distance between the
// operands' exponents; the peak memory of the largest parse and print.
// Prints Markdown tables of the medians and, when REAL_BENCH_GROWTH_DATA
// names a file, writes the series there for plotting (one block per
// series: size, ns).
#include <benchmark/benchmark.h>
#include <mpfr.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "real/real.h"

namespace {

// Each generator here starts from this seed, digit_text's with the length added, so print_tables
// can rebuild the benchmarked text and double for its memory measurements.
constexpr uint64_t kSeed = 20261224;

// print_tables takes entry 5 as the largest size, and its series table gives the lengths of
// kParseDigits, kPrintDigits and kDistances as literals (6, 6 and 9), so a change of length must
// reach both places.
const int kParseDigits[] = {10, 100, 1000, 10000, 100000, 1000000};
// Starts at 20 because near_halfway_text needs 17 digits or more: below that its count of zeros
// would go negative and wrap as a size_t.
const int kHardDigits[] = {20, 100, 1000, 10000, 100000, 1000000};
const int kPrintDigits[] = {1, 10, 30, 100, 300, 767};
// 159, 160 and 161 straddle the width of a 160-bit significand, where the operands of an addition
// stop overlapping.
const int kDistances[] = {0, 1, 16, 64, 159, 160, 161, 1000, 1000000};

// The exact value of the double D, through its hexadecimal text.
real_value real_value_from_double(double d) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", d);
  real_value r;
  real_from_string(&r, text);
  return r;
}

// Random text of N significant digits, d.ddd...e-150.
std::string digit_text(int n) {
  std::mt19937_64 rng(kSeed + static_cast<uint64_t>(n));
  // The first digit is drawn from 1 to 9, since a leading zero would not count as significant and
  // the text would have fewer than n.
  std::string s(1, static_cast<char>('1' + rng() % 9));
  s += '.';
  for (int i = 1; i < n; i++)
    s += static_cast<char>('0' + rng() % 10);
  return s + "e-150";
}

// Near-halfway text of N significant digits: 2^53 + 1, exactly halfway
// between two doubles, then zeros and a last 1 that puts it above.
std::string near_halfway_text(int n) {
  std::string s = "9007199254740993.";
  // The 16 digits before the point, n - 17 zeros and the final 1 add up to n: for n = 20 that is
  // 16 + 3 + 1.
  s += std::string(static_cast<size_t>(n - 17), '0');
  return s + "1";
}

// The same below the doubles: 2^-1075, halfway between zero and the least
// subnormal, written out in full (751 digits), then zeros and a last 1;
// for N below 752, the first N digits of 2^-1075 and a 9.
std::string subnormal_halfway_text(int n) {
  // 2^-1075 = 5^1075 / 10^1075: 751 significant digits, all asked for.
  mpfr_t x;
  mpfr_init2(x, 8);
  mpfr_set_ui_2exp(x, 1, -1075, MPFR_RNDN);
  mpfr_exp_t e;
  char *digits = mpfr_get_str(nullptr, &e, 10, 751, x, MPFR_RNDN);
  mpfr_clear(x);
  std::string d(digits);
  mpfr_free_str(digits);
  // For n = 20 the first 19 digits are kept and a 9 follows; for n = 1000 the 751 digits gain 248
  // zeros and a 1.
  if (n < static_cast<int>(d.size()))
    d = d.substr(0, static_cast<size_t>(n - 1)) + "9";
  else
    d += std::string(static_cast<size_t>(n) - d.size() - 1, '0') + "1";
  // mpfr_get_str puts its implied point before the first digit. Here the point goes after that
  // digit, so the exponent drops by one: e is -323 for this value, and the text ends in e-324.
  return d.substr(0, 1) + "." + d.substr(1) + "e" + std::to_string(e - 1);
}

// A double whose exact decimal value has N significant digits: searched
// among m x 2^-e for odd m of 1 to 53 bits.
double double_with_digits(int n) {
  std::mt19937_64 rng(kSeed);
  for (int tries = 0; tries < 1000000; tries++) {
    const int bits = 1 + static_cast<int>(rng() % 53);
    // The mask keeps the low bits, the 1 makes m odd and the last term sets the top bit, so m has
    // exactly the width drawn. With bits = 3 and a masked draw of 2, m = 2 | 1 | 4 = 7.
    const uint64_t m =
        (rng() & ((uint64_t{1} << bits) - 1)) | 1 | uint64_t{1} << (bits - 1);
    // With e at most 1074 and m below 2^53 the value is a multiple of the least subnormal, so
    // ldexp does not round. Its digits are those of m x 5^e: m = 1 and e = 3 give 0.125, three
    // digits.
    const int e = static_cast<int>(rng() % 1075);
    const double d = std::ldexp(static_cast<double>(m), -e);
    real_value r = real_value_from_double(d);
    char buf[1024];
    const size_t len =
        real_to_exact_decimal(buf, sizeof buf, &r, real_text_scientific);
    // Significant digits: the text less the point and the exponent.
    const char *end = std::strchr(buf, 'e');
    int digits = 0;
    for (const char *p = buf; p != (end ? end : buf + len); p++)
      digits += *p >= '0' && *p <= '9';
    if (digits == n)
      return d;
  }
  std::fprintf(stderr, "no double with %d digits found\n", n);
  std::exit(1);
}

// register_all's strings are gone by the time the benchmarks run, so the registration has to hold
// its own copy of the text.
void parse_ours(benchmark::State &state, std::string text) {
  real_value r;
  for (auto _ : state) {
    real_from_string(&r, text.c_str());
    benchmark::DoNotOptimize(r);
  }
}

void parse_strtod(benchmark::State &state, std::string text) {
  for (auto _ : state)
    benchmark::DoNotOptimize(std::strtod(text.c_str(), nullptr));
}

void parse_mpfr(benchmark::State &state, std::string text) {
  mpfr_t m;
  mpfr_init2(m, 160);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        mpfr_strtofr(m, text.c_str(), nullptr, 10, MPFR_RNDZ));
  mpfr_clear(m);
}

void print_ours(benchmark::State &state, double d) {
  const real_value r = real_value_from_double(d);
  std::vector<char> buf(1024);
  for (auto _ : state)
    benchmark::DoNotOptimize(real_to_exact_decimal(buf.data(), buf.size(), &r,
                                                   real_text_scientific));
}

// glibc prints the exact digits when asked for all of them.
void print_glibc(benchmark::State &state, double d, int digits) {
  std::vector<char> buf(1024);
  for (auto _ : state) {
    // %e puts one digit before the point, hence digits - 1 after it: 767 digits need a precision
    // of 766. As d has exactly that many digits, nothing is rounded away.
    std::snprintf(buf.data(), buf.size(), "%.*e", digits - 1, d);
    benchmark::DoNotOptimize(buf.data());
  }
}

// Full 160-bit significands, B's exponent DISTANCE below A's.
void arith_ours(benchmark::State &state, tree_code code, int distance) {
  std::mt19937_64 rng(kSeed);
  real_value a, b, r;
  char text[128];
  // The 16 + 16 + 8 random hexadecimal digits fill the significand. The text of b has the same
  // form but ends in p-DISTANCE, so the gap between the exponents is the distance itself.
  std::snprintf(text, sizeof text, "0x1.%016llx%016llx%08xp0",
                static_cast<unsigned long long>(rng()),
                static_cast<unsigned long long>(rng()),
                static_cast<unsigned>(rng()));
  real_from_string(&a, text);
  std::snprintf(text, sizeof text, "0x1.%016llx%016llx%08xp-%d",
                static_cast<unsigned long long>(rng()),
                static_cast<unsigned long long>(rng()),
                static_cast<unsigned>(rng()), distance);
  real_from_string(&b, text);
  for (auto _ : state) {
    real_arithmetic(&r, code, &a, &b);
    benchmark::DoNotOptimize(r);
  }
}

// The growth of the peak resident memory (KiB) while WORK runs once, in a
// child process so that nothing else the program did counts; a child that
// does nothing gives the baseline subtracted.
template <typename F>
long child_peak_growth(F work) {
  // The child sends its figure back through this pipe; -1 stands for a measurement that failed,
  // whether in pipe, in fork or in the read.
  int fds[2];
  if (pipe(fds) != 0)
    return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    work();
    getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is a high-water mark, in KiB on Linux, so the difference shows what WORK added to
    // the peak and not what it still holds at the end.
    const long grown = after.ru_maxrss - before.ru_maxrss;
    if (write(fds[1], &grown, sizeof grown) != sizeof grown)
      _exit(1);
    // _exit skips the exit handlers and the flushing of stdio buffers inherited from the parent,
    // whose pending output would otherwise appear twice.
    _exit(0);
  }
  // The parent's write end must be closed before the read. Otherwise, if the child died without
  // writing, a writer would still be open and the read would wait forever instead of seeing end of
  // file.
  close(fds[1]);
  long grown = -1;
  if (read(fds[0], &grown, sizeof grown) != sizeof grown)
    grown = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return grown;
}

template <typename F>
long peak_kib(F work) {
  // Once here first, so the caches the call builds are not counted.
  work();
  // If WORK raises the peak by 1200 KiB and the empty child by 80, the result is 1120. Both
  // children inherit the warmed caches through fork.
  return child_peak_growth(work) - child_peak_growth([] {});
}

class median_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      const bool median =
          run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // Google Benchmark makes no aggregates for a single repetition, so when the command line
      // asks for one, that run's own time stands in for the median.
      const bool single =
          run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (run.error_occurred || (!median && !single))
        continue;
      // The adjusted time is per iteration in the run's own unit. Dividing by the unit's
      // multiplier gives seconds and the other factor nanoseconds: 2.5 us becomes 2.5 x 1e9 / 1e6
      // = 2500.
      medians[run.run_name.function_name] =
          run.GetAdjustedRealTime() *
          benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
          benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }
  std::map<std::string, double> medians;
};

// Registration and lookup both build their names here, as in parse/ours/1000; a name that differs
// between them finds no median, and its cell prints as a dash.
std::string key(const char *what, const char *who, int n) {
  return std::string(what) + "/" + who + "/" + std::to_string(n);
}

void register_all() {
  for (int n : kParseDigits) {
    const std::string text = digit_text(n);
    benchmark::RegisterBenchmark(key("parse", "ours", n).c_str(), parse_ours,
                                 text);
    benchmark::RegisterBenchmark(key("parse", "strtod", n).c_str(),
                                 parse_strtod, text);
    benchmark::RegisterBenchmark(key("parse", "mpfr", n).c_str(), parse_mpfr,
                                 text);
  }
  for (int n : kHardDigits) {
    const std::string texts[] = {near_halfway_text(n),
                                 subnormal_halfway_text(n)};
    const char *const names[] = {"halfway", "subnormal-halfway"};
    for (int f = 0; f < 2; f++) {
      benchmark::RegisterBenchmark(key(names[f], "ours", n).c_str(), parse_ours,
                                   texts[f]);
      benchmark::RegisterBenchmark(key(names[f], "strtod", n).c_str(),
                                   parse_strtod, texts[f]);
      benchmark::RegisterBenchmark(key(names[f], "mpfr", n).c_str(), parse_mpfr,
                                   texts[f]);
    }
  }
  for (int n : kPrintDigits) {
    const double d = double_with_digits(n);
    benchmark::RegisterBenchmark(key("print", "ours", n).c_str(), print_ours,
                                 d);
    benchmark::RegisterBenchmark(key("print", "glibc", n).c_str(), print_glibc,
                                 d, n);
  }
  const struct {
    const char *name;
    tree_code code;
  } ops[] = {{"add", PLUS_EXPR},
             {"subtract", MINUS_EXPR},
             {"multiply", MULT_EXPR},
             {"divide", RDIV_EXPR}};
  for (const auto &o : ops)
    for (int d : kDistances)
      benchmark::RegisterBenchmark(key(o.name, "ours", d).c_str(), arith_ours,
                                   o.code, d);
}

void print_tables(const std::map<std::string, double> &t) {
  // A benchmark left out, say by a filter on the command line, has no entry; -1 marks it, and cell
  // turns a negative time into a dash.
  auto get = [&](const std::string &k) {
    const auto it = t.find(k);
    return it == t.end() ? -1.0 : it->second;
  };
  auto cell = [](double v) {
    char buf[32];
    if (v < 0)
      return std::string("-");
    std::snprintf(buf, sizeof buf, v < 100 ? "%.1f" : "%.0f", v);
    return std::string(buf);
  };
  std::printf(
      "\n| digits of text | ours (ns) | glibc strtod (ns) | bare "
      "mpfr_strtofr at 160 bits (ns) | ours per digit (ns) |\n"
      "|---:|---:|---:|---:|---:|\n");
  for (int n : kParseDigits) {
    const double ours = get(key("parse", "ours", n));
    std::printf("| %d | %s | %s | %s | %.2f |\n", n, cell(ours).c_str(),
                cell(get(key("parse", "strtod", n))).c_str(),
                cell(get(key("parse", "mpfr", n))).c_str(), ours / n);
  }
  for (const char *family : {"halfway", "subnormal-halfway"}) {
    std::printf(
        "\n| digits of %s text | ours (ns) | glibc strtod (ns) | bare "
        "mpfr_strtofr at 160 bits (ns) | ours / strtod |\n"
        "|---:|---:|---:|---:|---:|\n",
        family);
    for (int n : kHardDigits) {
      const double ours = get(key(family, "ours", n));
      const double strtod = get(key(family, "strtod", n));
      std::printf("| %d | %s | %s | %s | %.2f |\n", n, cell(ours).c_str(),
                  cell(strtod).c_str(),
                  cell(get(key(family, "mpfr", n))).c_str(), ours / strtod);
    }
  }
  std::printf(
      "\n| exact digits of a double | ours (ns) | glibc %%.*e (ns) "
      "|\n|---:|---:|---:|\n");
  for (int n : kPrintDigits)
    std::printf("| %d | %s | %s |\n", n,
                cell(get(key("print", "ours", n))).c_str(),
                cell(get(key("print", "glibc", n))).c_str());
  std::printf(
      "\n| exponent distance | add (ns) | subtract (ns) | multiply "
      "(ns) | divide (ns) |\n|---:|---:|---:|---:|---:|\n");
  for (int d : kDistances)
    std::printf("| %d | %s | %s | %s | %s |\n", d,
                cell(get(key("add", "ours", d))).c_str(),
                cell(get(key("subtract", "ours", d))).c_str(),
                cell(get(key("multiply", "ours", d))).c_str(),
                cell(get(key("divide", "ours", d))).c_str());

  const int largest_parse = kParseDigits[5], largest_print = kPrintDigits[5];
  const std::string text = digit_text(largest_parse);
  const double d = double_with_digits(largest_print);
  const long parse_kib = peak_kib([&] {
    real_value r;
    real_from_string(&r, text.c_str());
  });
  const std::string halfway = near_halfway_text(largest_parse);
  const long halfway_kib = peak_kib([&] {
    real_value r;
    real_from_string(&r, halfway.c_str());
  });
  const long print_kib = peak_kib([&] {
    const real_value r = real_value_from_double(d);
    char buf[1024];
    real_to_exact_decimal(buf, sizeof buf, &r, real_text_scientific);
  });
  // The + 1 counts the terminating null: a million digits, the point and e-150 make 1000006
  // characters, shown as 1000007 bytes.
  std::printf(
      "\n| largest case | input | peak memory grown (KiB) |\n"
      "|---|---:|---:|\n"
      "| parse %d digits | %zu bytes of text | %ld |\n"
      "| parse %d near-halfway digits | %zu bytes of text | %ld |\n"
      "| print %d exact digits | one double | %ld |\n",
      largest_parse, text.size() + 1, parse_kib, largest_parse,
      halfway.size() + 1, halfway_kib, largest_print, print_kib);
  std::printf(
      "\n(Peak memory: the growth of the resident set's maximum while "
      "the one call runs in a child process, less that of a child that "
      "does nothing; the caches were built before.)\n");

  if (const char *path = std::getenv("REAL_BENCH_GROWTH_DATA")) {
    FILE *f = std::fopen(path, "w");
    if (!f)
      return;
    const struct {
      const char *what, *who;
      const int *sizes;
      size_t n;
    } series[] = {
        {"parse", "ours", kParseDigits, 6},
        {"parse", "strtod", kParseDigits, 6},
        {"parse", "mpfr", kParseDigits, 6},
        {"print", "ours", kPrintDigits, 6},
        {"print", "glibc", kPrintDigits, 6},
        {"add", "ours", kDistances, 9},
        {"multiply", "ours", kDistances, 9},
        {"divide", "ours", kDistances, 9},
    };
    for (const auto &s : series) {
      std::fprintf(f, "# %s %s\n", s.what, s.who);
      for (size_t i = 0; i < s.n; i++)
        std::fprintf(f, "%d %.3f\n", s.sizes[i],
                     get(key(s.what, s.who, s.sizes[i])));
      // Two blank lines end a block, which gnuplot takes as the border between data sets. A
      // missing median is written above as -1.000.
      std::fprintf(f, "\n\n");
    }
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char **argv) {
  // The defaults come before the caller's arguments, so a flag given on the command line is parsed
  // later and overrides them.
  std::vector<char *> args = {argv[0]};
  static char reps[] = "--benchmark_repetitions=9";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  static char min_time[] = "--benchmark_min_time=0.05";
  // Mixes the repetitions of different benchmarks, so a passing load on the machine does not fall
  // on all nine repetitions of one row.
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.push_back(reps);
  args.push_back(aggregates);
  args.push_back(min_time);
  args.push_back(interleave);
  for (int i = 1; i < argc; i++)
    args.push_back(argv[i]);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  register_all();
  median_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_tables(reporter.medians);
  benchmark::Shutdown();
  return 0;
}
