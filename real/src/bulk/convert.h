// The bulk conversion's pieces that other bulk kernels reuse: the flags of a
// run of elements with the first index of each, and a conversion between
// two formats whose path (table, integer path or general path) is chosen
// once and then run on many short stretches of elements.
#ifndef REAL_SRC_BULK_CONVERT_H
#define REAL_SRC_BULK_CONVERT_H

#include <cstddef>
#include <memory>

#include "real/api.h"
#include "real/bulk.h"

namespace real {

// The flags of a run of elements and where each was first raised.
class flag_recorder {
 public:
  explicit flag_recorder(bulk_report *report) : report_(report) {}
  void note(size_t index, status s) {
    if ((s & ~flags_) == 0)
      return;
    if (report_ != nullptr)
      for (int bit = 0; bit < 5; bit++)
        if ((s & ~flags_) & (1u << bit))
          report_->first[bit] = index;
    flags_ |= s;
  }
  status flags() const { return flags_; }

 private:
  bulk_report *report_;
  status flags_ = 0;
};

struct conversion_table;
struct small_target;

// SRC images into DST images in the direction and tininess rule CTX has
// when it is made; N is about how many elements it will convert in all
// (a table for a 16-bit source is built only when that pays).
class prepared_conversion {
 public:
  prepared_conversion(context &ctx, const real_format *src,
                      const real_format *dst, size_t n);
  // Converts the N images at IN into OUT as convert_images does, noting the
  // flags of element i at index BASE + i, and ORs them into CTX.
  void run(context &ctx, const unsigned char *in, unsigned char *out, size_t n,
           size_t base, flag_recorder &flags) const;

 private:
  const real_format *src_, *dst_;
  rounding direction_;
  std::shared_ptr<const conversion_table> table_;
  std::shared_ptr<const small_target> target_;
};

}  // namespace real

#endif
