// What the arithmetic kernels do when an operand is not a normal value:
// the action for each pair of operand classes, and the result of a product
// or quotient so decided.  Private to the module.
#ifndef REAL_SPECIAL_OPERANDS_H
#define REAL_SPECIAL_OPERANDS_H

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "real/src/significand/record-pieces.h"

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

// The result of a product or quotient whose operands are not both normal;
// every such result takes SIGN.  NaN operands pass through unquieted.
inline void apply_product_action(special_action action, real_value *r,
                                 const real_value *a, const real_value *b,
                                 int sign) {
  switch (action) {
    case take_a:
      copy_record(r, a);
      r->sign = sign;
      return;
    case take_b:
      copy_record(r, b);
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
      real_unreachable();
  }
}

#endif
