// real: show, decode and fold floating-point values in every target format.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/real-commands.h"

namespace {

// The directory of this program's executable, with a trailing '/'; empty
// when it cannot be told.
std::string own_directory() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return "";
  const std::string exe(path, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

// `real serve ...`: runs the server program next to this one in place of
// this process (same process, so signals reach the server).  Returns only
// when it cannot be run.
int run_server(char **argv) {
  const std::string server = own_directory() + "real-serve";
  execv(server.c_str(), argv);
  std::cerr << "real: serve: cannot run " << server << ": "
            << std::strerror(errno) << "\n";
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "serve")
    return run_server(argv);
  const real_tool::command_outcome out = real_tool::run_command(args);
  const bool failed = out.exit_status != real_tool::exit_success;
  std::ostream &stream = failed ? std::cerr : std::cout;
  if (out.json && !out.doc.is_null())
    stream << out.doc.dump(2) << "\n";
  else if (!out.text.empty())
    stream << out.text << (failed ? "\n" : "");
  stream.flush();
  // A write that failed (a full disk, a closed pipe) is an error of its
  // own: the output is not what the command produced.
  if (!stream) {
    std::cerr << "real: cannot write the output: "
              << std::strerror(errno ? errno : EIO) << "\n";
    return 1;
  }
  return out.exit_status;
}
