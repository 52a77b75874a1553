// Properties of the whole catalogue: in every one of the 24 formats, random
// finite values rounded to the format survive encoding and decoding, and
// rounding is idempotent; between formats that contain each other,
// conversion is exact.  Every run has a fixed seed, printed on failure.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "real/src/formats/codecs.h"
#include "real/src/rounding/rounding.h"
#include "test-util.h"

namespace {

using test_util::describe;
using test_util::ModeBinding;

constexpr uint64_t SEED = 20261222;
constexpr int VALUES_PER_FORMAT = 4000;

// Restores the image options on exit.
class ImageOptions {
 public:
  ImageOptions() : saved_(global_options) {}
  ~ImageOptions() { global_options = saved_; }
  ImageOptions(const ImageOptions &) = delete;
  ImageOptions &operator=(const ImageOptions &) = delete;

 private:
  real_options saved_;
};

// The binary exponent range that reaches a format's subnormals, underflow
// and overflow: for decimal formats the digit range times log2(10).
void binary_exponent_range(const real_format *fmt, int *lo, int *hi) {
  if (fmt == &real_internal_format) {
    *lo = -EXP_LIMIT;
    *hi = EXP_LIMIT;
  } else if (fmt->b == 10) {
    *lo = static_cast<int>((fmt->emin - fmt->p) * 3.33) - 8;
    *hi = static_cast<int>(fmt->emax * 3.33) + 4;
  } else {
    *lo = fmt->emin - fmt->p - 3;
    *hi = fmt->emax + 2;
  }
}

// The width of the band at the bottom of that range that holds the
// subnormals and the underflow.
int low_band(const real_format *fmt) {
  return fmt->b == 10 ? 4 * fmt->p + 12 : fmt->p + 12;
}

// A random normalized binary value with an exponent in [LO, HI]: one time in
// four in the BAND lowest exponents, one in four within 8 of the top, where
// overflow is; one in four has a short significand, which reaches exact
// values and ties.
real_value random_value(std::mt19937_64 &gen, int lo, int hi, int band) {
  real_value r;
  get_zero(&r, static_cast<int>(gen() & 1));
  r.cl = rvc_normal;
  for (uint32_t &w : r.sig)
    w = static_cast<uint32_t>(gen());
  const unsigned shape = static_cast<unsigned>(gen() % 4);
  if (shape == 0)
    clear_significand_below(
        &r, SIG_TOTAL_BITS - 1 - static_cast<unsigned>(gen() % 120));
  set_significand_bit(&r, SIG_TOTAL_BITS - 1);
  std::uniform_int_distribution<int> exp(lo, hi);
  std::uniform_int_distribution<int> bottom(0, band);
  std::uniform_int_distribution<int> top(0, 8);
  switch (gen() % 4) {
    case 0:
      set_exponent(&r, lo + bottom(gen));
      break;
    case 1:
      set_exponent(&r, hi - top(gen));
      break;
    default:
      set_exponent(&r, exp(gen));
  }
  return r;
}

// A random NaN: quiet or signalling, canonical or with a payload.
real_value random_nan(std::mt19937_64 &gen) {
  real_value r;
  get_zero(&r, static_cast<int>(gen() & 1));
  r.cl = rvc_nan;
  r.signalling = gen() & 1;
  if (gen() % 4 == 0) {
    r.canonical = 1;
    return r;
  }
  for (uint32_t &w : r.sig)
    w = static_cast<uint32_t>(gen());
  clear_significand_bit(&r, SIG_TOTAL_BITS - 1);
  return r;
}

// Equal decimal values may sit in different members of a cohort; binary
// values must be the very same record.
bool same_value(const real_format *fmt, const real_value &a,
                const real_value &b) {
  if (fmt->b == 10 && a.cl == rvc_normal && b.cl == rvc_normal)
    return a.sign == b.sign && real_compare(EQ_EXPR, &a, &b);
  return real_identical(&a, &b);
}

// The mode through which values reach FMT.
machine_mode mode_for(const real_format *fmt) {
  return fmt->b == 10 ? SDmode : DFmode;
}

// A double-double whose high double rounds past the largest double is
// written as an infinity by design.
bool high_double_overflows(const real_format *fmt, const real_value &r) {
  if (fmt->encode != encode_ibm_extended || r.cl != rvc_normal)
    return false;
  real_value u = r;
  round_for_format(&ieee_double_format, &u);
  return u.cl == rvc_inf;
}

TEST(CatalogueProperties, RoundedValuesSurviveTheirImages) {
  ImageOptions restore;
  for (int i = 0; i < real_format_catalogue_size; i++) {
    const real_format *fmt = real_format_catalogue[i];
    ModeBinding bind(mode_for(fmt), fmt);
    int lo, hi;
    binary_exponent_range(fmt, &lo, &hi);
    for (int option = 0; option < 4; option++) {
      set_word_order_option(option & 1);
      global_options.x_flag_decimal_dpd = option >> 1;
      const uint64_t seed = SEED + 16 * i + option;
      SCOPED_TRACE(std::string(fmt->name) + " word order " +
                   std::to_string(option & 1) + " dpd " +
                   std::to_string(option >> 1) + " seed " +
                   std::to_string(seed));
      std::mt19937_64 gen(seed);
      int checked = 0;
      for (int n = 0; n < VALUES_PER_FORMAT; n++) {
        real_value x = random_value(gen, lo, hi, low_band(fmt));
        // A format without a sign holds magnitudes only.
        if (!fmt->has_sign)
          x = real_value_abs(&x);
        real_value v;
        real_convert(&v, mode_for(fmt), &x);
        if (!real_isfinite(&v) || high_double_overflows(fmt, v))
          continue;
        long image[REAL_MAX_IMAGE_WORDS] = {0};
        real_to_target(image, &v, mode_for(fmt));
        real_value back;
        real_from_target(&back, image, mode_for(fmt));
        ASSERT_TRUE(same_value(fmt, v, back))
            << describe(v) << " read back as " << describe(back);
        checked++;
      }
      // Most values of the range are finite in every format.
      EXPECT_GT(checked, VALUES_PER_FORMAT / 2);
    }
  }
}

TEST(CatalogueProperties, ConversionIsIdempotent) {
  for (int i = 0; i < real_format_catalogue_size; i++) {
    const real_format *fmt = real_format_catalogue[i];
    ModeBinding bind(mode_for(fmt), fmt);
    int lo, hi;
    binary_exponent_range(fmt, &lo, &hi);
    const uint64_t seed = SEED + 1000 + i;
    SCOPED_TRACE(std::string(fmt->name) + " seed " + std::to_string(seed));
    std::mt19937_64 gen(seed);
    for (int n = 0; n < VALUES_PER_FORMAT; n++) {
      real_value x;
      switch (n % 8) {
        case 0:
          x = random_nan(gen);
          break;
        case 1:
          get_inf(&x, static_cast<int>(gen() & 1));
          break;
        case 2:
          get_zero(&x, static_cast<int>(gen() & 1));
          break;
        default:
          x = random_value(gen, lo, hi, low_band(fmt));
      }
      real_value once, twice;
      real_convert(&once, mode_for(fmt), &x);
      real_convert(&twice, mode_for(fmt), &once);
      ASSERT_TRUE(real_identical(&once, &twice))
          << describe(x) << " rounds to " << describe(once) << " then to "
          << describe(twice);
      ASSERT_EQ(real_hash(&once), real_hash(&twice));
    }
  }
}

// NARROW's values are all values of WIDE: WIDE's precision and exponent range
// include NARROW's, same radix, and WIDE has subnormals, infinities and NaNs
// wherever NARROW has them.
struct Containment {
  const real_format *narrow;
  const real_format *wide;
};

const Containment CONTAINMENTS[] = {
    {&ieee_half_format, &ieee_single_format},
    {&ieee_single_format, &ieee_double_format},
    {&ieee_double_format, &ieee_quad_format},
    {&ieee_half_format, &ieee_quad_format},
    {&ieee_single_format, &ieee_extended_intel_96_format},
    {&ieee_double_format, &ieee_extended_intel_128_format},
    {&ieee_double_format, &ieee_extended_motorola_format},
    {&ieee_extended_intel_96_format, &ieee_quad_format},
    {&ieee_extended_intel_96_format, &ieee_extended_motorola_format},
    {&ieee_extended_intel_96_round_53_format, &ieee_extended_intel_96_format},
    {&ieee_double_format, &ibm_extended_format},
    {&mips_double_format, &mips_extended_format},
    {&mips_single_format, &mips_double_format},
    {&mips_double_format, &mips_quad_format},
    {&motorola_single_format, &motorola_double_format},
    {&spu_single_format, &ieee_double_format},
    {&arm_half_format, &ieee_single_format},
    {&vax_f_format, &vax_d_format},
    {&vax_f_format, &vax_g_format},
    {&vax_f_format, &ieee_double_format},
    {&vax_d_format, &ieee_quad_format},
    {&vax_g_format, &ieee_quad_format},
    {&ieee_quad_format, &real_internal_format},
    {&decimal_single_format, &decimal_double_format},
    {&decimal_double_format, &decimal_quad_format},
};

TEST(CatalogueProperties, ConversionToAContainingFormatIsExact) {
  for (size_t i = 0; i < sizeof CONTAINMENTS / sizeof CONTAINMENTS[0]; i++) {
    const Containment &c = CONTAINMENTS[i];
    const bool decimal = c.narrow->b == 10;
    ModeBinding bind_narrow(decimal ? SDmode : SFmode, c.narrow);
    ModeBinding bind_wide(decimal ? DDmode : DFmode, c.wide);
    const machine_mode narrow = decimal ? SDmode : SFmode;
    const machine_mode wide = decimal ? DDmode : DFmode;
    int lo, hi;
    binary_exponent_range(c.narrow, &lo, &hi);
    const uint64_t seed = SEED + 2000 + i;
    SCOPED_TRACE(std::string(c.narrow->name) + " in " + c.wide->name +
                 " seed " + std::to_string(seed));
    std::mt19937_64 gen(seed);
    for (int n = 0; n < VALUES_PER_FORMAT; n++) {
      real_value x = n % 16 == 0
                         ? random_nan(gen)
                         : random_value(gen, lo, hi, low_band(c.narrow));
      real_value v, w, back;
      real_convert(&v, narrow, &x);
      real_convert(&w, wide, &v);
      real_convert(&back, narrow, &w);
      if (decimal && v.cl == rvc_normal) {
        ASSERT_TRUE(real_compare(EQ_EXPR, &v, &w) && v.sign == w.sign)
            << describe(v) << " widens to " << describe(w);
      } else {
        ASSERT_TRUE(real_identical(&v, &w))
            << describe(v) << " widens to " << describe(w);
      }
      ASSERT_TRUE(same_value(c.narrow, v, back))
          << describe(w) << " narrows back to " << describe(back);
    }
  }
}

}  // namespace
