// Reference versions of the significand primitives and the arithmetic
// kernels of real-internal.h, written as directly as the definitions read:
// one 32-bit word at a time, the long division one quotient bit per step,
// the multiplication as the twenty half-word partial products added one by
// one through the reference addition.  Each has the contract of the fast
// function of the same name and must agree with it bit for bit, in the
// record and in the returned flag; the tests and the fuzz-reference target
// compare them.  Slow on purpose: nothing but the tests uses them.
#ifndef REAL_TESTS_REFERENCE_KERNELS_H
#define REAL_TESTS_REFERENCE_KERNELS_H

#include <cstdint>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/kernels.h"
#include "real/src/core/record.h"

namespace ref {

// Word I of A's significand, zero outside words 0 to 4.
uint32_t sig_word(const real_value *a, int i);
// Half-word I (bits 16I to 16I + 15) of A's significand.
uint32_t sig_half_word(const real_value *a, int i);

// The primitives, as declared in real-internal.h.
bool sticky_rshift_significand(real_value *r, const real_value *a, unsigned n);
void rshift_significand(real_value *r, const real_value *a, unsigned n);
void lshift_significand(real_value *r, const real_value *a, unsigned n);
void lshift_significand_1(real_value *r, const real_value *a);
bool add_significands(real_value *r, const real_value *a, const real_value *b);
bool sub_significands(real_value *r, const real_value *a, const real_value *b,
                      int carry);
void neg_significand(real_value *r, const real_value *a);
int cmp_significands(const real_value *a, const real_value *b);
int cmp_significand_0(const real_value *a);
void set_significand_bit(real_value *r, unsigned n);
bool test_significand_bit(const real_value *r, unsigned n);
void clear_significand_below(real_value *r, unsigned n);
bool div_significands(real_value *r, const real_value *a, const real_value *b);
void normalize(real_value *r);

// normalize, and whether it flushed a nonzero significand to zero.
bool normalize_lost_value(real_value *r);
// The product (DIVIDE false) or quotient of A and B when either is not a
// normal value.
void special_product(real_value *r, const real_value *a, const real_value *b,
                     bool divide);

// The kernels, as declared in real-internal.h; R may be A or B.
bool do_add(real_value *r, const real_value *a, const real_value *b,
            int subtract_p);
bool do_multiply(real_value *r, const real_value *a, const real_value *b);
bool do_divide(real_value *r, const real_value *a, const real_value *b);

}  // namespace ref

// Addition and subtraction with the signature of the other two kernels, fast
// and reference, for the differentials that take a kernel as a pointer.
inline bool add_fast(real_value *r, const real_value *a, const real_value *b) {
  return do_add(r, a, b, 0);
}
inline bool sub_fast(real_value *r, const real_value *a, const real_value *b) {
  return do_add(r, a, b, 1);
}
inline bool add_ref(real_value *r, const real_value *a, const real_value *b) {
  return ref::do_add(r, a, b, 0);
}
inline bool sub_ref(real_value *r, const real_value *a, const real_value *b) {
  return ref::do_add(r, a, b, 1);
}

#endif
