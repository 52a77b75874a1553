// A shared object of another project with libreal linked into it: the
// library must be position-independent code for this to link.
#include "host/tree.h"
#include "real/real.h"

// The high or low word (WORD 0 or 1) of the double image of 0.1 + 0.2.
extern "C" unsigned long plugin_sum_image_word(int word) {
  real_value a, b, sum;
  real_from_string3(&a, "0.1", DFmode);
  real_from_string3(&b, "0.2", DFmode);
  real_arithmetic(&sum, PLUS_EXPR, &a, &b);
  real_convert(&sum, DFmode, &sum);
  long image[2];
  real_to_target(image, &sum, DFmode);
  return static_cast<unsigned long>(image[word & 1]);
}
