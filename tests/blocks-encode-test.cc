// The block formats against an exact model written from their definitions
// with GMP rationals: element images decoded from their fields, values
// rounded by the rule of each direction, the scale rules, the specials, the
// dot product as an exact rational sum rounded once.  Nothing of the
// library's rounding is used by the model.  Every element image under a
// spread of scales, zero blocks, NaNs and infinities, and random blocks
// (REAL_BLOCKS_RANDOM sets their number; 20000 by default), through the
// bulk encoder from binary32 and binary64 and the one-block encoder.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "real/blocks.h"

namespace {

// The tests pick from this list with an index modulo 5, so its length and those divisors must
// change together.
constexpr real::rounding kDirections[] = {
    real::rounding::ties_to_even, real::rounding::ties_to_away,
    real::rounding::toward_zero, real::rounding::upward,
    real::rounding::downward};

// A rational with RAII.
struct q {
  // Both constructors initialise it and the destructor clears it, so each object owns its GMP
  // storage; a default-built q is 0, which the sums and maxima below start from.
  mpq_t v;
  q() { mpq_init(v); }
  q(const q &o) {
    mpq_init(v);
    mpq_set(v, o.v);
  }
  // The target was initialised when it was built, so only the value is set; a second mpq_init here
  // would leak its storage.
  q &operator=(const q &o) {
    mpq_set(v, o.v);
    return *this;
  }
  ~q() { mpq_clear(v); }
  int sign() const { return mpq_sgn(v); }
};

// Builds 2^E exactly for either sign of E: pow2(-6) is 1/64, with the power moved into the
// denominator.
q pow2(long e) {
  q r;
  mpq_set_ui(r.v, 1, 1);
  if (e >= 0)
    mpq_mul_2exp(r.v, r.v, static_cast<unsigned long>(e));
  else
    mpq_div_2exp(r.v, r.v, static_cast<unsigned long>(-e));
  return r;
}

q mul(const q &a, const q &b) {
  q r;
  mpq_mul(r.v, a.v, b.v);
  return r;
}
// B must be nonzero, as GMP treats a zero divisor as a fatal error; encode_model keeps zero scales
// away from this call.
q divq(const q &a, const q &b) {
  q r;
  mpq_div(r.v, a.v, b.v);
  return r;
}
q absq(const q &a) {
  q r;
  mpq_abs(r.v, a.v);
  return r;
}
q from_int(long n) {
  q r;
  mpq_set_si(r.v, n, 1);
  return r;
}

// floor(log2 |x|), x nonzero.
long floor_log2(const q &x) {
  q a = absq(x);
  // The difference of the bit lengths is the answer or one above it. For 3/4 the lengths are 2 and
  // 3, giving -1, which is right; for 1/3 they are 1 and 2, giving -1 again, and the first loop
  // steps down to -2. With x zero that loop would never end, hence the precondition.
  long e = static_cast<long>(mpz_sizeinbase(mpq_numref(a.v), 2)) -
           static_cast<long>(mpz_sizeinbase(mpq_denref(a.v), 2));
  while (mpq_cmp(a.v, pow2(e).v) < 0)
    e--;
  while (mpq_cmp(a.v, pow2(e + 1).v) >= 0)
    e++;
  return e;
}

// A value of the model: a class and, for finite ones, a rational and the
// sign (for zeros).
struct mval {
  // The defaults make a positive finite zero, so code that builds an mval sets only what differs.
  enum kind_t { finite, inf, nan } kind = finite;
  // A rational has no negative zero and an infinity has no rational, so the sign is kept here; for
  // finite nonzero values x carries the sign too.
  bool negative = false;
  bool signalling = false;
  q x;
};

// A small float format by its fields.
struct mfloat {
  int e_bits, m_bits, bias;
  // With ieee the top exponent is given over to infinities and NaNs; with nan_only_all_ones just
  // the image of all ones (under either sign) is a NaN; with no_specials every image is a finite
  // number.
  enum { ieee, nan_only_all_ones, no_specials } specials;
  int bits() const { return 1 + e_bits + m_bits; }
  long emin() const { return 1 - bias; }  // exponent of the least normal
  // The largest finite magnitude, from the highest exponent field and fraction that still encode a
  // number. For e4m3 the exponent field is 15 and the fraction 7 - 1 = 6, as 7 is the NaN: (8 + 6)
  // * 2^(15 - 7 - 3) = 448. For e2m1 it is (2 + 1) * 2^(3 - 1 - 1) = 6.
  q largest() const {
    const long top_exp =
        specials == ieee ? (1L << e_bits) - 2 : (1L << e_bits) - 1;
    long top_mant = (1L << m_bits) - 1;
    if (specials == nan_only_all_ones)
      top_mant -= 1;
    return mul(from_int((1L << m_bits) + top_mant),
               pow2(top_exp - bias - m_bits));
  }
  mval decode(uint32_t image) const {
    mval v;
    v.negative = (image >> (bits() - 1)) & 1;
    const uint32_t e = (image >> m_bits) & ((1u << e_bits) - 1);
    const uint32_t m = image & ((1u << m_bits) - 1);
    const uint32_t all = (1u << e_bits) - 1;
    if (specials == ieee && e == all) {
      v.kind = m == 0 ? mval::inf : mval::nan;
      // A NaN is signalling when the top fraction bit is clear: with two fraction bits, fraction 1
      // signals while 2 and 3 are quiet.
      v.signalling = m != 0 && !(m >> (m_bits - 1));
      return v;
    }
    if (specials == nan_only_all_ones && e == all && m == (1u << m_bits) - 1) {
      v.kind = mval::nan;
      return v;
    }
    // Exponent field 0 has no hidden bit and shares the exponent of field 1, so the subnormals
    // continue the grid of the least normal. In e4m3, image 0x01 is 1 * 2^(1 - 7 - 3) = 2^-9 and
    // image 0x38 is 8 * 2^(7 - 7 - 3) = 1.
    v.x = e == 0 ? mul(from_int(m), pow2(1 - bias - m_bits))
                 : mul(from_int((1L << m_bits) + m),
                       pow2(static_cast<long>(e) - bias - m_bits));
    if (v.negative)
      mpq_neg(v.x.v, v.x.v);
    return v;
  }
};

// Besides the elements of its own block format, e4m3 decodes the scale bytes of the formats whose
// rule is scaled_maximum.
const mfloat e4m3{4, 3, 7, mfloat::nan_only_all_ones};
const mfloat e5m2{5, 2, 15, mfloat::ieee};
const mfloat e3m2{3, 2, 3, mfloat::no_specials};
const mfloat e2m3{2, 3, 1, mfloat::no_specials};
const mfloat e2m1{2, 1, 1, mfloat::no_specials};

// The integer rounded from the rational X in DIRECTION; *INEXACT when it
// differs.
long round_integer(const q &x, real::rounding direction, bool *inexact) {
  mpz_t fl, rem2;
  mpz_inits(fl, rem2, nullptr);
  // Floor division goes down for negative values too, so the fraction left is never negative and
  // the result is either the floor or one more. Every direction below is expressed as that one
  // choice.
  mpz_fdiv_q(fl, mpq_numref(x.v), mpq_denref(x.v));
  q frac;
  mpq_set_z(frac.v, fl);
  mpq_sub(frac.v, x.v, frac.v);  // in [0, 1)
  // Integers past a long only saturate (the callers clamp far below).
  long n = mpz_fits_slong_p(fl) ? mpz_get_si(fl)
                                : (mpz_sgn(fl) > 0 ? 1L << 60 : -(1L << 60));
  *inexact = frac.sign() != 0;
  if (*inexact) {
    // Negative, zero or positive as the fraction lies below, at or above one half.
    const int half = mpq_cmp(frac.v, pow2(-1).v);
    bool up = false;
    switch (direction) {
      case real::rounding::ties_to_even:
        // For -2.5 the floor is -3 and the fraction 1/2; -3 is odd, so it goes up to -2, the even
        // neighbour.
        up = half > 0 || (half == 0 && (n & 1));
        break;
      case real::rounding::ties_to_away:
        // At a tie a negative value stays on its floor, the neighbour farther from zero: -2.5
        // gives -3, while 2.5 goes up to 3.
        up = half > 0 || (half == 0 && n >= 0);
        break;
      case real::rounding::toward_zero:
        // For a negative value the floor lies away from zero, so going toward zero means one up;
        // for the others the floor is already the truncated value.
        up = n < 0;
        break;
      case real::rounding::upward:
        up = true;
        break;
      case real::rounding::downward:
        up = false;
        break;
      default:  // the model covers the five IEEE directions
        ADD_FAILURE() << "no model of direction " << int(direction);
        break;
    }
    n += up;
  }
  mpz_clears(fl, rem2, nullptr);
  return n;
}

struct rounded {
  q x;
  // Taken from the value before rounding, so a negative value that rounds to zero still gives a
  // negative zero.
  bool negative;
  real::status flags = 0;
};

// X rounded to a float format of M_BITS fraction bits and least normal
// exponent EMIN, unbounded above; tininess after rounding.
rounded round_float(const q &x, int m_bits, long emin,
                    real::rounding direction) {
  rounded r;
  r.negative = x.sign() < 0;
  if (x.sign() == 0)
    return r;
  const long e = floor_log2(x);
  // Rounds x to a multiple of 2^unit_exp, by scaling that unit to 1, rounding to an integer and
  // scaling back.
  auto at = [&](long unit_exp, bool *inexact) {
    const long n = round_integer(mul(x, pow2(-unit_exp)), direction, inexact);
    return mul(from_int(n), pow2(unit_exp));
  };
  bool inexact;
  // Below the least normal the unit stops shrinking, which gives the subnormals their fixed grid.
  // A carry into the next binade needs no extra step, because the result is a rational and not a
  // pair of fields.
  r.x = at(std::max(e, emin) - m_bits, &inexact);
  if (inexact) {
    bool unused;
    // Tininess is judged by rounding again as if the exponent had no lower bound. With 3 fraction
    // bits and emin -6, 2^-6 - 2^-11 is 15.5 units of 2^-10; to nearest even it becomes 16 units,
    // which is 2^-6, so it is inexact but not tiny. The zero test keeps floor_log2 off a zero.
    const q wide = at(e - m_bits, &unused);
    const bool tiny = wide.sign() == 0 || floor_log2(wide) < emin;
    r.flags = real::status_inexact | (tiny ? real::status_underflow : 0);
  }
  // Nothing here limits the magnitude; each caller compares the result with its own largest value
  // and decides what overflow gives.
  return r;
}

// The model of a block format.
struct mformat {
  const real::block_format *fmt;
  const mfloat *element;  // null: 8-bit integers in units of 2^-6
  // The exponent of the largest element, floor(log2(largest())): 448 gives 8, 28 gives 4, 7.5
  // gives 2 and 127/64 gives 0. The shared-exponent rule subtracts it to place the block's maximum
  // in the element's top binade.
  long emax;
  int bits() const { return element ? element->bits() : 8; }
  q largest() const {
    return element ? element->largest() : mul(from_int(127), pow2(-6));
  }
  mval decode(uint32_t image) const {
    if (element)
      return element->decode(image);
    mval v;
    // The image is two's complement: 0x80 is -128, which stands for -2, one step beyond the
    // largest positive 127/64. There is just one zero, so a decoded integer zero is never
    // negative.
    const long n = image >= 128 ? static_cast<long>(image) - 256 : image;
    v.x = mul(from_int(n), pow2(-6));
    v.negative = n < 0;
    return v;
  }
  bool has_nan() const {
    return element && element->specials != mfloat::no_specials;
  }
  bool has_inf() const { return element && element->specials == mfloat::ieee; }
};

// DotRandomBlocks indexes this table with t % 7, so a format added here needs that divisor changed
// as well.
const mformat kFormats[] = {
    {&real::mxfp8_e4m3_block, &e4m3, 8}, {&real::mxfp8_e5m2_block, &e5m2, 15},
    {&real::mxfp6_e3m2_block, &e3m2, 4}, {&real::mxfp6_e2m3_block, &e2m3, 2},
    {&real::mxfp4_block, &e2m1, 2},      {&real::mxint8_block, nullptr, 0},
    {&real::nvfp4_block, &e2m1, 2},
};

// The value rounded to the element, saturating; its value after rounding.
struct melement {
  mval v;
  real::status flags = 0;
};

// Y is the input already divided by the scale. Results beyond the range go to the largest element
// in every direction, never to an infinity.
melement round_element(const mformat &f, const q &y, real::rounding d) {
  melement out;
  if (!f.element) {
    bool inexact;
    long n = round_integer(mul(y, pow2(6)), d, &inexact);
    out.flags = inexact ? real::status_inexact : 0;
    // The range is tested after rounding. In units of 1/64, 127.9 rounds to 128 in the nearest
    // directions and is cut to 127 with overflow and inexact, while exactly -128 fits and raises
    // nothing.
    if (n > 127 || n < -128) {
      n = std::max(-128L, std::min(127L, n));
      out.flags |= real::status_overflow | real::status_inexact;
    }
    out.v.x = mul(from_int(n), pow2(-6));
    return out;
  }
  rounded r = round_float(y, f.element->m_bits, f.element->emin(), d);
  out.flags = r.flags;
  out.v.negative = r.negative;
  out.v.x = r.x;
  const q big = f.largest();
  // Overflow too is judged on the rounded value. In e4m3 to nearest even, 460 is 14.375 units of
  // 32 and rounds to 448, only inexact; 470 is 14.69 units, rounds to 480 and so saturates to 448
  // with overflow.
  if (mpq_cmp(absq(r.x).v, big.v) > 0) {
    out.v.x = big;
    if (r.negative)
      mpq_neg(out.v.x.v, out.v.x.v);
    out.flags = real::status_overflow | real::status_inexact;
  }
  return out;
}

// The model's block: the scale's value (NaN or a rational) and elements.
struct mblock {
  // When set, the elements hold no values worth comparing, only the flags that their inputs
  // raised.
  bool scale_nan = false;
  q scale;  // X, or S * T
  std::vector<melement> elements;
};

// Works in two passes: the first finds the largest finite magnitude and deals with NaNs and
// infinities, then the scale is fixed, and the second divides by it and rounds each element. The
// scale needs the whole block's maximum, so no element can be rounded earlier.
mblock encode_model(const mformat &f, const std::vector<mval> &v,
                    real::rounding d) {
  mblock b;
  b.elements.resize(v.size());
  bool block_nan = false;
  q amax;
  bool any = false;
  for (size_t i = 0; i < v.size(); i++) {
    if (v[i].kind == mval::finite) {
      // Zeros are passed over, so in a block without a nonzero finite value ANY stays false and
      // the scale rules below take their zero case.
      if (v[i].x.sign() != 0 && (!any || mpq_cmp(absq(v[i].x).v, amax.v) > 0)) {
        amax = absq(v[i].x);
        any = true;
      }
      continue;
    }
    // Whether the element format has an image for this class. An infinity it cannot hold becomes a
    // NaN and raises invalid; a quiet NaN raises nothing, a signalling one invalid.
    const bool held = v[i].kind == mval::nan ? f.has_nan() : f.has_inf();
    if (v[i].kind == mval::inf || v[i].signalling)
      b.elements[i].flags =
          (!held || v[i].kind == mval::nan) ? real::status_invalid : 0;
    if (!f.has_nan() && !held)
      block_nan = true;
  }
  // An element format without NaNs can only pass a special on through the scale, which turns the
  // whole block into NaNs. The flags set in the first pass are kept.
  if (block_nan) {
    b.scale_nan = true;
    return b;
  }
  q divisor;
  bool zero_scale = false;
  if (f.fmt->rule == real::block_scale_rule::shared_exponent) {
    // For e4m3 elements and a maximum of 1000 the shared exponent is 9 - 8 = 1; 1000 / 2 = 500
    // then rounds to 512 to nearest and saturates to 448. The exponent therefore fixes the binade
    // but does not rule out overflow.
    long shared = any ? floor_log2(amax) - f.emax : -127;
    // The scale byte is this exponent plus 127, so the limits give bytes 0 to 254 and leave 255
    // for the NaN scale. Maxima outside the range then saturate or fall toward the subnormals.
    shared = std::max(-127L, std::min(127L, shared));
    divisor = pow2(shared);
  } else {
    q s;
    if (any) {
      // The scale is rounded to E4M3 (3 fraction bits, least normal 2^-6), to nearest even
      // whatever the direction D of the elements. For a maximum of 7 with e2m1 elements, 7/6 is
      // 9.33 units of 1/8 and gives 1.125.
      rounded r = round_float(divq(amax, f.largest()), 3, -6,
                              real::rounding::ties_to_even);
      s = r.x;
      if (mpq_cmp(s.v, from_int(448).v) > 0)
        s = from_int(448);
      // A nonzero maximum may round to a zero scale; the least positive E4M3 value, 2^-9, takes
      // its place, so that a zero scale means a block whose finite values are all zeros.
      if (s.sign() == 0)
        s = pow2(-9);
    }
    zero_scale = s.sign() == 0;
    divisor = s;
  }
  b.scale = divisor;
  for (size_t i = 0; i < v.size(); i++) {
    if (v[i].kind == mval::inf && f.has_inf()) {
      b.elements[i].v.kind = mval::inf;
      b.elements[i].v.negative = v[i].negative;
    } else if (v[i].kind != mval::finite) {
      b.elements[i].v.kind = mval::nan;
    } else {
      // The assignment below replaces the whole element, flags included, so those from the first
      // pass are set aside and merged back afterwards.
      const real::status special = b.elements[i].flags;
      // With a zero scale each finite input is itself zero, so it is passed on undivided.
      const q y = zero_scale ? v[i].x : divq(v[i].x, divisor);
      b.elements[i] = round_element(f, y, d);
      // The rational lost the sign of a zero input, so it is restored from the input's own sign.
      if (v[i].x.sign() == 0)
        b.elements[i].v.negative = v[i].negative;
      b.elements[i].flags |= special;
    }
  }
  return b;
}

// X for a failure message (exact when short).
std::string show(const q &x) {
  if (mpz_sizeinbase(mpq_numref(x.v), 2) + mpz_sizeinbase(mpq_denref(x.v), 2) >
      400) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", mpq_get_d(x.v));
    return text;
  }
  // Given a null buffer GMP allocates the string itself, by default with malloc, so it is released
  // with free.
  char *s = mpq_get_str(nullptr, 10, x.v);
  std::string out(s);
  free(s);
  return out;
}

// The library's value as the model's.
mval to_model(const real::value &v) {
  mval m;
  m.negative = v.is_negative();
  if (v.is_nan()) {
    m.kind = mval::nan;
    return m;
  }
  if (v.is_inf()) {
    m.kind = mval::inf;
    return m;
  }
  const real_value &r = v.record();
  // The significand as an integer over 2^160, times 2^exponent.
  mpz_t z;
  mpz_init(z);
  // Goes from the highest word down, as sig[0] is the least significant, shifting 32 bits before
  // each word is added.
  for (int w = SIG_WORD_COUNT - 1; w >= 0; w--) {
    mpz_mul_2exp(z, z, 32);
    mpz_add_ui(z, z, r.sig[w]);
  }
  mpq_set_z(m.x.v, z);
  mpz_clear(z);
  // For a zero only the class counts; the significand and exponent are not used.
  if (r.cl == rvc_zero)
    mpq_set_ui(m.x.v, 0, 1);
  else
    m.x = mul(m.x, pow2(exponent_of(&r) - SIG_TOTAL_BITS));
  if (m.negative)
    mpq_neg(m.x.v, m.x.v);
  return m;
}

// NaNs are equal whatever their sign or kind. Infinities and zeros must also agree in sign, which
// the rationals cannot show; other numbers compare by value.
bool same(const mval &a, const mval &b) {
  if (a.kind != b.kind)
    return false;
  if (a.kind == mval::nan)
    return true;
  if (a.kind == mval::inf || a.x.sign() == 0)
    return a.negative == b.negative && (a.kind == mval::inf || b.x.sign() == 0);
  return mpq_equal(a.x.v, b.x.v);
}

// Compares the library's encoding of a block (scale, elements, decoded
// values, flags) with the model's.
void expect_block(const mformat &f, const std::vector<mval> &model_in,
                  real::rounding d, uint8_t scale, const uint8_t *elements,
                  const real::status *flags, const std::string &what) {
  const mblock want = encode_model(f, model_in, d);
  for (size_t i = 0; i < model_in.size(); i++) {
    // Each element is checked twice: its image decoded by the model must match the rounded
    // element, and the library's decoded value must match that element times the scale. The first
    // check finds a wrong sign of zero, the second a wrong scale.
    const real::value got =
        real::block_element_value(*f.fmt, scale, elements[i]);
    const mval g = to_model(got);
    if (want.scale_nan) {
      ASSERT_EQ(g.kind, mval::nan) << what << " element " << i;
    } else {
      const melement &e = want.elements[i];
      mval expect = e.v;
      if (expect.kind == mval::finite)
        expect.x = mul(e.v.x, want.scale);
      // The element's own value (the scale's product can hide a sign).
      const mval own = f.decode(elements[i]);
      // The integer format has one zero, so for an input of -0.0 the model's negative zero and the
      // image's plain zero are accepted as equal.
      ASSERT_TRUE(same(own, e.v) ||
                  (e.v.kind == mval::finite && own.kind == mval::finite &&
                   e.v.x.sign() == 0 && own.x.sign() == 0 && !f.element))
          << what << " element " << i << " image " << int(elements[i])
          << " want " << (e.v.kind == mval::finite ? show(e.v.x) : "special")
          << " negative " << e.v.negative;
      ASSERT_TRUE(same(g, expect) || expect.kind == mval::finite)
          << what << " element " << i;
      if (expect.kind == mval::finite) {
        ASSERT_TRUE(mpq_equal(g.x.v, expect.x.v)) << what << " element " << i;
      }
    }
    // A caller with only a report for the whole block passes null and compares the flags itself,
    // as check_block does.
    if (flags) {
      ASSERT_EQ(flags[i], want.scale_nan ? want.elements[i].flags
                                         : want.elements[i].flags)
          << what << " flags of element " << i;
    }
  }
  if (!want.scale_nan &&
      f.fmt->rule == real::block_scale_rule::shared_exponent) {
    // The byte is the exponent plus 127, so a scale of 2 must be stored as 128. Under the other
    // rule the byte is checked only through the decoded values.
    ASSERT_EQ(scale, static_cast<uint8_t>(floor_log2(want.scale) + 127))
        << what;
  }
}

// Values as binary64 images and as the model's values.
struct inputs {
  std::vector<double> d;
  std::vector<mval> m;
};

mval model_of_double(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, 8);
  mval v;
  v.negative = bits >> 63;
  const uint64_t e = (bits >> 52) & 0x7ff, m = bits & ((uint64_t{1} << 52) - 1);
  if (e == 0x7ff) {
    v.kind = m ? mval::nan : mval::inf;
    v.signalling = m && !(m >> 51);
    return v;
  }
  mpz_t z;
  mpz_init(z);
  mpz_set_ui(z, static_cast<unsigned long>(e ? m | (uint64_t{1} << 52) : m));
  mpq_set_z(v.x.v, z);
  mpz_clear(z);
  // 1075 is the bias 1023 plus the 52 fraction bits. Subnormals use exponent 1 without the hidden
  // bit, so the smallest is 1 * 2^-1074.
  v.x = mul(v.x, pow2((e ? static_cast<long>(e) : 1) - 1075));
  if (v.negative)
    mpq_neg(v.x.v, v.x.v);
  return v;
}

// Encodes IN (binary64) as one block of F with both encoders and in every
// direction, against the model; binary32 too when every value is one.
void check_block(const mformat &f, const std::vector<double> &in,
                 const std::string &what) {
  // There is room for one scale byte, so IN must not be longer than the format's block size k. A
  // failed ASSERT leaves only this function, and the calling test goes on with its next block.
  const size_t n = in.size();
  std::vector<mval> m;
  for (double x : in)
    m.push_back(model_of_double(x));
  // Stays true only if every input survives the trip to binary32 and back, so that both source
  // formats describe the same block and must give the same bytes.
  bool fits32 = true;
  std::vector<float> in32;
  for (double x : in) {
    const float y = static_cast<float>(x);
    // A signalling NaN would arrive quiet.
    fits32 &= std::isnan(x) ? !model_of_double(x).signalling
                            : static_cast<double>(y) == x;
    in32.push_back(y);
  }
  for (real::rounding d : kDirections) {
    real::context ctx;
    ctx.set_rounding(d);
    std::vector<uint8_t> elements(n);
    uint8_t scale;
    real::bulk_report report;
    real::encode_blocks(ctx, *f.fmt, &ieee_double_format, in.data(), n, &scale,
                        elements.data(), real::unit_tensor_scale, &report);
    const mblock want = encode_model(f, m, d);
    real::status all = 0;
    for (const melement &e : want.elements)
      all |= e.flags;
    ASSERT_EQ(report.flags, all) << what << " direction " << int(d);
    // For each of the five flag bits the report must name the first element that raised it, or
    // bulk_none if none did.
    for (int bit = 0; bit < 5; bit++) {
      size_t first = real::bulk_none;
      for (size_t i = 0; i < n && first == real::bulk_none; i++)
        if (want.elements[i].flags & (1u << bit))
          first = i;
      ASSERT_EQ(report.first[bit], first) << what << " flag bit " << bit;
    }
    expect_block(f, m, d, scale, elements.data(), nullptr,
                 what + " binary64 direction " + std::to_string(int(d)));
    if (fits32 && f.fmt->rule == real::block_scale_rule::shared_exponent) {
      std::vector<uint8_t> e32(n);
      uint8_t s32;
      real::bulk_report r32;
      real::encode_blocks(ctx, *f.fmt, &ieee_single_format, in32.data(), n,
                          &s32, e32.data(), real::unit_tensor_scale, &r32);
      // The binary32 run is compared with the binary64 output, which was checked against the model
      // just above.
      ASSERT_EQ(s32, scale) << what;
      ASSERT_EQ(e32, elements) << what << " binary32 direction " << int(d);
      ASSERT_EQ(r32.flags, report.flags) << what;
      for (int bit = 0; bit < 5; bit++)
        ASSERT_EQ(r32.first[bit], report.first[bit]) << what;
    }
  }
}

TEST(BlockFormats, Descriptors) {
  // Both tables follow the order of the library's catalogue, and a format added there needs an
  // entry in each.
  const int emax[] = {8, 15, 4, 2, 2, 0, 2};
  const int bits[] = {8, 8, 6, 6, 4, 8, 4};
  for (int i = 0; i < real::block_format_catalogue_size; i++) {
    const real::block_format &f = *real::block_format_catalogue[i];
    EXPECT_TRUE(real::block_format_is_valid(f)) << f.name;
    EXPECT_EQ(real::block_element_emax(f), emax[i]) << f.name;
    EXPECT_EQ(real::block_element_bits(f), bits[i]) << f.name;
    // Compares addresses: the lookup must return the catalogue's own descriptor, not a copy of it.
    EXPECT_EQ(real::block_format_by_name(f.name), &f);
  }
  EXPECT_EQ(real::block_format_by_name("mxfp9"), nullptr);
  EXPECT_EQ(real::with_block_size(real::mxfp4_block, 64).k, 64);
}

// Every element image under scales across the E8M0 range (and the NaN
// scale) decodes to X * P.
TEST(BlockFormats, DecodeEveryImage) {
  for (const mformat &f : kFormats) {
    for (int s = 0; s < 256; s++) {
      // Under this rule only bytes with a zero fraction are run, 32 of the 256: zeros and powers
      // of two of either sign.
      if (f.fmt->rule == real::block_scale_rule::scaled_maximum && (s & 7))
        continue;
      for (uint32_t image = 0; image < (1u << f.bits()); image++) {
        const mval p = f.decode(image);
        const real::value got = real::block_element_value(
            *f.fmt, static_cast<uint8_t>(s), static_cast<uint8_t>(image));
        const mval g = to_model(got);
        mval want = p;
        bool nan_scale;
        q x;
        if (f.fmt->rule == real::block_scale_rule::shared_exponent) {
          nan_scale = s == 255;
          x = pow2(s - 127);
        } else {
          const mval sv = e4m3.decode(static_cast<uint32_t>(s));
          nan_scale = sv.kind == mval::nan;
          x = sv.x;
        }
        if (nan_scale) {
          ASSERT_EQ(g.kind, mval::nan) << f.fmt->name << " " << s;
          continue;
        }
        if (want.kind == mval::finite)
          want.x = mul(p.x, x);
        // The signs of zeros are not compared, because the model's product is a rational and has
        // lost them.
        ASSERT_TRUE(same(g, want) || (want.kind == mval::finite &&
                                      want.x.sign() == 0 && g.x.sign() == 0))
            << f.fmt->name << " scale " << s << " image " << image << " got "
            << (g.kind == mval::finite ? show(g.x) : "special") << " want "
            << (want.kind == mval::finite ? show(want.x) : "special");
      }
    }
  }
}

// Blocks of one element image each beside the block's largest element, at
// scales across the range and past it, round trip; blocks of specials and
// zeros follow the documented rules.
TEST(BlockFormats, EncodeEveryImageAndSpecials) {
  // The ends, -140 and 130, lie beyond the exponents that a scale can hold and so drive the limits
  // and saturation; -127 and 127 sit on those limits.
  const long shifts[] = {-140, -127, -126, -60, -1, 0, 1, 60, 126, 127, 130};
  for (const mformat &f : kFormats) {
    const double big = mpq_get_d(f.largest().v);
    for (long s : shifts) {
      std::vector<double> in;
      for (uint32_t image = 0; image < (1u << f.bits()); image++) {
        const mval p = f.decode(image);
        if (p.kind != mval::finite)
          continue;
        in.push_back(std::ldexp(mpq_get_d(p.x.v), static_cast<int>(s)));
      }
      // One place is left for the block's largest element, added below. For the float elements it
      // makes the scale 2^s wherever the scale can hold that, so the other images must come back
      // exactly.
      const size_t per = static_cast<size_t>(f.fmt->k) - 1;
      for (size_t lo = 0; lo < in.size(); lo += per) {
        std::vector<double> block(in.begin() + lo,
                                  in.begin() + std::min(in.size(), lo + per));
        block.push_back(std::ldexp(big, static_cast<int>(s)));
        check_block(f, block,
                    std::string(f.fmt->name) + " shift " + std::to_string(s));
      }
    }
    const double inf = HUGE_VAL, qnan = std::nan("");
    double snan;
    const uint64_t snan_bits = 0x7ff0000000000001;
    std::memcpy(&snan, &snan_bits, 8);
    // The last rows are chosen for rounding near the top. With e2m1 elements -7 is 3.5 units of 2,
    // a tie that goes to -8 under ties to even and saturates to -6; with e4m3, 460 only rounds
    // while 470 overflows. The rows around 2^184 go past the largest shared exponent, and those
    // near 1e-320 are binary64 subnormals.
    const std::vector<std::vector<double>> specials = {
        {0.0, -0.0, 0.0},
        {-0.0},
        {1.0, qnan, -3.0},
        {inf, 2.5, -1.0},
        {-inf, 0.0},
        {snan, 1.0},
        {inf, -inf, 1e-300},
        {qnan},
        {1e300, -1e300, 1e-5},
        {1e-320, 4e-320, -2e-322},
        {0x1.8p184, -0x1.8p184, 0x1p183},
        {6.0, 6.5, -7.0, 0.1},
        {448.0, 460.0, 470.0, -500.0}};
    for (const auto &b : specials)
      check_block(f, b, std::string(f.fmt->name) + " specials");
  }
}

uint64_t random_blocks() {
  const char *env = std::getenv("REAL_BLOCKS_RANDOM");
  // Text that is no number reads as 0 and runs no blocks.
  return env ? std::strtoull(env, nullptr, 10) : 20000;
}

// Random blocks: magnitudes spread over up to 50 binades under a random
// top, with zeros, subnormals and, rarely, NaNs and infinities.
TEST(BlockFormats, RandomBlocks) {
  // The seed is fixed, so the block number in a failure message is enough to reach the same block
  // again.
  const unsigned seed = 20270105;
  std::mt19937_64 rng(seed);
  const uint64_t count = random_blocks();
  for (uint64_t b = 0; b < count; b++) {
    const mformat &f = kFormats[b % (sizeof kFormats / sizeof kFormats[0])];
    const size_t n = 1 + rng() % f.fmt->k;
    const int top = static_cast<int>(rng() % 300) - 160;
    const int spread = static_cast<int>(rng() % 50) + 1;
    std::vector<double> in(n);
    for (double &x : in) {
      // About one value in 64 is a zero and one in 1024 an infinity or a NaN. The rest are a
      // significand in [1, 2) with 24 fraction bits, one more than binary32 has, so the narrowing
      // below sometimes rounds.
      const unsigned pick = rng() % 64;
      if (pick == 0)
        x = 0.0;
      else if (pick == 1 && rng() % 16 == 0)
        x = rng() % 2 ? HUGE_VAL : std::nan("");
      else
        x = std::ldexp(static_cast<double>(rng() >> 40) / (1 << 24) + 1.0,
                       top - static_cast<int>(rng() % spread));
      if (rng() % 2)
        x = -x;
      // binary32 values mostly, so that the bulk path from binary32 runs.
      if (rng() % 4 != 0)
        x = static_cast<double>(static_cast<float>(x));
    }
    check_block(f, in,
                std::string(f.fmt->name) + " random block " +
                    std::to_string(b) + " seed " + std::to_string(seed));
  }
}

// NVFP4 with a tensor scale: the block scale is max / (6 T) rounded to
// E4M3, the elements V / (S T).
TEST(BlockFormats, TensorScale) {
  real::context ctx;
  const double v[] = {1000.0, -3.0, 0.5, 250.0};
  real::value values[4];
  for (int i = 0; i < 4; i++) {
    uint64_t bits;
    std::memcpy(&bits, &v[i], 8);
    // The high word goes first here, to match the word order set on the context below.
    const long buf[2] = {static_cast<long>(bits >> 32),
                         static_cast<long>(bits & 0xffffffff)};
    real::context c;
    c.set_word_order(real::word_order::most_significant_first);
    values[i] = real::from_image(c, &ieee_double_format, buf);
  }
  // The tensor scale is handled as a binary32 image. It is chosen so that the block's largest
  // value needs the largest E4M3 scale and the largest element: 448 * 6 = 2688.
  const uint32_t t =
      real::tensor_scale_for(real::nvfp4_block, values[0]);  // 1000 / 2688
  float tf;
  std::memcpy(&tf, &t, 4);
  EXPECT_FLOAT_EQ(tf, 1000.0f / 2688.0f);
  uint8_t scale, elements[4];
  real::encode_block(ctx, real::nvfp4_block, values, 4, &scale, elements, t);
  // 1000 / (6 T) = 448: the largest scale, and 1000 decodes near 1000.
  EXPECT_EQ(scale, 0x7e);
  EXPECT_EQ(elements[0], 0x7);  // 6
  const real::value back =
      real::block_element_value(real::nvfp4_block, scale, elements[0], t);
  // T is rounded to binary32, so the product 448 * T * 6 is close to 1000 but need not equal it.
  EXPECT_NEAR(mpq_get_d(to_model(back).x.v), 1000.0, 0.01);
}

// The dot product against the exact rational sum rounded once to binary32,
// on every pair of element images of one-element blocks at two scales and
// on random blocks.
mval round_binary32(const q &x, bool zero_negative, real::rounding d,
                    real::status *flags) {
  mval out;
  rounded r = round_float(x, 23, -126, d);
  *flags = r.flags;
  // A sum of exactly zero has no sign of its own and takes the caller's; a nonzero sum that rounds
  // to zero keeps its own.
  out.negative = x.sign() == 0 ? zero_negative : r.negative;
  out.x = r.x;
  const q max = mul(from_int((1L << 24) - 1), pow2(104));
  if (mpq_cmp(absq(r.x).v, max.v) > 0) {
    *flags = real::status_overflow | real::status_inexact;
    // Directions that point back toward zero for this sign stop at the largest finite number; the
    // others, both nearest ones included, go to infinity.
    const bool to_max = d == real::rounding::toward_zero ||
                        (d == real::rounding::upward && r.negative) ||
                        (d == real::rounding::downward && !r.negative);
    if (to_max) {
      out.x = max;
      if (r.negative)
        mpq_neg(out.x.v, out.x.v);
    } else {
      out.kind = mval::inf;
    }
  }
  return out;
}

void check_dot(const mformat &f, uint8_t sa, const std::vector<uint8_t> &a,
               uint8_t sb, const std::vector<uint8_t> &b, real::rounding d,
               const std::string &what) {
  real::context ctx;
  ctx.set_rounding(d);
  const real::value got =
      real::dot_blocks(ctx, &ieee_single_format, *f.fmt, sa, a.data(), *f.fmt,
                       sb, b.data(), a.size());
  // The model.
  const bool power = f.fmt->rule == real::block_scale_rule::shared_exponent;
  const mval xa = power ? mval{} : e4m3.decode(sa);
  const mval xb = power ? mval{} : e4m3.decode(sb);
  // Each scale byte carries a bias of 127, so the two together take off 254: bytes 200 and 190
  // give 2^136.
  q scale = power ? pow2(sa + sb - 254) : mul(xa.x, xb.x);
  bool nan = power ? (sa == 255 || sb == 255)
                   : (xa.kind == mval::nan || xb.kind == mval::nan);
  const bool zero_scales = !nan && scale.sign() == 0;
  bool invalid = false, inf[2] = {false, false}, all_negative_zero = true;
  q sum;
  for (size_t i = 0; i < a.size(); i++) {
    const mval pa = f.decode(a[i]), pb = f.decode(b[i]);
    invalid |= pa.signalling || pb.signalling;
    if (pa.kind == mval::nan || pb.kind == mval::nan) {
      nan = true;
      continue;
    }
    // Only the elements' signs count here, so under the scaled_maximum rule the callers pass scale
    // bytes without the sign bit.
    const bool negative = pa.negative != pb.negative;
    if (pa.kind == mval::inf || pb.kind == mval::inf) {
      // Infinity times zero is invalid, and a zero scale on either side counts as that zero.
      if ((pa.kind == mval::finite && pa.x.sign() == 0) ||
          (pb.kind == mval::finite && pb.x.sign() == 0) || zero_scales)
        invalid = true;
      inf[negative] = true;
      all_negative_zero = false;
      continue;
    }
    const q p = mul(mul(pa.x, pb.x), scale);
    // Stays true only while every product so far is a negative zero; a nonzero product, a positive
    // zero or an infinity clears it.
    all_negative_zero &= p.sign() == 0 && negative;
    mpq_add(sum.v, sum.v, p.v);
  }
  // Infinities of both signs in one sum have no value, so the result is a NaN with invalid raised.
  // A quiet NaN element or a NaN scale gives a NaN without that flag.
  invalid |= inf[0] && inf[1];
  real::status want_flags = invalid ? real::status_invalid : 0;
  mval want;
  if (invalid || nan) {
    want.kind = mval::nan;
  } else if (inf[0] || inf[1]) {
    want.kind = mval::inf;
    want.negative = inf[1];
  } else {
    const bool zero_negative =
        all_negative_zero || d == real::rounding::downward;
    want = round_binary32(sum, zero_negative, d, &want_flags);
  }
  const mval g = to_model(got);
  ASSERT_TRUE(same(g, want))
      << what << " got " << (g.kind == mval::finite ? show(g.x) : "special")
      << " want " << (want.kind == mval::finite ? show(want.x) : "special");
  ASSERT_EQ(ctx.flags(), want_flags) << what;
}

TEST(BlockFormats, DotEveryPairOfImages) {
  for (const mformat &f : kFormats) {
    const bool power = f.fmt->rule == real::block_scale_rule::shared_exponent;
    // The first pair is a scale of 1 on both sides; the second multiplies by 2^136, which takes
    // many products past binary32's largest value.
    const uint8_t scales[][2] = {{127, 127}, {200, 190}};
    // 0x38 is 1, so the first pair leaves the products alone; 0x7e and 0x01 are the largest and
    // the least positive scale, 448 and 2^-9, with product 0.875.
    const uint8_t nv_scales[][2] = {{0x38, 0x38}, {0x7e, 0x01}};
    for (int s = 0; s < 2; s++)
      for (uint32_t x = 0; x < (1u << f.bits()); x++)
        for (uint32_t y = 0; y < (1u << f.bits()); y++) {
          const uint8_t sa = power ? scales[s][0] : nv_scales[s][0];
          const uint8_t sb = power ? scales[s][1] : nv_scales[s][1];
          // Each pair of images is run in one direction, chosen by x + y, which keeps the 65536
          // pairs of an 8-bit format affordable.
          check_dot(f, sa, {static_cast<uint8_t>(x)}, sb,
                    {static_cast<uint8_t>(y)}, kDirections[(x + y) % 5],
                    std::string(f.fmt->name) + " " + std::to_string(x) + " * " +
                        std::to_string(y));
        }
  }
}

TEST(BlockFormats, DotRandomBlocks) {
  const unsigned seed = 7;
  std::mt19937_64 rng(seed);
  for (int t = 0; t < 20000; t++) {
    // 7 formats and 5 directions have no common factor, so stepping both with t meets all 35
    // combinations.
    const mformat &f = kFormats[t % 7];
    const size_t k = static_cast<size_t>(f.fmt->k);
    std::vector<uint8_t> a(k), b(k);
    for (size_t i = 0; i < k; i++) {
      a[i] = static_cast<uint8_t>(rng() % (1u << f.bits()));
      b[i] = static_cast<uint8_t>(rng() % (1u << f.bits()));
      // Mostly finite elements, so that most sums are numbers.
      if (f.decode(a[i]).kind != mval::finite && rng() % 8)
        a[i] = 1;
      if (f.decode(b[i]).kind != mval::finite && rng() % 8)
        b[i] = 2;
    }
    const bool power = f.fmt->rule == real::block_scale_rule::shared_exponent;
    // The remainder by 0x7f gives 0 to 0x7e, the E4M3 bytes that are neither negative nor NaN;
    // shared exponents use all 256 bytes, the NaN scale 255 among them.
    const uint8_t sa = static_cast<uint8_t>(power ? rng() % 256 : rng() % 0x7f);
    const uint8_t sb = static_cast<uint8_t>(power ? rng() % 256 : rng() % 0x7f);
    check_dot(f, sa, a, sb, b, kDirections[t % 5],
              std::string(f.fmt->name) + " random dot " + std::to_string(t) +
                  " seed " + std::to_string(seed));
  }
}

}  // namespace
