// The decimal operations beyond the four of decimal_real_arithmetic, each in
// the width of its format: the operands are rounded to the format, the
// library computes in that width and rounds once in the direction asked for
// (to nearest with ties to even for the entry points of real.h).  NaN
// operands are handled here, as the binary kernels handle them:
// the first NaN, quiet, with invalid when any operand signals.
#include <initializer_list>

#include "decimal/dfp-bid.h"
#include "host/system.h"
#include "real/plugin/dfp.h"

namespace {

// The library's functions of one width under one set of names.
#define DFP_WIDTH_OPERATIONS(BITS, TYPE)                                       \
  struct width##BITS {                                                         \
    using type = TYPE;                                                         \
    static type fma(type a, type b, type c, _IDEC_round rnd, _IDEC_flags *f) { \
      return bid##BITS##_fma(a, b, c, rnd, f);                                 \
    }                                                                          \
    static type sqrt(type a, _IDEC_round rnd, _IDEC_flags *f) {                \
      return bid##BITS##_sqrt(a, rnd, f);                                      \
    }                                                                          \
    static type rem(type a, type b, _IDEC_flags *f) {                          \
      return bid##BITS##_rem(a, b, f);                                         \
    }                                                                          \
    static type fmod(type a, type b, _IDEC_flags *f) {                         \
      return bid##BITS##_fmod(a, b, f);                                        \
    }                                                                          \
    static type quantize(type a, type b, _IDEC_round rnd, _IDEC_flags *f) {    \
      return bid##BITS##_quantize(a, b, rnd, f);                               \
    }                                                                          \
    static bool same_quantum(type a, type b) {                                 \
      return bid##BITS##_sameQuantum(a, b) != 0;                               \
    }                                                                          \
    static type logb(type a, _IDEC_flags *f) {                                 \
      return bid##BITS##_logb(a, f);                                           \
    }                                                                          \
    static type scalbln(type a, long n, _IDEC_round rnd, _IDEC_flags *f) {     \
      return bid##BITS##_scalbln(a, n, rnd, f);                                \
    }                                                                          \
  };

// The three structs hold no data. An object of one serves as a tag that `in_width` passes to a
// lambda, which recovers the type with `decltype(w)` and calls the static functions through it, so
// one lambda body serves all three widths.
DFP_WIDTH_OPERATIONS(32, BID_UINT32)
DFP_WIDTH_OPERATIONS(64, BID_UINT64)
DFP_WIDTH_OPERATIONS(128, BID_UINT128)
#undef DFP_WIDTH_OPERATIONS

template <typename W>
typename W::type narrow(dfp128 x);
// The width can't be deduced from the argument, which is a dfp128 in all three cases, so callers
// name it: `narrow<W>`. Operands travel in the 128-bit encoding and are converted just before the
// library call.
template <>
BID_UINT32 narrow<width32>(dfp128 x) {
  return dfp_narrow_to_32(x);
}
template <>
BID_UINT64 narrow<width64>(dfp128 x) {
  return dfp_narrow_to_64(x);
}
template <>
BID_UINT128 narrow<width128>(dfp128 x) {
  return x;
}
// Overload resolution on the library's result type picks the way back to 128 bits, so `in_width`
// needs no explicit type here. A further width needs its own overload as well as its own `narrow`.
dfp128 widen(BID_UINT32 y) { return dfp_widen_32(y); }
dfp128 widen(BID_UINT64 y) { return dfp_widen_64(y); }
dfp128 widen(BID_UINT128 y) { return y; }

// Set in a signalling NaN and clear in a quiet one: it is the difference between the patterns that
// `is_nan` and `is_snan` test, 0x7c and 0x7e in the top byte.
constexpr uint64_t SNAN_BIT = 0x0200000000000000ull;

bool is_nan(dfp128 x) {
  // The mask leaves out the sign, so NaNs of both signs match. An infinity has 0x78 in these bits
  // and fails the comparison.
  return (x.w[1] & 0x7c00000000000000ull) == 0x7c00000000000000ull;
}
bool is_snan(dfp128 x) {
  // The mask contains that of `is_nan`, so a signalling NaN passes both tests. `nan_operand`
  // relies on this when it skips whatever `is_nan` rejects.
  return (x.w[1] & 0x7e00000000000000ull) == 0x7e00000000000000ull;
}

// The quiet NaN an invalid operation gives.
dfp128 default_nan() {
  dfp128 x;
  x.w[0] = 0;
  x.w[1] = 0x7c00000000000000ull;
  return x;
}

// The flags that the nearest-even entry points of real.h report: the
// exceptions of the operation itself, without the range flags that the
// rounded entry points raise.
real::status nearest_status(real::status s) {
  // Overflow and underflow are dropped: a status of overflow with inexact comes back as inexact
  // alone. The value already stored in the result is not affected.
  return s & (real::status_inexact | real::status_invalid |
              real::status_division_by_zero);
}

constexpr real::rounding nearest = real::rounding::ties_to_even;

// The operands of an operation in FMT's width.
struct operands {
  // The values in `v` use the 128-bit encoding whatever `width` says. Entries from index `n` on
  // are uninitialized and must not be read.
  dfp_width width;
  dfp128 v[3];
  int n;
};

operands read_operands(const real_format *fmt,
                       std::initializer_list<const real_value *> ops) {
  operands o;
  o.width = dfp_width_of_format(fmt);
  o.n = 0;
  // Nothing checks the length of the list, so a caller may pass at most three operands. Their
  // order is kept, which decides whose NaN `nan_operand` returns.
  for (const real_value *x : ops)
    o.v[o.n++] = dfp_value_in_width(x, o.width);
  return o;
}

// When an operand is a NaN: R = the first NaN, quiet, and *STATUS invalid
// when any operand signals.
bool nan_operand(real_value *r, const operands &o, real::status *status) {
  const dfp128 *pick = nullptr;
  bool signals = false;
  // The loop goes on after the first NaN because a later one may still signal: a quiet NaN
  // followed by a signalling one gives the first one's payload, but with invalid.
  for (int i = 0; i < o.n; i++) {
    if (!is_nan(o.v[i]))
      continue;
    signals |= is_snan(o.v[i]);
    if (!pick)
      pick = &o.v[i];
  }
  // Neither the result nor `*status` is written on this path. Callers leave their status variable
  // uninitialized and may read it only after a true return.
  if (!pick)
    return false;
  dfp128 q = *pick;
  // Sign and payload survive; a NaN that was already quiet is unchanged.
  q.w[1] &= ~SNAN_BIT;
  dfp_set_value(r, q);
  *status = signals ? real::status_invalid : 0;
  return true;
}

// Calls F with the operand type of O's width and stores its result in R.
template <typename F>
real::status in_width(real_value *r, const operands &o, F f) {
  // The library adds its exceptions to this word without clearing it, so it has to start at zero
  // for the status to describe this one operation.
  _IDEC_flags flags = 0;
  // The width is known only at run time, so F is instantiated for all three tags and the switch
  // selects one. The operands were copied into O beforehand, so R may be the same object as one of
  // them.
  switch (o.width) {
    case DFP_32:
      dfp_set_value(r, widen(f(width32(), &flags)));
      break;
    case DFP_64:
      dfp_set_value(r, widen(f(width64(), &flags)));
      break;
    case DFP_128:
      dfp_set_value(r, widen(f(width128(), &flags)));
      break;
  }
  return decimal_library_status(flags);
}

}  // namespace

real::status decimal_real_fma_rounded(real_value *r, const real_format *fmt,
                                      const real_value *a, const real_value *b,
                                      const real_value *c, real::rounding d) {
  const operands o = read_operands(fmt, {a, b, c});
  // 0 * Inf is invalid whatever the addend, a quiet NaN included.
  if ((bid128_isZero(o.v[0]) && bid128_isInf(o.v[1])) ||
      (bid128_isInf(o.v[0]) && bid128_isZero(o.v[1]))) {
    // This test has to come before `nan_operand`, which would otherwise return a quiet NaN addend
    // with no flag. The bid128 predicates fit every format because the operands are still in
    // 128-bit form.
    dfp_set_value(r, default_nan());
    return real::status_invalid;
  }
  real::status status;
  if (nan_operand(r, o, &status))
    return status;
  const _IDEC_round rnd = decimal_library_rounding(d);
  return in_width(r, o, [&o, rnd](auto w, _IDEC_flags *f) {
    using W = decltype(w);
    // The product is not rounded before the addition. With 7 digits, 1.000001 * 1.000001 -
    // 1.000002 gives 1e-12, where a separately rounded product would be 1.000002 and the
    // difference zero.
    return W::fma(narrow<W>(o.v[0]), narrow<W>(o.v[1]), narrow<W>(o.v[2]), rnd,
                  f);
  });
}

real::status decimal_real_fma(real_value *r, const real_format *fmt,
                              const real_value *a, const real_value *b,
                              const real_value *c) {
  return nearest_status(decimal_real_fma_rounded(r, fmt, a, b, c, nearest));
}

real::status decimal_real_sqrt_rounded(real_value *r, const real_format *fmt,
                                       const real_value *a, real::rounding d) {
  const operands o = read_operands(fmt, {a});
  real::status status;
  if (nan_operand(r, o, &status))
    return status;
  const _IDEC_round rnd = decimal_library_rounding(d);
  return in_width(r, o, [&o, rnd](auto w, _IDEC_flags *f) {
    using W = decltype(w);
    // A negative nonzero operand gets past the NaN check and is left to the library, which returns
    // a NaN and raises invalid.
    return W::sqrt(narrow<W>(o.v[0]), rnd, f);
  });
}

real::status decimal_real_sqrt(real_value *r, const real_format *fmt,
                               const real_value *a) {
  return nearest_status(decimal_real_sqrt_rounded(r, fmt, a, nearest));
}

// There is no direction parameter because a finite remainder is exactly representable in the
// format.
real::status decimal_real_remainder_flags(real_value *r, const real_format *fmt,
                                          const real_value *x,
                                          const real_value *y,
                                          bool remainder_p) {
  const operands o = read_operands(fmt, {x, y});
  real::status status;
  if (nan_operand(r, o, &status))
    return status;
  return in_width(r, o, [&o, remainder_p](auto w, _IDEC_flags *f) {
    using W = decltype(w);
    const auto a = narrow<W>(o.v[0]), b = narrow<W>(o.v[1]);
    // `rem` takes the quotient rounded to nearest, ties to even, and `fmod` the truncated one: for
    // 5 and 3 they give 5 - 2*3 = -1 and 5 - 1*3 = 2.
    return remainder_p ? W::rem(a, b, f) : W::fmod(a, b, f);
  });
}

real::status decimal_real_remainder(real_value *r, const real_format *fmt,
                                    const real_value *x, const real_value *y,
                                    bool remainder_p) {
  return nearest_status(
      decimal_real_remainder_flags(r, fmt, x, y, remainder_p));
}

real::status decimal_real_quantize_rounded(real_value *r,
                                           const real_format *fmt,
                                           const real_value *x,
                                           const real_value *y,
                                           real::rounding d) {
  const operands o = read_operands(fmt, {x, y});
  real::status status;
  if (nan_operand(r, o, &status))
    return status;
  const _IDEC_round rnd = decimal_library_rounding(d);
  return in_width(r, o, [&o, rnd](auto w, _IDEC_flags *f) {
    using W = decltype(w);
    // The result has the value of the first operand and the exponent of the second, whose
    // coefficient plays no part: 2.17 quantized to 0.1 is 2.2 to nearest. If the coefficient would
    // need more digits than the format has, the result is a NaN with invalid.
    return W::quantize(narrow<W>(o.v[0]), narrow<W>(o.v[1]), rnd, f);
  });
}

real::status decimal_real_quantize(real_value *r, const real_format *fmt,
                                   const real_value *x, const real_value *y) {
  return nearest_status(decimal_real_quantize_rounded(r, fmt, x, y, nearest));
}

// NaNs are not filtered out here, since the answer is a bool with no status: the library finds two
// NaNs alike, or two infinities, and a NaN unlike a number. `in_width` can't be used because it
// stores a decimal result.
bool decimal_real_same_quantum(const real_format *fmt, const real_value *x,
                               const real_value *y) {
  const operands o = read_operands(fmt, {x, y});
  switch (o.width) {
    case DFP_32:
      return width32::same_quantum(narrow<width32>(o.v[0]),
                                   narrow<width32>(o.v[1]));
    case DFP_64:
      return width64::same_quantum(narrow<width64>(o.v[0]),
                                   narrow<width64>(o.v[1]));
    case DFP_128:
      return width128::same_quantum(o.v[0], o.v[1]);
  }
  real_unreachable();
}

real::status decimal_real_logb_flags(real_value *r, const real_format *fmt,
                                     const real_value *x) {
  const operands o = read_operands(fmt, {x});
  real::status status;
  if (nan_operand(r, o, &status))
    return status;
  return in_width(r, o, [&o](auto w, _IDEC_flags *f) {
    using W = decltype(w);
    // The exponent comes back as a decimal number in the operand's own format: 1234 gives 3. Zero
    // gives negative infinity with division by zero, a flag that `nearest_status` keeps.
    return W::logb(narrow<W>(o.v[0]), f);
  });
}

real::status decimal_real_logb(real_value *r, const real_format *fmt,
                               const real_value *x) {
  return nearest_status(decimal_real_logb_flags(r, fmt, x));
}

real::status decimal_real_scalbn_rounded(real_value *r, const real_format *fmt,
                                         const real_value *x, long n,
                                         real::rounding d) {
  const operands o = read_operands(fmt, {x});
  real::status status;
  if (nan_operand(r, o, &status))
    return status;
  const _IDEC_round rnd = decimal_library_rounding(d);
  return in_width(r, o, [&o, n, rnd](auto w, _IDEC_flags *f) {
    using W = decltype(w);
    // The scaling is by powers of ten, so 1.5 with n = 3 gives 1500. The direction matters only
    // when the result leaves the format's range or loses digits near its bottom.
    return W::scalbln(narrow<W>(o.v[0]), n, rnd, f);
  });
}

real::status decimal_real_scalbn(real_value *r, const real_format *fmt,
                                 const real_value *x, long n) {
  // A scaling that overflows is reported here as inexact alone; callers that need the range flags
  // use the rounded form.
  return nearest_status(decimal_real_scalbn_rounded(r, fmt, x, n, nearest));
}
