// The context API of real: IEEE 754 arithmetic in the five rounding
// directions with the five exception flags, for every binary format of the
// catalogue.
//
// State lives in a real::context that every operation takes explicitly:
// the rounding direction, the tininess rule, the flags raised so far and
// the format each floating mode binds to.  Nothing of it is global, so two
// threads fold for two targets at once, each with its own context (one
// context must not be shared by threads without a lock).  The functions of
// real/real.h keep their behaviour and their process-wide settings; this
// API neither reads nor writes those settings (a context copies the image
// layout of global_options when it is made, and keeps its own from then
// on).
//
// Every operation computes the exact result, rounds it once to the result
// format in the context's direction and ORs the flags it raises into the
// context:
// - invalid: a signalling NaN operand, 0 / 0, Inf / Inf, Inf - Inf, 0 * Inf,
//   an out-of-range or NaN integer conversion, an ordered comparison with a
//   NaN (compare_signalling), an infinity into a format
//   without infinities, a NaN into a format without NaNs, a negative value
//   into a format without a sign.  The result is a quiet NaN (what the
//   format makes of one), the first NaN operand quiet when there is one.
// - division by zero: a finite nonzero value divided by zero (an infinity
//   of the product of the signs).
// - overflow (with inexact): the rounded result lies past the largest
//   finite value.  The result is the largest finite value of its sign when
//   the direction leads towards zero from it (toward zero; upward for a
//   negative result, downward for a positive one), the format's overflow
//   kind otherwise (an infinity; the NaN of float8_e4m3fn, the FNUZ formats
//   and E8M0; the largest finite value in FP6 and FP4).
// - underflow: the result is tiny (by the context's tininess rule) and
//   inexact, as under IEEE's default exception handling; an exact tiny
//   result raises nothing.
// - inexact: the result differs from the exact one.
// spu_single truncates in every direction (its descriptor has
// round_towards_zero, as its hardware rounds).  Formats without subnormals
// (the VAX formats) flush a tiny result to zero in every direction, with
// underflow and inexact, unless it rounds to the smallest normal value at
// full precision.  Double-double rounds as a 106-bit binary format with the
// exponent range of binary64 (the pair's value, not its two roundings).
// An exact zero from operands of opposite signs (x - x, (+0) + (-0)) is +0,
// and -0 when rounding downward.
//
// Decimal formats compute in the decimal module (Intel's library) in the
// context's direction, raising the five flags as the library reports them
// (underflow for an inexact subnormal result, whatever the tininess rule).
#ifndef REAL_API_H
#define REAL_API_H

#include <cstdint>

#include "real/export.h"
#include "real/rounding.h"
#include "real/value.h"

REAL_EXPORT_BEGIN

// The host compiler's machine modes (host/machmode.h), which a context binds
// to formats; the context API needs nothing else of the host binding.
enum machine_mode : int;

namespace real {

// How the 32-bit words of a multi-word image are ordered in its buffer:
// least significant first, or most significant first (the layout the
// word-order option of real/real.h selects; see real_image_to_number).
enum class word_order : unsigned char {
  least_significant_first,
  most_significant_first,
};

// The encoding of decimal images: binary integer decimal (the coefficient
// as a binary integer) or densely packed decimal (three digits a declet).
enum class decimal_encoding : unsigned char { bid, dpd };

// The state of one target's folding.
class context {
 public:
  // Ties to even, tininess after rounding, no flags raised, and the format
  // bindings of the modes and the image layout as the process has them now
  // (real_mode_format, real_global_image_layout).
  context();

  real::rounding rounding() const { return direction_; }
  void set_rounding(real::rounding d) { direction_ = d; }
  real::tininess tininess() const { return tininess_; }
  void set_tininess(real::tininess t) { tininess_ = t; }

  // The layout of the images to_image writes and from_image reads.
  real::word_order word_order() const { return word_order_; }
  void set_word_order(real::word_order o) { word_order_ = o; }
  real::decimal_encoding decimal_encoding() const { return encoding_; }
  void set_decimal_encoding(real::decimal_encoding e) { encoding_ = e; }

  // The flags raised since the last clear, as status_ bits.
  status flags() const { return flags_; }
  bool test(status s) const { return (flags_ & s) != 0; }
  void raise(status s) { flags_ |= s; }
  void clear(status s = status_all) { flags_ &= ~s; }

  // The format MODE binds to in this context, or null (a mode that is no
  // floating mode, or one bound to nothing).
  const real_format *format(machine_mode mode) const;
  // Binds the floating mode MODE to FMT (null: to nothing) in this context
  // only; false, with nothing changed, when MODE is no floating mode.
  bool bind(machine_mode mode, const real_format *fmt);

 private:
  real::rounding direction_ = rounding::ties_to_even;
  real::tininess tininess_ = tininess::after_rounding;
  status flags_ = 0;
  real::word_order word_order_;
  real::decimal_encoding encoding_;
  // The bindings of the floating modes, from HFmode to TDmode (the mode
  // numbers are fixed; the definition checks the count).
  static constexpr int float_modes = 6;
  const real_format *bindings_[float_modes];
};

// A value: the module's record, by value.  Operations take values of their
// result format (a wider value is read exactly and rounded once).
class value {
 public:
  // +0.
  value();
  explicit value(const real_value &r) : r_(r) {}
  const real_value &record() const { return r_; }

  bool is_nan() const { return r_.cl == rvc_nan; }
  bool is_signalling() const { return r_.cl == rvc_nan && r_.signalling; }
  bool is_inf() const { return r_.cl == rvc_inf; }
  bool is_zero() const { return r_.cl == rvc_zero; }
  bool is_negative() const { return r_.sign != 0; }

 private:
  // The operations write their results in place (real/src/api/operations.cc).
  friend struct value_writer;
  struct unset {};
  explicit value(unset) {}

  real_value r_;
};

// The descriptor named NAME ("ieee_double", "bfloat16"...), or null.
const real_format *format_by_name(const char *name);

// A + B, A - B, A * B and A / B in FMT.
value add(context &ctx, const real_format *fmt, const value &a, const value &b);
value subtract(context &ctx, const real_format *fmt, const value &a,
               const value &b);
value multiply(context &ctx, const real_format *fmt, const value &a,
               const value &b);
value divide(context &ctx, const real_format *fmt, const value &a,
             const value &b);

// X rounded to FMT (a conversion between any two formats).  A signalling
// NaN converts quiet, with invalid.
value convert(context &ctx, const real_format *fmt, const value &x);

// The image of X in FMT (X rounded to FMT in the context's direction
// first) into BUF, REAL_MAX_IMAGE_WORDS elements at most, as
// real_to_target_fmt writes it but in the context's word order and decimal
// encoding; and the value of an image in that layout, exact.  A NaN keeps
// its signalling bit.  Every image of a format of fixed width is a value;
// six words of real_internal are one only when they are a record the module
// makes (real_internal_image_is_well_formed): any other gives the quiet NaN
// with invalid, and never reaches an operation.
void to_image(context &ctx, const real_format *fmt, const value &x, long *buf);
value from_image(context &ctx, const real_format *fmt, const long *buf);
// The value of an image in the layout global_options gives now; an
// ill-formed real_internal image gives the quiet NaN (there is no context to
// raise invalid in).
value from_image(const real_format *fmt, const long *buf);

// Reads TEXT, rounded once to FMT, into *OUT: decimal ("1.5e-3", ".5",
// "12"), C hexadecimal ("0x1.8p-3"), "inf"/"infinity", "nan", "qnan" and
// "snan" in any case, each after an optional sign.  A signalling NaN stays
// signalling (reading raises nothing).  Returns false for any other text,
// with *OUT and the flags unchanged.
bool from_text(context &ctx, const real_format *fmt, const char *text,
               value *out);

// N rounded to FMT.
value from_int64(context &ctx, const real_format *fmt, int64_t n);
value from_uint64(context &ctx, const real_format *fmt, uint64_t n);

// X rounded to an integer in the context's direction (as C's lrint; pass a
// context set to toward_zero for C's casts), inexact when that changed it.
// A NaN, an infinity or a result out of the type's range raises invalid
// and gives INT64_MIN for the signed conversion and UINT64_MAX for the
// unsigned one, as x86's conversions give (no inexact then).
int64_t to_int64(context &ctx, const value &x);
uint64_t to_uint64(context &ctx, const value &x);

// X rounded to an integral value of FMT in the context's direction (IEEE's
// roundToIntegral: never inexact; _exact raises inexact when the value
// changes).  Zeros and infinities give themselves, a value rounded to zero
// keeps its sign, a NaN gives itself quiet (invalid when it signalled).
value round_to_integral(context &ctx, const real_format *fmt, const value &x);
value round_to_integral_exact(context &ctx, const real_format *fmt,
                              const value &x);

// The other IEEE operations, each rounded once to FMT in the context's
// direction, with the flags above.  Binary formats compute on the kernels
// of real/src/ops/ops.h (the exact result at 160 bits, a sticky bit, one
// rounding); decimal formats in the decimal module, its operands first rounded
// to FMT. NaN operands give the first NaN, quiet, with invalid when any operand
// signals, except where an operation says otherwise.
//
// fma: A * B + C with one rounding.  0 * Inf is invalid whatever C is, a
// quiet NaN included (the default NaN then); Inf - Inf is invalid; an exact
// zero sum of opposite signs is +0, -0 when rounding downward.
value fma(context &ctx, const real_format *fmt, const value &a, const value &b,
          const value &c);
// sqrt: -0 for -0, +Inf for +Inf; invalid below zero (-Inf included).
value sqrt(context &ctx, const real_format *fmt, const value &x);
// remainder (IEEE: X - N * Y, N the quotient rounded to nearest, ties to
// even) and fmod (C: N truncated): exact in X's and Y's format, the zero
// result of X's sign; an infinite X or a zero Y is invalid, an infinite Y
// gives X.
value remainder(context &ctx, const real_format *fmt, const value &x,
                const value &y);
value fmod(context &ctx, const real_format *fmt, const value &x,
           const value &y);
// scalbn: X * b^N (b the radix), overflow and underflow as the rounded
// product raises them.
value scalbn(context &ctx, const real_format *fmt, const value &x, long n);
// logb: the exponent of X's leading digit as a value; -Inf with division
// by zero for zeros, +Inf for infinities.
value logb(context &ctx, const real_format *fmt, const value &x);

// nextup and nextdown: the least value of FMT above X and the greatest
// below it (real_nextup), no flag but invalid for a signalling NaN.
// nextafter: C's, the neighbour of X towards Y, Y when they are equal; a
// step from a finite value to an infinity raises overflow and inexact, one
// to a subnormal or a zero underflow and inexact.
value nextup(context &ctx, const real_format *fmt, const value &x);
value nextdown(context &ctx, const real_format *fmt, const value &x);
value nextafter(context &ctx, const real_format *fmt, const value &x,
                const value &y);

// The extrema, never rounded (one operand, or the first NaN quiet): minimum
// and maximum (IEEE 754-2019, a NaN operand gives a NaN), minimum_number
// and maximum_number (a NaN beside a number gives the number), fmin and
// fmax (C's, as the number operations but a signalling NaN gives a quiet
// NaN).  -0 is below +0; invalid for a signalling operand.
value minimum(context &ctx, const real_format *fmt, const value &a,
              const value &b);
value maximum(context &ctx, const real_format *fmt, const value &a,
              const value &b);
value minimum_number(context &ctx, const real_format *fmt, const value &a,
                     const value &b);
value maximum_number(context &ctx, const real_format *fmt, const value &a,
                     const value &b);
value fmin(context &ctx, const real_format *fmt, const value &a,
           const value &b);
value fmax(context &ctx, const real_format *fmt, const value &a,
           const value &b);

// For a decimal FMT: quantize gives X with Y's exponent, rounded in the
// context's direction (invalid when the coefficient does not fit, or for
// one infinite operand); same_quantum says whether X and Y, rounded to
// FMT, have the same exponent (two NaNs or two infinities do) and raises
// nothing.  A binary FMT gives a quiet NaN with invalid and false.
value quantize(context &ctx, const real_format *fmt, const value &x,
               const value &y);
bool same_quantum(const real_format *fmt, const value &x, const value &y);

// How two values compare.
enum class relation { less, equal, greater, unordered };

// A against B (-0 equals +0; a NaN is unordered with everything).  The
// quiet comparison (== and != in C) raises invalid only for a signalling
// NaN operand; the signalling one (<, <=, >, >= in C) for any NaN operand.
relation compare_quiet(context &ctx, const value &a, const value &b);
relation compare_signalling(context &ctx, const value &a, const value &b);

}  // namespace real

REAL_EXPORT_END

#endif
