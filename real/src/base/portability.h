// The compiler-specific builtins and attributes that the library, its tool
// and its tests use, each behind one name with a portable fallback, so that
// any C++17 compiler builds them.  The fallbacks compute the same values;
// only the hints and the speed differ (docs/performance-notes.md).
//
// This header includes nothing of the library and may be included from any
// layer.
#ifndef REAL_SRC_BASE_PORTABILITY_H
#define REAL_SRC_BASE_PORTABILITY_H

#include <cstdint>
#include <type_traits>

#if defined(__has_builtin)
#define REAL_HAS_BUILTIN(name) __has_builtin(name)
#else
#define REAL_HAS_BUILTIN(name) 0
#endif

#if defined(__has_cpp_attribute)
#define REAL_HAS_CPP_ATTRIBUTE(name) __has_cpp_attribute(name)
#else
#define REAL_HAS_CPP_ATTRIBUTE(name) 0
#endif

// ---------------------------------------------------------------------------
// Inlining.  REAL_ALWAYS_INLINE goes before the declaration of a function
// (and, where the compiler accepts attributes there, after the parameter
// list of a lambda: REAL_LAMBDA_INLINE); REAL_FLATTEN inlines every call in
// the body.  Without them the compiler chooses, and the fast paths may keep
// a call.

#if defined(__GNUC__) || defined(__clang__)
#define REAL_ALWAYS_INLINE __attribute__((always_inline)) inline
#define REAL_NOINLINE __attribute__((noinline))
#define REAL_FLATTEN __attribute__((flatten))
#define REAL_LAMBDA_INLINE __attribute__((always_inline))
#elif defined(_MSC_VER)
#define REAL_ALWAYS_INLINE __forceinline
#define REAL_NOINLINE __declspec(noinline)
#define REAL_FLATTEN
#define REAL_LAMBDA_INLINE
#else
#define REAL_ALWAYS_INLINE inline
#define REAL_NOINLINE
#define REAL_FLATTEN
#define REAL_LAMBDA_INLINE
#endif

// A weak declaration: the reference is null when nothing defines it.  Only
// ELF and Mach-O compilers have them; elsewhere the name must be defined.
#if defined(__GNUC__) || defined(__clang__)
#define REAL_WEAK __attribute__((weak))
#else
#define REAL_WEAK
#endif

// `return REAL_MUSTTAIL f(...)`: the call is a jump, so a dispatcher adds no
// frame.  Only an optimisation: without the attribute the call returns
// through the dispatcher.
#if defined(__clang__) && REAL_HAS_CPP_ATTRIBUTE(clang::musttail)
#define REAL_MUSTTAIL [[clang::musttail]]
#else
#define REAL_MUSTTAIL
#endif

// ---------------------------------------------------------------------------
// Branch hints.  REAL_LIKELY / REAL_UNLIKELY say which way a test usually
// goes; REAL_UNPREDICTABLE says that it goes either way, so that a
// conditional move beats a branch.  Each yields the truth value of X.

#if defined(__GNUC__) || defined(__clang__)
#define REAL_LIKELY(...) __builtin_expect(static_cast<bool>(__VA_ARGS__), 1)
#define REAL_UNLIKELY(...) __builtin_expect(static_cast<bool>(__VA_ARGS__), 0)
#else
#define REAL_LIKELY(...) static_cast<bool>(__VA_ARGS__)
#define REAL_UNLIKELY(...) static_cast<bool>(__VA_ARGS__)
#endif

#if REAL_HAS_BUILTIN(__builtin_unpredictable)
#define REAL_UNPREDICTABLE(x) __builtin_unpredictable(static_cast<bool>(x))
#elif defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 9
#define REAL_UNPREDICTABLE(x) \
  __builtin_expect_with_probability(static_cast<bool>(x), 1, 0.5)
#else
#define REAL_UNPREDICTABLE(x) static_cast<bool>(x)
#endif

// Code that reads the floating-point environment (fesetround, fetestexcept)
// says so with REAL_FENV_ACCESS_ON at file scope.  Compilers that do not know
// the pragma need -frounding-math (and -ftrapping-math, their default) on
// such files instead.
#if defined(__clang__)
#define REAL_FENV_ACCESS_ON _Pragma("STDC FENV_ACCESS ON")
#else
#define REAL_FENV_ACCESS_ON
#endif

// ---------------------------------------------------------------------------
// Bit counts.  The leading and trailing zero counts are undefined for zero,
// as the instructions they map to; the fallbacks keep that contract (they
// return the width) so that no caller can come to rely on either.

constexpr int real_clz32(uint32_t x) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_clz(x);
#else
  int n = 0;
  for (uint32_t bit = uint32_t{1} << 31; bit && !(x & bit); bit >>= 1)
    n++;
  return n;
#endif
}

constexpr int real_clz64(uint64_t x) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_clzll(x);
#else
  return x >> 32 ? real_clz32(static_cast<uint32_t>(x >> 32))
                 : 32 + real_clz32(static_cast<uint32_t>(x));
#endif
}

constexpr int real_ctz64(uint64_t x) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_ctzll(x);
#else
  int n = 0;
  for (uint64_t bit = 1; bit && !(x & bit); bit <<= 1)
    n++;
  return n;
#endif
}

// ---------------------------------------------------------------------------
// Add with carry and subtract with borrow on 64-bit limbs: X + Y + CARRY_IN
// (resp. X - Y - BORROW_IN) modulo 2^64, the carry (borrow) out in *OUT.
// CARRY_IN is 0 or 1.

inline uint64_t real_add_carry(uint64_t x, uint64_t y, uint64_t carry_in,
                               uint64_t *carry_out) {
#if REAL_HAS_BUILTIN(__builtin_addcll)
  unsigned long long c;
  const uint64_t s = __builtin_addcll(x, y, carry_in, &c);
  *carry_out = c;
  return s;
#else
  const uint64_t s = x + y;
  const uint64_t t = s + carry_in;
  *carry_out = (s < x) | (t < s);
  return t;
#endif
}

inline uint64_t real_sub_borrow(uint64_t x, uint64_t y, uint64_t borrow_in,
                                uint64_t *borrow_out) {
#if REAL_HAS_BUILTIN(__builtin_subcll)
  unsigned long long b;
  const uint64_t d = __builtin_subcll(x, y, borrow_in, &b);
  *borrow_out = b;
  return d;
#else
  const uint64_t d = x - y;
  const uint64_t t = d - borrow_in;
  *borrow_out = (x < y) | (d < borrow_in);
  return t;
#endif
}

// X + Y into *SUM modulo 2^64; true when the sum wrapped.
inline bool real_add_overflow(uint64_t x, uint64_t y, uint64_t *sum) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_add_overflow(x, y, sum);
#else
  *sum = x + y;
  return *sum < x;
#endif
}

// ---------------------------------------------------------------------------
// 128-bit integers: real_u128 and real_i128.  Where the compiler has them
// (every 64-bit GCC and clang target) they are its own types; elsewhere
// (32-bit hosts) a pair of 64-bit limbs with the same arithmetic, modulo
// 2^128, two's complement for the signed type, >> arithmetic on it.

#if defined(__SIZEOF_INT128__) && !defined(REAL_EMULATE_INT128)

#if defined(__GNUC__)
__extension__ typedef unsigned __int128 real_u128;
__extension__ typedef __int128 real_i128;
#else
typedef unsigned __int128 real_u128;
typedef __int128 real_i128;
#endif

#else

namespace real_detail {

template <bool Signed>
class int128 {
 public:
  uint64_t lo = 0, hi = 0;

  constexpr int128() = default;
  template <class T, std::enable_if_t<std::is_integral<T>::value, bool> = true>
  constexpr int128(T v)
      : lo(static_cast<uint64_t>(v)),
        hi(std::is_signed<T>::value && v < 0 ? ~uint64_t{0} : 0) {}
  template <bool S>
  constexpr explicit int128(int128<S> v) : lo(v.lo), hi(v.hi) {}

  template <class T, std::enable_if_t<std::is_integral<T>::value, bool> = true>
  constexpr explicit operator T() const {
    if (std::is_same<T, bool>::value)
      return static_cast<T>(lo | hi);
    return static_cast<T>(lo);
  }
  constexpr explicit operator double() const {
    const bool negative = Signed && (hi >> 63);
    const int128 m = negative ? -*this : *this;
    const double d = static_cast<double>(m.hi) * 18446744073709551616.0 +
                     static_cast<double>(m.lo);
    return negative ? -d : d;
  }

  friend constexpr int128 operator+(int128 a, int128 b) {
    int128 r;
    r.lo = a.lo + b.lo;
    r.hi = a.hi + b.hi + (r.lo < a.lo);
    return r;
  }
  friend constexpr int128 operator-(int128 a, int128 b) {
    int128 r;
    r.lo = a.lo - b.lo;
    r.hi = a.hi - b.hi - (a.lo < b.lo);
    return r;
  }
  constexpr int128 operator-() const { return int128() - *this; }
  constexpr int128 operator~() const {
    int128 r;
    r.lo = ~lo;
    r.hi = ~hi;
    return r;
  }
  friend constexpr int128 operator*(int128 a, int128 b) {
    int128 r = multiply_64(a.lo, b.lo);
    r.hi += a.lo * b.hi + a.hi * b.lo;
    return r;
  }
  friend constexpr int128 operator&(int128 a, int128 b) {
    a.lo &= b.lo;
    a.hi &= b.hi;
    return a;
  }
  friend constexpr int128 operator|(int128 a, int128 b) {
    a.lo |= b.lo;
    a.hi |= b.hi;
    return a;
  }
  friend constexpr int128 operator^(int128 a, int128 b) {
    a.lo ^= b.lo;
    a.hi ^= b.hi;
    return a;
  }
  friend constexpr int128 operator<<(int128 a, int n) {
    if (n == 0)
      return a;
    int128 r;
    if (n >= 64) {
      r.hi = a.lo << (n - 64);
    } else {
      r.hi = a.hi << n | a.lo >> (64 - n);
      r.lo = a.lo << n;
    }
    return r;
  }
  friend constexpr int128 operator>>(int128 a, int n) {
    if (n == 0)
      return a;
    const uint64_t fill = Signed && (a.hi >> 63) ? ~uint64_t{0} : 0;
    int128 r;
    if (n >= 64) {
      r.lo = n == 64 ? a.hi : (a.hi >> (n - 64) | fill << (128 - n));
      r.hi = fill;
    } else {
      r.lo = a.lo >> n | a.hi << (64 - n);
      r.hi = a.hi >> n | fill << (63 - n) << 1;
    }
    return r;
  }
  friend constexpr int128 operator/(int128 a, int128 b) {
    return divide(a, b, false);
  }
  friend constexpr int128 operator%(int128 a, int128 b) {
    return divide(a, b, true);
  }

  friend constexpr bool operator==(int128 a, int128 b) {
    return a.lo == b.lo && a.hi == b.hi;
  }
  friend constexpr bool operator!=(int128 a, int128 b) { return !(a == b); }
  friend constexpr bool operator<(int128 a, int128 b) {
    if (a.hi != b.hi)
      return Signed ? static_cast<int64_t>(a.hi) < static_cast<int64_t>(b.hi)
                    : a.hi < b.hi;
    return a.lo < b.lo;
  }
  friend constexpr bool operator>(int128 a, int128 b) { return b < a; }
  friend constexpr bool operator<=(int128 a, int128 b) { return !(b < a); }
  friend constexpr bool operator>=(int128 a, int128 b) { return !(a < b); }
  constexpr bool operator!() const { return !(lo | hi); }

  constexpr int128 &operator+=(int128 b) { return *this = *this + b; }
  constexpr int128 &operator-=(int128 b) { return *this = *this - b; }
  constexpr int128 &operator*=(int128 b) { return *this = *this * b; }
  constexpr int128 &operator/=(int128 b) { return *this = *this / b; }
  constexpr int128 &operator%=(int128 b) { return *this = *this % b; }
  constexpr int128 &operator&=(int128 b) { return *this = *this & b; }
  constexpr int128 &operator|=(int128 b) { return *this = *this | b; }
  constexpr int128 &operator^=(int128 b) { return *this = *this ^ b; }
  constexpr int128 &operator<<=(int n) { return *this = *this << n; }
  constexpr int128 &operator>>=(int n) { return *this = *this >> n; }
  constexpr int128 &operator++() { return *this += 1; }
  constexpr int128 &operator--() { return *this -= 1; }

 private:
  // The full product of two limbs, from 32-bit halves.
  static constexpr int128 multiply_64(uint64_t x, uint64_t y) {
    const uint64_t x0 = x & 0xffffffffu, x1 = x >> 32;
    const uint64_t y0 = y & 0xffffffffu, y1 = y >> 32;
    const uint64_t p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
    const uint64_t mid =
        (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    int128 r;
    r.lo = (mid << 32) | (p00 & 0xffffffffu);
    r.hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
    return r;
  }
  // A / B or A % B, truncating as the built-in types do; shift and subtract.
  static constexpr int128 divide(int128 a, int128 b, bool remainder) {
    const bool a_negative = Signed && (a.hi >> 63);
    const bool b_negative = Signed && (b.hi >> 63);
    int128<false> n(a_negative ? -a : a), d(b_negative ? -b : b);
    int128<false> q, r;
    for (int i = 127; i >= 0; i--) {
      r = r << 1 | ((n >> i) & 1);
      if (r >= d) {
        r -= d;
        q |= int128<false>(1) << i;
      }
    }
    if (remainder)
      return a_negative ? -int128(r) : int128(r);
    return a_negative != b_negative ? -int128(q) : int128(q);
  }
  template <bool S>
  friend class int128;
};

}  // namespace real_detail

typedef real_detail::int128<false> real_u128;
typedef real_detail::int128<true> real_i128;

#endif

#endif
