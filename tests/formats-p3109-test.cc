// The P3109 family's descriptors and real::project against the exact model
// of tests/p3109-model.h: every code point of every format up to 10 bits
// decoded and encoded back (§4.7.2, §4.7.6), conversions from double in
// every rounding and saturation mode (§4.7.3-§4.7.5), the context API's
// conversion and flags in the five directions, and the stochastic modes'
// bias over every value of the random bits (§4.7.4).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "p3109-model.h"
#include "real/api.h"
#include "real/p3109.h"
#include "test-util.h"

namespace {

using model::xreal;
using namespace test_util;

constexpr real::rounding all_modes[] = {
    real::rounding::ties_to_even, real::rounding::ties_to_away,
    real::rounding::toward_zero,  real::rounding::upward,
    real::rounding::downward,     real::rounding::to_odd,
    real::rounding::stochastic_a, real::rounding::stochastic_b,
    real::rounding::stochastic_c};
constexpr real::saturation all_saturations[] = {real::saturation::none,
                                                real::saturation::finite,
                                                real::saturation::propagate};

bool is_stochastic(real::rounding m) {
  return m == real::rounding::stochastic_a ||
         m == real::rounding::stochastic_b || m == real::rounding::stochastic_c;
}

std::vector<model::format> family(int max_k) {
  std::vector<model::format> out;
  for (int k = 3; k <= max_k; k++)
    for (int p = 1; p <= k; p++)
      for (bool s : {true, false})
        for (bool e : {true, false})
          if (s ? p < k : p <= k)
            out.push_back({k, p, s, e});
  return out;
}

const real_format *descriptor(const model::format &f) {
  return real_format_p3109({f.k, f.p, f.is_signed, f.extended});
}

std::string name_of(const model::format &f) {
  return "binary" + std::to_string(f.k) + "p" + std::to_string(f.p) +
         (f.is_signed ? "s" : "u") + (f.extended ? "e" : "f");
}

// The closed extended real a record holds.
xreal xreal_of(const real_value &r) {
  switch (r.cl) {
    case rvc_nan:
      return xreal::not_a_number();
    case rvc_inf:
      return xreal::inf(r.sign != 0);
    case rvc_zero:
      return xreal::of(0);
    default: {
      mpz_t m;
      mpz_init(m);
      significand_of(m, r);
      mpq_class q{mpz_class(m)};
      mpz_clear(m);
      q *= model::pow2(exponent_of(&r) - SIG_TOTAL_BITS);
      return xreal::of(r.sign ? -q : q);
    }
  }
}

// The record of D, NaNs included.
real_value record_of(double d) {
  return std::isnan(d) ? canonical_qnan(0) : from_double(d);
}

xreal xreal_of(double d) {
  if (std::isnan(d))
    return xreal::not_a_number();
  if (std::isinf(d))
    return xreal::inf(d < 0);
  return xreal::of(mpq_class(d));
}

uint32_t code_of(const real_format *fmt, const real_value &r) {
  long buf[REAL_MAX_IMAGE_WORDS];
  real_to_target_fmt(buf, &r, fmt);
  return static_cast<uint32_t>(buf[0]) & ((1u << fmt->image_bits) - 1);
}

real_value decoded(const real_format *fmt, uint32_t code) {
  long buf[REAL_MAX_IMAGE_WORDS] = {static_cast<long>(code)};
  real_value r;
  real_from_target_fmt(&r, buf, fmt);
  return r;
}

// §3.1 bias, §3.2 names, §4.7.2 decoding and §4.7.6 encoding: every code
// point of every format with K <= 10, every P, Σ and Δ.
TEST(P3109Formats, EveryCodePointDecodesAndEncodesBack) {
  long codes = 0;
  for (const model::format &f : family(10)) {
    const real_format *fmt = descriptor(f);
    ASSERT_NE(fmt, nullptr) << name_of(f);
    EXPECT_EQ(std::string(fmt->name), name_of(f));
    EXPECT_EQ(real_format_by_name(name_of(f).c_str()), fmt);
    EXPECT_EQ(real_format_p3109_bias(fmt), f.bias()) << name_of(f);
    for (uint32_t x = 0; x < (1u << f.k); x++, codes++) {
      const xreal expected = model::decode(f, x);
      const real_value r = decoded(fmt, x);
      ASSERT_EQ(xreal_of(r), expected)
          << name_of(f) << " code " << x << ": " << model::text(expected);
      ASSERT_EQ(code_of(fmt, r), x) << name_of(f) << " code " << x;
      ASSERT_EQ(model::encode(f, expected), x) << name_of(f) << " code " << x;
    }
  }
  EXPECT_GT(codes, 60000);
}

// §3.1: the bitwidths 3 to 16, and the parameters that have no format.
TEST(P3109Formats, NamesAndRanges) {
  EXPECT_EQ(real_format_p3109_by_name("Binary8P4SE"),
            real_format_p3109({8, 4, true, true}));
  EXPECT_EQ(real_format_by_name("binary16p1uf"),
            real_format_p3109({16, 1, false, false}));
  for (const char *bad :
       {"binary8p8se", "binary8p0se", "binary2p1uf", "binary17p3se",
        "binary8p3s", "binary8p3sex", "binary8p3xe", "binary008p3se"})
    EXPECT_EQ(real_format_by_name(bad), nullptr) << bad;
  EXPECT_NE(real_format_p3109({8, 8, false, true}), nullptr);
  // §3.1, NOTE 2: 2.0 in Binary8p4se is code 0x48, its +Inf 0x7F.
  const real_format *f = real_format_p3109({8, 4, true, true});
  real_value two = from_double(2.0), inf = inf_value(0);
  EXPECT_EQ(code_of(f, two), 0x48u);
  EXPECT_EQ(code_of(f, inf), 0x7fu);
  real_p3109_parameters q;
  EXPECT_TRUE(real_format_is_p3109(f, &q));
  EXPECT_EQ(q.bitwidth, 8);
  EXPECT_EQ(q.precision, 4);
  EXPECT_FALSE(real_format_is_p3109(&ieee_half_format));
}

// The doubles a conversion into F is tested on: every datum of F, the
// midpoints of neighbours and their neighbouring doubles, values past the
// range and deep below it, and random doubles about F's range.
std::vector<double> boundary_and_random(const model::format &f, size_t count,
                                        std::mt19937_64 &gen) {
  std::vector<double> out;
  std::vector<double> datums;
  for (uint32_t x = 0; x < (1u << f.k); x++) {
    const xreal v = model::decode(f, x);
    if (v.kind == xreal::finite)
      datums.push_back(v.v.get_d());
  }
  std::sort(datums.begin(), datums.end());
  for (size_t i = 0; i < datums.size(); i++) {
    const double d = datums[i];
    out.insert(out.end(),
               {d, std::nextafter(d, -INFINITY), std::nextafter(d, INFINITY)});
    if (i + 1 < datums.size()) {
      const double mid = (d + datums[i + 1]) / 2;
      out.insert(out.end(), {mid, std::nextafter(mid, -INFINITY),
                             std::nextafter(mid, INFINITY)});
    }
  }
  const double top = datums.back();
  for (double d : {top * 2, top * 1.5, top * 1.0625, 1e300, 1e-300, 4.9e-324,
                   double(INFINITY), double(-INFINITY), double(NAN), -0.0, 0.0})
    out.insert(out.end(), {d, -d});
  const int bias = f.bias();
  std::uniform_int_distribution<int> exponent(-bias - f.p - 4, bias + 4);
  std::uniform_int_distribution<uint64_t> bits;
  while (out.size() < count) {
    if (out.size() % 8 == 0) {
      out.push_back(double_of(bits(gen)));  // any double, NaNs included
      continue;
    }
    const double m = 1 + static_cast<double>(bits(gen) >> 12) * 0x1p-52;
    const double d = std::ldexp(m, exponent(gen));
    out.push_back(bits(gen) & 1 ? -d : d);
  }
  return out;
}

size_t samples() {
  // REAL_P3109_SAMPLES raises the count (the full run takes 10^6).
  if (const char *s = std::getenv("REAL_P3109_SAMPLES"))
    return std::strtoul(s, nullptr, 10);
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return 10000;  // sanitized builds run several times slower
#endif
#endif
  return 60000;
}

real::projection library_projection(const model::projection &m) {
  return {m.mode, m.sat, m.rb.n, m.rb.r};
}

// §4.7.3-§4.7.5: real::project from double into Binary8p3se and
// Binary8p4se (and one unsigned and one finite format) in every rounding
// and saturation mode, random bits drawn for the stochastic ones, against
// the model; inexact and invalid as the model's result implies.
TEST(P3109Projection, FromDoubleInEveryModeAgreesWithTheModel) {
  const uint64_t seed = 20260105;
  std::mt19937_64 gen(seed);
  for (const model::format &f :
       {model::format{8, 3, true, true}, model::format{8, 4, true, true},
        model::format{8, 4, false, true}, model::format{8, 3, true, false},
        model::format{6, 3, false, false}}) {
    const real_format *fmt = descriptor(f);
    const std::vector<double> values = boundary_and_random(f, samples(), gen);
    for (real::rounding mode : all_modes)
      for (real::saturation sat : all_saturations) {
        std::uniform_int_distribution<unsigned> count(1, 12);
        long mismatches = 0;
        for (double d : values) {
          model::projection m = {mode, sat, {0, 0}};
          if (is_stochastic(mode)) {
            m.rb.n = count(gen);
            m.rb.r = static_cast<uint32_t>(gen()) & ((1u << m.rb.n) - 1);
          }
          const xreal x = xreal_of(d);
          const uint32_t want = model::project(f, m, x);
          const real_value in = record_of(d);
          real_value out;
          const real::status s =
              real::project(&out, fmt, &in, library_projection(m));
          const uint32_t got = code_of(fmt, out);
          if (got != want && mismatches++ < 5)
            ADD_FAILURE() << name_of(f) << " " << static_cast<int>(mode)
                          << " sat " << static_cast<int>(sat) << " N " << m.rb.n
                          << " R " << m.rb.r << " x=" << d << " ("
                          << std::hexfloat << d << std::defaultfloat
                          << "): got " << got << " want " << want << " seed "
                          << seed;
          const xreal result = model::decode(f, want);
          const bool nan_out = result.kind == xreal::nan;
          // An infinity that saturates to a finite value raises invalid
          // under SatNone and nothing otherwise, never inexact.
          if (x.kind == xreal::finite && !nan_out &&
              ((s & real::status_inexact) != 0) != !(result == x) &&
              mismatches++ < 5)
            ADD_FAILURE() << name_of(f) << " inexact flag for " << d;
          if (x.kind != xreal::nan && nan_out &&
              (s & real::status_invalid) == 0 && mismatches++ < 5)
            ADD_FAILURE() << name_of(f) << " invalid flag for " << d;
        }
        EXPECT_EQ(mismatches, 0) << name_of(f);
      }
  }
}

// The general rounding of family formats (real_convert_fmt to nearest, the
// context API's conversion in the five directions) is the report's
// projection under SatNone, with the flags of real::project.
TEST(P3109Projection, ContextConversionIsSatNone) {
  std::mt19937_64 gen(7);
  for (const model::format &f :
       {model::format{8, 3, true, true}, model::format{8, 4, true, false},
        model::format{8, 1, false, true}, model::format{5, 5, false, false},
        model::format{4, 2, true, false}, model::format{16, 7, true, true}}) {
    const real_format *fmt = descriptor(f);
    for (double d : boundary_and_random(f, 20000, gen)) {
      const real_value in = record_of(d);
      for (real::rounding mode :
           {real::rounding::ties_to_even, real::rounding::ties_to_away,
            real::rounding::toward_zero, real::rounding::upward,
            real::rounding::downward}) {
        const uint32_t want = model::project(
            f, {mode, real::saturation::none, {0, 0}}, xreal_of(d));
        real::context ctx;
        ctx.set_rounding(mode);
        const real::value v = real::convert(ctx, fmt, real::value(in));
        real_value projected;
        const real::status s =
            real::project(&projected, fmt, &in, {mode, real::saturation::none});
        ASSERT_EQ(code_of(fmt, v.record()), want)
            << name_of(f) << " mode " << static_cast<int>(mode) << " " << d;
        ASSERT_EQ(ctx.flags(), s)
            << name_of(f) << " mode " << static_cast<int>(mode) << " " << d;
        if (mode == real::rounding::ties_to_even) {
          real_value r;
          real_convert_fmt(&r, fmt, &in);
          ASSERT_EQ(code_of(fmt, r), want) << name_of(f) << " " << d;
        }
      }
    }
  }
}

// §4.7.4, the stochastic modes: over all 2^N values of R the mean result
// lies within the stated bias of X, in units of X's last place:
// StochasticA in (-2^-N, 0], StochasticB and StochasticC within 2^-(N+1).
TEST(P3109Projection, StochasticBiasOverEveryRandomValue) {
  std::mt19937_64 gen(11);
  const model::format f = {8, 3, true, true};
  const real_format *fmt = descriptor(f);
  std::uniform_real_distribution<double> magnitude(-7, 7);
  for (int trial = 0; trial < 300; trial++) {
    const double d = std::ldexp(1.0, static_cast<int>(magnitude(gen))) *
                     (1 + std::uniform_real_distribution<double>(0, 1)(gen)) *
                     (trial % 2 ? -1 : 1);
    const mpq_class x(d);
    const long q = std::max(model::floor_log2(abs(x)), 1L - f.bias()) - f.p + 1;
    const mpq_class ulp = model::pow2(q);
    for (unsigned n = 1; n <= 10; n++)
      for (real::rounding mode :
           {real::rounding::stochastic_a, real::rounding::stochastic_b,
            real::rounding::stochastic_c}) {
        mpq_class sum = 0;
        for (uint32_t r = 0; r < (1u << n); r++) {
          const real_value in = record_of(d);
          real_value out;
          real::project(&out, fmt, &in, {mode, real::saturation::finite, n, r});
          sum += xreal_of(out).v;
        }
        const mpq_class bias = (sum / (1u << n) - x) / ulp;
        const mpq_class bound = model::pow2(-static_cast<long>(n)) /
                                (mode == real::rounding::stochastic_a ? 1 : 2);
        if (mode == real::rounding::stochastic_a) {
          // Rounding of the magnitude: the bias is toward zero.
          const mpq_class toward = x < 0 ? -bias : bias;
          EXPECT_TRUE(toward > -bound && toward <= 0)
              << "A N=" << n << " x=" << d << " bias " << bias.get_d();
        } else {
          EXPECT_TRUE(abs(bias) <= bound)
              << static_cast<int>(mode) << " N=" << n << " x=" << d << " bias "
              << bias.get_d();
        }
      }
  }
}

// The catalogue's binary formats take to-odd and the stochastic modes with
// the report's rounding to precision (their bias from emin) and, past the
// range, their overflow kind; the five directions stay bit for bit
// real_convert_fmt's under saturation::none.
TEST(P3109Projection, CatalogueFormatsRoundToOddAndStochastically) {
  std::mt19937_64 gen(13);
  std::uniform_int_distribution<uint64_t> bits;
  for (const real_format *fmt :
       {&ieee_half_format, &ieee_single_format, &bfloat16_format}) {
    const int bias = 2 - fmt->emin;
    real_value largest;
    real_max_finite(&largest, 0, fmt);
    const xreal mhi = xreal_of(largest);
    for (int i = 0; i < 20000; i++) {
      const double d =
          i % 2 ? double_of(bits(gen))
                : std::ldexp(static_cast<double>(bits(gen)),
                             -64 - static_cast<int>(bits(gen) % 140) + 70);
      if (std::isnan(d))
        continue;
      const real_value in = record_of(d);
      for (real::rounding mode :
           {real::rounding::to_odd, real::rounding::stochastic_a,
            real::rounding::stochastic_b, real::rounding::stochastic_c}) {
        const model::random_bits rb = {5, static_cast<uint32_t>(i % 32)};
        xreal z =
            model::round_to_precision(fmt->p, bias, mode, rb, xreal_of(d));
        if (z.kind == xreal::finite && abs(z.v) > mhi.v)
          z = xreal::inf(z.v < 0);
        real_value out;
        real::project(&out, fmt, &in, {mode, real::saturation::none, 5, rb.r});
        xreal got = xreal_of(out);
        ASSERT_EQ(got, z) << fmt->name << " " << static_cast<int>(mode) << " "
                          << std::hexfloat << d;
      }
      real_value a, b;
      real_convert_fmt(&a, fmt, &in);
      real::project(&b, fmt, &in, {});
      ASSERT_TRUE(same_record(a, b)) << fmt->name << " " << d;
    }
  }
}

// §4.7.5 cases that read differently in each saturation mode, by name.
TEST(P3109Projection, SaturationRows) {
  struct row {
    const char *format;
    double x;
    real::rounding mode;
    real::saturation sat;
    uint32_t code;
  };
  using real::rounding;
  using real::saturation;
  const row rows[] = {
      // +Inf: SatFinite gives Mhi, the others keep it where Δ is Extended.
      {"binary8p4se", double(INFINITY), rounding::ties_to_even,
       saturation::finite, 0x7e},
      {"binary8p4se", double(INFINITY), rounding::ties_to_even,
       saturation::propagate, 0x7f},
      {"binary8p4sf", double(INFINITY), rounding::ties_to_even,
       saturation::none, 0x7f},
      // -Inf into an unsigned format: NaN under SatNone, 0 otherwise.
      {"binary8p4ue", -double(INFINITY), rounding::ties_to_even,
       saturation::none, 0xff},
      {"binary8p4ue", -double(INFINITY), rounding::ties_to_even,
       saturation::propagate, 0},
      // A negative value into an unsigned format: NaN, but 0 toward zero
      // or upward, and 0 when it rounds to zero.
      {"binary8p4ue", -1.0, rounding::ties_to_even, saturation::none, 0xff},
      {"binary8p4ue", -1.0, rounding::upward, saturation::none, 0},
      {"binary8p4ue", -1e-30, rounding::ties_to_even, saturation::none, 0},
      // Past Mhi: +Inf under SatNone unless rounding toward zero or
      // downward; Mhi under SatPropagate; ToOdd keeps Mhi in an unsigned
      // extended format only.
      {"binary8p4se", 1e6, rounding::ties_to_even, saturation::none, 0x7f},
      {"binary8p4se", 1e6, rounding::downward, saturation::none, 0x7e},
      {"binary8p4se", 1e6, rounding::ties_to_even, saturation::propagate, 0x7e},
      {"binary8p4se", 1e6, rounding::to_odd, saturation::none, 0x7f},
      {"binary8p4ue", 1e6, rounding::to_odd, saturation::none, 0xfd},
      {"binary8p4ue", 1e6, rounding::ties_to_even, saturation::none, 0xfe},
      // Below Mlo in a signed extended format: -Inf under SatNone.
      {"binary8p4se", -1e6, rounding::ties_to_even, saturation::none, 0xff},
      {"binary8p4se", -1e6, rounding::upward, saturation::none, 0xfe},
  };
  for (const row &r : rows) {
    const real_format *fmt = real_format_by_name(r.format);
    const real_value in = from_double(r.x);
    real_value out;
    real::project(&out, fmt, &in, {r.mode, r.sat});
    EXPECT_EQ(code_of(fmt, out), r.code)
        << r.format << " " << r.x << " mode " << static_cast<int>(r.mode)
        << " sat " << static_cast<int>(r.sat);
  }
}

// Malformed projections: stochastic rounding without random bits, and a
// decimal format.
TEST(P3109Projection, MalformedRequestsGiveNaNWithInvalid) {
  const real_value one = from_double(1.0);
  real_value out;
  EXPECT_EQ(real::project(
                &out, &ieee_single_format, &one,
                {real::rounding::stochastic_a, real::saturation::none, 0, 0}),
            real::status_invalid);
  EXPECT_EQ(out.cl, rvc_nan);
  EXPECT_EQ(real::project(&out, &decimal_double_format, &one, {}),
            real::status_invalid);
}

}  // namespace
