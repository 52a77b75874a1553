// A small demonstration: makes a few values and compares and hashes them.
#include <cstdio>

#include "host/tree.h"
#include "real/real-internal.h"

int main() {
  real_value inf, nan, zero, negzero;
  get_inf(&inf, 0);
  get_canonical_qnan(&nan, 0);
  get_zero(&zero, 0);
  get_zero(&negzero, 1);

  // Only pointers are kept, so the values above must outlive the table.
  struct named {
    const char *name;
    const real_value *v;
  } values[] = {{"-1", &dconstm1}, {"-0", &negzero}, {"+0", &zero},
                {"0.5", &dconsthalf}, {"1", &dconst1}, {"+Inf", &inf},
                {"QNaN", &nan}};

  std::printf("%-6s %-6s %4s %4s %4s %9s\n", "a", "b", "<", "==", "unord",
              "hash(a)");
  // Each of the 7 values meets all 7, itself included, giving 49 lines. Both orders of a pair
  // appear, and so do the NaN against itself and the two zeros against each other.
  for (const named &a : values)
    for (const named &b : values)
      std::printf("%-6s %-6s %4d %4d %4d  %08x\n", a.name, b.name,
                  real_compare(LT_EXPR, a.v, b.v),
                  real_compare(EQ_EXPR, a.v, b.v),
                  real_compare(UNORDERED_EXPR, a.v, b.v), real_hash(a.v));
  return 0;
}
