// The operations of the context API (real/api.h): the special operands
// decided here, the exact kernels at 160 bits (truncation and a sticky
// bit), then one rounding in the context's direction.
#include <gmp.h>

#include <cstring>

#include "host/system.h"
#include "real/api.h"
#include "real/p3109.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/api/kernel.h"
#include "real/src/base/portability.h"
#include "real/src/core/decimal.h"
#include "real/src/core/kernels.h"
#include "real/src/formats/rows.h"
#include "real/src/ops/ops.h"
#include "real/src/rounding/one-word.h"
#include "real/src/rounding/rounding.h"
#include "real/src/significand/limbs.h"
#include "real/src/significand/record-pieces.h"

namespace real {

// A value whose record an operation writes in place, so that a result is
// stored once, in the caller's value, in the record's pieces.
struct value_writer {
  static value unset() { return value(value::unset{}); }
  static real_value *record(value *v) { return &v->r_; }
};

namespace {

// The rounding request of CTX, its flags collected and handed back by
// finish.
round_control control_of(const context &ctx) {
  return {ctx.rounding(), ctx.tininess(), 0};
}

value finish(context &ctx, const round_control &c, const real_value &r) {
  ctx.raise(c.flags);
  return value(r);
}

// RULES raising their flags into a context as they go, so that the flags
// take no register of their own.  A one-pass rounding raises nothing before
// it refuses but inexact for a rounding that carries out of the top bit,
// which the general rounding of the same value then raises too.
template <class Rules>
struct raising_into : Rules {
  context *ctx;
  void raise(status f) const { ctx->raise(f); }
};

// Whether TAKES (KNOWN) holds and PASS (KNOWN, K), a one-pass rounding of
// real/src/rounding/one-word.h called with CTX's rules K (even_rules for ties
// to even, which then pays for no dispatch on the direction; directed_rules
// otherwise), took.  KNOWN is FMT as with_known_descriptor gives it, so that
// for IEEE double and single the tests of the descriptor fold into
// constants.  Inline, so that the rules stay in registers.
template <class Takes, class Pass>
REAL_ALWAYS_INLINE bool in_one_pass(context &ctx, const real_format *fmt,
                                    const Takes &takes, const Pass &pass) {
  return with_known_descriptor(
      fmt, [&](const real_format *known) REAL_LAMBDA_INLINE {
        if (!takes(known))
          return false;
        if (ctx.rounding() == rounding::ties_to_even)
          return pass(known,
                      raising_into<even_rules>{
                          {rounding::ties_to_even, ctx.tininess()}, &ctx});
        return pass(known, raising_into<directed_rules>{
                               {ctx.rounding(), ctx.tininess()}, &ctx});
      });
}

}  // namespace

// The binary record of an operand: a decimal value's exact digits read
// back at 160 bits with a sticky bit.
real_value binary_operand(const real_value &x) {
  if (!x.decimal)
    return x;
  real_value t;
  if (x.cl != rvc_normal) {
    real_convert_fmt(&t, &real_internal_format, &x);
    return t;
  }
  char text[64];
  real_to_exact_decimal(text, sizeof text, &x, real_text_scientific);
  real_from_string(&t, text);
  return t;
}

namespace {

bool signals(const real_value &x) { return x.cl == rvc_nan && x.signalling; }

// The result of an operation with a NaN operand: the first NaN, quiet;
// invalid when either operand signals.
real_value nan_result(round_control *c, const real_value &a,
                      const real_value &b) {
  if (signals(a) || signals(b))
    c->flags |= status_invalid;
  real_value r = a.cl == rvc_nan ? a : b;
  r.signalling = 0;
  return r;
}

real_value invalid_result(round_control *c) {
  c->flags |= status_invalid;
  real_value r;
  get_canonical_qnan(&r, 0);
  return r;
}

}  // namespace

real_value beyond_record(int sign, bool huge) {
  real_value r;
  store_normal(&r, sign, huge ? EXP_LIMIT : -EXP_LIMIT - 1,
               {1, 0, SIG_TOP_WORD_MSB});
  // The mark of a value past the top of the record (canonical is the NaNs'
  // alone otherwise), which real_internal's rounding reads as an overflow.
  r.canonical = huge;
  return r;
}

real_value normal_or_beyond(int sign, long exp, const sig160 &x) {
  if (exp > EXP_LIMIT || exp < -EXP_LIMIT - 1)
    return beyond_record(sign, exp > 0);
  real_value r;
  store_normal(&r, sign, static_cast<int>(exp), x);
  return r;
}

namespace {

// A + B (A - B when SUBTRACT) at 160 bits with a sticky bit, for normal
// binary A and B.  The kernel drops an operand wholly below the other's
// window without a trace; here the larger one then loses or gains a unit
// below its last bit, which the sticky bit stands for.
real_value add_normals(const real_value &a, const real_value &b,
                       bool subtract) {
  const int dexp = exponent_of(&a) - exponent_of(&b);
  if (dexp < SIG_TOTAL_BITS && dexp > -SIG_TOTAL_BITS) {
    real_value r;
    do_add(&r, &a, &b, subtract);
    return r;
  }
  const bool a_larger = dexp > 0;
  real_value r = a_larger ? a : b;
  if (!a_larger)
    r.sign ^= subtract;
  const bool opposite = (a.sign ^ b.sign ^ subtract) != 0;
  sig160 x = load_sig(&r);
  int exp = exponent_of(&r);
  if (opposite) {
    sig_sub(x, x, {1, 0, 0}, 0);
    if (!(x.l2 & SIG_TOP_WORD_MSB)) {
      sig_shift_left(x, 1);
      exp--;
    }
  }
  x.l0 |= 1;
  store_normal(&r, r.sign, exp, x);
  return r;
}

real_value add_values(round_control *c, const real_value &a0,
                      const real_value &b0, bool subtract) {
  const real_value a = binary_operand(a0), b = binary_operand(b0);
  if (a.cl == rvc_nan || b.cl == rvc_nan)
    return nan_result(c, a, b);
  const int b_sign = b.sign ^ subtract;
  if (a.cl == rvc_inf && b.cl == rvc_inf && a.sign != b_sign)
    return invalid_result(c);
  real_value r;
  if (a.cl == rvc_normal && b.cl == rvc_normal)
    r = add_normals(a, b, subtract);
  else
    do_add(&r, &a, &b, subtract);
  // An exact zero from opposite signs is -0 only when rounding downward.
  if (r.cl == rvc_zero && a.sign != b_sign)
    r.sign = c->direction == rounding::downward;
  return r;
}

// A * B for normal binary A and B: the exact 320-bit product of the
// significands, its top 160 bits and a sticky bit.
real_value multiply_normals(const real_value &a, const real_value &b) {
  mp_limb_t x[3], y[3], p[6];
  limbs_from_sig(x, load_sig(&a));
  limbs_from_sig(y, load_sig(&b));
  mpn_mul_n(p, x, y, 3);
  const int top = limbs_top_bit(p, 6);
  const int sign = a.sign ^ b.sign;
  // Each significand is below 2^160 with bit 159 set; the product's top bit
  // is bit 318 or 319.
  const long exp =
      static_cast<long>(exponent_of(&a)) + exponent_of(&b) - (319 - top);
  return normal_or_beyond(sign, exp, limbs_top_160(p, 6, top, false));
}

real_value multiply_values(round_control *c, const real_value &a0,
                           const real_value &b0) {
  const real_value a = binary_operand(a0), b = binary_operand(b0);
  if (a.cl == rvc_nan || b.cl == rvc_nan)
    return nan_result(c, a, b);
  const int sign = a.sign ^ b.sign;
  real_value r;
  if ((a.cl == rvc_zero && b.cl == rvc_inf) ||
      (a.cl == rvc_inf && b.cl == rvc_zero))
    return invalid_result(c);
  if (a.cl == rvc_inf || b.cl == rvc_inf) {
    get_inf(&r, sign);
    return r;
  }
  if (a.cl == rvc_zero || b.cl == rvc_zero) {
    get_zero(&r, sign);
    return r;
  }
  return multiply_normals(a, b);
}

real_value divide_values(round_control *c, const real_value &a0,
                         const real_value &b0) {
  const real_value a = binary_operand(a0), b = binary_operand(b0);
  if (a.cl == rvc_nan || b.cl == rvc_nan)
    return nan_result(c, a, b);
  const int sign = a.sign ^ b.sign;
  if ((a.cl == rvc_zero && b.cl == rvc_zero) ||
      (a.cl == rvc_inf && b.cl == rvc_inf))
    return invalid_result(c);
  real_value r;
  if (a.cl == rvc_normal && b.cl == rvc_zero) {
    c->flags |= status_division_by_zero;
    get_inf(&r, sign);
    return r;
  }
  do_divide(&r, &a, &b);
  // The kernel marks a quotient past the record's range as an infinity or
  // a zero; the quotient of the significands alone then gives its bits.
  if (a.cl == rvc_normal && b.cl == rvc_normal && r.cl != rvc_normal) {
    real_value x = a, y = b;
    set_exponent(&x, 0);
    set_exponent(&y, 0);
    do_divide(&r, &x, &y);
    return normal_or_beyond(
        sign,
        static_cast<long>(exponent_of(&a)) - exponent_of(&b) + exponent_of(&r),
        load_sig(&r));
  }
  return r;
}

// R = A CODE B in the decimal module, in the context's direction.
void decimal_operation(context &ctx, const real_format *fmt, tree_code code,
                       const real_value &a, const real_value &b,
                       real_value *r) {
  ctx.raise(
      decimal_real_arithmetic_rounded(r, fmt, code, &a, &b, ctx.rounding()));
}

// Whether the product of the normal values A and B lies within the
// record's exponent range whatever their significands.
bool exponents_within_record(const real_value &a, const real_value &b) {
  const long e = static_cast<long>(exponent_of(&a)) + exponent_of(&b);
  return e <= EXP_LIMIT && e - 1 >= -EXP_LIMIT;
}

// Whether the low 80 bits of A's significand are clear.
bool short_significand(const real_value &a) {
  return (a.sig[0] | a.sig[1] | (a.sig[2] & 0xffffu)) == 0;
}

// add and subtract for the operands and results that the one-pass sum
// refuses: R = A + B (A - B when SUBTRACT) rounded to FMT.  Normal operands
// whose exponents lie within the kernel's window go straight to it.
REAL_NOINLINE void sum_in_general(context &ctx, const real_format *fmt,
                                  const real_value &a, const real_value &b,
                                  bool subtract, real_value *r) {
  if (fmt->b == 10) {
    decimal_operation(ctx, fmt, subtract ? MINUS_EXPR : PLUS_EXPR, a, b, r);
    return;
  }
  status flags = 0;
  const int dexp = exponent_of(&a) - exponent_of(&b);
  if (REAL_LIKELY(both_binary_normal(&a, &b) && dexp < SIG_TOTAL_BITS &&
                  dexp > -SIG_TOTAL_BITS)) {
    const bool lost = do_add(r, &a, &b, subtract);
    // An exact cancellation is -0 only when rounding downward; a sum past
    // the record's range comes back from the kernel as an infinity, or as
    // a zero with bits lost.
    if (REAL_UNLIKELY(r->cl != rvc_normal)) {
      if (r->cl == rvc_inf || lost)
        *r = beyond_record(r->sign, r->cl == rvc_inf);
      else
        r->sign = ctx.rounding() == rounding::downward;
    }
  } else {
    round_control c = control_of(ctx);
    *r = add_values(&c, a, b, subtract);
    flags = c.flags;
  }
  ctx.raise(flags | convert_rounded(r, fmt, r, ctx.rounding(), ctx.tininess()));
}

// A + B (A - B when SUBTRACT) rounded to FMT.
REAL_ALWAYS_INLINE value sum(context &ctx, const real_format *fmt,
                             const real_value &a, const real_value &b,
                             bool subtract) {
  value v = value_writer::unset();
  real_value *r = value_writer::record(&v);
  // Short significands: the exact sum rounded inline, in one pass.
  if (REAL_LIKELY(in_one_pass(
          ctx, fmt,
          [&](const real_format *known) {
            return adds_on_one_word(known, &a, &b);
          },
          [&](const real_format *known, const auto &k) {
            return add_rounded_by(r, known, &a, &b, subtract, k);
          })))
    return v;
  sum_in_general(ctx, fmt, a, b, subtract, r);
  return v;
}

// multiply for the operands and results that the one-pass product refuses:
// R = X * Y rounded to FMT.
REAL_NOINLINE void product_in_general(context &ctx, const real_format *fmt,
                                      const real_value &x, const real_value &y,
                                      real_value *r) {
  if (fmt->b == 10) {
    decimal_operation(ctx, fmt, MULT_EXPR, x, y, r);
    return;
  }
  status flags = 0;
  if (REAL_LIKELY(both_binary_normal(&x, &y))) {
    // Significands of at most 80 bits each have an exact 160-bit product,
    // which the kernel computes fastest.
    if (short_significand(x) && short_significand(y) &&
        exponents_within_record(x, y))
      do_multiply(r, &x, &y);
    else
      *r = multiply_normals(x, y);
  } else {
    round_control c = control_of(ctx);
    *r = multiply_values(&c, x, y);
    flags = c.flags;
  }
  ctx.raise(flags | convert_rounded(r, fmt, r, ctx.rounding(), ctx.tininess()));
}

// The rounded result of WIDE in FMT, written into the value returned: a
// record copied right after it is written in pieces waits for the stores.
value rounded(context &ctx, round_control *c, const real_format *fmt,
              const real_value &wide) {
  value v = value_writer::unset();
  convert_directed(value_writer::record(&v), fmt, &wide, c);
  ctx.raise(c->flags);
  return v;
}

}  // namespace

value add(context &ctx, const real_format *fmt, const value &a,
          const value &b) {
  if (REAL_UNLIKELY(is_stochastic(ctx.rounding())))
    return projected_result(ctx, fmt, [&](context &c, const real_format *f) {
      return add(c, f, a, b);
    });
  return sum(ctx, fmt, a.record(), b.record(), false);
}

value subtract(context &ctx, const real_format *fmt, const value &a,
               const value &b) {
  if (REAL_UNLIKELY(is_stochastic(ctx.rounding())))
    return projected_result(ctx, fmt, [&](context &c, const real_format *f) {
      return subtract(c, f, a, b);
    });
  return sum(ctx, fmt, a.record(), b.record(), true);
}

value multiply(context &ctx, const real_format *fmt, const value &a,
               const value &b) {
  if (REAL_UNLIKELY(is_stochastic(ctx.rounding())))
    return projected_result(ctx, fmt, [&](context &c, const real_format *f) {
      return multiply(c, f, a, b);
    });
  const real_value &x = a.record(), &y = b.record();
  value v = value_writer::unset();
  real_value *r = value_writer::record(&v);
  // Significands of one word: the product rounded inline, in one pass.
  if (REAL_LIKELY(in_one_pass(
          ctx, fmt,
          [&](const real_format *known) {
            return multiplies_on_one_word(known, &x, &y);
          },
          [&](const real_format *known, const auto &k) {
            return multiply_rounded_by(r, known, &x, &y, k);
          })))
    return v;
  product_in_general(ctx, fmt, x, y, r);
  return v;
}

value divide(context &ctx, const real_format *fmt, const value &a,
             const value &b) {
  if (REAL_UNLIKELY(is_stochastic(ctx.rounding())))
    return projected_result(ctx, fmt, [&](context &c, const real_format *f) {
      return divide(c, f, a, b);
    });
  if (fmt->b == 10) {
    real_value r;
    decimal_operation(ctx, fmt, RDIV_EXPR, a.record(), b.record(), &r);
    return value(r);
  }
  round_control c = control_of(ctx);
  return rounded(ctx, &c, fmt, divide_values(&c, a.record(), b.record()));
}

namespace {

// convert for a decimal format or a decimal operand.
REAL_NOINLINE value convert_decimal(context &ctx, const real_format *fmt,
                                    const value &x) {
  round_control c = control_of(ctx);
  const real_value &a = x.record();
  if (fmt->b == 10 && a.cl == rvc_normal) {
    real_value r;
    ctx.raise(decimal_real_convert_rounded(&r, fmt, &a, ctx.rounding()));
    return value(r);
  }
  if (fmt->b == 10) {
    // Zeros and infinities convert exactly; a NaN leaves quiet.
    real_value r = a;
    if (signals(a)) {
      ctx.raise(status_invalid);
      r.signalling = 0;
    }
    real_convert_fmt(&r, fmt, &r);
    return value(r);
  }
  return rounded(ctx, &c, fmt, binary_operand(a));
}

// convert for the values that the one-word roundings refuse: X rounded to
// FMT in general.
REAL_NOINLINE value convert_in_general(context &ctx, const real_format *fmt,
                                       const value &x) {
  const real_value &a = x.record();
  if (fmt->b == 10 || a.decimal)
    return convert_decimal(ctx, fmt, x);
  real_value r;
  ctx.raise(convert_rounded(&r, fmt, &a, ctx.rounding(), ctx.tininess()));
  return value(r);
}

// The one-pass conversion of convert: R = X rounded by K when X is a binary
// normal value of a one-word format's range; false otherwise.
template <class Rules>
REAL_ALWAYS_INLINE bool converted_in_one_pass(context &ctx,
                                              const real_format *fmt,
                                              const value &x, real_value *r) {
  const real_value &a = x.record();
  return with_known_descriptor(
      fmt, [&](const real_format *known) REAL_LAMBDA_INLINE {
        return converts_on_one_word(known, &a) &&
               round_one_word_by_carry(
                   known, r, &a,
                   raising_into<Rules>{{ctx.rounding(), ctx.tininess()}, &ctx});
      });
}

// convert in the rounding direction D, which is CTX's.
template <rounding D>
REAL_NOINLINE value convert_toward(context &ctx, const real_format *fmt,
                                   const value &x) {
  real_value r;
  if (REAL_LIKELY(converted_in_one_pass<rules_toward<D>>(ctx, fmt, x, &r)))
    return value(r);
  REAL_MUSTTAIL return convert_in_general(ctx, fmt, x);
}

}  // namespace

namespace {

// convert under a rounding mode beyond the five or a saturation mode:
// real::project, binary formats only.
REAL_NOINLINE value convert_projected(context &ctx, const real_format *fmt,
                                      const value &x) {
  real_value r;
  ctx.raise(project(&r, fmt, &x.record(), ctx.projection_spec()));
  return value(r);
}

}  // namespace

value convert(context &ctx, const real_format *fmt, const value &x) {
  if (REAL_UNLIKELY(ctx.saturation() != saturation::none))
    REAL_MUSTTAIL
  return convert_projected(ctx, fmt, x);
  // Each direction has its own function, with the direction fixed when it
  // is compiled, and ties to even, the context's default, is inline: a
  // binary normal value of a one-word format's range rounded by one carry.
  // The rest are tail calls, so that this function keeps no frame.
  switch (ctx.rounding()) {
    case rounding::ties_to_even:
      break;
    case rounding::ties_to_away:
      REAL_MUSTTAIL return convert_toward<rounding::ties_to_away>(ctx, fmt, x);
    case rounding::toward_zero:
      REAL_MUSTTAIL return convert_toward<rounding::toward_zero>(ctx, fmt, x);
    case rounding::upward:
      REAL_MUSTTAIL return convert_toward<rounding::upward>(ctx, fmt, x);
    case rounding::downward:
      REAL_MUSTTAIL return convert_toward<rounding::downward>(ctx, fmt, x);
    case rounding::to_odd:
    case rounding::stochastic_a:
    case rounding::stochastic_b:
    case rounding::stochastic_c:
      REAL_MUSTTAIL return convert_projected(ctx, fmt, x);
  }
  real_value r;
  if (REAL_LIKELY(converted_in_one_pass<even_rules>(ctx, fmt, x, &r)))
    return value(r);
  REAL_MUSTTAIL return convert_in_general(ctx, fmt, x);
}

namespace {

real_image_layout layout_of(const context &ctx) {
  return {ctx.word_order() == word_order::most_significant_first,
          ctx.decimal_encoding() == decimal_encoding::dpd};
}

}  // namespace

void to_image(context &ctx, const real_format *fmt, const value &x, long *buf) {
  // A NaN keeps its signalling bit in the image.
  if (x.is_nan()) {
    real_to_target_in_layout(buf, &x.record(), fmt, layout_of(ctx));
    return;
  }
  const value r = convert(ctx, fmt, x);
  real_to_target_in_layout(buf, &r.record(), fmt, layout_of(ctx));
}

namespace {

// Whether BUF holds no value of FMT: six words of real_internal that no
// operation of the module makes (the internal codec copies any six words,
// and the kernels rely on the record's invariants).
bool ill_formed_image(const real_format *fmt, const long *buf) {
  return fmt == &real_internal_format &&
         !real_internal_image_is_well_formed(buf);
}

value quiet_nan_value() {
  real_value r;
  get_canonical_qnan(&r, 0);
  return value(r);
}

}  // namespace

value from_image(context &ctx, const real_format *fmt, const long *buf) {
  if (REAL_UNLIKELY(ill_formed_image(fmt, buf))) {
    ctx.raise(status_invalid);
    return quiet_nan_value();
  }
  real_value r;
  real_from_target_in_layout(&r, buf, fmt, layout_of(ctx));
  return value(r);
}

value from_image(const real_format *fmt, const long *buf) {
  if (REAL_UNLIKELY(ill_formed_image(fmt, buf)))
    return quiet_nan_value();
  real_value r;
  real_from_target_fmt(&r, buf, fmt);
  return value(r);
}

namespace {

relation compare(context &ctx, const value &a, const value &b,
                 bool signalling) {
  if (a.is_nan() || b.is_nan()) {
    if (signalling || a.is_signalling() || b.is_signalling())
      ctx.raise(status_invalid);
    return relation::unordered;
  }
  // The kernels compare binary and decimal records alike.
  const int c = a.record().decimal || b.record().decimal
                    ? real_compare(LT_EXPR, &a.record(), &b.record())   ? -1
                      : real_compare(GT_EXPR, &a.record(), &b.record()) ? 1
                                                                        : 0
                    : do_compare(&a.record(), &b.record(), 0);
  return c < 0 ? relation::less : c > 0 ? relation::greater : relation::equal;
}

}  // namespace

relation compare_quiet(context &ctx, const value &a, const value &b) {
  return compare(ctx, a, b, false);
}

relation compare_signalling(context &ctx, const value &a, const value &b) {
  return compare(ctx, a, b, true);
}

// ---------------------------------------------------------------------------
// The IEEE operations beyond the four: a kernel of real/src/ops/ops.h gives the
// exact result at 160 bits with a sticky bit and a status, which the one
// directed rounding brings into the format.

// The kernel result WIDE with its status S rounded to FMT in CTX's
// direction.  A result past the record's range becomes one past every
// format's, so that the rounding raises overflow or underflow as it does
// for the four operations; an exact cancellation is -0 when rounding
// downward.
value kernel_rounded(context &ctx, const real_format *fmt,
                     const real_value &wide, real::status s) {
  round_control c = control_of(ctx);
  if (s & real::status_invalid)
    c.flags |= status_invalid;
  if (s & real::status_division_by_zero)
    c.flags |= status_division_by_zero;
  // The record is copied only to be changed.
  if (REAL_LIKELY((s & (real::status_overflow | real::status_underflow |
                        real::status_cancelled_zero)) == 0))
    return rounded(ctx, &c, fmt, wide);
  real_value changed = wide;
  if (s & (real::status_overflow | real::status_underflow))
    changed = beyond_record(wide.sign, (s & real::status_overflow) != 0);
  if (s & real::status_cancelled_zero)
    changed.sign = c.direction == rounding::downward;
  return rounded(ctx, &c, fmt, changed);
}

namespace {

value decimal_result(context &ctx, const real_value &r, status s) {
  ctx.raise(s);
  return value(r);
}

}  // namespace

value fma(context &ctx, const real_format *fmt, const value &a, const value &b,
          const value &c) {
  if (REAL_UNLIKELY(is_stochastic(ctx.rounding())))
    return projected_result(ctx, fmt, [&](context &wide, const real_format *f) {
      return fma(wide, f, a, b, c);
    });
  real_value r;
  if (fmt->b == 10)
    return decimal_result(
        ctx, r,
        decimal_real_fma_rounded(&r, fmt, &a.record(), &b.record(), &c.record(),
                                 ctx.rounding()));
  const real_value x = binary_operand(a.record()),
                   y = binary_operand(b.record()),
                   z = binary_operand(c.record());
  const real::status s = op_fma(&r, &x, &y, &z);
  return kernel_rounded(ctx, fmt, r, s);
}

value sqrt(context &ctx, const real_format *fmt, const value &x) {
  if (REAL_UNLIKELY(is_stochastic(ctx.rounding())))
    return projected_result(ctx, fmt, [&](context &c, const real_format *f) {
      return sqrt(c, f, x);
    });
  real_value r;
  if (fmt->b == 10)
    return decimal_result(
        ctx, r,
        decimal_real_sqrt_rounded(&r, fmt, &x.record(), ctx.rounding()));
  const real_value a = binary_operand(x.record());
  const real::status s = op_sqrt_for(fmt, &r, &a);
  return kernel_rounded(ctx, fmt, r, s);
}

namespace {

value remainder_of(context &ctx, const real_format *fmt, const value &x,
                   const value &y, bool remainder_p) {
  real_value r;
  if (fmt->b == 10)
    return decimal_result(ctx, r,
                          decimal_real_remainder_flags(
                              &r, fmt, &x.record(), &y.record(), remainder_p));
  const real_value a = binary_operand(x.record()),
                   b = binary_operand(y.record());
  const real::status s = op_remainder(&r, &a, &b, remainder_p);
  return kernel_rounded(ctx, fmt, r, s);
}

}  // namespace

value remainder(context &ctx, const real_format *fmt, const value &x,
                const value &y) {
  return remainder_of(ctx, fmt, x, y, true);
}

value fmod(context &ctx, const real_format *fmt, const value &x,
           const value &y) {
  return remainder_of(ctx, fmt, x, y, false);
}

value scalbn(context &ctx, const real_format *fmt, const value &x, long n) {
  if (REAL_UNLIKELY(is_stochastic(ctx.rounding())))
    return projected_result(ctx, fmt, [&](context &c, const real_format *f) {
      return scalbn(c, f, x, n);
    });
  real_value r;
  if (fmt->b == 10)
    return decimal_result(
        ctx, r,
        decimal_real_scalbn_rounded(&r, fmt, &x.record(), n, ctx.rounding()));
  const real_value a = binary_operand(x.record());
  // Just below the record's range the scaled value keeps its bits, which
  // real_internal's rounding may carry up to its least normal value.
  if (a.cl == rvc_normal && n < 0 &&
      exponent_of(&a) + static_cast<long long>(n) == -EXP_LIMIT - 1) {
    round_control c = control_of(ctx);
    return rounded(ctx, &c, fmt,
                   normal_or_beyond(a.sign, -EXP_LIMIT - 1, load_sig(&a)));
  }
  const real::status s = op_scale_binary(&r, &a, n);
  return kernel_rounded(ctx, fmt, r, s);
}

value logb(context &ctx, const real_format *fmt, const value &x) {
  real_value r;
  if (fmt->b == 10)
    return decimal_result(ctx, r,
                          decimal_real_logb_flags(&r, fmt, &x.record()));
  const real_value a = binary_operand(x.record());
  const real::status s = op_logb_binary(&r, &a);
  return kernel_rounded(ctx, fmt, r, s);
}

namespace {

// A NaN operand of a neighbour operation: itself quiet, invalid when it
// signalled.
value quiet_operand(context &ctx, const real_format *fmt, const real_value &x) {
  real_value t, r;
  if (op_quiet_nan(&t, &x) & real::status_invalid)
    ctx.raise(status_invalid);
  real_convert_fmt(&r, fmt, &t);
  return value(r);
}

}  // namespace

value nextup(context &ctx, const real_format *fmt, const value &x) {
  if (x.is_nan())
    return quiet_operand(ctx, fmt, x.record());
  real_value r;
  real_nextup(&r, &x.record(), fmt);
  return value(r);
}

value nextdown(context &ctx, const real_format *fmt, const value &x) {
  if (x.is_nan())
    return quiet_operand(ctx, fmt, x.record());
  real_value r;
  real_nextdown(&r, &x.record(), fmt);
  return value(r);
}

value nextafter(context &ctx, const real_format *fmt, const value &x,
                const value &y) {
  if (x.is_nan() || y.is_nan()) {
    if (x.is_signalling() || y.is_signalling())
      ctx.raise(status_invalid);
    return quiet_operand(ctx, fmt, x.is_nan() ? x.record() : y.record());
  }
  real_value r;
  // real_nextafter reports the steps that leave the normal range: to an
  // infinity from a finite value, or to a subnormal or a zero.
  if (real_nextafter(&r, fmt, &x.record(), &y.record()))
    ctx.raise(status_inexact |
              (r.cl == rvc_inf ? status_overflow : status_underflow));
  return value(r);
}

namespace {

value extremum(context &ctx, const real_format *fmt, const value &a,
               const value &b, op_extremum kind) {
  real_value t, r;
  if (op_min_max(&t, &a.record(), &b.record(), kind) & real::status_invalid)
    ctx.raise(status_invalid);
  real_convert_fmt(&r, fmt, &t);
  return value(r);
}

}  // namespace

value minimum(context &ctx, const real_format *fmt, const value &a,
              const value &b) {
  return extremum(ctx, fmt, a, b, op_minimum);
}

value maximum(context &ctx, const real_format *fmt, const value &a,
              const value &b) {
  return extremum(ctx, fmt, a, b, op_maximum);
}

value minimum_number(context &ctx, const real_format *fmt, const value &a,
                     const value &b) {
  return extremum(ctx, fmt, a, b, op_minimum_number);
}

value maximum_number(context &ctx, const real_format *fmt, const value &a,
                     const value &b) {
  return extremum(ctx, fmt, a, b, op_maximum_number);
}

value fmin(context &ctx, const real_format *fmt, const value &a,
           const value &b) {
  return extremum(ctx, fmt, a, b, op_fmin);
}

value fmax(context &ctx, const real_format *fmt, const value &a,
           const value &b) {
  return extremum(ctx, fmt, a, b, op_fmax);
}

value quantize(context &ctx, const real_format *fmt, const value &x,
               const value &y) {
  if (fmt->b != 10) {
    round_control c = control_of(ctx);
    return finish(ctx, c, invalid_result(&c));
  }
  real_value r;
  return decimal_result(ctx, r,
                        decimal_real_quantize_rounded(
                            &r, fmt, &x.record(), &y.record(), ctx.rounding()));
}

bool same_quantum(const real_format *fmt, const value &x, const value &y) {
  return fmt->b == 10 &&
         decimal_real_same_quantum(fmt, &x.record(), &y.record());
}

}  // namespace real
