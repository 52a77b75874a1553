// Block-scaled formats: blocks of k elements of a small format sharing one
// scale, as OCP's microscaling formats (MXFP8, MXFP6, MXFP4, MXINT8) and
// NVFP4 define them.  Element i of a block holds the value X * P_i, X the
// block's scale and P_i the element's value (times a per-tensor binary32
// scale for NVFP4).
//
// A block format is data: the element format (or an integer element), the
// scale format, k and the rule that picks the scale (docs/block-formats.md).
// Images: each element one byte (the low bits for 4- and 6-bit elements),
// the scale one byte.
//
// Encoding a block from values of any format:
// - The scale.  shared_exponent (MX): X = 2^(floor(log2 max|V_i|) -
//   emax_elem), emax_elem the exponent of the element format's largest
//   normal value; the exponent is clamped to the scale's range (E8M0: -127
//   to 127), so a block too small for its scale has elements that round
//   towards zero (or to subnormals), and one too large saturates.  A block
//   with no finite nonzero value (a zero block) takes the least scale,
//   2^-127, as the clamp gives.  scaled_maximum (NVFP4): S = max|V_i| /
//   (largest element * T), T the tensor scale, rounded to the scale format
//   to nearest with ties to even, the largest scale when it is past it,
//   the least positive one when it rounds to zero; a zero block takes +0.
// - The elements: V_i / X (exact for a power-of-two scale; a quotient for
//   NVFP4) rounded once to the element format in the context's direction,
//   saturating: a value past the largest finite element becomes it (with
//   overflow and inexact).  Integer elements (MXINT8: two's complement, n *
//   2^-6) round to an integer and saturate to -128 and 127; they raise
//   inexact, and overflow when they saturate, never underflow.
// - NaNs and infinities in the input: the scale comes from the finite
//   values.  An infinity stays an infinity in an element format that has
//   them (E5M2); a NaN, and an infinity where the element format has none,
//   becomes the element's NaN where it has one (E4M3, E5M2), with invalid
//   for an infinity or a signalling NaN.  In an element format without NaNs
//   (FP6, FP4, INT8) it makes the whole block NaN: the scale's NaN (0xff in
//   E8M0, 0x7f in E4M3) and +0 elements, invalid for an infinity or a
//   signalling NaN.
// - Decimal values are read at the record's binary precision first, as the
//   binary operations read them.
// - The flags are those of the elements' roundings (and of the specials),
//   each noted at its element's index in the report.
//
// Decoding gives the exact values X * P_i (every element NaN for a NaN
// scale).  The dot product of two blocks is the exact sum of the k products
// of their decoded elements, rounded once into the result format in the
// context's direction: the exact reference that hardware with less internal
// precision approximates.
//
// The rounding of the elements is the context's direction; the stochastic
// modes, where the library has them, apply to the elements in the same
// places (round_element and the NVFP4 quotient in real/src/blocks/blocks.cc,
// the bulk conversion for the binary32 path).
#ifndef REAL_BLOCKS_H
#define REAL_BLOCKS_H

#include <cstddef>
#include <cstdint>

#include "real/api.h"
#include "real/bulk.h"
#include "real/export.h"

REAL_EXPORT_BEGIN

namespace real {

// How a block's scale is chosen from its values.
enum class block_scale_rule : unsigned char {
  // A power of two: 2^(floor(log2 max|V_i|) - emax_elem), clamped.
  shared_exponent,
  // max|V_i| / (largest element * tensor scale), rounded to nearest.
  scaled_maximum,
};

struct block_format {
  const char *name;  // "mxfp8_e4m3"
  // The element format, of at most 8 bits with a sign and a zero; null for
  // integer elements.
  const real_format *element;
  // Integer elements: their width in bits (two's complement, at most 8)
  // and the exponent of their unit (the value of image n is n *
  // 2^integer_exponent).
  int integer_bits;
  int integer_exponent;
  // The scale's format (at most 8 bits): float8_e8m0fnu for
  // shared_exponent, a format with a sign and a zero for scaled_maximum.
  const real_format *scale;
  int k;  // elements in a full block
  block_scale_rule rule;
  // A binary32 scale per tensor multiplies every element (NVFP4).
  bool tensor_scale;
};

// k = 32, E8M0 scale: E4M3 (float8_e4m3fn), E5M2, E3M2, E2M3, E2M1
// elements, and 8-bit integers in units of 2^-6.
extern const block_format mxfp8_e4m3_block;
extern const block_format mxfp8_e5m2_block;
extern const block_format mxfp6_e3m2_block;
extern const block_format mxfp6_e2m3_block;
extern const block_format mxfp4_block;
extern const block_format mxint8_block;
// k = 16, E2M1 elements, float8_e4m3fn scale, binary32 tensor scale.
extern const block_format nvfp4_block;

// The seven in that order, and their number.
extern const block_format *const block_format_catalogue[];
extern const int block_format_catalogue_size;

// The block format named NAME ("mxfp8_e4m3", "nvfp4"...), or null.
const block_format *block_format_by_name(const char *name);

// FMT with K elements a block (K from 1 to max_block_size).
constexpr int max_block_size = 1 << 20;
block_format with_block_size(const block_format &fmt, int k);

// FMT is one the functions below take: the limits above, and elements
// whose values are integers times their least positive value below 2^31.
bool block_format_is_valid(const block_format &fmt);

// The exponent of the largest finite element (8 for E4M3, 15 for E5M2, 4
// for E3M2, 2 for E2M3 and E2M1, 0 for MXINT8), and the bits of an element
// image.
int block_element_emax(const block_format &fmt);
int block_element_bits(const block_format &fmt);

// The binary32 image of a tensor scale of 1.
constexpr uint32_t unit_tensor_scale = 0x3f800000;

// Encodes the N values V (1 to FMT.k) as one block: *SCALE gets the
// scale's image, ELEMENTS[0..N) the elements'; TENSOR_SCALE (a binary32
// image) divides the values first where FMT has a tensor scale.  ORs the
// flags into CTX and returns them; REPORT gets them with the first element
// index of each.
status encode_block(context &ctx, const block_format &fmt, const value *v,
                    size_t n, uint8_t *scale, uint8_t *elements,
                    uint32_t tensor_scale = unit_tensor_scale,
                    bulk_report *report = nullptr);

// The exact values of the N elements of a block into OUT.
void decode_block(const block_format &fmt, uint8_t scale,
                  const uint8_t *elements, size_t n, value *out,
                  uint32_t tensor_scale = unit_tensor_scale);

// The exact value of one element.
value block_element_value(const block_format &fmt, uint8_t scale,
                          uint8_t element,
                          uint32_t tensor_scale = unit_tensor_scale);

// The sum of the N products of the elements of block A (of format FA) and
// block B (of format FB), exact, rounded once to RESULT in CTX's direction.
// A NaN scale or element gives a NaN; an infinite product an infinity, and
// infinities of both signs or an infinity times zero a NaN with invalid (a
// signalling NaN element raises invalid too).  An exact zero sum is +0
// (-0 rounding downward), -0 when every product is -0.
value dot_blocks(context &ctx, const real_format *result,
                 const block_format &fa, uint8_t scale_a,
                 const uint8_t *elements_a, const block_format &fb,
                 uint8_t scale_b, const uint8_t *elements_b, size_t n,
                 uint32_t tensor_scale_a = unit_tensor_scale,
                 uint32_t tensor_scale_b = unit_tensor_scale);

// Bulk encoding: the N images of SRC at IN (packed as real/bulk.h packs
// them) as ceil(N / FMT.k) blocks, the last one holding what is left:
// SCALES gets one byte a block, ELEMENTS one byte an element.  Each block as
// encode_block encodes it; the report's indices are element indices.
// From binary32 into MX formats with floating elements the work is done on
// the bits (the bulk conversion's integer path on the scaled values).
status encode_blocks(context &ctx, const block_format &fmt,
                     const real_format *src, const void *in, size_t n,
                     uint8_t *scales, uint8_t *elements,
                     uint32_t tensor_scale = unit_tensor_scale,
                     bulk_report *report = nullptr);

// Bulk decoding: N elements in blocks of FMT.k into images of DST at OUT,
// each value rounded once to DST in CTX's direction.
status decode_blocks(context &ctx, const block_format &fmt,
                     const uint8_t *scales, const uint8_t *elements, size_t n,
                     const real_format *dst, void *out,
                     uint32_t tensor_scale = unit_tensor_scale,
                     bulk_report *report = nullptr);

// The tensor scale that maps the largest magnitude AMAX of a tensor onto
// the largest element times the largest scale of FMT, rounded to binary32
// to nearest (1 for a zero, infinite or NaN AMAX), as a binary32 image.
uint32_t tensor_scale_for(const block_format &fmt, const value &amax);

}  // namespace real

REAL_EXPORT_END

#endif
