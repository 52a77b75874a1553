// The shared half of the fast math path (fast.h): reading an operand,
// the rounding test, the constants, and the choice of kernel.
#include "real/src/math/fast.h"

#include <gmp.h>

#include "host/system.h"
#include "real/src/core/record.h"
#include "real/src/significand/record-pieces.h"

namespace real {

namespace fast {

bool read_operand(const real_value &x, operand *o) {
  if (x.cl != rvc_normal)
    return false;
  const sig160 s = load_sig(&x);
  if (s.l0 != 0 || (s.l1 & 0xffffffffu) != 0)
    return false;
  o->m = static_cast<uint64_t>(s.l2) << 32 | s.l1 >> 32;
  o->e = exponent_of(&x);
  o->sign = x.sign;
  return true;
}

namespace {

// The record of sign SIGN, exponent E and the Q-bit significand T (its
// top bit set).
void store_bits(real_value *r, int sign, int e, uint64_t t, int q) {
  const uint64_t top = t << (64 - q);
  store_normal(r, sign, e, {0, top << 32, top >> 32});
}

}  // namespace

bool round_to_odd(const approximation &a, int q, real_value *r) {
  // [lo, hi] holds |v| * 2^(128 - e).  Both ends in [2^127, 2^128) keep
  // the powers of two, which are Q-bit numbers, outside.
  if (a.err >= a.m)
    return false;
  const u128 lo = a.m - a.err, hi = a.m + a.err;
  if (hi < a.m || !(lo >> 127))
    return false;
  const int shift = 128 - q;
  const u128 unit_mask = (static_cast<u128>(1) << shift) - 1;
  // No multiple of the unit in [lo, hi]: lo is none and the next one lies
  // beyond hi.
  if ((lo >> shift) != (hi >> shift) || (lo & unit_mask) == 0)
    return false;
  store_bits(r, a.sign, a.e, static_cast<uint64_t>(lo >> shift) | 1, q);
  return true;
}

void nudged(const operand &x, int q, bool below, real_value *r) {
  // Q <= 64 bits of X's significand: T, and whether X lies on the grid.
  const uint64_t t = x.m >> (64 - q);
  const bool on_grid = q == 64 || (x.m << q) == 0;
  if (!below || !on_grid) {
    // Between T and the next Q-bit number, or just above T = |x|.
    store_bits(r, x.sign, x.e, t | 1, q);
  } else if (t == uint64_t{1} << (q - 1)) {
    // Just below a power of two: Q ones in the binade below.
    store_bits(r, x.sign, x.e - 1, ~uint64_t{0} >> (64 - q), q);
  } else {
    store_bits(r, x.sign, x.e, (t - 1) | 1, q);
  }
}

approximation times(const approximation &a, const constant &c) {
  // m * k / 2^128 is at most 3 above mul_high (m, k), and k's rounding adds
  // at most m / 2^129 < 1; err * k / 2^128 is at most mul_high (err, k) + 3.
  approximation p{mul_high(a.m, c.k), mul_high(a.err, c.k) + 7, a.e + c.e,
                  a.sign};
  normalize(&p);
  return p;
}

bool sum_of(const approximation &a, const approximation &b, bool subtract,
            approximation *r) {
  if (a.e < b.e)
    return !subtract && sum_of(b, a, false, r);
  // In units U = 2^(a.e - 127): |a| within a.err/2 + 1/2 of floor (a.m / 2),
  // |b| within b.err 2^-(d+1) + 1 of floor (b.m 2^-(d+1)).
  const int d = a.e - b.e;
  const u128 am = a.m >> 1;
  const u128 bm = d + 1 < 128 ? b.m >> (d + 1) : 0;
  const u128 berr = d + 1 < 128 ? b.err >> (d + 1) : 0;
  if (subtract && bm >= am)
    return false;
  *r = {subtract ? am - bm : am + bm, (a.err >> 1) + berr + 3, a.e + 1, 0};
  normalize(r);
  return true;
}

namespace {

// One step of the long division by B (top bit set): REM < B becomes the
// remainder of REM * 2^64 + NEXT, whose quotient, less than 2^64, it
// returns.  The quotient's estimate from the top words is at most 2 too
// large for a normalised B, and each correction subtracts B once.
uint64_t divide_step(u128 *rem, uint64_t next, u128 b) {
  const uint64_t b1 = static_cast<uint64_t>(b >> 64);
  const uint64_t b0 = static_cast<uint64_t>(b);
  const u128 d_high = *rem;
  const uint64_t r3 = static_cast<uint64_t>(d_high >> 64);
  uint64_t q = r3 >= b1 ? ~uint64_t{0} : static_cast<uint64_t>(d_high / b1);
  // P = q * B in 192 bits: P_HIGH (bits 64 up) and P0.
  const u128 p_low = static_cast<u128>(q) * b0;
  u128 p_high = static_cast<u128>(q) * b1 + (p_low >> 64);
  uint64_t p0 = static_cast<uint64_t>(p_low);
  while (p_high > d_high || (p_high == d_high && p0 > next)) {
    q--;
    const uint64_t borrow = p0 < b0 ? 1 : 0;
    p0 -= b0;
    p_high -= static_cast<u128>(b1) + borrow;
  }
  const uint64_t borrow = next < p0 ? 1 : 0;
  const uint64_t low = next - p0;
  const u128 high = d_high - p_high - borrow;
  *rem = high << 64 | low;
  return q;
}

}  // namespace

bool quotient_of(const approximation &a, const approximation &b,
                 approximation *r) {
  // B's relative bound at most 2^-10, so 1 / (1 - rho_b) < 1 + 2 rho_b.
  if (b.err >> 117)
    return false;
  // Q = floor (A 2^127 / B) < 2^128, as A < 2^128 <= 2 B.
  u128 rem = a.m >> 1;
  const uint64_t q1 =
      divide_step(&rem, static_cast<uint64_t>(a.m & 1) << 63, b.m);
  const uint64_t q0 = divide_step(&rem, 0, b.m);
  // Relative bounds rho_a + rho_b (1 + 2^-9) with rho <= err 2^-127, times
  // Q < 2^128, and the floor.
  *r = {static_cast<u128>(q1) << 64 | q0, 3 * (a.err + b.err) + 2,
        a.e - b.e + 1, a.sign ^ b.sign};
  normalize(r);
  return true;
}

u128 fixed_of(mpfr_ptr v, int scale) {
  mpfr_mul_2si(v, v, scale, MPFR_RNDN);
  mpfr_rint(v, v, MPFR_RNDN);
  mpz_t z;
  mpz_init(z);
  mpfr_get_z(z, v, MPFR_RNDN);
  real_assert(mpz_sgn(z) >= 0 && mpz_sizeinbase(z, 2) <= 128);
  const u128 r = static_cast<u128>(mpz_getlimbn(z, 1)) << 64 |
                 static_cast<u128>(mpz_getlimbn(z, 0));
  mpz_clear(z);
  return r;
}

constant constant_of(mpfr_ptr v) {
  mpfr_t w;
  mpfr_init2(w, 128);
  mpfr_set(w, v, MPFR_RNDN);
  const int e = static_cast<int>(mpfr_get_exp(w));
  const u128 k = fixed_of(w, 128 - e);
  mpfr_clear(w);
  return {k, e};
}

bool approximate(math_function f, const operand &x, const operand &y,
                 approximation *a) {
  using mf = math_function;
  switch (f) {
    case mf::exp:
      return exp_approximation(0, x, a);
    case mf::exp2:
      return exp_approximation(2, x, a);
    case mf::exp10:
      return exp_approximation(10, x, a);
    case mf::log:
      return log_approximation(0, x, a);
    case mf::log2:
      return log_approximation(2, x, a);
    case mf::log10:
      return log_approximation(10, x, a);
    case mf::pow:
      return pow_approximation(x, y, a);
    case mf::expm1:
      return expm1_approximation(x, a);
    case mf::log1p:
      return log1p_approximation(x, a);
    case mf::sinh:
      return sinh_cosh_approximation(false, x, a);
    case mf::cosh:
      return sinh_cosh_approximation(true, x, a);
    case mf::tan: {
      approximation c;
      return sin_cos_approximation(false, x, a) &&
             sin_cos_approximation(true, x, &c) && quotient_of(*a, c, a);
    }
    case mf::tanh: {
      approximation c;
      if (!sinh_cosh_approximation(false, x, a) ||
          !sinh_cosh_approximation(true, x, &c) || !quotient_of(*a, c, a))
        return false;
      a->sign = x.sign;
      return true;
    }
    case mf::sin:
      return sin_cos_approximation(false, x, a);
    case mf::cos:
      return sin_cos_approximation(true, x, a);
    default:
      return false;
  }
}

bool decide_nearly_linear(math_function f, const operand &x, int q,
                          real_value *r) {
  using mf = math_function;
  const operand one{uint64_t{1} << 63, 1, 0};
  switch (f) {
    case mf::exp:
    case mf::exp2:
    case mf::exp10:
      // |b^x - 1| < ln 10 2^-68 (1 + 2^-60) < 2^-66.7.
      if (x.e > -68)
        return false;
      nudged(one, q, x.sign != 0, r);
      return true;
    case mf::cos:
    case mf::cosh:
      // 0 < |cos x - 1|, |cosh x - 1| <= x^2 / 2 < 2^-69.
      if (x.e > -34)
        return false;
      nudged(one, q, f == mf::cos, r);
      return true;
    case mf::sin:
    case mf::sinh:
    case mf::tan:
    case mf::tanh:
      // 0 < |sin x - x|, |sinh x - x| < |x| x^2 / 6 (1.01) < |x| 2^-66, and
      // |tan x - x|, |tanh x - x| < |x| x^2 / 3 (1.01) < |x| 2^-65.
      if (x.e <= -32) {
        nudged(x, q, f == mf::sin || f == mf::tanh, r);
        return true;
      }
      // |x| >= 32: 0 < 1 - |tanh x| = 2 / (e^(2|x|) + 1) < 2^-91.
      if (f == mf::tanh && x.e >= 6) {
        nudged({one.m, one.e, x.sign}, q, true, r);
        return true;
      }
      return false;
    case mf::log1p:
      // 0 < |log1p (x) - x| < |x| |x| / 2 (1.01) < |x| 2^-66, below |x| for
      // x > 0, above it for x < 0.
      if (x.e > -65)
        return false;
      nudged(x, q, x.sign == 0, r);
      return true;
    case mf::expm1:
      // 0 < |expm1 (x) - x| < |x| |x| / 2 (1.01) < |x| 2^-66, smaller in
      // magnitude for x < 0; and for x <= -64 within e^-64 < 2^-92 above
      // -1.
      if (x.e <= -65) {
        nudged(x, q, x.sign != 0, r);
        return true;
      }
      if (x.sign && x.e >= 7) {
        nudged({one.m, one.e, 1}, q, true, r);
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace fast

bool math_fast_round_to_odd(real_value *r, math_function f, const real_value &x,
                            const real_value &y, int q) {
  if (q > fast_math_max_bits)
    return false;
  using mf = math_function;
  fast::operand a, b{0, 0, 0};
  if (!fast::read_operand(x, &a) ||
      (f == mf::pow && !fast::read_operand(y, &b)))
    return false;
  if (fast::decide_nearly_linear(f, a, q, r))
    return true;
  fast::approximation v;
  return fast::approximate(f, a, b, &v) && fast::round_to_odd(v, q, r);
}

}  // namespace real
