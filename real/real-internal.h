// Module-private kernels of real: significand primitives, the arithmetic
// kernels, format rounding, the codecs and the cached powers of ten.  Not part
// of the public interface; the tests reach the kernels through this header.
#ifndef REAL_REAL_INTERNAL_H
#define REAL_REAL_INTERNAL_H

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/real.h"
#include "real/rounding.h"
#include "real/significand.h"
#include "real/src/base/portability.h"

// The descriptor of a mode that must have one (required_mode_format), the
// special-value constructors, rshift_significand, lshift_significand,
// clear_significand_bit and image_word are in real-primitives.h.

// ---------------------------------------------------------------------------
// Significand primitives on the record.  Each reads the 160-bit significands
// of its operands as unsigned integers, applies one operation of the
// significand layer (significand.h) and writes r->sig only: the class, sign,
// exponent and flags of *R are left as they are.  Every operand is read
// before R is written, so R may be A or B, except in div_significands,
// where R must not be B.

// r->sig = a->sig >> N, for 0 <= N <= 160; returns whether a 1 bit was
// shifted out.
bool sticky_rshift_significand(real_value *r, const real_value *a,
                               unsigned int n);
void lshift_significand_1(real_value *r, const real_value *a);
// r->sig = a->sig + b->sig modulo 2^160; returns the carry out of bit 159.
bool add_significands(real_value *r, const real_value *a, const real_value *b);
// r->sig = a->sig - b->sig - CARRY modulo 2^160, where CARRY counts as 1
// when nonzero (a borrow into bit 0); returns the borrow out of bit 159,
// that is whether a->sig < b->sig + CARRY.
bool sub_significands(real_value *r, const real_value *a, const real_value *b,
                      int carry);
// r->sig = -a->sig modulo 2^160.
void neg_significand(real_value *r, const real_value *a);
// -1, 0 or 1 as a->sig is below, equal to or above b->sig.
int cmp_significands(const real_value *a, const real_value *b);
// 0 when every bit of a->sig is clear, 1 otherwise.
int cmp_significand_0(const real_value *a);
// Bit N of the significand, 0 <= N < 160.
void set_significand_bit(real_value *r, unsigned int n);
bool test_significand_bit(const real_value *r, unsigned int n);
// Clears the significand bits below bit N (all of them from N = 160 up).
void clear_significand_below(real_value *r, unsigned int n);
// For normalized a->sig and b->sig (bit 159 set; the quotient then lies in
// [2^158, 2^160)): r->sig = floor(a->sig * 2^159 / b->sig); returns whether
// the division left a remainder.  The caller marks it in the sticky bit.
bool div_significands(real_value *r, const real_value *a, const real_value *b);
// Normalizes a binary record of class rvc_normal: shifts the significand
// left until bit 159 is set, lowering the exponent by the shift.  An
// all-zero significand makes R a zero (class and exponent only; sign and
// flags kept); an exponent that would fall below -EXP_LIMIT flushes R to a
// zero of its sign with every other bit cleared.  A decimal value (the
// decimal module's) is left untouched.
void normalize(real_value *r);

// ---------------------------------------------------------------------------
// Arithmetic kernels at 160 bits.  The operands are binary records (decimal
// ones go to the decimal module before these are reached), R may be A or B,
// and every field of *R is written.  A kernel never rounds: it truncates the
// exact result to 160 bits and ORs the lost bits into bit 0, the sticky bit,
// once for the whole operation (the multiplication once for each partial
// product, as its definition below says), and returns whether bits were
// lost.  An addend wholly below the other's 160-bit window is dropped
// without a mark in the sticky bit, though the loss is still returned.  A
// result past EXP_LIMIT is an infinity and one below -EXP_LIMIT a zero; both
// report a loss.  NaN operands pass through unquieted, B's first.

// A + B, or A - B when SUBTRACT_P is nonzero.  An exact cancellation gives
// +0; (-0) + (-0) keeps its sign.
bool do_add(real_value *r, const real_value *a, const real_value *b,
            int subtract_p);
// A * B, defined as the twenty partial products of each half-word of a's
// significand and the half-words of one parity of b's, each normalized and
// added to the running sum from the least significant upward by do_add's
// rule (truncation with a sticky bit at every step).  core-multiply.cc
// computes the same bits by faster paths.
bool do_multiply(real_value *r, const real_value *a, const real_value *b);
// A / B: the 160-bit quotient of the significands, the sticky bit set when
// the division left a remainder.
bool do_divide(real_value *r, const real_value *a, const real_value *b);
// *R = A truncated towards zero to an integer; decimal values go to the
// decimal module.
void do_fix_trunc(real_value *r, const real_value *a);
// -1, 0 or 1; NAN_RESULT when either operand is a NaN.
int do_compare(const real_value *a, const real_value *b, int nan_result);

// ---------------------------------------------------------------------------
// Rounding to a format.

// Rounds *R in place to FMT: a binary value to FMT's precision (ties to
// even, or towards zero for a format with round_towards_zero) and exponent
// range, once, from the 160 bits and the sticky bit.  Past the largest finite
// value, and for an infinity in a format without one, R becomes what
// FMT->overflow says: an infinity (the encoder writes the largest value for
// a format without one), the format's NaN, or the largest finite value of
// its sign.  Below the subnormal range a zero, signed when FMT has signed
// zeros (the least value where FMT has no zero).  A negative nonzero value
// in a format without a sign becomes its NaN.  A subnormal leaves in a
// shifted form: exponent emin and the significand shifted right by emin -
// exponent, so bit 159 is clear, which is the form the encoders read
// (real_convert normalizes it back).  A NaN keeps the top FMT->p bits of its
// payload; in a format with a single NaN it becomes that NaN, and in one
// that saturates, the largest finite value of its sign.  A decimal value is
// rounded by the decimal module to a decimal FMT and converted to binary
// first otherwise.
void round_for_format(const real_format *fmt, real_value *r);

// A rounding direction and tininess rule in, the IEEE flags raised out.
struct round_control {
  real::rounding direction;
  real::tininess tininess;
  real::status flags;  // real::status_ bits, ORed in, never cleared
};

// round_for_format in CTL's direction: the kept bits go up by one unit when
// the direction says so from the first lost bit, the sticky bits below it
// and the sign.  Flags: inexact for every lost bit; overflow (with inexact)
// past the largest finite value, where a direction leading towards zero
// from the value (toward zero; upward for a negative value, downward for a
// positive one) gives the largest finite value of its sign and the others
// FMT's overflow kind; underflow for an inexact tiny result (CTL's
// tininess rule); invalid for a signalling NaN (made quiet), an infinity
// into a format without one, a NaN into a format without NaNs, a negative
// value into a format without a sign.  A format without subnormals flushes
// a tiny result to zero in every direction.  Ties to even gives the bits
// round_for_format gives, except that a signalling NaN leaves quiet.
void round_for_format_directed(const real_format *fmt, real_value *r,
                               round_control *ctl);
// real_convert_fmt in CTL's direction (round_for_format_directed, then the
// subnormal shift undone).  R may be A.
void convert_directed(real_value *r, const real_format *fmt,
                      const real_value *a, round_control *ctl);
// The same with the request in registers and the flags raised returned.
real::status convert_rounded(real_value *r, const real_format *fmt,
                             const real_value *a, real::rounding direction,
                             real::tininess tininess);
// R = A + B (A - B when SUBTRACT) rounded once to FMT in DIRECTION, the
// flags raised in *FLAGS, as do_add and convert_rounded give it, when that
// takes one pass in registers: binary normal A and B whose significands
// have their low 64 bits clear and whose exponents lie less than 64 apart
// (the sum is exact), a normal sum in the normal range of a binary FMT of at
// most 62 bits without special rules, whose rounding does not carry out of
// the top bit.  Otherwise false, with R and *FLAGS untouched.
bool add_rounded(real_value *r, real::status *flags, const real_format *fmt,
                 const real_value *a, const real_value *b, bool subtract,
                 real::rounding direction, real::tininess tininess);
// The same for A * B: binary normal A and B whose significands lie in their
// top 64 bits, normalized, with an exponent sum far from both limits (the
// product is one 64 x 64-bit product), in the normal range of such an FMT.
bool multiply_rounded(real_value *r, real::status *flags,
                      const real_format *fmt, const real_value *a,
                      const real_value *b, real::rounding direction,
                      real::tininess tininess);

// The normal binary value R rounded to an integer in CTL's direction, in
// place; inexact when that changed it.
void round_to_integral_directed(real_value *r, round_control *ctl);

// ---------------------------------------------------------------------------
// FMT's codec in LAYOUT (images.cc), R as encode_NAME takes it: the
// decimal codecs and the multi-word binary ones with the layout passed in,
// the others as they are.
void real_encode_in_layout(const real_format *fmt, long *buf,
                           const real_value *r, real_image_layout layout);
void real_decode_in_layout(const real_format *fmt, real_value *r,
                           const long *buf, real_image_layout layout);

// ---------------------------------------------------------------------------
// Codecs.  encode_NAME writes the image of *R, which round_for_format has
// brought into FMT (a subnormal in its shifted form), into BUF, 32 bits in
// each of fmt->image_words elements; decode_NAME reads such an image into a
// normalized record, every field written.

#define REAL_DECLARE_CODEC(NAME)                                              \
  void encode_##NAME(const real_format *fmt, long *buf, const real_value *r); \
  void decode_##NAME(const real_format *fmt, real_value *r, const long *buf)

REAL_DECLARE_CODEC(ieee_single);
REAL_DECLARE_CODEC(ieee_double);
REAL_DECLARE_CODEC(ieee_extended_motorola);
REAL_DECLARE_CODEC(ieee_extended_intel_96);
REAL_DECLARE_CODEC(ieee_extended_intel_128);
REAL_DECLARE_CODEC(ibm_extended);
REAL_DECLARE_CODEC(ieee_quad);
REAL_DECLARE_CODEC(ieee_half);
REAL_DECLARE_CODEC(vax_f);
REAL_DECLARE_CODEC(vax_d);
REAL_DECLARE_CODEC(vax_g);
REAL_DECLARE_CODEC(decimal_single);
REAL_DECLARE_CODEC(decimal_double);
REAL_DECLARE_CODEC(decimal_quad);
REAL_DECLARE_CODEC(internal);
// Binary formats of at most 32 bits in the low image_bits of one word, laid
// out by the descriptor: sign (when there is one), exponent field, fraction.
REAL_DECLARE_CODEC(small_binary);

// The codecs whose images have more than one word, with the word order
// given (the most significant word first when MSW_FIRST, as the word-order
// option orders it) in place of the option's; encode_NAME and decode_NAME
// pass word_order_option ().
#define REAL_DECLARE_ORDERED_CODEC(NAME)                               \
  void encode_##NAME##_in_order(const real_format *fmt, long *buf,     \
                                const real_value *r, bool msw_first);  \
  void decode_##NAME##_in_order(const real_format *fmt, real_value *r, \
                                const long *buf, bool msw_first)
REAL_DECLARE_ORDERED_CODEC(ieee_double);
REAL_DECLARE_ORDERED_CODEC(ieee_extended_intel_96);
REAL_DECLARE_ORDERED_CODEC(ieee_extended_intel_128);
REAL_DECLARE_ORDERED_CODEC(ibm_extended);
REAL_DECLARE_ORDERED_CODEC(ieee_quad);
REAL_DECLARE_ORDERED_CODEC(vax_d);
REAL_DECLARE_ORDERED_CODEC(vax_g);
#undef REAL_DECLARE_ORDERED_CODEC

#undef REAL_DECLARE_CODEC

// The fraction field of a NaN image whose quiet bit is QUIET, the field's
// top bit: HI is the field's part in the top image word and LOW[0..N) the
// lower image words, both holding the payload on entry.  A canonical NaN
// gets the format's canonical fraction (all ones or all zeros below the
// quiet bit), the quiet bit is set or cleared by the format's convention
// (qnan_msb_set against the value's signalling flag), and a fraction left
// empty, which would read as an infinity, gets the bit below the quiet bit.
// Returns the top word's part; LOW is updated in place.
uint32_t nan_image_fraction(const real_format *fmt, const real_value *r,
                            uint32_t hi, uint32_t quiet, uint32_t *low, int n);

// The canonical three-word form shared by the extended codecs:
// sig_lo, sig_hi, image_hi.
void encode_ieee_extended(const real_format *fmt, long *intermed,
                          const real_value *r);
void decode_ieee_extended(const real_format *fmt, real_value *r,
                          const long *intermed);

// ---------------------------------------------------------------------------
// Cached decimal constants and exact decimal helpers.

// Cached decimal constants, filled on first use and kept for the process.
// The record of the digit N, 0 <= N <= 9.
const real_value *real_digit(int n);
// 10^(2^N) at 160 bits, 0 <= N < EXP_FIELD_BITS (exact up to N = 6).
const real_value *ten_to_ptwo(int n);
// 10^-(2^N) at 160 bits, 0 <= N < EXP_FIELD_BITS.
const real_value *ten_to_mptwo(int n);
// *R *= 10^EXP through the cached powers, each step a kernel's truncation.
void times_pten(real_value *r, int exp);
// 10^-K held to 128 bits, for POW10_128_MIN_K <= K <= POW10_128_MAX_K: about
// MANT * 2^EXP2 with MANT in [2^127, 2^128), never above 10^-K, and equal
// to it when 10^-K is an integer of at most 128 significant bits (-55 <= K
// <= 0).  The table is built once through GMP and kept for the process.
struct pow10_128 {
  real_u128 mant;
  int exp2;
};
constexpr int POW10_128_MIN_K = -360;
constexpr int POW10_128_MAX_K = 360;
const pow10_128 &pow10_128_entry(int k);
// One step of exact long division of normalized significands: returns
// floor(NUM / DEN), which must be below 2^64, and leaves the remainder in
// *NUM, normalized from DEN's exponent; a NUM whose exponent is below DEN's
// gives 0 and is left as it is.
unsigned long rtd_divmod(real_value *num, real_value *den);

// real_to_decimal_for_mode without its fast path: the text always comes
// from the long division (or the 256-bit scaling), which the fast path
// must match character for character.  For the tests that compare them.
void real_to_decimal_by_division(char *str, const real_value *r_orig,
                                 size_t buf_size, size_t digits,
                                 int crop_trailing_zeros, machine_mode mode);

// Reading decimal text.  Both readers take the digits after any sign (the
// text begins with a digit or a point), give the value truncated to 160 bits
// with the sticky bit set when digits were lost, and write the whole record
// with sign SIGN.

// The reader for text of up to 19 significant digits: digits, an optional
// point and digits, an optional exponent (e or E, an optional sign, digits)
// and the end of the string, with a decimal exponent that its table of
// powers spans.  Returns false, with *R untouched, for any other text and
// for the rare product whose truncation it cannot decide; true with the
// record real_from_decimal_text gives otherwise, bit for bit.
// When the short reader turns text away for its twentieth significant
// digit and REST is not null, it leaves in *REST where it stopped, so that
// the long reader need not scan those digits again.
struct decimal_text_rest {
  // The digit it stopped at (null when it stopped elsewhere), and the end of
  // the string.
  const char *at = nullptr;
  const char *end = nullptr;
  // AT lies in the fraction, past the point.
  bool in_fraction = false;
  // The digits before AT are worth M x 10^K, M of 19 significant digits
  // (the zeros between them and AT are counted in K in an integer part and
  // not at all in a fraction).
  uint64_t m = 0;
  int k = 0;
};
bool real_from_short_decimal(real_value *r, const char *str, int sign,
                             decimal_text_rest *rest = nullptr);
// The reader for text of the same form with 20 significant digits or
// more, by integer arithmetic as well: it takes the text the short reader
// turned away for its twentieth significant digit from where REST says it
// stopped.  Returns false, with *R untouched, for any other text, for
// exponents outside its table (with the digits past the 76th of an integer
// part counted in them) and for the rare product whose truncation it
// cannot decide (binary values written out in full among them); true with
// the record real_from_decimal_text gives otherwise, bit for bit.
bool real_from_long_decimal(real_value *r, int sign,
                            const decimal_text_rest &rest);
// The same for the whole of STR, which ends at END: the short reader's
// attempt and then the long one.  For the tests.
bool real_from_long_decimal(real_value *r, const char *str, int sign,
                            const char *end);
// The reader for any decimal text, through MPFR: returns 1 when the value
// lies past the exponent range (R is then an infinity), -1 when it lies
// below it or the text has no nonzero digit before what MPFR stops at (R a
// zero), 0 otherwise.
int real_from_decimal_text(real_value *r, const char *str, int sign);
// The same for text the short reader has scanned up to REST: it has a
// nonzero digit, and only the digits from REST.at on are left to look at.
int real_from_long_decimal_text(real_value *r, const char *str, int sign,
                                const decimal_text_rest &rest);

// Copies the short fixed TEXT ("+Inf", "-QNaN"...) with its terminator into
// STR when BUF_SIZE holds both; false, with nothing written, otherwise.
bool put_fixed_text(char *str, size_t buf_size, const char *text);

// Writes the binary integer value R_ORIG as decimal digit text ending in "."
// into STR of BUF_SIZE bytes (the text real_from_integer gives the decimal
// module).
void decimal_integer_string(char *str, const real_value *r_orig,
                            size_t buf_size);

// ---------------------------------------------------------------------------
// Decimal text of the printers that have no digit limit.

// Writes TEXT of LEN characters with its terminator into STR when BUF_SIZE
// exceeds LEN, an empty string otherwise (when BUF_SIZE is not 0), and
// returns LEN.
size_t put_text_or_nothing(char *str, size_t buf_size, const char *text,
                           size_t len);
// The text of a nonzero number whose significant digits are the N digits
// DIGITS (the first nonzero) and whose first digit has the decimal exponent
// FIRST_EXP, with a leading '-' when NEGATIVE, in FORM; written as
// put_text_or_nothing writes, and its length returned.
size_t put_decimal_number(char *str, size_t buf_size, bool negative,
                          const char *digits, size_t n, long first_exp,
                          real_text_form form);
// The words the decimal printers write for zeros, infinities and NaNs
// ("0", "-0", "0e+0", "+Inf", "-QNaN"...), as put_text_or_nothing writes.
size_t put_nonfinite_or_zero(char *str, size_t buf_size, const real_value *r,
                             real_text_form form);

#endif
