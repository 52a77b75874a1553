// The fast kernels of exp, exp2, exp10, log, log2 and log10 (fast.h), in
// 128-bit fixed point.  Each states the bound it hands to the rounding
// test; docs/math.md proves it.
#include "host/system.h"
#include "real/src/core/record.h"
#include "real/src/math/fast.h"

namespace real {
namespace fast {

namespace {

constexpr int kPrecision = 256;

// A temporary MPFR number at 256 bits.
class big {
 public:
  big() { mpfr_init2(v_, kPrecision); }
  ~big() { mpfr_clear(v_); }
  big(const big &) = delete;
  big &operator=(const big &) = delete;
  mpfr_ptr get() { return v_; }

 private:
  mpfr_t v_;
};

// round (V * 2^SCALE) for |V * 2^SCALE| < 2^127, with V's sign.
i128 signed_fixed_of(mpfr_ptr v, int scale) {
  const bool negative = mpfr_sgn(v) < 0;
  mpfr_abs(v, v, MPFR_RNDN);
  const u128 m = fixed_of(v, scale);
  real_assert(!(m >> 127));
  return negative ? -static_cast<i128>(m) : static_cast<i128>(m);
}

// ---------------------------------------------------------------- exp

// 2^t = 2^i * 2^(j1/64) * 2^(j2/4096) * 2^f, 0 <= f < 2^-12.
struct exp_tables {
  u128 a[64];        // 2^(j/64) * 2^127
  u128 b[64];        // 2^(j/4096) * 2^127
  u128 c[4];         // 1/n! * 2^127 for n = 1..3
  uint64_t tail[9];  // 1/n! * 2^68 for n = 4..8
  u128 e1[11];       // 1/(n+1)! * 2^127 for n = 0..10, (e^x - 1)/x
  u128 ln2;          // ln 2 * 2^128
  constant log2_e, log2_ten;
};

exp_tables make_exp_tables() {
  const table_scope scope;
  exp_tables t;
  big v;
  for (int j = 0; j < 64; j++) {
    mpfr_set_si_2exp(v.get(), j, -6, MPFR_RNDN);
    mpfr_exp2(v.get(), v.get(), MPFR_RNDN);
    t.a[j] = fixed_of(v.get(), 127);
    mpfr_set_si_2exp(v.get(), j, -12, MPFR_RNDN);
    mpfr_exp2(v.get(), v.get(), MPFR_RNDN);
    t.b[j] = fixed_of(v.get(), 127);
  }
  for (int n = 1; n <= 8; n++) {
    mpfr_fac_ui(v.get(), static_cast<unsigned long>(n), MPFR_RNDN);
    mpfr_ui_div(v.get(), 1, v.get(), MPFR_RNDN);
    if (n < 4)
      t.c[n] = fixed_of(v.get(), 127);
    else
      t.tail[n] = static_cast<uint64_t>(fixed_of(v.get(), 68));
  }
  for (int n = 0; n <= 10; n++) {
    mpfr_fac_ui(v.get(), static_cast<unsigned long>(n + 1), MPFR_RNDN);
    mpfr_ui_div(v.get(), 1, v.get(), MPFR_RNDN);
    t.e1[n] = fixed_of(v.get(), 127);
  }
  mpfr_const_log2(v.get(), MPFR_RNDN);
  t.ln2 = fixed_of(v.get(), 128);
  mpfr_const_log2(v.get(), MPFR_RNDN);
  mpfr_ui_div(v.get(), 1, v.get(), MPFR_RNDN);
  t.log2_e = constant_of(v.get());
  mpfr_set_ui(v.get(), 10, MPFR_RNDN);
  mpfr_log2(v.get(), v.get(), MPFR_RNDN);
  t.log2_ten = constant_of(v.get());
  return t;
}

const exp_tables &exp_table() {
  static const exp_tables t = make_exp_tables();
  return t;
}

// |t| * 2^112 rounded down, for t = x * K * 2^(EK - 128) and x = M *
// 2^(E - 64) with -68 <= E <= 12 and EK <= 2: the 192-bit product M * K
// shifted right by 80 - E - EK, which lies in [66, 147].
u128 scaled_product(uint64_t m, int e, u128 k, int ek) {
  const u128 low = static_cast<u128>(m) * static_cast<uint64_t>(k);
  const u128 high = static_cast<u128>(m) * static_cast<uint64_t>(k >> 64);
  const u128 mid = (low >> 64) + static_cast<uint64_t>(high);
  const u128 top = (high >> 64) + (mid >> 64);
  // The product's bits from 2^64 up (floor (M * K / 2^64)).
  const u128 upper = top << 64 | static_cast<uint64_t>(mid);
  return upper >> (80 - e - ek - 64);
}

// 2^f * 2^127 for f = F / 2^140, 0 <= F < 2^128, as 1 + g H (g) with g
// = f ln 2 and H the Horner sum of the Taylor series to g^8 / 8!: the
// terms from g^4 in 64-bit words at 2^68, which g^4 < 2^-50 makes enough,
// the others at 2^127.
u128 exp2_small(const exp_tables &t, u128 f) {
  const u128 g = mul_high(f, t.ln2);                    // g * 2^140
  const uint64_t g64 = static_cast<uint64_t>(g >> 76);  // g * 2^64
  uint64_t tail = t.tail[8];
  for (int n = 7; n >= 4; n--)
    tail =
        t.tail[n] + static_cast<uint64_t>(static_cast<u128>(g64) * tail >> 64);
  u128 h = static_cast<u128>(tail) << 59;
  for (int n = 3; n >= 1; n--)
    h = t.c[n] + (mul_high(g, h) >> 12);
  return (static_cast<u128>(1) << 127) + (mul_high(g, h) >> 12);
}

// 2^t for |t| * 2^112 = MAG < 2^126 (t < 0 when NEGATIVE), MAG within
// T_ERR < 2^100 of |t| * 2^112.
void exp2_of_fixed(const exp_tables &tab, u128 mag, bool negative, u128 t_err,
                   approximation *out) {
  constexpr u128 kFraction = (static_cast<u128>(1) << 100) - 1;
  // t = kk / 4096 + f * 2^-112 with kk = floor (t * 4096), 0 <= f < 2^100.
  long long kk = static_cast<long long>(mag >> 100);
  u128 f = mag & kFraction;
  if (negative) {
    kk = -kk;
    if (f) {
      kk -= 1;
      f = (static_cast<u128>(1) << 100) - f;
    }
  }
  const long long i = kk >= 0 ? kk / 4096 : -((-kk + 4095) / 4096);
  const int j = static_cast<int>(kk - i * 4096);
  const u128 ab = mul_high(tab.a[j >> 6], tab.b[j & 63]);  // scale 2^126
  const u128 m = mul_high(ab, exp2_small(tab, f << 28));   // scale 2^125
  // The bound in units of 2^-125 of 2^(t - i) < 2: T_ERR * 0.7 * 2^14 from
  // t's error, 820 from the tables, the series and the products
  // (docs/math.md).
  *out = {m, (t_err << 14) + 1024, static_cast<int>(i) + 3, 0};
  normalize(out);
}

}  // namespace

bool exp_approximation(int base, const operand &x, approximation *out) {
  if (x.e > 12 || x.e <= -68)
    return false;
  const exp_tables &tab = exp_table();
  const constant one{static_cast<u128>(1) << 127, 1};
  const constant &k = base == 2 ? one : base == 10 ? tab.log2_ten : tab.log2_e;
  // |t| * 2^112 < 2^126, low by less than 1.125 (the floor, and K's rounding
  // times |x| < 2^12): 2 units.
  exp2_of_fixed(tab, scaled_product(x.m, x.e, k.k, k.e), x.sign != 0, 2, out);
  return true;
}

namespace {

// (e^x - 1) / x * 2^127 for |x| = S / 2^140 < 2^-12 (x < 0 when NEGATIVE):
// the series to x^10 / 11!, within 2 units.
u128 expm1_ratio(const exp_tables &t, u128 s, bool negative) {
  u128 h = t.e1[10];
  for (int n = 9; n >= 0; n--) {
    const u128 p = mul_high(s, h) >> 12;
    h = negative ? t.e1[n] - p : t.e1[n] + p;
  }
  return h;
}

}  // namespace

bool expm1_approximation(const operand &x, approximation *out) {
  if (x.e > 12)
    return false;
  if (x.e >= -11) {
    // |x| >= 2^-12: e^x - 1 or 1 - e^x from e^x, within 2^-110.8 relative,
    // and |e^x - 1| > 2^-12.1 keeps it within 2^-98 (docs/math.md).
    approximation e;
    if (!exp_approximation(0, x, &e))
      return false;
    const approximation one{static_cast<u128>(1) << 127, 0, 1, 0};
    if (!sum_of(x.sign ? one : e, x.sign ? e : one, true, out))
      return false;
    out->sign = x.sign;
    return true;
  }
  const exp_tables &tab = exp_table();
  // |x| 2^140 (|x| < 2^-12), truncated for exponents below -76.
  const int shift = 76 + x.e;
  const u128 s = shift >= 0
                     ? static_cast<u128>(x.m) << shift
                     : (shift > -64 ? static_cast<u128>(x.m >> -shift) : 0);
  const u128 h = expm1_ratio(tab, s, x.sign != 0);
  // |x| h within 3 + 2 units of mul_high's scale (docs/math.md).
  *out = {mul_high(static_cast<u128>(x.m) << 64, h), 5, x.e + 1, x.sign};
  normalize(out);
  return true;
}

bool sinh_cosh_approximation(bool cosh, const operand &x, approximation *out) {
  if (!cosh && x.e <= -2)
    return sinh_series(x, out);
  // Below 2^-68 (cosh within 2^-69 of 1) the nearly linear rule decides.
  if (x.e > 12 || x.e <= -68)
    return false;
  const exp_tables &tab = exp_table();
  const u128 t = scaled_product(x.m, x.e, tab.log2_e.k, tab.log2_e.e);
  approximation up, down;
  exp2_of_fixed(tab, t, false, 2, &up);
  exp2_of_fixed(tab, t, true, 2, &down);
  // For sinh |x| >= 1/4: e^|x| - e^-|x| > 0.5, e^|x| < 2^5909.
  if (!sum_of(up, down, !cosh, out))
    return false;
  out->e -= 1;
  out->sign = cosh ? 0 : x.sign;
  return true;
}

namespace {

// ---------------------------------------------------------------- log

// x = u * 2^E, u in [1, 2); u * c1 = 1 + r1, |r1| < 2^-7; (1 + r1) * c2 =
// 1 + r2, |r2| < 2^-14.9; ln x = E ln 2 - ln c1 - ln c2 + ln (1 + r2).
struct log_tables {
  uint32_t c1[128];  // c1 * 2^10
  i128 l1[128];      // -ln c1 * 2^112
  uint32_t c2[257];  // c2 * 2^20, for i2 = -128..128
  i128 l2[257];      // -ln c2 * 2^112
  u128 c[4];  // 1/(n+1) * 2^127 for n = 0..3, the series of ln (1 + r) / r
  uint64_t tail[8];  // 1/(n+1) * 2^66 for n = 4..7
  u128 ln2_high;     // floor (ln 2 * 2^112)
  uint64_t ln2_low;  // the next 64 bits of ln 2
  constant inverse_ln2, inverse_ln10;
};

log_tables make_log_tables() {
  const table_scope scope;
  log_tables t;
  big v;
  for (int i = 0; i < 128; i++) {
    // 1/c1 near the middle of [1 + i/128, 1 + (i+1)/128); 1 and 1/2 at the
    // ends, which keep x near 1 free of table values.
    const uint32_t den = 257 + 2 * static_cast<uint32_t>(i);
    t.c1[i] = i == 0 ? 1024 : i == 127 ? 512 : (2 * 262144 + den) / (2 * den);
    mpfr_set_ui_2exp(v.get(), t.c1[i], -10, MPFR_RNDN);
    mpfr_log(v.get(), v.get(), MPFR_RNDN);
    mpfr_neg(v.get(), v.get(), MPFR_RNDN);
    // The top entry's -ln (1/2) moves into E.
    t.l1[i] = i == 127 ? 0 : signed_fixed_of(v.get(), 112);
  }
  for (int i = -128; i <= 128; i++) {
    const long long den = (1 << 14) + i;
    t.c2[i + 128] = static_cast<uint32_t>((2 * (1ll << 34) + den) / (2 * den));
    mpfr_set_ui_2exp(v.get(), t.c2[i + 128], -20, MPFR_RNDN);
    mpfr_log(v.get(), v.get(), MPFR_RNDN);
    mpfr_neg(v.get(), v.get(), MPFR_RNDN);
    t.l2[i + 128] = signed_fixed_of(v.get(), 112);
  }
  for (int n = 0; n < 8; n++) {
    mpfr_set_ui(v.get(), static_cast<unsigned long>(n + 1), MPFR_RNDN);
    mpfr_ui_div(v.get(), 1, v.get(), MPFR_RNDN);
    // 1 itself would need bit 127 exactly: 2^127 fits.
    if (n < 4)
      t.c[n] = fixed_of(v.get(), 127);
    else
      t.tail[n] = static_cast<uint64_t>(fixed_of(v.get(), 66));
  }
  // floor (ln 2 * 2^176), split at 2^64.
  mpfr_const_log2(v.get(), MPFR_RNDN);
  mpfr_mul_2si(v.get(), v.get(), 176, MPFR_RNDN);
  mpfr_floor(v.get(), v.get());
  {
    big high;
    mpfr_div_2si(high.get(), v.get(), 64, MPFR_RNDN);
    mpfr_floor(high.get(), high.get());
    mpfr_mul_2si(high.get(), high.get(), 64, MPFR_RNDN);
    mpfr_sub(v.get(), v.get(), high.get(), MPFR_RNDN);
    t.ln2_low = static_cast<uint64_t>(fixed_of(v.get(), 0));
    t.ln2_high = fixed_of(high.get(), -64);
  }
  mpfr_const_log2(v.get(), MPFR_RNDN);
  mpfr_ui_div(v.get(), 1, v.get(), MPFR_RNDN);
  t.inverse_ln2 = constant_of(v.get());
  mpfr_set_ui(v.get(), 10, MPFR_RNDN);
  mpfr_log(v.get(), v.get(), MPFR_RNDN);
  mpfr_ui_div(v.get(), 1, v.get(), MPFR_RNDN);
  t.inverse_ln10 = constant_of(v.get());
  return t;
}

const log_tables &log_table() {
  static const log_tables t = make_log_tables();
  return t;
}

// Q (r) * 2^127 = ln (1 + r) / r * 2^127 for r = -s when NEGATIVE, else s,
// with S = s * 2^142 < 2^127.1: the series to r^7 / 8 by Horner.
u128 log1p_ratio(const log_tables &t, u128 s, bool negative) {
  // The terms from r^4 (s^4 < 2^-59.6) in 64-bit words at 2^66.
  const uint64_t s64 = static_cast<uint64_t>(s >> 64);  // s * 2^78
  uint64_t tail = t.tail[7];
  for (int n = 6; n >= 4; n--) {
    const uint64_t p =
        static_cast<uint64_t>(static_cast<u128>(s64) * tail >> 78);
    tail = negative ? t.tail[n] + p : t.tail[n] - p;
  }
  u128 h = static_cast<u128>(tail) << 61;
  for (int n = 3; n >= 0; n--) {
    const u128 p = mul_high(s, h) >> 14;
    h = negative ? t.c[n] + p : t.c[n] - p;
  }
  return h;
}

}  // namespace

namespace {

// x = u * 2^E split by the tables: ln x = E ln 2 + l1 + l2 + ln (1 + r2),
// with |r2| Q (r2) = RQ * 2^(-29 - SC - Z) within 48 units of RQ.
struct log_parts {
  int e, i1, i2, sc;
  bool negative;  // r2 < 0
  u128 rq;        // 0 for r2 = 0
  int z;
  // E, l1 and l2 all 0: x within 2^-8 of 1, where r2 Q alone gives ln x
  // with its relative error.
  bool near_one;
};

// Splits x = (W / 2^SC) 2^E, W / 2^SC in [1, 2), 63 <= SC <= 79 (W has
// at most 80 bits, so the products with c1 and c2 stay exact in 111 bits).
bool split_log_wide(const log_tables &tab, u128 w, int sc, int e_bin,
                    log_parts *p) {
  const int i1 = static_cast<int>(w >> (sc - 7)) & 127;
  // The top entry of c1 is 1/2.
  const int e = e_bin + (i1 == 127 ? 1 : 0);
  if (e > 16384 || e < -16384)
    return false;
  const u128 one_r1 = w * tab.c1[i1];  // (1 + r1) 2^(SC + 10)
  const int i2 =
      static_cast<int>((one_r1 + (static_cast<u128>(1) << (sc - 5))) >>
                       (sc - 4)) -
      (1 << 14);
  if (i2 < -128 || i2 > 128)
    return false;
  const u128 one_r2 = one_r1 * tab.c2[i2 + 128];  // (1 + r2) 2^(SC + 30)
  const u128 one = static_cast<u128>(1) << (sc + 30);
  p->e = e;
  p->i1 = i1;
  p->i2 = i2;
  p->sc = sc;
  p->negative = one_r2 < one;
  p->near_one = e == 0 && tab.l1[i1] == 0 && tab.l2[i2 + 128] == 0;
  const u128 s = p->negative ? one - one_r2 : one_r2 - one;  // |r2| 2^(SC+30)
  p->rq = 0;
  p->z = 0;
  if (s == 0)
    return !p->near_one;  // x = 1 has no sign to round by
  if (s > (static_cast<u128>(17) << (sc + 11)))
    return false;  // beyond the series' bound |r2| < 2^-14.9
  const u128 h = log1p_ratio(tab, s << (112 - sc), p->negative);
  p->z = leading_zeros(s);
  p->rq = mul_high(s << p->z, h);
  return true;
}

bool split_log(const log_tables &tab, const operand &x, log_parts *p) {
  // x = (m / 2^63) 2^(e - 1).
  return !x.sign && split_log_wide(tab, x.m, 63, x.e - 1, p);
}

// ln x * 2^112, within 4 units (docs/math.md).
i128 log_sum(const log_tables &tab, const log_parts &p) {
  const unsigned long long ae =
      static_cast<unsigned long long>(p.e < 0 ? -p.e : p.e);
  const u128 e_ln2 =
      ae * tab.ln2_high + (static_cast<u128>(ae) * tab.ln2_low >> 64);
  i128 sum = tab.l1[p.i1] + tab.l2[p.i2 + 128];
  sum += p.e < 0 ? -static_cast<i128>(e_ln2) : static_cast<i128>(e_ln2);
  if (p.rq) {
    const i128 part = static_cast<i128>(p.rq >> (p.z + p.sc - 83));
    sum += p.negative ? -part : part;
  }
  return sum;
}

// floor ((W2 2^128 + W1 2^64 + W0) / 2^SHIFT) for SHIFT >= 1 and W1, W0 <
// 2^64; false when it reaches 2^128.
bool shifted_right(u128 w2, u128 w1, u128 w0, int shift, u128 *out) {
  if (shift >= 256) {
    *out = 0;
  } else if (shift >= 128) {
    *out = w2 >> (shift - 128);
  } else if (shift >= 64) {
    const int s = shift - 64;
    if (w2 >> (64 + s))
      return false;
    *out = s ? w2 << (64 - s) | w1 >> s : w2 << 64 | w1;
  } else {
    if (w2 >> shift)
      return false;
    *out = w2 << (128 - shift) | w1 << (64 - shift) | w0 >> shift;
  }
  return true;
}

u128 magnitude(i128 v) {
  return v < 0 ? static_cast<u128>(-v) : static_cast<u128>(v);
}

}  // namespace

bool log_approximation(int base, const operand &x, approximation *out) {
  const log_tables &tab = log_table();
  log_parts p;
  if (!split_log(tab, x, &p))
    return false;
  approximation a;
  if (p.near_one) {
    a = {p.rq, 48, 99 - p.sc - p.z, p.negative ? 1 : 0};
  } else {
    const i128 sum = log_sum(tab, p);
    if (sum == 0)
      return false;
    a = {magnitude(sum), 4, 16, sum < 0 ? 1 : 0};
  }
  normalize(&a);
  if (base == 2)
    a = times(a, tab.inverse_ln2);
  else if (base == 10)
    a = times(a, tab.inverse_ln10);
  *out = a;
  return true;
}

bool log1p_approximation(const operand &x, approximation *out) {
  // x <= -1 is a pole or a domain error.
  if (x.e <= -65 || (x.sign && x.e >= 1))
    return false;
  const log_tables &tab = log_table();
  if (x.e > 64) {
    // x >= 2^64: ln x + ln (1 + 1/x), the latter within 1/(2 x^2) < 2^-129
    // below 1/x; 1/x * 2^112 = 2^(176 - e) / m, floored.
    log_parts p;
    if (!split_log(tab, x, &p))
      return false;
    const int k = 176 - x.e;
    const u128 inverse = k >= 64 ? (static_cast<u128>(1) << k) / x.m : 0;
    const i128 sum = log_sum(tab, p) + static_cast<i128>(inverse);
    *out = {magnitude(sum), 6, 16, 0};
    normalize(out);
    return true;
  }
  if (x.e <= -15) {
    // |x| < 2^-15: x Q (x) directly, s = |x| 2^142.
    const u128 h =
        log1p_ratio(tab, static_cast<u128>(x.m) << (78 + x.e), x.sign != 0);
    *out = {mul_high(static_cast<u128>(x.m) << 64, h), 48, x.e + 1, x.sign};
    normalize(out);
    return true;
  }
  // 1 + x exactly, in units of 2^(e - 64): at most 80 bits.
  int unit = x.e - 64;
  const u128 one = static_cast<u128>(1) << -unit;
  u128 w = x.sign ? one - x.m : one + x.m;
  int b = 127 - leading_zeros(w);
  if (b < 63) {
    w <<= 63 - b;
    unit -= 63 - b;
    b = 63;
  }
  log_parts p;
  if (!split_log_wide(tab, w, b, b + unit, &p))
    return false;
  approximation a;
  if (p.near_one) {
    a = {p.rq, 48, 99 - p.sc - p.z, p.negative ? 1 : 0};
  } else {
    const i128 sum = log_sum(tab, p);
    if (sum == 0)
      return false;
    a = {magnitude(sum), 4, 16, sum < 0 ? 1 : 0};
  }
  normalize(&a);
  *out = a;
  return true;
}

bool pow_approximation(const operand &x, const operand &y, approximation *out) {
  // |y| < 2^40; x > 0 (a negative x, an integer y, falls back).
  if (y.e > 40)
    return false;
  const log_tables &tab = log_table();
  log_parts p;
  if (!split_log(tab, x, &p))
    return false;
  const i128 ln_x = log_sum(tab, p);  // within 4
  if (ln_x == 0)
    return false;
  // u = |y ln x| * 2^112 = M_y |ln_x| 2^(e_y - 64), floored: within
  // 4 |y| + 1.
  const u128 l = magnitude(ln_x);
  const u128 low = static_cast<u128>(y.m) * static_cast<uint64_t>(l);
  const u128 high = static_cast<u128>(y.m) * static_cast<uint64_t>(l >> 64);
  const u128 mid = (low >> 64) + static_cast<uint64_t>(high);
  const u128 w2 = (high >> 64) + (mid >> 64);  // < 2^126
  const u128 w1 = static_cast<uint64_t>(mid), w0 = static_cast<uint64_t>(low);
  u128 u;
  if (!shifted_right(w2, w1, w0, 64 - y.e, &u))
    return false;
  // t = u log2 e, within 4 of (u << 1) K / 2^128 for K = log2 e 2^127.
  if (u >> 125)
    return false;
  const exp_tables &et = exp_table();
  const u128 t = mul_high(u << 1, et.log2_e.k);
  if (t >> 126)
    return false;
  // t's bound: 1.45 (4 |y| + 1) + 4 <= 6 |y| + 6, |y| < 2^e_y.
  const u128 y_bound = y.e > 0 ? static_cast<u128>(1) << y.e : 1;
  const bool negative = (y.sign != 0) != (ln_x < 0);
  exp2_of_fixed(et, t, negative, 6 * y_bound + 6, out);
  return true;
}

}  // namespace fast
}  // namespace real
