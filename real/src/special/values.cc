// Special values: infinity, NaNs with a payload given as text, the largest
// finite value of a mode and exact powers of two.
#include <cstring>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/decimal.h"
#include "real/src/core/record.h"

namespace {

// Reads the payload digits of STR into R's significand, modulo 2^160.
// Returns the character that stopped the digits.
const char *read_nan_payload(real_value *r, const char *str) {
  while (ISSPACE(*str))
    str++;
  // The sign is read past and never applied: the NaN stays positive.
  if (*str == '-' || *str == '+')
    str++;

  unsigned base = 10;
  if (*str == '0') {
    if (str[1] == 'x' || str[1] == 'X') {
      base = 16;
      str += 2;
    } else {
      base = 8;
      str++;
    }
  }

  for (unsigned d; (d = hex_value(*str)) < base; str++) {
    if (base == 16) {
      lshift_significand(r, r, 4);
    } else if (base == 8) {
      lshift_significand(r, r, 3);
    } else {
      real_value times2;
      lshift_significand_1(&times2, r);
      lshift_significand(r, r, 3);
      add_significands(r, r, &times2);
    }
    real_value digit;
    std::memset(&digit, 0, sizeof(digit));
    digit.sig[0] = d;
    add_significands(r, r, &digit);
  }
  return str;
}

}  // namespace

void real_inf(real_value *r) { get_inf(r, 0); }

bool real_nan(real_value *r, const char *str, int quiet, machine_mode mode) {
  const real_format *fmt = required_mode_format(mode, __func__);
  // A format with a single NaN has no signalling one: asking for it gives
  // the quiet one.
  if (fmt->has_nans && !format_has_snans(fmt))
    quiet = 1;

  if (*str == '\0') {
    if (quiet)
      get_canonical_qnan(r, 0);
    else
      get_canonical_snan(r, 0);
    return true;
  }

  std::memset(r, 0, sizeof(*r));
  r->cl = rvc_nan;
  if (*read_nan_payload(r, str) != '\0')
    return false;

  // Payload bit 0 lands on bit 160 - pnan; bit 159 is the quiet bit's place
  // and is never part of the payload.
  lshift_significand(r, r, SIG_TOTAL_BITS - fmt->pnan);
  clear_significand_bit(r, SIG_TOTAL_BITS - 1);
  r->signalling = !quiet;
  return true;
}

void real_maxval(real_value *r, int sign, machine_mode mode) {
  real_max_finite(r, sign, required_mode_format(mode, __func__));
}

void real_2expN(real_value *r, int n, machine_mode fmode) {
  std::memset(r, 0, sizeof(*r));

  // 2^n is 0.1 (binary) * 2^(n + 1); n is compared before adding so that n
  // near INT_MAX cannot overflow.
  if (n >= EXP_LIMIT) {
    r->cl = rvc_inf;
  } else if (n < -EXP_LIMIT - 1) {
    // Stays positive zero.
  } else {
    r->cl = rvc_normal;
    set_exponent(r, n + 1);
    r->sig[SIG_WORD_COUNT - 1] = SIG_TOP_WORD_MSB;
  }

  if (decimal_float_mode_p(fmode))
    decimal_real_convert(r, fmode, r);
}
