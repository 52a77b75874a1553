// real: the host-compiler binding.  The entry points that take machine
// modes (host/machmode.h), expression codes (host/tree.h) and wide integers
// (host/wide-int.h), the HONOR_* predicates and the host's shared constants.
// real/real.h includes it; a program that uses only the context API
// (real/api.h) or the C API (real/real_c.h) does without it.
#ifndef REAL_HOST_BINDING_H
#define REAL_HOST_BINDING_H

#include <cstddef>

#include "host/machmode.h"
#include "host/tree.h"
#include "host/wide-int.h"
#include "real/export.h"
#include "real/value.h"

REAL_EXPORT_BEGIN

// ---------------------------------------------------------------------------
// Arithmetic.

// R = OP0 ICODE OP1 for PLUS, MINUS, MULT, RDIV, MIN, MAX (two operands) and
// FIX_TRUNC, NEGATE, ABS (OP1 ignored, may be null), at 160 bits without
// rounding to a format.  Returns true when bits were lost.  Calls with a
// decimal operand go to the decimal module; any other unknown code aborts.
// R is the caller's and may be an operand.
bool real_arithmetic(real_value *r, int icode, const real_value *op0,
                     const real_value *op1);

// ---------------------------------------------------------------------------
// Comparison and classification.

// One of the fourteen comparison codes (LT_EXPR ... LTGT_EXPR); any other
// code aborts.
bool real_compare(int icode, const real_value *op0, const real_value *op1);

// ---------------------------------------------------------------------------
// Modes, conversion and target images.

// R = A rounded to the format of MODE: precision, exponent range,
// subnormals, nearest-even or truncation; binary and decimal values convert
// into the mode's kind.  R may be A.  Aborts when MODE has no format.
void real_convert(real_value *r, machine_mode mode, const real_value *a);
// A converted by real_convert, by value.
real_value real_value_truncate(machine_mode mode, real_value a);
// A converts to MODE unchanged (values in or below the subnormal range never
// count).  Aborts when MODE has no format.
bool exact_real_truncate(machine_mode mode, const real_value *a);
// real_to_target_fmt for the format of MODE; aborts when MODE has none.
long real_to_target(long *buf, const real_value *r, machine_mode mode);
// real_from_target_fmt for the format of MODE; aborts when MODE has none.
void real_from_target(real_value *r, const long *buf, machine_mode mode);
// Binary significand bits of MODE's format; 0 when MODE has none.
int significand_size(machine_mode mode);

// ---------------------------------------------------------------------------
// Integers.

// R = VAL_IN read with SGN, then rounded to MODE (VOIDmode: kept exact up to
// 128 significant bits; a decimal mode: rebuilt through the decimal module).
void real_from_integer(real_value *r, machine_mode mode,
                       const wide_int_ref &val_in, signop sgn);
// R truncated toward zero to PRECISION bits (1 to 576); saturates and then
// sets *FAIL (never clears it).
wide_int real_to_integer(const real_value *r, bool *fail, int precision);

// ---------------------------------------------------------------------------
// Text.

// Decimal scientific text "d.ddde+x" with DIGITS significant digits (0: as
// many as fit, at most 48) into the caller's STR of BUF_SIZE bytes, nothing
// written past it.  MODE (or VOIDmode) only decides whether the last digit
// rounds to nearest or away from zero.  Aborts when the buffer has no room
// for a digit, or MODE has no format.
//
// Accuracy: the digits come from the value by long division by a power of
// ten built from the cached 160-bit powers 10^(2^n) (exact up to 10^64),
// with remainders kept to 160 bits, so the last digits of long texts may
// differ from the correctly rounded ones: the 48-digit text of every value
// is within 1e-43 of it, relative to the value (within 2e-44 away from the
// bottom of the range).  Where the long division would leave the exponent
// range (binary exponents below -EXP_LIMIT + 320 or above EXP_LIMIT - 4) the
// digits come from the value scaled by the power of ten in 256-bit
// arithmetic instead, which is off by less than 1e-67 relative; no value
// there is a tie, so the text is correctly rounded but within that distance
// of a tie.  Every value prints in microseconds.  Exact or shortest digits
// are not promised.
void real_to_decimal_for_mode(char *str, const real_value *r_orig,
                              size_t buf_size, size_t digits,
                              int crop_trailing_zeros, machine_mode mode);

// real_from_string rounded to MODE (VOIDmode: not rounded), by value.
real_value real_from_string2(const char *s, machine_mode mode);
// Reads S for MODE (decimal modes through the decimal module) and rounds it
// to MODE unless MODE is VOIDmode.  Decimal modes read the special values as
// the decimal arithmetic's to-number conversion does: Inf, Infinity, NaN and
// sNaN (and QNaN, SNaN) in any case after an optional sign, NaNs with an
// optional decimal payload ("NaN123"), which a NaN of MODE keeps when it
// has room for it.
void real_from_string3(real_value *r, const char *s, machine_mode mode);

// ---------------------------------------------------------------------------
// Special values and constants.

// R = a NaN whose payload is the text STR (decimal, 0 octal or 0x
// hexadecimal; empty: the canonical NaN), placed for MODE's payload width;
// QUIET zero asks for a signalling NaN.  False when STR is not a payload.
// Aborts when MODE has no format.
bool real_nan(real_value *r, const char *str, int quiet, machine_mode mode);
// R = the largest finite value of MODE, negated when SIGN is 1.  Aborts when
// MODE has no format.
void real_maxval(real_value *r, int sign, machine_mode mode);
// R = 2^N (decimal for a decimal FMODE; +Inf or +0 beyond the range).
void real_2expN(real_value *r, int n, machine_mode fmode);

// ---------------------------------------------------------------------------
// Integral rounding, powers, scaling and inverses.

// Replaces R by 1/R when that is exact in MODE (R a power of two); true when
// it did.  MODE must have a format.
bool exact_real_inverse(machine_mode mode, real_value *r);
// R = X^N rounded to MODE (N = 0 gives 1 unrounded); true when a 160-bit
// intermediate step was inexact.  MODE must have a format unless N is 0.
bool real_powi(real_value *r, machine_mode mode, const real_value *x,
               long long n);
// R = X rounded to an integral value toward zero, down, up, or to nearest
// with halves away from zero; then rounded to MODE unless it is VOIDmode.
void real_trunc(real_value *r, machine_mode mode, const real_value *x);
void real_floor(real_value *r, machine_mode mode, const real_value *x);
void real_ceil(real_value *r, machine_mode mode, const real_value *x);
void real_round(real_value *r, machine_mode mode, const real_value *x);
// C is integral (and unchanged by rounding to MODE).
bool real_isinteger(const real_value *c, machine_mode mode);

// ---------------------------------------------------------------------------
// Mode semantics.

// Whether a mode honours NaNs, signalling NaNs, infinities, signed zeros and
// sign-dependent rounding: the mode is floating, its format has the feature
// and the options do not rule it out.  Trees answer for their element mode,
// RTL expressions for their mode.  A floating mode without a format aborts.
bool HONOR_NANS(machine_mode m);
bool HONOR_NANS(const_tree t);
bool HONOR_NANS(const_rtx x);
bool HONOR_SNANS(machine_mode m);
bool HONOR_SNANS(const_tree t);
bool HONOR_SNANS(const_rtx x);
bool HONOR_INFINITIES(machine_mode m);
bool HONOR_INFINITIES(const_tree t);
bool HONOR_INFINITIES(const_rtx x);
bool HONOR_SIGNED_ZEROS(machine_mode m);
bool HONOR_SIGNED_ZEROS(const_tree t);
bool HONOR_SIGNED_ZEROS(const_rtx x);
bool HONOR_SIGN_DEPENDENT_ROUNDING(machine_mode m);
bool HONOR_SIGN_DEPENDENT_ROUNDING(const_tree t);
bool HONOR_SIGN_DEPENDENT_ROUNDING(const_rtx x);
// Arithmetic in TMODE may be done in the wider IMODE and rounded back with
// the same result; false when either mode has no format.
bool real_can_shorten_arithmetic(machine_mode imode, machine_mode tmode);

// ---------------------------------------------------------------------------
// Shared constants of the host compiler: 1, 0.5 and -1.

extern const real_value dconst1;
extern const real_value dconsthalf;
extern const real_value dconstm1;

REAL_EXPORT_END

#endif
