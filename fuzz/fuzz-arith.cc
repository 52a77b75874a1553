// real_arithmetic with valid operand records and the valid codes: results
// are normalized, independent of aliasing, hashed like identical records,
// commutative for addition, stable under rounding; a result that is not
// reported inexact is the exact result, checked with MPFR; and on operands
// rounded to double, the four operations rounded to double match the host's
// IEEE arithmetic bit for bit.
#include <gmp.h>
#include <mpfr.h>

#include <cmath>

#include "fuzz/fuzz-util.h"
#include "host/options.h"
#include "host/tree.h"

namespace {

double to_host(const real_value &r) {
  long image[2];
  real_to_target(image, &r, DFmode);
  const int hi = word_order_option() ? 0 : 1;
  const uint64_t bits =
      (uint64_t{image_word(image[hi])} << 32) | image_word(image[1 - hi]);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

uint64_t host_bits(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// The host's result of CODE, or false for codes without one here.
bool host_result(tree_code code, double a, double b, double *out) {
  switch (code) {
    case PLUS_EXPR:
      *out = a + b;
      return true;
    case MINUS_EXPR:
      *out = a - b;
      return true;
    case MULT_EXPR:
      *out = a * b;
      return true;
    case RDIV_EXPR:
      *out = a / b;
      return true;
    case FIX_TRUNC_EXPR:
      *out = std::trunc(a);
      return true;
    default:
      return false;
  }
}

using fuzz::to_mpfr;

// When the kernel reports no loss, the result is exact: a sum or product
// computed exactly by MPFR, a quotient whose product with the divisor gives
// the dividend back.  Operands whose exponents lie far apart are left out
// (an exact sum would need that many bits).
void check_exact_when_not_inexact(tree_code code, const real_value &a,
                                  const real_value &b, const real_value &r,
                                  bool inexact) {
  if (inexact || a.cl != rvc_normal || b.cl != rvc_normal ||
      (r.cl != rvc_normal && r.cl != rvc_zero))
    return;
  if (code != PLUS_EXPR && code != MINUS_EXPR && code != MULT_EXPR &&
      code != RDIV_EXPR)
    return;
  const long spread =
      std::labs(static_cast<long>(exponent_of(&a)) - exponent_of(&b));
  if (spread > 4000)
    return;
  mpfr_t ma, mb, mr, exact;
  mpfr_inits2(2 * SIG_TOTAL_BITS + spread + 8, ma, mb, mr, exact,
              static_cast<mpfr_ptr>(nullptr));
  to_mpfr(ma, a);
  to_mpfr(mb, b);
  to_mpfr(mr, r);
  int t = 0;
  switch (code) {
    case PLUS_EXPR:
      t = mpfr_add(exact, ma, mb, MPFR_RNDN);
      break;
    case MINUS_EXPR:
      t = mpfr_sub(exact, ma, mb, MPFR_RNDN);
      break;
    case MULT_EXPR:
      t = mpfr_mul(exact, ma, mb, MPFR_RNDN);
      break;
    default:
      // r * b == a
      t = mpfr_mul(exact, mr, mb, MPFR_RNDN);
      mpfr_set(mr, ma, MPFR_RNDN);
  }
  fuzz::check(t == 0 && mpfr_equal_p(exact, mr),
              "a result not reported inexact is exact");
  mpfr_clears(ma, mb, mr, exact, static_cast<mpfr_ptr>(nullptr));
}

void check_against_host(tree_code code, const real_value &a0,
                        const real_value &b0) {
  if (real_format_for_mode[DFmode - MIN_MODE_FLOAT] != &ieee_double_format)
    return;
  real_value a, b;
  real_convert(&a, DFmode, &a0);
  real_convert(&b, DFmode, &b0);
  double want;
  if (!host_result(code, to_host(a), to_host(b), &want))
    return;
  real_value r;
  real_arithmetic(&r, code, &a, &b);
  const double got = to_host(r);
  if (std::isnan(want)) {
    fuzz::check(std::isnan(got), "a NaN where the host has one");
    return;
  }
  fuzz::check(host_bits(got) == host_bits(want),
              "double arithmetic matches the host");
}

}  // namespace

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
  check_exact_when_not_inexact(code, a, b, r, inexact);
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

  if (!real_isnan(&a) && !real_isnan(&b))
    check_against_host(code, a, b);

  // Rounding to a format is idempotent.
  for (machine_mode mode : {SFmode, DFmode}) {
    real_value once, twice;
    real_convert(&once, mode, &r);
    real_convert(&twice, mode, &once);
    fuzz::check(real_identical(&once, &twice), "rounding is idempotent");
  }
  return 0;
}
