// real: a software floating-point module for compilers.
//
// Every value is one target-independent record, real_value, with a 160-bit
// significand and a 26-bit exponent.  All arithmetic is done on integers, so
// constants can be folded and written for target formats that the host does
// not have.  Internal errors end in fancy_abort (host/system.h), which does
// not return.
#ifndef REAL_REAL_H
#define REAL_REAL_H

#include <cstddef>
#include <cstdint>

#include "host/machmode.h"
#include "host/tree.h"
#include "host/wide-int.h"

// ---------------------------------------------------------------------------
// The value record.

constexpr int SIG_WORD_BITS = 32;
constexpr int SIG_WORD_COUNT = 5;
constexpr int SIG_TOTAL_BITS = SIG_WORD_BITS * SIG_WORD_COUNT;
constexpr int EXP_FIELD_BITS = 26;
constexpr int EXP_LIMIT = (1 << (EXP_FIELD_BITS - 1)) - 1;

// The kernels dispatch on 4 * class(a) + class(b): these values are fixed.
enum real_value_class { rvc_zero = 0, rvc_normal = 1, rvc_inf = 2, rvc_nan = 3 };

// A normal binary value is (-1)^sign * 0.1xxx (binary) * 2^exponent with bit
// 159 of the significand set.  The header word is laid out from its least
// significant bit in field order (cl bits 0-1 ... uexp bits 6-31); the
// internal image copies the record word for word, so the layout is fixed.
struct real_value {
  unsigned int cl : 2;
  unsigned int decimal : 1;
  unsigned int sign : 1;
  unsigned int signalling : 1;
  unsigned int canonical : 1;
  unsigned int uexp : EXP_FIELD_BITS;
  uint32_t sig[SIG_WORD_COUNT];  // sig[0] least significant
};

static_assert(sizeof(real_value) == 24, "real_value is six 32-bit words");

// The exponent read as a 26-bit two's-complement number.
inline int exponent_of(const real_value *r) {
  const int bias = 1 << (EXP_FIELD_BITS - 1);
  return static_cast<int>(r->uexp ^ static_cast<unsigned>(bias)) - bias;
}

// Stores the low 26 bits of E; the caller keeps E in range.
inline void set_exponent(real_value *r, int e) {
  r->uexp = static_cast<unsigned>(e) & ((1u << EXP_FIELD_BITS) - 1);
}

// ---------------------------------------------------------------------------
// Target format descriptors.

struct real_format {
  // Writes the target image of R into BUF (32 bits in each element).
  void (*encode)(const real_format *fmt, long *buf, const real_value *r);
  // Reads the target image in BUF into R.
  void (*decode)(const real_format *fmt, real_value *r, const long *buf);
  int b;      // radix: 2 or 10
  int p;      // significand digits in radix b, leading digit included
  int pnan;   // bits of a NaN payload
  int emin;   // smallest normal exponent, value = 0.d1d2... * b^exponent
  int emax;   // largest finite exponent
  int signbit_ro;  // image bit holding the sign, for readers; -1 if none
  int signbit_rw;  // image bit holding the sign, for writers; -1 if none
  bool round_towards_zero;
  bool has_sign_dependent_rounding;
  bool has_nans;
  bool has_inf;
  bool has_denorm;
  bool has_signed_zero;
  bool qnan_msb_set;
  bool canonical_nan_lsbs_set;
  const char *name;
};

// Longest target image, in elements of the image buffer.
constexpr int REAL_MAX_IMAGE_WORDS = 6;

extern const real_format ieee_single_format;
extern const real_format mips_single_format;
extern const real_format motorola_single_format;
extern const real_format spu_single_format;
extern const real_format ieee_double_format;
extern const real_format mips_double_format;
extern const real_format motorola_double_format;
extern const real_format ieee_extended_motorola_format;
extern const real_format ieee_extended_intel_96_format;
extern const real_format ieee_extended_intel_128_format;
extern const real_format ieee_extended_intel_96_round_53_format;
extern const real_format ibm_extended_format;
extern const real_format mips_extended_format;
extern const real_format ieee_quad_format;
extern const real_format mips_quad_format;
extern const real_format ieee_half_format;
extern const real_format arm_half_format;
extern const real_format vax_f_format;
extern const real_format vax_d_format;
extern const real_format vax_g_format;
extern const real_format decimal_single_format;
extern const real_format decimal_double_format;
extern const real_format decimal_quad_format;
extern const real_format real_internal_format;

// All 24 descriptors in catalogue order, and their number.
extern const real_format *const real_format_catalogue[];
extern const int real_format_catalogue_size;

// The descriptor whose name is NAME ("ieee_double"), or null.
const real_format *real_format_by_name(const char *name);

// Number of image words of FMT (1, 2, 3, 4 or 6).
int real_format_image_words(const real_format *fmt);

// ---------------------------------------------------------------------------
// Arithmetic.

// R = OP0 ICODE OP1 for PLUS, MINUS, MULT, RDIV, MIN, MAX (two operands) and
// FIX_TRUNC, NEGATE, ABS (OP1 ignored, may be null), at 160 bits without
// rounding to a format.  Returns true when bits were lost.  Calls with a
// decimal operand go to the decimal module; any other unknown code aborts.
// R is the caller's and may be an operand.
bool real_arithmetic(real_value *r, int icode, const real_value *op0,
                     const real_value *op1);
// -OP0 and |OP0| by value (only the sign changes, for every class).
real_value real_value_negate(const real_value *op0);
real_value real_value_abs(const real_value *op0);

// ---------------------------------------------------------------------------
// Comparison and classification.

// One of the fourteen comparison codes (LT_EXPR ... LTGT_EXPR); any other
// code aborts.
bool real_compare(int icode, const real_value *op0, const real_value *op1);
// Class tests; real_isneg is true for every value with the sign set (-0,
// -Inf and negative NaNs included).
bool real_isinf(const real_value *r);
bool real_isnan(const real_value *r);
bool real_isfinite(const real_value *r);
bool real_isneg(const real_value *r);
bool real_isnegzero(const real_value *r);
// The two records denote the very same value, NaN payloads included.
bool real_identical(const real_value *a, const real_value *b);
// A hash consistent with real_identical.
unsigned int real_hash(const real_value *r);
// R takes the sign of X; nothing else of R changes.
void real_copysign(real_value *r, const real_value *x);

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
// Writes the image of R_ORIG rounded to FMT into BUF (32 bits in each
// element, REAL_MAX_IMAGE_WORDS at most) and returns its first word.  BUF may
// be null; the image then goes to a local buffer.  R_ORIG is not changed.
long real_to_target_fmt(long *buf, const real_value *r_orig,
                        const real_format *fmt);
// The same for the format of MODE; aborts when MODE has none.
long real_to_target(long *buf, const real_value *r, machine_mode mode);
// R = the value of the image in BUF, read by FMT's decoder.
void real_from_target_fmt(real_value *r, const long *buf,
                          const real_format *fmt);
// The same for the format of MODE; aborts when MODE has none.
void real_from_target(real_value *r, const long *buf, machine_mode mode);
// Binary significand bits of MODE's format; 0 when MODE has none.
int significand_size(machine_mode mode);

// ---------------------------------------------------------------------------
// Images as numbers, their fields, and well-formed internal images.

// Width of FMT's image in bits (16 for ieee_half, 80 for the x87 formats,
// 192 for real_internal).
int real_format_image_bits(const real_format *fmt);
// The image in BUF, whose words are in the order the word-order option gives
// for FMT, as one number: OUT[0] is its most significant 32-bit word, and
// there are real_format_image_words (FMT) of them; the top word holds only
// the bits below real_format_image_bits (FMT).  And back: the words of the
// number IN, most significant first, into the word order of FMT's image
// (bits of IN above the width are dropped).  The x87 images are their 80
// bits under either word order (the 128-bit image's top word is zero); the
// VAX images are the quadword the machine reads, their first 16-bit unit
// (sign and exponent) least significant; the internal image is its header
// word followed by the significand, most significant word first.
void real_image_to_number(const real_format *fmt, const long *buf,
                          uint32_t *out);
void real_image_from_number(const real_format *fmt, const uint32_t *in,
                            long *buf);

// One named bit-field of an image: bits LO to HI (inclusive) of the image
// read as one number, bit 0 its least significant.  A field the layout
// splits into pieces appears once per piece, with the same name.
struct real_image_field {
  const char *name;  // "sign", "exponent", "integer bit", "fraction",
                     // "combination", "exponent continuation",
                     // "coefficient", "low sign", ...
  int hi;
  int lo;
};
// Most fields any image has.
constexpr int REAL_MAX_IMAGE_FIELDS = 12;
// Writes the fields of the image in BUF of FMT into FIELDS, most significant
// first, covering every bit of the image once, and returns their number.
// The layout of a decimal image depends on the encoding the options select
// and, in BID, on the value itself.
int real_image_fields(const real_format *fmt, const long *buf,
                      real_image_field *fields);

// The six words in BUF are a real_internal image of a value the module can
// hold: a known class, a normalized significand for normal binary values,
// zero significand bits where the class has none, an exponent in range.
bool real_internal_image_is_well_formed(const long *buf);

// ---------------------------------------------------------------------------
// Neighbours and the extremes of a format, by descriptor.

// R = the least value of FMT above X (real_nextup) or the greatest below it
// (real_nextdown), X first rounded to FMT.  IEEE-like formats step through
// their subnormals and to infinity; double-double steps on its 106-bit grid;
// formats without subnormals step from the smallest normal to zero; decimal
// formats step by one unit in the last place at the value's exponent.  A
// format without infinities stops at its largest finite value (and reads
// infinities as it).  NaNs give themselves (quiet).
void real_nextup(real_value *r, const real_value *x, const real_format *fmt);
void real_nextdown(real_value *r, const real_value *x, const real_format *fmt);
// R = the unit in the last place of X in FMT: the spacing of FMT's values at
// the magnitude of X (the smallest subnormal, or the smallest normal spacing,
// for zero); +Inf for infinities, a quiet NaN for NaNs.  A binary value
// 0.1xxx * 2^e gives 2^(max(e, emin) - p); a decimal value d.ddd * 10^e
// gives 10^(e - p + 1), at least the smallest subnormal.  Zero when the
// spacing is below the record's exponent range (real_internal near its
// smallest values).
void real_ulp(real_value *r, const real_value *x, const real_format *fmt);

// R = the largest finite value of FMT, negated when SIGN is 1.
void real_max_finite(real_value *r, int sign, const real_format *fmt);
// R = the smallest positive normal value of FMT.
void real_min_normal(real_value *r, const real_format *fmt);
// R = the smallest positive subnormal value of FMT, or false (R unchanged)
// when FMT has no subnormals.
bool real_min_subnormal(real_value *r, const real_format *fmt);
// R = the machine epsilon of FMT, b^(1-p).
void real_epsilon(real_value *r, const real_format *fmt);

// ---------------------------------------------------------------------------
// Integers.

// R = VAL_IN read with SGN, then rounded to MODE (VOIDmode: kept exact up to
// 128 significant bits; a decimal mode: rebuilt through the decimal module).
void real_from_integer(real_value *r, machine_mode mode,
                       const wide_int_ref &val_in, signop sgn);
// R truncated toward zero; saturates at the int64 limits.
int64_t real_to_integer(const real_value *r);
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
void real_to_decimal_for_mode(char *str, const real_value *r_orig,
                              size_t buf_size, size_t digits,
                              int crop_trailing_zeros, machine_mode mode);
// The same without a mode: the last digit rounds to nearest.
void real_to_decimal(char *str, const real_value *r_orig, size_t buf_size,
                     size_t digits, int crop_trailing_zeros);
// Exact hexadecimal text "0x0.hhhp+e" with at most DIGITS digits (0: all 40)
// into STR of BUF_SIZE bytes.  Aborts when the buffer has no room for a digit.
void real_to_hexadecimal(char *str, const real_value *r, size_t buf_size,
                         size_t digits, int crop_trailing_zeros);
// The largest finite value of FMT as a hexadecimal constant ("0x0.ffp128")
// into BUF of LEN bytes.  Aborts when it does not fit.
void get_max_float(const real_format *fmt, char *buf, size_t len);

// Reads decimal or hexadecimal text, Inf, QNaN or SNaN at full precision
// (text that is no number reads as zero).  Returns 0, or 1 when the exponent
// overflowed (R is infinity), -1 when it underflowed (R is zero).
int real_from_string(real_value *r, const char *str);
// real_from_string rounded to MODE (VOIDmode: not rounded), by value.
real_value real_from_string2(const char *s, machine_mode mode);
// Reads S for MODE (decimal modes through the decimal module) and rounds it
// to MODE unless MODE is VOIDmode.
void real_from_string3(real_value *r, const char *s, machine_mode mode);

// ---------------------------------------------------------------------------
// Special values and constants.

// R = +Inf.
void real_inf(real_value *r);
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

// Cached constants at full precision; the pointers live for the process.
const real_value *dconst_e_ptr(void);
const real_value *dconst_third_ptr(void);
const real_value *dconst_sqrt2_ptr(void);

// ---------------------------------------------------------------------------
// Integral rounding, powers, scaling and inverses.

// The binary exponent of R (0.1xxx * 2^exponent); 0 for zeros, INT_MAX for
// infinities and NaNs.
int real_exponent(const real_value *r);
// R = OP0 * 2^EXP; signed infinity or zero beyond the exponent range.
void real_ldexp(real_value *r, const real_value *op0, int exp);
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

#endif
