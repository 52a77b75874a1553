// The value record's special-value constructors and significand primitives.
//
// The record keeps five 32-bit words; the primitives work on them two at a
// time as 64-bit numbers, with unsigned __int128 where a carry crosses them.
#include <cstring>

#include "real/core-inline.h"
#include "real/real-internal.h"

namespace {

constexpr int W = SIG_WORD_COUNT;

// Words I and I + 1 of a word array as one 64-bit number.
inline uint64_t word_pair(const uint32_t *w, int i) {
  return uint64_t{w[i + 1]} << 32 | w[i];
}

// Leading zero bits of a nonzero significand.
inline int significand_clz(const uint32_t *sig) {
  const uint64_t hi = word_pair(sig, 3);
  if (hi)
    return __builtin_clzll(hi);
  const uint64_t mid = word_pair(sig, 1);
  if (mid)
    return 64 + __builtin_clzll(mid);
  return 128 + __builtin_clz(sig[0]);
}

}  // namespace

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
  const unsigned ofs = n / SIG_WORD_BITS;
  const unsigned s = n % SIG_WORD_BITS;

  // Every lost bit is read before any word of r is written, so r may be a.
  uint32_t sticky = 0;
  for (unsigned i = 0; i < ofs; i++)
    sticky |= a->sig[i];
  if (ofs < static_cast<unsigned>(W))
    sticky |= a->sig[ofs] & ((1u << s) - 1);

  rshift_significand(r, a, n);
  return sticky != 0;
}

void rshift_significand(real_value *r, const real_value *a, unsigned int n) {
  // All of a is read before r is written, so r may be a.
  const sig160 x = load_sig(a);
  sig160 y;
  if (n >= 128) {
    // n - 128 is at most 32 and the top limb holds 32 bits.
    y = {x.l2 >> (n - 128), 0, 0};
  } else if (n >= 64) {
    const unsigned s = n - 64;
    y = {s ? (x.l1 >> s | x.l2 << (64 - s)) : x.l1, x.l2 >> s, 0};
  } else if (n > 0) {
    y = {x.l0 >> n | x.l1 << (64 - n), x.l1 >> n | x.l2 << (64 - n), x.l2 >> n};
  } else {
    y = x;
  }
  store_sig(r, y);
}

void lshift_significand(real_value *r, const real_value *a, unsigned int n) {
  const sig160 x = load_sig(a);
  sig160 y;
  if (n >= static_cast<unsigned>(SIG_TOTAL_BITS)) {
    y = {0, 0, 0};
  } else if (n >= 128) {
    y = {0, 0, x.l0 << (n - 128)};
  } else if (n >= 64) {
    const unsigned s = n - 64;
    y = {0, x.l0 << s, s ? (x.l1 << s | x.l0 >> (64 - s)) : x.l1};
  } else if (n > 0) {
    y = {x.l0 << n, x.l1 << n | x.l0 >> (64 - n), x.l2 << n | x.l1 >> (64 - n)};
  } else {
    y = x;
  }
  // store_sig keeps the low 32 bits of the top limb: bits past bit 159
  // are lost.
  store_sig(r, y);
}

void lshift_significand_1(real_value *r, const real_value *a) {
  const sig160 x = load_sig(a);
  store_sig(r, {x.l0 << 1, x.l1 << 1 | x.l0 >> 63, x.l2 << 1 | x.l1 >> 63});
}

bool add_significands(real_value *r, const real_value *a, const real_value *b) {
  const sig160 x = load_sig(a), y = load_sig(b);
  unsigned __int128 t = static_cast<unsigned __int128>(x.l0) + y.l0;
  const uint64_t l0 = static_cast<uint64_t>(t);
  t = (t >> 64) + x.l1 + y.l1;
  const uint64_t l1 = static_cast<uint64_t>(t);
  const uint64_t l2 = static_cast<uint64_t>(t >> 64) + x.l2 + y.l2;
  store_sig(r, {l0, l1, l2});
  return (l2 >> 32) != 0;
}

bool sub_significands(real_value *r, const real_value *a, const real_value *b,
                      int carry) {
  const sig160 x = load_sig(a), y = load_sig(b);
  // A borrow shows as the top 64 bits of the 128-bit difference being all
  // ones; adding them propagates it.
  unsigned __int128 t =
      static_cast<unsigned __int128>(x.l0) - y.l0 - (carry ? 1 : 0);
  const uint64_t l0 = static_cast<uint64_t>(t);
  t = static_cast<unsigned __int128>(x.l1) - y.l1 - ((t >> 64) ? 1 : 0);
  const uint64_t l1 = static_cast<uint64_t>(t);
  const uint64_t l2 = x.l2 - y.l2 - ((t >> 64) ? 1 : 0);
  store_sig(r, {l0, l1, l2});
  return (l2 >> 32) != 0;
}

void neg_significand(real_value *r, const real_value *a) {
  real_value zero;
  std::memset(zero.sig, 0, sizeof(zero.sig));
  sub_significands(r, &zero, a, 0);
}

int cmp_significands(const real_value *a, const real_value *b) {
  if (a->sig[4] != b->sig[4])
    return a->sig[4] > b->sig[4] ? 1 : -1;
  const uint64_t a1 = word_pair(a->sig, 2), b1 = word_pair(b->sig, 2);
  if (a1 != b1)
    return a1 > b1 ? 1 : -1;
  const uint64_t a0 = word_pair(a->sig, 0), b0 = word_pair(b->sig, 0);
  if (a0 != b0)
    return a0 > b0 ? 1 : -1;
  return 0;
}

int cmp_significand_0(const real_value *a) {
  return (a->sig[0] | a->sig[1] | a->sig[2] | a->sig[3] | a->sig[4]) != 0;
}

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
  // Word i keeps the bits at n and above: all of them when n is at or below
  // its first bit, none when n is past its last.
  for (unsigned i = 0; i < static_cast<unsigned>(W); i++) {
    const unsigned first = SIG_WORD_BITS * i;
    const uint32_t keep = n <= first                   ? ~0u
                          : n >= first + SIG_WORD_BITS ? 0u
                                                       : ~0u << (n - first);
    r->sig[i] &= keep;
  }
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
  const unsigned __int128 n = static_cast<unsigned __int128>(hi) << 64 | lo;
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
  using u128 = unsigned __int128;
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
// set, which the quotient estimates need.  The divisor's zero low sig160 are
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

  // u = a * 2^(192 - 64 z): n zero sig160, then a's three.
  const sig160 al = load_sig(a);
  uint64_t u[6] = {};
  u[n] = al.l0;
  u[n + 1] = al.l1;
  u[n + 2] = al.l2;
  uint64_t q[3];

  using u128 = unsigned __int128;
  const uint64_t vtop = v[n - 1];
  const reciprocal vinv = make_reciprocal(vtop);
  const uint64_t vnext = n >= 2 ? v[n - 2] : 0;
  // a's top limb holds 32 bits, below vtop: the quotient has three sig160.
  for (int j = 2; j >= 0; j--) {
    // The estimate from the top two sig160 is at most two too large.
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

  if (!cmp_significand_0(r)) {
    r->cl = rvc_zero;
    set_exponent(r, 0);
    return;
  }

  const int shift = significand_clz(r->sig);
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
