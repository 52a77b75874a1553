// The arithmetic kernels at 160 bits and the arithmetic entry point.
//
// The kernels never round: they truncate to the 160-bit window, record lost
// bits in the sticky bit (bit 0) and report them through their result.
#include <cstring>

#include "host/dfp.h"
#include "real/real-internal.h"

namespace {

// What a kernel does for a pair of operand classes other than two normal
// values.
enum special_action {
  take_a,     // *r = *a (with the result's sign for products and quotients)
  take_b,     // *r = *b (with the result's sign, or negated for a subtraction)
  make_zero,  // zero of the result's sign
  make_inf,   // infinity of the result's sign
  make_qnan,  // canonical quiet NaN of the result's sign
  main_path,  // both operands normal
  zero_zero,  // addition of two zeros
  inf_inf,    // addition of two infinities
};

// Rows: class of a; columns: class of b.
constexpr special_action add_table[4][4] = {
    /* zero   */ {zero_zero, take_b, take_b, take_b},
    /* normal */ {take_a, main_path, take_b, take_b},
    /* inf    */ {take_a, take_a, inf_inf, take_b},
    /* nan    */ {take_a, take_a, take_a, take_b},
};

constexpr special_action multiply_table[4][4] = {
    /* zero   */ {make_zero, make_zero, make_qnan, take_b},
    /* normal */ {make_zero, main_path, make_inf, take_b},
    /* inf    */ {make_qnan, make_inf, make_inf, take_b},
    /* nan    */ {take_a, take_a, take_a, take_b},
};

constexpr special_action divide_table[4][4] = {
    /* zero   */ {make_qnan, make_zero, make_zero, take_b},
    /* normal */ {make_inf, main_path, make_zero, take_b},
    /* inf    */ {make_inf, make_inf, make_qnan, take_b},
    /* nan    */ {take_a, take_a, take_a, take_b},
};

// The result of a product or quotient whose operands are not both normal;
// every such result takes SIGN.  NaN operands pass through unquieted.
void apply_product_action(special_action action, real_value *r,
                          const real_value *a, const real_value *b, int sign) {
  switch (action) {
    case take_a:
      *r = *a;
      r->sign = sign;
      return;
    case take_b:
      *r = *b;
      r->sign = sign;
      return;
    case make_zero:
      get_zero(r, sign);
      return;
    case make_inf:
      get_inf(r, sign);
      return;
    case make_qnan:
      get_canonical_qnan(r, sign);
      return;
    default:
      gcc_unreachable();
  }
}

// Half-word I (bits 16I to 16I + 15) of A's significand.
inline uint32_t sig_half_word(const real_value *a, int i) {
  return (a->sig[i / 2] >> (16 * (i % 2))) & 0xffffu;
}

// normalize, and whether it flushed a nonzero significand to zero because
// the exponent fell below -EXP_LIMIT: such a value was lost, not computed.
bool normalize_lost_value(real_value *r) {
  const bool nonzero = cmp_significand_0(r) != 0;
  normalize(r);
  return nonzero && r->cl == rvc_zero;
}

}  // namespace

bool do_add(real_value *r, const real_value *a, const real_value *b,
            int subtract_p) {
  const int requested = subtract_p;
  int sign = a->sign;
  subtract_p = (a->sign ^ b->sign) ^ subtract_p;

  switch (add_table[a->cl][b->cl]) {
    case take_a:
      *r = *a;
      return false;
    case take_b:
      *r = *b;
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
        *r = *a;
      return false;
    case main_path:
      break;
    default:
      gcc_unreachable();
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

  // b lies wholly below the window: a stands, and nothing marks the loss.
  if (dexp >= SIG_TOTAL_BITS) {
    *r = *a;
    r->sign = sign;
    return true;
  }

  bool inexact = false;
  real_value aligned;
  if (dexp > 0) {
    inexact = sticky_rshift_significand(&aligned, b, dexp);
    b = &aligned;
  }

  if (subtract_p) {
    // Borrowing the lost bits keeps the truncated difference below the exact
    // one, so the sticky bit marks it correctly.
    if (sub_significands(r, a, b, inexact)) {
      neg_significand(r, r);
      sign ^= 1;
    }
  } else if (add_significands(r, a, b)) {
    inexact |= sticky_rshift_significand(r, r, 1);
    if (exp == EXP_LIMIT) {
      get_inf(r, sign);
      return true;
    }
    set_significand_bit(r, SIG_TOTAL_BITS - 1);
    exp++;
  }

  r->cl = rvc_normal;
  r->sign = sign;
  set_exponent(r, exp);
  r->signalling = 0;
  r->canonical = 0;
  r->decimal = 0;

  const bool lost = normalize_lost_value(r);
  if (r->cl == rvc_zero)
    r->sign = 0;
  else
    r->sig[0] |= inexact;
  return inexact || lost;
}

bool do_multiply(real_value *r, const real_value *a, const real_value *b) {
  const int sign = a->sign ^ b->sign;
  const special_action action = multiply_table[a->cl][b->cl];
  if (action != main_path) {
    apply_product_action(action, r, a, b, sign);
    return false;
  }

  real_value local;
  real_value *rr = (r == a || r == b) ? &local : r;
  std::memset(rr, 0, sizeof(*rr));
  bool inexact = false;

  // Partial products are accumulated from the least significant upward; each
  // addition truncates and sets its own sticky bit.
  for (int i = 0; i < 2 * SIG_WORD_COUNT; i++) {
    const uint32_t ai = sig_half_word(a, i);
    if (ai == 0)
      continue;
    for (int j = 0; j < 2; j++) {
      // Overflow and underflow are judged before normalization.
      const int exp =
          exponent_of(a) + exponent_of(b) - SIG_TOTAL_BITS + 16 * (i + j);
      if (exp > EXP_LIMIT) {
        get_inf(r, sign);
        return true;
      }
      if (exp < -EXP_LIMIT) {
        inexact = true;
        continue;
      }

      real_value u;
      std::memset(&u, 0, sizeof(u));
      u.cl = rvc_normal;
      set_exponent(&u, exp);
      for (int k = j; k < 2 * SIG_WORD_COUNT; k += 2)
        u.sig[k / 2] = ai * sig_half_word(b, k);

      inexact |= normalize_lost_value(&u);
      inexact |= do_add(rr, rr, &u, 0);
    }
  }

  rr->sign = sign;
  if (rr != r)
    *r = *rr;
  return inexact;
}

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

bool real_arithmetic(real_value *r, int icode, const real_value *op0,
                     const real_value *op1) {
  // Decimal operands belong to the decimal module whatever the code.
  if (op0->decimal || (op1 && op1->decimal))
    return decimal_real_arithmetic(r, static_cast<tree_code>(icode), op0, op1);

  const tree_code code = static_cast<tree_code>(icode);
  switch (code) {
    case PLUS_EXPR:
    case MINUS_EXPR:
    case MULT_EXPR:
    case RDIV_EXPR:
      if (r != op0 && r != op1)
        std::memset(r, 0, sizeof(*r));
      break;
    default:
      break;
  }

  switch (code) {
    case PLUS_EXPR:
      return do_add(r, op0, op1, 0);
    case MINUS_EXPR:
      return do_add(r, op0, op1, 1);
    case MULT_EXPR:
      return do_multiply(r, op0, op1);
    case RDIV_EXPR:
      return do_divide(r, op0, op1);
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
      gcc_unreachable();
  }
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
