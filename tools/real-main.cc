// real: show, decode and fold floating-point values in every target format.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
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

// ARGS with each value "-" of `show` replaced by the lines of standard
// input, one value a line (blank lines skipped), after a "--" so that
// negative values need none.
std::vector<std::string> with_standard_input(std::vector<std::string> args) {
  if (args.empty() || args[0] != "show")
    return args;
  const auto separator = std::find(args.begin(), args.end(), "--");
  const auto dash = std::find(args.begin() + 1, args.end(), "-");
  if (dash == args.end())
    return args;
  std::vector<std::string> lines;
  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos)
      lines.push_back(line.substr(line.find_first_not_of(" \t")));
  }
  std::vector<std::string> out;
  bool after_separator = false, read = false;
  std::vector<std::string> values;
  for (auto it = args.begin(); it != args.end(); ++it) {
    if (*it == "-" && !read && it != args.begin()) {
      read = true;
      if (after_separator)
        out.insert(out.end(), lines.begin(), lines.end());
      else
        values = lines;
      continue;
    }
    after_separator |= it == separator;
    out.push_back(*it);
  }
  if (!values.empty()) {
    if (separator == args.end())
      out.push_back("--");
    out.insert(out.end(), values.begin(), values.end());
  }
  return out;
}

// The terminal the tables are for: COLUMNS when it is a positive number,
// else the width of the terminal on standard output, else 80; colour only
// on a terminal, and not when NO_COLOR is set to anything but "" or TERM is
// "dumb".
real_tool::terminal output_terminal() {
  real_tool::terminal term;
  const bool tty = isatty(STDOUT_FILENO) == 1;
  struct winsize size {};
  if (const char *columns = std::getenv("COLUMNS");
      columns && std::atoi(columns) > 0)
    term.width = static_cast<size_t>(std::atoi(columns));
  else if (tty && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
           size.ws_col > 0)
    term.width = size.ws_col;
  const char *no_colour = std::getenv("NO_COLOR");
  const char *type = std::getenv("TERM");
  term.colour = tty && !(no_colour && *no_colour) &&
                !(type && std::strcmp(type, "dumb") == 0);
  return term;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], "serve") == 0)
    return run_server(argv);
  const std::vector<std::string> args =
      with_standard_input(std::vector<std::string>(argv + 1, argv + argc));
  const real_tool::command_outcome out =
      real_tool::run_command(args, output_terminal());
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
