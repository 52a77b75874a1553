// The rules by which a value is rounded, and the rounding of a binary
// normal value of a format's normal range on its significand's top word:
// shared by the general rounding (real/formats-rounding.cc) and the context
// API (real/api-operations.cc), which rounds its results of the range in
// registers, inline, and goes out of line only for the rest.  Module
// private, like real-internal.h.
#ifndef REAL_ONE_WORD_ROUNDING_H
#define REAL_ONE_WORD_ROUNDING_H

#include "real/real-internal.h"
#include "real/record-pieces.h"
#include "real/short-kernels.h"

// Internal to each file that includes it, as these pieces were when the
// general rounding's file alone had them: the inliner weighs a file's own
// functions more favourably, and the general rounding compiles to the code
// it had.
namespace {

// The two ways the rounding decides.  nearest_rules is the specified
// functions' rounding: ties to even (towards zero in a format that
// truncates) and no flags; it compiles to the code those functions always
// had.  directed_rules rounds in the direction of a round_control and
// raises the IEEE flags into it; even_rules is directed_rules for ties to
// even.  A format with round_towards_zero
// (spu_single) truncates under both, since its hardware does.
struct nearest_rules {
  static constexpr bool directed = false;
  // Rounds to nearest, ties to even, in every format that does not truncate.
  static constexpr bool ties_to_even = true;
  bool increment(const real_format *fmt, int, bool guard, bool lsb,
                 bool sticky) const {
    return !fmt->round_towards_zero & guard & (lsb | sticky);
  }
  void raise(unsigned) const {}
  bool toward_zero_from(const real_format *, int) const { return false; }
  bool tiny_before_rounding() const { return false; }
};

template <bool TiesToEven>
struct directed_rules_in {
  static constexpr bool directed = true;
  static constexpr bool ties_to_even = TiesToEven;
  real::rounding requested;
  real::tininess tininess;
  // The flags raised, handed to the caller at the end: in a register while
  // the rounding stays inline.
  mutable real::status flags = 0;

  real::rounding direction(const real_format *fmt) const {
    return fmt->round_towards_zero ? real::rounding::toward_zero
           : TiesToEven            ? real::rounding::ties_to_even
                                   : requested;
  }
  // Whether the kept bits go up by one unit: GUARD is the first lost bit,
  // STICKY whether any lost bit below it is set, LSB the last kept bit.
  bool increment(const real_format *fmt, int sign, bool guard, bool lsb,
                 bool sticky) const {
    if (TiesToEven)
      return !fmt->round_towards_zero & guard & (lsb | sticky);
    switch (direction(fmt)) {
      case real::rounding::ties_to_even:
        return guard & (lsb | sticky);
      case real::rounding::ties_to_away:
        return guard;
      case real::rounding::toward_zero:
        return false;
      case real::rounding::upward:
        return !sign & (guard | sticky);
      case real::rounding::downward:
        return sign & (guard | sticky);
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

// The rounding in any direction, and the same with the direction fixed to
// ties to even (the context's default, which then pays for no dispatch).
using directed_rules = directed_rules_in<false>;
using even_rules = directed_rules_in<true>;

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
// with the general rounding (real/formats-rounding.cc), the only place that
// instantiates it.
template <class Rules>
bool carry_out_of_top(const real_format *fmt, real_value *r, const Rules &k);

// Whether FMT has values that the exponent range and precision alone do not
// decide: no sign (negative values are its NaN), or a top binade cut short.
// Such formats take the general rounding's special rules; the others never
// pay for them.
inline bool rounds_by_special_rules(const real_format *fmt) {
  return __builtin_expect((fmt->max_sig_gap != 0) | !fmt->has_sign, 0);
}

// The precisions that round_one_word serves: every format whose kept bits
// and guard bit lie in the significand's top 64 bits.
constexpr int ONE_WORD_PRECISION = 63;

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
__attribute__((always_inline)) inline bool round_one_word_of(
    const real_format *fmt, real_value *r, uint32_t header, int exp, int sign,
    const sig160 &x, bool stored, const Rules &k) {
  if (exp < fmt->emin || exp > fmt->emax)
    return false;
  const uint64_t word = x.l2 << 32 | x.l1 >> 32;
  const uint64_t below = static_cast<uint32_t>(x.l1) | x.l0;
  const unsigned n = 64 - fmt->p;  // lost bits of the word: 1-63
  const uint64_t lost = (uint64_t{1} << n) - 1;
  if (((word & lost) | below) == 0) {
    // The bits below WORD are clear: the record is WORD's.
    if (!stored)
      store_record(r, header, 0, word << 32, word >> 32);
    return true;
  }
  k.raise(real::status_inexact);

  const bool guard = (word >> (n - 1)) & 1;
  const bool lsb = (word >> n) & 1;
  const bool sticky = ((word & (lost >> 1)) | below) != 0;
  const uint64_t kept = word & ~lost;
  uint64_t rounded =
      kept + (uint64_t{rounds_up(fmt, sign, guard, lsb, sticky, k)} << n);
  if (__builtin_expect(rounded < kept, 0)) {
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
  store_record(r, header, 0, rounded << 32, rounded >> 32);
  return true;
}

// round_one_word_of for the value of record A (R may be A).
template <class Rules, bool Carries = true>
__attribute__((always_inline)) inline bool round_one_word(
    const real_format *fmt, real_value *r, const real_value *a,
    const Rules &k) {
  return round_one_word_of<Rules, Carries>(
      fmt, r, load_header(a), exponent_of(a), a->sign, load_sig(a), r == a, k);
}

// round_one_word for rules that round to nearest, ties to even
// (nearest_rules, even_rules), in a format that does not truncate: with the
// sticky bit of the bits below the word ORed into the kept word's last bit,
// adding half an ulp less one carries into the kept bits exactly when the
// value rounds up, ties to even (the sum of the lost bits and that bit
// exceeds half an ulp exactly when the lost part does, or equals it with the
// last kept bit odd), so neither the guard bit nor the sticky bit is needed
// apart.  K raises inexact when bits are lost.  An exact value comes out as
// it was.  Says whether it rounded; a value past the range, one that carries
// out of the top bit (K having raised inexact, as the general rounding of the
// value does too), and a truncating format are refused, R untouched.
template <class Rules>
__attribute__((always_inline)) inline bool round_one_word_to_even(
    const real_format *fmt, real_value *r, const real_value *a,
    const Rules &k) {
  static_assert(Rules::ties_to_even, "the rules round ties to even");
  const uint32_t header = load_header(a);
  const int exp = exponent_of(a);
  if (exp < fmt->emin || exp > fmt->emax || fmt->round_towards_zero)
    return false;
  const uint64_t mid = load_sig_limb(a, 1);
  const uint64_t word = uint64_t{a->sig[SIG_WORD_COUNT - 1]} << 32 | mid >> 32;
  const uint64_t below = static_cast<uint32_t>(mid) | load_sig_limb(a, 0);
  const int p = fmt->p;
  const uint64_t lost = ~uint64_t{0} >> p;
  if constexpr (Rules::directed) {
    if (((word & lost) | below) != 0)
      k.raise(real::status_inexact);
  }
  const uint64_t odd_or_sticky = ((word >> (64 - p)) | (below != 0)) & 1;
  uint64_t rounded;
  if (__builtin_add_overflow(word, (lost >> 1) + odd_or_sticky, &rounded))
    return false;
  rounded &= ~lost;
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
  const uint32_t kind = 7;
  return fmt->b != 10 && rounds_on_one_word(fmt) &&
         (load_header(a) & kind) == (record_header(rvc_normal, 0, 0) & kind) &&
         (a->sig[SIG_WORD_COUNT - 1] & SIG_TOP_WORD_MSB);
}

// Whether A and B are both binary normal values, tested on their header
// words at once (the low three bits are the class and the decimal flag).
inline bool both_binary_normal(const real_value *a, const real_value *b) {
  const uint32_t kind = 7;
  const uint32_t normal = record_header(rvc_normal, 0, 0) & kind;
  return ((load_header(a) & kind) | (load_header(b) & kind) << 3) ==
         (normal | normal << 3);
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

// The one-pass conversion of the context API in a directed rounding (ties
// to even takes round_one_word_to_even): R = A rounded by K on one word, for A
// and an FMT that converts_on_one_word takes; false, with R untouched, for what
// round_one_word refuses (a value outside the range, a carry out of the top
// bit).
template <class Rules>
__attribute__((always_inline)) inline bool convert_rounded_on_one_word(
    real_value *r, const real_format *fmt, const real_value *a,
    const Rules &k) {
  return round_one_word_of<Rules, false>(fmt, r, load_header(a), exponent_of(a),
                                         a->sign, load_sig(a), false, k);
}

// The one-pass addition and multiplication of the context API: R = A + B
// (A - B when SUBTRACT) or A * B, exact in registers (real/short-kernels.h)
// and rounded by K on one word, for operands the exact short paths take and
// an FMT that round_one_word serves; false, with R untouched, for a sum
// that is no normal value and for a result that round_one_word refuses
// (outside the range, a carry out of the top bit).
template <class Rules>
__attribute__((always_inline)) inline bool add_rounded_by(
    real_value *r, const real_format *fmt, const real_value *a,
    const real_value *b, bool subtract, const Rules &k) {
  const short_sum s = exact_short_sum(a, b, subtract);
  return s.kind == short_sum_kind::normal &&
         round_one_word_of<Rules, false>(
             fmt, r, record_header(rvc_normal, s.sign, s.exp), s.exp, s.sign,
             s.sig, false, k);
}

template <class Rules>
__attribute__((always_inline)) inline bool multiply_rounded_by(
    real_value *r, const real_format *fmt, const real_value *a,
    const real_value *b, const Rules &k) {
  const short_sum p = exact_short_product(a, b);
  return round_one_word_of<Rules, false>(
      fmt, r, record_header(rvc_normal, p.sign, p.exp), p.exp, p.sign, p.sig,
      false, k);
}

}  // namespace

#endif
