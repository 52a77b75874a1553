// Images in a layout of the caller's choice.  Private to the module.
#ifndef REAL_SRC_IMAGES_IMAGES_H
#define REAL_SRC_IMAGES_IMAGES_H

#include "real/real.h"

// FMT's codec in LAYOUT (images/layout.cc), R as encode_NAME takes it: the
// decimal codecs and the multi-word binary ones with the layout passed in,
// the others as they are.
void real_encode_in_layout(const real_format *fmt, long *buf,
                           const real_value *r, real_image_layout layout);
void real_decode_in_layout(const real_format *fmt, real_value *r,
                           const long *buf, real_image_layout layout);

#endif
