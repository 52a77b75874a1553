// `real block`: values encoded as one block of a block-scaled format
// (real/blocks.h), with the scale and every element's image, value and
// error against its input.
#ifndef REAL_TOOLS_BLOCK_COMMAND_H
#define REAL_TOOLS_BLOCK_COMMAND_H

#include <string>
#include <vector>

#include "real/rounding.h"
#include "tools/real-commands.h"
#include "tools/real-tool.h"

namespace CLI {
class App;
}

namespace real_tool {

struct block_arguments {
  std::vector<std::string> values;
  std::string format;
  std::string from = "real_internal";
  std::string tensor_scale;
  int block_size = 0;  // 0: the format's k
};

// Adds the `block` subcommand (its own options; the caller adds the common
// ones) to APP, filling ARGS when it is parsed.
CLI::App *add_block_command(CLI::App &app, block_arguments *args);

// The command's document and its table.
result<document> block_document(const block_arguments &args,
                                const text_style &style,
                                real::rounding rounding);
std::string render_block(const document &doc);

}  // namespace real_tool

#endif
