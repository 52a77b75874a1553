// How long the explorer's server takes to answer one request, for the
// hardest single values it can be sent: answer_request builds the tool's
// document exactly as an HTTP request would, without the socket.  Prints a
// Markdown table after the Google Benchmark output.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/serve.h"

namespace {

// One request and its table label. The two pointers are not owned; the cases below point them at
// string literals, which live for the whole run.
struct request_case {
  const char *label;
  const char *path;
  real_tool::request_params params;
};

// Built once, on the first call, so the 60000-digit strings are not made again for each benchmark.
// The position in the list is the benchmark's argument.
const std::vector<request_case> &cases() {
  static const std::vector<request_case> list = {
      {"show 0.1 in all formats, with neighbours",
       "/api/show",
       {{"value", "0.1"}, {"neighbours", "1"}}},
      {"show the smallest quad subnormal, 48 digits, all formats",
       "/api/show",
       {{"value", "0x1p-16494"}, {"digits", "48"}, {"neighbours", "1"}}},
      {"show 1e-4950 (below every format) in all formats",
       "/api/show",
       {{"value", "1e-4950"}, {"neighbours", "1"}}},
      {"show a 60000-digit decimal in quad",
       "/api/show",
       {{"value", "0." + std::string(60000, '3')}, {"format", "ieee_quad"}}},
      {"show a 60000-digit integer in decimal128",
       "/api/show",
       {{"value", std::string(60000, '9')}, {"format", "decimal_quad"}}},
      {"decode the smallest quad subnormal, 48 digits",
       "/api/decode",
       {{"format", "ieee_quad"},
        {"image", "0x00000000000000000000000000000001"},
        {"digits", "48"}}},
      {"eval powi(3, 2147483647) in double",
       "/api/eval",
       {{"expr", "powi(3, 2147483647)"}}},
      {"eval 256-deep nesting in quad",
       "/api/eval",
       {{"expr", std::string(255, '(') + "1/3" + std::string(255, ')')},
        {"format", "ieee_quad"}}},
      {"formats (kept after the first request)", "/api/formats", {}},
  };
  return list;
}

void BM_answer(benchmark::State &state) {
  const request_case &c = cases()[state.range(0)];
  // Keeps the status of the last reply, which is needed after the loop, when the reply itself is
  // gone.
  int status = 0;
  for (auto _ : state) {
    // The reply is created and destroyed within each iteration, so the time covers building the
    // whole body and freeing it.
    const auto reply = real_tool::answer_request("POST", c.path, c.params);
    status = reply.status;
    benchmark::DoNotOptimize(reply.body.data());
  }
  // The suffix is the only way the status reaches print_table, which searches the label for
  // "refused"; a case's own label must therefore not contain that word.
  state.SetLabel(c.label + std::string(status == 200 ? "" : " (refused)"));
}

// The range covers the indices of the nine cases, 0 to 8, and must grow with the list. The unit
// matters too: the table prints the adjusted time under a heading in microseconds.
BENCHMARK(BM_answer)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

// Collects the median time of each case for the table.
class table_reporter : public benchmark::ConsoleReporter {
 public:
  // With repetitions, say 5, the single runs and the other aggregates are passed over and the
  // median alone gives a row; without them there is no aggregate, and the one run is taken. The
  // base class is called first so that the usual console output still appears.
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs)
      if (run.aggregate_name == "median" || run.repetitions <= 1)
        rows_.push_back({run.report_label, run.GetAdjustedRealTime()});
  }
  void print_table() const {
    std::printf("\n| request | HTTP status | time (us) |\n|---|---:|---:|\n");
    for (const auto &row : rows_)
      std::printf(
          "| %s | %s | %.1f |\n", row.first.c_str(),
          row.first.find("refused") == std::string::npos ? "200" : "4xx",
          row.second);
  }

 private:
  // Label and time of each kept run, in the order reported.
  std::vector<std::pair<std::string, double>> rows_;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  table_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The rows are gathered while the benchmarks run, so the table can only be printed after they
  // finish.
  reporter.print_table();
  benchmark::Shutdown();
  return 0;
}
