// The shared half of the fast math path (fast.h): reading an operand,
// the rounding test, the constants, and the choice of kernel.
#include "real/src/math/fast.h"

#include <gmp.h>

#include "real/src/core/real-internal.h"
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

void one_nudged(int q, bool below, real_value *r) {
  // Toward 0 the truncation is the largest Q-bit number below 1 (Q ones,
  // odd already); away from it, 1 with the sticky bit.
  if (below)
    store_bits(r, 0, 0, ~uint64_t{0} >> (64 - q), q);
  else
    store_bits(r, 0, 1, uint64_t{1} << (q - 1) | 1, q);
}

approximation times(const approximation &a, const constant &c) {
  // m * k / 2^128 is at most 3 above mul_high (m, k), and k's rounding adds
  // at most m / 2^129 < 1; err * k / 2^128 is at most mul_high (err, k) + 3.
  approximation p{mul_high(a.m, c.k), mul_high(a.err, c.k) + 7, a.e + c.e,
                  a.sign};
  normalize(&p);
  return p;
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
    case mf::sin:
      return sin_cos_approximation(false, x, a);
    case mf::cos:
      return sin_cos_approximation(true, x, a);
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
  // The exponentials of |x| < 2^-68 lie within 2^-66.7 of 1 (ln 10 2^-68):
  // closer than the Q-bit numbers next to 1.
  if ((f == mf::exp || f == mf::exp2 || f == mf::exp10) && a.e <= -68) {
    fast::one_nudged(q, a.sign != 0, r);
    return true;
  }
  // cos (x) for |x| < 2^-34 lies within 2^-69 below 1.
  if (f == mf::cos && a.e <= -34) {
    fast::one_nudged(q, true, r);
    return true;
  }
  fast::approximation v;
  return fast::approximate(f, a, b, &v) && fast::round_to_odd(v, q, r);
}

}  // namespace real
