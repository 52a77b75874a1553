// The wide-integer operations.  Every operation first spreads its operands
// over whole unsigned 64-bit blocks (at most nine), works on those, and then
// stores the result back in canonical form; inputs may alias the result.
#include "host/wide-int.h"

#include "host/system.h"
#include "real/src/base/portability.h"

namespace {

// Modular integer arithmetic for precisions of 1 to 576 bits, done on fixed stack arrays. The raw
// functions in wi write blocks into a caller's buffer and return a len; the wrappers that return a
// wide_int pass them write_val() and give the returned len to set_len, which completes the object.
// Reading through spread replaces whatever a caller left above the precision, and writing through
// canonize restores the sign-copy form, so the steps between may leave stray bits above the
// precision.
constexpr unsigned int B = HOST_BITS_PER_WIDE_INT;
constexpr unsigned int MAX_ELTS = WIDE_INT_MAX_ELTS;

unsigned int blocks_for(unsigned int precision) {
  return (precision + B - 1) / B;
}

// Precision 0 would make precision - 1 wrap around, and a precision above 576 would run past the
// MAX_ELTS arrays on the stack.
void check_precision(unsigned int precision) {
  real_assert(precision >= 1 && precision <= WIDE_INT_MAX_PRECISION);
}

// The low K bits (0 < K < 64).
uint64_t low_mask(unsigned int k) { return (uint64_t{1} << k) - 1; }

uint64_t sign_copy(uint64_t block) {
  return (block >> (B - 1)) ? ~uint64_t{0} : 0;
}

// X sign-extended from bit BITS - 1 (0 < BITS < 64).
uint64_t sign_extend(uint64_t x, unsigned int bits) {
  // Flipping the sign bit and subtracting it again copies it upward: for 8 bits, 0xff gives 0x7f -
  // 0x80 = -1, while 0x7f gives 0xff - 0x80 = 0x7f.
  const uint64_t m = uint64_t{1} << (bits - 1);
  return ((x & low_mask(bits)) ^ m) - m;
}

// Block I of the stored blocks XVAL[0..XLEN), sign copies above.
uint64_t stored_block(const HOST_WIDE_INT *xval, unsigned int xlen,
                      unsigned int i) {
  // Length zero reads as the integer 0; without this test the last line would index before the
  // array.
  if (xlen == 0)
    return 0;
  if (i < xlen)
    return static_cast<uint64_t>(xval[i]);
  return sign_copy(static_cast<uint64_t>(xval[xlen - 1]));
}

bool stored_bit(const HOST_WIDE_INT *xval, unsigned int xlen,
                unsigned int bit) {
  return (stored_block(xval, xlen, bit / B) >> (bit % B)) & 1;
}

// Writes blocks 0..N-1 of the integer XVAL[0..XLEN) of XPRECISION bits, read
// with SGN: the bits at and above XPRECISION are copies of bit XPRECISION - 1
// for SIGNED and zeros for UNSIGNED, whatever the stored blocks hold there.
void spread(uint64_t *out, unsigned int n, const HOST_WIDE_INT *xval,
            unsigned int xlen, unsigned int xprecision, signop sgn) {
  // The sign bit may lie above the stored blocks, so it is fetched through stored_bit, which
  // supplies sign copies there.
  const bool negative = sgn == SIGNED && stored_bit(xval, xlen, xprecision - 1);
  const uint64_t fill = negative ? ~uint64_t{0} : 0;
  for (unsigned int i = 0; i < n; i++) {
    uint64_t b = stored_block(xval, xlen, i);
    // With xprecision 80, block 0 passes unchanged, block 1 keeps its low 16 bits and takes the
    // rest from fill, and block 2 upward is fill alone. The middle case calls low_mask with 1 to
    // 63, the range it needs.
    if (i * B >= xprecision) {
      b = fill;
    } else if ((i + 1) * B > xprecision) {
      const uint64_t keep = low_mask(xprecision - i * B);
      b = (b & keep) | (fill & ~keep);
    }
    out[i] = b;
  }
}

void spread(uint64_t *out, unsigned int n, const wide_int_ref &x, signop sgn) {
  spread(out, n, x.get_val(), x.get_len(), x.get_precision(), sgn);
}

// Stores the low PRECISION bits held in BLOCKS into VAL in canonical form and
// returns the len.  BLOCKS is changed.
unsigned int canonize(HOST_WIDE_INT *val, uint64_t *blocks,
                      unsigned int precision) {
  const unsigned int n = blocks_for(precision);
  // The top block is extended before trimming, because the loop compares whole blocks and stray
  // bits above the precision would keep a redundant block.
  if (precision % B != 0)
    blocks[n - 1] = sign_extend(blocks[n - 1], precision % B);
  // A block is dropped only when the one below implies it. For 128 bits, {5, 0} shrinks to {5},
  // but {2^63, 0} keeps both blocks, since the low one alone would read as negative. One block
  // remains even for zero.
  unsigned int len = n;
  while (len > 1 && blocks[len - 1] == sign_copy(blocks[len - 2]))
    len--;
  for (unsigned int i = 0; i < len; i++)
    val[i] = static_cast<HOST_WIDE_INT>(blocks[i]);
  return len;
}

}  // namespace

HOST_WIDE_INT wide_int_ref::elt(unsigned int i) const {
  return static_cast<HOST_WIDE_INT>(stored_block(val_, len_, i));
}

HOST_WIDE_INT wide_int::elt(unsigned int i) const {
  return static_cast<HOST_WIDE_INT>(stored_block(val_, len_, i));
}

void wide_int::set_len(unsigned int len, unsigned int precision) {
  check_precision(precision);
  real_assert(len >= 1 && len <= blocks_for(precision));
  len_ = len;
  precision_ = precision;
  // This holds only when the last block straddles the precision, so precision % B is 1 to 63 here.
  // Len is taken as given and not shortened.
  if (len * B > precision)
    val_[len - 1] = static_cast<HOST_WIDE_INT>(
        sign_extend(static_cast<uint64_t>(val_[len - 1]), precision % B));
}

wide_int wide_int::from_array(const HOST_WIDE_INT *blocks, unsigned int len,
                              unsigned int precision) {
  wide_int r;
  // Evaluating the argument fills r's blocks, so they are in place when set_len adjusts the top
  // one.
  r.set_len(wi::from_array(r.write_val(), blocks, len, precision, true),
            precision);
  return r;
}

wide_int wide_int::from(const wide_int_ref &x, unsigned int precision,
                        signop sgn) {
  wide_int r;
  r.set_len(wi::force_to_size(r.write_val(), x.get_val(), x.get_len(),
                              x.get_precision(), precision, sgn),
            precision);
  return r;
}

bool wide_int::operator==(const wide_int &o) const {
  if (precision_ != o.precision_)
    return false;
  uint64_t a[MAX_ELTS], b[MAX_ELTS];
  const unsigned int n = blocks_for(precision_);
  // Both sides are zero-extended to full blocks, so neither a different len nor different bits
  // above the precision can make equal values compare unequal.
  spread(a, n, *this, UNSIGNED);
  spread(b, n, o, UNSIGNED);
  for (unsigned int i = 0; i < n; i++)
    if (a[i] != b[i])
      return false;
  return true;
}

namespace wi {

unsigned int force_to_size(HOST_WIDE_INT *val, const HOST_WIDE_INT *xval,
                           unsigned int xlen, unsigned int xprecision,
                           unsigned int precision, signop sgn) {
  check_precision(xprecision);
  check_precision(precision);
  uint64_t t[MAX_ELTS];
  // SGN matters only when widening: 8-bit 0x80 becomes 0xff80 in 16 bits when SIGNED and 0x0080
  // when UNSIGNED.
  spread(t, blocks_for(precision), xval, xlen, xprecision, sgn);
  return canonize(val, t, precision);
}

unsigned int lrshift_large(HOST_WIDE_INT *val, const HOST_WIDE_INT *xval,
                           unsigned int xlen, unsigned int xprecision,
                           unsigned int precision, unsigned int shift) {
  check_precision(xprecision);
  check_precision(precision);
  uint64_t t[MAX_ELTS], r[MAX_ELTS];
  // All nine blocks are filled, not just those of the precision, so the loop reads zeros above the
  // operand.
  spread(t, MAX_ELTS, xval, xlen, xprecision, UNSIGNED);
  const unsigned int ofs = shift / B;
  const unsigned int s = shift % B;
  // A shift of 68 has ofs 1 and s 4, so r[0] is t[1] >> 4 with the low 4 bits of t[2] on top. The
  // s == 0 case stands apart because shifting a 64-bit block by 64 is undefined.
  for (unsigned int i = 0; i < MAX_ELTS; i++) {
    const uint64_t lo = i + ofs < MAX_ELTS ? t[i + ofs] : 0;
    const uint64_t hi = i + ofs + 1 < MAX_ELTS ? t[i + ofs + 1] : 0;
    r[i] = s == 0 ? lo : (lo >> s) | (hi << (B - s));
  }
  return canonize(val, r, precision);
}

unsigned int sub_large(HOST_WIDE_INT *val, const HOST_WIDE_INT *op0,
                       unsigned int op0len, const HOST_WIDE_INT *op1,
                       unsigned int op1len, unsigned int prec, signop sgn,
                       bool *overflow) {
  check_precision(prec);
  const unsigned int n = blocks_for(prec);
  uint64_t a[MAX_ELTS], b[MAX_ELTS], r[MAX_ELTS];
  spread(a, n, op0, op0len, prec, UNSIGNED);
  spread(b, n, op1, op1len, prec, UNSIGNED);

  uint64_t borrow = 0;
  for (unsigned int i = 0; i < n; i++) {
    const uint64_t d = a[i] - b[i];
    // At most one of the two tests is true: if a[i] < b[i], then d wrapped and is at least 1, so
    // taking off a borrow of 1 cannot wrap again.
    const uint64_t borrow_out = (a[i] < b[i]) | (d < borrow);
    r[i] = d - borrow;
    borrow = borrow_out;
  }

  if (overflow) {
    const unsigned int top = prec - 1;
    // Signed overflow needs operands of different signs and a result whose sign differs from
    // op0's: in 8 bits, 0x80 - 0x01 gives 0x7f. All this runs before canonize, which overwrites
    // the bits above PREC that the unsigned test reads.
    const bool sa = (a[top / B] >> (top % B)) & 1;
    const bool sb = (b[top / B] >> (top % B)) & 1;
    const bool sr = (r[top / B] >> (top % B)) & 1;
    // Unsigned: the borrow out of bit PREC - 1 is set exactly when op0 < op1.
    // The blocks hold zeros above PREC, so that borrow is the last one when
    // PREC fills the blocks and otherwise shows in the bits above PREC.
    bool unsigned_borrow;
    if (prec % B == 0)
      unsigned_borrow = borrow != 0;
    else
      unsigned_borrow = (r[n - 1] >> (prec % B)) != 0;
    *overflow = sgn == SIGNED ? (sa != sb && sr != sa) : unsigned_borrow;
  }
  return canonize(val, r, prec);
}

int clz(const wide_int_ref &x) {
  const unsigned int prec = x.get_precision();
  check_precision(prec);
  const unsigned int n = blocks_for(prec);
  uint64_t t[MAX_ELTS];
  spread(t, n, x, UNSIGNED);
  // real_clz64 also counts the zeros above the precision in the top block, so these are taken off.
  // For the value 1 in 80 bits, n is 2 and unused is 48, giving 64 + 63 - 48 = 79.
  const unsigned int unused = n * B - prec;
  for (unsigned int i = n; i-- > 0;)
    if (t[i] != 0)
      return static_cast<int>((n - 1 - i) * B +
                              static_cast<unsigned>(real_clz64(t[i])) - unused);
  return static_cast<int>(prec);
}

unsigned int from_array(HOST_WIDE_INT *val, const HOST_WIDE_INT *xval,
                        unsigned int xlen, unsigned int precision,
                        bool need_canon) {
  check_precision(precision);
  real_assert(xlen >= 1 && xlen <= blocks_for(precision));
  // Without NEED_CANON the caller vouches that the blocks are already canonical, and they are
  // copied as they stand.
  if (!need_canon) {
    for (unsigned int i = 0; i < xlen; i++)
      val[i] = xval[i];
    return xlen;
  }
  uint64_t t[MAX_ELTS];
  spread(t, blocks_for(precision), xval, xlen, precision, SIGNED);
  return canonize(val, t, precision);
}

unsigned int shifted_mask(HOST_WIDE_INT *val, unsigned int start,
                          unsigned int width, bool negate, unsigned int prec) {
  check_precision(prec);
  const unsigned int n = blocks_for(prec);
  // The loop below compares bit - start with width, as start + width could wrap. Start 4 and width
  // 8 in 16 bits give 0x0ff0, or 0xf00f when negated; a width of 0 sets nothing.
  uint64_t t[MAX_ELTS] = {};
  // Bits at or above the precision do not exist.
  for (unsigned int bit = start; bit - start < width && bit < prec; bit++)
    t[bit / B] |= uint64_t{1} << (bit % B);
  if (negate)
    for (unsigned int i = 0; i < n; i++)
      t[i] = ~t[i];
  return canonize(val, t, prec);
}

wide_int shwi(HOST_WIDE_INT x, unsigned int precision) {
  wide_int r;
  r.write_val()[0] = x;
  // The value is cut to the precision here: 300 in 8 bits becomes 0x2c, or 44.
  r.set_len(1, precision);
  return r;
}

wide_int uhwi(unsigned_HOST_WIDE_INT x, unsigned int precision) {
  wide_int r;
  r.write_val()[0] = static_cast<HOST_WIDE_INT>(x);
  // A top bit set would read as negative; above 64 bits a zero block says
  // otherwise.
  if (precision > B && (x >> (B - 1)) != 0) {
    r.write_val()[1] = 0;
    r.set_len(2, precision);
  } else {
    r.set_len(1, precision);
  }
  return r;
}

bool zero_p(const wide_int_ref &x) {
  check_precision(x.get_precision());
  const unsigned int n = blocks_for(x.get_precision());
  uint64_t t[MAX_ELTS];
  spread(t, n, x, UNSIGNED);
  for (unsigned int i = 0; i < n; i++)
    if (t[i] != 0)
      return false;
  return true;
}

bool neg_p(const wide_int_ref &x, signop sgn) {
  if (sgn == UNSIGNED)
    return false;
  return stored_bit(x.get_val(), x.get_len(), x.get_precision() - 1);
}

wide_int neg(const wide_int_ref &x) {
  // Computed as 0 - x, so the most negative value maps to itself: in 8 bits, 0x80 stays 0x80.
  const HOST_WIDE_INT zero = 0;
  wide_int r;
  r.set_len(sub_large(r.write_val(), &zero, 1, x.get_val(), x.get_len(),
                      x.get_precision(), UNSIGNED, nullptr),
            x.get_precision());
  return r;
}

wide_int bit_not(const wide_int_ref &x) {
  const unsigned int prec = x.get_precision();
  check_precision(prec);
  const unsigned int n = blocks_for(prec);
  uint64_t t[MAX_ELTS];
  spread(t, n, x, SIGNED);
  for (unsigned int i = 0; i < n; i++)
    t[i] = ~t[i];
  wide_int r;
  r.set_len(canonize(r.write_val(), t, prec), prec);
  return r;
}

wide_int lrshift(const wide_int_ref &x, unsigned int shift) {
  const unsigned int prec = x.get_precision();
  wide_int r;
  if (prec <= B) {
    // One block: no call is needed.
    check_precision(prec);
    // The stored block can carry sign copies above the precision, which would be shifted in. In 8
    // bits, 0x80 is stored as -128 and must give 0x08 when shifted by 4.
    uint64_t b = static_cast<uint64_t>(x.elt(0));
    if (prec < B)
      b &= low_mask(prec);
    // Large counts are answered here, since shifting a 64-bit block by 64 or more is undefined.
    b = shift >= prec ? 0 : b >> shift;
    r.write_val()[0] = static_cast<HOST_WIDE_INT>(b);
    r.set_len(1, prec);
    return r;
  }
  r.set_len(
      lrshift_large(r.write_val(), x.get_val(), x.get_len(), prec, prec, shift),
      prec);
  return r;
}

}  // namespace wi
