// Writes the P3109 implementation files (tools/p3109-exemplars.h) into the
// directory given, docs/p3109 in the source tree:
//   real-p3109-exemplars docs/p3109
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/p3109-exemplars.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: real-p3109-exemplars DIRECTORY\n");
    return 2;
  }
  for (const std::string &file : real_tool::p3109_exemplar_files()) {
    const std::string path = std::string(argv[1]) + "/" + file;
    std::ofstream out(path);
    out << real_tool::p3109_exemplar(file);
    if (!out) {
      std::fprintf(stderr, "real-p3109-exemplars: cannot write %s\n",
                   path.c_str());
      return 1;
    }
  }
  return 0;
}
