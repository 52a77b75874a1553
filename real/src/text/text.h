// Decimal text in and out: the cached powers of ten, the readers and the
// pieces the printers share.  Private to the module.
#ifndef REAL_SRC_TEXT_TEXT_H
#define REAL_SRC_TEXT_TEXT_H

#include <cstddef>
#include <cstdint>

#include "real/real.h"
#include "real/src/base/portability.h"

// Cached decimal constants and exact decimal helpers.

// 10^0 to 10^19: every power of ten that a 64-bit integer holds.
constexpr int POW10_U64_COUNT = 20;
inline constexpr uint64_t POW10_U64[POW10_U64_COUNT] = {1u,
                                                        10u,
                                                        100u,
                                                        1000u,
                                                        10000u,
                                                        100000u,
                                                        1000000u,
                                                        10000000u,
                                                        100000000u,
                                                        1000000000u,
                                                        10000000000u,
                                                        100000000000u,
                                                        1000000000000u,
                                                        10000000000000u,
                                                        100000000000000u,
                                                        1000000000000000u,
                                                        10000000000000000u,
                                                        100000000000000000u,
                                                        1000000000000000000u,
                                                        10000000000000000000u};

// 5^0 to 5^27: every power of five that a 64-bit integer holds.
constexpr int POW5_U64_COUNT = 28;
inline constexpr uint64_t POW5_U64[POW5_U64_COUNT] = {1u,
                                                      5u,
                                                      25u,
                                                      125u,
                                                      625u,
                                                      3125u,
                                                      15625u,
                                                      78125u,
                                                      390625u,
                                                      1953125u,
                                                      9765625u,
                                                      48828125u,
                                                      244140625u,
                                                      1220703125u,
                                                      6103515625u,
                                                      30517578125u,
                                                      152587890625u,
                                                      762939453125u,
                                                      3814697265625u,
                                                      19073486328125u,
                                                      95367431640625u,
                                                      476837158203125u,
                                                      2384185791015625u,
                                                      11920928955078125u,
                                                      59604644775390625u,
                                                      298023223876953125u,
                                                      1490116119384765625u,
                                                      7450580596923828125u};

// Cached decimal constants, filled on first use and kept for the process.
// The record of the digit N, 0 <= N <= 9.
const real_value *real_digit(int n);
// 10^(2^N) at 160 bits, 0 <= N < EXP_FIELD_BITS (exact up to N = 6).
const real_value *ten_to_ptwo(int n);
// 10^-(2^N) at 160 bits, 0 <= N < EXP_FIELD_BITS.
const real_value *ten_to_mptwo(int n);
// *R *= 10^EXP through the cached powers, each step a kernel's truncation.
void times_pten(real_value *r, int exp);
// The text real_image_to_shortest_decimal writes for IMAGE, found by the
// exact search alone, without the 128-bit fast path: for the tests that
// compare the two.
size_t real_image_to_shortest_decimal_exactly(char *str, size_t buf_size,
                                              const long *image,
                                              const real_format *fmt,
                                              real_text_form form);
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
// The reader of the text the integer readers turn away, of the same form
// and ending at END: exact integer arithmetic on a prefix of the digits
// long enough to decide the truncation, whatever the length of the rest.
// Returns false, with *R untouched, for any other text, for text without a
// nonzero digit and for decimal exponents past about +-5000; true with the
// record real_from_decimal_text gives otherwise, bit for bit.  REST, when
// not null, is where the short reader stopped.
bool real_from_decimal_prefix(real_value *r, const char *str, int sign,
                              const char *end,
                              const decimal_text_rest *rest = nullptr);
// The reader for any decimal text, through MPFR: returns 1 when the value
// lies past the exponent range (R is then an infinity), -1 when it lies
// below it or the text has no nonzero digit before what MPFR stops at (R a
// zero), 0 otherwise.
int real_from_decimal_text(real_value *r, const char *str, int sign);
// The same for text the short reader has scanned up to REST: it has a
// nonzero digit, and only the digits from REST.at on are left to look at.
int real_from_long_decimal_text(real_value *r, const char *str, int sign,
                                const decimal_text_rest &rest);
// Reads the unsigned number text STR (decimal, or hexadecimal after "0x";
// nonzero, as real_from_string accepts it) with an exponent of any size:
// R = its value's significand at 160 bits with a sticky bit, as a positive
// normal record of exponent 0, and returns the value's exponent (clamped
// to +-4 * EXP_LIMIT, past which every such value rounds alike).  For the
// text that real_from_string finds out of range.
long real_from_number_text_unbounded(real_value *r, const char *str);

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
