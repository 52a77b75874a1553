// The nearest-even operations in binary32 and binary64 against the host:
// the CPU's FMA and square-root instructions (through glibc's fma and
// sqrt, correctly rounded) and glibc's remainder, fmod, logb, scalbn,
// nextafter, fmin, fmax, fminimum, fmaximum, fminimum_num and fmaximum_num,
// images compared bit for bit (NaNs by class) and the inexact flag with
// fetestexcept.  Operands are random images of every class, with addends
// that cancel the product.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "real/real.h"
#include "test-util.h"

namespace {

using test_util::WordOrder;

constexpr int kCases = test_util::kSanitized ? 20000 : 1000000;

constexpr uint64_t kSeed = 0x686f73742d6f7073ull;

// The host type T and its format.
template <typename T>
struct host;
template <>
struct host<double> {
  using bits = uint64_t;
  static const real_format *fmt() { return &ieee_double_format; }
  static int exponent_bits() { return 11; }
};
template <>
struct host<float> {
  using bits = uint32_t;
  static const real_format *fmt() { return &ieee_single_format; }
  static int exponent_bits() { return 8; }
};

template <typename T>
real_value record_of(T x) {
  typename host<T>::bits u;
  std::memcpy(&u, &x, sizeof u);
  long buf[2] = {static_cast<long>(static_cast<uint32_t>(u)),
                 static_cast<long>(static_cast<uint32_t>(uint64_t{u} >> 32))};
  real_value r;
  real_from_target_fmt(&r, buf, host<T>::fmt());
  return r;
}

template <typename T>
T host_of(const real_value &r) {
  long buf[2] = {0, 0};
  real_to_target_fmt(buf, &r, host<T>::fmt());
  const uint64_t u = static_cast<uint32_t>(buf[0]) |
                     uint64_t{static_cast<uint32_t>(buf[1])} << 32;
  const typename host<T>::bits b = static_cast<typename host<T>::bits>(u);
  T x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// Random images: any bits, or a biased exponent near the middle, or the
// extremes of the range (subnormals, the largest values, specials).
template <typename T>
T random_value(std::mt19937_64 &gen) {
  using B = typename host<T>::bits;
  const int total = 8 * sizeof(B), eb = host<T>::exponent_bits();
  const int fb = total - 1 - eb;
  B u = static_cast<B>(gen());
  const B emask = static_cast<B>(((B{1} << eb) - 1) << fb);
  switch (gen() % 4) {
    case 0:
      break;
    case 1: {
      // Exponents near the middle; sometimes a short significand.
      const B e = static_cast<B>((B{1} << (eb - 1)) - 8 + gen() % 16);
      u = static_cast<B>((u & ~emask) | (e << fb));
      if (gen() % 2)
        u &= static_cast<B>(~((B{1} << (fb - 6)) - 1));
      break;
    }
    case 2: {
      const B e = gen() % 2 ? static_cast<B>(gen() % 3)
                            : static_cast<B>((B{1} << eb) - 1 - gen() % 3);
      u = static_cast<B>((u & ~emask) | (e << fb));
      break;
    }
    default: {
      const B e = static_cast<B>(gen() % ((B{1} << eb) - 1));
      u = static_cast<B>((u & ~emask) | (e << fb));
      break;
    }
  }
  T x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

template <typename T>
bool is_signalling(T x) {
  typename host<T>::bits u;
  std::memcpy(&u, &x, sizeof u);
  const int quiet_bit = 8 * sizeof u - 2 - host<T>::exponent_bits();
  return std::isnan(x) && !((u >> quiet_bit) & 1);
}

template <typename T>
bool same_bits(T a, T b) {
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Runs HOST_OP under a cleared inexact flag and compares its result and flag
// with REAL_OP's.
template <typename T, typename Host, typename Real>
void compare(const char *what, int i, T want_arg_text, Host host_op,
             Real real_op, int *failures) {
  std::feclearexcept(FE_ALL_EXCEPT);
  const T want = host_op();
  const bool want_inexact = std::fetestexcept(FE_INEXACT) != 0;
  real_value r;
  const bool got_inexact = real_op(&r);
  const T got = host_of<T>(r);
  // qemu-user's fused multiply-add of s390x raises no inexact flag: under
  // an emulator the fma's results are compared, not its flag.
  const bool flag_trusted =
      !(test_util::kEmulated && std::string(what) == "fma");
  if (!same_bits(got, want) ||
      (flag_trusted && got_inexact != want_inexact && !std::isnan(want))) {
    if (++*failures <= 10)
      ADD_FAILURE() << what << " case " << i << " (seed " << kSeed
                    << "): first operand " << std::hexfloat << want_arg_text
                    << " got " << got << " inexact " << got_inexact << ", want "
                    << want << " inexact " << want_inexact;
  }
}

template <typename T>
class HostDiff : public ::testing::Test {};
using HostTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(HostDiff, HostTypes);

TYPED_TEST(HostDiff, FusedMultiplyAdd) {
  using T = TypeParam;
  WordOrder wo(false);
  const real_format *fmt = host<T>::fmt();
  std::mt19937_64 gen(kSeed);
  int failures = 0;
  for (int i = 0; i < kCases; i++) {
    const T a = random_value<T>(gen), b = random_value<T>(gen);
    T c = random_value<T>(gen);
    if (i % 3 == 0) {
      // The negated rounded product, nudged by a few units.
      volatile T p = a * b;
      T q = -p;
      for (int k = static_cast<int>(gen() % 5); k > 0; k--)
        q = std::nextafter(q, gen() % 2 ? T(INFINITY) : T(-INFINITY));
      c = q;
    }
    const real_value x = record_of(a), y = record_of(b), z = record_of(c);
    compare<T>(
        "fma", i, a, [&] { return std::fma(a, b, c); },
        [&](real_value *r) { return real_fma(r, fmt, &x, &y, &z); }, &failures);
  }
}

TYPED_TEST(HostDiff, SquareRoot) {
  using T = TypeParam;
  WordOrder wo(false);
  const real_format *fmt = host<T>::fmt();
  std::mt19937_64 gen(kSeed + 1);
  int failures = 0;
  for (int i = 0; i < kCases; i++) {
    T a = random_value<T>(gen);
    if (i % 4 == 0) {
      // Perfect squares of short significands.
      volatile T s = static_cast<T>(static_cast<int>(gen() % 4096)) *
                     std::ldexp(T(1), static_cast<int>(gen() % 60) - 30);
      a = s * s;
    }
    const real_value x = record_of(a);
    compare<T>(
        "sqrt", i, a, [&] { return std::sqrt(a); },
        [&](real_value *r) { return real_sqrt(r, fmt, &x); }, &failures);
  }
}

TYPED_TEST(HostDiff, TwoOperandOperations) {
  using T = TypeParam;
  WordOrder wo(false);
  const real_format *fmt = host<T>::fmt();
  std::mt19937_64 gen(kSeed + 2);
  int failures = 0;
  for (int i = 0; i < kCases / 10; i++) {
    const T a = random_value<T>(gen);
    T b = random_value<T>(gen);
    // A divisor a few binades below the dividend, for long quotients.
    if (i % 2 && std::isnormal(a) && std::isnormal(b))
      b = std::ldexp(
          b, -std::ilogb(b) + std::ilogb(a) - static_cast<int>(gen() % 40));
    const real_value x = record_of(a), y = record_of(b);
    const long n = static_cast<long>(gen() % 4000) - 2000;
    // Signalling NaNs are left out: the host's calls quiet them on the way.
    if (is_signalling(a) || is_signalling(b))
      continue;
    compare<T>(
        "remainder", i, a, [&] { return std::remainder(a, b); },
        [&](real_value *r) { return real_remainder(r, fmt, &x, &y); },
        &failures);
    compare<T>(
        "fmod", i, a, [&] { return std::fmod(a, b); },
        [&](real_value *r) { return real_fmod(r, fmt, &x, &y); }, &failures);
    compare<T>(
        "nextafter", i, a, [&] { return std::nextafter(a, b); },
        [&](real_value *r) { return real_nextafter(r, fmt, &x, &y); },
        &failures);
    compare<T>(
        "scalbn", i, a, [&] { return std::scalbln(a, n); },
        [&](real_value *r) { return real_scalbn(r, fmt, &x, n); }, &failures);
    compare<T>(
        "logb", i, a, [&] { return std::logb(a); },
        [&](real_value *r) { return real_logb(r, fmt, &x); }, &failures);
    // The extremum operations are never inexact.
    const struct {
      const char *name;
      T (*host_op)(T, T);
      void (*real_op)(real_value *, const real_format *, const real_value *,
                      const real_value *);
    } extrema[] = {
        {"fmin", [](T p, T q) -> T { return std::fmin(p, q); }, real_fmin},
        {"fmax", [](T p, T q) -> T { return std::fmax(p, q); }, real_fmax},
        {"fminimum", [](T p, T q) -> T { return fminimum(p, q); },
         real_minimum},
        {"fmaximum", [](T p, T q) -> T { return fmaximum(p, q); },
         real_maximum},
        {"fminimum_num", [](T p, T q) -> T { return fminimum_num(p, q); },
         real_minimum_number},
        {"fmaximum_num", [](T p, T q) -> T { return fmaximum_num(p, q); },
         real_maximum_number},
    };
    for (const auto &e : extrema) {
      // fmin and fmax may give either zero of a pair of zeros.
      if ((e.real_op == real_fmin || e.real_op == real_fmax) && a == 0 &&
          b == 0)
        continue;
      compare<T>(
          e.name, i, a, [&] { return e.host_op(a, b); },
          [&](real_value *r) {
            e.real_op(r, fmt, &x, &y);
            return false;
          },
          &failures);
    }
  }
}

}  // namespace
