// The rules by which a value is rounded, and the rounding of a binary
// normal value of a format's normal range on its significand's top word:
// shared by the general rounding (real/src/rounding/round.cc) and the context
// API (real/src/api/operations.cc), which rounds its results of the range in
// registers, inline, and goes out of line only for the rest.  Module
// private to the module.
#ifndef REAL_ONE_WORD_ROUNDING_H
#define REAL_ONE_WORD_ROUNDING_H

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/core/record.h"
#include "real/src/core/short-kernels.h"
#include "real/src/significand/record-pieces.h"

// Internal to each file that includes it, as these pieces were when the
// general rounding's file alone had them: the inliner weighs a file's own
// functions more favourably, and the general rounding compiles to the code
// it had.
namespace {

// The two ways the rounding decides.  nearest_rules is the specified
// functions' rounding: ties to even (towards zero in a format that
// truncates) and no flags; it compiles to the code those functions always
// had.  directed_rules rounds in the direction of a round_control and
// raises the IEEE flags into it; directed_rules_in<D> is the same with the
// direction fixed to D when the code is compiled, so that it pays for no
// dispatch (even_rules, for ties to even).  A format with
// round_towards_zero (spu_single) truncates under all of them, since its
// hardware does.
struct nearest_rules {
  static constexpr bool directed = false;
  // Rounds to nearest, ties to even, in every format that does not truncate.
  static constexpr bool ties_to_even = true;
  bool increment(const real_format *fmt, int, bool guard, bool lsb,
                 bool sticky) const {
    return !fmt->round_towards_zero & guard & (lsb | sticky);
  }
  // What rounds a word whose lost bits LOST (a mask of the low 2-63 bits)
  // are to go, with the sticky bit in bit 0: the word plus it, the lost bits
  // then cleared, is the rounded word (see word_addend).  ODD is the last
  // kept bit.
  uint64_t addend(const real_format *fmt, int, uint64_t lost,
                  uint64_t odd) const {
    return fmt->round_towards_zero ? 0 : (lost >> 1) + odd;
  }
  void raise(unsigned) const {}
  bool toward_zero_from(const real_format *, int) const { return false; }
  bool tiny_before_rounding() const { return false; }
};

// The template argument of directed_rules_in whose direction is the one
// requested at run time.
constexpr int any_direction = -1;

template <int Fixed>
struct directed_rules_in {
  static constexpr bool directed = true;
  static constexpr bool ties_to_even =
      Fixed == static_cast<int>(real::rounding::ties_to_even);
  real::rounding requested;
  real::tininess tininess;
  // The flags raised, handed to the caller at the end: in a register while
  // the rounding stays inline.
  mutable real::status flags = 0;

  real::rounding direction(const real_format *fmt) const {
    return fmt->round_towards_zero  ? real::rounding::toward_zero
           : Fixed != any_direction ? static_cast<real::rounding>(Fixed)
                                    : requested;
  }
  // Whether the kept bits go up by one unit: GUARD is the first lost bit,
  // STICKY whether any lost bit below it is set, LSB the last kept bit.
  bool increment(const real_format *fmt, int sign, bool guard, bool lsb,
                 bool sticky) const {
    if (ties_to_even)
      return !fmt->round_towards_zero & guard & (lsb | sticky);
    switch (direction(fmt)) {
      case real::rounding::ties_to_even:
        return guard & (lsb | sticky);
      case real::rounding::ties_to_away:
        return guard;
      case real::rounding::toward_zero:
        return false;
      case real::rounding::upward:
        return (!sign) & (guard | sticky);
      case real::rounding::downward:
        return sign & (guard | sticky);
      case real::rounding::to_odd:
        return (guard | sticky) & !lsb;
      case real::rounding::stochastic_a:
      case real::rounding::stochastic_b:
      case real::rounding::stochastic_c:
        // Decided from the random bits before the value gets here
        // (real::project), which then rounds toward zero or away.
        return false;
    }
    real_unreachable();
  }
  // The addend of nearest_rules::addend in this rounding's direction.  The
  // sign, which decides whether upward and downward go away from zero, is
  // data: it selects by a mask, not by a branch.
  uint64_t addend(const real_format *fmt, int sign, uint64_t lost,
                  uint64_t odd) const {
    const uint64_t negative = -uint64_t{sign != 0};
    switch (direction(fmt)) {
      case real::rounding::ties_to_even:
        return (lost >> 1) + odd;
      case real::rounding::ties_to_away:
        return (lost >> 1) + 1;
      case real::rounding::toward_zero:
        return 0;
      case real::rounding::upward:
        return ~negative & lost;
      case real::rounding::downward:
        return negative & lost;
      case real::rounding::to_odd:
        return odd ? 0 : lost;
      case real::rounding::stochastic_a:
      case real::rounding::stochastic_b:
      case real::rounding::stochastic_c:
        return 0;
    }
    real_unreachable();
  }
  void raise(unsigned f) const { flags |= f; }
  // Whether the direction leads from a value of sign SIGN towards zero, so
  // that an overflow stops at the largest finite value.
  bool toward_zero_from(const real_format *fmt, int sign) const {
    const real::rounding d = direction(fmt);
    return d == real::rounding::toward_zero ||
           (d == real::rounding::upward && sign) ||
           (d == real::rounding::downward && !sign);
  }
  bool tiny_before_rounding() const {
    return tininess == real::tininess::before_rounding;
  }
};

// The rounding in any direction, the same with the direction fixed to D,
// and with it fixed to ties to even (the context's default).
using directed_rules = directed_rules_in<any_direction>;
template <real::rounding D>
using rules_toward = directed_rules_in<static_cast<int>(D)>;
using even_rules = rules_toward<real::rounding::ties_to_even>;

// Whether a significand with these guard, last kept and sticky bits goes up
// by one unit under K for a value of sign SIGN.
template <class Rules>
inline bool rounds_up(const real_format *fmt, int sign, bool guard, bool lsb,
                      bool sticky, const Rules &k) {
  return k.increment(fmt, sign, guard, lsb, sticky);
}

// A rounding that carried out of bit 159 leaves 0.1000... one binade up: the
// exponent of R goes up by one, or R becomes what FMT makes of an overflow
// and the result is false.  The caller stores the significand.  Defined
// with the general rounding (real/src/rounding/round.cc), the only place that
// instantiates it.
template <class Rules>
bool carry_out_of_top(const real_format *fmt, real_value *r, const Rules &k);

// Whether FMT has values that the exponent range and precision alone do not
// decide: no sign (negative values are its NaN), a top binade cut short, or
// one bit of precision (the last bit of a code is then its exponent's, which
// breaks ties).  Such formats take the general rounding's special rules;
// the others never pay for them.
inline bool rounds_by_special_rules(const real_format *fmt) {
  return REAL_UNLIKELY((fmt->max_sig_gap != 0) | !fmt->has_sign |
                       (fmt->p == 1));
}

// The precisions that round_one_word serves: every format whose kept bits,
// guard bit and one more lost bit, which carries the sticky bit, lie in the
// significand's top 64 bits.
constexpr int ONE_WORD_PRECISION = 62;

// WORD, the significand's top 64 bits, with the sticky bit of the bits
// below, BELOW, ORed into its bit 0.  That bit is lost and lies below the
// guard bit in every format of at most ONE_WORD_PRECISION bits, so the
// rounding of the word decides that of the whole significand.
inline uint64_t word_with_sticky(uint64_t word, uint64_t below) {
  return word | (below != 0);
}

// What K adds to WORD (a word_with_sticky), of which the bits of mask LOST
// (the low 2-63) are lost, to round it: each rule's addend carries into the
// kept bits exactly when the value rounds up by one unit.  To nearest, ties
// to even, half an ulp less one, plus the last kept bit: the lost part
// exceeds half an ulp, or equals it with the last kept bit odd, exactly
// when that carries.  Ties away, half an ulp; away from zero, an ulp less
// one, which carries whenever a bit is lost; toward zero, nothing.  A carry
// out of bit 63 means every kept bit was set and the value rounds up.
template <class Rules>
REAL_ALWAYS_INLINE uint64_t word_addend(const real_format *fmt, int sign,
                                        uint64_t word, uint64_t lost,
                                        const Rules &k) {
  // The last kept bit is the one above the lost ones.
  return k.addend(fmt, sign, lost, (word & (lost + 1)) != 0);
}

// R = the binary normal value of header HEADER, sign SIGN, exponent EXP and
// significand X, of a format of at most ONE_WORD_PRECISION bits without
// special rules, rounded by K, when EXP lies in the format's normal range;
// says whether it did, and leaves other exponents (an overflow, a tiny
// value), R and the flags untouched.  STORED says whether R holds the value
// already.  The kept bits and the guard bit lie in the significand's top 64
// bits, and the bits below them only make the sticky bit, so the rounding
// is on that one word with shifts: no masks from the table, no dispatch on
// the precision, and the record written once.  With CARRIES false a
// rounding that carries out of the top bit is refused too (R untouched, the
// result false, K having raised inexact, which the general rounding of the
// value raises too): the caller's general path does it, and the inline
// path keeps K out of memory.
template <class Rules, bool Carries = true>
REAL_ALWAYS_INLINE bool round_one_word_of(const real_format *fmt, real_value *r,
                                          uint32_t header, int exp, int sign,
                                          const sig160 &x, bool stored,
                                          const Rules &k) {
  if (exp < fmt->emin || exp > fmt->emax)
    return false;
  const uint64_t word = word_with_sticky(x.l2 << 32 | x.l1 >> 32,
                                         static_cast<uint32_t>(x.l1) | x.l0);
  const unsigned n = 64 - fmt->p;  // lost bits of the word: 2-63
  const uint64_t lost = (uint64_t{1} << n) - 1;
  if ((word & lost) == 0) {
    // The bits below WORD are clear: the record is WORD's.
    if (!stored)
      store_record(r, header, 0, word << 32, word >> 32);
    return true;
  }
  k.raise(real::status_inexact);

  uint64_t rounded;
  if (REAL_UNLIKELY(real_add_overflow(
          word, word_addend(fmt, sign, word, lost, k), &rounded))) {
    if constexpr (!Carries) {
      return false;
    } else {
      // Every kept bit was set: 0.1000... one binade up.
      store_header(r, header);
      if (!carry_out_of_top(fmt, r, k))
        return true;
      store_significand(r, 0, 0, SIG_TOP_WORD_MSB);
      return true;
    }
  }
  rounded &= ~lost;
  store_record(r, header, 0, rounded << 32, rounded >> 32);
  return true;
}

// round_one_word_of for the value of record A (R may be A).
template <class Rules, bool Carries = true>
REAL_ALWAYS_INLINE bool round_one_word(const real_format *fmt, real_value *r,
                                       const real_value *a, const Rules &k) {
  return round_one_word_of<Rules, Carries>(
      fmt, r, load_header(a), exponent_of(a), a->sign, load_sig(a), r == a, k);
}

// round_one_word of record A with one carry, for the inline paths of
// real_convert and real::convert: the exact value takes no path of its own
// (the carry leaves it as it was), so the function keeps one store and
// saves no registers.  K raises inexact when bits are lost.  Says whether
// it rounded; a value past the range, one that carries out of the top bit
// and a truncating format are refused, R and the flags untouched.
template <class Rules>
REAL_ALWAYS_INLINE bool round_one_word_by_carry(const real_format *fmt,
                                                real_value *r,
                                                const real_value *a,
                                                const Rules &k) {
  const uint32_t header = load_header(a);
  const int exp = exponent_of(a);
  if (exp < fmt->emin || exp > fmt->emax || fmt->round_towards_zero)
    return false;
  const uint64_t mid = load_sig_limb(a, 1);
  const uint64_t word =
      word_with_sticky(uint64_t{a->sig[SIG_WORD_COUNT - 1]} << 32 | mid >> 32,
                       static_cast<uint32_t>(mid) | load_sig_limb(a, 0));
  const uint64_t lost = ~uint64_t{0} >> fmt->p;
  uint64_t rounded;
  if (real_add_overflow(
          word, word_addend(fmt, header_sign(header), word, lost, k), &rounded))
    return false;
  rounded &= ~lost;
  if constexpr (Rules::directed) {
    if ((word & lost) != 0)
      k.raise(real::status_inexact);
  }
  store_record(r, header, 0, rounded << 32, rounded >> 32);
  return true;
}

// Whether round_one_word serves FMT.
inline bool rounds_on_one_word(const real_format *fmt) {
  return fmt->p <= ONE_WORD_PRECISION && !rounds_by_special_rules(fmt);
}

// Whether A is a binary normal value, normalized, and FMT a binary format
// that round_one_word serves.
inline bool converts_on_one_word(const real_format *fmt, const real_value *a) {
  const uint32_t kind = header_kind_mask();
  return fmt->b != 10 && rounds_on_one_word(fmt) &&
         (load_header(a) & kind) == (record_header(rvc_normal, 0, 0) & kind) &&
         (a->sig[SIG_WORD_COUNT - 1] & SIG_TOP_WORD_MSB);
}

// Whether A and B are both binary normal values, tested on their header
// words at once (the class and decimal bits, header_kind_mask).
inline bool both_binary_normal(const real_value *a, const real_value *b) {
  const uint32_t kind = header_kind_mask();
  const uint32_t normal = record_header(rvc_normal, 0, 0) & kind;
  const uint32_t ka = load_header(a) & kind, kb = load_header(b) & kind;
  // Both kinds side by side in one word, below or above each other as the
  // kind bits lie at the bottom or the top of the header.
  if (kind == 7)
    return (ka | kb << 3) == (normal | normal << 3);
  return (ka >> 3 | kb) == (normal >> 3 | normal);
}

// Whether add_rounded_by and multiply_rounded_by take A and B into FMT:
// binary normal values that the exact short paths take, and a binary
// format that round_one_word serves.
inline bool adds_on_one_word(const real_format *fmt, const real_value *a,
                             const real_value *b) {
  return fmt->b != 10 && rounds_on_one_word(fmt) && both_binary_normal(a, b) &&
         short_normal_pair(a, b);
}

inline bool multiplies_on_one_word(const real_format *fmt, const real_value *a,
                                   const real_value *b) {
  return fmt->b != 10 && rounds_on_one_word(fmt) && both_binary_normal(a, b) &&
         short_product_pair(a, b);
}

// The one-pass addition and multiplication of the context API: R = A + B
// (A - B when SUBTRACT) or A * B, exact in registers
// (real/src/core/short-kernels.h) and rounded by K on one word, for operands
// the exact short paths take and an FMT that round_one_word serves; false, with
// R untouched, for a sum that is no normal value and for a result that
// round_one_word refuses (outside the range, a carry out of the top bit).
template <class Rules>
REAL_ALWAYS_INLINE bool add_rounded_by(real_value *r, const real_format *fmt,
                                       const real_value *a, const real_value *b,
                                       bool subtract, const Rules &k) {
  const short_sum s = exact_short_sum(a, b, subtract);
  return s.kind == short_sum_kind::normal &&
         round_one_word_of<Rules, false>(
             fmt, r, record_header(rvc_normal, s.sign, s.exp), s.exp, s.sign,
             s.sig, false, k);
}

template <class Rules>
REAL_ALWAYS_INLINE bool multiply_rounded_by(real_value *r,
                                            const real_format *fmt,
                                            const real_value *a,
                                            const real_value *b,
                                            const Rules &k) {
  const short_sum p = exact_short_product(a, b);
  return round_one_word_of<Rules, false>(
      fmt, r, record_header(rvc_normal, p.sign, p.exp), p.exp, p.sign, p.sig,
      false, k);
}

}  // namespace

#endif
