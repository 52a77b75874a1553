// Rounding a value to a target format, conversion between modes, and the
// dispatch to the codecs that write and read target images.
#include "host/dfp.h"
#include "real/real-internal.h"

namespace {

void underflow_to_zero(const real_format *fmt, real_value *r) {
  get_zero(r, fmt->has_signed_zero ? r->sign : 0);
}

// Whether any significand bit below bit N is set.
bool any_bit_below(const real_value *r, unsigned int n) {
  const unsigned w = n / SIG_WORD_BITS;
  for (unsigned i = 0; i < w; i++)
    if (r->sig[i] != 0)
      return true;
  return (r->sig[w] & ((1u << (n % SIG_WORD_BITS)) - 1)) != 0;
}

// Rounds R to nearest at bit NP2, ties to even.  Returns false when the
// carry took the exponent past EMAX2 and R became an infinity.
bool round_to_nearest_even(real_value *r, unsigned int np2, int emax2) {
  const bool guard = test_significand_bit(r, np2 - 1);
  const bool lsb = test_significand_bit(r, np2);
  const bool sticky = any_bit_below(r, np2 - 1);
  if (!guard || !(sticky || lsb))
    return true;

  real_value u;
  get_zero(&u, 0);
  set_significand_bit(&u, np2);
  if (add_significands(r, r, &u)) {
    // Every bit from NP2 up was set: the carry leaves 1.000... which is
    // 0.1000... one binade higher.
    const int exp = exponent_of(r) + 1;
    if (exp > emax2) {
      get_inf(r, r->sign);
      return false;
    }
    set_exponent(r, exp);
    r->sig[SIG_WORD_COUNT - 1] = 0x80000000u;
  }
  return true;
}

// Rounds a normal binary value.  A subnormal result keeps exponent emin with
// its top bit clear, which is the form the encoders expect.
void round_normal_for_format(const real_format *fmt, real_value *r) {
  const int p2 = fmt->p;
  const int emin2m1 = fmt->emin - 1;
  const int emax2 = fmt->emax;
  const unsigned np2 = SIG_TOTAL_BITS - p2;

  if (exponent_of(r) > emax2) {
    get_inf(r, r->sign);
    return;
  }

  if (exponent_of(r) <= emin2m1) {
    if (fmt->has_denorm) {
      const int diff = fmt->emin - exponent_of(r);
      if (diff > p2) {
        underflow_to_zero(fmt, r);
        return;
      }
      // The sticky bit keeps the shifted-out bits visible to the rounding.
      if (sticky_rshift_significand(r, r, diff))
        r->sig[0] |= 1;
      set_exponent(r, fmt->emin);
    } else if (exponent_of(r) < emin2m1) {
      underflow_to_zero(fmt, r);
      return;
    }
    // An exponent of emin - 1 without subnormals survives only if the
    // rounding carries it up to emin.
  }

  if (!fmt->round_towards_zero && !round_to_nearest_even(r, np2, emax2))
    return;

  if (exponent_of(r) <= emin2m1) {
    underflow_to_zero(fmt, r);
    return;
  }

  clear_significand_below(r, np2);
}

}  // namespace

void round_for_format(const real_format *fmt, real_value *r) {
  if (r->decimal) {
    if (fmt->b == 10) {
      decimal_round_for_format(fmt, r);
      return;
    }
    decimal_real_convert(r, DFmode, r);
  }

  switch (r->cl) {
    case rvc_zero:
      if (!fmt->has_signed_zero)
        r->sign = 0;
      return;

    case rvc_inf:
      return;

    case rvc_nan:
      // The payload keeps the format's precision; the flags decide the
      // quiet bit when the image is written.
      clear_significand_below(r, SIG_TOTAL_BITS - fmt->p);
      return;

    case rvc_normal:
      round_normal_for_format(fmt, r);
      return;

    default:
      gcc_unreachable();
  }
}

void real_convert(real_value *r, machine_mode mode, const real_value *a) {
  const real_format *fmt = real_mode_format(mode);
  if (fmt == nullptr)
    gcc_unreachable();

  if (r != a)
    *r = *a;
  if (a->decimal || fmt->b == 10)
    decimal_real_convert(r, mode, a);

  round_for_format(fmt, r);

  // Undo the subnormal shift: values held by the module stay normalized.
  if (r->cl == rvc_normal && !r->decimal)
    normalize(r);
}

real_value real_value_truncate(machine_mode mode, real_value a) {
  real_value r;
  real_convert(&r, mode, &a);
  return r;
}

bool exact_real_truncate(machine_mode mode, const real_value *a) {
  const real_format *fmt = real_mode_format(mode);
  if (fmt == nullptr)
    gcc_unreachable();

  // Values in or below the subnormal range are refused outright.
  if (exponent_of(a) <= fmt->emin - 1)
    return false;

  real_value t;
  real_convert(&t, mode, a);
  return real_identical(&t, a);
}

long real_to_target_fmt(long *buf, const real_value *r_orig,
                        const real_format *fmt) {
  real_value r = *r_orig;
  round_for_format(fmt, &r);

  // Room for the longest image, so a null buffer is safe for every format.
  long local[REAL_MAX_IMAGE_WORDS];
  if (buf == nullptr)
    buf = local;

  fmt->encode(fmt, buf, &r);
  return buf[0];
}

long real_to_target(long *buf, const real_value *r, machine_mode mode) {
  const real_format *fmt = real_mode_format(mode);
  if (fmt == nullptr)
    gcc_unreachable();
  return real_to_target_fmt(buf, r, fmt);
}

void real_from_target_fmt(real_value *r, const long *buf,
                          const real_format *fmt) {
  fmt->decode(fmt, r, buf);
}

void real_from_target(real_value *r, const long *buf, machine_mode mode) {
  const real_format *fmt = real_mode_format(mode);
  if (fmt == nullptr)
    gcc_unreachable();
  fmt->decode(fmt, r, buf);
}

int significand_size(machine_mode mode) {
  const real_format *fmt = real_mode_format(mode);
  if (fmt == nullptr)
    return 0;

  if (fmt->b == 10) {
    // log2(10) to eight digits: enough to give the binary width of every
    // decimal precision used.
    const double log2_10 = 3.3219281;
    return static_cast<int>(fmt->p * log2_10);
  }
  return fmt->p;
}
