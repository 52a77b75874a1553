// Shortest round-trip text: the digits of an independent shortest printer
// ({fmt}) for binary32 and binary64; for the other formats, and exhaustively
// for the 16- and 8-bit ones, the text reads back, no text with one digit
// less does, and no other text as short is nearer.
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "real/api.h"
#include "real/plugin/dfp.h"
#include "tests/test-util.h"

namespace {

using test_util::Mpz;

// Large random counts run in full in the default build; the sanitizer build
// runs a tenth of them.
constexpr int COUNT_DIVISOR = test_util::kSanitized ? 10 : 1;

// A decimal number as significant digits and the exponent of the first.
struct decimal_text {
  bool negative = false;
  std::string digits;  // no leading or trailing zeros; "0" for zero
  long first_exp = 0;
  bool operator==(const decimal_text &o) const {
    return negative == o.negative && digits == o.digits &&
           first_exp == o.first_exp;
  }
};

std::ostream &operator<<(std::ostream &os, const decimal_text &d) {
  return os << (d.negative ? "-" : "") << d.digits << " e" << d.first_exp;
}

// Reads "-1.25e+3", "0.001", "1e22" or "123.5" (no words).
decimal_text parse_decimal(const std::string &s) {
  decimal_text d;
  size_t i = 0;
  if (s[i] == '-') {
    d.negative = true;
    i++;
  }
  std::string all;
  long point = -1;
  for (; i < s.size() &&
         (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.');
       i++) {
    if (s[i] == '.')
      point = static_cast<long>(all.size());
    else
      all.push_back(s[i]);
  }
  if (point < 0)
    point = static_cast<long>(all.size());
  long exp = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    exp = std::stol(s.substr(i + 1));
  const size_t lead = all.find_first_not_of('0');
  if (lead == std::string::npos) {
    d.digits = "0";
    return d;
  }
  d.first_exp = exp + point - static_cast<long>(lead) - 1;
  d.digits = all.substr(lead);
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  return d;
}

std::string text_of(const decimal_text &d) {
  std::string s = d.negative ? "-" : "";
  s += d.digits.substr(0, 1);
  if (d.digits.size() > 1)
    s += "." + d.digits.substr(1);
  return s + "e" + std::to_string(d.first_exp);
}

// |D| as the integer Z times 10^(E - len + 1) shifted to the exponent of
// the last digit LAST: Z = digits * 10^(last_of(D) - LAST).
void scaled(mpz_t z, const decimal_text &d, long last) {
  mpz_set_str(z, d.digits.c_str(), 10);
  const long own_last = d.first_exp - static_cast<long>(d.digits.size()) + 1;
  Mpz p;
  mpz_ui_pow_ui(p.v, 10, static_cast<unsigned long>(own_last - last));
  mpz_mul(z, z, p.v);
}

long last_exp(const decimal_text &d) {
  return d.first_exp - static_cast<long>(d.digits.size()) + 1;
}

// -1, 0 or 1 as |A - X| is below, equal to or above |B - X|.
int compare_distance(const decimal_text &a, const decimal_text &b,
                     const decimal_text &x) {
  const long last = std::min({last_exp(a), last_exp(b), last_exp(x)});
  Mpz za, zb, zx;
  scaled(za.v, a, last);
  scaled(zb.v, b, last);
  scaled(zx.v, x, last);
  mpz_sub(za.v, za.v, zx.v);
  mpz_sub(zb.v, zb.v, zx.v);
  return mpz_cmpabs(za.v, zb.v);
}

// The digit string D plus STEP (+1 or -1) in its last place; the result
// keeps the exponent of the last digit.
decimal_text step_last(const decimal_text &d, int step) {
  Mpz z;
  mpz_set_str(z.v, d.digits.c_str(), 10);
  if (step > 0)
    mpz_add_ui(z.v, z.v, 1);
  else
    mpz_sub_ui(z.v, z.v, 1);
  decimal_text r;
  r.negative = d.negative;
  if (mpz_sgn(z.v) == 0) {
    r.digits = "0";
    return r;
  }
  std::string s(mpz_sizeinbase(z.v, 10) + 2, '\0');
  mpz_get_str(&s[0], 10, z.v);
  s.resize(std::strlen(s.c_str()));
  r.first_exp = last_exp(d) + static_cast<long>(s.size()) - 1;
  r.digits = s;
  r.digits.erase(r.digits.find_last_not_of('0') + 1);
  return r;
}

bool same_words(const real_format *fmt, const long *a, const long *b) {
  for (int i = 0; i < real_format_image_words(fmt); i++)
    if (static_cast<uint32_t>(a[i]) != static_cast<uint32_t>(b[i]))
      return false;
  return true;
}

// TEXT read back and rounded to FMT gives IMAGE (for decimal formats: the
// same number).
bool reads_back(const std::string &text, const long *image,
                const real_format *fmt) {
  real_value v;
  if (fmt->b == 10)
    decimal_real_from_string(&v, text.c_str());
  else
    real_from_string(&v, text.c_str());
  long again[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(again, &v, fmt);
  if (fmt->b != 10)
    return same_words(fmt, image, again);
  real_value a, b;
  real_from_target_fmt(&a, image, fmt);
  real_from_target_fmt(&b, again, fmt);
  return real_compare(EQ_EXPR, &a, &b);
}

std::string shortest(const long *image, const real_format *fmt,
                     real_text_form form, bool *exact_only) {
  const size_t n =
      real_image_to_shortest_decimal(nullptr, 0, image, fmt, form, exact_only);
  std::string s(n + 1, '\0');
  EXPECT_EQ(real_image_to_shortest_decimal(&s[0], s.size(), image, fmt, form,
                                           exact_only),
            n);
  s.resize(n);
  return s;
}

std::string exact(const real_value &v) {
  const size_t n = real_to_exact_decimal(nullptr, 0, &v, real_text_scientific);
  std::string s(n + 1, '\0');
  real_to_exact_decimal(&s[0], s.size(), &v, real_text_scientific);
  s.resize(n);
  return s;
}

// The checks of one finite nonzero canonical image; the failure message
// names WHERE (the seed and index, or the image).
void check_image(const long *image, const real_format *fmt,
                 const std::string &where) {
  bool exact_only = true;
  const std::string text =
      shortest(image, fmt, real_text_scientific, &exact_only);
  real_value v;
  real_from_target_fmt(&v, image, fmt);
  if (exact_only) {
    ADD_FAILURE() << where << ": no text reads back";
    return;
  }
  ASSERT_TRUE(reads_back(text, image, fmt)) << where << ": " << text;
  // The value's own entry point gives the same text.
  char from_value[128];
  real_to_shortest_decimal(from_value, sizeof from_value, &v, fmt,
                           real_text_scientific);
  EXPECT_EQ(text, from_value) << where;
  // The positional form is the same number.
  const std::string positional =
      shortest(image, fmt, real_text_positional, &exact_only);
  ASSERT_EQ(parse_decimal(positional), parse_decimal(text))
      << where << ": " << positional << " vs " << text;
  if (fmt->b == 10)
    return;

  const decimal_text d = parse_decimal(text);
  const decimal_text x = parse_decimal(exact(v));
  // No text with one digit less reads back: the nearest ones below and
  // above the value with that many digits.
  if (d.digits.size() > 1) {
    decimal_text below = x;
    below.digits = x.digits.substr(0, d.digits.size() - 1);
    below.first_exp = x.first_exp;
    const decimal_text above = step_last(below, +1);
    EXPECT_FALSE(reads_back(text_of(parse_decimal(text_of(below))), image, fmt))
        << where << ": " << text << " but " << text_of(below);
    EXPECT_FALSE(reads_back(text_of(above), image, fmt))
        << where << ": " << text << " but " << text_of(above);
  }
  // Of the texts as short next to it, none that reads back is nearer (or as
  // near with an even last digit).
  for (int step : {-1, +1}) {
    const decimal_text other = step_last(d, step);
    if (other.digits == "0" || other.digits.size() > d.digits.size() ||
        !reads_back(text_of(other), image, fmt))
      continue;
    const int c = compare_distance(other, d, x);
    EXPECT_TRUE(c > 0 || (c == 0 && (d.digits.back() - '0') % 2 == 0))
        << where << ": " << text << " but " << text_of(other) << " is nearer";
  }
}

// Every finite nonzero canonical image of FMT from the 2^BITS patterns of
// its first word.
void check_exhaustively(const real_format *fmt, int bits) {
  for (uint32_t u = 0; u < (1u << bits); u++) {
    long image[REAL_MAX_IMAGE_WORDS] = {static_cast<long>(u)};
    real_value v;
    real_from_target_fmt(&v, image, fmt);
    long again[REAL_MAX_IMAGE_WORDS] = {};
    real_to_target_fmt(again, &v, fmt);
    if (v.cl != rvc_normal || !same_words(fmt, image, again))
      continue;
    check_image(image, fmt,
                std::string(fmt->name) + " image " + std::to_string(u));
    if (::testing::Test::HasFatalFailure())
      return;
  }
}

TEST(ShortestExhaustive, SixteenBitFormats) {
  check_exhaustively(&ieee_half_format, 16);
  check_exhaustively(&arm_half_format, 16);
}

// Formats the catalogue does not have, described by data only: a bfloat16
// (single's layout, eight bits of precision: the low image bits stay zero)
// and an 8-bit E5M2 (half's layout with three bits), a truncating variant
// of each, and one without subnormals.  The printer must serve them all
// through the descriptor.
real_format narrowed(const real_format &base, int p, bool towards_zero,
                     bool denorm) {
  real_format f = base;
  f.p = p;
  f.pnan = p;
  f.round_towards_zero = towards_zero;
  f.has_denorm = denorm;
  return f;
}

TEST(ShortestExhaustive, FormatsAddedAsData) {
  const real_format formats[] = {
      narrowed(ieee_single_format, 8, false, true),
      narrowed(ieee_single_format, 8, true, true),
      narrowed(ieee_half_format, 3, false, true),
      narrowed(ieee_half_format, 3, false, false),
      narrowed(ieee_half_format, 3, true, true),
  };
  for (const real_format &f : formats) {
    SCOPED_TRACE(std::string("p=") + std::to_string(f.p) +
                 (f.round_towards_zero ? " truncating" : "") +
                 (f.has_denorm ? "" : " no subnormals"));
    // The bfloat16 images are the top 16 bits of single images.
    const bool wide = f.encode == ieee_single_format.encode;
    const int used = wide ? 16 : 8;
    const int shift = wide ? 16 : 8;
    for (uint32_t u = 0; u < (1u << used); u++) {
      long image[REAL_MAX_IMAGE_WORDS] = {static_cast<long>(u << shift)};
      real_value v;
      real_from_target_fmt(&v, image, &f);
      long again[REAL_MAX_IMAGE_WORDS] = {};
      real_to_target_fmt(again, &v, &f);
      if (v.cl != rvc_normal || !same_words(&f, image, again))
        continue;
      check_image(image, &f, "image " + std::to_string(u));
      if (HasFatalFailure())
        return;
    }
  }
}

// Random values of every other format, rounded into it from random
// 160-bit significands over its exponent range (real_internal's range is
// sampled near the middle and at both ends).
TEST(ShortestRandom, EveryFormatReadsBackAndIsMinimal) {
  const int count = 100000 / COUNT_DIVISOR;
  for (int fi = 0; fi < real_format_catalogue_size; fi++) {
    const real_format *fmt = real_format_catalogue[fi];
    if (fmt->p <= 11)
      continue;  // exhaustively above
    const uint64_t seed = 0x5eed0000u + static_cast<uint64_t>(fi);
    std::mt19937_64 gen(seed);
    const long lo = std::max(fmt->emin - fmt->p - 2, -4000);
    const long hi = std::min(fmt->emax, 4000);
    std::uniform_int_distribution<long> exp_dist(lo, hi);
    for (int i = 0; i < count; i++) {
      real_value r = test_util::random_full_normal(gen);
      long e = exp_dist(gen);
      // A few values at the ends of the range; real_internal's, whose
      // exact expansions have millions of digits, are tested apart.
      if (i % 5000 == 0 && fmt->emax < 100000)
        e = (i / 5000) % 2 ? fmt->emax - (i / 10000) % 3
                           : fmt->emin - (i / 10000) % 3;
      set_exponent(&r, static_cast<int>(e));
      if (fmt->b == 10) {
        // A random decimal text of up to 40 digits.
        std::string s = std::to_string(gen() % 100000000000000000ull) + "e" +
                        std::to_string(static_cast<long>(gen() % 800) - 400);
        decimal_real_from_string(&r, s.c_str());
      }
      long image[REAL_MAX_IMAGE_WORDS] = {};
      real_to_target_fmt(image, &r, fmt);
      real_value v;
      real_from_target_fmt(&v, image, fmt);
      if (v.cl != rvc_normal)
        continue;
      check_image(image, fmt,
                  std::string(fmt->name) + " seed " + std::to_string(seed) +
                      " value " + std::to_string(i));
      if (HasFatalFailure())
        return;
    }
  }
}

// The digits {fmt} prints for a double or a float ("{}" is its shortest
// round-trip form).
template <typename T>
decimal_text fmt_shortest(T x) {
  return parse_decimal(fmt::format("{}", x));
}

template <typename T, typename Bits>
void compare_with_fmt(const real_format *fmt, Bits bits, const char *what) {
  T x;
  std::memcpy(&x, &bits, sizeof x);
  if (!std::isfinite(x) || x == 0)
    return;
  // The exact value, written in the format's own word order.
  long image[REAL_MAX_IMAGE_WORDS] = {};
  const real_value exact_value = test_util::from_double(x);
  real_to_target_fmt(image, &exact_value, fmt);
  bool exact_only;
  const std::string ours =
      shortest(image, fmt, real_text_scientific, &exact_only);
  ASSERT_EQ(parse_decimal(ours), fmt_shortest(x))
      << what << " " << fmt::format("{:a}", x) << ": ours " << ours;
}

// Powers of two, the neighbours of powers of ten, the ends of the range and
// of the subnormals, and ones below powers of two.
template <typename T, typename Bits>
std::vector<Bits> boundary_values() {
  std::vector<Bits> out;
  auto add = [&out](T x) {
    for (T y : {x, std::nextafter(x, T(0)), std::nextafter(x, T(INFINITY))}) {
      Bits b;
      std::memcpy(&b, &y, sizeof b);
      out.push_back(b);
    }
  };
  for (int e = std::numeric_limits<T>::min_exponent -
               std::numeric_limits<T>::digits;
       e <= std::numeric_limits<T>::max_exponent; e++)
    add(std::ldexp(T(1), e));
  for (int k = std::numeric_limits<T>::min_exponent10 - 20;
       k <= std::numeric_limits<T>::max_exponent10; k++)
    add(static_cast<T>(std::pow(10.0L, k)));
  add(std::numeric_limits<T>::max());
  add(std::numeric_limits<T>::denorm_min());
  add(std::numeric_limits<T>::min());
  return out;
}

TEST(ShortestOracle, DoublesMatchFmt) {
  for (uint64_t b : boundary_values<double, uint64_t>())
    compare_with_fmt<double>(&ieee_double_format, b, "boundary");
  const uint64_t seed = 20261224;
  std::mt19937_64 gen(seed);
  const int count = 1000000 / COUNT_DIVISOR;
  for (int i = 0; i < count && !HasFatalFailure(); i++)
    compare_with_fmt<double>(
        &ieee_double_format, gen(),
        ("seed 20261224 value " + std::to_string(i)).c_str());
}

TEST(ShortestOracle, FloatsMatchFmt) {
  for (uint32_t b : boundary_values<float, uint32_t>())
    compare_with_fmt<float>(&ieee_single_format, b, "boundary");
  const uint64_t seed = 1224;
  std::mt19937_64 gen(seed);
  const int count = 1000000 / COUNT_DIVISOR;
  for (int i = 0; i < count && !HasFatalFailure(); i++)
    compare_with_fmt<float>(&ieee_single_format, static_cast<uint32_t>(gen()),
                            ("seed 1224 value " + std::to_string(i)).c_str());
}

// Texts and forms, and what is written when the buffer is short.
TEST(ShortestText, FormsAndBuffer) {
  struct {
    const char *in;
    const real_format *fmt;
    const char *scientific, *positional;
  } cases[] = {
      {"0.1", &ieee_double_format, "1e-1", "0.1"},
      {"1e22", &ieee_double_format, "1e+22", "1e+22"},
      {"1e21", &ieee_double_format, "1e+21", "1e+21"},
      {"1e20", &ieee_double_format, "1e+20", "100000000000000000000"},
      {"-123.25", &ieee_double_format, "-1.2325e+2", "-123.25"},
      {"1e-7", &ieee_double_format, "1e-7", "1e-7"},
      {"1.5e-6", &ieee_double_format, "1.5e-6", "0.0000015"},
      {"-0", &ieee_double_format, "-0e+0", "-0"},
      {"-0", &vax_f_format, "0e+0", "0"},
      {"Inf", &ieee_single_format, "+Inf", "+Inf"},
      {"-QNaN", &ieee_double_format, "-QNaN", "-QNaN"},
      {"65504", &ieee_half_format, "6.55e+4", "65500"},
      {"0.1", &ieee_half_format, "1e-1", "0.1"},
      // Saturating formats: every larger value reads back as the largest.
      {"1e99", &vax_f_format, "2e+38", "2e+38"},
      {"1e99", &spu_single_format, "7e+38", "7e+38"},
      // Truncation: the interval lies above the value.
      {"0.1", &spu_single_format, "1e-1", "0.1"},
  };
  for (const auto &c : cases) {
    real_value r;
    real_from_string(&r, c.in);
    char buf[64];
    real_to_shortest_decimal(buf, sizeof buf, &r, c.fmt, real_text_scientific);
    EXPECT_STREQ(buf, c.scientific) << c.in << " " << c.fmt->name;
    real_to_shortest_decimal(buf, sizeof buf, &r, c.fmt, real_text_positional);
    EXPECT_STREQ(buf, c.positional) << c.in << " " << c.fmt->name;
  }
  real_value r;
  real_from_string(&r, "0.1");
  char small[3] = {'x', 'x', 'x'};
  EXPECT_EQ(real_to_shortest_decimal(small, sizeof small, &r,
                                     &ieee_double_format, real_text_scientific),
            4u);
  EXPECT_EQ(small[0], '\0');
  EXPECT_EQ(small[1], 'x');
}

// Decimal formats print their coefficient's digits without trailing zeros;
// the exact form keeps the cohort.
TEST(ShortestText, DecimalCohorts) {
  real_value r;
  real_from_string3(&r, "1.50", DDmode);
  char buf[64];
  real_to_shortest_decimal(buf, sizeof buf, &r, &decimal_double_format,
                           real_text_positional);
  EXPECT_STREQ(buf, "1.5");
  real_to_exact_decimal(buf, sizeof buf, &r, real_text_positional);
  EXPECT_STREQ(buf, "1.50");
  real_to_exact_decimal(buf, sizeof buf, &r, real_text_scientific);
  EXPECT_STREQ(buf, "1.50e+0");
}

// Double-double images that are no split of a 106-bit value print exactly
// and say so; a canonical pair prints its shortest text.
TEST(ShortestText, DoubleDoublePairs) {
  struct {
    uint64_t hi, lo;
    bool exact_only;
  } cases[] = {
      {0x3ff0000000000000u, 0x3c30000000000000u, false},  // 1 + 2^-60
      {0x3ff0000000000000u, 0x3370000000000000u, true},   // 1 + 2^-200: gap
      {0x3ff0000000000000u, 0x3cb8000000000000u, true},   // lo above half ulp
      {0x3ff0000000000000u, 0xbc30000000000000u, false},  // 1 - 2^-60
      {0x7fefffffffffffffu, 0x7c9fffffffffffffu, true},   // hi would overflow
  };
  for (const auto &c : cases) {
    long image[REAL_MAX_IMAGE_WORDS] = {
        static_cast<long>(c.hi >> 32), static_cast<long>(c.hi & 0xffffffffu),
        static_cast<long>(c.lo >> 32), static_cast<long>(c.lo & 0xffffffffu)};
    // The image words follow the double halves' own order.
    long probe[REAL_MAX_IMAGE_WORDS] = {};
    real_value one;
    real_from_string(&one, "1");
    real_to_target_fmt(probe, &one, &ibm_extended_format);
    if (static_cast<uint32_t>(probe[0]) == 0)
      for (int h = 0; h < 4; h += 2)
        std::swap(image[h], image[h + 1]);
    bool exact_only = !c.exact_only;
    const std::string text = shortest(image, &ibm_extended_format,
                                      real_text_scientific, &exact_only);
    EXPECT_EQ(exact_only, c.exact_only) << text;
    real_value v;
    real_from_target_fmt(&v, image, &ibm_extended_format);
    if (c.exact_only)
      EXPECT_EQ(text, exact(v));
    else
      EXPECT_TRUE(reads_back(text, image, &ibm_extended_format)) << text;
  }
}

}  // namespace

namespace {

// real_internal's lowest and highest binades lie past the module reader's
// range, where the text is read again with an unbounded exponent (as the
// context API reads it): short texts read back there too.
TEST(ShortestText, PastTheReadersRange) {
  for (const real_value &r :
       {test_util::normal_value(0, 2 - EXP_LIMIT, 0x80000000u),
        test_util::normal_value(1, -EXP_LIMIT, 0x80000000u),
        test_util::normal_value(0, EXP_LIMIT, 0xffffffffu)}) {
    bool exact_only = true;
    long image[REAL_MAX_IMAGE_WORDS] = {};
    real_to_target_fmt(image, &r, &real_internal_format);
    char text[128];
    const size_t n = real_image_to_shortest_decimal(
        text, sizeof text, image, &real_internal_format, real_text_scientific,
        &exact_only);
    EXPECT_FALSE(exact_only) << text;
    EXPECT_LT(n, 64u) << text;
    real::context ctx;
    real::value v;
    ASSERT_TRUE(real::from_text(ctx, &real_internal_format, text, &v));
    long again[REAL_MAX_IMAGE_WORDS] = {};
    real_to_target_fmt(again, &v.record(), &real_internal_format);
    EXPECT_TRUE(std::equal(image, image + 6, again)) << text;
  }
  // The smallest normal value of TF32 (19 bits): of the two 4-digit texts
  // that read back, the nearer.
  real_value r;
  real_from_string(&r, "0x1p-126");
  char buf[64];
  real_to_shortest_decimal(buf, sizeof buf, &r, &tf32_format,
                           real_text_scientific);
  EXPECT_STREQ(buf, "1.175e-38");
}

// Every image of TF32, a format between 17 and 32 bits: each text reads
// back and is minimal.
TEST(ShortestExhaustive, Tf32) { check_exhaustively(&tf32_format, 19); }

}  // namespace
