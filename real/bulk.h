// Bulk conversion: arrays of images of one format converted into images of
// another, each element rounded once in the context's direction, as
// real::convert and real::to_image convert one value, bit for bit.
//
// Elements are images as unsigned numbers in host byte order, packed by
// width: one byte each for images of at most 8 bits, two for 16, four for
// 32, eight for 64; a wider image is real_format_image_words (FMT) 32-bit
// words, the most significant first.  real::image_element_bytes gives the
// stride.  Multi-word images read and write their words in the order
// real_image_to_number gives (the context's word order does not apply).
//
// Fast paths work on the bits directly where that is exact: a source of at
// most 16 bits through a table of all its images (built once per pair of
// formats and direction from the general conversion), and binary32 or
// binary64 into the IEEE-like formats of at most 32 bits (half, bfloat16,
// TF32, the FP8, FP6 and FP4 formats, binary32) by integer arithmetic
// independent of the host's floating-point state.  Every element a fast
// path does not decide (NaNs, infinities, overflow, the binade under the
// normal range) takes the general path.
#ifndef REAL_BULK_H
#define REAL_BULK_H

#include <cstddef>
#include <cstdint>

#include "real/api.h"
#include "real/export.h"

REAL_EXPORT_BEGIN

namespace real {

// Bytes of one element of FMT's images in a bulk array.
size_t image_element_bytes(const real_format *fmt);

// Where each flag was first raised: FIRST[i] is the index of the first
// element that raised the flag 1 << i (the status_ bits, invalid first), or
// bulk_none when no element did.
constexpr size_t bulk_none = ~static_cast<size_t>(0);
struct bulk_report {
  status flags = 0;
  size_t first[5] = {bulk_none, bulk_none, bulk_none, bulk_none, bulk_none};
};

// Converts the N images of SRC at IN into images of DST at OUT (arrays that
// do not overlap) in CTX's direction and tininess rule, ORs the flags
// raised into CTX and returns them; REPORT (when not null) gets them with
// the index of the first element that raised each.
status convert_images(context &ctx, const real_format *src, const void *in,
                      const real_format *dst, void *out, size_t n,
                      bulk_report *report = nullptr);

// The same on THREADS threads (0: the machine's processors), each taking
// one contiguous part: the images, the flags and the first indices are
// those of the call on one thread.
status convert_images_parallel(context &ctx, const real_format *src,
                               const void *in, const real_format *dst,
                               void *out, size_t n, unsigned threads,
                               bulk_report *report = nullptr);

}  // namespace real

REAL_EXPORT_END

#endif
