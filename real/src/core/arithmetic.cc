// The addition and division kernels at 160 bits and the arithmetic entry
// point; the multiplication has its own file, core-multiply.cc.
//
// The kernels never round: they truncate to the 160-bit window, record lost
// bits in the sticky bit (bit 0) and report them through their result.
#include <cstring>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/base/portability.h"
#include "real/src/core/decimal.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"
#include "real/src/core/short-kernels.h"
#include "real/src/core/special-operands.h"
#include "real/src/significand/record-pieces.h"

namespace {

// Rows: class of a; columns: class of b.
constexpr special_action add_table[4][4] = {
    /* zero   */ {zero_zero, take_b, take_b, take_b},
    /* normal */ {take_a, main_path, take_b, take_b},
    /* inf    */ {take_a, take_a, inf_inf, take_b},
    /* nan    */ {take_a, take_a, take_a, take_b},
};

constexpr special_action divide_table[4][4] = {
    /* zero   */ {make_qnan, make_zero, make_zero, take_b},
    /* normal */ {make_inf, main_path, make_zero, take_b},
    /* inf    */ {make_inf, make_inf, make_qnan, take_b},
    /* nan    */ {take_a, take_a, take_a, take_b},
};

// normalize, and whether it flushed a nonzero significand to zero because
// the exponent fell below -EXP_LIMIT: such a value was lost, not computed.
bool normalize_lost_value(real_value *r) {
  const bool nonzero = cmp_significand_0(r) != 0;
  normalize(r);
  return nonzero && r->cl == rvc_zero;
}

// do_add for a short_normal_pair: the same record and result as the general
// path.
REAL_ALWAYS_INLINE bool add_short(real_value *r, const real_value *a,
                                  const real_value *b, int subtract) {
  const short_sum s = exact_short_sum(a, b, subtract);
  switch (s.kind) {
    case short_sum_kind::normal:
      store_normal(r, s.sign, s.exp, s.sig);
      return false;
    case short_sum_kind::zero:
      get_zero(r, 0);
      return false;
    case short_sum_kind::lost:
      get_zero(r, 0);
      return true;
    case short_sum_kind::infinite:
      get_inf(r, s.sign);
      return true;
  }
  real_unreachable();
}

// Whether A and B are normal values whose exponents lie SIG_TOTAL_BITS or
// more apart: the smaller then lies wholly below the window.
inline bool far_apart_normal_pair(const real_value *a, const real_value *b) {
  const int dexp = exponent_of(a) - exponent_of(b);
  return a->cl == rvc_normal && b->cl == rvc_normal &&
         (dexp >= SIG_TOTAL_BITS || dexp <= -SIG_TOTAL_BITS);
}

// do_add for a far_apart_normal_pair: the larger operand stands, with the
// sign it gives the result, and nothing marks the loss.
inline bool add_far_apart(real_value *r, const real_value *a,
                          const real_value *b, int subtract_p) {
  if (exponent_of(a) > exponent_of(b)) {
    copy_record(r, a);
    return true;
  }
  const int sign = b->sign ^ subtract_p;
  copy_record(r, b);
  r->sign = sign;
  return true;
}

bool add_general(real_value *r, const real_value *a, const real_value *b,
                 int subtract_p);

}  // namespace

bool do_add(real_value *r, const real_value *a, const real_value *b,
            int subtract_p) {
  if (REAL_LIKELY(short_normal_pair(a, b)))
    return add_short(r, a, b, subtract_p);
  if (far_apart_normal_pair(a, b))
    return add_far_apart(r, a, b, subtract_p);
  return add_general(r, a, b, subtract_p);
}

namespace {

// do_add for every other pair: special operands, and normal ones that are
// neither short nor far apart.
REAL_NOINLINE bool add_general(real_value *r, const real_value *a,
                               const real_value *b, int subtract_p) {
  const int requested = subtract_p;
  int sign = a->sign;
  subtract_p = (a->sign ^ b->sign) ^ subtract_p;

  switch (add_table[a->cl][b->cl]) {
    case take_a:
      copy_record(r, a);
      return false;
    case take_b:
      copy_record(r, b);
      r->sign = b->sign ^ requested;
      return false;
    case zero_zero: {
      // (-0) + (-0) keeps its sign; every other pair of zeros gives +0.
      const int zero_sign = subtract_p ? 0 : sign;
      get_zero(r, zero_sign);
      return false;
    }
    case inf_inf:
      if (subtract_p)
        get_canonical_qnan(r, 0);
      else
        copy_record(r, a);
      return false;
    case main_path:
      break;
    default:
      real_unreachable();
  }

  int dexp = exponent_of(a) - exponent_of(b);
  int exp = exponent_of(a);
  if (dexp < 0) {
    // The sign is the one that the larger operand contributes.
    const real_value *t = a;
    a = b;
    b = t;
    dexp = -dexp;
    exp = exponent_of(a);
    sign = a->sign ^ requested;
  }

  // do_add took the operands SIG_TOTAL_BITS or more apart (add_far_apart).
  const sig160 x = load_sig(a);
  sig160 y = load_sig(b);
  bool inexact = sig_shift_right_sticky(y, dexp);
  sig160 d;
  if (subtract_p) {
    // Borrowing the lost bits keeps the truncated difference below the exact
    // one, so the sticky bit marks it correctly.
    if (sig_sub(d, x, y, inexact)) {
      sig_negate(d);
      sign ^= 1;
    }
    if (sig_is_zero(d)) {
      get_zero(r, 0);
      return inexact;
    }
    const int shift = sig_leading_zeros(d);
    if (shift) {
      if (exp - shift < -EXP_LIMIT) {
        // The cancellation fell below the exponent range: lost, not exact.
        get_zero(r, 0);
        return true;
      }
      exp -= shift;
      sig_shift_left(d, shift);
    }
  } else {
    d = sig_add(x, y);
    if (d.l2 >> 32) {
      inexact |= sig_shift_right_1(d);
      if (exp == EXP_LIMIT) {
        get_inf(r, sign);
        return true;
      }
      exp++;
    }
  }

  d.l0 |= inexact;
  store_normal(r, sign, exp, d);
  return inexact;
}

}  // namespace

bool do_divide(real_value *r, const real_value *a, const real_value *b) {
  const int sign = a->sign ^ b->sign;
  const special_action action = divide_table[a->cl][b->cl];
  if (action != main_path) {
    apply_product_action(action, r, a, b, sign);
    return false;
  }

  real_value local;
  real_value *rr = (r == a || r == b) ? &local : r;
  std::memset(rr, 0, sizeof(*rr));
  rr->cl = rvc_normal;
  rr->sign = sign;

  // The range is judged on the exponent before normalization.
  const int exp = exponent_of(a) - exponent_of(b) + 1;
  if (exp > EXP_LIMIT) {
    get_inf(r, sign);
    return true;
  }
  if (exp < -EXP_LIMIT) {
    get_zero(r, sign);
    return true;
  }
  set_exponent(rr, exp);

  const bool inexact = div_significands(rr, a, b);
  const bool lost = normalize_lost_value(rr);
  rr->sig[0] |= inexact;

  if (rr != r)
    *r = *rr;
  return inexact || lost;
}

void do_fix_trunc(real_value *r, const real_value *a) {
  *r = *a;
  if (r->cl != rvc_normal)
    return;
  if (r->decimal) {
    decimal_do_fix_trunc(r, a);
    return;
  }

  const int e = exponent_of(r);
  if (e <= 0) {
    // |a| < 1: -0.5 truncates to -0.
    get_zero(r, r->sign);
    return;
  }
  if (e >= SIG_TOTAL_BITS)
    return;
  // Bit 159 stays set, so no normalization is needed.
  clear_significand_below(r, SIG_TOTAL_BITS - e);
}

namespace {

// real_arithmetic's codes other than the four operations, binary operands
// only, and an unknown code, which stops the program: out of line, so that
// the four operations go to their kernels without saving registers.  It
// takes the code as real_arithmetic does, so that real_arithmetic can jump
// to it.
REAL_NOINLINE bool unary_or_extremum(real_value *r, int icode,
                                     const real_value *op0,
                                     const real_value *op1) {
  const tree_code code = static_cast<tree_code>(icode);
  switch (code) {
    case FIX_TRUNC_EXPR:
      do_fix_trunc(r, op0);
      return false;
    case NEGATE_EXPR:
      *r = *op0;
      r->sign ^= 1;
      return false;
    case ABS_EXPR:
      *r = *op0;
      r->sign = 0;
      return false;
    case MIN_EXPR:
      // A NaN wins, op1 before op0; on a tie op1 is the result.
      if (op1->cl == rvc_nan || do_compare(op0, op1, -1) >= 0)
        *r = *op1;
      else
        *r = *op0;
      return false;
    case MAX_EXPR:
      // A NaN wins, op1 before op0; on a tie op0 is the result.
      if (op1->cl == rvc_nan || do_compare(op0, op1, 1) < 0)
        *r = *op1;
      else
        *r = *op0;
      return false;
    default:
      // The internal error is real_arithmetic's, whose code this is.
      fancy_abort(__FILE__, __LINE__, "real_arithmetic");
  }
}

}  // namespace

bool real_arithmetic(real_value *r, int icode, const real_value *op0,
                     const real_value *op1) {
  // Decimal operands belong to the decimal module whatever the code.  The
  // four operations have both operands, so they test both decimal flags in
  // one load each; the other codes may have no second operand.
  const tree_code code = static_cast<tree_code>(icode);
  const auto binary = [&] { return (op0->decimal | op1->decimal) == 0; };
  const auto any_decimal = [&] {
    return op0->decimal || (op1 && op1->decimal);
  };
  // The kernels write every word of the result record on every path, so
  // the record needs no clearing here.
  switch (code) {
    case PLUS_EXPR:
      if (binary())
        return do_add(r, op0, op1, 0);
      break;
    case MINUS_EXPR:
      if (binary())
        return do_add(r, op0, op1, 1);
      break;
    case MULT_EXPR:
      if (binary())
        return do_multiply(r, op0, op1);
      break;
    case RDIV_EXPR:
      if (binary())
        return do_divide(r, op0, op1);
      break;
    case FIX_TRUNC_EXPR:
    case NEGATE_EXPR:
    case ABS_EXPR:
    case MIN_EXPR:
    case MAX_EXPR:
      if (!any_decimal())
        REAL_MUSTTAIL
      return unary_or_extremum(r, icode, op0, op1);
      break;
    default:
      // An unknown code is the decimal module's to reject when it has a
      // decimal operand.
      if (!any_decimal())
        REAL_MUSTTAIL
      return unary_or_extremum(r, icode, op0, op1);
      break;
  }
  return decimal_real_arithmetic(r, code, op0, op1);
}

real_value real_value_negate(const real_value *op0) {
  real_value r;
  real_arithmetic(&r, NEGATE_EXPR, op0, nullptr);
  return r;
}

real_value real_value_abs(const real_value *op0) {
  real_value r;
  real_arithmetic(&r, ABS_EXPR, op0, nullptr);
  return r;
}
