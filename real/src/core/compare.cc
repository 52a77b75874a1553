// Comparison, classification, identity and hashing of values.
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/decimal.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"

namespace {

// Orders two values, answers the comparison codes, classifies values, and tests identity and
// hashes them. do_compare settles a pair by class, then sign, then exponent, then significand, and
// hands back the caller's nan_result once a NaN is present; real_compare chooses that result so
// that one ordering serves ordered and unordered predicates alike. real_identical and real_hash go
// by the stored fields instead, and must change together so that identical records keep hashing
// alike.
constexpr int class_pair(int a, int b) { return a * 4 + b; }

// -1 or 1 for a nonzero value of class zero-or-normal against the other one.
inline int sign_order(const real_value *x, int when_negative) {
  return x->sign ? when_negative : -when_negative;
}

}  // namespace

int do_compare(const real_value *a, const real_value *b, int nan_result) {
  // The two classes fold into one case label: normal against infinity is 1 * 4 + 2 = 6.
  switch (class_pair(a->cl, b->cl)) {
    case class_pair(rvc_zero, rvc_zero):
      return 0;

    case class_pair(rvc_zero, rvc_normal):
      if (b->decimal)
        return decimal_do_compare(a, b, nan_result);
      // The zero's own sign plays no part: against -3 the result is 1, against +3 it is -1.
      return sign_order(b, 1);
    case class_pair(rvc_zero, rvc_inf):
    case class_pair(rvc_normal, rvc_inf):
      return sign_order(b, 1);

    case class_pair(rvc_normal, rvc_zero):
      if (a->decimal)
        return decimal_do_compare(a, b, nan_result);
      return sign_order(a, -1);
    case class_pair(rvc_inf, rvc_zero):
    case class_pair(rvc_inf, rvc_normal):
      return sign_order(a, -1);

    case class_pair(rvc_inf, rvc_inf):
      // +inf against -inf gives 1 - 0 = 1, and equal signs give 0. The casts keep the subtraction
      // signed.
      return static_cast<int>(b->sign) - static_cast<int>(a->sign);

    case class_pair(rvc_zero, rvc_nan):
    case class_pair(rvc_normal, rvc_nan):
    case class_pair(rvc_inf, rvc_nan):
    case class_pair(rvc_nan, rvc_zero):
    case class_pair(rvc_nan, rvc_normal):
    case class_pair(rvc_nan, rvc_inf):
    case class_pair(rvc_nan, rvc_nan):
      return nan_result;

    case class_pair(rvc_normal, rvc_normal):
      break;

    default:
      real_unreachable();
  }

  if (a->sign != b->sign)
    return static_cast<int>(b->sign) - static_cast<int>(a->sign);

  if (a->decimal || b->decimal)
    return decimal_do_compare(a, b, nan_result);

  int ret;
  // With equal signs and normalized significands, the larger exponent alone means the larger
  // magnitude; the significands matter only on a tie.
  if (exponent_of(a) > exponent_of(b))
    ret = 1;
  else if (exponent_of(a) < exponent_of(b))
    ret = -1;
  else
    ret = cmp_significands(a, b);

  // The order so far is of magnitudes, so negatives reverse it: -8 against -2 has the larger
  // exponent, ret is 1, and the result is -1.
  return a->sign ? -ret : ret;
}

// The nan_result passed must fail an ordered test and satisfy an unordered one: LT passes 1, and 1
// < 0 is false; UNLT passes -1, and -1 < 0 is true.
bool real_compare(int icode, const real_value *op0, const real_value *op1) {
  switch (icode) {
    case LT_EXPR:
      return do_compare(op0, op1, 1) < 0;
    case LE_EXPR:
      return do_compare(op0, op1, 1) <= 0;
    case GT_EXPR:
      return do_compare(op0, op1, -1) > 0;
    case GE_EXPR:
      return do_compare(op0, op1, -1) >= 0;
    case EQ_EXPR:
      return do_compare(op0, op1, -1) == 0;
    case NE_EXPR:
      return do_compare(op0, op1, -1) != 0;
    case UNORDERED_EXPR:
      return op0->cl == rvc_nan || op1->cl == rvc_nan;
    case ORDERED_EXPR:
      return op0->cl != rvc_nan && op1->cl != rvc_nan;
    case UNLT_EXPR:
      return do_compare(op0, op1, -1) < 0;
    case UNLE_EXPR:
      return do_compare(op0, op1, -1) <= 0;
    case UNGT_EXPR:
      return do_compare(op0, op1, 1) > 0;
    case UNGE_EXPR:
      return do_compare(op0, op1, 1) >= 0;
    // Here 0 stands for unordered, making UNEQ true and LTGT false on a NaN.
    case UNEQ_EXPR:
      return do_compare(op0, op1, 0) == 0;
    case LTGT_EXPR:
      return do_compare(op0, op1, 0) != 0;
    default:
      real_unreachable();
  }
}

bool real_isinf(const real_value *r) { return r->cl == rvc_inf; }

bool real_isnan(const real_value *r) { return r->cl == rvc_nan; }

bool real_isfinite(const real_value *r) {
  return r->cl == rvc_zero || r->cl == rvc_normal;
}

// Reads the sign bit whatever the class, so -0 and a NaN with its sign set count as negative.
bool real_isneg(const real_value *r) { return r->sign; }

bool real_isnegzero(const real_value *r) {
  return r->cl == rvc_zero && r->sign;
}

namespace {

bool same_significands(const real_value *a, const real_value *b) {
  for (int i = 0; i < SIG_WORD_COUNT; i++)
    if (a->sig[i] != b->sig[i])
      return false;
  return true;
}

uint32_t xor_significand(const real_value *r) {
  uint32_t h = 0;
  for (int i = 0; i < SIG_WORD_COUNT; i++)
    h ^= r->sig[i];
  return h;
}

}  // namespace

// Stricter than EQ_EXPR for zeros, since +0 and -0 differ, yet a NaN can be identical to itself.
bool real_identical(const real_value *a, const real_value *b) {
  if (a->cl != b->cl || a->sign != b->sign)
    return false;

  switch (a->cl) {
    case rvc_zero:
    case rvc_inf:
      return true;

    case rvc_normal:
      if (a->decimal != b->decimal || exponent_of(a) != exponent_of(b))
        return false;
      return same_significands(a, b);

    case rvc_nan:
      if (a->signalling != b->signalling)
        return false;
      // The canonical NaN is written the same whatever payload it holds.
      if (a->canonical || b->canonical)
        return a->canonical == b->canonical;
      return same_significands(a, b);

    default:
      real_unreachable();
  }
}

unsigned int real_hash(const real_value *r) {
  // Class sits in bits 0 and 1, sign in bit 2, and a normal value's exponent starts at bit 3.
  uint32_t h = r->cl | (r->sign << 2);
  switch (r->cl) {
    case rvc_zero:
    case rvc_inf:
      return h;

    case rvc_normal:
      h |= static_cast<uint32_t>(exponent_of(r)) << 3;
      return h ^ xor_significand(r);

    case rvc_nan:
      if (r->signalling)
        h ^= ~0u;
      // The payload must stay out of the hash, because real_identical ignores it for canonical
      // NaNs.
      if (r->canonical)
        return h;
      return h ^ xor_significand(r);

    default:
      real_unreachable();
  }
}

void real_copysign(real_value *r, const real_value *x) { r->sign = x->sign; }
