// Differential tests of the IEEE codecs and of format rounding: random images
// of every class read and written back, conversions between modes and the
// four operations rounded to single, double, half and quad.  The host's IEEE
// arithmetic is the oracle for single and double, MPFR (with the format's
// exponent range and subnormalization) for half and quad.  Every check uses a
// fixed seed, printed with the first differing cases.
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/core/record.h"
#include "test-util.h"

namespace {

using test_util::bits_of;
using test_util::double_of;
using test_util::float_of;
using test_util::ModeBinding;
using test_util::WordOrder;

using u128 = real_u128;

constexpr int CASES = 100000;

// Field widths of an IEEE interchange image.
struct Layout {
  int bits, exp_bits, frac_bits;
  uint32_t exp_max() const { return (1u << exp_bits) - 1; }
  int bias() const { return (1 << (exp_bits - 1)) - 1; }
  u128 frac_mask() const { return (u128{1} << frac_bits) - 1; }
  u128 sign_bit() const { return u128{1} << (bits - 1); }
  uint32_t exp_of(u128 x) const {
    return static_cast<uint32_t>(x >> frac_bits) & exp_max();
  }
  // Image of sign S, exponent field E and fraction F.
  u128 make(int s, uint32_t e, u128 f) const {
    return (s ? sign_bit() : 0) | u128{e} << frac_bits | (f & frac_mask());
  }
};

constexpr Layout HALF{16, 5, 10};
constexpr Layout SINGLE{32, 8, 23};
constexpr Layout DOUBLE{64, 11, 52};
constexpr Layout QUAD{128, 15, 112};

bool is_nan_image(const Layout &l, u128 x) {
  return l.exp_of(x) == l.exp_max() && (x & l.frac_mask()) != 0;
}

std::string hex(const Layout &l, u128 x) {
  std::string s;
  for (int i = l.bits / 4 - 1; i >= 0; i--)
    s += "0123456789abcdef"[static_cast<unsigned>(x >> (4 * i)) & 15];
  return s;
}

class Random {
 public:
  explicit Random(uint64_t seed) : gen_(seed) {}
  uint64_t bits64() { return gen_(); }
  u128 bits128() { return u128{gen_()} << 64 | gen_(); }
  int range(int lo, int hi) {  // inclusive
    return std::uniform_int_distribution<int>(lo, hi)(gen_);
  }
  bool one_in(int n) { return range(0, n - 1) == 0; }

  // A fraction of random bits, or one close to all zeros or all ones so that
  // ties and carries come up often.
  u128 fraction(const Layout &l) {
    u128 f = bits128();
    switch (range(0, 3)) {
      case 0:
        f = u128{1} << range(0, l.frac_bits - 1);
        break;
      case 1:
        f = ~(u128{1} << range(0, l.frac_bits - 1));
        break;
      default:
        break;
    }
    return f & l.frac_mask();
  }

  // A random image: zeros, subnormals, normals (often at the ends of the
  // exponent range, or near exponent NEAR when it is not negative),
  // infinities and NaNs with random payloads.
  u128 image(const Layout &l, int near = -1) {
    const int s = range(0, 1);
    const int emax = static_cast<int>(l.exp_max());
    switch (range(0, 15)) {
      case 0:
        return l.make(s, 0, 0);
      case 1:
      case 2: {
        u128 f = fraction(l);
        return l.make(s, 0, f ? f : 1);
      }
      case 3:
        return l.make(s, l.exp_max(), 0);
      case 4: {
        u128 f = fraction(l);
        return l.make(s, l.exp_max(), f ? f : 1);
      }
      case 5:
      case 6: {
        const int e = range(0, 1) ? range(1, 3) : range(emax - 3, emax - 1);
        return l.make(s, e, fraction(l));
      }
      default: {
        int e = range(1, emax - 1);
        if (near >= 0 && range(0, 1))
          e = std::min(emax - 1, std::max(1, near + range(-l.frac_bits - 3,
                                                          l.frac_bits + 3)));
        return l.make(s, e, fraction(l));
      }
    }
  }

 private:
  std::mt19937_64 gen_;
};

// The image X in a buffer under the current word order, and back.
void to_buf(const Layout &l, u128 x, long *buf) {
  const int n = l.bits <= 32 ? 1 : l.bits / 32;
  for (int i = 0; i < n; i++) {
    const int k = word_order_option() ? n - 1 - i : i;
    buf[k] = static_cast<long>(static_cast<uint32_t>(x >> (32 * i)));
  }
}

u128 from_buf(const Layout &l, const long *buf) {
  const int n = l.bits <= 32 ? 1 : l.bits / 32;
  u128 x = 0;
  for (int i = 0; i < n; i++) {
    const int k = word_order_option() ? n - 1 - i : i;
    x |= u128{image_word(buf[k])} << (32 * i);
  }
  return x;
}

real_value decode(const real_format *fmt, const Layout &l, u128 x) {
  long buf[REAL_MAX_IMAGE_WORDS];
  to_buf(l, x, buf);
  real_value r;
  real_from_target_fmt(&r, buf, fmt);
  return r;
}

u128 encode(const real_format *fmt, const Layout &l, const real_value &r) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(buf, &r, fmt);
  if (l.bits < 32) {
    EXPECT_EQ(image_word(buf[0]) >> l.bits, 0u);
  }
  return from_buf(l, buf);
}

// Collects the differences of one check and reports the first few.
class Tally {
 public:
  Tally(const char *check, uint64_t seed) : check_(check), seed_(seed) {}
  ~Tally() {
    std::printf("[   diff   ] %s: %d cases, %d differed (seed %llu)\n", check_,
                cases_, failed_, static_cast<unsigned long long>(seed_));
    EXPECT_EQ(failed_, 0) << check_ << ", seed " << seed_;
  }
  void add(bool same, const std::string &what) {
    cases_++;
    if (same)
      return;
    if (failed_++ < 5)
      ADD_FAILURE() << check_ << " (seed " << seed_ << ", case " << cases_
                    << "): " << what;
  }

 private:
  const char *check_;
  uint64_t seed_;
  int cases_ = 0, failed_ = 0;
};

// A result image matches the oracle bit for bit, or both are NaNs.
bool same_result(const Layout &l, u128 got, u128 want) {
  if (is_nan_image(l, want))
    return is_nan_image(l, got);
  return got == want;
}

// ---------------------------------------------------------------------------
// Images read and written back.

struct RoundTrip {
  const real_format *fmt;
  const Layout *layout;
};

TEST(IeeeDiff, RandomImagesRoundTrip) {
  const RoundTrip formats[] = {
      {&ieee_single_format, &SINGLE},     {&mips_single_format, &SINGLE},
      {&motorola_single_format, &SINGLE}, {&spu_single_format, &SINGLE},
      {&ieee_double_format, &DOUBLE},     {&mips_double_format, &DOUBLE},
      {&motorola_double_format, &DOUBLE}, {&ieee_half_format, &HALF},
      {&arm_half_format, &HALF},          {&ieee_quad_format, &QUAD},
      {&mips_quad_format, &QUAD},
  };
  for (const RoundTrip &t : formats) {
    const uint64_t seed = 0x51f15eedu + t.layout->bits;
    const std::string check = std::string("round trip ") + t.fmt->name;
    Tally tally(check.c_str(), seed);
    Random rnd(seed);
    for (int i = 0; i < CASES; i++) {
      WordOrder wo(i & 1);
      const u128 x = rnd.image(*t.layout);
      const real_value r = decode(t.fmt, *t.layout, x);
      const u128 y = encode(t.fmt, *t.layout, r);
      // The decoded record is normalized, or a NaN with bit 159 clear.
      bool well_formed =
          r.canonical == 0 &&
          (r.cl == rvc_normal
               ? test_significand_bit(&r, 159)
               : r.cl != rvc_nan || !test_significand_bit(&r, 159));
      tally.add(x == y && well_formed,
                hex(*t.layout, x) + " came back as " + hex(*t.layout, y));
    }
  }
}

// ---------------------------------------------------------------------------
// Single and double against the host.

// The module's conversion of image X from mode FROM to mode TO.
u128 module_convert(machine_mode from, const Layout &lf, machine_mode to,
                    const Layout &lt, u128 x) {
  long buf[REAL_MAX_IMAGE_WORDS];
  to_buf(lf, x, buf);
  real_value r;
  real_from_target(&r, buf, from);
  real_convert(&r, to, &r);
  long out[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target(out, &r, to);
  return from_buf(lt, out);
}

TEST(IeeeDiff, DoubleToSingleMatchesHostCast) {
  const uint64_t seed = 2024;
  Tally tally("double to single", seed);
  Random rnd(seed);
  for (int i = 0; i < CASES; i++) {
    WordOrder wo(i & 1);
    // Mostly around the single range: overflow, subnormals, underflow.
    const int near = DOUBLE.bias() + rnd.range(-155, 130);
    const uint64_t d = static_cast<uint64_t>(rnd.image(DOUBLE, near));
    const u128 got = module_convert(DFmode, DOUBLE, SFmode, SINGLE, d);
    const uint32_t want = bits_of(static_cast<float>(double_of(d)));
    tally.add(same_result(SINGLE, got, want), hex(DOUBLE, d) + ": got " +
                                                  hex(SINGLE, got) + ", host " +
                                                  hex(SINGLE, want));
  }
}

TEST(IeeeDiff, SingleToDoubleMatchesHostCast) {
  const uint64_t seed = 2025;
  Tally tally("single to double", seed);
  Random rnd(seed);
  for (int i = 0; i < CASES; i++) {
    WordOrder wo(i & 1);
    const uint32_t f = static_cast<uint32_t>(rnd.image(SINGLE));
    const u128 got = module_convert(SFmode, SINGLE, DFmode, DOUBLE, f);
    const uint64_t want = bits_of(static_cast<double>(float_of(f)));
    tally.add(same_result(DOUBLE, got, want), hex(SINGLE, f) + ": got " +
                                                  hex(DOUBLE, got) + ", host " +
                                                  hex(DOUBLE, want));
  }
}

const int OPS[] = {PLUS_EXPR, MINUS_EXPR, MULT_EXPR, RDIV_EXPR};

const char *op_name(int code) {
  switch (code) {
    case PLUS_EXPR:
      return "+";
    case MINUS_EXPR:
      return "-";
    case MULT_EXPR:
      return "*";
    default:
      return "/";
  }
}

// real_arithmetic on the images A and B of MODE, rounded back to MODE.
u128 module_op(machine_mode mode, const Layout &l, int code, u128 a, u128 b) {
  long buf[REAL_MAX_IMAGE_WORDS];
  real_value x, y, r;
  to_buf(l, a, buf);
  real_from_target(&x, buf, mode);
  to_buf(l, b, buf);
  real_from_target(&y, buf, mode);
  real_arithmetic(&r, code, &x, &y);
  real_convert(&r, mode, &r);
  long out[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target(out, &r, mode);
  return from_buf(l, out);
}

template <typename T>
T host_op(int code, T a, T b) {
  switch (code) {
    case PLUS_EXPR:
      return a + b;
    case MINUS_EXPR:
      return a - b;
    case MULT_EXPR:
      return a * b;
    default:
      return a / b;
  }
}

// Operand pairs: B's exponent is often near A's (cancellation and alignment
// in addition) or near the value that takes the product or quotient to the
// ends of the range.
void operands(Random &rnd, const Layout &l, int code, u128 *a, u128 *b) {
  *a = rnd.image(l);
  const int ea = static_cast<int>(l.exp_of(*a));
  int near = -1;
  if (rnd.range(0, 2) != 0) {
    if (code == PLUS_EXPR || code == MINUS_EXPR)
      near = ea;
    else if (code == MULT_EXPR)
      near = (rnd.range(0, 1) ? 2 : 2 * l.bias() + 1) + l.bias() - ea;
    else
      near = ea + l.bias() - (rnd.range(0, 1) ? 1 : 2 * l.bias());
  }
  if (near >= 0) {
    near = std::min<int>(near, l.exp_max() - 1);
  }
  *b = rnd.image(l, near);
}

template <typename T, typename U>
void host_arithmetic_check(const char *name, machine_mode mode, const Layout &l,
                           uint64_t seed) {
  for (int code : OPS) {
    const std::string check = std::string(name) + " " + op_name(code);
    Tally tally(check.c_str(), seed + code);
    Random rnd(seed + code);
    for (int i = 0; i < CASES; i++) {
      WordOrder wo(i & 1);
      u128 a, b;
      operands(rnd, l, code, &a, &b);
      T ha, hb;
      const U ua = static_cast<U>(a), ub = static_cast<U>(b);
      std::memcpy(&ha, &ua, sizeof(T));
      std::memcpy(&hb, &ub, sizeof(T));
      const U want = bits_of(host_op(code, ha, hb));
      const u128 got = module_op(mode, l, code, a, b);
      tally.add(same_result(l, got, want),
                hex(l, a) + " " + op_name(code) + " " + hex(l, b) + ": got " +
                    hex(l, got) + ", host " + hex(l, want));
    }
  }
}

TEST(IeeeDiff, SingleArithmeticMatchesHost) {
  host_arithmetic_check<float, uint32_t>("single", SFmode, SINGLE, 7100);
}

TEST(IeeeDiff, DoubleArithmeticMatchesHost) {
  host_arithmetic_check<double, uint64_t>("double", DFmode, DOUBLE, 7200);
}

// ---------------------------------------------------------------------------
// Half and quad against MPFR.

// MPFR set up to round like a binary format of precision P: exponents from
// emin - p + 1 (the smallest subnormal) to emax, in the module's convention
// of 0.1xxx * 2^e, which is MPFR's too.
class MpfrFormat {
 public:
  MpfrFormat(const real_format *fmt)
      : p_(fmt->p), saved_emin_(mpfr_get_emin()), saved_emax_(mpfr_get_emax()) {
    mpfr_set_emin(fmt->emin - fmt->p + 1);
    mpfr_set_emax(fmt->emax);
  }
  ~MpfrFormat() {
    mpfr_set_emin(saved_emin_);
    mpfr_set_emax(saved_emax_);
  }
  int p() const { return p_; }

  // Brings the result of an operation with ternary value T into the format.
  static void finish(mpfr_t x, int t) {
    t = mpfr_check_range(x, t, MPFR_RNDN);
    mpfr_subnormalize(x, t, MPFR_RNDN);
  }

 private:
  int p_;
  mpfr_exp_t saved_emin_, saved_emax_;
};

void mpz_from_u128(mpz_t z, u128 v) {
  mpz_set_ui(z, static_cast<unsigned long>(v >> 64));
  mpz_mul_2exp(z, z, 64);
  mpz_add_ui(z, z, static_cast<unsigned long>(v));
}

u128 u128_from_mpz(const mpz_t z) {
  mpz_t t;
  mpz_init(t);
  mpz_fdiv_q_2exp(t, z, 64);
  u128 v = u128{mpz_get_ui(t)} << 64;
  mpz_fdiv_r_2exp(t, z, 64);
  v |= mpz_get_ui(t);
  mpz_clear(t);
  return v;
}

// The value of the IEEE image X, exactly (X's precision fits in X).
void mpfr_from_image(mpfr_t x, const Layout &l, u128 v) {
  const int s = static_cast<int>(v >> (l.bits - 1)) & 1;
  const uint32_t e = l.exp_of(v);
  const u128 f = v & l.frac_mask();
  if (e == l.exp_max()) {
    if (f)
      mpfr_set_nan(x);
    else
      mpfr_set_inf(x, s ? -1 : 1);
    return;
  }
  if (e == 0 && f == 0) {
    mpfr_set_zero(x, s ? -1 : 1);
    return;
  }
  const u128 m = e == 0 ? f : f | (u128{1} << l.frac_bits);
  const int scale = (e == 0 ? 1 : static_cast<int>(e)) - l.bias() - l.frac_bits;
  mpz_t z;
  mpz_init(z);
  mpz_from_u128(z, m);
  if (s)
    mpz_neg(z, z);
  EXPECT_EQ(mpfr_set_z_2exp(x, z, scale, MPFR_RNDN), 0);
  mpz_clear(z);
}

// The IEEE image of X, which must be representable (NaNs give the default
// quiet NaN).
u128 image_from_mpfr(const Layout &l, const mpfr_t x) {
  if (mpfr_nan_p(x))
    return l.make(0, l.exp_max(), u128{1} << (l.frac_bits - 1));
  const int s = mpfr_signbit(x) ? 1 : 0;
  if (mpfr_inf_p(x))
    return l.make(s, l.exp_max(), 0);
  if (mpfr_zero_p(x))
    return l.make(s, 0, 0);
  mpz_t z;
  mpz_init(z);
  const long e = mpfr_get_z_2exp(z, x);
  mpz_abs(z, z);
  // Shift the integral significand to exactly frac_bits + 1 bits.
  const long width = static_cast<long>(mpz_sizeinbase(z, 2));
  long lead = e + width - 1;  // x is in [2^lead, 2^(lead + 1))
  if (width > l.frac_bits + 1) {
    EXPECT_EQ(
        mpz_scan1(z, 0) >= static_cast<mp_bitcnt_t>(width - l.frac_bits - 1),
        true);
    mpz_fdiv_q_2exp(z, z, width - l.frac_bits - 1);
  } else {
    mpz_mul_2exp(z, z, l.frac_bits + 1 - width);
  }
  u128 m = u128_from_mpz(z);
  mpz_clear(z);
  const long emin = 1 - l.bias();
  if (lead >= emin)
    return l.make(s, static_cast<uint32_t>(lead + l.bias()), m);
  const long shift = emin - lead;
  EXPECT_LT(shift, l.frac_bits + 1);
  EXPECT_EQ(m & ((u128{1} << shift) - 1), u128{0}) << "not subnormalized";
  return l.make(s, 0, m >> shift);
}

// The oracle helpers agree with the host on doubles, so their reading of
// images can be trusted for half and quad.
TEST(IeeeDiff, MpfrImageHelpersMatchHostDoubles) {
  const uint64_t seed = 99;
  Tally tally("oracle helpers on doubles", seed);
  Random rnd(seed);
  mpfr_t x;
  mpfr_init2(x, 53);
  for (int i = 0; i < CASES; i++) {
    const uint64_t d = static_cast<uint64_t>(rnd.image(DOUBLE));
    mpfr_set_d(x, double_of(d), MPFR_RNDN);
    const u128 back = image_from_mpfr(DOUBLE, x);
    mpfr_from_image(x, DOUBLE, d);
    const uint64_t host = bits_of(mpfr_get_d(x, MPFR_RNDN));
    tally.add(same_result(DOUBLE, back, d) && same_result(DOUBLE, host, d),
              hex(DOUBLE, d));
  }
  mpfr_clear(x);
}

// The module's conversion from double to FMT (bound to SFmode) against MPFR.
void mpfr_convert_check(const char *name, const real_format *fmt,
                        const Layout &l, int near_lo, int near_hi,
                        uint64_t seed) {
  ModeBinding bind(SFmode, fmt);
  Tally tally(name, seed);
  Random rnd(seed);
  MpfrFormat mf(fmt);
  mpfr_t x;
  mpfr_init2(x, mf.p());
  for (int i = 0; i < CASES; i++) {
    WordOrder wo(i & 1);
    const int near = DOUBLE.bias() + rnd.range(near_lo, near_hi);
    const uint64_t d = static_cast<uint64_t>(rnd.image(DOUBLE, near));
    MpfrFormat::finish(x, mpfr_set_d(x, double_of(d), MPFR_RNDN));
    const u128 want = image_from_mpfr(l, x);
    const u128 got = module_convert(DFmode, DOUBLE, SFmode, l, d);
    tally.add(
        same_result(l, got, want),
        hex(DOUBLE, d) + ": got " + hex(l, got) + ", mpfr " + hex(l, want));
  }
  mpfr_clear(x);
}

TEST(IeeeDiff, DoubleToHalfMatchesMpfr) {
  mpfr_convert_check("double to half", &ieee_half_format, HALF, -30, 20, 3100);
}

TEST(IeeeDiff, DoubleToQuadMatchesMpfr) {
  mpfr_convert_check("double to quad", &ieee_quad_format, QUAD, -1100, 1100,
                     3200);
}

int mpfr_op(int code, mpfr_t r, const mpfr_t a, const mpfr_t b) {
  switch (code) {
    case PLUS_EXPR:
      return mpfr_add(r, a, b, MPFR_RNDN);
    case MINUS_EXPR:
      return mpfr_sub(r, a, b, MPFR_RNDN);
    case MULT_EXPR:
      return mpfr_mul(r, a, b, MPFR_RNDN);
    default:
      return mpfr_div(r, a, b, MPFR_RNDN);
  }
}

void mpfr_arithmetic_check(const char *name, const real_format *fmt,
                           const Layout &l, uint64_t seed) {
  ModeBinding bind(SFmode, fmt);
  MpfrFormat mf(fmt);
  mpfr_t a, b, r;
  mpfr_inits2(mf.p(), a, b, r, static_cast<mpfr_ptr>(nullptr));
  for (int code : OPS) {
    const std::string check = std::string(name) + " " + op_name(code);
    Tally tally(check.c_str(), seed + code);
    Random rnd(seed + code);
    for (int i = 0; i < CASES; i++) {
      WordOrder wo(i & 1);
      u128 x, y;
      operands(rnd, l, code, &x, &y);
      mpfr_from_image(a, l, x);
      mpfr_from_image(b, l, y);
      MpfrFormat::finish(r, mpfr_op(code, r, a, b));
      const u128 want = image_from_mpfr(l, r);
      const u128 got = module_op(SFmode, l, code, x, y);
      tally.add(same_result(l, got, want),
                hex(l, x) + " " + op_name(code) + " " + hex(l, y) + ": got " +
                    hex(l, got) + ", mpfr " + hex(l, want));
    }
  }
  mpfr_clears(a, b, r, static_cast<mpfr_ptr>(nullptr));
}

TEST(IeeeDiff, HalfArithmeticMatchesMpfr) {
  mpfr_arithmetic_check("half", &ieee_half_format, HALF, 8100);
}

TEST(IeeeDiff, QuadArithmeticMatchesMpfr) {
  mpfr_arithmetic_check("quad", &ieee_quad_format, QUAD, 8200);
}

}  // namespace
