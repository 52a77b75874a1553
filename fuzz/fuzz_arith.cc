// real_arithmetic with valid operand records and the valid codes.
#include "fuzz/fuzz-util.h"
#include "host/tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const tree_code codes[] = {PLUS_EXPR, MINUS_EXPR,     MULT_EXPR,
                                    RDIV_EXPR, FIX_TRUNC_EXPR, NEGATE_EXPR,
                                    MIN_EXPR,  MAX_EXPR,       ABS_EXPR};
  fuzz::bytes in(data, size);
  const tree_code code = codes[in.u8() % 9];
  const real_value a = fuzz::make_value(in);
  const real_value b = fuzz::make_value(in);

  real_value r;
  const bool inexact = real_arithmetic(&r, code, &a, &b);
  fuzz::check(fuzz::normalized(r), "results are normalized");
  if (r.cl == rvc_normal)
    fuzz::check(!r.signalling && !r.canonical && !r.decimal,
                "normal results carry no NaN flags");

  // The result may be an operand.
  real_value aliased = a;
  const bool inexact2 = real_arithmetic(&aliased, code, &aliased, &b);
  fuzz::check(inexact == inexact2 && real_identical(&r, &aliased),
              "an aliased result is the same");
  fuzz::check(real_hash(&r) == real_hash(&aliased),
              "identical records hash alike");

  // Addition does not depend on the order of its operands (but for two
  // NaNs, where the second one wins).
  if (code == PLUS_EXPR && !(real_isnan(&a) && real_isnan(&b))) {
    real_value s;
    const bool inexact3 = real_arithmetic(&s, PLUS_EXPR, &b, &a);
    fuzz::check(inexact3 == inexact && real_identical(&s, &r),
                "addition commutes");
  }

  // Rounding to a format is idempotent.
  for (machine_mode mode : {SFmode, DFmode}) {
    real_value once, twice;
    real_convert(&once, mode, &r);
    real_convert(&twice, mode, &once);
    fuzz::check(real_identical(&once, &twice), "rounding is idempotent");
  }
  return 0;
}
