// Private pieces of the decimal math functions (decimal/dfp-math*.cc):
// exact rationals, the rounding of an exact rational to a decimal format in a
// direction with its flags, the rounding boundaries a Ziv loop can stall on,
// and the exact tests that decide those stalls for the algebraic functions.
#ifndef REAL_DECIMAL_DFP_MATH_H
#define REAL_DECIMAL_DFP_MATH_H

#include <gmp.h>

#include "decimal/dfp-bid.h"
#include "real/math.h"

// (-1)^neg * num / den exactly, den > 0, not necessarily in lowest terms.
struct dfp_fraction {
  bool neg = false;
  mpz_t num, den;
  dfp_fraction() {
    mpz_init(num);
    mpz_init_set_ui(den, 1);
  }
  ~dfp_fraction() {
    mpz_clear(num);
    mpz_clear(den);
  }
  dfp_fraction(const dfp_fraction &) = delete;
  dfp_fraction &operator=(const dfp_fraction &) = delete;
  bool is_zero() const { return mpz_sgn(num) == 0; }
};

// The finite decimal X exactly.
void dfp_fraction_of_decimal(dfp_fraction *f, dfp128 x);
// A = B.
void dfp_fraction_copy(dfp_fraction *a, const dfp_fraction &b);
// -1, 0 or 1 as A < B, A = B, A > B.
int dfp_fraction_compare(const dfp_fraction &a, const dfp_fraction &b);

// The values of a decimal format with its exponent unbounded above: p-digit
// coefficients times 10^q for q >= qmin, finite while q <= qmax.
struct dfp_grid {
  int p;
  long qmin, qmax;
  mpz_t ten_p;        // 10^p
  mpz_t ten_p_minus;  // 10^(p-1)
  explicit dfp_grid(const real_format *fmt);
  ~dfp_grid();
  dfp_grid(const dfp_grid &) = delete;
  dfp_grid &operator=(const dfp_grid &) = delete;
};

// An exact value rounded to a decimal format: the value, the real::status
// flags of that rounding (inexact; overflow; underflow when inexact and the
// exact magnitude is below the smallest normal one) and the sign of the
// rounding error (-1 result below the exact value, 0 exact, 1 above).
// Two roundings of values on either side of a third one that agree in all
// three give that third value's rounding too.
struct dfp_rounded {
  dfp128 value;
  real::status flags;
  int error_sign;
};
bool dfp_same_rounding(const dfp_rounded &a, const dfp_rounded &b);

// V rounded to G in D.  An inexact result has p digits (fewer only below the
// normal range); an exact one takes the exponent nearest zero its cohort
// allows (1000, 0.001), exact zeros exponent 0.
dfp_rounded dfp_round_fraction(const dfp_fraction &v, const dfp_grid &g,
                               real::rounding d);

// B = the least value at or above V where the rounding to G changes in D:
// a value of G, or in the nearest directions also a midpoint between two
// neighbours of G.
void dfp_boundary_at_or_above(dfp_fraction *b, const dfp_fraction &v,
                              const dfp_grid &g, bool nearest);

// Whether F of the exact operands X, Y and N is exactly B, decided on
// integers for the functions whose value can be a decimal number at a
// non-dyadic operand (decimal/dfp-math-exact.cc tells which); false for the
// others.
bool dfp_math_value_is(real::math_function f, const dfp_fraction &x,
                       const dfp_fraction &y, long long n,
                       const dfp_fraction &b);

// Which side of B the exact F(x) lies on when it is not B: -1 below, 1
// above, 0 when not known.  Decided on integers for the algebraic
// functions (hypot: x^2 + y^2 against b^2; the powers and roots: powers of
// both sides) and by the function's shape for the others (cos x < 1, sin x
// < x for x > 0, atan2 of a tiny ratio below the ratio, tgamma (x) < 1/x),
// so that a value closer to B than any precision the loop reaches still
// rounds to the right side (hypot (1e-6000, 1) = 1 + 5e-12001).
int dfp_math_side(real::math_function f, const dfp_fraction &x,
                  const dfp_fraction &y, long long n, const dfp_fraction &b);

#endif
