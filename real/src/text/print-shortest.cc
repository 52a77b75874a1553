// Shortest decimal text that reads back to the same image.
//
// A canonical binary image x = m * 2^q (m the p-bit integer significand, q
// its grid exponent in FMT's precision and range) reads back from every
// number of its rounding interval: the points halfway to its neighbours for
// rounding to nearest (ends included when m is even, as ties round to even),
// [x, x + 2^q) for rounding towards zero.  The reader is exact for this
// purpose: it truncates to 160 bits with a sticky bit, which rounds as the
// exact value would for every precision up to 158 bits.  In the interval the
// multiples of 10^k are counted with exact integers for the largest k that
// has one; the shortest texts are those multiples, and the one nearest x is
// taken.  Near the ends of the range every candidate is read back: the top
// binade may hold images the encoder reserves (saturation, NaNs, a paired
// format's overflowing high part) and the reader's range ends a few binades
// inside real_internal's; there the search goes on down one digit at a time
// until a text reads back.
#include <cmath>
#include <cstring>
#include <string>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/core/decimal.h"
#include "real/src/rounding/rounding.h"
#include "real/src/text/print.h"
#include "real/src/text/text.h"

namespace {

// GMP integers kept between calls so that the common path allocates
// nothing.
struct shortest_work {
  mpz_t m, x, lo, hi, scale, den, dlo, dhi, t, r, best;
  shortest_work() {
    mpz_inits(m, x, lo, hi, scale, den, dlo, dhi, t, r, best, NULL);
  }
  ~shortest_work() {
    mpz_clears(m, x, lo, hi, scale, den, dlo, dhi, t, r, best, NULL);
  }
  shortest_work(const shortest_work &) = delete;
  shortest_work &operator=(const shortest_work &) = delete;
};

thread_local shortest_work work;

// log10(2), to more digits than a double holds.
constexpr double LOG10_2 = 0.30102999566398119521;

// The two images of FMT have the same words (32 bits in each element).
bool same_image(const real_format *fmt, const long *a, const long *b) {
  const int n = real_format_image_words(fmt);
  for (int i = 0; i < n; i++)
    if (image_word(a[i]) != image_word(b[i]))
      return false;
  return true;
}

// TEXT, read by real_from_string and rounded to FMT, gives IMAGE.
bool reads_back(const char *text, const long *image, const real_format *fmt) {
  real_value v;
  if (real_from_string(&v, text) != 0) {
    // Past the module reader's exponent range, which real_internal's range
    // exceeds: read again with an unbounded exponent, as the context API's
    // reader does; a value past the record reads back as nothing here.
    const bool negative = text[0] == '-';
    const long e = real_from_number_text_unbounded(&v, text + negative);
    if (e > EXP_LIMIT || e < -EXP_LIMIT - 1)
      return false;
    set_exponent(&v, static_cast<int>(e));
    v.sign = negative;
  }
  long again[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(again, &v, fmt);
  return same_image(fmt, image, again);
}

// Q = N / D rounded to nearest, ties to even.
void div_round_even(mpz_ptr q, mpz_srcptr n, mpz_srcptr d, mpz_ptr rem) {
  mpz_fdiv_qr(q, rem, n, d);
  mpz_mul_2exp(rem, rem, 1);
  const int c = mpz_cmp(rem, d);
  if (c > 0 || (c == 0 && mpz_odd_p(q)))
    mpz_add_ui(q, q, 1);
}

// The decimal digits of the positive integer D into BUF (room for
// mpz_sizeinbase (D, 10) + 2 bytes) and their number.
size_t digits_of(mpz_srcptr d, char *buf) {
  mpz_get_str(buf, 10, d);
  return std::strlen(buf);
}

// The text of sign * D * 10^K.
size_t put_candidate(char *str, size_t buf_size, bool negative, mpz_srcptr d,
                     long k, real_text_form form) {
  char local[128];
  const size_t need = mpz_sizeinbase(d, 10) + 2;
  std::string big;
  char *buf = local;
  if (need > sizeof local) {
    big.resize(need);
    buf = &big[0];
  }
  const size_t n = digits_of(d, buf);
  return put_decimal_number(str, buf_size, negative, buf, n,
                            k + static_cast<long>(n) - 1, form);
}

// The text of sign * D * 10^K in scientific form, for reading back.
std::string candidate_text(bool negative, mpz_srcptr d, long k) {
  std::string s(mpz_sizeinbase(d, 10) + 2, '\0');
  const size_t n = digits_of(d, &s[0]);
  s.resize(n);
  s = (negative ? "-" : "") + s + "e" + std::to_string(k);
  return s;
}

// The interval of a canonical binary image, in units of 2^(q - 2): the
// value X = 4m and the ends LO and HI, each included or not.
struct rounding_interval {
  long grid_exp;  // q - 2
  bool lo_in, hi_in;
};

// Fills work.m, work.x, work.lo and work.hi for the normal binary value V
// of FMT; false when V is not on FMT's grid (then no interval is known).
bool find_interval(const real_value *v, const real_format *fmt,
                   rounding_interval *iv) {
  const long e = exponent_of(v);
  const long q = (e > fmt->emin ? e : fmt->emin) - fmt->p;
  significand_to_mpz(work.m, v);
  // V = sig * 2^(e - 160) = m * 2^q.
  const long shift = q - (e - SIG_TOTAL_BITS);
  if (shift < 0)
    mpz_mul_2exp(work.m, work.m, static_cast<mp_bitcnt_t>(-shift));
  else if (shift > 0) {
    if (mpz_scan1(work.m, 0) < static_cast<mp_bitcnt_t>(shift))
      return false;
    mpz_tdiv_q_2exp(work.m, work.m, static_cast<mp_bitcnt_t>(shift));
  }
  iv->grid_exp = q - 2;
  mpz_mul_2exp(work.x, work.m, 2);
  if (fmt->round_towards_zero) {
    mpz_set(work.lo, work.x);
    mpz_add_ui(work.hi, work.x, 4);
    iv->lo_in = true;
    iv->hi_in = false;
    return true;
  }
  // Below a power of two the neighbour is half as far, unless it is a
  // subnormal: then the spacing stays.  Without subnormals the values just
  // below the smallest normal round on the finer grid of the exponent below.
  const bool power_of_two =
      mpz_scan1(work.m, 0) == static_cast<mp_bitcnt_t>(fmt->p - 1);
  const bool closer_below = power_of_two && (e > fmt->emin || !fmt->has_denorm);
  mpz_sub_ui(work.lo, work.x, closer_below ? 1 : 2);
  mpz_add_ui(work.hi, work.x, 2);
  iv->lo_in = iv->hi_in = mpz_even_p(work.m);
  return true;
}

// work.scale / work.den = 2^GRID_EXP / 10^K.
void set_scale(long grid_exp, long k) {
  const long a = grid_exp - k;
  mpz_set_ui(work.scale, 1);
  mpz_set_ui(work.den, 1);
  if (a > 0)
    mpz_mul_2exp(work.scale, work.scale, static_cast<mp_bitcnt_t>(a));
  else
    mpz_mul_2exp(work.den, work.den, static_cast<mp_bitcnt_t>(-a));
  if (k < 0)
    mul_pow5(work.scale, static_cast<unsigned long>(-k));
  else
    mul_pow5(work.den, static_cast<unsigned long>(k));
}

// work.dlo and work.dhi = the range of d with d * 10^K in the interval,
// for the scale of K already set.
void range_at_scale(const rounding_interval &iv) {
  mpz_mul(work.t, work.lo, work.scale);
  if (iv.lo_in) {
    mpz_cdiv_q(work.dlo, work.t, work.den);
  } else {
    mpz_fdiv_q(work.dlo, work.t, work.den);
    mpz_add_ui(work.dlo, work.dlo, 1);
  }
  mpz_mul(work.t, work.hi, work.scale);
  if (iv.hi_in) {
    mpz_fdiv_q(work.dhi, work.t, work.den);
  } else {
    mpz_cdiv_q(work.dhi, work.t, work.den);
    mpz_sub_ui(work.dhi, work.dhi, 1);
  }
}

// work.t = the d of [work.dlo, work.dhi] nearest x / 10^k, for the scale
// of k already set; work.r = that quotient rounded, ties to even.
void nearest_in_range() {
  mpz_mul(work.t, work.x, work.scale);
  div_round_even(work.r, work.t, work.den, work.m);
  if (mpz_cmp(work.r, work.dlo) < 0)
    mpz_set(work.t, work.dlo);
  else if (mpz_cmp(work.r, work.dhi) > 0)
    mpz_set(work.t, work.dhi);
  else
    mpz_set(work.t, work.r);
}

// An interval whose shortest multiple of 10^K is 10^K itself may also hold
// one-digit multiples of 10^(K-1) (9 * 10^(K-1)...), which are as short:
// work.t and the returned exponent become the nearest of them all.
long nearest_one_digit_below(const rounding_interval &iv, long k) {
  mpz_set(work.best, work.t);
  set_scale(iv.grid_exp, k - 1);
  range_at_scale(iv);
  if (mpz_cmp_ui(work.dhi, 9) > 0)
    mpz_set_ui(work.dhi, 9);
  if (mpz_cmp(work.dlo, work.dhi) > 0) {
    mpz_set(work.t, work.best);
    return k;
  }
  nearest_in_range();
  // Distances to x in units of 10^(k-1) / den: |x * scale - d * den|.
  mpz_mul(work.m, work.x, work.scale);
  mpz_mul(work.r, work.t, work.den);
  mpz_sub(work.r, work.m, work.r);
  mpz_abs(work.r, work.r);
  mpz_mul_ui(work.dhi, work.best, 10);
  mpz_mul(work.dhi, work.dhi, work.den);
  mpz_sub(work.dhi, work.m, work.dhi);
  mpz_abs(work.dhi, work.dhi);
  const int c = mpz_cmp(work.r, work.dhi);
  if (c < 0 || (c == 0 && mpz_even_p(work.t)))
    return k - 1;
  mpz_set(work.t, work.best);
  return k;
}

// After find_interval: the largest K with a multiple d * 10^K in the
// interval, which is returned; work.t = the d nearest the value, or a
// nearer one-digit text of the exponent below.
long shortest_in_interval(const rounding_interval &iv) {
  // 10^k0 is below the interval's width (at least 3 units), so the range at
  // k0 is not empty.
  long k = static_cast<long>(std::floor((iv.grid_exp + 1) * LOG10_2)) - 1;
  set_scale(iv.grid_exp, k);
  range_at_scale(iv);
  // While the range holds a multiple of ten, a shorter text exists.  The
  // range left holds none, so no power of ten: its texts have one length.
  for (;;) {
    mpz_cdiv_q_ui(work.t, work.dlo, 10);
    mpz_fdiv_q_ui(work.r, work.dhi, 10);
    if (mpz_cmp(work.t, work.r) > 0)
      break;
    mpz_swap(work.dlo, work.t);
    mpz_swap(work.dhi, work.r);
    mpz_mul_ui(work.den, work.den, 10);
    k++;
  }
  nearest_in_range();
  if (mpz_cmp_ui(work.dlo, 1) == 0 && mpz_cmp_ui(work.t, 1) == 0)
    return nearest_one_digit_below(iv, k);
  return k;
}

// Tries, from 10^K down, the two multiples of 10^k around the value (the
// nearer first) until one reads back to IMAGE, and leaves it in work.t
// with its k in *K.  Enough digits to tell FMT's neighbours apart always
// do when the reader reaches the value; false when none of those does.
bool search_reading_back(long *k, long grid_exp, bool negative,
                         const long *image, const real_format *fmt) {
  // ceil(p * log10(2)) + 1 digits separate any two values of p bits; the
  // search starts at least one digit in.
  const long tries = static_cast<long>(fmt->p * LOG10_2) + 3;
  set_scale(grid_exp, *k);
  for (long i = 0; i < tries;
       i++, --*k, mpz_mul_ui(work.scale, work.scale, 10)) {
    mpz_mul(work.t, work.x, work.scale);
    mpz_fdiv_qr(work.dlo, work.r, work.t, work.den);
    mpz_add_ui(work.dhi, work.dlo, 1);
    mpz_mul_2exp(work.r, work.r, 1);
    const int c = mpz_cmp(work.r, work.den);
    const bool up_first = c > 0 || (c == 0 && mpz_odd_p(work.dlo));
    const bool exact = mpz_sgn(work.r) == 0;
    mpz_srcptr order[2] = {up_first ? work.dhi : work.dlo,
                           up_first ? work.dlo : work.dhi};
    for (int j = 0; j < (exact ? 1 : 2); j++) {
      mpz_srcptr d = order[j];
      if (mpz_sgn(d) > 0 &&
          reads_back(candidate_text(negative, d, *k).c_str(), image, fmt)) {
        mpz_set(work.t, d);
        return true;
      }
    }
    if (exact)
      return false;
  }
  return false;
}

// real_from_string reads values up to this many binades inside the
// exponent field's range (beyond, they read as zero or infinity).
constexpr int READER_MARGIN_BINADES = 8;

// The texts of the top binade (which may hold images the encoder reserves:
// saturation, NaNs, a paired format's overflowing high part) and of values
// at the ends of the reader's range are checked by reading them back.  A
// paired format's canonical image is the split of a value of its precision
// and range, which every text of the interval rounds to.
bool needs_reading_back(const real_value *v, const real_format *fmt) {
  const int e = exponent_of(v);
  return e >= fmt->emax || e > EXP_LIMIT - READER_MARGIN_BINADES ||
         e < READER_MARGIN_BINADES - EXP_LIMIT;
}

// ---------------------------------------------------------------------------
// The fast path, for precisions up to 53 bits and decimal exponents of the
// table: the same interval and the same search as above, with 10^-k held to
// 128 bits.  A product then lies less than 2^-64 below the exact quotient,
// which tells the floor but in the rare case of a fraction within 2^-63 of
// the next integer; whether the quotient is an integer (integers, dyadic
// fractions, powers of ten) or an exact half is decided from the twos and
// fives of the operand, so that the ends of the interval and ties are
// treated as the exact path treats them.

constexpr int FAST_MAX_PRECISION = 53;
// floor (V * 2^E2 / 10^K) as *Q with its fraction in 64 bits as *FRAC, for
// V below 2^56; false when the quotient does not fit in 63 bits.
bool scaled_quotient(uint64_t v, long e2, const pow10_128 &p, uint64_t *q,
                     uint64_t *frac) {
  // V * mant as three words.
  const real_u128 lo =
      static_cast<real_u128>(v) * static_cast<uint64_t>(p.mant);
  const real_u128 hi =
      static_cast<real_u128>(v) * static_cast<uint64_t>(p.mant >> 64) +
      (lo >> 64);
  const uint64_t w0 = static_cast<uint64_t>(lo);
  const uint64_t w1 = static_cast<uint64_t>(hi);
  const uint64_t w2 = static_cast<uint64_t>(hi >> 64);
  // The point lies SHIFT bits up: the quotient is the words above it.
  const long shift = -(e2 + p.exp2);
  if (shift < 64 || shift >= 192)
    return false;
  if (shift >= 128) {
    const unsigned s = static_cast<unsigned>(shift - 128);
    if (s == 0) {
      *q = w2;
      *frac = w1;
    } else {
      *q = w2 >> s;
      *frac = (w2 << (64 - s)) | (w1 >> s);
    }
  } else {
    const unsigned s = static_cast<unsigned>(shift - 64);
    if (s == 0) {
      if (w2 != 0)
        return false;
      *q = w1;
      *frac = w0;
    } else {
      if (w2 >> s)
        return false;
      *q = (w2 << (64 - s)) | (w1 >> s);
      *frac = (w1 << (64 - s)) | (w0 >> s);
    }
  }
  return *q >> 63 == 0;
}

constexpr long POW5_U64_MAX = 24;

// V x 2^E2 / 10^K is an integer, for V >= 1 below 2^56: its twos cover
// the 2^K and, for K > 0, its fives the 5^K (5^24 < 2^56 < 5^25).
bool quotient_is_integer(uint64_t v, long e2, long k) {
  if (real_ctz64(v) + e2 - k < 0)
    return false;
  if (k <= 0)
    return true;
  return k <= POW5_U64_MAX && v % POW5_U64[k] == 0;
}

// floor (V x 2^E2 / 10^K) as *FLOOR and whether the quotient is an integer
// as *INTEGER; false when the quotient does not fit or the product cannot
// tell its floor.  The product lies less than 2^-64 below the quotient (the
// power is 10^-K to 128 bits, truncated, and the quotient is below 2^63),
// so with the fraction's own truncation the quotient's fraction lies in
// [FRAC, FRAC + 2) / 2^64: an integer quotient shows as FRAC = 0 or as the
// integer below with FRAC = 2^64 - 1, and otherwise only FRAC = 2^64 - 1
// leaves the floor open.
bool exact_floor(uint64_t v, long e2, long k, const pow10_128 &p,
                 uint64_t *floor, bool *integer) {
  uint64_t q, frac;
  if (!scaled_quotient(v, e2, p, &q, &frac))
    return false;
  *integer = quotient_is_integer(v, e2, k);
  if (*integer) {
    *floor = q + (frac >> 63);
    return true;
  }
  *floor = q;
  return frac != ~uint64_t{0};
}

// floor (E log10 2) for |E| <= FLOOR_LOG10_2_SPAN, by a fixed-point
// product (checked against the exact floors over the span).
constexpr long FLOOR_LOG10_2_SPAN = 1650;
inline long floor_log10_2(long e) { return (e * 78913) >> 18; }

// Strips from [*DLO, *DHI] the most trailing digits that leave a multiple of
// 10^s in it, as the exact search does one digit at a time: steps of 16, 8,
// 4, 2 and 1 digits, each kept when the range stays nonempty (it does for s
// whenever it does for some larger s).  *Q becomes floor (*Q / 10^s).
// Returns s.
template <int STEP>
inline int strip_step(uint64_t *dlo, uint64_t *dhi, uint64_t *q) {
  constexpr uint64_t p = POW10_U64[STEP];
  // Below 10^STEP the range holds no multiple but 0, and DLO >= 1 (floats
  // skip the long steps here).
  if (*dhi < p)
    return 0;
  const uint64_t lo = *dlo / p + (*dlo % p != 0), hi = *dhi / p;
  if (lo > hi)
    return 0;
  *dlo = lo;
  *dhi = hi;
  *q /= p;
  return STEP;
}

int strip_digits(uint64_t *dlo, uint64_t *dhi, uint64_t *q) {
  int s = strip_step<16>(dlo, dhi, q);
  s += strip_step<8>(dlo, dhi, q);
  s += strip_step<4>(dlo, dhi, q);
  s += strip_step<2>(dlo, dhi, q);
  s += strip_step<1>(dlo, dhi, q);
  return s;
}

// The decimal digits of D > 0 into OUT, two at a time from the end; their
// number.
int put_digits(uint64_t d, char *out) {
  static const char pairs[] =
      "000102030405060708091011121314151617181920212223242526272829303132333435"
      "36"
      "373839404142434445464748495051525354555657585960616263646566676869707172"
      "73"
      "7475767778798081828384858687888990919293949596979899";
  int n = 1;
  while (n < 19 && d >= POW10_U64[n])
    n++;
  char *p = out + n;
  // Eight digits at a time in 32 bits, the pairs of each independent.
  while (d >= 100000000) {
    uint32_t low = static_cast<uint32_t>(d % 100000000);
    d /= 100000000;
    for (int i = 0; i < 4; i++) {
      p -= 2;
      std::memcpy(p, pairs + 2 * (low % 100), 2);
      low /= 100;
    }
  }
  while (d >= 100) {
    const unsigned r = static_cast<unsigned>(d % 100);
    d /= 100;
    p -= 2;
    std::memcpy(p, pairs + 2 * r, 2);
  }
  if (d >= 10) {
    p -= 2;
    std::memcpy(p, pairs + 2 * d, 2);
  } else {
    *--p = static_cast<char>('0' + d);
  }
  return n;
}

// The shortest text of the normal binary V of FMT by the fast path into
// STR; false (nothing written) when the exact path must decide.
bool put_shortest_fast(char *str, size_t buf_size, const real_value *v,
                       const real_format *fmt, real_text_form form,
                       size_t *len) {
  if (fmt->p > FAST_MAX_PRECISION || needs_reading_back(v, fmt))
    return false;
  const long e = exponent_of(v);
  const long q = (e > fmt->emin ? e : fmt->emin) - fmt->p;
  // V = sig * 2^(e - 160) = m * 2^q, its bits all in the top two words.
  const long shift = q - (e - SIG_TOTAL_BITS) - 96;
  if (v->sig[0] != 0 || v->sig[1] != 0 || v->sig[2] != 0 || shift < 0 ||
      shift >= 64)
    return false;
  const uint64_t top = (static_cast<uint64_t>(v->sig[4]) << 32) | v->sig[3];
  const uint64_t m = top >> shift;
  if ((m << shift) != top)
    return false;

  // The interval as find_interval has it.
  const uint64_t x = 4 * m;
  uint64_t lo, hi;
  if (fmt->round_towards_zero) {
    lo = x;
    hi = x + 4;
  } else {
    const bool power_of_two = m == uint64_t{1} << (fmt->p - 1);
    const bool closer_below =
        power_of_two && (e > fmt->emin || !fmt->has_denorm);
    lo = x - (closer_below ? 1 : 2);
    hi = x + 2;
  }
  const long grid_exp = q - 2;
  if (grid_exp + 1 < -FLOOR_LOG10_2_SPAN || grid_exp + 1 > FLOOR_LOG10_2_SPAN)
    return false;
  long k = floor_log10_2(grid_exp + 1) - 1;
  if (k < POW10_128_MIN_K || k > POW10_128_MAX_K)
    return false;
  uint64_t qlo, qhi, qx;
  bool ilo, ihi, ix;
  const pow10_128 &p = pow10_128_entry(static_cast<int>(k));
  if (!exact_floor(lo, grid_exp, k, p, &qlo, &ilo) ||
      !exact_floor(hi, grid_exp, k, p, &qhi, &ihi) ||
      !exact_floor(x, grid_exp, k, p, &qx, &ix))
    return false;
  // The multiples of 10^k in the interval, its ends included as
  // find_interval includes them.
  const bool lo_in = fmt->round_towards_zero || (m & 1) == 0;
  const bool hi_in = !fmt->round_towards_zero && (m & 1) == 0;
  uint64_t dlo = ilo && lo_in ? qlo : qlo + 1;
  uint64_t dhi = ihi && !hi_in ? qhi - 1 : qhi;
  uint64_t d = qx;
  const int stripped = strip_digits(&dlo, &dhi, &d);
  // The interval spans at least 15 x 10^k for the first k, so at least one
  // digit goes.  x / 10^k = QX + F, F in [0, 1) and 0 only for an integer:
  // x / 10^(k + stripped) rounded to nearest, a tie needing F = 0 (and
  // broken to even), then kept in the range.
  if (stripped == 0)
    return false;
  const uint64_t p10 = POW10_U64[stripped];
  const uint64_t r = qx - d * p10;
  if (r * 2 > p10 || (r * 2 == p10 && (!ix || (d & 1) != 0)))
    d++;
  if (d < dlo)
    d = dlo;
  else if (d > dhi)
    d = dhi;
  // A range of 1 alone may have nearer one-digit texts of the exponent
  // below (9 x 10^(k-1)...), but only when the interval reaches a tenth
  // below 10^k: a significand of at least 64 keeps it within 1/32.
  if (dlo == 1 && d == 1 && m < 64)
    return false;
  k += stripped;

  char digits[24];
  const int n = put_digits(d, digits);
  *len = put_decimal_number(str, buf_size, v->sign, digits,
                            static_cast<size_t>(n), k + n - 1, form);
  return true;
}

// FMT writes an infinity of V's sign as IMAGE: the format saturates, and
// every larger value reads back to V.
bool saturates_to(const real_value *v, const long *image,
                  const real_format *fmt) {
  real_value inf;
  get_inf(&inf, v->sign);
  long sat[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(sat, &inf, fmt);
  return same_image(fmt, image, sat);
}

size_t put_shortest_binary(char *str, size_t buf_size, const real_value *v,
                           const long *image, const real_format *fmt,
                           real_text_form form, bool *exact_only, bool fast) {
  size_t len;
  if (fast && put_shortest_fast(str, buf_size, v, fmt, form, &len))
    return len;
  rounding_interval iv;
  if (!find_interval(v, fmt, &iv)) {
    *exact_only = true;
    return real_to_exact_decimal(str, buf_size, v, form);
  }
  // Up to twice the value, the interval of a saturated value holds a one
  // digit text above it, and the shortest texts have one digit.
  if (exponent_of(v) >= fmt->emax && saturates_to(v, image, fmt)) {
    mpz_mul_2exp(work.hi, work.x, 1);
    iv.hi_in = true;
  }
  long k = shortest_in_interval(iv);
  if (needs_reading_back(v, fmt) &&
      !reads_back(candidate_text(v->sign, work.t, k).c_str(), image, fmt) &&
      !search_reading_back(&k, iv.grid_exp, v->sign, image, fmt)) {
    *exact_only = true;
    return real_to_exact_decimal(str, buf_size, v, form);
  }
  return put_candidate(str, buf_size, v->sign, work.t, k, form);
}

size_t put_shortest_decimal_value(char *str, size_t buf_size,
                                  const real_value *v, real_text_form form) {
  char coeff[40];
  int q;
  if (!decimal_real_coefficient(v, coeff, &q))
    real_unreachable();
  size_t n = std::strlen(coeff);
  const long first_exp = q + static_cast<long>(n) - 1;
  while (n > 1 && coeff[n - 1] == '0')
    n--;
  if (n == 1 && coeff[0] == '0') {
    real_value z;
    get_zero(&z, v->sign);
    return put_nonfinite_or_zero(str, buf_size, &z, form);
  }
  return put_decimal_number(str, buf_size, v->sign, coeff, n, first_exp, form);
}

// The shortest text of V, the value of IMAGE, a canonical image of FMT.
size_t put_shortest_of_canonical(char *str, size_t buf_size,
                                 const real_value *v, const long *image,
                                 const real_format *fmt, real_text_form form,
                                 bool *exact_only, bool fast = true) {
  if (v->cl != rvc_normal)
    return put_nonfinite_or_zero(str, buf_size, v, form);
  if (v->decimal)
    return put_shortest_decimal_value(str, buf_size, v, form);
  return put_shortest_binary(str, buf_size, v, image, fmt, form, exact_only,
                             fast);
}

// real_image_to_shortest_decimal, the fast path used or not.
size_t image_to_shortest(char *str, size_t buf_size, const long *image,
                         const real_format *fmt, real_text_form form,
                         bool *exact_only, bool fast) {
  bool ignored;
  if (!exact_only)
    exact_only = &ignored;
  real_value v;
  real_from_target_fmt(&v, image, fmt);
  long again[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(again, &v, fmt);
  const bool canonical = same_image(fmt, image, again);
  *exact_only = !canonical;
  if (!canonical)
    return real_to_exact_decimal(str, buf_size, &v, form);
  return put_shortest_of_canonical(str, buf_size, &v, image, fmt, form,
                                   exact_only, fast);
}

}  // namespace

size_t real_image_to_shortest_decimal(char *str, size_t buf_size,
                                      const long *image, const real_format *fmt,
                                      real_text_form form, bool *exact_only) {
  return image_to_shortest(str, buf_size, image, fmt, form, exact_only, true);
}

size_t real_image_to_shortest_decimal_exactly(char *str, size_t buf_size,
                                              const long *image,
                                              const real_format *fmt,
                                              real_text_form form) {
  return image_to_shortest(str, buf_size, image, fmt, form, nullptr, false);
}

size_t real_to_shortest_decimal(char *str, size_t buf_size, const real_value *r,
                                const real_format *fmt, real_text_form form) {
  // A decimal value rounded to a decimal format is the number its image
  // holds; the digits need no image.
  if (r->decimal && fmt->b == 10) {
    real_value v = *r;
    round_for_format(fmt, &v);
    if (v.cl != rvc_normal)
      return put_nonfinite_or_zero(str, buf_size, &v, form);
    return put_shortest_decimal_value(str, buf_size, &v, form);
  }
  // The encoder's own image is canonical.
  long image[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(image, r, fmt);
  real_value v;
  real_from_target_fmt(&v, image, fmt);
  bool exact_only;
  return put_shortest_of_canonical(str, buf_size, &v, image, fmt, form,
                                   &exact_only);
}
