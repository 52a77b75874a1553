// Enclosures of F(x) for the decimal math functions: an interval of two
// dyadic numbers that holds the exact value of F at the exact decimal
// operands, computed with MPFR at a given precision.
#ifndef REAL_DECIMAL_DFP_MATH_ENCLOSURE_H
#define REAL_DECIMAL_DFP_MATH_ENCLOSURE_H

#include <mpfr.h>

#include "decimal/dfp-math.h"

// One decimal operand: its exact value and its roundings down and up to a
// binary precision.
struct dfp_operand {
  bool nan = false, inf = false, neg = false;
  dfp_fraction exact;
  mpfr_t num, den;  // the exact numerator (signed) and denominator
  mpfr_t lo, hi;
  explicit dfp_operand(dfp128 x);
  ~dfp_operand();
  dfp_operand(const dfp_operand &) = delete;
  dfp_operand &operator=(const dfp_operand &) = delete;
  // Makes the operand the exact rational F (for compound's 1 + x).
  void set_fraction(const dfp_fraction &f);
  // LO and HI = the operand rounded down and up at a precision of at least
  // P bits, enough that the operand's integers and half-integers are exact
  // there (the same value twice when the operand is dyadic at it).
  void bracket(mpfr_prec_t p);
  bool is_point() const { return mpfr_equal_p(lo, hi) || nan; }
};

class dfp_enclosure {
 public:
  enum kind {
    INTERVAL,        // F(x) in [lo, hi]
    NOT_A_NUMBER,    // a domain error, or a NaN operand F keeps
    POLE,            // an exact infinity from finite operands
    EXACT_INFINITY,  // an exact infinity from an infinite operand
    UNDECIDED,       // the ends disagree in kind: more precision
  };
  // F of X (and Y when not null; N for the integer forms).
  dfp_enclosure(real::math_function f, dfp128 x, const dfp128 *y, long long n);
  // The enclosure at the precision P (bits of its ends and at least of the
  // operands' brackets).
  kind compute(mpfr_prec_t p, dfp_fraction *lo, dfp_fraction *hi);
  // The sign of the infinity of POLE and EXACT_INFINITY.
  bool infinity_negative() const { return inf_negative_; }
  // The exact operands as given (Y zero for the functions of one value).
  void exact_operands(dfp_fraction *x, dfp_fraction *y) const;

 private:
  kind corners(mpfr_prec_t p, mpfr_t lo, mpfr_t hi);
  void widen_for_sine(mpfr_prec_t p, mpfr_t lo, mpfr_t hi);
  void widen_for_gamma(mpfr_prec_t p, mpfr_t lo, mpfr_t hi);

  real::math_function f_;
  bool binary_;
  // compound (x, n) with 1 + x > 0 is evaluated as pown (1 + x, n) on the
  // exact 1 + x.
  bool compound_base_ = false;
  long long n_;
  dfp_operand x_, y_;
  dfp_fraction x_given_;
  bool inf_negative_ = false;
};

#endif
