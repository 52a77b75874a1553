// The commands of the `real` tool as functions: each builds a document (the
// JSON value `--json` prints, described with its schema in docs/tool.md) and
// the table is rendered from that document.  The command line and programs
// that embed the tool call the same entry point.
#ifndef REAL_TOOLS_REAL_COMMANDS_H
#define REAL_TOOLS_REAL_COMMANDS_H

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace real_tool {

// Keys keep the order they were written in, as docs/tool.md shows them.
using document = nlohmann::ordered_json;

// The version in the "schema" key of every document.
constexpr int document_schema = 1;

// Exit statuses of the tool.
constexpr int exit_success = 0;
constexpr int exit_bad_input = 2;
constexpr int exit_internal_error = 1;

// What a command produced.
struct command_outcome {
  int exit_status = exit_success;
  // The command's document; on failure an error document
  // {"schema", "command", "error": {"message", "exit_status"}}; null for
  // --help.
  document doc;
  // True when --json was given: the command line then prints DOC (on stderr
  // for an error) instead of TEXT.
  bool json = false;
  // The rendering for a terminal: the table, the help text, or for an error
  // the line "real: MESSAGE" (no trailing newline after an error).
  std::string text;
};

// Runs the command ARGS (the arguments after the program name, as a shell
// passes them: {"show", "--format", "double", "0.1"}).  Never prints and
// never exits; bad input of any kind gives exit_bad_input and one message
// naming what is wrong.  The word order and decimal encoding options of the
// library are set for the call and restored after it, so calls must not run
// concurrently.
command_outcome run_command(const std::vector<std::string> &args);

// The terminal the tables of TEXT are laid out for: its width in columns,
// and whether it takes colour (the command line sets it only for a
// terminal, without NO_COLOR).
struct terminal {
  size_t width = 80;
  bool colour = false;
};
command_outcome run_command(const std::vector<std::string> &args,
                            const terminal &term);

}  // namespace real_tool

#endif
