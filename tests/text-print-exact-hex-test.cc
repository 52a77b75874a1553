// Exact decimal expansions against MPFR, and C-style hexadecimal text
// against the host C library's printf "%a" and strfromf128.
#include <cfloat>
#include <cstdlib>
#include <string>

#include "tests/test-util.h"

#if REAL_TEST_X86_HOST_FLOATS
// glibc's binary128 text functions; the C++ headers do not declare them.
extern "C" __float128 strtof128(const char *, char **);
extern "C" int strfromf128(char *, size_t, const char *, __float128);
#endif

namespace {

using test_util::Mpz;

std::string exact_text(const real_value &v) {
  const size_t n = real_to_exact_decimal(nullptr, 0, &v, real_text_scientific);
  std::string s(n + 1, '\0');
  EXPECT_EQ(real_to_exact_decimal(&s[0], s.size(), &v, real_text_scientific),
            n);
  s.resize(n);
  return s;
}

// The text is exactly V (MPFR reads it without rounding at 200 bits, which
// hold every 160-bit value), its last digit is not a zero, and its digits
// are MPFR's own for that many digits.
void check_exact(const real_value &v, const std::string &where) {
  const std::string text = exact_text(v);
  mpfr_t x, y;
  mpfr_inits2(200, x, y, static_cast<mpfr_ptr>(nullptr));
  test_util::to_mpfr(x, v);
  EXPECT_EQ(mpfr_strtofr(y, text.c_str(), nullptr, 10, MPFR_RNDN), 0)
      << where << ": " << text;
  EXPECT_TRUE(mpfr_equal_p(x, y)) << where << ": " << text;
  const size_t e_pos = text.find('e');
  std::string digits;
  for (size_t i = 0; i < e_pos; i++)
    if (std::isdigit(static_cast<unsigned char>(text[i])))
      digits.push_back(text[i]);
  EXPECT_NE(digits.back(), '0') << where << ": " << text;
  mpfr_exp_t e;
  char *m = mpfr_get_str(nullptr, &e, 10, digits.size(), x, MPFR_RNDN);
  std::string theirs = m[0] == '-' ? m + 1 : m;
  mpfr_free_str(m);
  EXPECT_EQ(digits, theirs) << where;
  EXPECT_EQ(std::stol(text.substr(e_pos + 1)), e - 1) << where;
  mpfr_clears(x, y, static_cast<mpfr_ptr>(nullptr));
}

TEST(ExactDecimal, RandomValuesAgainstMpfr) {
  const uint64_t seed = 7;
  std::mt19937_64 gen(seed);
  std::uniform_int_distribution<int> exp_dist(-17000, 17000);
  for (int i = 0; i < 2000 && !HasFailure(); i++) {
    real_value r = test_util::random_full_normal(gen);
    set_exponent(&r, exp_dist(gen));
    check_exact(r, "seed 7 value " + std::to_string(i));
  }
}

// The double with the longest expansion (767 significant digits), the
// smallest subnormal, and integers with trailing zeros.
TEST(ExactDecimal, Fixtures) {
  real_value r;
  real_from_string(&r, "0x1.fffffffffffffp-1022");
  real_convert(&r, DFmode, &r);
  EXPECT_EQ(exact_text(r).find('e'), 768u);  // 767 digits and a point
  check_exact(r, "largest subnormal double");
  real_from_string(&r, "0x1p-1074");
  check_exact(r, "smallest subnormal double");
  real_from_string(&r, "1000");
  EXPECT_EQ(exact_text(r), "1e+3");
  char buf[8];
  EXPECT_EQ(real_to_exact_decimal(buf, sizeof buf, &r, real_text_positional),
            4u);
  EXPECT_STREQ(buf, "1000");
}

// The first digits are those of the whole expansion, cut, with its
// exponent; at the bottom of real_internal's range (23 million digits) they
// are MPFR's truncated digits.
TEST(ExactDecimal, PrefixIsTheExpansionCut) {
  const uint64_t seed = 11;
  std::mt19937_64 gen(seed);
  std::uniform_int_distribution<int> exp_dist(-3000, 3000);
  for (int i = 0; i < 300 && !HasFailure(); i++) {
    real_value r = test_util::random_full_normal(gen);
    set_exponent(&r, exp_dist(gen));
    const std::string all = exact_text(r);
    const size_t e_pos = all.find('e');
    const size_t sign = all[0] == '-' ? 1 : 0;
    const size_t point = all.find('.') == std::string::npos ? 0 : 1;
    const size_t digits = e_pos - sign - point;
    for (size_t k : {size_t{1}, size_t{2}, size_t{40}, digits, digits + 5}) {
      bool cut;
      char buf[256];
      std::string want = all;
      if (k < digits)
        want = all.substr(0, sign + (k == 1 ? 1 : k + 1)) + all.substr(e_pos);
      if (digits > 200)
        continue;
      real_to_exact_decimal_prefix(buf, sizeof buf, &r, k, &cut);
      EXPECT_EQ(buf, want) << "seed 11 value " << i << " k " << k;
      EXPECT_EQ(cut, k < digits) << "seed 11 value " << i << " k " << k;
    }
  }
  real_value tiny = test_util::random_full_normal(gen);
  tiny.sign = 1;
  set_exponent(&tiny, 3 - (1 << 25));
  char buf[64];
  bool cut;
  real_to_exact_decimal_prefix(buf, sizeof buf, &tiny, 20, &cut);
  EXPECT_TRUE(cut);
  mpfr_t x;
  mpfr_init2(x, 200);
  test_util::to_mpfr(x, tiny);
  mpfr_exp_t e;
  char *m = mpfr_get_str(nullptr, &e, 10, 20, x, MPFR_RNDZ);
  const std::string theirs = std::string("-") + (m + 1)[0] + "." + (m + 2) +
                             "e-" + std::to_string(1 - e);
  mpfr_free_str(m);
  mpfr_clear(x);
  EXPECT_EQ(buf, theirs);
  EXPECT_GT(real_to_exact_decimal(nullptr, 0, &tiny, real_text_scientific),
            10000000u);
}

// C-style hexadecimal of a value the host has, as the host prints it.
std::string c_hex(const real_value &r, const real_format *fmt) {
  char buf[128];
  const size_t n = real_to_c_hexadecimal(buf, sizeof buf, &r, fmt);
  EXPECT_LT(n, sizeof buf);
  return buf;
}

TEST(CHexadecimal, DoublesAgainstPrintf) {
  const uint64_t seed = 11;
  std::mt19937_64 gen(seed);
  for (int i = 0; i < 100000 && !HasFailure(); i++) {
    uint64_t bits = gen();
    if (i % 4 == 0)
      bits &= 0x800fffffffffffffu;  // subnormals and zeros
    const double d = test_util::double_of(bits);
    if (std::isnan(d))
      continue;
    char want[64];
    std::snprintf(want, sizeof want, "%a", d);
    EXPECT_EQ(c_hex(test_util::from_double(d), &ieee_double_format), want)
        << "seed 11 value " << i;
  }
}

// A float goes to printf as a double, so only normal floats print in their
// own form there; subnormals take the double form's exponent of the
// smallest normal.
TEST(CHexadecimal, FloatsAgainstPrintf) {
  const uint64_t seed = 13;
  std::mt19937_64 gen(seed);
  for (int i = 0; i < 100000 && !HasFailure(); i++) {
    const float f = test_util::float_of(static_cast<uint32_t>(gen()));
    if (std::isnan(f) || (f != 0 && std::fabs(f) < FLT_MIN))
      continue;
    char want[64];
    std::snprintf(want, sizeof want, "%a", static_cast<double>(f));
    EXPECT_EQ(c_hex(test_util::from_double(f), &ieee_single_format), want)
        << "seed 13 value " << i;
  }
  real_value r;
  real_from_string(&r, "0x1p-149");
  EXPECT_EQ(c_hex(r, &ieee_single_format), "0x0.000002p-126");
}

#if REAL_TEST_X86_HOST_FLOATS
// glibc prints x87 values with the leading hexadecimal digit holding the
// integer bit and three fraction bits ("0x8p-3" for 1); the same value with
// a leading 1 is the text expected.
std::string leading_one_form(const char *glibc) {
  std::string s = glibc;
  const bool neg = s[0] == '-';
  if (neg)
    s = s.substr(1);
  const size_t p = s.find('p');
  std::string hex = s.substr(2, p - 2);
  const size_t point = hex.find('.');
  long frac_digits = 0;
  if (point != std::string::npos) {
    frac_digits = static_cast<long>(hex.size() - point - 1);
    hex.erase(point, 1);
  }
  long exp = std::stol(s.substr(p + 1));
  Mpz m;
  mpz_set_str(m.v, hex.c_str(), 16);
  if (mpz_sgn(m.v) == 0)
    return neg ? "-0x0p+0" : "0x0p+0";
  // value = m * 2^(exp - 4 * frac_digits); the top bit gives the leading 1.
  const long top = static_cast<long>(mpz_sizeinbase(m.v, 2)) - 1;
  exp += top - 4 * frac_digits;
  mpz_clrbit(m.v, static_cast<mp_bitcnt_t>(top));
  std::string out = neg ? "-0x1" : "0x1";
  if (mpz_sgn(m.v) != 0) {
    const long pad = (4 - top % 4) % 4;
    mpz_mul_2exp(m.v, m.v, static_cast<mp_bitcnt_t>(pad));
    char buf[64];
    gmp_snprintf(buf, sizeof buf, "%0*Zx", static_cast<int>((top + pad) / 4),
                 m.v);
    std::string f = buf;
    f.erase(f.find_last_not_of('0') + 1);
    out += "." + f;
  }
  return out + "p" + (exp < 0 ? "-" : "+") + std::to_string(std::labs(exp));
}

TEST(CHexadecimal, LongDoublesAgainstPrintf) {
  static_assert(LDBL_MANT_DIG == 64, "x87 long double");
  const uint64_t seed = 17;
  std::mt19937_64 gen(seed);
  std::uniform_int_distribution<int> exp_dist(LDBL_MIN_EXP, LDBL_MAX_EXP);
  for (int i = 0; i < 100000 && !HasFailure(); i++) {
    const uint64_t m = gen() | (uint64_t{1} << 63);
    const long double x =
        std::ldexp(static_cast<long double>(m), exp_dist(gen) - 64) *
        ((gen() & 1) ? -1 : 1);
    char want[80];
    std::snprintf(want, sizeof want, "%La", x);
    const real_value r =
        test_util::integer_times_pow2(x < 0, m, std::ilogbl(x) - 63);
    EXPECT_EQ(c_hex(r, &ieee_extended_intel_96_format), leading_one_form(want))
        << "seed 17 value " << i << " " << want;
  }
}

TEST(CHexadecimal, QuadsAgainstStrfromf128) {
  const uint64_t seed = 19;
  std::mt19937_64 gen(seed);
  for (int i = 0; i < 100000 && !HasFailure(); i++) {
    real_value r = test_util::random_full_normal(gen);
    // Over the whole range, subnormals included.
    set_exponent(&r, static_cast<int>(gen() % 33000) - 16600);
    long image[REAL_MAX_IMAGE_WORDS] = {};
    real_to_target_fmt(image, &r, &ieee_quad_format);
    real_value q;
    real_from_target_fmt(&q, image, &ieee_quad_format);
    if (q.cl == rvc_inf)
      continue;
    char text[80];
    real_to_hexadecimal(text, &q, sizeof text, 0, 1);
    const __float128 host = strtof128(text, nullptr);
    char want[80];
    strfromf128(want, sizeof want, "%a", host);
    EXPECT_EQ(c_hex(q, &ieee_quad_format), want) << "seed 19 value " << i;
  }
}

#endif

}  // namespace
