// Rounding a value to a target format, conversion between modes, and the
// dispatch to the codecs that write and read target images.
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/core/decimal.h"
#include "real/src/core/record.h"
#include "real/src/core/short-kernels.h"
#include "real/src/formats/codecs.h"
#include "real/src/formats/ieee-words.h"
#include "real/src/formats/rows.h"
#include "real/src/rounding/one-word.h"
#include "real/src/rounding/rounding.h"
#include "real/src/significand/record-pieces.h"

namespace {

// R = the least positive value of a format without a zero (and without
// subnormals): 2^(emin - 1).
void least_positive_value(const real_format *fmt, real_value *r) {
  get_zero(r, 0);
  r->cl = rvc_normal;
  set_exponent(r, fmt->emin);
  r->sig[SIG_WORD_COUNT - 1] = SIG_TOP_WORD_MSB;
}

void underflow_to_zero(const real_format *fmt, real_value *r) {
  if (!fmt->has_zero)
    least_positive_value(fmt, r);
  else
    get_zero(r, fmt->has_signed_zero ? r->sign : 0);
}

// R = the NaN of a format with a single NaN, with the sign its image shows:
// SIGN where the sign bit is free (float8_e4m3fn), set in the FNUZ formats
// (whose NaN is the image of -0), clear without a sign.
void single_nan(const real_format *fmt, real_value *r, int sign) {
  if (fmt->nan_encoding == real_nan_encoding::negative_zero)
    sign = 1;
  get_canonical_qnan(r, fmt->has_sign ? sign : 0);
}

// What FMT makes of a value past its largest finite one or of an infinity,
// by its overflow kind alone.
REAL_NOINLINE void overflow_kind_result(const real_format *fmt, real_value *r) {
  const int sign = r->sign;
  switch (fmt->overflow) {
    case real_overflow::infinity:
      get_inf(r, sign);
      return;
    case real_overflow::nan:
      single_nan(fmt, r, sign);
      return;
    case real_overflow::saturate:
      real_max_finite(r, sign, fmt);
      return;
  }
  real_unreachable();
}

// R, a finite value past the largest finite one, becomes what FMT makes of
// an overflow: under a direction that leads towards zero from it, the
// largest finite value of its sign; otherwise FMT's overflow kind.
template <class Rules>
void past_range(const real_format *fmt, real_value *r, const Rules &k) {
  if (Rules::directed) {
    k.raise(real::status_overflow | real::status_inexact);
    if (k.toward_zero_from(fmt, r->sign)) {
      real_max_finite(r, r->sign, fmt);
      return;
    }
  }
  overflow_kind_result(fmt, r);
}

// Whether the rounded normal value R at FMT's emax lies above the largest
// finite value of a format whose all-ones significand there is the NaN, or
// of a double-double, whose high double overflows past it.
bool above_largest_significand(const real_format *fmt, const real_value *r) {
  real_value largest;
  real_max_finite(&largest, 0, fmt);
  return cmp_significands(r, &largest) > 0;
}

// sig_mask_below and the single bits for every N, so that the hot paths
// load the masks instead of building them.
struct mask_table {
  sig160 below[SIG_TOTAL_BITS + 1];
  sig160 bit[SIG_TOTAL_BITS];
};

constexpr mask_table make_mask_table() {
  mask_table t = {};
  for (unsigned n = 0; n <= static_cast<unsigned>(SIG_TOTAL_BITS); n++)
    t.below[n] = sig_mask_below(n);
  for (unsigned n = 0; n < static_cast<unsigned>(SIG_TOTAL_BITS); n++) {
    const sig160 next = sig_mask_below(n + 1), here = t.below[n];
    t.bit[n] = {next.l0 ^ here.l0, next.l1 ^ here.l1, next.l2 ^ here.l2};
  }
  return t;
}

constexpr mask_table masks = make_mask_table();

// The same for the significand X rounded at bit NP2.
template <class Rules>
inline bool rounds_up_at(const real_format *fmt, const sig160 &x, unsigned np2,
                         int sign, const Rules &k) {
  const bool guard = sig_any_of(x, masks.bit[np2 - 1]);
  const bool lsb = sig_any_of(x, masks.bit[np2]);
  const bool sticky = sig_any_of(x, masks.below[np2 - 1]);
  return rounds_up(fmt, sign, guard, lsb, sticky, k);
}

// A rounding that carried out of bit 159 leaves 0.1000... one binade up
// (real/src/rounding/one-word.h).
template <class Rules>
bool carry_out_of_top(const real_format *fmt, real_value *r, const Rules &k) {
  const int exp = exponent_of(r) + 1;
  if (exp > fmt->emax) {
    past_range(fmt, r, k);
    return false;
  }
  set_exponent(r, exp);
  return true;
}

// Below this precision a rounding carries out of the top bit often (for one
// value in 2^(p-1) rounded up), too often for a branch on it.
constexpr int NARROW_PRECISION = 8;

// The end of round_top_word for a narrow format: TOP is the rounded top word
// with the lost bits cleared and bit 32 set when the rounding carried out of
// bit 159; then only that bit is left, and shifted down it is 0.1000... one
// binade up.  Without a branch on the carry.
template <class Rules>
inline bool carry_narrow(const real_format *fmt, real_value *r, uint64_t top,
                         const Rules &k) {
  const uint64_t carry = top >> 32;
  const int exp = exponent_of(r) + static_cast<int>(carry);
  if (REAL_UNLIKELY(exp > fmt->emax)) {
    past_range(fmt, r, k);
    return false;
  }
  set_exponent(r, exp);
  store_significand(r, 0, 0, top >> carry);
  return true;
}

// The significand bits below its top 32-bit word.
constexpr unsigned BELOW_TOP_WORD = SIG_TOTAL_BITS - 32;

// round_significand for NP2 > BELOW_TOP_WORD, fewer than 32 bits kept (every
// format of at most 32 bits): the guard bit and the kept bits lie in the top
// word and the words below only make the sticky bit, so the rounding is on
// one word, with shifts in place of the 160-bit masks.
template <class Rules>
inline bool round_top_word(const real_format *fmt, real_value *r, unsigned np2,
                           const Rules &k) {
  const sig160 x = load_sig(r);
  const unsigned n = np2 - BELOW_TOP_WORD;  // lost bits of the top word: 1-31
  const uint64_t lost = (uint64_t{1} << n) - 1;
  const uint64_t below = x.l0 | x.l1;
  if (((x.l2 & lost) | below) == 0)
    return true;
  k.raise(real::status_inexact);

  const bool guard = (x.l2 >> (n - 1)) & 1;
  const bool lsb = (x.l2 >> n) & 1;
  const bool sticky = ((x.l2 & (lost >> 1)) | below) != 0;
  uint64_t top =
      (x.l2 & ~lost) +
      (uint64_t{rounds_up(fmt, r->sign, guard, lsb, sticky, k)} << n);
  if (np2 > SIG_TOTAL_BITS - NARROW_PRECISION)
    return carry_narrow(fmt, r, top, k);
  if (top >> 32) {
    // Every bit from NP2 up was set.
    if (!carry_out_of_top(fmt, r, k))
      return false;
    top = SIG_TOP_WORD_MSB;
  }
  store_significand(r, 0, 0, top);
  return true;
}

// round_significand for 64 < NP2 < BELOW_TOP_WORD, 33 to 95 bits kept
// (double, the extended formats, VAX D and G): the guard bit and the last
// kept bit lie in the middle limb and the lowest one only makes the sticky
// bit, so the rounding is on that limb, with shifts in place of the 160-bit
// masks and a carry into the top one.  Out of line, like round_wide.
template <class Rules>
REAL_NOINLINE bool round_middle_limb(const real_format *fmt, real_value *r,
                                     unsigned np2, const Rules &k) {
  const sig160 x = load_sig(r);
  const unsigned n = np2 - 64;  // lost bits of the middle limb: 1-63
  const uint64_t lost = (uint64_t{1} << n) - 1;
  if (((x.l1 & lost) | x.l0) == 0)
    return true;
  k.raise(real::status_inexact);

  const bool guard = (x.l1 >> (n - 1)) & 1;
  const bool lsb = (x.l1 >> n) & 1;
  const bool sticky = ((x.l1 & (lost >> 1)) | x.l0) != 0;
  const uint64_t kept = x.l1 & ~lost;
  const uint64_t mid =
      kept + (uint64_t{rounds_up(fmt, r->sign, guard, lsb, sticky, k)} << n);
  const uint64_t top = x.l2 + (mid < kept);
  if (top >> 32) {
    // Every bit from NP2 up was set.
    if (!carry_out_of_top(fmt, r, k))
      return false;
    store_significand(r, 0, 0, SIG_TOP_WORD_MSB);
    return true;
  }
  store_significand(r, 0, mid, top);
  return true;
}

// round_significand for the other NP2, on all 160 bits; out of line, so
// that the one-word rounding of the formats of at most 32 bits does not save
// the registers this one needs.
template <class Rules>
REAL_NOINLINE bool round_wide(const real_format *fmt, real_value *r,
                              unsigned np2, const Rules &k) {
  sig160 x = load_sig(r);
  const sig160 &lost = masks.below[np2];
  if (!sig_any_of(x, lost))
    return true;
  k.raise(real::status_inexact);

  // The increment is masked rather than branched on, since either way is as
  // likely.
  const uint64_t m =
      0 - static_cast<uint64_t>(rounds_up_at(fmt, x, np2, r->sign, k));
  const sig160 &one = masks.bit[np2];
  x = sig_add(x, {one.l0 & m, one.l1 & m, one.l2 & m});
  if (x.l2 >> 32) {
    // Every bit from NP2 up was set.
    if (!carry_out_of_top(fmt, r, k))
      return false;
    x = {0, 0, SIG_TOP_WORD_MSB};
  }
  store_sig(r, sig_and_not(x, lost));
  return true;
}

// Rounds the significand of R at bit NP2 (1 <= NP2 < 160) as K rounds for
// FMT.  The bits below NP2 are cleared.  A carry out of bit 159 leaves
// 0.1000... one binade higher; when that exponent passes emax, R becomes
// what FMT makes of an overflow (past_range) and the result is false.  The
// exponent is not otherwise checked, so a subnormal in its shifted form
// (exponent emin, top bit clear) rounds here too.
template <class Rules>
REAL_ALWAYS_INLINE bool round_significand(const real_format *fmt, real_value *r,
                                          unsigned np2, const Rules &k) {
  if (np2 > BELOW_TOP_WORD)
    return round_top_word(fmt, r, np2, k);
  if (np2 > 64 && np2 < BELOW_TOP_WORD)
    return round_middle_limb(fmt, r, np2, k);
  return round_wide(fmt, r, np2, k);
}

// Whether the normal value R below FMT's normal range is tiny: before
// rounding always; after rounding unless R, rounded by K to FMT's precision
// with an unbounded exponent, is the smallest normal magnitude.
template <class Rules>
bool tiny_value(const real_format *fmt, const real_value *r, unsigned np2,
                const Rules &k) {
  if (k.tiny_before_rounding() || exponent_of(r) < fmt->emin - 1)
    return true;
  const sig160 x = load_sig(r);
  if (!rounds_up_at(fmt, x, np2, r->sign, k))
    return true;
  const sig160 kept = sig_and_not(x, masks.below[np2]);
  return (sig_add(kept, masks.bit[np2]).l2 >> 32) == 0;
}

// Rounds a normal binary value by the exponent range and the precision.  A
// subnormal result keeps exponent emin with its top bit clear, which is the
// form the encoders expect.
template <class Rules>
inline void round_plain_normal(const real_format *fmt, real_value *r,
                               const Rules &k) {
  const int p2 = fmt->p;
  const int emin2m1 = fmt->emin - 1;
  const int emax2 = fmt->emax;
  const unsigned np2 = SIG_TOTAL_BITS - p2;

  // A value marked as past the record's top (the context API's stand-in for
  // an exact result beyond it) is past real_internal's range too.
  if (exponent_of(r) > emax2 || REAL_UNLIKELY(r->canonical)) {
    past_range(fmt, r, k);
    return;
  }
  if (exponent_of(r) > emin2m1) {
    round_significand(fmt, r, np2, k);
    return;
  }

  // Below the normal range.  A tiny result raises underflow when it is
  // inexact, as under IEEE's default exception handling.
  const bool tiny = Rules::directed && tiny_value(fmt, r, np2, k);
  if (fmt->has_denorm) {
    int diff = fmt->emin - exponent_of(r);
    if (diff > p2) {
      if (!Rules::directed) {
        underflow_to_zero(fmt, r);
        return;
      }
      // Every bit then lies below the guard bit, where the sticky bit alone
      // decides the direction.
      diff = p2 + 1;
    }
    // The sticky bit keeps the shifted-out bits visible to the rounding.
    if (sticky_rshift_significand(r, r, diff))
      r->sig[0] |= 1;
    set_exponent(r, fmt->emin);
    if (tiny && sig_any_of(load_sig(r), masks.below[np2]))
      k.raise(real::status_underflow);
  } else if (exponent_of(r) < emin2m1) {
    // A format without subnormals flushes a tiny result to zero in every
    // direction, as its hardware does.
    k.raise(real::status_underflow | real::status_inexact);
    underflow_to_zero(fmt, r);
    return;
  } else if (tiny) {
    // An exponent of emin - 1 without subnormals survives only if the
    // rounding carries it up to emin.
    k.raise(real::status_underflow);
  }

  if (!round_significand(fmt, r, np2, k))
    return;
  // In a format without -0 (FNUZ, whose -0 image is the NaN) a subnormal
  // that rounds to nothing is a proper +0.
  if (!fmt->has_signed_zero &&
      !sig_any_of(load_sig(r), masks.below[SIG_TOTAL_BITS])) {
    underflow_to_zero(fmt, r);
    return;
  }

  if (exponent_of(r) <= emin2m1) {
    k.raise(real::status_underflow | real::status_inexact);
    underflow_to_zero(fmt, r);
  }
}

// Whether FMT's top binade ends below the all-ones significand for K: where
// the all-ones image is the NaN, and for the directed roundings of the
// context API in a double-double, whose largest pair has the bit after the
// high double's clear (rounding to nearest keeps the module's rounding by
// exponent range and precision alone; the encoder then writes the infinity
// of the high double).
template <class Rules>
bool top_binade_cut_short(const real_format *fmt) {
  return fmt->max_sig_gap != 0 || (Rules::directed && fmt->pnan < fmt->p);
}

// Rounds a normal binary value to FMT: by the exponent range and the
// precision, and then by the rules of the formats that have them (no sign:
// a negative value is the NaN; a top binade cut short: a value rounded above
// the largest finite one is past the range).  Each rule's test reads the
// format first, so the other formats predict it away.
// Whether the negative value R, of magnitude below FMT's least positive
// value 2^(emin - p), rounds to zero by K (its last kept bit a zero).
template <class Rules>
bool negative_rounds_to_zero(const real_format *fmt, const real_value *r,
                             const Rules &k) {
  const int e = exponent_of(r), half = fmt->emin - fmt->p;
  if (e > half)
    return false;
  const bool guard = e == half;
  real_value below = *r;
  clear_significand_bit(&below, SIG_TOTAL_BITS - 1);
  const bool sticky = !guard || cmp_significand_0(&below) != 0;
  return !rounds_up(fmt, 1, guard, false, sticky, k);
}

// A negative normal R into a format without a sign but with a zero (the
// unsigned P3109 formats, whose smallest value is zero): zero when R rounds
// to zero or the direction leads towards zero from it (toward zero,
// upward), the NaN otherwise.
template <class Rules>
void negative_into_unsigned(const real_format *fmt, real_value *r,
                            const Rules &k) {
  const bool rounds_to_zero = negative_rounds_to_zero(fmt, r, k);
  if (rounds_to_zero || k.toward_zero_from(fmt, 1)) {
    k.raise(rounds_to_zero ? real::status_underflow | real::status_inexact
                           : real::status_inexact);
    get_zero(r, 0);
    return;
  }
  k.raise(real::status_invalid);
  single_nan(fmt, r, 0);
}

// R, a normal value of FMT's normal exponent range, rounded to one bit of
// precision in a format with a zero (the P3109 formats of precision 1,
// whose codes are their exponent fields): the last bit of the code, which
// ties to even and to odd read, is the parity of the field, 1 for 2^emin.
// False, with R untouched, for a value outside the normal range, which the
// plain rounding takes.
template <class Rules>
bool round_one_bit_normal(const real_format *fmt, real_value *r,
                          const Rules &k) {
  const int e = exponent_of(r);
  if (e < fmt->emin || e > fmt->emax)
    return false;
  real_value below = *r;
  clear_significand_bit(&below, SIG_TOTAL_BITS - 1);
  const bool guard = test_significand_bit(r, SIG_TOTAL_BITS - 2);
  clear_significand_bit(&below, SIG_TOTAL_BITS - 2);
  const bool sticky = cmp_significand_0(&below) != 0;
  if (!guard && !sticky)
    return true;
  const bool odd = ((e - fmt->emin + 1) & 1) != 0;
  const bool up = rounds_up(fmt, r->sign, guard, odd, sticky, k);
  k.raise(real::status_inexact);
  clear_significand_below(r, SIG_TOTAL_BITS - 1);
  if (!up)
    return true;
  if (e + 1 > fmt->emax)
    past_range(fmt, r, k);
  else
    set_exponent(r, e + 1);
  return true;
}

template <class Rules>
void round_normal_for_format(const real_format *fmt, real_value *r,
                             const Rules &k) {
  if (REAL_UNLIKELY(!fmt->has_sign) && r->sign) {
    if (fmt->has_zero) {
      negative_into_unsigned(fmt, r, k);
      return;
    }
    k.raise(real::status_invalid);
    single_nan(fmt, r, 0);
    return;
  }
  if (REAL_UNLIKELY(fmt->p == 1) && fmt->has_zero &&
      round_one_bit_normal(fmt, r, k))
    return;
  round_plain_normal(fmt, r, k);
  if (REAL_UNLIKELY(top_binade_cut_short<Rules>(fmt)) && r->cl == rvc_normal &&
      exponent_of(r) == fmt->emax && above_largest_significand(fmt, r))
    past_range(fmt, r, k);
}

// Whether the binary normal value R already is a value of FMT by its
// exponent range and precision: rounding leaves such a value as it is, and a
// value rounded once is one.  In a format with special rules (no sign, a
// top binade cut short) it may still be the NaN: the rounding checks those
// rules itself, and the encoder writes such a value as the NaN.
inline bool already_in_format(const real_format *fmt, const real_value *r) {
  const int e = exponent_of(r);
  if (e < fmt->emin || e > fmt->emax)
    return false;
  return !sig_any_of(load_sig(r), masks.below[SIG_TOTAL_BITS - fmt->p]);
}

template <class Rules>
void round_other_for_format(const real_format *fmt, real_value *r,
                            const Rules &k);

// round_for_format, with the test for binary normal values that need no
// rounding inline in the callers.
template <class Rules>
REAL_ALWAYS_INLINE void round_value(const real_format *fmt, real_value *r,
                                    const Rules &k) {
  if (r->cl == rvc_normal && !r->decimal) {
    if (rounds_on_one_word(fmt)) {
      if (REAL_LIKELY(round_one_word(fmt, r, r, k)))
        return;
      round_normal_for_format(fmt, r, k);
      return;
    }
    if (!already_in_format(fmt, r) || rounds_by_special_rules(fmt) ||
        top_binade_cut_short<Rules>(fmt))
      round_normal_for_format(fmt, r, k);
    return;
  }
  round_other_for_format(fmt, r, k);
}

// Decimal values, zeros, infinities and NaNs.
template <class Rules>
void round_other_for_format(const real_format *fmt, real_value *r,
                            const Rules &k) {
  if (r->decimal) {
    if (fmt->b == 10) {
      decimal_round_for_format(fmt, r);
      return;
    }
    decimal_real_convert(r, DFmode, r);
  }

  switch (r->cl) {
    case rvc_zero:
      // Without a zero the nearest value is the least one: inexact.  A -0
      // that becomes +0 keeps its value.
      if (!fmt->has_zero) {
        k.raise(real::status_inexact);
        least_positive_value(fmt, r);
      } else if (!fmt->has_signed_zero)
        r->sign = 0;
      return;

    case rvc_inf:
      // An infinity has no image in a format without infinities: invalid
      // under a direction, whatever the format writes for it.
      if (r->sign && !fmt->has_sign) {
        k.raise(real::status_invalid);
        single_nan(fmt, r, 0);
      } else if (!fmt->has_inf) {
        k.raise(real::status_invalid);
        overflow_kind_result(fmt, r);
      }
      return;

    case rvc_nan:
      // Converting a signalling NaN is invalid and gives it quiet.
      if (Rules::directed && r->signalling) {
        k.raise(real::status_invalid);
        r->signalling = 0;
      }
      if (!fmt->has_nans && fmt->overflow == real_overflow::saturate) {
        k.raise(real::status_invalid);
        real_max_finite(r, r->sign, fmt);
      } else if (fmt->has_nans &&
                 fmt->nan_encoding != real_nan_encoding::ieee) {
        single_nan(fmt, r, r->sign);
      } else {
        // The payload keeps the format's precision; the flags decide the
        // quiet bit when the image is written.
        clear_significand_below(r, SIG_TOTAL_BITS - fmt->p);
      }
      return;

    case rvc_normal:
      round_normal_for_format(fmt, r, k);
      return;

    default:
      real_unreachable();
  }
}

// R, a normal binary value, rounded to an integer by K.
template <class Rules>
void round_integral(real_value *r, const Rules &k) {
  const int e = exponent_of(r);
  if (e >= SIG_TOTAL_BITS)
    return;
  if (e > 0) {
    round_significand(&real_internal_format, r, SIG_TOTAL_BITS - e, k);
    return;
  }
  // |R| < 1: the guard bit is the top bit when |R| >= 1/2, and every other
  // bit is sticky.
  const bool guard = e == 0;
  const bool sticky = e < 0 || sig_any_of(load_sig(r), masks.below[159]);
  k.raise(real::status_inexact);
  if (k.increment(&real_internal_format, r->sign, guard, false, sticky))
    store_normal(r, r->sign, 1, {0, 0, SIG_TOP_WORD_MSB});
  else
    get_zero(r, r->sign);
}

}  // namespace

void round_for_format(const real_format *fmt, real_value *r) {
  round_value(fmt, r, nearest_rules{});
}

void round_for_image(const real_format *fmt, real_value *r) {
  if (!(r->cl == rvc_normal && !r->decimal && already_in_format(fmt, r)))
    round_value(fmt, r, nearest_rules{});
}

REAL_FLATTEN void round_for_format_directed(const real_format *fmt,
                                            real_value *r, round_control *ctl) {
  const directed_rules k{ctl->direction, ctl->tininess};
  round_value(fmt, r, k);
  ctl->flags |= k.flags;
}

void round_to_integral_directed(real_value *r, round_control *ctl) {
  const directed_rules k{ctl->direction, ctl->tininess};
  round_integral(r, k);
  ctl->flags |= k.flags;
}

namespace {

// R = A, a value that converts_on_one_word takes but the one-word rounding
// did not, rounded to FMT by K and normalized: past the normal range (an
// overflow, or a tiny value, which may leave a subnormal in its shifted
// form), or a rounding the one-word path leaves to the general one.
template <class Rules>
inline void convert_normal(real_value *r, const real_format *fmt,
                           const real_value *a, const Rules &k) {
  if (r != a)
    copy_record(r, a);
  round_normal_for_format(fmt, r, k);
  if (r->cl == rvc_normal &&
      (r->sig[SIG_WORD_COUNT - 1] & SIG_TOP_WORD_MSB) == 0)
    normalize(r);
}

// R = A rounded to FMT by K and normalized: real_convert_fmt's body, inline
// in real_convert.
template <class Rules>
REAL_ALWAYS_INLINE void convert_to(real_value *r, const real_format *fmt,
                                   const real_value *a, const Rules &k) {
  // A binary normal value, normalized, of a binary format's normal range:
  // read, rounded and written once.
  if (converts_on_one_word(fmt, a)) {
    if (REAL_LIKELY(round_one_word(fmt, r, a, k)))
      return;
    convert_normal(r, fmt, a, k);
    return;
  }
  if (r != a)
    copy_record(r, a);
  if (a->decimal || fmt->b == 10)
    decimal_real_convert_fmt(r, fmt, a);

  round_value(fmt, r, k);

  // Undo the subnormal shift: values held by the module stay normalized
  // (one whose top bit is set already is).
  if (r->cl == rvc_normal && !r->decimal &&
      (r->sig[SIG_WORD_COUNT - 1] & SIG_TOP_WORD_MSB) == 0)
    normalize(r);
}

// real_convert_fmt, every case.
REAL_NOINLINE void convert_nearest(real_value *r, const real_format *fmt,
                                   const real_value *a) {
  convert_to(r, fmt, a, nearest_rules{});
}

// convert_normal to nearest, for the values past the one-word rounding that
// converts_past_range leaves: out of line.
REAL_NOINLINE void convert_normal_nearest(real_value *r, const real_format *fmt,
                                          const real_value *a) {
  convert_normal(r, fmt, a, nearest_rules{});
}

// Writes into R what the rounding to nearest makes of A when A lies past the
// top of FMT's range or wholly below its subnormals, and says whether it
// did: FMT's overflow kind or a zero, which needs only A's sign, so that the
// record is not copied first.  FMT's properties come from KNOWN
// (with_known_descriptor): for IEEE double and single this is a test of the
// exponent and one record, an infinity or a zero.
REAL_ALWAYS_INLINE bool converts_past_range(real_value *r,
                                            const real_format *fmt,
                                            const real_format *known,
                                            const real_value *a) {
  const uint32_t header = load_header(a);
  const int e = exponent_of(a);
  if (e > known->emax) {
    if (known->overflow == real_overflow::infinity) {
      store_record(r, record_header(rvc_inf, header_sign(header), 0), 0, 0, 0);
    } else {
      store_header(r, header);
      overflow_kind_result(fmt, r);
    }
    return true;
  }
  if (!known->has_denorm || known->emin - e <= known->p)
    return false;
  if (known->has_zero) {
    store_record(
        r,
        record_header(rvc_zero, known->has_signed_zero && header_sign(header),
                      0),
        0, 0, 0);
  } else {
    store_header(r, header);
    underflow_to_zero(fmt, r);
  }
  return true;
}

// real_convert_fmt, with the one-word rounding of a value in the range
// inline and the rest out of line, so that the common case saves no
// registers; a value the one-word rounding declines goes straight to the
// rounding of normal values, unless it lies past the range.  FMT's
// properties are read from KNOWN (with_known_descriptor).
REAL_ALWAYS_INLINE void convert_nearest_known(real_value *r,
                                              const real_format *fmt,
                                              const real_format *known,
                                              const real_value *a) {
  if (REAL_UNLIKELY(!converts_on_one_word(known, a)))
    return convert_nearest(r, fmt, a);
  if (REAL_LIKELY(round_one_word_by_carry(known, r, a, nearest_rules{})))
    return;
  if (converts_past_range(r, fmt, known, a))
    return;
  convert_normal_nearest(r, fmt, a);
}

// The descriptor bound to MODE when it is a binary or decimal float mode,
// and otherwise null: the functions that look their mode up on every call
// take every other mode (an accelerator mode, or one without a descriptor,
// which stops the program) out of line, so that the common path calls
// nothing and sets up no frame.
inline const real_format *float_mode_format(machine_mode mode) {
  const unsigned i = static_cast<unsigned>(mode - MIN_MODE_FLOAT);
  return i < NUM_FLOAT_FORMAT_MODES ? real_format_for_mode[i] : nullptr;
}

// F (FMT, KNOWN) for FMT, the descriptor bound to MODE, and KNOWN as
// with_known_descriptor gives it; UNBOUND () for a mode with none.  DFmode
// bound to IEEE double, as nearly every host binds it, is tested first, on
// its one entry of the table.
template <class F, class G>
REAL_ALWAYS_INLINE decltype(auto) with_mode_descriptor(machine_mode mode, F f,
                                                       G unbound) {
  if (mode == DFmode &&
      real_format_for_mode[DFmode - MIN_MODE_FLOAT] == &ieee_double_format)
    return f(&ieee_double_format, &ieee_double_row);
  const real_format *fmt = float_mode_format(mode);
  if (REAL_UNLIKELY(fmt == nullptr))
    return unbound();
  return with_known_descriptor(
      fmt, [&](const real_format *known)
               REAL_LAMBDA_INLINE { return f(fmt, known); });
}

REAL_NOINLINE void convert_by_mode(real_value *r, machine_mode mode,
                                   const real_value *a) {
  convert_nearest(r, required_mode_format(mode, "real_convert"), a);
}

}  // namespace

void real_convert(real_value *r, machine_mode mode, const real_value *a) {
  with_mode_descriptor(
      mode,
      [&](const real_format *fmt, const real_format *known)
          REAL_LAMBDA_INLINE { convert_nearest_known(r, fmt, known, a); },
      [&] { convert_by_mode(r, mode, a); });
}

void real_convert_fmt(real_value *r, const real_format *fmt,
                      const real_value *a) {
  with_known_descriptor(fmt, [&](const real_format *known) REAL_LAMBDA_INLINE {
    convert_nearest_known(r, fmt, known, a);
  });
}

namespace {

// convert_rounded by K's rules, every case.
template <class Rules>
REAL_NOINLINE REAL_FLATTEN real::status convert_rounded_by(
    real_value *r, const real_format *fmt, const real_value *a,
    real::rounding direction, real::tininess tininess) {
  const Rules k{direction, tininess};
  convert_to(r, fmt, a, k);
  return k.flags;
}

// convert_rounded_by, with the one-word rounding of a value in the range
// inline: the rules and the flags stay in registers, since nothing on that
// path takes their address.  The rest (a value past the range, a rounding
// that carries out of the top bit, every other value) goes out of line and
// starts again from A: the refusal left R untouched.
template <class Rules>
REAL_ALWAYS_INLINE real::status convert_rounded_with(real_value *r,
                                                     const real_format *fmt,
                                                     const real_value *a,
                                                     real::rounding direction,
                                                     real::tininess tininess) {
  const Rules k{direction, tininess};
  if (REAL_LIKELY(converts_on_one_word(fmt, a) &&
                  round_one_word<Rules, false>(fmt, r, a, k)))
    return k.flags;
  return convert_rounded_by<Rules>(r, fmt, a, direction, tininess);
}

}  // namespace

REAL_FLATTEN real::status convert_rounded(real_value *r, const real_format *fmt,
                                          const real_value *a,
                                          real::rounding direction,
                                          real::tininess tininess) {
  if (direction == real::rounding::ties_to_even)
    return convert_rounded_with<even_rules>(r, fmt, a, direction, tininess);
  return convert_rounded_with<directed_rules>(r, fmt, a, direction, tininess);
}

void convert_directed(real_value *r, const real_format *fmt,
                      const real_value *a, round_control *ctl) {
  ctl->flags |= convert_rounded(r, fmt, a, ctl->direction, ctl->tininess);
}

REAL_FLATTEN bool multiply_rounded(real_value *r, real::status *flags,
                                   const real_format *fmt, const real_value *a,
                                   const real_value *b,
                                   real::rounding direction,
                                   real::tininess tininess) {
  if (!multiplies_on_one_word(fmt, a, b))
    return false;
  if (direction == real::rounding::ties_to_even) {
    const even_rules k{direction, tininess};
    if (!multiply_rounded_by(r, fmt, a, b, k))
      return false;
    *flags = k.flags;
    return true;
  }
  const directed_rules k{direction, tininess};
  if (!multiply_rounded_by(r, fmt, a, b, k))
    return false;
  *flags = k.flags;
  return true;
}

REAL_FLATTEN bool add_rounded(real_value *r, real::status *flags,
                              const real_format *fmt, const real_value *a,
                              const real_value *b, bool subtract,
                              real::rounding direction,
                              real::tininess tininess) {
  if (!adds_on_one_word(fmt, a, b))
    return false;
  if (direction == real::rounding::ties_to_even) {
    const even_rules k{direction, tininess};
    if (!add_rounded_by(r, fmt, a, b, subtract, k))
      return false;
    *flags = k.flags;
    return true;
  }
  const directed_rules k{direction, tininess};
  if (!add_rounded_by(r, fmt, a, b, subtract, k))
    return false;
  *flags = k.flags;
  return true;
}

void real_convert_saturating(real_value *r, const real_format *fmt,
                             const real_value *a) {
  const int sign = a->sign;
  const real_value_class cl = static_cast<real_value_class>(a->cl);
  convert_to(r, fmt, a, nearest_rules{});
  // A NaN, and a negative value in a format without a sign, keep what the
  // rounding gave; an overflow or an infinity becomes the largest value.
  if (cl == rvc_nan || (sign && !fmt->has_sign) || cl == rvc_zero)
    return;
  if (cl == rvc_inf || r->cl == rvc_inf || r->cl == rvc_nan)
    real_max_finite(r, sign, fmt);
}

real_value real_value_truncate(machine_mode mode, real_value a) {
  real_value r;
  real_convert(&r, mode, &a);
  return r;
}

bool exact_real_truncate(machine_mode mode, const real_value *a) {
  const real_format *fmt = required_mode_format(mode, __func__);

  // Values in or below the subnormal range are refused outright.
  if (exponent_of(a) <= fmt->emin - 1)
    return false;

  real_value t;
  real_convert(&t, mode, a);
  return real_identical(&t, a);
}

namespace {

// real_to_target_fmt for a value that the rounding may change, or a null
// BUF: out of line, so that the values written as they are do not pay for
// its set-up.
REAL_NOINLINE long round_to_target(long *buf, const real_value *r_orig,
                                   const real_format *fmt) {
  // Room for the longest image, so a null buffer is safe for every format.
  long local[REAL_MAX_IMAGE_WORDS];
  if (buf == nullptr)
    buf = local;

  real_value r;
  copy_record(&r, r_orig);
  round_value(fmt, &r, nearest_rules{});
  fmt->encode(fmt, buf, &r);
  return buf[0];
}

// real_to_target_fmt for every value but the normal values that an IEEE word
// codec writes inline: out of line, so that those save no registers.
REAL_NOINLINE long write_target(long *buf, const real_value *r_orig,
                                const real_format *fmt) {
  // A value already rounded to the format is written as it is, uncopied;
  // so are a zero and an infinity of a format that has them with their
  // sign, which the rounding leaves as they are (round_other_for_format).
  if (REAL_LIKELY(buf != nullptr) && !r_orig->decimal &&
      (r_orig->cl == rvc_normal
           ? already_in_format(fmt, r_orig)
           : (r_orig->cl == rvc_zero && fmt->has_zero &&
              fmt->has_signed_zero) ||
                 (r_orig->cl == rvc_inf && fmt->has_inf && fmt->has_sign))) {
    fmt->encode(fmt, buf, r_orig);
    return buf[0];
  }
  return round_to_target(buf, r_orig, fmt);
}

// real_to_target_fmt's body, inline in both image writers, with FMT's
// properties read from KNOWN (with_known_descriptor).
REAL_ALWAYS_INLINE long to_target_known(long *buf, const real_value *r,
                                        const real_format *fmt,
                                        const real_format *known) {
  if (REAL_LIKELY(buf != nullptr) && encode_ieee_word_image(known, buf, r))
    return buf[0];
  return write_target(buf, r, fmt);
}

// real_from_target_fmt's body, inline in both image readers, likewise.
REAL_ALWAYS_INLINE void from_target_known(real_value *r, const long *buf,
                                          const real_format *fmt,
                                          const real_format *known) {
  if (!decode_ieee_word_image(known, r, buf))
    fmt->decode(fmt, r, buf);
}

}  // namespace

// The descriptor functions read FMT's properties from FMT itself: testing
// for the known descriptors first would cost every other format (quad's
// images among them) more than it saves IEEE double and single.
long real_to_target_fmt(long *buf, const real_value *r_orig,
                        const real_format *fmt) {
  return to_target_known(buf, r_orig, fmt, fmt);
}

namespace {

REAL_NOINLINE long to_target_by_mode(long *buf, const real_value *r,
                                     machine_mode mode) {
  return write_target(buf, r, required_mode_format(mode, "real_to_target"));
}

REAL_NOINLINE void from_target_by_mode(real_value *r, const long *buf,
                                       machine_mode mode) {
  const real_format *fmt = required_mode_format(mode, "real_from_target");
  fmt->decode(fmt, r, buf);
}

}  // namespace

long real_to_target(long *buf, const real_value *r, machine_mode mode) {
  return with_mode_descriptor(
      mode,
      [&](const real_format *fmt, const real_format *known)
          REAL_LAMBDA_INLINE { return to_target_known(buf, r, fmt, known); },
      [&] { return to_target_by_mode(buf, r, mode); });
}

void real_from_target_fmt(real_value *r, const long *buf,
                          const real_format *fmt) {
  from_target_known(r, buf, fmt, fmt);
}

void real_from_target(real_value *r, const long *buf, machine_mode mode) {
  with_mode_descriptor(
      mode,
      [&](const real_format *fmt, const real_format *known)
          REAL_LAMBDA_INLINE { from_target_known(r, buf, fmt, known); },
      [&] { from_target_by_mode(r, buf, mode); });
}

int significand_size(machine_mode mode) {
  const real_format *fmt = real_mode_format(mode);
  if (fmt == nullptr)
    return 0;

  if (fmt->b == 10) {
    // log2(10) to eight digits: enough to give the binary width of every
    // decimal precision used.
    const double log2_10 = 3.3219281;
    return static_cast<int>(fmt->p * log2_10);
  }
  return fmt->p;
}
