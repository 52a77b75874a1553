// Neighbours, spacing and extremes of every format against independent
// oracles: the host's nextafter family for single, double, x87 and quad;
// MPFR, rounding x plus or minus a hair outward to the format's precision
// and exponent range (with subnormalization where the format has
// subnormals), for every binary format; Python's decimal module (data made
// by data/gen_decimal_neighbours.py) for the decimal formats.  Seeds are
// fixed and printed on failure.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "test-util.h"

#if REAL_TEST_X86_HOST_FLOATS
// Checks the successor, the predecessor, the unit in the last place and the extreme values that
// the library computes for its formats. For binary formats, inputs are first forced onto the
// format's grid, then each is stepped by the library and by an MPFR model, and the two results are
// compared by value and sign. The host tests compare target images as hex text instead, so both
// sides must pass through the same encoder. The decimal tests parse expected strings into records
// and compare those. Random inputs come from one generator per test, so a failing case is
// reproduced only by the same sequence of draws.
extern "C" __float128 nextafterf128(__float128, __float128);
#endif

namespace {

using test_util::binary_formats;
using test_util::describe;
using test_util::to_mpfr;

// An mpfr_t of precision PREC that clears itself.
struct Mpfr {
  // The object owns the limbs behind v, so pass v itself around; a member-wise copy of the struct
  // would clear the same limbs twice.
  mpfr_t v;
  explicit Mpfr(mpfr_prec_t prec) { mpfr_init2(v, prec); }
  ~Mpfr() { mpfr_clear(v); }
};

// The image of R in FMT, as text.
std::string image(const real_format *fmt, const real_value &r) {
  long buf[REAL_MAX_IMAGE_WORDS];
  real_to_target_fmt(buf, &r, fmt);
  // Only the words that belong to the format are printed, so images of equal values in one format
  // compare equal as strings.
  return test_util::hex_words(buf, real_format_image_words(fmt));
}

// The value of the host's little-endian image of N bytes at P in FMT.
real_value host_value(const void *p, int n, const real_format *fmt) {
  // Zero filling matters for a 10-byte x87 value: the words above its last byte are still read
  // below and must not hold stray bits. N may be at most 16.
  unsigned char bytes[16] = {};
  std::memcpy(bytes, p, n);
  const int words = real_format_image_words(fmt);
  uint32_t number[REAL_MAX_IMAGE_WORDS] = {};
  // The host stores the least significant word first, while number wants the most significant
  // first. With four words, bytes 0 to 3 go to number[3] and bytes 12 to 15 to number[0].
  for (int k = 0; k < words; k++)
    std::memcpy(&number[words - 1 - k], bytes + 4 * k, 4);
  long buf[REAL_MAX_IMAGE_WORDS];
  real_image_from_number(fmt, number, buf);
  real_value v;
  real_from_target_fmt(&v, buf, fmt);
  return v;
}

// The value X (a value of FMT, not a NaN) moved to the next value of FMT
// upward or downward, by MPFR.
void oracle_next(mpfr_t out, const real_value &x, const real_format *fmt,
                 bool up) {
  const int p = fmt->p;
  // Eight extra bits hold x exactly and make one MPFR step far smaller than the format's own
  // spacing, so that outward rounding lands on the neighbour. With p = 24 and x = 1, y becomes 1 +
  // 2^-31, which rounds up to 1 + 2^-23.
  Mpfr y(p + 8);
  to_mpfr(y.v, x);
  if (up)
    mpfr_nextabove(y.v);
  else
    mpfr_nextbelow(y.v);

  // The exponent range is MPFR's shared state, so it is saved here and put back below. It is
  // narrowed only after the step, which lets a step from zero give a tiny nonzero y that then
  // rounds up to the format's least value.
  const mpfr_exp_t saved_emin = mpfr_get_emin(), saved_emax = mpfr_get_emax();
  const mpfr_rnd_t rnd = up ? MPFR_RNDU : MPFR_RNDD;
  // The ternary value t tells the later calls which way this rounding went; without it
  // mpfr_subnormalize could round twice.
  int t = mpfr_set(out, y.v, rnd);
  // MPFR significands lie in [1/2, 1), so the least subnormal has exponent emin - p + 1: emin =
  // -1021 and p = 53 give -1073, the exponent of 2^-1074.
  mpfr_set_emin(fmt->has_denorm ? fmt->emin - p + 1 : fmt->emin);
  mpfr_set_emax(fmt->emax);
  t = mpfr_check_range(out, t, rnd);
  if (fmt->has_denorm)
    mpfr_subnormalize(out, t, rnd);
  mpfr_set_emin(saved_emin);
  mpfr_set_emax(saved_emax);

  // The double-double grid ends below the 106-bit one; formats without
  // infinities end at their largest value.
  Mpfr max(p);
  test_util::largest_finite(max.v, fmt);
  if (mpfr_regular_p(out) && mpfr_cmpabs(out, max.v) > 0) {
    // Past the largest value, a step away from zero overflows to infinity, while a step toward
    // zero, such as nextdown from +Inf, stops at the largest value.
    if ((mpfr_sgn(out) > 0) == up)
      mpfr_set_inf(out, mpfr_sgn(out));
    else
      mpfr_copysign(out, max.v, out, MPFR_RNDN);
  }
  if (mpfr_inf_p(out) && !fmt->has_inf)
    mpfr_copysign(out, max.v, out, MPFR_RNDN);
  // A step up from the least negative value rounds to -0, which a format without signed zeros
  // holds as +0.
  if (mpfr_zero_p(out) && !fmt->has_signed_zero)
    mpfr_setsign(out, out, 0, MPFR_RNDN);
  // E8M0 has no zero and no sign: it stops at its least value.
  if (!fmt->has_zero && (mpfr_zero_p(out) || mpfr_sgn(out) < 0))
    mpfr_set_ui_2exp(out, 1, fmt->emin - 1, MPFR_RNDN);
}

// Compares exactly, with no tolerance. mpfr_equal_p takes +0 and -0 as equal, hence the separate
// sign test, and a NaN result matches nothing.
bool same_value(const real_value &r, mpfr_t want) {
  if (r.cl == rvc_nan)
    return false;
  Mpfr got(SIG_TOTAL_BITS);
  to_mpfr(got.v, r);
  return mpfr_equal_p(got.v, want) && mpfr_signbit(got.v) == mpfr_signbit(want);
}

std::string text(mpfr_t m) {
  char buf[200];
  mpfr_snprintf(buf, sizeof buf, "%Ra", m);
  return buf;
}

// Values of FMT worth stepping from: the extremes, powers of two around the
// subnormal boundary and one, and random images.
std::vector<real_value> binary_inputs(const real_format *fmt,
                                      std::mt19937_64 &gen) {
  std::vector<real_value> v;
  real_value t;
  real_max_finite(&t, 0, fmt);
  v.push_back(t);
  real_min_normal(&t, fmt);
  v.push_back(t);
  // The call returns false when the format has no subnormals, and t is then not added.
  if (real_min_subnormal(&t, fmt))
    v.push_back(t);
  real_epsilon(&t, fmt);
  v.push_back(t);
  // Each entry is 2^(e-1), so e = 1 gives 1.0 and e = emin the least normal. The spacing changes
  // at powers of two, which makes the steps up and down differ in size.
  for (int e : {fmt->emin - 1, fmt->emin, fmt->emin + 1, 0, 1, 2, fmt->emax})
    v.push_back(test_util::integer_times_pow2(0, 1, e - 1));
  v.push_back(test_util::zero_value(0));
  v.push_back(test_util::inf_value(0));
  for (int i = 0; i < 400; i++) {
    if (fmt == &real_internal_format) {
      t = test_util::random_full_normal(gen);
      // The remainder runs from 0 to 2 * EXP_LIMIT, so the exponent covers -EXP_LIMIT to
      // EXP_LIMIT, both ends included.
      set_exponent(&t,
                   static_cast<int>(gen() % (2 * EXP_LIMIT + 1)) - EXP_LIMIT);
    } else {
      long raw[REAL_MAX_IMAGE_WORDS];
      // Each long carries 32 image bits, whatever the width of long on the host.
      for (long &w : raw)
        w = static_cast<uint32_t>(gen());
      fmt->decode(fmt, &t, raw);
      if (t.cl == rvc_nan)
        continue;
    }
    v.push_back(t);
  }
  // Both signs, each as a value of the format.
  const size_t n = v.size();
  // The bound n is taken before the loop because v grows inside it; testing v.size() here would
  // never end.
  for (size_t i = 0; i < n; i++)
    v.push_back(real_value_negate(&v[i]));
  // Encoding and decoding replaces inputs the format cannot hold, such as a power of two below its
  // range. oracle_next relies on x being a value of the format.
  for (real_value &x : v) {
    long buf[REAL_MAX_IMAGE_WORDS];
    real_to_target_fmt(buf, &x, fmt);
    real_from_target_fmt(&x, buf, fmt);
  }
  // An infinity or a negative value is the NaN of some formats (FNUZ, E8M0).
  std::vector<real_value> values;
  for (const real_value &x : v)
    if (x.cl != rvc_nan)
      values.push_back(x);
  return values;
}

TEST(Neighbours, BinaryFormatsAgainstMpfr) {
  const uint64_t seed = 19006;
  // One generator serves all formats in turn, so adding or reordering formats changes the random
  // inputs of those that follow.
  std::mt19937_64 gen(seed);
  for (const real_format *fmt : binary_formats())
    for (const real_value &x : binary_inputs(fmt, gen)) {
      for (bool up : {true, false}) {
        Mpfr want(fmt->p);
        oracle_next(want.v, x, fmt, up);
        real_value r;
        if (up)
          real_nextup(&r, &x, fmt);
        else
          real_nextdown(&r, &x, fmt);
        ASSERT_TRUE(same_value(r, want.v))
            << fmt->name << (up ? " nextup " : " nextdown ") << image(fmt, x)
            << " gave " << describe(r) << " want " << text(want.v) << " seed "
            << seed;
      }
      // The spacing above |x|, on a grid without an end.
      if (x.cl == rvc_inf)
        continue;
      Mpfr want(fmt->p), above(fmt->p);
      const real_value a = real_value_abs(&x);
      // The copy has one more binade, so the largest finite value gets a finite successor. With
      // emax = 128 and p = 24 that value is 2^128 - 2^104, its successor 2^128 and the spacing
      // 2^104.
      real_format unbounded = *fmt;
      unbounded.emax = fmt->emax + 1;
      unbounded.has_inf = true;
      oracle_next(above.v, a, &unbounded, true);
      // Without subnormals the next value above zero is the least normal, 2^(emin-1), but the
      // expected unit at zero is the spacing just above that value, 2^(emin-p).
      if (a.cl == rvc_zero && !fmt->has_denorm)
        mpfr_set_ui_2exp(above.v, 1, fmt->emin - fmt->p, MPFR_RNDN);
      Mpfr ax(SIG_TOTAL_BITS);
      to_mpfr(ax.v, a);
      // Neighbours on the grid differ by a power of two, so this difference fits in p bits and is
      // not rounded.
      mpfr_sub(want.v, above.v, ax.v, MPFR_RNDN);
      // A spacing too small for a record is expected as +0; the positive sign counts, since
      // same_value compares sign bits.
      if (fmt->emin - fmt->p < -EXP_LIMIT && mpfr_get_exp(want.v) < -EXP_LIMIT)
        mpfr_set_zero(want.v, 1);  // below the record's range
      real_value r;
      real_ulp(&r, &x, fmt);
      ASSERT_TRUE(same_value(r, want.v))
          << fmt->name << " ulp " << image(fmt, x) << " gave " << describe(r)
          << " want " << text(want.v) << " seed " << seed;
    }
}

// The host's own formats, by bits: nextafter toward the infinities.
TEST(Neighbours, HostFormatsAgainstNextafter) {
  const uint64_t seed = 19007;
  std::mt19937_64 gen(seed);
  for (int i = 0; i < 20000; i++) {
    const uint64_t bits = gen();
    const bool up = (gen() & 1) != 0;
    // The lambda captures up by reference, so one helper serves every format in this iteration
    // with the direction drawn above.
    auto step = [&](const real_format *fmt, const real_value &x) {
      real_value r;
      if (up)
        real_nextup(&r, &x, fmt);
      else
        real_nextdown(&r, &x, fmt);
      return image(fmt, r);
    };

    const float f = test_util::float_of(static_cast<uint32_t>(bits));
    const double d = test_util::double_of(bits);
    // A NaN differs from itself, so this skips NaN patterns. The float uses the low 32 bits of the
    // draw, the double all 64.
    if (f == f) {
      const float want = nextafterf(f, up ? INFINITY : -INFINITY);
      const real_value x = test_util::from_double(f);
      ASSERT_EQ(step(&ieee_single_format, x),
                image(&ieee_single_format, test_util::from_double(want)))
          << f << " up " << up << " seed " << seed;
    }
    // This ends the whole iteration, because the wider values below are derived from d.
    if (d != d)
      continue;
    const real_value x = test_util::from_double(d);
    ASSERT_EQ(step(&ieee_double_format, x),
              image(&ieee_double_format, test_util::from_double(nextafter(
                                             d, up ? INFINITY : -INFINITY))))
        << d << " up " << up << " seed " << seed;

#if REAL_TEST_X86_HOST_FLOATS
    // Wider values: the double times 1 + 2^-60, and scaled into the
    // subnormal range of the wide formats now and then.
    long double ld = d * (1.0L + 0x1p-60L);
    // The least normal of both wide formats is 2^-16382, so a double near 2^-400 becomes about
    // 2^-16400, a subnormal. Much smaller doubles underflow to zero, which is also a valid input.
    if (i % 5 == 0)
      ld = std::ldexp(ld, -16000);
    // The factor 1 + 2^-100 fills bits below the 64 of the x87 significand, so that q is not
    // merely a widened long double.
    const __float128 q =
        static_cast<__float128>(ld) * (1 + static_cast<__float128>(0x1p-100));
    const long double want_ld = nextafterl(ld, up ? INFINITY : -INFINITY);
    const __float128 want_q =
        nextafterf128(q, static_cast<__float128>(up ? INFINITY : -INFINITY));
    // An x87 value occupies 10 bytes of its larger storage; the rest is padding with unspecified
    // content and is not copied.
    const real_value xl = host_value(&ld, 10, &ieee_extended_intel_128_format);
    const real_value xq = host_value(&q, 16, &ieee_quad_format);
    ASSERT_EQ(step(&ieee_extended_intel_128_format, xl),
              image(&ieee_extended_intel_128_format,
                    host_value(&want_ld, 10, &ieee_extended_intel_128_format)))
        << static_cast<double>(ld) << " up " << up << " seed " << seed;
    ASSERT_EQ(
        step(&ieee_quad_format, xq),
        image(&ieee_quad_format, host_value(&want_q, 16, &ieee_quad_format)))
        << static_cast<double>(q) << " up " << up << " seed " << seed;
#endif
  }
}

TEST(Neighbours, NansStayNansAndTurnQuiet) {
  for (const real_format *fmt :
       {&ieee_double_format, &ibm_extended_format, &decimal_double_format,
        &real_internal_format}) {
    real_value snan, r;
    // The mode must suit the radix of the format, so the decimal format takes its NaN from DDmode
    // and the others from DFmode.
    real_nan(&snan, "0x12", 0, fmt->b == 10 ? DDmode : DFmode);
    for (auto fn : {real_nextup, real_nextdown, real_ulp}) {
      fn(&r, &snan, fmt);
      EXPECT_EQ(r.cl, rvc_nan) << fmt->name;
      EXPECT_EQ(r.signalling, 0u) << fmt->name;
    }
  }
}

// The extremes against the host's <float.h> and the format's definition.
TEST(FormatExtremes, HostConstants) {
  // The skip happens at run time, so the test body must still compile on hosts with another long
  // double.
  if (!REAL_TEST_X86_HOST_FLOATS)
    GTEST_SKIP() << "the host's long double is not the x87 format";
  struct Case {
    const real_format *fmt;
    // The x87 type holds the float and double constants exactly, their least subnormals included,
    // so one table type serves all three formats.
    long double max, min_normal, min_subnormal, epsilon;
  };
  const Case cases[] = {
      {&ieee_single_format, FLT_MAX, FLT_MIN, FLT_TRUE_MIN, FLT_EPSILON},
      {&ieee_double_format, DBL_MAX, DBL_MIN, DBL_TRUE_MIN, DBL_EPSILON},
      {&ieee_extended_intel_96_format, LDBL_MAX, LDBL_MIN, LDBL_TRUE_MIN,
       LDBL_EPSILON},
  };
  auto value_of = [](const real_format *fmt, long double v) {
    // The constant is read as an x87 value and then encoded in fmt, which gives the same kind of
    // text as the library's result.
    return image(fmt, host_value(&v, 10, &ieee_extended_intel_96_format));
  };
  for (const Case &c : cases) {
    real_value r;
    real_max_finite(&r, 0, c.fmt);
    EXPECT_EQ(image(c.fmt, r), value_of(c.fmt, c.max)) << c.fmt->name;
    real_min_normal(&r, c.fmt);
    EXPECT_EQ(image(c.fmt, r), value_of(c.fmt, c.min_normal)) << c.fmt->name;
    ASSERT_TRUE(real_min_subnormal(&r, c.fmt));
    EXPECT_EQ(image(c.fmt, r), value_of(c.fmt, c.min_subnormal)) << c.fmt->name;
    real_epsilon(&r, c.fmt);
    EXPECT_EQ(image(c.fmt, r), value_of(c.fmt, c.epsilon)) << c.fmt->name;
  }
  real_value r;
  // For these formats the function must report that there is no subnormal.
  for (const real_format *fmt :
       {&vax_f_format, &vax_d_format, &vax_g_format, &real_internal_format})
    EXPECT_FALSE(real_min_subnormal(&r, fmt)) << fmt->name;
}

// ---------------------------------------------------------------------------
// Decimal formats against Python's decimal module.

machine_mode mode_of(const std::string &name) {
  // Any other name yields TDmode, so an unknown format is caught by the null check on the
  // descriptor, not here.
  return name == "decimal_single"   ? SDmode
         : name == "decimal_double" ? DDmode
                                    : TDmode;
}

// Zeros, infinities and NaNs match on class and sign alone, so -0 differs from +0 and NaN payloads
// are ignored; normal values are compared numerically.
bool same_decimal(const real_value &got, const real_value &want) {
  if (got.cl != want.cl || got.sign != want.sign)
    return false;
  return got.cl != rvc_normal || real_compare(EQ_EXPR, &got, &want);
}

TEST(Neighbours, DecimalFormatsAgainstPythonDecimal) {
  std::ifstream in(std::string(REAL_TEST_DATA_DIR) + "/decimal_neighbours.txt");
  ASSERT_TRUE(in) << "decimal_neighbours.txt";
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string name, x, up, down, ulp;
    // Each line holds five fields separated by blanks: format name, x, its upper neighbour, its
    // lower neighbour and its ulp.
    ls >> name >> x >> up >> down >> ulp;
    const real_format *fmt = real_format_by_name(name.c_str());
    const machine_mode mode = mode_of(name);
    ASSERT_NE(fmt, nullptr) << line;
    const real_value xv = real_from_string2(x.c_str(), mode);
    // The order here must match that of fns and of the labels in the failure message, since k
    // indexes all three.
    const std::string want[] = {up, down, ulp};
    void (*fns[])(real_value *, const real_value *, const real_format *) = {
        real_nextup, real_nextdown, real_ulp};
    for (int k = 0; k < 3; k++) {
      real_value r;
      fns[k](&r, &xv, fmt);
      const real_value w = real_from_string2(want[k].c_str(), mode);
      char got[64];
      real_to_decimal(got, &r, sizeof got, 0, 0);
      ASSERT_TRUE(same_decimal(r, w)) << line << ": "
                                      << (k == 0   ? "nextup"
                                          : k == 1 ? "nextdown"
                                                   : "ulp")
                                      << " gave " << got;
    }
    cases++;
  }
  // An empty or truncated data file would otherwise pass without checking much.
  EXPECT_GT(cases, 900);
}

TEST(FormatExtremes, DecimalFormats) {
  struct Case {
    const real_format *fmt;
    const char *max, *min_normal, *min_subnormal, *epsilon;
  };
  // The columns follow from the digit count: seven digits put the least subnormal six decades
  // below the least normal, 1e-95 to 1e-101, and make epsilon 10^(1-7) = 1e-6.
  const Case cases[] = {
      {&decimal_single_format, "9.999999e96", "1e-95", "1e-101", "1e-6"},
      {&decimal_double_format, "9.999999999999999e384", "1e-383", "1e-398",
       "1e-15"},
      {&decimal_quad_format, "9.999999999999999999999999999999999e6144",
       "1e-6143", "1e-6176", "1e-33"},
  };
  for (const Case &c : cases) {
    const machine_mode mode = mode_of(c.fmt->name);
    real_value r;
    // The sign argument 1 asks for the most negative finite value, so the expected text gets a
    // leading minus.
    real_max_finite(&r, 1, c.fmt);
    real_value w = real_from_string2((std::string("-") + c.max).c_str(), mode);
    EXPECT_TRUE(same_decimal(r, w)) << c.fmt->name;
    real_min_normal(&r, c.fmt);
    EXPECT_TRUE(same_decimal(r, real_from_string2(c.min_normal, mode)));
    ASSERT_TRUE(real_min_subnormal(&r, c.fmt));
    EXPECT_TRUE(same_decimal(r, real_from_string2(c.min_subnormal, mode)));
    real_epsilon(&r, c.fmt);
    EXPECT_TRUE(same_decimal(r, real_from_string2(c.epsilon, mode)));
  }
}

}  // namespace
