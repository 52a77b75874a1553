// Module-private kernels of real: significand primitives, the arithmetic
// kernels, format rounding, the codecs and the cached powers of ten.  Not part
// of the public interface; the tests reach the kernels through this header.
#ifndef REAL_REAL_INTERNAL_H
#define REAL_REAL_INTERNAL_H

#include "real/real.h"
#include "host/system.h"

// ---------------------------------------------------------------------------
// Special-value constructors: every bit is cleared first.

void get_zero(real_value *r, int sign);
void get_inf(real_value *r, int sign);
void get_canonical_qnan(real_value *r, int sign);
void get_canonical_snan(real_value *r, int sign);

// ---------------------------------------------------------------------------
// Significand primitives.  Only r->sig is written; r may be a or b except in
// div_significands, where r must not be b.

bool sticky_rshift_significand(real_value *r, const real_value *a,
                               unsigned int n);
void rshift_significand(real_value *r, const real_value *a, unsigned int n);
void lshift_significand(real_value *r, const real_value *a, unsigned int n);
void lshift_significand_1(real_value *r, const real_value *a);
bool add_significands(real_value *r, const real_value *a, const real_value *b);
bool sub_significands(real_value *r, const real_value *a, const real_value *b,
                      int carry);
void neg_significand(real_value *r, const real_value *a);
int cmp_significands(const real_value *a, const real_value *b);
int cmp_significand_0(const real_value *a);
void set_significand_bit(real_value *r, unsigned int n);
void clear_significand_bit(real_value *r, unsigned int n);
bool test_significand_bit(const real_value *r, unsigned int n);
void clear_significand_below(real_value *r, unsigned int n);
bool div_significands(real_value *r, const real_value *a, const real_value *b);
void normalize(real_value *r);

// ---------------------------------------------------------------------------
// Arithmetic kernels at 160 bits; each returns whether bits were lost.

bool do_add(real_value *r, const real_value *a, const real_value *b,
            int subtract_p);
bool do_multiply(real_value *r, const real_value *a, const real_value *b);
bool do_divide(real_value *r, const real_value *a, const real_value *b);
void do_fix_trunc(real_value *r, const real_value *a);
// -1, 0 or 1; NAN_RESULT when either operand is a NaN.
int do_compare(const real_value *a, const real_value *b, int nan_result);

// ---------------------------------------------------------------------------
// Rounding to a format.

void round_for_format(const real_format *fmt, real_value *r);

// ---------------------------------------------------------------------------
// Codecs.

#define REAL_DECLARE_CODEC(NAME)                                           \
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

#undef REAL_DECLARE_CODEC

// The canonical three-word form shared by the extended codecs:
// sig_lo, sig_hi, image_hi.
void encode_ieee_extended(const real_format *fmt, long *intermed,
                          const real_value *r);
void decode_ieee_extended(const real_format *fmt, real_value *r,
                          const long *intermed);

// The 32 bits that an image element carries.
inline uint32_t image_word(long w) { return static_cast<uint32_t>(w); }

// ---------------------------------------------------------------------------
// Cached decimal constants and exact decimal helpers.

const real_value *real_digit(int n);
const real_value *ten_to_ptwo(int n);
const real_value *ten_to_mptwo(int n);
void times_pten(real_value *r, int exp);
unsigned long rtd_divmod(real_value *num, real_value *den);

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
