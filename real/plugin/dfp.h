// Entry points of the decimal floating-point module.  A decimal real_value has
// its decimal flag set; its exponent and significand belong to this module.
#ifndef REAL_HOST_DFP_H
#define REAL_HOST_DFP_H

#include <cstddef>
#include <cstdint>

#include "real/export.h"
#include "real/math.h"
#include "real/real.h"
#include "real/rounding.h"

REAL_EXPORT_BEGIN

bool decimal_real_arithmetic(real_value *r, enum tree_code code,
                             const real_value *op0, const real_value *op1);
int decimal_do_compare(const real_value *a, const real_value *b,
                       int nan_result);
void decimal_do_fix_trunc(real_value *r, const real_value *a);
void decimal_real_convert(real_value *r, machine_mode mode,
                          const real_value *a);
// decimal_real_convert by descriptor: R = A in FMT's kind (for a decimal FMT,
// A in its width), not otherwise rounded.
void decimal_real_convert_fmt(real_value *r, const real_format *fmt,
                              const real_value *a);
void decimal_round_for_format(const real_format *fmt, real_value *r);
int64_t decimal_real_to_integer(const real_value *r);
wide_int decimal_real_to_integer(const real_value *r, bool *fail,
                                 int precision);
void decimal_real_maxval(real_value *r, int sign, machine_mode mode);
// The largest finite value of the decimal format FMT, negated when SIGN.
void decimal_real_max_finite(real_value *r, int sign, const real_format *fmt);
// R = the least value of the decimal format FMT above X (UP) or the greatest
// below it, X first rounded to FMT; a NaN gives itself, quiet.
void decimal_real_next(real_value *r, const real_value *x,
                       const real_format *fmt, bool up);
// R = 10^(e - p + 1) for the value X = d.ddd * 10^e rounded to the decimal
// format FMT with p digits, at least the smallest subnormal (also for
// zeros); +Inf for infinities, the NaN quiet for NaNs.
void decimal_real_ulp(real_value *r, const real_value *x,
                      const real_format *fmt);
// R = 10^EXP rounded to the decimal format FMT.
void decimal_real_power_of_ten(real_value *r, long exp, const real_format *fmt);
void decimal_real_from_string(real_value *r, const char *s);
void decimal_real_to_decimal(char *str, const real_value *r, size_t buf_size,
                             size_t digits, int crop_trailing_zeros);

// The IEEE operations in the decimal format FMT.  Each operand is first
// rounded to FMT (binary operands converted), the result is computed in
// FMT's width and rounded once to nearest, ties to even, and the returned
// status holds the real::status bits of the exceptions (inexact, invalid,
// division by zero).  A NaN operand gives
// the first NaN, quiet (invalid when any operand signals); fused
// multiply-add of 0 and Inf is invalid whatever the addend.  Remainder is
// IEEE's (REMAINDER_P) or C's fmod; quantize gives X with Y's exponent;
// logB is the exponent of X's leading digit; scaleB multiplies by 10^N.
real::status decimal_real_fma(real_value *r, const real_format *fmt,
                              const real_value *a, const real_value *b,
                              const real_value *c);
real::status decimal_real_sqrt(real_value *r, const real_format *fmt,
                               const real_value *a);
real::status decimal_real_remainder(real_value *r, const real_format *fmt,
                                    const real_value *x, const real_value *y,
                                    bool remainder_p);
real::status decimal_real_quantize(real_value *r, const real_format *fmt,
                                   const real_value *x, const real_value *y);
real::status decimal_real_logb(real_value *r, const real_format *fmt,
                               const real_value *x);
real::status decimal_real_scalbn(real_value *r, const real_format *fmt,
                                 const real_value *x, long n);
// The decimal arithmetic in the direction D, for the context API
// (real/api.h): each computes in the width of the decimal format FMT and
// rounds once in D, and returns the real::status flags the library raised
// (underflow for an inexact subnormal result, the library's rule).
// R = A CODE B for PLUS_EXPR, MINUS_EXPR, MULT_EXPR and RDIV_EXPR, the
// operands first brought into FMT.  NaN operands and the other special
// cases are the library's (the API decides them before it calls).
real::status decimal_real_arithmetic_rounded(
    real_value *r, const real_format *fmt, tree_code code, const real_value *a,
    const real_value *b, real::rounding d);
// R = the decimal text TEXT (the library's syntax) rounded to FMT.
real::status decimal_real_from_text_rounded(real_value *r,
                                            const real_format *fmt,
                                            const char *text, real::rounding d);
// R = the finite value A rounded to FMT: a decimal value narrowed by the
// library, a nonzero binary one from its first p + 3 exact digits and a
// sticky digit.
real::status decimal_real_convert_rounded(real_value *r, const real_format *fmt,
                                          const real_value *a,
                                          real::rounding d);

// The operations of decimal_real_fma ... decimal_real_scalbn in D, with
// the real::status flags the library raised (overflow and underflow
// included); remainder, fmod and logB are exact, so they take no direction.
real::status decimal_real_fma_rounded(real_value *r, const real_format *fmt,
                                      const real_value *a, const real_value *b,
                                      const real_value *c, real::rounding d);
real::status decimal_real_sqrt_rounded(real_value *r, const real_format *fmt,
                                       const real_value *a, real::rounding d);
real::status decimal_real_remainder_flags(real_value *r, const real_format *fmt,
                                          const real_value *x,
                                          const real_value *y,
                                          bool remainder_p);
real::status decimal_real_quantize_rounded(real_value *r,
                                           const real_format *fmt,
                                           const real_value *x,
                                           const real_value *y,
                                           real::rounding d);
real::status decimal_real_logb_flags(real_value *r, const real_format *fmt,
                                     const real_value *x);
real::status decimal_real_scalbn_rounded(real_value *r, const real_format *fmt,
                                         const real_value *x, long n,
                                         real::rounding d);

// R = F (X), F (X, Y) or F (X, N) by F's arity (real/math.h), correctly
// rounded to the decimal format FMT in D, with the real::status flags it
// raises (those of real/math.h, underflow for an inexact result below the
// smallest normal magnitude).  X and Y are first rounded to FMT.
// real::evaluate calls it only for operands that the special rules
// (real/src/math/math-internal.h: NaNs, zeros, infinities, poles, domain
// errors, the exact values of the pi functions) do not decide. Underflow is
// judged on the exact value (tininess before rounding, as the decimal
// arithmetic has it).  An inexact result has the format's digits in full (fewer
// only below the normal range); an exact one is the member of its cohort whose
// exponent is nearest zero (1000, 0.001, -3), an exact zero has exponent 0.
// Special operands get C's rules here too (MPFR's, a quiet NaN operand giving
// itself), so the call is safe for any operands.
real::status decimal_real_math_rounded(real_value *r, const real_format *fmt,
                                       real::math_function f,
                                       const real_value *x, const real_value *y,
                                       long long n, real::rounding d);

// R = the decimal value A rounded to an integral value in D (raising
// inexact only when EXACT), in decimal128.
real::status decimal_real_round_integral_rounded(real_value *r,
                                                 const real_value *a,
                                                 real::rounding d, bool exact);

// X and Y, rounded to FMT, have the same exponent (two NaNs or two
// infinities count as the same).
bool decimal_real_same_quantum(const real_format *fmt, const real_value *x,
                               const real_value *y);

// The coefficient of the finite decimal value R as digit text into DIGITS
// (room for 35 characters, leading zeros dropped, "0" for zeros) and its
// exponent: |R| = DIGITS * 10^EXP, the cohort kept.  False for infinities
// and NaNs.
bool decimal_real_coefficient(const real_value *r, char *digits, int *exp);

// The decimal record R is one the module can hold: class and signalling
// state those of its decimal128 bits (the sign is the header's alone), a
// text tail and a pending binary scale only on normal values, no canonical
// flag.
bool decimal_record_is_well_formed(const real_value *r);

void encode_decimal32(const real_format *fmt, long *buf, const real_value *r);
void decode_decimal32(const real_format *fmt, real_value *r, const long *buf);
void encode_decimal64(const real_format *fmt, long *buf, const real_value *r);
void decode_decimal64(const real_format *fmt, real_value *r, const long *buf);
void encode_decimal128(const real_format *fmt, long *buf, const real_value *r);
void decode_decimal128(const real_format *fmt, real_value *r, const long *buf);
// The codecs above for the decimal format FMT with the word order and the
// encoding given in place of global_options': the most significant word
// first when MSW_FIRST, densely packed decimal when DPD (binary integer
// decimal otherwise).  R is as the codecs take it.
void decimal_encode_image(const real_format *fmt, long *buf,
                          const real_value *r, bool msw_first, bool dpd);
void decimal_decode_image(const real_format *fmt, real_value *r,
                          const long *buf, bool msw_first, bool dpd);

REAL_EXPORT_END

#endif
