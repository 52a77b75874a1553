// IBM double-double codec: a value is the unevaluated sum of two IEEE
// doubles, the high double being the value rounded to double and the low
// double the remainder, also rounded to double.  The halves use the double
// descriptor whose NaN convention matches.
#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"
#include "real/src/formats/codecs.h"
#include "real/src/rounding/rounding.h"

namespace {

const real_format *double_half_format(const real_format *fmt) {
  return fmt->qnan_msb_set ? &ieee_double_format : &mips_double_format;
}

}  // namespace

void encode_ibm_extended(const real_format *fmt, long *buf,
                         const real_value *r) {
  encode_ibm_extended_in_order(fmt, buf, r, word_order_option());
}

void encode_ibm_extended_in_order(const real_format *fmt, long *buf,
                                  const real_value *r, bool msw_first) {
  const real_format *base_fmt = double_half_format(fmt);

  // A value rounded below emin arrives in the shifted subnormal form; the
  // high double must see it normalized again.
  real_value normr = *r;
  if (normr.cl == rvc_normal && !normr.decimal)
    normalize(&normr);

  real_value u = normr;
  round_for_format(base_fmt, &u);
  encode_ieee_double_in_order(base_fmt, buf, &u, msw_first);

  if (u.cl == rvc_normal) {
    real_value v;
    do_add(&v, &normr, &u, 1);
    round_for_format(base_fmt, &v);
    encode_ieee_double_in_order(base_fmt, buf + 2, &v, msw_first);
  } else {
    // A zero, infinity or NaN lives in the high double alone; the low double
    // is +0 whatever the sign.
    buf[2] = 0;
    buf[3] = 0;
  }
}

void decode_ibm_extended(const real_format *fmt, real_value *r,
                         const long *buf) {
  decode_ibm_extended_in_order(fmt, r, buf, word_order_option());
}

void decode_ibm_extended_in_order(const real_format *fmt, real_value *r,
                                  const long *buf, bool msw_first) {
  const real_format *base_fmt = double_half_format(fmt);

  real_value u;
  decode_ieee_double_in_order(base_fmt, &u, buf, msw_first);
  if (u.cl != rvc_normal) {
    *r = u;
    return;
  }

  real_value v;
  decode_ieee_double_in_order(base_fmt, &v, buf + 2, msw_first);
  do_add(r, &u, &v, 0);
}
