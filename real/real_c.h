/* The C interface of real's context API (real/api.h): IEEE 754 arithmetic
   in the five rounding directions with the five exception flags, for every
   format of the catalogue, by name.  What a C compiler embeds.

   A context is opaque and owned by the caller: it holds the rounding
   direction, the tininess rule and the flags raised so far; nothing is
   global, so threads fold at once, each with its own context.  Values are
   passed by value (a small opaque record).  Formats are descriptors found
   by name ("ieee_double", "bfloat16", "decimal_double"...).  Each
   operation rounds once to its format in the context's direction and ORs
   the REAL_C_ flags it raises into the context; the semantics are those of
   real/api.h, which states them in full. */
#ifndef REAL_REAL_C_H
#define REAL_REAL_C_H

#include <stddef.h>
#include <stdint.h>

#include "real/export.h"

REAL_EXPORT_BEGIN

#ifdef __cplusplus
extern "C" {
#endif

typedef struct real_c_context real_c_context;
typedef struct real_c_format real_c_format;

/* A value: the module's 24-byte record, opaque. */
typedef struct real_c_value {
  uint32_t opaque[6];
} real_c_value;

/* Rounding directions. */
enum real_c_rounding {
  REAL_C_TIES_TO_EVEN = 0,
  REAL_C_TIES_TO_AWAY = 1,
  REAL_C_TOWARD_ZERO = 2,
  REAL_C_UPWARD = 3,
  REAL_C_DOWNWARD = 4
};

/* Tininess rules for the underflow flag. */
enum real_c_tininess {
  REAL_C_TININESS_AFTER_ROUNDING = 0,
  REAL_C_TININESS_BEFORE_ROUNDING = 1
};

/* The status flags, as bits of a mask. */
#define REAL_C_INVALID 1u
#define REAL_C_DIVISION_BY_ZERO 2u
#define REAL_C_OVERFLOW 4u
#define REAL_C_UNDERFLOW 8u
#define REAL_C_INEXACT 16u

/* A new context: ties to even, tininess after rounding, no flags.  Null
   when memory runs out.  Free it with real_c_context_free (null is
   ignored). */
real_c_context *real_c_context_new(void);
void real_c_context_free(real_c_context *ctx);

/* The direction and the tininess rule; the setters return 0, or -1 (with
   nothing changed) for a value outside the enumeration. */
int real_c_set_rounding(real_c_context *ctx, int rounding);
int real_c_get_rounding(const real_c_context *ctx);
int real_c_set_tininess(real_c_context *ctx, int tininess);

/* The encoding of decimal images: binary integer decimal or densely packed
   decimal.  A new context takes the process's (real/real.h's
   global_options); the setter returns 0, or -1 (nothing changed) for a
   value outside the enumeration.  Images here are numbers, most
   significant word first, so the word order of real/api.h's context does
   not show in them. */
enum real_c_decimal_encoding { REAL_C_DECIMAL_BID = 0, REAL_C_DECIMAL_DPD = 1 };
int real_c_set_decimal_encoding(real_c_context *ctx, int encoding);
int real_c_get_decimal_encoding(const real_c_context *ctx);

/* The flags raised since they were last cleared; clearing takes a mask. */
unsigned real_c_get_flags(const real_c_context *ctx);
void real_c_clear_flags(real_c_context *ctx, unsigned mask);

/* The format named NAME, or null; its name; the width of its value's image
   in bits and the number of 32-bit words its image takes (real_c_to_image). */
const real_c_format *real_c_format_by_name(const char *name);
const char *real_c_format_name(const real_c_format *fmt);
int real_c_format_image_bits(const real_c_format *fmt);
int real_c_format_image_words(const real_c_format *fmt);

/* A + B, A - B, A * B, A / B and X rounded to FMT. */
real_c_value real_c_add(real_c_context *ctx, const real_c_format *fmt,
                        real_c_value a, real_c_value b);
real_c_value real_c_subtract(real_c_context *ctx, const real_c_format *fmt,
                             real_c_value a, real_c_value b);
real_c_value real_c_multiply(real_c_context *ctx, const real_c_format *fmt,
                             real_c_value a, real_c_value b);
real_c_value real_c_divide(real_c_context *ctx, const real_c_format *fmt,
                           real_c_value a, real_c_value b);
real_c_value real_c_convert(real_c_context *ctx, const real_c_format *fmt,
                            real_c_value x);

/* Decimal or hexadecimal text, or a special word, rounded to FMT into
   *OUT: 0, or -1 for text that is no number (*OUT and the flags
   unchanged). */
int real_c_from_text(real_c_context *ctx, const real_c_format *fmt,
                     const char *text, real_c_value *out);
/* The shortest decimal text that reads back to X's image in FMT, written
   as snprintf writes (at most SIZE bytes with the terminator); returns the
   length of the whole text. */
size_t real_c_to_text(const real_c_format *fmt, real_c_value x, char *buf,
                      size_t size);

/* Integers in and out; the conversions out round in the context's
   direction and give INT64_MIN or UINT64_MAX with REAL_C_INVALID for a
   NaN, an infinity or a value out of range. */
real_c_value real_c_from_int64(real_c_context *ctx, const real_c_format *fmt,
                               int64_t n);
real_c_value real_c_from_uint64(real_c_context *ctx, const real_c_format *fmt,
                                uint64_t n);
int64_t real_c_to_int64(real_c_context *ctx, real_c_value x);
uint64_t real_c_to_uint64(real_c_context *ctx, real_c_value x);

/* X rounded to an integral value in the context's direction; the exact
   variant raises REAL_C_INEXACT when that changed the value. */
real_c_value real_c_round_to_integral(real_c_context *ctx,
                                      const real_c_format *fmt, real_c_value x);
real_c_value real_c_round_to_integral_exact(real_c_context *ctx,
                                            const real_c_format *fmt,
                                            real_c_value x);

/* The image of X in FMT as one number, most significant 32-bit word first
   in WORDS[0] to WORDS[real_c_format_image_words (FMT) - 1], the image's
   real_c_format_image_bits (FMT) bits in its low bits: (bits + 31) / 32
   words, except where the layout is wider than the value
   (ieee_extended_intel_128: 80 bits in four words, the first zero), X first
   rounded to FMT in the context's direction, a decimal image in the context's
   encoding; and the value of such an image, in the context's encoding
   (real_c_from_image: in the process's).  Six words of real_internal that
   are no record the library makes give a quiet NaN, with REAL_C_INVALID in
   the context for real_c_from_image_in; no later operation aborts on
   them. */
void real_c_to_image(real_c_context *ctx, const real_c_format *fmt,
                     real_c_value x, uint32_t words[6]);
real_c_value real_c_from_image_in(real_c_context *ctx, const real_c_format *fmt,
                                  const uint32_t words[6]);
real_c_value real_c_from_image(const real_c_format *fmt,
                               const uint32_t words[6]);

/* The other IEEE operations, rounded once to FMT in the context's
   direction, with the flags of real/api.h: fused multiply-add (0 * Inf is
   invalid whatever C is, a quiet NaN included), square root, IEEE's
   remainder and C's fmod (exact), X * b^N (b the radix), the exponent of
   X's leading digit (division by zero for zeros); the neighbours (nextafter
   as C's: overflow or underflow, with inexact, when it steps to an
   infinity or to a subnormal or a zero); the extrema, never rounded
   (minimum and maximum give a NaN for a NaN operand, the _number ones and
   fmin/fmax the number beside a quiet NaN, fmin/fmax a quiet NaN for a
   signalling one).  quantize and same_quantum are for decimal formats
   (X with Y's exponent; whether X and Y have the same exponent, no flag);
   a binary format gives a quiet NaN with REAL_C_INVALID and 0. */
real_c_value real_c_fma(real_c_context *ctx, const real_c_format *fmt,
                        real_c_value a, real_c_value b, real_c_value c);
real_c_value real_c_sqrt(real_c_context *ctx, const real_c_format *fmt,
                         real_c_value x);
real_c_value real_c_remainder(real_c_context *ctx, const real_c_format *fmt,
                              real_c_value x, real_c_value y);
real_c_value real_c_fmod(real_c_context *ctx, const real_c_format *fmt,
                         real_c_value x, real_c_value y);
real_c_value real_c_scalbn(real_c_context *ctx, const real_c_format *fmt,
                           real_c_value x, long n);
real_c_value real_c_logb(real_c_context *ctx, const real_c_format *fmt,
                         real_c_value x);
real_c_value real_c_nextup(real_c_context *ctx, const real_c_format *fmt,
                           real_c_value x);
real_c_value real_c_nextdown(real_c_context *ctx, const real_c_format *fmt,
                             real_c_value x);
real_c_value real_c_nextafter(real_c_context *ctx, const real_c_format *fmt,
                              real_c_value x, real_c_value y);
real_c_value real_c_minimum(real_c_context *ctx, const real_c_format *fmt,
                            real_c_value a, real_c_value b);
real_c_value real_c_maximum(real_c_context *ctx, const real_c_format *fmt,
                            real_c_value a, real_c_value b);
real_c_value real_c_minimum_number(real_c_context *ctx,
                                   const real_c_format *fmt, real_c_value a,
                                   real_c_value b);
real_c_value real_c_maximum_number(real_c_context *ctx,
                                   const real_c_format *fmt, real_c_value a,
                                   real_c_value b);
real_c_value real_c_fmin(real_c_context *ctx, const real_c_format *fmt,
                         real_c_value a, real_c_value b);
real_c_value real_c_fmax(real_c_context *ctx, const real_c_format *fmt,
                         real_c_value a, real_c_value b);
real_c_value real_c_quantize(real_c_context *ctx, const real_c_format *fmt,
                             real_c_value x, real_c_value y);
int real_c_same_quantum(const real_c_format *fmt, real_c_value x,
                        real_c_value y);

/* The math functions of real/math.h by their C names ("exp", "atan2",
   "pown"...): *OUT = FUNCTION (X), FUNCTION (X, Y) (atan2 and atan2pi take
   Y, X in C's order as their X and Y here) or FUNCTION (X, N), by the
   function's operands (the others are ignored), correctly rounded once to
   FMT in the context's direction with the flags of real/math.h.  Returns
   0, or -1 for a name that is no function (nothing written or raised). */
int real_c_math(real_c_context *ctx, const real_c_format *fmt,
                const char *function, real_c_value x, real_c_value y,
                long long n, real_c_value *out);

/* A against B: -1, 0 or 1, or 2 when unordered (a NaN operand).  The
   quiet comparison raises REAL_C_INVALID only for a signalling NaN, the
   signalling one (C's <, <=, >, >=) for any NaN. */
int real_c_compare_quiet(real_c_context *ctx, real_c_value a, real_c_value b);
int real_c_compare_signalling(real_c_context *ctx, real_c_value a,
                              real_c_value b);

/* Bulk conversion (real/bulk.h): the N images of SRC at IN converted into
   images of DST at OUT, each rounded once in the context's direction as
   real_c_convert rounds one value.  Elements are images as unsigned numbers
   in host byte order, real_c_image_element_bytes (FMT) bytes each (1, 2, 4
   or 8; a wider image is its 32-bit words, most significant first).  The
   flags raised are ORed into the context and returned; FIRST, when not
   null, gets for each flag (REAL_C_INVALID first, REAL_C_INEXACT last) the
   index of the first element that raised it, or SIZE_MAX.  The parallel
   form splits the work over THREADS threads (0: every processor) with the
   same result. */
size_t real_c_image_element_bytes(const real_c_format *fmt);
unsigned real_c_convert_images(real_c_context *ctx, const real_c_format *src,
                               const void *in, const real_c_format *dst,
                               void *out, size_t n, size_t first[5]);
unsigned real_c_convert_images_parallel(real_c_context *ctx,
                                        const real_c_format *src,
                                        const void *in,
                                        const real_c_format *dst, void *out,
                                        size_t n, unsigned threads,
                                        size_t first[5]);

/* Class tests. */
int real_c_is_nan(real_c_value x);
int real_c_is_inf(real_c_value x);
int real_c_is_zero(real_c_value x);
int real_c_is_negative(real_c_value x);

#ifdef __cplusplus
}
#endif

REAL_EXPORT_END

#endif
