// real: show, decode and fold floating-point values in every target format.
#include <iostream>
#include <string>
#include <vector>

#include "tools/real-commands.h"
#if REAL_TOOL_SERVE
#include "tools/serve.h"
#endif

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
#if REAL_TOOL_SERVE
  // Only the first argument selects this, ahead of run_command; the empty test must precede
  // args[0].
  if (!args.empty() && args[0] == "serve")
    return real_tool::serve_command(args);
#endif
  const real_tool::command_outcome out = real_tool::run_command(args);
  const bool failed = out.exit_status != real_tool::exit_success;
  std::ostream &stream = failed ? std::cerr : std::cout;
  // A null document, as for --help, falls through to the text even with --json; a failure's text
  // gets its newline here.
  if (out.json && !out.doc.is_null())
    stream << out.doc.dump(2) << "\n";
  else if (!out.text.empty())
    stream << out.text << (failed ? "\n" : "");
  return out.exit_status;
}
