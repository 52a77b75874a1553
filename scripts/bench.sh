#!/usr/bin/env bash
# Builds and runs the comparison with LLVM's APFloat, MPFR and glibc, and
# writes docs/benchmarks.md with the table and the machine it ran on.  The
# benchmark needs llvm-14-dev and Google Benchmark; they are installed here
# when missing, so the ordinary build and CI never need them.
# Usage: scripts/bench.sh [extra Google Benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

missing=()
for p in llvm-14-dev libbenchmark-dev; do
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
ninja -C "$build" real-peers-bench real-serve-bench

out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bench/real-peers-bench" --benchmark_color=false "$@" | tee "$out"
serve_out=$(mktemp)
trap 'rm -f "$out" "$serve_out"' EXIT
"$build/bench/real-serve-bench" --benchmark_color=false \
  --benchmark_repetitions=9 --benchmark_report_aggregates_only=true | tee "$serve_out"

cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
cpus=$(nproc)
mpfr_version=$(dpkg-query -W -f='${Version}' libmpfr-dev 2>/dev/null || echo unknown)
llvm_version=$(llvm-config-14 --version 2>/dev/null || echo unknown)
glibc_version=$(ldd --version | head -n 1 | sed 's/.* //')
compiler=$(clang++ --version | head -n 1)

{
  echo "# Benchmarks"
  echo
  echo "The same work on the same inputs through this library, LLVM's APFloat"
  echo "(libLLVM-14, public API), MPFR emulating the format (its precision and"
  echo "exponent range, \`mpfr_check_range\` and \`mpfr_subnormalize\`) and the"
  echo "host (glibc's \`strtod\`/\`strtof128\` and \`snprintf\`/\`strfromf128\`, the"
  echo "CPU's arithmetic and the compiler runtime's soft-float for \`__float128\`).  Written by"
  echo "\`scripts/bench.sh\` from \`bench/peers-bench.cc\`; times are the medians of"
  echo "nine runs of each benchmark, the runs of all benchmarks interleaved in"
  echo "random order, in nanoseconds per operation."
  echo
  echo "## Machine"
  echo
  echo "- Run: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "- CPU: ${cpu} (${cpus} logical CPUs), $(uname -sr)"
  echo "- Compiler: ${compiler}, Release build (-O3)"
  echo "- Peers: LLVM ${llvm_version}, MPFR ${mpfr_version}, glibc ${glibc_version}"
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
  echo "## The explorer's server"
  echo
  echo "\`real serve\` answering one API request for the hardest single values"
  echo "(\`bench/serve-bench.cc\`: \`answer_request\`, which builds the tool's"
  echo "document as an HTTP request does, without the socket); medians of nine"
  echo "runs, in microseconds.  Without a format the request covers every format."
  echo
  sed -n '/^| request |/,$p' "$serve_out"
  echo
  echo "The targets, the profiles behind these figures and what each round of"
  echo "speed work changed are in \`docs/performance-notes.md\`."
} > docs/benchmarks.md
echo "bench: wrote docs/benchmarks.md"
