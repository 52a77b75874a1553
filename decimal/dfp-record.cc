// The check that a decimal record is one the module can hold.
#include "decimal/dfp-bid.h"
#include "real/plugin/dfp.h"

namespace {

// The class the decimal128 number X gives a record.
real_value_class class_of(dfp128 x) {
  if (bid128_isNaN(x))
    return rvc_nan;
  if (bid128_isInf(x))
    return rvc_inf;
  if (bid128_isZero(x))
    return rvc_zero;
  return rvc_normal;
}

}  // namespace

bool decimal_record_is_well_formed(const real_value *r) {
  if (r->canonical || r->sig[4] > TAIL_ABOVE_HALF)
    return false;
  if (r->cl != rvc_normal && (exponent_of(r) != 0 || r->sig[4] != 0))
    return false;
  if (exponent_of(r) < -EXP_LIMIT)
    return false;
  dfp128 x;
  x.w[0] = r->sig[0] | static_cast<uint64_t>(r->sig[1]) << 32;
  x.w[1] = r->sig[2] | static_cast<uint64_t>(r->sig[3]) << 32;
  if (class_of(x) != r->cl)
    return false;
  const bool snan = r->cl == rvc_nan && bid128_isSignaling(x);
  return static_cast<bool>(r->signalling) == snan;
}
