// The context API against the host's x87 unit: ieee_extended_intel_96
// under 64-bit precision control and ieee_extended_intel_96_round_53 under
// 53-bit precision control (the control word's PC field, set with fldcw),
// for add, subtract, multiply, divide, square root and the conversions from
// and to binary64, in the four directions the x87 has (ties to away has no
// x87 mode; the MPFR test covers it), under fesetround, with the five IEEE
// flags from fetestexcept.  Images are compared bit for bit, NaNs by class
// (which NaN the unit gives is its own choice).  The x87's denormal-operand
// flag is no IEEE flag: fetestexcept's FE_ALL_EXCEPT leaves it out, and so
// does this comparison.
//
// What the unit does is what the descriptors define, checked here:
// - Tininess is detected after rounding, at the precision the control word
//   gives (as on SSE): a product that rounds to the smallest normal
//   magnitude raises no underflow.  The contexts keep that default rule;
//   the fixed cases below fail under the rule before rounding.
// - Under 53-bit precision control the exponent range stays the x87's
//   15-bit one, as round_53's descriptor has it (binary64's precision,
//   emin -16382 and emax 16383 in IEEE's terms, subnormals on the 53-bit
//   grid of the smallest normal, a quantum of 2^-16434): the unit rounds a
//   tiny result once to that grid and stores it as an 80-bit denormal.
//   Overflow is at the largest 53-bit significand with the top exponent.
// - Conversions to binary64 (fstp) round in the direction at binary64's
//   precision and range whatever the precision control; those from
//   binary64 are exact, invalid only for a signalling NaN.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "real/api.h"
#include "real/src/base/portability.h"
#include "test-util.h"

REAL_FENV_ACCESS_ON

namespace {

#if defined(__x86_64__) || defined(__i386__)

// Cases per operation and direction.
constexpr int kCases = test_util::kSanitized ? 20000 : 1000000;
constexpr uint64_t kSeed = 0x7838372d64696666ull;

struct direction {
  real::rounding api;
  int host;
  const char *name;
};
constexpr direction kDirections[] = {
    {real::rounding::ties_to_even, FE_TONEAREST, "even"},
    {real::rounding::toward_zero, FE_TOWARDZERO, "zero"},
    {real::rounding::upward, FE_UPWARD, "up"},
    {real::rounding::downward, FE_DOWNWARD, "down"},
};

// The x87 control word's precision-control field (bits 8 and 9): 10 for
// 53 bits, 11 for 64.
constexpr unsigned short kPrecisionMask = 0x300;
constexpr unsigned short kPrecision53 = 0x200;
constexpr unsigned short kPrecision64 = 0x300;

unsigned short control_word() {
  unsigned short cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void set_control_word(unsigned short cw) {
  asm volatile("fldcw %0" : : "m"(cw));
}

// Sets the precision control for the life of the object; fesetround
// changes only the rounding field.
class precision_control {
 public:
  explicit precision_control(unsigned short pc) : saved_(control_word()) {
    set_control_word(
        static_cast<unsigned short>((saved_ & ~kPrecisionMask) | pc));
  }
  ~precision_control() { set_control_word(saved_); }
  precision_control(const precision_control &) = delete;
  precision_control &operator=(const precision_control &) = delete;

 private:
  unsigned short saved_;
};

// The 80 bits of a long double: 64 significand bits (the integer bit
// explicit) and 16 of sign and exponent.
struct bits80 {
  uint64_t sig;
  uint16_t se;
};

bits80 bits_of(long double x) {
  unsigned char b[sizeof(long double)];
  std::memcpy(b, &x, sizeof b);
  bits80 r;
  std::memcpy(&r.sig, b, 8);
  std::memcpy(&r.se, b + 8, 2);
  return r;
}

long double long_double_of(bits80 v) {
  unsigned char b[sizeof(long double)] = {};
  std::memcpy(b, &v.sig, 8);
  std::memcpy(b + 8, &v.se, 2);
  long double x;
  std::memcpy(&x, b, sizeof x);
  return x;
}

bool is_nan80(bits80 v) {
  return (v.se & 0x7fff) == 0x7fff && (v.sig << 1) != 0;
}

// The contexts here read and write the x87 image as memory holds it: the
// low significand word first (the format's least-significant-first order).
real::context new_context(real::rounding d) {
  real::context ctx;
  ctx.set_rounding(d);
  ctx.set_word_order(real::word_order::least_significant_first);
  return ctx;
}

real::value value_of(real::context &ctx, const real_format *fmt, bits80 v) {
  const long buf[4] = {static_cast<long>(static_cast<uint32_t>(v.sig)),
                       static_cast<long>(static_cast<uint32_t>(v.sig >> 32)),
                       static_cast<long>(v.se), 0};
  return real::from_image(ctx, fmt, buf);
}

bits80 bits_of(real::context &ctx, const real_format *fmt,
               const real::value &v) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  const real::status saved = ctx.flags();
  real::to_image(ctx, fmt, v, buf);
  ctx.clear();
  ctx.raise(saved);
  bits80 r;
  r.sig = static_cast<uint32_t>(buf[0]) |
          uint64_t{static_cast<uint32_t>(buf[1])} << 32;
  r.se = static_cast<uint16_t>(buf[2]);
  return r;
}

double double_of(const real::value &v) {
  real::context ctx = new_context(real::rounding::ties_to_even);
  long buf[2] = {0, 0};
  real::to_image(ctx, &ieee_double_format, v, buf);
  const uint64_t u = static_cast<uint32_t>(buf[0]) |
                     uint64_t{static_cast<uint32_t>(buf[1])} << 32;
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

real::value value_of(real::context &ctx, double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  const long buf[2] = {static_cast<long>(static_cast<uint32_t>(u)),
                       static_cast<long>(static_cast<uint32_t>(u >> 32))};
  return real::from_image(ctx, &ieee_double_format, buf);
}

// A random canonical x87 value (the integer bit set exactly for nonzero
// exponents: no pseudo-denormals or unnormals), any bits, exponents near
// the middle (short significands), near the ends of the range; with
// SIG_BITS significand bits (53 for round_53, now and then 64 to read a
// wider operand).
bits80 random_x87(std::mt19937_64 &gen, int sig_bits) {
  bits80 v;
  uint64_t sig = gen();
  uint32_t e = 0;
  switch (gen() % 4) {
    case 0:
      e = static_cast<uint32_t>(gen() & 0x7fff);
      break;
    case 1:
      e = 0x3fff - 8 + static_cast<uint32_t>(gen() % 16);
      if (gen() % 2)
        sig &= ~((uint64_t{1} << 58) - 1);
      break;
    case 2:
      e = gen() % 2 ? static_cast<uint32_t>(gen() % 3)
                    : 0x7fff - static_cast<uint32_t>(gen() % 3);
      break;
    default:
      e = static_cast<uint32_t>(gen() % 0x7fff);
      break;
  }
  if (sig_bits < 64 && gen() % 8 != 0)
    sig &= ~((uint64_t{1} << (64 - sig_bits)) - 1);
  if (e == 0x7fff) {
    // An infinity or a NaN, quiet or signalling, never the pseudo forms.
    sig = gen() % 3 == 0 ? 0 : sig;
    if ((sig << 1) == 0)
      sig = 0;
  }
  sig = e == 0 ? sig & ~(uint64_t{1} << 63) : sig | uint64_t{1} << 63;
  v.sig = sig;
  v.se = static_cast<uint16_t>(e | (gen() % 2) << 15);
  return v;
}

real::status host_flags() {
  const int f = std::fetestexcept(FE_ALL_EXCEPT);
  return (f & FE_INVALID ? real::status_invalid : 0) |
         (f & FE_DIVBYZERO ? real::status_division_by_zero : 0) |
         (f & FE_OVERFLOW ? real::status_overflow : 0) |
         (f & FE_UNDERFLOW ? real::status_underflow : 0) |
         (f & FE_INEXACT ? real::status_inexact : 0);
}

std::string hex80(bits80 v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04x:%016llx", v.se,
                static_cast<unsigned long long>(v.sig));
  return buf;
}

long double x87_sqrt(long double x) {
  asm volatile("fsqrt" : "+t"(x));
  return x;
}

enum class op { add, subtract, multiply, divide, sqrt, count };
const char *const kOpNames[] = {"add", "subtract", "multiply", "divide",
                                "sqrt"};

// Products at the bottom of the normal range: (1 - 2^-p+1) (1 + 2^-p+1)
// 2^-16382 with p the precision, just below the smallest normal, which it
// rounds to in the nearest and upward directions (tiny before rounding,
// not after); and (1 + 2^-p+1) 2^-16382 / 2: a subnormal that loses its
// last bit.
struct fixed_case {
  op o;
  bits80 a, b;
};
const fixed_case kFixed53[] = {
    {op::multiply, {0xfffffffffffff000, 0x3ffe}, {0x8000000000000800, 0x0001}},
    {op::multiply, {0x8000000000000800, 0x0001}, {0x8000000000000000, 0x3ffe}},
};
const fixed_case kFixed64[] = {
    {op::multiply, {0xfffffffffffffffe, 0x3ffe}, {0x8000000000000001, 0x0001}},
    {op::multiply, {0x8000000000000001, 0x0001}, {0x8000000000000000, 0x3ffe}},
};

// BODY (a direction) run for the four directions at once, one thread each:
// the x87 control word and the floating-point environment are per thread.
template <typename Body>
void in_every_direction(Body body) {
  std::vector<std::thread> threads;
  for (const direction &dir : kDirections)
    threads.emplace_back(body, std::cref(dir));
  for (std::thread &t : threads)
    t.join();
}

// One format against the unit under precision control PC.
void x87_arithmetic_matches(const real_format *fmt, unsigned short pc,
                            int sig_bits) {
  const fixed_case *fixed = sig_bits == 53 ? kFixed53 : kFixed64;
  constexpr int kFixed = sizeof kFixed53 / sizeof kFixed53[0];
  in_every_direction([=](const direction &dir) {
    std::mt19937_64 gen(kSeed);
    real::context ctx = new_context(dir.api);
    int failures = 0;
    for (int i = -kFixed; i < kCases * static_cast<int>(op::count); i++) {
      op o = static_cast<op>((i + kFixed) % static_cast<int>(op::count));
      bits80 ab = random_x87(gen, sig_bits), bb = random_x87(gen, sig_bits);
      if (i < 0) {
        o = fixed[i + kFixed].o;
        ab = fixed[i + kFixed].a;
        bb = fixed[i + kFixed].b;
      }
      if (i >= 0 && gen() % 8 == 0 && !is_nan80(ab)) {
        // A cancelling operand: -a, to its last bits or exactly.
        bb = ab;
        bb.se ^= 0x8000;
        if (gen() % 2 && bb.sig != 0)
          bb.sig += (gen() % 3) << (64 - sig_bits);
        if ((bb.se & 0x7fff) != 0)
          bb.sig |= uint64_t{1} << 63;
      }
      // Now and then operands whose product or quotient lands near the
      // bottom of the normal range, where tininess and the subnormals
      // decide.
      const uint32_t ea = ab.se & 0x7fff;
      if (i >= 0 && gen() % 4 == 0 && ea != 0 && ea != 0x7fff &&
          (o == op::multiply || o == op::divide)) {
        const int shift = static_cast<int>(gen() % 70) - 64;
        const int eb = o == op::multiply
                           ? 2 * 0x3fff - 16382 - static_cast<int>(ea) + shift
                           : static_cast<int>(ea) + 16382 - shift;
        if (eb > 0 && eb < 0x7fff) {
          bb.se = static_cast<uint16_t>((bb.se & 0x8000) | eb);
          bb.sig |= uint64_t{1} << 63;
        }
      }
      volatile long double a = long_double_of(ab), b = long_double_of(bb);
      volatile long double want;
      real::status want_flags;
      {
        precision_control control(pc);
        std::fesetround(dir.host);
        std::feclearexcept(FE_ALL_EXCEPT);
        switch (o) {
          case op::add:
            want = a + b;
            break;
          case op::subtract:
            want = a - b;
            break;
          case op::multiply:
            want = a * b;
            break;
          case op::divide:
            want = a / b;
            break;
          default:
            want = x87_sqrt(a);
            break;
        }
        want_flags = host_flags();
        std::fesetround(FE_TONEAREST);
      }
      ctx.clear();
      const real::value x = value_of(ctx, fmt, ab), y = value_of(ctx, fmt, bb);
      const real::value r = o == op::add        ? real::add(ctx, fmt, x, y)
                            : o == op::subtract ? real::subtract(ctx, fmt, x, y)
                            : o == op::multiply ? real::multiply(ctx, fmt, x, y)
                            : o == op::divide   ? real::divide(ctx, fmt, x, y)
                                                : real::sqrt(ctx, fmt, x);
      const real::status got_flags = ctx.flags();
      const bits80 got = bits_of(ctx, fmt, r), host = bits_of(want);
      bool same = is_nan80(host) || is_nan80(got)
                      ? is_nan80(host) && is_nan80(got)
                      : got.sig == host.sig && got.se == host.se;
      same = same && got_flags == want_flags;
      if (same || ++failures > 10)
        continue;
      ADD_FAILURE() << fmt->name << " " << kOpNames[static_cast<int>(o)] << " "
                    << dir.name << " case " << i << " (seed " << kSeed
                    << "): " << hex80(ab) << ", " << hex80(bb) << ": host "
                    << hex80(host) << " flags " << want_flags << ", real "
                    << hex80(got) << " flags " << got_flags;
    }
  });
}

TEST(ApiX87Diff, Extended64BitArithmetic) {
  x87_arithmetic_matches(&ieee_extended_intel_96_format, kPrecision64, 64);
}

TEST(ApiX87Diff, Extended53BitArithmetic) {
  x87_arithmetic_matches(&ieee_extended_intel_96_round_53_format, kPrecision53,
                         53);
}

// Random doubles in (exact, with invalid for a signalling NaN), and
// extended values out to binary64 (rounded in the direction, with
// overflow and underflow at binary64's range), for both formats.
void x87_conversions_match(const real_format *fmt, unsigned short pc,
                           int sig_bits) {
  in_every_direction([=](const direction &dir) {
    std::mt19937_64 gen(kSeed + 1);
    real::context ctx = new_context(dir.api);
    int failures = 0;
    auto fail = [&](int i, const char *what, const std::string &in,
                    const std::string &host, real::status hf,
                    const std::string &got, real::status gf) {
      if (++failures <= 10)
        ADD_FAILURE() << fmt->name << " " << what << " " << dir.name << " case "
                      << i << " (seed " << kSeed + 1 << "): " << in << ": host "
                      << host << " flags " << hf << ", real " << got
                      << " flags " << gf;
    };
    for (int i = 0; i < kCases; i++) {
      bits80 xb = random_x87(gen, sig_bits);
      // Exponents around binary64's ends, where the narrowing overflows or
      // underflows.
      if (gen() % 2 && (xb.se & 0x7fff) != 0 && (xb.se & 0x7fff) != 0x7fff) {
        const int e = gen() % 2
                          ? 0x3fff + 1023 - 2 + static_cast<int>(gen() % 4)
                          : 0x3fff - 1022 - 56 + static_cast<int>(gen() % 60);
        xb.se = static_cast<uint16_t>((xb.se & 0x8000) | e);
      }
      uint64_t du = gen();
      if (gen() % 4 == 0)
        du = (du & 0x800fffffffffffffull) |
             (gen() % 2 ? 0x7ff0000000000000ull : 0);
      double d_in;
      std::memcpy(&d_in, &du, sizeof d_in);
      volatile long double x = long_double_of(xb);
      volatile double d = d_in;
      volatile double narrow;
      volatile long double wide;
      real::status narrow_flags, wide_flags;
      {
        precision_control control(pc);
        std::fesetround(dir.host);
        std::feclearexcept(FE_ALL_EXCEPT);
        narrow = static_cast<double>(x);
        narrow_flags = host_flags();
        std::feclearexcept(FE_ALL_EXCEPT);
        wide = d;
        wide_flags = host_flags();
        std::fesetround(FE_TONEAREST);
      }
      ctx.clear();
      const real::value rn =
          real::convert(ctx, &ieee_double_format, value_of(ctx, fmt, xb));
      const double got_narrow = double_of(rn);
      const volatile double host_narrow = narrow;
      const bool narrow_same =
          std::isnan(host_narrow) || std::isnan(got_narrow)
              ? std::isnan(host_narrow) && std::isnan(got_narrow)
              : std::memcmp(&got_narrow,
                            const_cast<const double *>(&host_narrow),
                            sizeof got_narrow) == 0;
      if (!narrow_same || ctx.flags() != narrow_flags)
        fail(i, "to binary64", hex80(xb), std::to_string(host_narrow),
             narrow_flags, std::to_string(got_narrow), ctx.flags());
      ctx.clear();
      const real::value rw = real::convert(ctx, fmt, value_of(ctx, d_in));
      const bits80 got_wide = bits_of(ctx, fmt, rw), host_wide = bits_of(wide);
      const bool wide_same =
          is_nan80(host_wide) || is_nan80(got_wide)
              ? is_nan80(host_wide) && is_nan80(got_wide)
              : got_wide.sig == host_wide.sig && got_wide.se == host_wide.se;
      if (!wide_same || ctx.flags() != wide_flags) {
        char in[32];
        std::snprintf(in, sizeof in, "%a", d_in);
        fail(i, "from binary64", in, hex80(host_wide), wide_flags,
             hex80(got_wide), ctx.flags());
      }
    }
  });
}

TEST(ApiX87Diff, Extended64BitConversions) {
  x87_conversions_match(&ieee_extended_intel_96_format, kPrecision64, 64);
}

TEST(ApiX87Diff, Extended53BitConversions) {
  x87_conversions_match(&ieee_extended_intel_96_round_53_format, kPrecision53,
                        53);
}

#else

TEST(ApiX87Diff, NeedsAnX87) { GTEST_SKIP() << "no x87 unit on this host"; }

#endif

}  // namespace
