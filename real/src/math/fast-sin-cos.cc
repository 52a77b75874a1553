// The fast kernels of sin and cos (fast.h), in 128-bit fixed point: the
// argument reduced modulo pi/2 with 320 bits of 2/pi (Payne and Hanek's
// method, for every exponent up to 2^1100) and an error bound computed
// from the reduced argument itself, then the Taylor series of sin and cos
// on [-pi/4, pi/4].  docs/math.md proves the bounds.
#include "host/system.h"
#include "real/src/base/portability.h"
#include "real/src/core/record.h"
#include "real/src/math/fast.h"

namespace real {
namespace fast {

namespace {

// The largest exponent the reduction serves: |x| < 2^1100.
constexpr int kMaxExponent = 1100;
// Words of 2/pi: the first 64 bits after the point in word 0.
constexpr int kWords = kMaxExponent / 64 + 8;
constexpr int kTerms = 17;

struct trig_tables {
  uint64_t two_over_pi[kWords];
  u128 s[kTerms];  // 1/(2n+1)! * 2^127: sin (y) / y in y^2
  u128 c[kTerms];  // 1/(2n)! * 2^127: cos (y) in y^2
  constant half_pi;
};

trig_tables make_trig_tables() {
  const table_scope scope;
  trig_tables t;
  mpfr_t v, w;
  mpfr_init2(v, 64 * kWords + 64);
  mpfr_init2(w, 64 * kWords + 64);
  mpfr_const_pi(v, MPFR_RNDN);
  mpfr_ui_div(v, 2, v, MPFR_RNDN);
  for (int i = 0; i < kWords; i++) {
    // The next 64 bits: floor (frac * 2^64), and frac keeps the rest.
    mpfr_mul_2si(v, v, 64, MPFR_RNDN);
    mpfr_floor(w, v);
    mpfr_sub(v, v, w, MPFR_RNDN);
    t.two_over_pi[i] = static_cast<uint64_t>(fixed_of(w, 0));
  }
  mpfr_set_prec(v, 256);
  for (int n = 0; n < kTerms; n++) {
    mpfr_fac_ui(v, static_cast<unsigned long>(2 * n + 1), MPFR_RNDN);
    mpfr_ui_div(v, 1, v, MPFR_RNDN);
    t.s[n] = fixed_of(v, 127);
    mpfr_fac_ui(v, static_cast<unsigned long>(2 * n), MPFR_RNDN);
    mpfr_ui_div(v, 1, v, MPFR_RNDN);
    t.c[n] = fixed_of(v, 127);
  }
  mpfr_const_pi(v, MPFR_RNDN);
  mpfr_div_2si(v, v, 1, MPFR_RNDN);
  t.half_pi = constant_of(v);
  mpfr_clear(v);
  mpfr_clear(w);
  return t;
}

const trig_tables &trig_table() {
  static const trig_tables t = make_trig_tables();
  return t;
}

// A 384-bit integer, least significant word first.
struct wide {
  uint64_t w[6] = {0, 0, 0, 0, 0, 0};

  void add_at(int i, u128 v) {
    u128 sum = static_cast<u128>(w[i]) + static_cast<uint64_t>(v);
    w[i] = static_cast<uint64_t>(sum);
    u128 carry = (sum >> 64) + (v >> 64);
    for (int j = i + 1; j < 6 && carry; j++) {
      sum = static_cast<u128>(w[j]) + carry;
      w[j] = static_cast<uint64_t>(sum);
      carry = sum >> 64;
    }
  }
  bool bit(int i) const { return i < 384 && ((w[i / 64] >> (i % 64)) & 1); }
  // Keeps the bits below B.
  void keep_below(int b) {
    for (int i = 0; i < 6; i++) {
      const int lo = 64 * i;
      if (lo >= b)
        w[i] = 0;
      else if (b - lo < 64)
        w[i] &= (uint64_t{1} << (b - lo)) - 1;
    }
  }
  // 2^B - this, for 0 < this < 2^B.
  void negate_below(int b) {
    uint64_t borrow = 0;
    for (int i = 0; i < 6; i++) {
      const u128 d = static_cast<u128>(0) - w[i] - borrow;
      w[i] = static_cast<uint64_t>(d);
      borrow = (d >> 64) ? 1 : 0;
    }
    keep_below(b);
  }
  // The position of the leading one; -1 for zero.
  int leading_bit() const {
    for (int i = 5; i >= 0; i--)
      if (w[i])
        return 64 * i + 63 - real_clz64(w[i]);
    return -1;
  }
  // The 128 bits [h - 127, h], for h >= 127.
  u128 window(int h) const {
    const int lo = h - 127;
    u128 r = 0;
    for (int k = 0; k < 128; k += 64) {
      const int pos = lo + k;
      const int i = pos / 64, s = pos % 64;
      uint64_t part = w[i] >> s;
      if (s && i + 1 < 6)
        part |= w[i + 1] << (64 - s);
      r |= static_cast<u128>(part) << k;
    }
    return r;
  }
};

// |x| = M * 2^(E - 64) reduced: |x| * 2/pi = 4n + K + f, |f| <= 1/2, *Y =
// f * pi/2 with its bound; false when f is too close to 0 for the 320 bits
// of 2/pi (a result left to MPFR).
bool reduce(const trig_tables &t, uint64_t m, int e, int *k, approximation *y) {
  // Words before W0 give multiples of 4 only: 2^(e - 128 - 64 w) >= 4.
  const int w0 = e <= 129 ? 0 : (e - 130) / 64 + 1;
  wide p;
  for (int i = 0; i < 5; i++)
    p.add_at(4 - i, static_cast<u128>(m) * t.two_over_pi[w0 + i]);
  // P's unit is 2^-B of |x| * 2/pi, and P lies within 2^64 units below it.
  const int b = 384 - (e - 64 * w0);
  *k = (p.bit(b) ? 1 : 0) + (p.bit(b + 1) ? 2 : 0);
  const bool negative = p.bit(b - 1);
  p.keep_below(b);
  if (negative) {
    *k = (*k + 1) & 3;
    p.negate_below(b);
  }
  const int h = p.leading_bit();
  // The bound 2^64 of P, in units of the window's last bit, at most 1.
  if (h < 191)
    return false;
  const approximation f{p.window(h), 2, h + 1 - b, negative ? 1 : 0};
  *y = times(f, t.half_pi);
  return true;
}

// The Horner sum of C (N terms) at z = Z / 2^128, alternating: C[0] - z
// (C[1] - z (...)), * 2^127.
u128 alternating_series(const u128 *c, u128 z) {
  u128 h = c[kTerms - 1];
  for (int n = kTerms - 2; n >= 0; n--)
    h = c[n] - mul_high(z, h);
  return h;
}

// The Horner sum of C at z = Z / 2^128 with all signs positive.
u128 positive_series(const u128 *c, u128 z) {
  u128 h = c[kTerms - 1];
  for (int n = kTerms - 2; n >= 0; n--)
    h = c[n] + mul_high(z, h);
  return h;
}

}  // namespace

bool sinh_series(const operand &x, approximation *out) {
  // |x| < 1/4: z = x^2 < 1/16 at 2^128 within 3 units, S (z) < 1.0105
  // within 17 (1/2 + 3 + 1/2) units of 2^-127, z^17 / 35! < 2^-200.
  const trig_tables &t = trig_table();
  const u128 y = static_cast<u128>(x.m) << 64;
  const u128 fixed_y = x.e > -128 ? y >> -x.e : 0;
  const u128 s = positive_series(t.s, mul_high(fixed_y, fixed_y));
  *out = {mul_high(y, s), 3 + 72, x.e + 1, x.sign};
  normalize(out);
  return true;
}

bool sin_cos_approximation(bool cosine, const operand &x, approximation *out) {
  if (x.e > kMaxExponent)
    return false;
  const trig_tables &t = trig_table();
  int k = 0;
  approximation y;
  if (x.e <= -1) {
    // |x| < 1/2 < pi/4: y = x, exactly.
    y = {static_cast<u128>(x.m) << 64, 0, x.e, 0};
  } else if (!reduce(t, x.m, x.e, &k, &y)) {
    return false;
  }
  if (y.e > 0)
    return false;
  // z = y^2 (|y| <= pi/4), within 5 * 2^-128 from y's truncation.
  const u128 fixed_y = y.e == 0 ? y.m : y.e > -128 ? y.m >> -y.e : 0;
  const u128 z = mul_high(fixed_y, fixed_y);
  // sin (x) = (-1)^(k/2) sin y or (-1)^(k/2) cos y by the quadrant; cos (x)
  // one quadrant on.
  const int quadrant = cosine ? (k + 1) & 3 : k;
  approximation r;
  if (quadrant & 1) {
    r = {alternating_series(t.c, z), 0, 1, 0};
  } else {
    const u128 s = alternating_series(t.s, z);
    r = {mul_high(y.m, s), 0, y.e + 1, y.sign};
  }
  if (r.m == 0)
    return false;
  normalize(&r);
  // The series and products within 2^-118 of the value, and y's relative
  // error err / m <= err * 2^-127 carried through (docs/math.md).
  r.err = 2 * y.err + 1024 + 32;
  // cos is even: its sign is the quadrant's; sin keeps y's and x's.
  int sign = quadrant >= 2 ? 1 : 0;
  if (!(quadrant & 1))
    sign ^= r.sign;
  if (!cosine)
    sign ^= x.sign;
  r.sign = sign;
  *out = r;
  return true;
}

}  // namespace fast
}  // namespace real
