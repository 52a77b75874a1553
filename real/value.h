// real: the value record, the target format descriptors and the functions
// that take them.  This is the part of real/real.h that needs nothing of the
// host compiler: real/api.h and real/real_c.h build on it, and real/real.h
// adds the host-compiler binding (real/host-binding.h: machine modes,
// expression codes, wide integers, the HONOR_* predicates).  The threading
// contract is real/real.h's.
#ifndef REAL_VALUE_H
#define REAL_VALUE_H

#include <cstddef>
#include <cstdint>

#include "real/export.h"

REAL_EXPORT_BEGIN

// ---------------------------------------------------------------------------
// The value record.

constexpr int SIG_WORD_BITS = 32;
constexpr int SIG_WORD_COUNT = 5;
constexpr int SIG_TOTAL_BITS = SIG_WORD_BITS * SIG_WORD_COUNT;
constexpr int EXP_FIELD_BITS = 26;
constexpr int EXP_LIMIT = (1 << (EXP_FIELD_BITS - 1)) - 1;

// The kernels dispatch on 4 * class(a) + class(b): these values are fixed.
enum real_value_class {
  rvc_zero = 0,
  rvc_normal = 1,
  rvc_inf = 2,
  rvc_nan = 3
};

// A normal binary value is (-1)^sign * 0.1xxx (binary) * 2^exponent with bit
// 159 of the significand set.  The header word is laid out from its least
// significant bit in field order (cl bits 0-1 ... uexp bits 6-31); the
// internal image copies the record word for word, so the layout is fixed.
struct real_value {
  unsigned int cl : 2;          // a real_value_class: zero, normal, inf or nan
  unsigned int decimal : 1;     // the decimal module's: sig holds a decimal128
  unsigned int sign : 1;        // 1 for negative, NaNs and zeros included
  unsigned int signalling : 1;  // a NaN that signals; 0 for other classes
  unsigned int canonical : 1;   // a NaN written as the format's canonical NaN
  unsigned int uexp : EXP_FIELD_BITS;  // the exponent, two's complement
  uint32_t sig[SIG_WORD_COUNT];        // significand, sig[0] least significant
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

// Where a format's NaNs live in its image.
enum class real_nan_encoding : unsigned char {
  // The largest exponent field with a nonzero fraction, whose top bit is the
  // quiet bit (or no NaNs at all, when has_nans is false).
  ieee,
  // Only the all-ones magnitude, with either sign where there is a sign
  // (float8_e4m3fn: 0x7f and 0xff; float8_e8m0fnu: 0xff).
  all_ones,
  // Only the image of negative zero, 0x80 (the FNUZ formats).
  negative_zero,
};

// What rounding makes of a finite value past the largest finite one and of
// an infinity, in the record it leaves.
enum class real_overflow : unsigned char {
  // An infinity of the value's sign; a format without infinities writes it
  // as its largest value (ARM half, SPU single, VAX).
  infinity,
  // The format's NaN (float8_e4m3fn, the FNUZ formats, float8_e8m0fnu).
  nan,
  // The largest finite value of the value's sign (FP6, FP4); a NaN becomes
  // it too.
  saturate,
};

struct real_format {
  // Writes the target image of R into BUF (32 bits in each element).
  void (*encode)(const real_format *fmt, long *buf, const real_value *r);
  // Reads the target image in BUF into R.
  void (*decode)(const real_format *fmt, real_value *r, const long *buf);
  int b;           // radix: 2 or 10
  int p;           // significand digits in radix b, leading digit included
  int pnan;        // bits of a NaN payload
  int emin;        // smallest normal exponent, value = 0.d1d2... * b^exponent
  int emax;        // largest finite exponent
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
  int image_words;  // elements of the image buffer: 1, 2, 3, 4 or 6

  // The properties below describe the formats beyond IEEE's (bfloat16, the
  // FP8, FP6 and FP4 families, E8M0).  The families that build the rows give
  // every earlier format the values that keep its behaviour.

  // Image bits in the low bits of word 0 when the image is narrower than its
  // words (0: all 32 * image_words bits).
  int image_bits;
  // Units in the last place between the all-ones significand and the largest
  // finite significand at emax: 1 where the all-ones image is the NaN
  // (float8_e4m3fn, whose largest value is 448 and not 480), 0 otherwise.
  int max_sig_gap;
  real_nan_encoding nan_encoding;
  real_overflow overflow;
  bool has_sign;  // false: only nonnegative values (float8_e8m0fnu)
  bool has_zero;  // false: the smallest image is the least positive value

  // For the small codec: the image of a normal value with exponent E is
  // (E << (p - 1)) + small_image_base + the significand's top p bits, whose
  // leading 1 carries the field up by one.  It is the exponent field below
  // that of 2^emin, less emin, placed above the fraction.  The catalogue
  // derives it from p, emin and has_denorm; a copy changed in those keeps
  // the old base.
  uint32_t small_image_base;
};

// Whether FMT has signalling NaNs: only formats with the IEEE NaN encodings,
// whose fraction holds a quiet bit, do.
inline bool format_has_snans(const real_format *fmt) {
  return fmt->has_nans && fmt->nan_encoding == real_nan_encoding::ieee;
}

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
extern const real_format bfloat16_format;
extern const real_format tf32_format;
extern const real_format float8_e5m2_format;
extern const real_format float8_e4m3_format;
extern const real_format float8_e3m4_format;
extern const real_format float8_e4m3fn_format;
extern const real_format float8_e4m3fnuz_format;
extern const real_format float8_e5m2fnuz_format;
extern const real_format float8_e4m3b11fnuz_format;
extern const real_format float8_e8m0fnu_format;
extern const real_format float6_e3m2fn_format;
extern const real_format float6_e2m3fn_format;
extern const real_format float4_e2m1fn_format;

// All 37 descriptors in catalogue order, and their number.
extern const real_format *const real_format_catalogue[];
extern const int real_format_catalogue_size;

// The descriptor whose name is NAME ("ieee_double"), or null.
const real_format *real_format_by_name(const char *name);

// Number of image words of FMT (1, 2, 3, 4 or 6).
int real_format_image_words(const real_format *fmt);

// ---------------------------------------------------------------------------
// Arithmetic.

// -OP0 and |OP0| by value (only the sign changes, for every class).
real_value real_value_negate(const real_value *op0);
real_value real_value_abs(const real_value *op0);

// ---------------------------------------------------------------------------
// Comparison and classification.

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

// R = A rounded to FMT as real_convert rounds to a mode's format, for every
// format with or without a mode.  What a value past the range becomes is
// FMT->overflow's: an infinity, the NaN (float8_e4m3fn, FNUZ, E8M0) or the
// largest finite value (FP6, FP4).  Into a format without a sign (E8M0) a
// negative nonzero value or -Inf becomes the NaN; into a format without a
// zero, zero and every value below the least one become the least one.
void real_convert_fmt(real_value *r, const real_format *fmt,
                      const real_value *a);
// The same, saturating: a finite value past the range and an infinity become
// the largest finite value of their sign; a NaN stays a NaN where FMT has
// NaNs (negative values into E8M0 stay its NaN).
void real_convert_saturating(real_value *r, const real_format *fmt,
                             const real_value *a);
// Writes the image of R_ORIG rounded to FMT into BUF (32 bits in each
// element, REAL_MAX_IMAGE_WORDS at most) and returns its first word.  BUF may
// be null; the image then goes to a local buffer.  R_ORIG is not changed.
long real_to_target_fmt(long *buf, const real_value *r_orig,
                        const real_format *fmt);
// R = the value of the image in BUF, read by FMT's decoder.
void real_from_target_fmt(real_value *r, const long *buf,
                          const real_format *fmt);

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
// The same with the word order given: the most significant word first when
// MSW_FIRST (as the word-order option sets it).
void real_image_to_number_in_order(const real_format *fmt, const long *buf,
                                   uint32_t *out, bool msw_first);
void real_image_from_number_in_order(const real_format *fmt, const uint32_t *in,
                                     long *buf, bool msw_first);

// The layout of images: the word order of multi-word images (most
// significant word first when MSW_FIRST) and the encoding of decimal ones
// (densely packed decimal when DPD, binary integer decimal otherwise).
struct real_image_layout {
  bool msw_first;
  bool dpd;
};
// The layout global_options gives now (the word-order option and
// x_flag_decimal_dpd), which the codecs of the descriptors follow.
real_image_layout real_global_image_layout();
// FMT's codecs in LAYOUT, whatever global_options says (neither reads nor
// writes it): the image real_to_target_fmt writes (R_ORIG rounded to FMT
// first) and the value real_from_target_fmt reads.  The catalogue's codecs
// take the layout as a parameter; a descriptor with a codec of its own
// keeps that codec's layout.
void real_to_target_in_layout(long *buf, const real_value *r_orig,
                              const real_format *fmt, real_image_layout layout);
void real_from_target_in_layout(real_value *r, const long *buf,
                                const real_format *fmt,
                                real_image_layout layout);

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
// The IEEE operations, rounded to nearest.
//
// Each computes the exact result of its operation on the records it is
// given (a compiler passes values of FMT; binary formats read a decimal
// operand at the internal format's precision) and rounds it once to FMT, to
// nearest with ties to even (towards zero in a format that truncates), as
// real_convert_fmt rounds; decimal formats compute in the decimal module, in
// the format's width.  Those that can be inexact return whether the rounded
// result differs from the exact one.  An invalid operation (a signalling NaN
// operand among them) gives a quiet NaN, or what FMT makes of one; NaN
// operands give the first NaN operand, quiet.  R may be an operand.

// R = A * B + C with one rounding.  0 * Inf is invalid whatever C is, a
// quiet NaN C included; Inf - Inf is invalid.  An exact zero from terms of
// opposite signs is +0; (-0) + (-0) and the product of zeros with a zero C
// of the same sign keep the sign.
bool real_fma(real_value *r, const real_format *fmt, const real_value *a,
              const real_value *b, const real_value *c);
// R = the square root of X: exact roots are exact, sqrt(-0) = -0, +Inf for
// +Inf, and every X below zero (-Inf included) is invalid.
bool real_sqrt(real_value *r, const real_format *fmt, const real_value *x);
// R = X - N * Y with N = X / Y rounded to the nearest integer, ties to
// even (real_remainder, IEEE's remainder), or truncated (real_fmod, C's
// fmod).  Exact in a format that holds X and Y (the result is rounded to FMT
// like the others otherwise); a zero result takes X's sign; an infinite X
// or a zero Y is invalid; an infinite Y gives X.  Fast whatever the
// exponents of X and Y.
bool real_remainder(real_value *r, const real_format *fmt, const real_value *x,
                    const real_value *y);
bool real_fmod(real_value *r, const real_format *fmt, const real_value *x,
               const real_value *y);
// R = the neighbour of X in FMT in the direction of Y (X first rounded to
// FMT): Y itself (rounded to FMT) when X equals Y, so the sign of a zero
// comes from Y; a NaN when either is one.  Returns whether C raises inexact
// (with overflow or underflow): the step from a finite X reached an
// infinity, or a subnormal or zero result.
bool real_nextafter(real_value *r, const real_format *fmt, const real_value *x,
                    const real_value *y);
// R = X * b^N, b FMT's radix (2, or 10 for decimal formats), rounded once:
// C's scalbn.  Inexact only past the range of FMT (or of the record).
bool real_scalbn(real_value *r, const real_format *fmt, const real_value *x,
                 long n);
// R = the exponent of X's leading digit in FMT's radix, floor(log_b |X|), as
// a value of FMT: C's logb.  -Inf for zeros (IEEE division by zero), +Inf
// for infinities.
bool real_logb(real_value *r, const real_format *fmt, const real_value *x);
// X = R * b^*EXP with 1/b <= |R| < 1 in FMT's radix b, as C's frexp; R is
// rounded to FMT (which holds it unless FMT's range lacks [1/b, 1) at full
// precision, as in FP4).  Zeros, infinities and NaNs give themselves (a
// NaN quiet) and *EXP = 0.
void real_frexp(real_value *r, const real_format *fmt, const real_value *x,
                int *exp);
// R = the smaller or larger of X and Y, rounded to FMT, -0 below +0:
// IEEE 754-2019 minimum and maximum give a NaN when either operand is one;
// minimumNumber and maximumNumber give the number beside a NaN; C's fmin
// and fmax do so beside a quiet NaN and give a NaN for a signalling one.
// Equal values (one decimal cohort) give X.
void real_minimum(real_value *r, const real_format *fmt, const real_value *x,
                  const real_value *y);
void real_maximum(real_value *r, const real_format *fmt, const real_value *x,
                  const real_value *y);
void real_minimum_number(real_value *r, const real_format *fmt,
                         const real_value *x, const real_value *y);
void real_maximum_number(real_value *r, const real_format *fmt,
                         const real_value *x, const real_value *y);
void real_fmin(real_value *r, const real_format *fmt, const real_value *x,
               const real_value *y);
void real_fmax(real_value *r, const real_format *fmt, const real_value *x,
               const real_value *y);
// For a decimal FMT only (others abort): R = X rounded to the exponent of Y
// (IEEE quantize; invalid, a NaN, when the coefficient does not fit or one
// operand is infinite and the other not), and whether X and Y have the same
// exponent (sameQuantum; true for two NaNs or two infinities).
bool real_quantize(real_value *r, const real_format *fmt, const real_value *x,
                   const real_value *y);
bool real_same_quantum(const real_format *fmt, const real_value *x,
                       const real_value *y);

// ---------------------------------------------------------------------------
// Integers.

// R truncated toward zero, as an int64.  A magnitude below 2^64 gives its 64
// bits, negated modulo 2^64 when R is negative, so magnitudes from 2^63 up
// wrap: 2^63 and -2^63 give INT64_MIN, 2^64 - 1 gives -1.  A magnitude of
// 2^64 or more, an infinity or a NaN gives INT64_MAX, or INT64_MIN when the
// sign is set.  Decimal values behave the same.
int64_t real_to_integer(const real_value *r);

// ---------------------------------------------------------------------------
// Text.

// real_to_decimal_for_mode without a mode: the last digit rounds to
// nearest.
void real_to_decimal(char *str, const real_value *r_orig, size_t buf_size,
                     size_t digits, int crop_trailing_zeros);
// Exact hexadecimal text "0x0.hhhp+e" with at most DIGITS digits (0: all 40)
// into STR of BUF_SIZE bytes.  Aborts when the buffer has no room for a digit.
void real_to_hexadecimal(char *str, const real_value *r, size_t buf_size,
                         size_t digits, int crop_trailing_zeros);
// The largest finite value of FMT as a hexadecimal constant ("0x0.ffp128")
// into BUF of LEN bytes.  Aborts when it does not fit.
void get_max_float(const real_format *fmt, char *buf, size_t len);

// Text forms of the decimal printers below.  Scientific: "1.5e+22",
// "1e-7", "0e+0" (one digit before the point, the point only when more
// digits follow, the exponent always signed).  Positional: plain digits
// ("0.001", "123.25", "100", "0") while the exponent of the first digit E
// lies in -7 < E < 21, scientific beyond, as JavaScript prints numbers.
// Both read back through real_from_string.
enum real_text_form { real_text_scientific, real_text_positional };

// The shortest decimal text that reads back to the very same image: the text
// read by real_from_string and rounded to FMT as real_to_target_fmt rounds
// (nearest with ties to even, or towards zero, over FMT's precision and
// exponent range) gives IMAGE again.  Among the texts with the fewest
// significant digits it is the one nearest the value, ties to an even last
// digit; for decimal formats "reads back" means numerically equal, and the
// digits are the coefficient's without its trailing zeros.  Infinities print
// "+Inf" and "-Inf", NaNs "+QNaN", "-QNaN", "+SNaN" or "-SNaN" (the payload
// is not shown), as real_to_decimal prints them.  An image that FMT's encoder
// never writes (a double-double pair whose halves are not the split of one
// value in FMT's precision and range, an x87 pseudo-denormal or unnormal, a
// non-canonical decimal...) has no text that reads back to it, nor has a value
// beyond the reader's range (the lowest binades of real_internal, which
// real_from_string reads as zero): the exact value is printed instead and
// *EXACT_ONLY (when not null) is set; it is cleared otherwise.
//
// Returns the length of the text without its terminator.  The text and its
// terminator are written to STR only when BUF_SIZE exceeds that length;
// otherwise STR gets an empty string (when BUF_SIZE is not 0), so a call with
// a null STR and a BUF_SIZE of 0 asks for the length.
size_t real_image_to_shortest_decimal(char *str, size_t buf_size,
                                      const long *image, const real_format *fmt,
                                      real_text_form form,
                                      bool *exact_only = nullptr);
// The same for R rounded to FMT as real_to_target_fmt rounds it (whose images
// are always ones that read back).
size_t real_to_shortest_decimal(char *str, size_t buf_size, const real_value *r,
                                const real_format *fmt, real_text_form form);

// Every digit of the exact value of R (a binary value has as many
// significant decimal digits as its significand has bits below the point,
// up to about 23 million near the bottom of the exponent range; a call that
// asks only for the length does not expand them).  Binary
// values drop trailing zeros; decimal values keep the digits of their
// coefficient, so the cohort shows ("1.50e+0" and "1.5e+0" differ).  Zeros,
// infinities and NaNs print as in real_image_to_shortest_decimal.  Returns
// the length and writes as real_image_to_shortest_decimal does; it allocates
// working memory in proportion to the length.
size_t real_to_exact_decimal(char *str, size_t buf_size, const real_value *r,
                             real_text_form form);
// The first MAX_DIGITS (at least one) significant digits of the exact value
// of R, truncated towards zero, in scientific form: all of them when there
// are no more ("1.5e-1"), else exactly MAX_DIGITS, and *CUT (when not null)
// is set.  It costs in proportion to MAX_DIGITS, not to the value's length,
// so it suits a display of values with millions of digits.  Decimal values
// cut their coefficient.  Zeros, infinities and NaNs print as in
// real_to_exact_decimal.  Returns the length and writes as
// real_image_to_shortest_decimal does.
size_t real_to_exact_decimal_prefix(char *str, size_t buf_size,
                                    const real_value *r, size_t max_digits,
                                    bool *cut = nullptr);

// R rounded to FMT (through its image, as real_to_target_fmt writes it) as
// C's printf "%a" writes it: "0x1.999999999999ap-4", "-0x1p+0", a leading 1
// and every fraction digit up to the last nonzero one; subnormals as
// "0x0.0000000000001p-1022" with the exponent of the smallest normal.  For a
// format whose values are pairs (double-double), the subnormal range is the
// one of its high part, emin - (p - pnan).  Zeros print "0x0p+0", infinities
// "inf", NaNs "nan" (with a leading "-" when the sign is set); decimal
// formats have no such form and print "N/A".  Returns the length and writes
// as real_image_to_shortest_decimal does.
size_t real_to_c_hexadecimal(char *str, size_t buf_size, const real_value *r,
                             const real_format *fmt);

// Reads decimal or hexadecimal text, Inf, QNaN or SNaN at full precision
// (text that is no number reads as zero).  Returns 0, or 1 when the exponent
// overflowed (R is infinity), -1 when it underflowed (R is zero).
int real_from_string(real_value *r, const char *str);

// ---------------------------------------------------------------------------
// Special values and constants.

// R = +Inf.
void real_inf(real_value *r);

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

REAL_EXPORT_END

#endif
