// The decimal module against Python's decimal module: random cases from
// tests/data/gen_dfp_cases.py (fixed seed), compared bit for bit.
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dfp-images.h"
#include "host/options.h"
#include "host/system.h"
#include "real/plugin/dfp.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/kernels.h"

namespace {

using namespace dfp_images;

// Runs generated case lines through the decimal arithmetic, comparison, conversion and text
// routines and compares the results as exact text or bit patterns. The cases are generated once
// and kept by width; each parameterized test passes the lines of its width to check_case, where
// the first word of a line picks the routine. Small helpers build and take apart binary values, so
// those results are checked without the module's own binary encoders. Images use the BID encoding
// except for the moment when check_case sets the DPD flag.
constexpr unsigned SEED = 20261222;
constexpr int COUNT = 10000;
const int WIDTHS[] = {32, 64, 128};

// x must not be a NaN, since converting frexp's result to uint64_t would then be undefined. For
// other nonzero finite input f lies in [0.5, 1), so m lies in [2^63, 2^64) and holds the 53 bits
// exactly: 1.0 gives f = 0.5, e = 1 and sig[4] = 0x80000000.
real_value binary_from_double(double x) {
  real_value r;
  std::memset(&r, 0, sizeof r);
  r.sign = std::signbit(x);
  if (x == 0) {
    r.cl = rvc_zero;
  } else if (std::isinf(x)) {
    r.cl = rvc_inf;
  } else {
    int e;
    double f = std::frexp(std::fabs(x), &e);
    uint64_t m = static_cast<uint64_t>(std::ldexp(f, 64));
    r.cl = rvc_normal;
    r.sig[4] = static_cast<uint32_t>(m >> 32);
    r.sig[3] = static_cast<uint32_t>(m);
    set_exponent(&r, e);
  }
  return r;
}

// The binary value rounded to the nearest double by MPFR.
double double_of_binary(const real_value &r) {
  double s = r.sign ? -1.0 : 1.0;
  if (r.cl == rvc_zero)
    return s * 0.0;
  if (r.cl == rvc_inf)
    return s * HUGE_VAL;
  if (r.cl == rvc_nan)
    return NAN;
  mpz_t z;
  mpz_init(z);
  // sig[0] is the least significant word, hence the order -1. The 160-bit m holds the five words
  // exactly, and scaling by 2^(exponent - 160) makes them a fraction times 2^exponent, so the one
  // rounding happens in mpfr_get_d.
  mpz_import(z, 5, -1, sizeof(uint32_t), 0, 0, r.sig);
  mpfr_t m;
  mpfr_init2(m, 160);
  mpfr_set_z(m, z, MPFR_RNDN);
  mpfr_mul_2si(m, m, exponent_of(&r) - 160, MPFR_RNDN);
  double d = mpfr_get_d(m, MPFR_RNDN);
  mpfr_clear(m);
  mpz_clear(z);
  return s * d;
}

std::string double_bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  char s[17];
  std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(u));
  return s;
}

double double_from_bits(const std::string &hex) {
  uint64_t u = std::stoull(hex, nullptr, 16);
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

std::string sig_hex(const real_value &r) {
  std::string s;
  char part[9];
  for (int i = 4; i >= 0; i--) {
    std::snprintf(part, sizeof part, "%08x", r.sig[i]);
    s += part;
  }
  return s;
}

real_value binary_from_sig(const std::string &text, int e) {
  bool neg = text[0] == '-';
  std::string hex = neg ? text.substr(1) : text;
  real_value r;
  std::memset(&r, 0, sizeof r);
  r.cl = rvc_normal;
  r.sign = neg;
  // The text must supply 40 digits, most significant first: digits 0 to 7 go to sig[4], the last
  // eight to sig[0]. They are stored as given, without normalizing.
  for (int i = 0; i < 5; i++)
    r.sig[4 - i] =
        static_cast<uint32_t>(std::stoul(hex.substr(8 * i, 8), nullptr, 16));
  set_exponent(&r, e);
  return r;
}

int code_of(const std::string &op) {
  if (op == "add")
    return PLUS_EXPR;
  if (op == "sub")
    return MINUS_EXPR;
  if (op == "mul")
    return MULT_EXPR;
  // check_case calls this for four names, so what is left here is div.
  return RDIV_EXPR;
}

// One case; an empty result means it agreed with the oracle.
std::string check_case(const std::string &line) {
  std::istringstream in(line);
  std::string op;
  int w;
  in >> op >> w;
  const real_format *fmt = format_of(w);
  if (op == "add" || op == "sub" || op == "mul" || op == "div") {
    std::string a, b, bid, dpd;
    in >> a >> b >> bid >> dpd;
    real_value x = decode(w, a), y = decode(w, b), r;
    decimal_real_arithmetic(&r, static_cast<tree_code>(code_of(op)), &x, &y);
    decimal_round_for_format(fmt, &r);
    std::string got = encode(w, r);
    global_options.x_flag_decimal_dpd = 1;
    std::string got_dpd = encode(w, r);
    // Clearing the flag before the comparison keeps the DPD setting out of later cases when a
    // mismatch returns early.
    global_options.x_flag_decimal_dpd = 0;
    if (got != bid || got_dpd != dpd)
      return "got " + got + " " + got_dpd;
  } else if (op == "cmp") {
    std::string a, b, c;
    in >> a >> b >> c;
    real_value x = decode(w, a), y = decode(w, b);
    // 2 means unordered. It is also passed to do_compare as the result for NaNs, so it cannot be
    // confused with -1, 0 or 1.
    int want = c == "u" ? 2 : std::stoi(c);
    int got = do_compare(&x, &y, 2);
    if (got != want)
      return "got " + std::to_string(got);
  } else if (op == "tod") {
    std::string a, d;
    in >> a >> d;
    real_value x = decode(w, a), b;
    decimal_real_convert(&b, DFmode, &x);
    if (b.decimal)
      return "still decimal";
    std::string got = double_bits(double_of_binary(b));
    if (got != d)
      return "got " + got;
  } else if (op == "fromd") {
    std::string d, want;
    in >> d >> want;
    real_value b = binary_from_double(double_from_bits(d)), r;
    decimal_real_convert(&r, mode_of(w), &b);
    std::string got = encode(w, r);
    if (!r.decimal || got != want)
      return "got " + got;
  } else if (op == "fromb") {
    std::string s, want;
    int e;
    in >> s >> e >> want;
    real_value b = binary_from_sig(s, e), r;
    decimal_real_convert(&r, mode_of(w), &b);
    std::string got = encode(w, r);
    if (got != want)
      return "got " + got;
  } else if (op == "tob") {
    std::string a, s;
    int e;
    in >> a >> s >> e;
    real_value x = decode(w, a), b;
    decimal_real_convert(&b, DFmode, &x);
    // Checks the whole 160-bit significand, where the tod branch looks at the same conversion
    // after rounding to a double.
    std::string got = sig_hex(b);
    if (b.cl != rvc_normal || got != s || exponent_of(&b) != e)
      return "got " + got + " " + std::to_string(exponent_of(&b));
  } else if (op == "tin") {
    std::string want, text;
    in >> want >> text;
    real_value r;
    decimal_real_from_string(&r, text.c_str());
    decimal_real_convert(&r, mode_of(w), &r);
    decimal_round_for_format(fmt, &r);
    std::string got = encode(w, r);
    if (got != want)
      return "got " + got;
  } else if (op == "tout") {
    std::string a, want;
    size_t n;
    int crop;
    in >> a >> n >> crop >> want;
    real_value x = decode(w, a);
    char buf[128];
    decimal_real_to_decimal(buf, &x, sizeof buf, n, crop);
    if (want != buf)
      return std::string("got ") + buf;
  } else {
    return "unknown case";
  }
  return "";
}

// The cases of all widths, made by three generator processes at once.
const std::map<int, std::vector<std::string>> &cases() {
  static const std::map<int, std::vector<std::string>> all =
      dfp_images::generated_cases("gen_dfp_cases.py", SEED, COUNT,
                                  {std::begin(WIDTHS), std::end(WIDTHS)});
  return all;
}

class DfpOracle : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    global_options.x_flag_decimal_dpd = 0;
    set_word_order_option(false);
  }
};

TEST_P(DfpOracle, AgreesWithPythonDecimal) {
  int w = GetParam();
  SCOPED_TRACE("generator seed " + std::to_string(SEED));
  auto it = cases().find(w);
  ASSERT_TRUE(it != cases().end())
      << "python3 " << REAL_TEST_DATA_DIR << "/gen_dfp_cases.py did not run";
  std::map<std::string, int> checked, failed;
  for (const std::string &line : it->second) {
    std::string op = line.substr(0, line.find(' '));
    checked[op]++;
    std::string err = check_case(line);
    // The increment runs for each failing case, but the message appears only while the old count
    // is below 5: the sixth failure is counted silently and still shows in the total below.
    if (!err.empty() && failed[op]++ < 5)
      ADD_FAILURE() << line << " -> " << err;
  }
  const char *ops[] = {"add",   "sub",   "mul", "div", "cmp", "tod",
                       "fromd", "fromb", "tob", "tin", "tout"};
  // The list is fixed rather than taken from the map, so an operation missing from the generated
  // lines is caught: checked[op] is then created as 0 and differs from COUNT.
  for (const char *op : ops) {
    EXPECT_EQ(checked[op], COUNT) << op;
    EXPECT_EQ(failed[op], 0) << op << " of " << checked[op];
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, DfpOracle, ::testing::ValuesIn(WIDTHS));

}  // namespace
