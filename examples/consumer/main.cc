// A program of another project that uses the library through add_subdirectory.
#include <cstdio>

#include "host/tree.h"
#include "real/real.h"

int main() {
  const bool less = real_compare(LT_EXPR, &dconsthalf, &dconst1);
  const bool greater = real_compare(GT_EXPR, &dconstm1, &dconst1);
  std::printf("0.5 < 1: %s, -1 > 1: %s\n", less ? "true" : "false",
              greater ? "true" : "false");
  return less && !greater ? 0 : 1;
}
