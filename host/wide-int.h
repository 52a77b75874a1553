// A small arbitrary-precision integer module in the shape the host compiler
// offers: integers of a precision in bits, stored as signed 64-bit blocks,
// least significant first, of which the first len are stored and every block
// above len is a copy of the sign of block len - 1.  A stored value is
// canonical: len is as small as that rule allows, and the bits of the top
// block above the precision are copies of bit precision - 1.
#ifndef REAL_HOST_WIDE_INT_H
#define REAL_HOST_WIDE_INT_H

#include <cstdint>

typedef int64_t HOST_WIDE_INT;
typedef uint64_t unsigned_HOST_WIDE_INT;
constexpr unsigned int HOST_BITS_PER_WIDE_INT = 64;

// Largest number of blocks, and so the largest precision (576 bits).
constexpr unsigned int WIDE_INT_MAX_ELTS = 9;
constexpr unsigned int WIDE_INT_MAX_PRECISION =
    WIDE_INT_MAX_ELTS * HOST_BITS_PER_WIDE_INT;

enum signop { SIGNED = 0, UNSIGNED = 1 };

class wide_int;

// A read-only view of a block array with its len and precision.  The bits of
// its top stored block above the precision may be sign copies or zeros; every
// operation reads the value within the precision only.
class wide_int_ref {
 public:
  wide_int_ref(const HOST_WIDE_INT *val, unsigned int len,
               unsigned int precision)
      : val_(val), len_(len), precision_(precision) {}
  wide_int_ref(const wide_int &x);  // NOLINT: views convert implicitly

  const HOST_WIDE_INT *get_val() const { return val_; }
  unsigned int get_len() const { return len_; }
  unsigned int get_precision() const { return precision_; }
  // Block I, or the sign copy above the stored blocks.
  HOST_WIDE_INT elt(unsigned int i) const;

 private:
  const HOST_WIDE_INT *val_;
  unsigned int len_;
  unsigned int precision_;
};

class wide_int {
 public:
  wide_int() : val_{0}, len_(1), precision_(1) {}

  // BLOCKS[0..LEN) as an integer of PRECISION bits, made canonical.
  static wide_int from_array(const HOST_WIDE_INT *blocks, unsigned int len,
                             unsigned int precision);
  // X brought to PRECISION bits: truncated, or extended by SGN.
  static wide_int from(const wide_int_ref &x, unsigned int precision,
                       signop sgn);

  unsigned int get_precision() const { return precision_; }
  unsigned int get_len() const { return len_; }
  const HOST_WIDE_INT *get_val() const { return val_; }
  HOST_WIDE_INT *write_val() { return val_; }
  // Sets len and precision after the blocks were written, sign-extending the
  // top block from bit precision - 1 so that the value is canonical.
  void set_len(unsigned int len, unsigned int precision);
  HOST_WIDE_INT elt(unsigned int i) const;

  // Same precision and same value.
  bool operator==(const wide_int &o) const;
  bool operator!=(const wide_int &o) const { return !(*this == o); }

 private:
  HOST_WIDE_INT val_[WIDE_INT_MAX_ELTS];
  unsigned int len_;
  unsigned int precision_;
};

inline wide_int_ref::wide_int_ref(const wide_int &x)
    : val_(x.get_val()), len_(x.get_len()), precision_(x.get_precision()) {}

namespace wi {

// The six out-of-line operations: each writes blocks into VAL, which has room
// for the blocks of the result precision, and returns the new len.  The
// results are canonical.
unsigned int force_to_size(HOST_WIDE_INT *val, const HOST_WIDE_INT *xval,
                           unsigned int xlen, unsigned int xprecision,
                           unsigned int precision, signop sgn);
unsigned int lrshift_large(HOST_WIDE_INT *val, const HOST_WIDE_INT *xval,
                           unsigned int xlen, unsigned int xprecision,
                           unsigned int precision, unsigned int shift);
// OP0 - OP1 modulo 2^PREC; *OVERFLOW (when given) tells whether the true
// difference of the operands read with SGN does not fit.
unsigned int sub_large(HOST_WIDE_INT *val, const HOST_WIDE_INT *op0,
                       unsigned int op0len, const HOST_WIDE_INT *op1,
                       unsigned int op1len, unsigned int prec, signop sgn,
                       bool *overflow);
// Leading zero bits within the precision (the precision for zero).
int clz(const wide_int_ref &x);
unsigned int from_array(HOST_WIDE_INT *val, const HOST_WIDE_INT *xval,
                        unsigned int xlen, unsigned int precision,
                        bool need_canon);
// WIDTH bits set from bit START upward, complemented when NEGATE.
unsigned int shifted_mask(HOST_WIDE_INT *val, unsigned int start,
                          unsigned int width, bool negate, unsigned int prec);

// Integers of PRECISION bits from a signed or unsigned 64-bit value.
wide_int shwi(HOST_WIDE_INT x, unsigned int precision);
wide_int uhwi(unsigned_HOST_WIDE_INT x, unsigned int precision);

// Every bit within the precision is clear.
bool zero_p(const wide_int_ref &x);
// Bit precision - 1 is set and SGN is SIGNED.
bool neg_p(const wide_int_ref &x, signop sgn = SIGNED);
// -X, ~X and X shifted right by SHIFT with zeros entering, all modulo
// 2^precision.
wide_int neg(const wide_int_ref &x);
wide_int bit_not(const wide_int_ref &x);
wide_int lrshift(const wide_int_ref &x, unsigned int shift);

}  // namespace wi

#endif
