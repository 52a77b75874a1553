// Decimal images of the widths 32, 64 and 128 as hexadecimal text, for the
// tests against Python's decimal module: the format of a width, and images
// read and written by the format's own codec (BID unless the DPD option is
// set; word order least significant first).
#ifndef TESTS_DFP_IMAGES_H
#define TESTS_DFP_IMAGES_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"

namespace dfp_images {

inline const real_format *format_of(int w) {
  return w == 32   ? &decimal_single_format
         : w == 64 ? &decimal_double_format
                   : &decimal_quad_format;
}

inline machine_mode mode_of(int w) {
  return w == 32 ? SDmode : w == 64 ? DDmode : TDmode;
}

inline int words_of(int w) { return w / 32; }

// Image words least significant first (word_order_option clear).
inline void image_from_hex(int w, const std::string &hex, long *buf) {
  for (int i = 0; i < words_of(w); i++) {
    size_t end = hex.size() - 8 * i;
    buf[i] = static_cast<long>(std::stoul(hex.substr(end - 8, 8), nullptr, 16));
  }
}

inline std::string hex_of_image(int w, const long *buf) {
  std::string s;
  char part[9];
  for (int i = words_of(w) - 1; i >= 0; i--) {
    std::snprintf(part, sizeof part, "%08x", image_word(buf[i]));
    s += part;
  }
  return s;
}

inline real_value decode(int w, const std::string &hex) {
  long buf[4];
  image_from_hex(w, hex, buf);
  real_value r;
  format_of(w)->decode(format_of(w), &r, buf);
  return r;
}

inline std::string encode(int w, const real_value &r) {
  long buf[4];
  format_of(w)->encode(format_of(w), buf, &r);
  return hex_of_image(w, buf);
}

// The lines that the generator SCRIPT (in tests/data) writes for each of
// WIDTHS with SEED and COUNT, one process per width run at once; empty when
// the generator cannot run.
inline std::map<int, std::vector<std::string>> generated_cases(
    const char *script, unsigned seed, int count,
    const std::vector<int> &widths) {
  std::map<int, std::vector<std::string>> all;
  char dir[] = "/tmp/dfp-cases-XXXXXX";
  if (!mkdtemp(dir))
    return all;
  std::string cmd = "cd " + std::string(dir) + " && (";
  for (int w : widths)
    cmd += std::string("python3 " REAL_TEST_DATA_DIR "/") + script + " " +
           std::to_string(seed) + " " + std::to_string(count) + " " +
           std::to_string(w) + " > " + std::to_string(w) + ".txt & ";
  cmd += "wait)";
  const bool ran = std::system(cmd.c_str()) == 0;
  for (int w : widths) {
    const std::string path =
        std::string(dir) + "/" + std::to_string(w) + ".txt";
    if (ran) {
      std::ifstream f(path);
      for (std::string line; std::getline(f, line);)
        all[w].push_back(line);
    }
    std::remove(path.c_str());
  }
  rmdir(dir);
  return all;
}

}  // namespace dfp_images

#endif
