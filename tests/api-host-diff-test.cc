// The context API against the host CPU: binary32 and binary64 (SSE) add,
// subtract, multiply and divide, fused multiply-add (fma and fmaf: the FMA
// instruction, or the C library's correctly rounded emulation) and square
// root, the conversion from binary64 to binary32,
// from and to 64-bit integers and the rounding to integral values, in the
// four directions the CPU has (ties to away has no SSE mode; the MPFR test
// covers it), under fesetround, with the five flags from fetestexcept.
// Images are compared bit for bit, NaNs by class: which NaN payload and
// sign the CPU gives is its own choice.  Random images of every class,
// biased to the ends of the range and to cancelling operands.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "real/api.h"
#include "real/src/base/portability.h"
#include "test-util.h"

REAL_FENV_ACCESS_ON

namespace {

// Cases per operation and direction.
constexpr int kCases = test_util::kSanitized ? 20000 : 1000000;

// Every direction's thread seeds its own generator with this value. The draws don't depend on the
// direction, so all four see the same operands, and a reported case number can be reached again by
// replaying the sequence.
constexpr uint64_t kSeed = 0x6170692d686f7374ull;

// One rounding direction under both its names: the API's enumerator and the constant fesetround
// takes. The two have to mean the same direction, or every inexact case may differ.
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

// Ties a host type to its format descriptor, to an unsigned integer of the same size for its
// image, and to its exponent width. The primary template has no definition, so any type but float
// and double fails to compile.
template <typename T>
struct host;
template <>
struct host<double> {
  using bits = uint64_t;
  static const real_format *fmt() { return &ieee_double_format; }
  static constexpr int exponent_bits = 11;
};
template <>
struct host<float> {
  using bits = uint32_t;
  static const real_format *fmt() { return &ieee_single_format; }
  static constexpr int exponent_bits = 8;
};

// Builds the API value from the image itself, so subnormals, the sign of zero and infinities
// arrive unchanged. The image goes in as 32-bit words, low word first: 1.0 as a double gives {0,
// 0x3ff00000}, as a float {0x3f800000, 0}.
template <typename T>
real::value value_of(T x) {
  typename host<T>::bits u;
  std::memcpy(&u, &x, sizeof u);
  // The image is widened to 64 bits before the shift, since shifting a 32-bit integer by 32 is
  // undefined; for float the second word is then simply 0.
  const long buf[2] = {
      static_cast<long>(static_cast<uint32_t>(u)),
      static_cast<long>(static_cast<uint32_t>(uint64_t{u} >> 32))};
  return real::from_image(host<T>::fmt(), buf);
}

// The inverse of value_of: encodes the record in T's format and reassembles the words, low word
// first.
template <typename T>
T host_of(const real::value &v) {
  long buf[2] = {0, 0};
  real_to_target_fmt(buf, &v.record(), host<T>::fmt());
  // Going through uint32_t drops whatever a 64-bit long holds above bit 31, so a sign-extended low
  // word cannot spill ones into the high half.
  const uint64_t u = static_cast<uint32_t>(buf[0]) |
                     uint64_t{static_cast<uint32_t>(buf[1])} << 32;
  const auto b = static_cast<typename host<T>::bits>(u);
  T x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// Any bits, exponents near the middle (short significands), near the ends.
template <typename T>
T random_value(std::mt19937_64 &gen) {
  using B = typename host<T>::bits;
  // Exponent and fraction widths: 11 and 64 - 1 - 11 = 52 for double, 8 and 32 - 1 - 8 = 23 for
  // float.
  constexpr int eb = host<T>::exponent_bits, fb = 8 * sizeof(B) - 1 - eb;
  B u = static_cast<B>(gen());
  const B emask = static_cast<B>(((B{1} << eb) - 1) << fb);
  B e = 0;
  // Picks only the exponent field; the sign and fraction stay those of the random word. Case 0
  // keeps the word's own exponent, so any class can come up.
  switch (gen() % 4) {
    case 0:
      e = static_cast<B>((u & emask) >> fb);
      break;
    case 1:
      // For double this is a field of 1016 to 1031, that is 2^-7 to 2^8 with the bias of 1023, so
      // two such operands overlap in a sum.
      e = static_cast<B>((B{1} << (eb - 1)) - 8 + gen() % 16);
      // Half of these keep just the top 6 fraction bits. With the implicit bit that is 7
      // significant bits, so a product of two needs at most 14 and is exact, which tests that
      // inexact stays clear.
      if (gen() % 2)
        u &= static_cast<B>(~((B{1} << (fb - 6)) - 1));
      break;
    case 2:
      // Fields 0 to 2 give subnormals and the smallest normals. The other branch gives the
      // all-ones field (NaN, or infinity if the fraction is 0) and the two largest finite binades.
      e = gen() % 2 ? static_cast<B>(gen() % 3)
                    : static_cast<B>((B{1} << eb) - 1 - gen() % 3);
      break;
    default:
      // The modulus leaves out the all-ones field, so this case is always finite.
      e = static_cast<B>(gen() % ((B{1} << eb) - 1));
      break;
  }
  u = static_cast<B>((u & ~emask) | (e << fb));
  T x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// Translates the exceptions raised since the last feclearexcept into the API's status bits. They
// are sticky, so callers clear them just before the operation and read them right after it.
real::status host_flags() {
  const int f = std::fetestexcept(FE_ALL_EXCEPT);
  return (f & FE_INVALID ? real::status_invalid : 0) |
         (f & FE_DIVBYZERO ? real::status_division_by_zero : 0) |
         (f & FE_OVERFLOW ? real::status_overflow : 0) |
         (f & FE_UNDERFLOW ? real::status_underflow : 0) |
         (f & FE_INEXACT ? real::status_inexact : 0);
}

// Compares bytes rather than using ==, which would take +0 and -0 as equal and miss a wrong sign
// of zero.
template <typename T>
bool same_bits(T a, T b) {
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Hexadecimal notation shows a double exactly, so results one unit in the last place apart print
// differently.
std::string hex_float(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", x);
  return buf;
}

// Compares results and counts failures for one operation group in one direction. Each thread makes
// its own, so the count needs no lock.
struct checker {
  const char *what;
  const direction &dir;
  int failures = 0;

  // Form for one or two operands of a common type. The operands serve only the failure message, so
  // callers with a single operand pass 0 for the other.
  template <typename T, typename Arg>
  void check(int i, Arg a, Arg b, T want, real::status want_flags, T got,
             real::status got_flags) {
    check_operands<T>(i, {static_cast<double>(a), static_cast<double>(b)}, want,
                      want_flags, got, got_flags);
  }

  template <typename T>
  void check_operands(int i, std::initializer_list<double> operands, T want,
                      real::status want_flags, T got, real::status got_flags) {
    if (same_bits(got, want) && got_flags == want_flags)
      return;
    // Failures past the tenth are counted but not printed, which keeps a systematic error from
    // flooding the log.
    if (++failures > 10)
      return;
    std::string args;
    for (double x : operands)
      args += (args.empty() ? "" : ", ") + hex_float(x);
    ADD_FAILURE() << what << " " << dir.name << " case " << i << " (seed "
                  << kSeed << "): " << args << ": host " << hex_float(want)
                  << " flags " << want_flags << ", real " << hex_float(got)
                  << " flags " << got_flags;
  }
};

// BODY (a direction) run for the four directions at once, one thread each:
// the floating-point environment is per thread.  The host's images hold the
// low word first.
template <typename Body>
void in_every_direction(Body body) {
  // Constructed before the first thread starts and destroyed after the last join, so it spans all
  // the conversions the threads make.
  test_util::WordOrder words(false);
  std::vector<std::thread> threads;
  // std::thread copies its arguments; cref hands over the table's own element, which the checker
  // then keeps by reference.
  for (const direction &dir : kDirections)
    threads.emplace_back(body, std::cref(dir));
  for (std::thread &t : threads)
    t.join();
}

template <typename T>
void arithmetic_matches_host() {
  const real_format *fmt = host<T>::fmt();
  in_every_direction([fmt](const direction &dir) {
    std::mt19937_64 gen(kSeed);
    real::context ctx;
    ctx.set_rounding(dir.api);
    checker c{"arithmetic", dir};
    // The operation is i % 4, so each of the four gets kCases cases.
    for (int i = 0; i < 4 * kCases; i++) {
      const int op = i % 4;
      // volatile keeps the compiler from folding the host operation at compile time, where the
      // direction and flags would not apply. One pair in eight gets b = -a * (1 + k * epsilon)
      // with k from 0 to 2: for a = 1 and k = 1 the sum is just -epsilon, and for k = 0 it is an
      // exact zero, whose sign depends on the direction.
      volatile T a = random_value<T>(gen), b = random_value<T>(gen);
      // Cancelling and far-apart operands.
      if (gen() % 8 == 0)
        b = static_cast<T>(-a * (1 + static_cast<T>(gen() % 3) *
                                         std::numeric_limits<T>::epsilon()));
      // Building the operands may itself raise exceptions, so the flags are cleared only now, with
      // nothing but the tested operation before they are read.
      std::fesetround(dir.host);
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile T want = op == 0   ? a + b
                        : op == 1 ? a - b
                        : op == 2 ? a * b
                                  : a / b;
      const real::status want_flags = host_flags();
      // Back to nearest before the library runs and the next operands are built, so the host's
      // direction affects only the expected result.
      std::fesetround(FE_TONEAREST);
      // Without this, flags from earlier cases would be compared too. The direction was set once
      // before the loop and has to survive the call.
      ctx.clear();
      const real::value x = value_of<T>(a), y = value_of<T>(b);
      const real::value r = op == 0   ? real::add(ctx, fmt, x, y)
                            : op == 1 ? real::subtract(ctx, fmt, x, y)
                            : op == 2 ? real::multiply(ctx, fmt, x, y)
                                      : real::divide(ctx, fmt, x, y);
      c.check<T, T>(i, a, b, want, want_flags, host_of<T>(r), ctx.flags());
    }
  });
}

TEST(ApiHostDiff, Binary32Arithmetic) { arithmetic_matches_host<float>(); }
TEST(ApiHostDiff, Binary64Arithmetic) { arithmetic_matches_host<double>(); }

// The host's fused multiply-add of T.
float host_fma(float a, float b, float c) { return std::fmaf(a, b, c); }
double host_fma(double a, double b, double c) { return std::fma(a, b, c); }

// fma with random operands, an addend that cancels the product now and
// then (to its last bits, or exactly), and sqrt of the first operand.
template <typename T>
void fma_and_sqrt_match_host() {
  const real_format *fmt = host<T>::fmt();
  in_every_direction([fmt](const direction &dir) {
    std::mt19937_64 gen(kSeed);
    real::context ctx;
    ctx.set_rounding(dir.api);
    // Separate checkers, so that many fma failures do not use up the ten reports for sqrt.
    checker fma_check{"fma", dir}, sqrt_check{"sqrt", dir};
    for (int i = 0; i < kCases; i++) {
      volatile T a = random_value<T>(gen), b = random_value<T>(gen),
                 c = random_value<T>(gen);
      // The product is rounded here to nearest, so fma returns its rounding error. For doubles a =
      // b = 1 + 2^-52, c is -(1 + 2^-51) and the exact result is 2^-104, where a multiply followed
      // by an add would give 0.
      if (gen() % 4 == 0)
        c = static_cast<T>(-a * b);
      // A negative nonzero operand only makes sqrt invalid, so some are made positive. As c is
      // already set, a changed sign makes it add to the product instead of cancelling it.
      if (gen() % 16 == 0)
        a = std::fabs(a);
      std::fesetround(dir.host);
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile T want_fma = host_fma(a, b, c);
      const real::status fma_flags = host_flags();
      // Cleared again so that the flags of fma are not charged to sqrt.
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile T want_sqrt = std::sqrt(a);
      const real::status sqrt_flags = host_flags();
      std::fesetround(FE_TONEAREST);
      const real::value x = value_of<T>(a), y = value_of<T>(b),
                        z = value_of<T>(c);
      ctx.clear();
      const real::value f = real::fma(ctx, fmt, x, y, z);
      fma_check.check_operands<T>(i, {a, b, c}, want_fma, fma_flags,
                                  host_of<T>(f), ctx.flags());
      ctx.clear();
      const real::value s = real::sqrt(ctx, fmt, x);
      sqrt_check.check_operands<T>(i, {a}, want_sqrt, sqrt_flags, host_of<T>(s),
                                   ctx.flags());
    }
  });
}

TEST(ApiHostDiff, Binary32FmaAndSqrt) { fma_and_sqrt_match_host<float>(); }
TEST(ApiHostDiff, Binary64FmaAndSqrt) { fma_and_sqrt_match_host<double>(); }

TEST(ApiHostDiff, ConversionsAndIntegers) {
  in_every_direction([](const direction &dir) {
    std::mt19937_64 gen(kSeed);
    real::context ctx;
    ctx.set_rounding(dir.api);
    checker c{"conversion", dir};
    for (int i = 0; i < kCases; i++) {
      volatile double d = random_value<double>(gen);
      if (i % 3 == 0)
        d = std::ldexp(static_cast<double>(static_cast<int64_t>(gen())),
                       static_cast<int>(gen() % 80) - 70);
      const volatile int64_t n = static_cast<int64_t>(gen()) >> (gen() % 64);
      std::fesetround(dir.host);
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile float f = static_cast<float>(d);
      const real::status f_flags = host_flags();
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile double from_int = static_cast<double>(n);
      const real::status from_int_flags = host_flags();
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile long long to_int = std::llrint(d);
      const real::status to_int_flags = host_flags();
      // Out of range, C leaves llrint's value to the host: x86 gives the
      // most negative integer, which is the library's answer on every host;
      // other hosts saturate.  Their flags are still the oracle.
      if (!REAL_TEST_X86_HOST_FLOATS && (to_int_flags & real::status_invalid))
        to_int = INT64_MIN;
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile double integral = std::nearbyint(d);
      const real::status integral_flags = host_flags();
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile double integral_exact = std::rint(d);
      const real::status exact_flags = host_flags();
      std::fesetround(FE_TONEAREST);

      const real::value x = value_of<double>(d);
      ctx.clear();
      const real::value rf = real::convert(ctx, &ieee_single_format, x);
      c.check<float, double>(i, d, 0, f, f_flags, host_of<float>(rf),
                             ctx.flags());
      ctx.clear();
      const real::value ri = real::from_int64(ctx, &ieee_double_format, n);
      c.check<double, double>(i, static_cast<double>(n), 0, from_int,
                              from_int_flags, host_of<double>(ri), ctx.flags());
      ctx.clear();
      const int64_t got_int = real::to_int64(ctx, x);
      c.check<double, double>(i, d, 0, static_cast<double>(to_int),
                              to_int_flags, static_cast<double>(got_int),
                              ctx.flags());
      ctx.clear();
      const real::value rr =
          real::round_to_integral(ctx, &ieee_double_format, x);
      c.check<double, double>(i, d, 0, integral, integral_flags,
                              host_of<double>(rr), ctx.flags());
      ctx.clear();
      const real::value re =
          real::round_to_integral_exact(ctx, &ieee_double_format, x);
      c.check<double, double>(i, d, 0, integral_exact, exact_flags,
                              host_of<double>(re), ctx.flags());
    }
  });
}

}  // namespace
