#!/usr/bin/env bash
# Builds and runs the comparison with LLVM's APFloat (14 and 22), MPFR,
# glibc and fast_float, and the measurements of how cost grows, and writes
# docs/benchmarks.md with the tables and the machine it ran on and
# docs/benchmarks-growth.svg with the figure.  The benchmarks need
# llvm-14-dev, llvm-22-dev, Google Benchmark, fast_float and gnuplot; they
# are installed here when missing, so the ordinary build and CI never need
# them.
# Usage: scripts/bench.sh [extra Google Benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

missing=()
for p in llvm-14-dev llvm-22-dev libbenchmark-dev libfast-float-dev gnuplot-nox; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "bench: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DREAL_BUILD_TESTS=OFF -DREAL_BUILD_TOOLS=ON -DREAL_BUILD_BENCHMARKS=ON >/dev/null
ninja -C "$build" _real real-peers-bench real-peers-bench-llvm22 real-growth-bench \
  real-serve-bench real-api-bench real-ops-bench real-math-bench \
  real-dfp-math-bench real-print-bench

out=$(mktemp)
apfloat22=$(mktemp)
growth=$(mktemp)
growth_data=$(mktemp)
serve_out=$(mktemp)
shortest_out=$(mktemp)
json_dir=$(mktemp -d)
trap 'rm -rf "$out" "$apfloat22" "$growth" "$growth_data" "$serve_out" "$shortest_out" "$json_dir"' EXIT
# Every program on one processor, so that no run moves between processors
# in the middle of a ratio.
pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c "$(($(nproc) - 1))")
fi
"${pin[@]}" "$build/bench/real-peers-bench-llvm22" --benchmark_color=false "$@" |
  tee "$apfloat22"
REAL_BENCH_APFLOAT22_MEDIANS=$apfloat22 \
  "${pin[@]}" "$build/bench/real-peers-bench" --benchmark_color=false "$@" | tee "$out"
REAL_BENCH_GROWTH_DATA=$growth_data \
  "${pin[@]}" "$build/bench/real-growth-bench" --benchmark_color=false | tee "$growth"
"${pin[@]}" "$build/bench/real-print-bench" --benchmark_color=false \
  --benchmark_filter='^sets/' | tee "$shortest_out"
"$build/bench/real-serve-bench" --benchmark_color=false \
  --benchmark_repetitions=9 --benchmark_report_aggregates_only=true | tee "$serve_out"

# The context API, the IEEE operations and the math functions: medians of
# nine repetitions each, the repetitions of a program's benchmarks in random
# order (so that a change of load does not fall on one side of a ratio),
# kept as JSON for the tables.
for b in api ops math dfp-math; do
  "${pin[@]}" "$build/bench/real-$b-bench" --benchmark_color=false \
    --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$json_dir/$b.json" --benchmark_out_format=json
done
table() { python3 scripts/bench-table.py "$@"; }

# The figure: time against size on logarithmic axes, one panel each.
gnuplot <<PLOT
set terminal svg size 1200,400 font "sans,11"
set output "docs/benchmarks-growth.svg"
set multiplot layout 1,3
set logscale xy
set grid
set key top left
set ylabel "ns"
set title "parse: digits of text"
plot "$growth_data" index 0 with linespoints title "ours", \
     "" index 1 with linespoints title "glibc strtod", \
     "" index 2 with linespoints title "mpfr_strtofr, 160 bits"
set title "exact print: digits of a double"
plot "$growth_data" index 3 with linespoints title "ours", \
     "" index 4 with linespoints title "glibc %.*e"
set title "arithmetic: exponent distance + 1"
plot "$growth_data" index 5 using (\$1+1):2 with linespoints title "add", \
     "" index 6 using (\$1+1):2 with linespoints title "multiply", \
     "" index 7 using (\$1+1):2 with linespoints title "divide"
unset multiplot
PLOT

cpu=$(lscpu | sed -n 's/^Model name: *//p' | sed -n 1p)
cpus=$(nproc)
mpfr_version=$(dpkg-query -W -f='${Version}' libmpfr-dev 2>/dev/null || echo unknown)
llvm_version=$(llvm-config-14 --version 2>/dev/null || echo unknown)
llvm22_version=$(llvm-config-22 --version 2>/dev/null || echo unknown)
fast_float_version=$(dpkg-query -W -f='${Version}' libfast-float-dev 2>/dev/null || echo unknown)
glibc_version=$(ldd --version | sed -n '1s/.* //p')
compiler=$(clang++ --version | sed -n 1p)

{
  echo "# Benchmarks"
  echo
  echo "The same work on the same inputs through this library, LLVM's APFloat"
  echo "(libLLVM-14 and libLLVM-22, public API), MPFR emulating the format (its precision and"
  echo "exponent range, \`mpfr_check_range\` and \`mpfr_subnormalize\`) and the"
  echo "host (glibc's \`strtod\`/\`strtof128\` and \`snprintf\`/\`strfromf128\`, the"
  echo "CPU's arithmetic and the compiler runtime's soft-float for \`__float128\`),"
  echo "and for double parsing fast_float.  Written by"
  echo "\`scripts/bench.sh\` from \`bench/peers-bench.cc\`; times are the medians of"
  echo "21 runs of each benchmark, the runs of all benchmarks interleaved in"
  echo "random order, in nanoseconds per operation.  Each program but the"
  echo "server's runs on one processor (\`taskset\`), so that no run moves"
  echo "between processors."
  echo
  echo "## Machine"
  echo
  echo "- Run: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "- CPU: ${cpu} (${cpus} logical CPUs), $(uname -sr)"
  echo "- Compiler: ${compiler}, Release build (-O3)"
  echo "- Peers: LLVM ${llvm_version} and ${llvm22_version}, MPFR ${mpfr_version}, glibc ${glibc_version}, fast_float ${fast_float_version}"
  echo
  echo "## Work and inputs"
  echo
  echo "4096 fixed-seed operands per format: normals across the whole exponent"
  echo "range, subnormals, ordinary magnitudes, and for half the pairs a second"
  echo "operand within 60 (quad: 120) binades of the first.  Parsing reads"
  echo "round-trip strings (\`%.17g\`, \`%.25e\`; for quad also \`%.36g\`), short"
  echo "decimals and strings of 30 to 60 digits with exponents up to 300."
  echo
  echo "- parse: text to image (\`real_from_string3\` + \`real_to_target\`; quad"
  echo "  \`real_from_string\` + \`real_to_target_fmt\`).  APFloat"
  echo "  \`convertFromString\`; MPFR \`mpfr_strtofr\` at the format's precision."
  echo "- add, multiply, divide: two images in, \`real_arithmetic\`, \`real_convert\`,"
  echo "  image out (quad, which has no machine mode here: \`real_to_target_fmt\`,"
  echo "  which rounds as well).  The peers start from the same bit patterns."
  echo "- convert: double image to single image (quad: quad to double)."
  echo "- print: image to 17 significant digits (\`real_to_decimal\`; quad 36)."
  echo "  APFloat \`toString(str, 17, 0)\`, MPFR \`mpfr_get_str\`, glibc \`%.16e\`."
  echo "- print 48 (the slowest values to print): real_internal values with full"
  echo "  significands to 48 digits (\`real_to_decimal\`), at the two ends of the"
  echo "  exponent range, where the digits come from 256-bit scaling, and at any"
  echo "  exponent, where the long division uses the largest powers of ten."
  echo "  MPFR \`mpfr_get_str\` with 48 digits on the same values."
  echo
  echo "Before timing, the program checks that this library's parse, add,"
  echo "multiply and divide results on all inputs equal the host's bit for bit,"
  echo "so every column does the same work."
  echo
  echo "## Results"
  echo
  sed -n '/^| format | operation/,$p' "$out"
  echo
  echo "The APFloat 22 column comes from a second build of the program against"
  echo "libLLVM-22, run just before the others (two LLVMs cannot share one"
  echo "process).  That program also runs this library's benchmarks, interleaved"
  echo "with APFloat 22's, and the ours / APFloat 22 ratio is taken from those"
  echo "runs, so both ratios compare times of the same process.  Parsing by"
  echo "class: 4096 further strings from the same generator, split by their"
  echo "significant digits.  The named data sets: 4096 strings each of the"
  echo "everyday constants (0.1, 1e-5, 100, 0.5, 1, 2, 10, 0.01, 3.14159265358979,"
  echo "1e10...), random integers below 2^53, powers of ten 1e-300 to 1e299, odd"
  echo "integers below 4096 over 2^0 to 2^19 written exactly, and near-halfway"
  echo "text (a random double's midpoint written out in full, then 20 to 900"
  echo "zeros and a last 1)."
  echo
  echo "## How cost grows"
  echo
  echo "From \`bench/growth-bench.cc\`: medians of nine runs, interleaved."
  echo "Parsing reads random text of n digits (d.ddd...e-150) into a"
  echo "real_internal record, and two near-halfway families: 2^53 + 1 (halfway"
  echo "between two doubles) then zeros and a last 1, and 2^-1075 (halfway"
  echo "between zero and the least subnormal) written out in full then zeros"
  echo "and a last 1 (below 752 digits: its first n - 1 digits and a 9);"
  echo "exact printing writes every digit of a double whose exact value has n"
  echo "significant digits; the arithmetic works on real_internal records with"
  echo "full significands, the second operand's exponent the given distance"
  echo "below the first's."
  echo
  echo "![time against size](benchmarks-growth.svg)"
  sed -n '/^| digits of text/,$p' "$growth"
  echo
  echo "## Shortest text"
  echo
  echo "From \`bench/print-bench.cc\`: \`real_to_shortest_decimal\` and {fmt}'s"
  echo "\`format_to(buf, \"{}\", x)\` on 1024 values of each data set (random"
  echo "finite bits; the everyday constants 1, 2, 10, 100, 0.5, 0.1, 0.01, 1e-5"
  echo "and others; random integers; powers of ten from 1e-30 to 1e29; odd"
  echo "integers below 4096 over powers of two up to 2^19; subnormals), the"
  echo "float rows those values rounded to float; medians of nine runs,"
  echo "interleaved, in nanoseconds."
  echo
  sed -n '/^| shortest text |/,$p' "$shortest_out"
  echo
  echo "## The explorer's server"
  echo
  echo "\`real serve\` answering one API request for the hardest single values"
  echo "(\`bench/serve-bench.cc\`: \`answer_request\`, which builds the tool's"
  echo "document as an HTTP request does, without the socket); medians of nine"
  echo "runs, in microseconds.  Without a format the request covers every format."
  echo
  sed -n '/^| request |/,$p' "$serve_out"
  echo
  echo "## The context API"
  echo
  echo "\`bench/api-bench.cc\`: random binary64 values (records, no images),"
  echo "one operation through \`real/api.h\` in the given direction, beside the"
  echo "same work through the functions of \`real/real.h\`, which round to"
  echo "nearest, ties to even (\`real_arithmetic\` then \`real_convert_fmt\`;"
  echo "\`real_convert_fmt\`, \`real_fma\`, \`real_sqrt\`); medians of nine"
  echo "repetitions, interleaved in random order, in nanoseconds, and the ratio"
  echo "of the fastest repetitions beside that of the medians: other work on a"
  echo "shared machine only adds time, so the fastest is the steadier figure."
  echo
  table "$json_dir/api.json" \
    "operation|context API|real.h|ratio of medians|ratio of fastest" \
    "add, ties to even=BM_ApiAdd/0_median:BM_SpecifiedAdd_median" \
    "add, upward=BM_ApiAdd/3_median:BM_SpecifiedAdd_median" \
    "multiply, ties to even=BM_ApiMultiply/0_median:BM_SpecifiedMultiply_median" \
    "multiply, upward=BM_ApiMultiply/3_median:BM_SpecifiedMultiply_median" \
    "convert, ties to even=BM_ApiConvert/0_median:BM_SpecifiedConvert_median" \
    "convert, upward=BM_ApiConvert/3_median:BM_SpecifiedConvert_median" \
    "fma, ties to even=BM_ApiFma/0_median:BM_SpecifiedFma_median" \
    "fma, upward=BM_ApiFma/3_median:BM_SpecifiedFma_median" \
    "sqrt, ties to even=BM_ApiSqrt/0_median:BM_SpecifiedSqrt_median" \
    "sqrt, upward=BM_ApiSqrt/3_median:BM_SpecifiedSqrt_median"
  echo
  echo "\`bench/ops-bench.cc\`: fused multiply-add and square root of binary64"
  echo "images beside multiplication, in nanoseconds."
  echo
  table "$json_dir/ops.json" "operation|time|multiply|ratio" \
    "multiply=BM_double_multiply_median" \
    "fma=BM_double_fma_median:BM_double_multiply_median" \
    "sqrt=BM_double_sqrt_median:BM_double_multiply_median"
  echo
  echo "## Math functions"
  echo
  echo "\`bench/math-bench.cc\`: binary64, ties to even, through \`real/math.h\`"
  echo "(images in and out) beside MPFR's own call at 53 bits on ready operands;"
  echo "\`bench/dfp-math-bench.cc\`: decimal64 beside Intel's library's own"
  echo "functions, which are not correctly rounded.  Medians, in nanoseconds."
  echo
  table "$json_dir/math.json" "function|real|MPFR, 53 bits|ratio" \
    "exp=BM_ApiExp_median:BM_MpfrExp_median" \
    "sin=BM_ApiSin_median:BM_MpfrSin_median" \
    "pow=BM_ApiPow_median:BM_MpfrPow_median"
  echo
  echo "The fast path (\`docs/math.md\`) beside glibc's libm, which is not"
  echo "correctly rounded, on the same operands: exp, exp2, exp10, expm1, sinh,"
  echo "cosh and tanh on [-20, 20], the logarithms with a uniform exponent over"
  echo "the format's range, sin, cos and tan on [-10, 10], pow of [0.5, 2] to"
  echo "[-40, 40]."
  echo "Targets: binary64 at most 2x glibc, binary32 at most 1.5x, the directed"
  echo "modes within 1.5x of ties to even."
  echo
  fast_rows() {
    local suffix=$1 peer=$2
    for f in exp exp2 exp10 expm1 log log2 log10 log1p sinh cosh tanh sin cos tan pow; do
      echo "$f=BM_Api${f}${suffix}_median:BM_${peer}${f}${suffix/Upward/}_median"
    done
  }
  table "$json_dir/math.json" "binary64|real|glibc|ratio" $(fast_rows Double Glibc)
  echo
  table "$json_dir/math.json" "binary32|real|glibc (float)|ratio" $(fast_rows Single Glibc)
  echo
  upward_rows() {
    for f in exp exp2 exp10 expm1 log log2 log10 log1p sinh cosh tanh sin cos tan pow; do
      echo "$f, binary64=BM_Api${f}DoubleUpward_median:BM_Api${f}Double_median"
      echo "$f, binary32=BM_Api${f}SingleUpward_median:BM_Api${f}Single_median"
    done
  }
  table "$json_dir/math.json" "upward|real|ties to even|ratio" $(upward_rows)
  echo
  echo "Fallbacks to MPFR on random arguments (\`tests/math-fast-test\`, uniform"
  echo "in value and in exponent; exact results and results beyond the"
  echo "format's range not counted):"
  echo
  echo "| format | function | fallbacks | arguments |"
  echo "|---|---|---:|---:|"
  REAL_MATH_FAST_COUNT=1000000 "$build/tests/math-fast-test" \
    --gtest_filter='*Records*:*Pow*' |
    sed -n 's/^\([a-z0-9]*\) \([a-z0-9]*\): \([0-9]*\) fallbacks in \([0-9]*\)$/| \1 | \2 | \3 | \4 |/p'
  echo
  table "$json_dir/dfp-math.json" "function|real, decimal64|Intel, decimal64|ratio" \
    "exp=BM_ours_exp_median:BM_intel_exp_median" \
    "log=BM_ours_log_median:BM_intel_log_median" \
    "pow=BM_ours_pow_median:BM_intel_pow_median"
  echo
  echo "## The Python package"
  echo
  echo "\`bench/python-bench.py\`: the package's arrays beside numpy's own"
  echo "conversion on the same array, in one run, with Debian's python3 and numpy."
  echo
  PYTHONPATH="$build/python" /usr/bin/python3 bench/python-bench.py
  echo
  echo "The targets, the profiles behind these figures and what each round of"
  echo "speed work changed are in \`docs/performance-notes.md\`."
} > docs/benchmarks.md
echo "bench: wrote docs/benchmarks.md"
