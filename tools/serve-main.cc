// real-serve: the explorer's server, which `real serve` runs.  It is a
// program of its own so that the plain commands of `real` load no HTTP,
// TLS or compression library.
#include <string>
#include <vector>

#include "tools/serve.h"

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] != "serve")
    args.insert(args.begin(), "serve");
  return real_tool::serve_command(args);
}
