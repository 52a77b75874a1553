// Calls into the shared object that holds libreal.
#include <cstdio>

extern "C" unsigned long plugin_sum_image_word(int word);

int main() {
  const unsigned long hi = plugin_sum_image_word(0);
  const unsigned long lo = plugin_sum_image_word(1);
  std::printf("through a shared object: %08lx %08lx\n", hi, lo);
  return hi == 0x3fd33333 && lo == 0x33333334 ? 0 : 1;
}
