// The special operands of the math functions, decided before any evaluation
// for binary and decimal formats alike: C23's Annex F (F.10), and IEEE
// 754-2019's section 9.2 for the functions it defines where C23 is silent.
// Each rule gives an exact value (rounded to the format afterwards) and the
// flags it raises.  Where MPFR's own special values differ from these
// (rsqrt(-0), powr's invalid cases, compound below -1, rootn with n = 0 or
// of a negative value for even n, the signs of the zeros of sinpi, cospi
// and tanpi, lgamma at -0...), these win because MPFR is never asked.
#include <cstring>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/api/kernel.h"
#include "real/src/base/portability.h"
#include "real/src/core/record.h"
#include "real/src/math/math-internal.h"
#include "real/src/significand/record-pieces.h"

namespace real {

namespace {

// The outcome of a rule: the exact result and its flags.
struct decision {
  real_value r;
  status flags;
};

decision zero(int sign) {
  decision d{real_value(), 0};
  get_zero(&d.r, sign);
  return d;
}

decision infinity(int sign) {
  decision d{real_value(), 0};
  get_inf(&d.r, sign);
  return d;
}

// A pole: an exact infinity from finite operands.
decision pole(int sign) {
  decision d = infinity(sign);
  d.flags = status_division_by_zero;
  return d;
}

// A domain error: the default NaN.
decision invalid() {
  decision d{real_value(), status_invalid};
  get_canonical_qnan(&d.r, 0);
  return d;
}

// (-1)^SIGN * M * 2^E for 0 < M < 2^32.
decision dyadic(int sign, uint32_t m, int e) {
  decision d{real_value(), 0};
  const int bits = 32 - real_clz32(m);
  store_normal(&d.r, sign, bits + e,
               {0, 0, static_cast<uint64_t>(m) << (32 - bits)});
  return d;
}

decision one(int sign) { return dyadic(sign, 1, 0); }

// The operand itself (a zero or an infinity that the function keeps), or
// its magnitude.
decision same(const real_value &x) { return {x, 0}; }
decision magnitude(const real_value &x) {
  decision d{x, 0};
  d.r.sign = 0;
  return d;
}

// The result of NaN operands: the first, quiet; invalid when any signals.
decision nan_operands(const real_value &a, const real_value &b) {
  decision d{a.cl == rvc_nan ? a : b, 0};
  if ((a.cl == rvc_nan && a.signalling) || (b.cl == rvc_nan && b.signalling))
    d.flags = status_invalid;
  d.r.signalling = 0;
  return d;
}

bool is_nan(const real_value &x) { return x.cl == rvc_nan; }
bool is_inf(const real_value &x) { return x.cl == rvc_inf; }
bool is_zero(const real_value &x) { return x.cl == rvc_zero; }
bool is_finite_nonzero(const real_value &x) { return x.cl == rvc_normal; }

// |X| against 1 for a binary X that is no NaN: -1, 0 or 1.
int magnitude_against_one(const real_value &x) {
  if (is_zero(x))
    return -1;
  if (is_inf(x))
    return 1;
  const int e = exponent_of(&x);
  if (e != 1)
    return e > 1 ? 1 : -1;
  const sig160 s = load_sig(&x);
  return s.l0 == 0 && s.l1 == 0 && s.l2 == SIG_TOP_WORD_MSB ? 0 : 1;
}

bool is_one(const real_value &x, int sign) {
  return is_finite_nonzero(x) && x.sign == sign &&
         magnitude_against_one(x) == 0;
}

// For a finite nonzero binary X: (4 |X|) mod 8 when 4 |X| is an integer,
// else -1.  0 and 4 mark the even and the odd integers, 2 and 6 the
// halves, the odd values the quarters.
int quarters_mod_8(const real_value &x) {
  // |X| = S * 2^(E - 160) for the 160-bit integer S, so 4 |X| = S * 2^-K.
  const int k = 158 - exponent_of(&x);
  const sig160 s = load_sig(&x);
  if (k <= -3)
    return 0;
  if (k <= 0)
    return static_cast<int>((s.l0 << -k) & 7);
  if (k >= SIG_TOTAL_BITS)
    return -1;
  const sig160 below = sig_mask_below(static_cast<unsigned>(k));
  if ((s.l0 & below.l0) | (s.l1 & below.l1) | (s.l2 & below.l2))
    return -1;
  // The three bits from bit K up.
  uint64_t bits = 0;
  for (int i = 0; i < 3; i++) {
    const int bit = k + i;
    const uint64_t limb = bit < 64 ? s.l0 : bit < 128 ? s.l1 : s.l2;
    bits |= ((limb >> (bit % 64)) & 1) << i;
  }
  return static_cast<int>(bits);
}

bool is_integer(const real_value &x) {
  const int q = quarters_mod_8(x);
  return q == 0 || q == 4;
}

bool is_odd_integer(const real_value &x) {
  return is_finite_nonzero(x) && quarters_mod_8(x) == 4;
}

bool equal_magnitudes(const real_value &a, const real_value &b) {
  return exponent_of(&a) == exponent_of(&b) &&
         std::memcmp(a.sig, b.sig, sizeof a.sig) == 0;
}

// The rules by family.  Each returns true with *D set when it decides.
// A is the first operand, B the second; neither is a NaN.

bool exponential(math_function f, const real_value &a, decision *d) {
  const bool minus_one = f == math_function::expm1 ||
                         f == math_function::exp2m1 ||
                         f == math_function::exp10m1;
  if (is_zero(a))
    *d = minus_one ? same(a) : one(0);
  else if (is_inf(a))
    *d = !a.sign ? same(a) : minus_one ? one(1) : zero(0);
  else
    return false;
  return true;
}

bool logarithm(const real_value &a, decision *d) {
  if (is_zero(a))
    *d = pole(1);
  else if (a.sign)
    *d = invalid();
  else if (is_inf(a))
    *d = same(a);
  else if (magnitude_against_one(a) == 0)
    *d = zero(0);
  else
    return false;
  return true;
}

// log1p, log2p1, log10p1.
bool logarithm_of_one_plus(const real_value &a, decision *d) {
  if (is_zero(a) || (is_inf(a) && !a.sign))
    *d = same(a);
  else if (a.sign && magnitude_against_one(a) > 0)
    *d = invalid();
  else if (a.sign && magnitude_against_one(a) == 0)
    *d = pole(1);
  else
    return false;
  return true;
}

// sinpi, cospi and tanpi at the integers, halves and quarters, where the
// result is exact: by the class of |A| modulo 2 and the symmetry (sinpi
// and tanpi odd, cospi even).  Zeros take the sign C23 gives them.
bool trigonometric_pi(math_function f, const real_value &a, decision *d) {
  if (is_inf(a)) {
    *d = invalid();
    return true;
  }
  if (is_zero(a)) {
    *d = f == math_function::cospi ? one(0) : same(a);
    return true;
  }
  const int q = quarters_mod_8(a);
  const int s = a.sign;
  if (f == math_function::sinpi) {
    if (q == 0 || q == 4)
      *d = zero(s);
    else if (q == 2 || q == 6)
      *d = one(s ^ (q == 6));
    else
      return false;
  } else if (f == math_function::cospi) {
    if (q == 0 || q == 4)
      *d = one(q == 4);
    else if (q == 2 || q == 6)
      *d = zero(0);
    else
      return false;
  } else {
    if (q < 0)
      return false;
    if (q == 0 || q == 4)
      *d = zero(s ^ (q == 4));
    else if (q == 2 || q == 6)
      *d = pole(s ^ (q == 6));
    else
      *d = one(s ^ (q == 3 || q == 7));
  }
  return true;
}

bool trigonometric(math_function f, const real_value &a, decision *d) {
  if (is_inf(a))
    *d = invalid();
  else if (is_zero(a))
    *d = f == math_function::cos ? one(0) : same(a);
  else
    return false;
  return true;
}

// asin, acos, atan and their pi forms.
bool inverse_trigonometric(math_function f, const real_value &a, decision *d) {
  const int m = magnitude_against_one(a);
  const bool pi_form = f == math_function::asinpi ||
                       f == math_function::acospi || f == math_function::atanpi;
  const bool cosine = f == math_function::acos || f == math_function::acospi;
  const bool tangent = f == math_function::atan || f == math_function::atanpi;
  if (!tangent && m > 0)
    *d = invalid();
  else if (cosine && m == 0 && !a.sign)
    *d = zero(0);
  else if (cosine && !pi_form)
    return false;
  else if (cosine && m == 0)
    *d = one(0);
  else if (cosine && is_zero(a))
    *d = dyadic(0, 1, -1);
  else if (cosine)
    return false;
  else if (is_zero(a))
    *d = same(a);
  else if (pi_form && is_inf(a))
    *d = dyadic(a.sign, 1, -1);
  else if (pi_form && m == 0)
    *d = dyadic(a.sign, 1, f == math_function::atanpi ? -2 : -1);
  else
    return false;
  return true;
}

// atan2 (Y, X) and atan2pi (Y, X): the zero results for both, and every
// exact multiple of a quarter turn for atan2pi (the multiples of pi in
// atan2 are inexact and left to the evaluation).
bool angle(math_function f, const real_value &y, const real_value &x,
           decision *d) {
  const int s = y.sign;
  const bool east = !x.sign;  // +0, a positive X or +Inf
  if ((is_zero(y) && east) || (is_finite_nonzero(y) && is_inf(x) && east)) {
    *d = zero(s);
    return true;
  }
  if (f == math_function::atan2)
    return false;
  if (is_zero(y) || (is_finite_nonzero(y) && is_inf(x)))
    *d = one(s);  // the west: -0, a negative X or -Inf
  else if (is_zero(x) || (is_inf(y) && !is_inf(x)))
    *d = dyadic(s, 1, -1);
  else if (is_inf(y) || equal_magnitudes(x, y))
    *d = dyadic(s, east ? 1 : 3, -2);
  else
    return false;
  return true;
}

bool hyperbolic(math_function f, const real_value &a, decision *d) {
  const int m = magnitude_against_one(a);
  switch (f) {
    case math_function::sinh:
    case math_function::asinh:
      if (is_zero(a) || is_inf(a))
        *d = same(a);
      else
        return false;
      return true;
    case math_function::cosh:
      if (is_zero(a))
        *d = one(0);
      else if (is_inf(a))
        *d = magnitude(a);
      else
        return false;
      return true;
    case math_function::tanh:
      if (is_zero(a))
        *d = same(a);
      else if (is_inf(a))
        *d = one(a.sign);
      else
        return false;
      return true;
    case math_function::acosh:
      if (a.sign || m < 0)
        *d = invalid();
      else if (m == 0)
        *d = zero(0);
      else if (is_inf(a))
        *d = same(a);
      else
        return false;
      return true;
    default:  // atanh
      if (is_zero(a))
        *d = same(a);
      else if (m > 0)
        *d = invalid();
      else if (m == 0)
        *d = pole(a.sign);
      else
        return false;
      return true;
  }
}

// X^Y for an integer exponent given as "odd" and its sign, at a zero or an
// infinite X (pown, rootn and pow share these).
decision power_of_zero(const real_value &x, bool odd, bool negative) {
  if (negative)
    return pole(odd ? x.sign : 0);
  return odd ? same(x) : zero(0);
}

decision power_of_infinity(const real_value &x, bool odd, bool negative) {
  const int s = odd ? x.sign : 0;
  return negative ? zero(s) : infinity(s);
}

bool power(const real_value &x, const real_value &y, decision *d) {
  if (is_zero(y) || is_one(x, 0)) {
    *d = one(0);
    return true;
  }
  const bool negative = y.sign != 0;
  if (is_inf(y)) {
    const int m = magnitude_against_one(x);
    if (m == 0)  // x = -1
      *d = one(0);
    else
      *d = (m > 0) != negative ? infinity(0) : zero(0);
    return true;
  }
  const bool odd = is_odd_integer(y);
  if (is_zero(x))
    *d = power_of_zero(x, odd, negative);
  else if (is_inf(x))
    *d = power_of_infinity(x, odd, negative);
  else if (x.sign && !is_integer(y))
    *d = invalid();
  else
    return false;
  return true;
}

// powr (X, Y) = exp (Y log X): no integer exponents, so no negative X.
bool power_real(const real_value &x, const real_value &y, decision *d) {
  const bool negative = y.sign != 0;
  if (x.sign && !is_zero(x))
    *d = invalid();
  else if (is_zero(y))
    *d = is_finite_nonzero(x) ? one(0) : invalid();
  else if (is_zero(x))
    *d = !negative ? zero(0) : is_inf(y) ? infinity(0) : pole(0);
  else if (is_inf(x))
    *d = negative ? zero(0) : infinity(0);
  else if (magnitude_against_one(x) == 0)
    *d = is_inf(y) ? invalid() : one(0);
  else if (is_inf(y))
    *d = (magnitude_against_one(x) > 0) != negative ? infinity(0) : zero(0);
  else
    return false;
  return true;
}

bool power_integer(const real_value &x, long long n, decision *d) {
  if (n == 0)
    *d = one(0);
  else if (is_zero(x))
    *d = power_of_zero(x, n % 2 != 0, n < 0);
  else if (is_inf(x))
    *d = power_of_infinity(x, n % 2 != 0, n < 0);
  else
    return false;
  return true;
}

bool root(const real_value &x, long long n, decision *d) {
  const bool odd = n % 2 != 0;
  if (n == 0 || (x.sign && !is_zero(x) && !odd))
    *d = invalid();
  else if (is_zero(x))
    *d = power_of_zero(x, odd, n < 0);
  else if (is_inf(x))
    *d = power_of_infinity(x, odd, n < 0);
  else
    return false;
  return true;
}

// compound (X, N) = (1 + X)^N, defined for X >= -1.
bool compound_interest(const real_value &x, long long n, decision *d) {
  const int m = magnitude_against_one(x);
  if (x.sign && m > 0)
    *d = invalid();
  else if (n == 0 || is_zero(x))
    *d = one(0);
  else if (x.sign && m == 0)
    *d = n < 0 ? pole(0) : zero(0);
  else if (is_inf(x))
    *d = n < 0 ? zero(0) : infinity(0);
  else
    return false;
  return true;
}

bool hypotenuse(const real_value &a, const real_value &b, decision *d) {
  if (is_inf(a) || is_inf(b))
    *d = infinity(0);
  else if (is_zero(a))
    *d = magnitude(b);
  else if (is_zero(b))
    *d = magnitude(a);
  else
    return false;
  return true;
}

bool roots(math_function f, const real_value &a, decision *d) {
  if (f == math_function::cbrt) {
    if (!is_zero(a) && !is_inf(a))
      return false;
    *d = same(a);
    return true;
  }
  // rsqrt
  if (is_zero(a))
    *d = pole(a.sign);
  else if (a.sign)
    *d = invalid();
  else if (is_inf(a))
    *d = zero(0);
  else
    return false;
  return true;
}

bool error_function(math_function f, const real_value &a, decision *d) {
  if (f == math_function::erf) {
    if (is_zero(a))
      *d = same(a);
    else if (is_inf(a))
      *d = one(a.sign);
    else
      return false;
    return true;
  }
  if (is_zero(a))
    *d = one(0);
  else if (is_inf(a))
    *d = a.sign ? dyadic(0, 1, 1) : zero(0);
  else
    return false;
  return true;
}

bool gamma(math_function f, const real_value &a, decision *d) {
  const bool negative_integer = a.sign && is_finite_nonzero(a) && is_integer(a);
  if (f == math_function::tgamma) {
    if (is_zero(a))
      *d = pole(a.sign);
    else if (negative_integer || (is_inf(a) && a.sign))
      *d = invalid();
    else if (is_inf(a))
      *d = same(a);
    else
      return false;
    return true;
  }
  // lgamma: log |Gamma|, 0 at 1 and 2.
  if (is_zero(a) || negative_integer)
    *d = pole(0);
  else if (is_inf(a))
    *d = infinity(0);
  else if (!a.sign && (magnitude_against_one(a) == 0 ||
                       (exponent_of(&a) == 2 && quarters_mod_8(a) == 0)))
    *d = zero(0);
  else
    return false;
  return true;
}

// *R, when it is the binary reading A of the operand X or of its
// magnitude, becomes X with *R's sign.
void given_back(real_value *r, const real_value &a, const real_value &x) {
  if (!x.decimal || r->cl != a.cl || r->cl == rvc_nan)
    return;
  real_value t = a;
  t.sign = r->sign;
  if (std::memcmp(&t, r, sizeof t) == 0) {
    const int sign = r->sign;
    *r = x;
    r->sign = sign;
  }
}

// The rules for operands without NaNs.
bool decide(math_function f, const real_value &a, const real_value &b,
            long long n, decision *d) {
  using mf = math_function;
  switch (f) {
    case mf::exp:
    case mf::exp2:
    case mf::exp10:
    case mf::expm1:
    case mf::exp2m1:
    case mf::exp10m1:
      return exponential(f, a, d);
    case mf::log:
    case mf::log2:
    case mf::log10:
      return logarithm(a, d);
    case mf::log1p:
    case mf::log2p1:
    case mf::log10p1:
      return logarithm_of_one_plus(a, d);
    case mf::sin:
    case mf::cos:
    case mf::tan:
      return trigonometric(f, a, d);
    case mf::sinpi:
    case mf::cospi:
    case mf::tanpi:
      return trigonometric_pi(f, a, d);
    case mf::asin:
    case mf::acos:
    case mf::atan:
    case mf::asinpi:
    case mf::acospi:
    case mf::atanpi:
      return inverse_trigonometric(f, a, d);
    case mf::atan2:
    case mf::atan2pi:
      return angle(f, a, b, d);
    case mf::sinh:
    case mf::cosh:
    case mf::tanh:
    case mf::asinh:
    case mf::acosh:
    case mf::atanh:
      return hyperbolic(f, a, d);
    case mf::pow:
      return power(a, b, d);
    case mf::pown:
      return power_integer(a, n, d);
    case mf::powr:
      return power_real(a, b, d);
    case mf::rootn:
      return root(a, n, d);
    case mf::compound:
      return compound_interest(a, n, d);
    case mf::hypot:
      return hypotenuse(a, b, d);
    case mf::cbrt:
    case mf::rsqrt:
      return roots(f, a, d);
    case mf::erf:
    case mf::erfc:
      return error_function(f, a, d);
    case mf::tgamma:
    case mf::lgamma:
      return gamma(f, a, d);
  }
  real_unreachable();
}

// The functions that give a number for a quiet NaN operand: pow (1, NaN)
// and pow (NaN, 0) are 1, pown (NaN, 0) and compound (NaN, 0) are 1, and
// hypot of an infinity and a NaN is +Inf.
bool number_from_quiet_nan(math_function f, const real_value &a,
                           const real_value &b, long long n, decision *d) {
  switch (f) {
    case math_function::pow:
      if (!is_one(a, 0) && !is_zero(b))
        return false;
      *d = one(0);
      return true;
    case math_function::pown:
    case math_function::compound:
      if (n != 0)
        return false;
      *d = one(0);
      return true;
    case math_function::hypot:
      if (!is_inf(a) && !is_inf(b))
        return false;
      *d = infinity(0);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool math_special_case(math_function f, const real_value &x,
                       const real_value &y, long long n, real_value *r,
                       status *flags) {
  const bool two = math_function_arity(f) == math_arity::two_values;
  // Most operands are finite and nonzero, the domains aside.
  const real_value a = binary_operand(x);
  const real_value b = two ? binary_operand(y) : real_value();
  const bool nan = is_nan(a) || (two && is_nan(b));
  decision d;
  if (nan) {
    const bool signalling =
        (is_nan(x) && x.signalling) || (two && is_nan(y) && y.signalling);
    if (signalling || !number_from_quiet_nan(f, a, b, n, &d))
      d = nan_operands(x, two ? y : real_value());
  } else if (!decide(f, a, b, n, &d)) {
    return false;
  }
  // A result that is an operand or its magnitude (hypot (X, 0) = |X|)
  // is that operand's own record: a decimal one exactly, not its binary
  // reading (no constant of the rules has the sticky bit of an inexact
  // reading, so a match means the operand).
  given_back(&d.r, a, x);
  if (two)
    given_back(&d.r, b, y);
  *r = d.r;
  *flags = d.flags;
  return true;
}

}  // namespace real
