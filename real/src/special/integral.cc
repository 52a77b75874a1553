// Integral rounding, integer powers, scaling by powers of two and exact
// inverses, built from the arithmetic kernels.  Additions, multiplications and
// divisions go through real_arithmetic so that decimal operands reach the
// decimal module; binary results are those of the kernels themselves.
#include <climits>
#include <cstdint>

#include "host/system.h"
#include "host/tree.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/kernels.h"
#include "real/src/significand/significand.h"
#include "real/src/text/text.h"

namespace {

// The significand of a power of two: only bit 159 set.
bool power_of_two_significand_p(const real_value *r) {
  return r->sig[SIG_WORD_COUNT - 1] == SIG_TOP_WORD_MSB && r->sig[3] == 0 &&
         r->sig[2] == 0 && r->sig[1] == 0 && r->sig[0] == 0;
}

}  // namespace

int real_exponent(const real_value *r) {
  switch (r->cl) {
    case rvc_zero:
      return 0;
    case rvc_inf:
    case rvc_nan:
      return INT_MAX;
    case rvc_normal:
      return exponent_of(r);
    default:
      real_unreachable();
  }
}

void real_ldexp(real_value *r, const real_value *op0, int exp) {
  *r = *op0;
  if (r->cl != rvc_normal)
    return;

  // Summed in 64 bits: an EXP near the int limits must still land on the
  // infinity or zero, not wrap into range.
  const long long e = static_cast<long long>(exponent_of(op0)) + exp;
  if (e > EXP_LIMIT)
    get_inf(r, op0->sign);
  else if (e < -EXP_LIMIT)
    get_zero(r, op0->sign);
  else
    set_exponent(r, static_cast<int>(e));
}

bool exact_real_inverse(machine_mode mode, real_value *r) {
  const real_value *one = real_digit(1);

  if (r->cl != rvc_normal || !power_of_two_significand_p(r))
    return false;

  // The reciprocal of a power of two is exact at 160 bits unless it leaves
  // the exponent range; what decides is whether it survives MODE's range.
  real_value u;
  do_divide(&u, one, r);
  real_convert(&u, mode, &u);

  // A denormal of MODE that is still a power of two counts as exact.
  if (u.cl != rvc_normal || !power_of_two_significand_p(&u))
    return false;

  *r = u;
  return true;
}

bool real_powi(real_value *r, machine_mode mode, const real_value *x,
               long long n) {
  if (n == 0) {
    *r = dconst1;
    return false;
  }

  // The magnitude is taken in unsigned arithmetic: the most negative N has
  // magnitude 2^63.
  const bool neg = n < 0;
  const uint64_t magnitude =
      neg ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);

  real_value t = *x;
  bool inexact = false;
  bool started = false;
  for (int bit = 63; bit >= 0; bit--) {
    const bool set = (magnitude >> bit) & 1u;
    if (started) {
      inexact |= real_arithmetic(&t, MULT_EXPR, &t, &t);
      if (set)
        inexact |= real_arithmetic(&t, MULT_EXPR, &t, x);
    } else if (set) {
      started = true;
    }
  }

  if (neg)
    inexact |= real_arithmetic(&t, RDIV_EXPR, &dconst1, &t);

  // The final rounding is not reported: only loss in the 160-bit steps is.
  real_convert(r, mode, &t);
  return inexact;
}

void real_trunc(real_value *r, machine_mode mode, const real_value *x) {
  do_fix_trunc(r, x);
  if (mode != VOIDmode)
    real_convert(r, mode, r);
}

void real_floor(real_value *r, machine_mode mode, const real_value *x) {
  real_value t;
  do_fix_trunc(&t, x);
  if (!real_identical(&t, x) && x->sign)
    real_arithmetic(&t, PLUS_EXPR, &t, &dconstm1);

  if (mode != VOIDmode)
    real_convert(r, mode, &t);
  else
    *r = t;
}

void real_ceil(real_value *r, machine_mode mode, const real_value *x) {
  real_value t;
  do_fix_trunc(&t, x);
  if (!real_identical(&t, x) && !x->sign)
    real_arithmetic(&t, PLUS_EXPR, &t, &dconst1);

  if (mode != VOIDmode)
    real_convert(r, mode, &t);
  else
    *r = t;
}

void real_round(real_value *r, machine_mode mode, const real_value *x) {
  // Halfway cases go away from zero: add one half toward the sign of X and
  // truncate.  At 160 bits a value just below one half does not reach one.
  real_arithmetic(r, x->sign ? MINUS_EXPR : PLUS_EXPR, x, &dconsthalf);
  do_fix_trunc(r, r);
  if (mode != VOIDmode)
    real_convert(r, mode, r);
}

bool real_isinteger(const real_value *c, machine_mode mode) {
  real_value cint;
  real_trunc(&cint, mode, c);
  return real_identical(c, &cint);
}
