// The record's significand primitives and normalize, for every layer above
// the significand layer.  Private to the module.
#ifndef REAL_SRC_CORE_RECORD_H
#define REAL_SRC_CORE_RECORD_H

#include "real/real-primitives.h"
#include "real/real.h"
#include "real/src/significand/significand.h"

// Significand primitives on the record.  Each reads the 160-bit significands
// of its operands as unsigned integers, applies one operation of the
// significand layer (significand.h) and writes r->sig only: the class, sign,
// exponent and flags of *R are left as they are.  Every operand is read
// before R is written, so R may be A or B, except in div_significands,
// where R must not be B.

// r->sig = a->sig >> N, for 0 <= N <= 160; returns whether a 1 bit was
// shifted out.
bool sticky_rshift_significand(real_value *r, const real_value *a,
                               unsigned int n);
void lshift_significand_1(real_value *r, const real_value *a);
// r->sig = a->sig + b->sig modulo 2^160; returns the carry out of bit 159.
bool add_significands(real_value *r, const real_value *a, const real_value *b);
// r->sig = a->sig - b->sig - CARRY modulo 2^160, where CARRY counts as 1
// when nonzero (a borrow into bit 0); returns the borrow out of bit 159,
// that is whether a->sig < b->sig + CARRY.
bool sub_significands(real_value *r, const real_value *a, const real_value *b,
                      int carry);
// r->sig = -a->sig modulo 2^160.
void neg_significand(real_value *r, const real_value *a);
// -1, 0 or 1 as a->sig is below, equal to or above b->sig.
int cmp_significands(const real_value *a, const real_value *b);
// 0 when every bit of a->sig is clear, 1 otherwise.
int cmp_significand_0(const real_value *a);
// Bit N of the significand, 0 <= N < 160.
void set_significand_bit(real_value *r, unsigned int n);
bool test_significand_bit(const real_value *r, unsigned int n);
// Clears the significand bits below bit N (all of them from N = 160 up).
void clear_significand_below(real_value *r, unsigned int n);
// For normalized a->sig and b->sig (bit 159 set; the quotient then lies in
// [2^158, 2^160)): r->sig = floor(a->sig * 2^159 / b->sig); returns whether
// the division left a remainder.  The caller marks it in the sticky bit.
bool div_significands(real_value *r, const real_value *a, const real_value *b);
// Normalizes a binary record of class rvc_normal: shifts the significand
// left until bit 159 is set, lowering the exponent by the shift.  An
// all-zero significand makes R a zero (class and exponent only; sign and
// flags kept); an exponent that would fall below -EXP_LIMIT flushes R to a
// zero of its sign with every other bit cleared.  A decimal value (the
// decimal module's) is left untouched.
void normalize(real_value *r);

#endif
