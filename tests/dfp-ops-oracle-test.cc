// The decimal IEEE operations (fma, sqrt, remainder, fmod, quantize,
// sameQuantum, logB, scaleB and the minimum and maximum family) against
// Python's decimal module: random cases from tests/data/gen_dfp_ops_cases.py
// (fixed seed) in the contexts of decimal32, decimal64 and decimal128,
// compared by image, so value and cohort, and by the invalid, inexact and
// division-by-zero status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dfp-images.h"
#include "host/options.h"
#include "real/plugin/dfp.h"
#include "real/src/core/kernels.h"
#include "real/src/ops/ops.h"

namespace {

using namespace dfp_images;

constexpr unsigned SEED = 20261225;
constexpr int COUNT = 2000;
const int WIDTHS[] = {32, 64, 128};

// The status word of the generator: x inexact, i invalid, z division by
// zero, "-" for none.
std::string flags_text(unsigned status) {
  std::string f;
  if (status & real::status_inexact)
    f += 'x';
  if (status & real::status_invalid)
    f += 'i';
  if (status & real::status_division_by_zero)
    f += 'z';
  return f.empty() ? "-" : f;
}

std::string status_text(real::status s) {
  return flags_text(((s & real::status_inexact) ? real::status_inexact : 0) |
                    ((s & real::status_invalid) ? real::status_invalid : 0));
}

// Whether the images GOT and WANT agree: bit for bit, or, for a result
// marked "*" (a choice between equal values, which IEEE leaves to the
// implementation), as values of the same sign.
bool same_result(int w, const std::string &got, std::string want) {
  if (want[0] != '*')
    return got == want;
  want.erase(0, 1);
  const real_value g = decode(w, got), x = decode(w, want);
  return do_compare(&g, &x, 2) == 0 && g.sign == x.sign;
}

// The public entry point of the extremum KIND.
void extremum_value(real_value *r, const real_format *fmt, const real_value *x,
                    const real_value *y, op_extremum kind) {
  switch (kind) {
    case op_fmin:
      return real_fmin(r, fmt, x, y);
    case op_fmax:
      return real_fmax(r, fmt, x, y);
    case op_minimum:
      return real_minimum(r, fmt, x, y);
    case op_maximum:
      return real_maximum(r, fmt, x, y);
    case op_minimum_number:
      return real_minimum_number(r, fmt, x, y);
    case op_maximum_number:
      return real_maximum_number(r, fmt, x, y);
  }
}

op_extremum extremum_of(const std::string &op) {
  return op == "min"              ? op_fmin
         : op == "max"            ? op_fmax
         : op == "minimum"        ? op_minimum
         : op == "maximum"        ? op_maximum
         : op == "minimum_number" ? op_minimum_number
                                  : op_maximum_number;
}

// One case; an empty result means it agreed with the oracle.  The value
// comes from the public entry point (real_fma...), the status from the
// decimal module's operation beneath it, which must give the same value.
std::string check_case(const std::string &line) {
  std::istringstream in(line);
  std::string op;
  int w;
  in >> op >> w;
  const real_format *fmt = format_of(w);
  std::string a, b, c, want, flags;
  real_value r, t;
  unsigned status = 0;
  if (op == "fma") {
    in >> a >> b >> c >> want >> flags;
    const real_value x = decode(w, a), y = decode(w, b), z = decode(w, c);
    real_fma(&r, fmt, &x, &y, &z);
    status = decimal_real_fma(&t, fmt, &x, &y, &z);
  } else if (op == "sqrt" || op == "logb") {
    in >> a >> want >> flags;
    const real_value x = decode(w, a);
    if (op == "sqrt") {
      real_sqrt(&r, fmt, &x);
      status = decimal_real_sqrt(&t, fmt, &x);
    } else {
      real_logb(&r, fmt, &x);
      status = decimal_real_logb(&t, fmt, &x);
    }
  } else if (op == "nextup" || op == "nextdown") {
    in >> a >> want;
    const real_value x = decode(w, a);
    if (op == "nextup")
      real_nextup(&r, &x, fmt);
    else
      real_nextdown(&r, &x, fmt);
    return same_result(w, encode(w, r), want) ? "" : "got " + encode(w, r);
  } else if (op == "rem" || op == "fmod") {
    in >> a >> b >> want >> flags;
    const real_value x = decode(w, a), y = decode(w, b);
    if (op == "rem")
      real_remainder(&r, fmt, &x, &y);
    else
      real_fmod(&r, fmt, &x, &y);
    status = decimal_real_remainder(&t, fmt, &x, &y, op == "rem");
  } else if (op == "quantize") {
    in >> a >> b >> want >> flags;
    const real_value x = decode(w, a), y = decode(w, b);
    real_quantize(&r, fmt, &x, &y);
    status = decimal_real_quantize(&t, fmt, &x, &y);
  } else if (op == "scaleb") {
    long n;
    in >> a >> n >> want >> flags;
    const real_value x = decode(w, a);
    real_scalbn(&r, fmt, &x, n);
    status = decimal_real_scalbn(&t, fmt, &x, n);
  } else if (op == "sameq") {
    in >> a >> b >> want;
    const real_value x = decode(w, a), y = decode(w, b);
    const std::string got = real_same_quantum(fmt, &x, &y) ? "1" : "0";
    return got == want ? "" : "got " + got;
  } else {
    in >> a >> b >> want >> flags;
    const real_value x = decode(w, a), y = decode(w, b);
    const op_extremum kind = extremum_of(op);
    extremum_value(&r, fmt, &x, &y, kind);
    const real::status s = op_min_max(&t, &x, &y, kind);
    real_convert_fmt(&t, fmt, &t);
    const std::string got = encode(w, r);
    if (!same_result(w, got, want) || status_text(s) != flags)
      return "got " + got + " " + status_text(s);
    return encode(w, t) == got ? "" : "the kernel gave " + encode(w, t);
  }
  const std::string got = encode(w, r), got_flags = flags_text(status);
  if (!same_result(w, got, want) || got_flags != flags)
    return "got " + got + " " + got_flags;
  if (encode(w, t) != got)
    return "the decimal module gave " + encode(w, t);
  return "";
}

// The cases of all widths, made by three generator processes at once.
const std::map<int, std::vector<std::string>> &cases() {
  static const std::map<int, std::vector<std::string>> all =
      dfp_images::generated_cases("gen_dfp_ops_cases.py", SEED, COUNT,
                                  {std::begin(WIDTHS), std::end(WIDTHS)});
  return all;
}

class DfpOpsOracle : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    global_options.x_flag_decimal_dpd = 0;
    set_word_order_option(false);
  }
};

TEST_P(DfpOpsOracle, AgreesWithPythonDecimal) {
  const int w = GetParam();
  SCOPED_TRACE("generator seed " + std::to_string(SEED));
  auto it = cases().find(w);
  ASSERT_TRUE(it != cases().end()) << "python3 " << REAL_TEST_DATA_DIR
                                   << "/gen_dfp_ops_cases.py did not run";
  std::map<std::string, int> checked, failed;
  for (const std::string &line : it->second) {
    const std::string op = line.substr(0, line.find(' '));
    checked[op]++;
    const std::string err = check_case(line);
    if (!err.empty() && failed[op]++ < 5)
      ADD_FAILURE() << line << " -> " << err;
  }
  const char *ops[] = {"fma",
                       "sqrt",
                       "rem",
                       "fmod",
                       "quantize",
                       "sameq",
                       "logb",
                       "scaleb",
                       "min",
                       "max",
                       "minimum",
                       "maximum",
                       "minimum_number",
                       "maximum_number",
                       "nextup",
                       "nextdown"};
  for (const char *op : ops) {
    EXPECT_EQ(checked[op], COUNT) << op;
    EXPECT_EQ(failed[op], 0) << op << " of " << checked[op];
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, DfpOpsOracle, ::testing::ValuesIn(WIDTHS));

}  // namespace
