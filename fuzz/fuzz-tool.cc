// The real tool's show and decode commands on arbitrary arguments, through
// run_command as the command line and the explorer call it: every outcome is
// success or bad input (never an internal error or a crash), every document
// matches the schema, what show prints decodes back to itself, and the
// text of a NaN reads back as its image.
#include <fstream>

#include "fuzz/fuzz-util.h"
#include "tests/json-schema.h"
#include "tools/real-commands.h"

namespace {

const json_schema::validator &schema() { return json_schema::tool_schema(); }

// The arguments of every command that the options byte asks for.
std::vector<std::string> options(uint8_t bits) {
  std::vector<std::string> out;
  if (bits & 1)
    out.insert(out.end(), {"--word-order-option", "off"});
  if (bits & 2)
    out.insert(out.end(), {"--decimal-encoding", "dpd"});
  if (bits & 8)
    out.insert(out.end(), {"--digits", std::to_string(1 + (bits >> 4))});
  return out;
}

// Space-separated words of TEXT, at most eight.
std::vector<std::string> words(const std::string &text) {
  std::vector<std::string> out;
  std::string word;
  for (size_t i = 0; i <= text.size() && out.size() < 8; i++) {
    if (i == text.size() || text[i] == ' ') {
      if (!word.empty())
        out.push_back(word);
      word.clear();
    } else {
      word += text[i];
    }
  }
  return out;
}

real_tool::command_outcome run_checked(const std::vector<std::string> &args) {
  const real_tool::command_outcome out = real_tool::run_command(args);
  fuzz::check(out.exit_status == real_tool::exit_success ||
                  out.exit_status == real_tool::exit_bad_input,
              "the tool succeeds or refuses bad input");
  fuzz::check(!out.doc.is_null(), "every outcome has a document");
  const std::string why = schema().check(nlohmann::json::parse(out.doc.dump()));
  if (!why.empty())
    std::fprintf(stderr, "%s\n", why.c_str());
  fuzz::check(why.empty(), "the document matches the schema");
  return out;
}

// A row's image, decoded in its format with the same options, gives the
// same image and texts back.
void check_decodes_back(const std::vector<std::string> &opts,
                        const real_tool::document &row) {
  std::vector<std::string> args = {"decode"};
  args.insert(args.end(), opts.begin(), opts.end());
  args.push_back(row["format"]);
  args.push_back("0x" + row["image"].get<std::string>());
  const real_tool::command_outcome back = run_checked(args);
  fuzz::check(back.exit_status == 0, "a shown image decodes");
  fuzz::check(back.doc["row"]["image"] == row["image"],
              "a shown image decodes to itself");
  fuzz::check(back.doc["row"]["decimal"] == row["decimal"],
              "a shown image decodes to the text shown");
  fuzz::check(back.doc["reencoded"].is_null(),
              "a shown image is the one its value writes");
  if (row["class"] != "nan")
    return;
  // The text of a NaN, payload included, reads back as its image.
  std::vector<std::string> show = {"show"};
  show.insert(show.end(), opts.begin(), opts.end());
  show.insert(show.end(), {"--format", row["format"], "--", row["decimal"]});
  const real_tool::command_outcome again = run_checked(show);
  fuzz::check(again.exit_status == 0 &&
                  again.doc["values"][0]["rows"][0]["image"] == row["image"],
              "the text of a NaN reads back as its image");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::bytes in(data, size);
  const uint8_t command = in.u8();
  const std::vector<std::string> opts = options(in.u8());
  const real_format *fmt = fuzz::pick_format(in, true);
  std::string text = in.rest();
  text = text.substr(0, std::strlen(text.c_str()));

  std::vector<std::string> args = {command & 1 ? "decode" : "show"};
  args.insert(args.end(), opts.begin(), opts.end());
  if (command & 1) {
    args.push_back(command & 2 ? fmt->name : "real_internal");
  } else {
    args.insert(args.end(), {"--format", fmt->name});
    if (command & 4)
      args.push_back("--wide");  // with the neighbours
  }
  args.push_back("--");
  const std::vector<std::string> values = words(text);
  args.insert(args.end(), values.begin(), values.end());

  const real_tool::command_outcome out = run_checked(args);
  if (out.exit_status != 0)
    return 0;
  if (command & 1) {
    // A decoded image is the image given; one that its value would not
    // write names the one it would, and that one decodes to itself.
    const real_tool::document &row = out.doc["row"];
    if (out.doc["reencoded"].is_null())
      check_decodes_back(opts, row);
    return 0;
  }
  for (const real_tool::document &value : out.doc["values"])
    for (const real_tool::document &row : value["rows"])
      check_decodes_back(opts, row);
  return 0;
}
