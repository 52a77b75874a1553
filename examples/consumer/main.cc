// A program of another project that folds 0.1 + 0.2 in the target's double
// format and prints the image and the value, and checks the same sum in
// _Decimal64 (which reaches Intel's decimal library).
#include <cstdio>

#include "host/tree.h"
#include "real/real.h"

int main() {
  real_value a, b, sum;
  real_from_string3(&a, "0.1", DFmode);
  real_from_string3(&b, "0.2", DFmode);
  real_arithmetic(&sum, PLUS_EXPR, &a, &b);
  real_convert(&sum, DFmode, &sum);

  long image[2];
  real_to_target(image, &sum, DFmode);
  char text[64];
  real_to_decimal(text, &sum, sizeof(text), 17, 0);
  std::printf("0.1 + 0.2 = %s (%08lx %08lx)\n", text, image[0], image[1]);

  const bool less = real_compare(LT_EXPR, &dconsthalf, &dconst1);

  real_value da, db, dsum, three_tenths;
  real_from_string3(&da, "0.1", DDmode);
  real_from_string3(&db, "0.2", DDmode);
  real_arithmetic(&dsum, PLUS_EXPR, &da, &db);
  real_from_string3(&three_tenths, "0.3", DDmode);
  const bool decimal_ok = real_compare(EQ_EXPR, &dsum, &three_tenths);

  return less && decimal_ok && image[0] == 0x3fd33333 && image[1] == 0x33333334
             ? 0
             : 1;
}
