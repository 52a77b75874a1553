// The value record's special-value constructors and significand primitives.
//
// Each primitive loads the significands it reads into registers, applies
// one operation of the significand layer (significand.h) and stores the
// result: every operand is read before the result is written, so R may be
// an operand.
#include "real/src/core/record.h"

#include <cstring>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/significand/record-pieces.h"

void get_zero(real_value *r, int sign) {
  std::memset(r, 0, sizeof(*r));
  r->sign = sign;
}

void get_inf(real_value *r, int sign) {
  std::memset(r, 0, sizeof(*r));
  r->cl = rvc_inf;
  r->sign = sign;
}

void get_canonical_qnan(real_value *r, int sign) {
  std::memset(r, 0, sizeof(*r));
  r->cl = rvc_nan;
  r->sign = sign;
  r->canonical = 1;
}

void get_canonical_snan(real_value *r, int sign) {
  std::memset(r, 0, sizeof(*r));
  r->cl = rvc_nan;
  r->sign = sign;
  r->signalling = 1;
  r->canonical = 1;
}

bool sticky_rshift_significand(real_value *r, const real_value *a,
                               unsigned int n) {
  sig160 x = load_sig(a);
  const bool lost = sig_shift_right_sticky(x, n);
  store_sig(r, x);
  return lost;
}

void rshift_significand(real_value *r, const real_value *a, unsigned int n) {
  sticky_rshift_significand(r, a, n);
}

void lshift_significand(real_value *r, const real_value *a, unsigned int n) {
  sig160 x = load_sig(a);
  if (n >= static_cast<unsigned>(SIG_TOTAL_BITS))
    x = {0, 0, 0};
  else if (n > 0)
    sig_shift_left(x, n);
  store_sig(r, x);
}

void lshift_significand_1(real_value *r, const real_value *a) {
  lshift_significand(r, a, 1);
}

bool add_significands(real_value *r, const real_value *a, const real_value *b) {
  const sig160 sum = sig_add(load_sig(a), load_sig(b));
  store_sig(r, sum);
  return (sum.l2 >> 32) != 0;
}

bool sub_significands(real_value *r, const real_value *a, const real_value *b,
                      int carry) {
  sig160 d;
  const bool borrow = sig_sub(d, load_sig(a), load_sig(b), carry ? 1 : 0);
  store_sig(r, d);
  return borrow;
}

void neg_significand(real_value *r, const real_value *a) {
  sig160 x = load_sig(a);
  sig_negate(x);
  store_sig(r, x);
}

int cmp_significands(const real_value *a, const real_value *b) {
  return sig_compare(load_sig(a), load_sig(b));
}

int cmp_significand_0(const real_value *a) { return !sig_is_zero(load_sig(a)); }

void set_significand_bit(real_value *r, unsigned int n) {
  r->sig[n / SIG_WORD_BITS] |= 1u << (n % SIG_WORD_BITS);
}

void clear_significand_bit(real_value *r, unsigned int n) {
  r->sig[n / SIG_WORD_BITS] &= ~(1u << (n % SIG_WORD_BITS));
}

bool test_significand_bit(const real_value *r, unsigned int n) {
  return (r->sig[n / SIG_WORD_BITS] >> (n % SIG_WORD_BITS)) & 1;
}

void clear_significand_below(real_value *r, unsigned int n) {
  sig160 x = load_sig(r);
  sig_clear_below(x, n < static_cast<unsigned>(SIG_TOTAL_BITS)
                         ? n
                         : static_cast<unsigned>(SIG_TOTAL_BITS));
  store_sig(r, x);
}

namespace {

// HI:LO / D for HI < D, the quotient fitting 64 bits; *REM gets the
// remainder.
inline uint64_t divide_2by1(uint64_t hi, uint64_t lo, uint64_t d,
                            uint64_t *rem) {
#if defined(__x86_64__)
  uint64_t q, r;
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
  *rem = r;
  return q;
#else
  const real_u128 n = static_cast<real_u128>(hi) << 64 | lo;
  *rem = static_cast<uint64_t>(n % d);
  return static_cast<uint64_t>(n / d);
#endif
}

// Division by a fixed normalized 64-bit divisor through its reciprocal
// floor((2^128 - 1) / d) - 2^64 (Moller and Granlund, "Improved division by
// invariant integers"): one hardware division for the reciprocal, then two
// multiplications per quotient limb.
struct reciprocal {
  uint64_t d, v;
};

inline reciprocal make_reciprocal(uint64_t d) {
  uint64_t rem;
  return {d, divide_2by1(~d, ~uint64_t{0}, d, &rem)};
}

// HI:LO / D for HI < D, exactly as divide_2by1.
inline uint64_t divide_2by1(uint64_t hi, uint64_t lo, const reciprocal &rd,
                            uint64_t *rem) {
  using u128 = real_u128;
  const u128 p =
      static_cast<u128>(rd.v) * hi + (static_cast<u128>(hi) << 64 | lo);
  uint64_t q = static_cast<uint64_t>(p >> 64) + 1;
  const uint64_t q0 = static_cast<uint64_t>(p);
  uint64_t r = lo - q * rd.d;
  if (r > q0) {
    q--;
    r += rd.d;
  }
  if (r >= rd.d) {
    q++;
    r -= rd.d;
  }
  *rem = r;
  return q;
}

}  // namespace

// The quotient floor(a * 2^159 / b) and whether the remainder is nonzero,
// by long division in base 2^64 (Knuth's algorithm D).  Dividing a * 2^160
// by b gives one quotient bit more, whose lowest bit joins the remainder
// test; as a * 2^192 over b * 2^32 the divisor's top limb has its top bit
// set, which the quotient estimates need.  The divisor's zero low limbs are
// dropped: they only shift the dividend.
bool div_significands(real_value *r, const real_value *a, const real_value *b) {
  const sig160 bl = load_sig(b);
  uint64_t d[3] = {bl.l0 << 32, bl.l1 << 32 | bl.l0 >> 32,
                   bl.l2 << 32 | bl.l1 >> 32};
  int z = 0;
  while (d[z] == 0)
    z++;
  const int n = 3 - z;
  const uint64_t *v = d + z;

  // u = a * 2^(192 - 64 z): n zero limbs, then a's three.
  const sig160 al = load_sig(a);
  uint64_t u[6] = {};
  u[n] = al.l0;
  u[n + 1] = al.l1;
  u[n + 2] = al.l2;
  uint64_t q[3];

  using u128 = real_u128;
  const uint64_t vtop = v[n - 1];
  const reciprocal vinv = make_reciprocal(vtop);
  const uint64_t vnext = n >= 2 ? v[n - 2] : 0;
  // a's top limb holds 32 bits, below vtop: the quotient has three limbs.
  for (int j = 2; j >= 0; j--) {
    // The estimate from the top two limbs is at most two too large.
    uint64_t qhat, rhat;
    bool rhat_overflow = false;
    if (u[j + n] >= vtop) {
      qhat = ~uint64_t{0};
      rhat = u[j + n - 1] + vtop;
      rhat_overflow = rhat < vtop;
    } else {
      qhat = divide_2by1(u[j + n], u[j + n - 1], vinv, &rhat);
    }
    if (n >= 2) {
      const uint64_t below = u[j + n - 2];
      while (!rhat_overflow && static_cast<u128>(qhat) * vnext >
                                   (static_cast<u128>(rhat) << 64 | below)) {
        qhat--;
        rhat += vtop;
        rhat_overflow = rhat < vtop;
      }
    }

    // u[j .. j + n] -= qhat * v.
    uint64_t borrow = 0;
    for (int i = 0; i < n; i++) {
      const u128 p = static_cast<u128>(qhat) * v[i] + borrow;
      const uint64_t plo = static_cast<uint64_t>(p);
      borrow = static_cast<uint64_t>(p >> 64);
      const uint64_t ui = u[i + j];
      u[i + j] = ui - plo;
      borrow += ui < plo;
    }
    const uint64_t top = u[j + n];
    u[j + n] = top - borrow;
    if (borrow > top) {
      // One too large: add the divisor back.
      qhat--;
      uint64_t carry = 0;
      for (int i = 0; i < n; i++) {
        const u128 s = static_cast<u128>(u[i + j]) + v[i] + carry;
        u[i + j] = static_cast<uint64_t>(s);
        carry = static_cast<uint64_t>(s >> 64);
      }
      u[j + n] += carry;
    }
    q[j] = qhat;
  }

  uint64_t rest = q[0] & 1;
  for (int i = 0; i < n; i++)
    rest |= u[i];
  store_sig(r, {q[0] >> 1 | q[1] << 63, q[1] >> 1 | q[2] << 63, q[2] >> 1});
  return rest != 0;
}

void normalize(real_value *r) {
  if (r->decimal)
    return;

  if (sig_is_zero(load_sig(r))) {
    r->cl = rvc_zero;
    set_exponent(r, 0);
    return;
  }

  const int shift = sig_leading_zeros(load_sig(r));
  if (shift == 0)
    return;

  const int exp = exponent_of(r) - shift;
  if (exp < -EXP_LIMIT) {
    get_zero(r, r->sign);
    return;
  }
  set_exponent(r, exp);
  lshift_significand(r, r, shift);
}
