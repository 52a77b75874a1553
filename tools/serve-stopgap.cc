// A partial run_command for the explorer until the tool's own lands: it
// reads only the argument vectors the server builds and fills the keys of
// schema 1 that the page reads (docs/tool.md).  Delete this file when
// tools/real-commands.cc defines run_command.
#include <cstdio>
#include <sstream>

#include "real/real.h"
#include "tools/real-commands.h"
#include "tools/real-tool.h"

namespace real_tool {
namespace {

// Expects the most significant word first and writes eight digits per word, then drops the leading
// digits beyond the image's width: 80 bits in three words give 24 digits, of which the last 20
// stay. COUNT words must hold at least BITS bits; otherwise the start position wraps around and
// substr throws.
std::string hex_digits(const uint32_t *words, int count, int bits) {
  std::string out;
  char text[16];
  for (int i = 0; i < count; i++) {
    std::snprintf(text, sizeof(text), "%08x", words[i]);
    out += text;
  }
  // Rounded up, so that a width that is no multiple of four keeps its partial top digit: 17 bits
  // take 5 digits.
  const size_t digits = (bits + 3) / 4;
  return out.substr(out.size() - digits);
}

// The image appears in two orders: "words" keeps the buffer's order, while "image", "bits" and the
// fields' bits are taken from the number, most significant first.
document row_document(const format_row &row) {
  long buf[REAL_MAX_IMAGE_WORDS] = {0};
  document words = document::array();
  for (size_t i = 0; i < row.image.size(); i++) {
    buf[i] = static_cast<long>(row.image[i]);
    char text[16];
    std::snprintf(text, sizeof(text), "%08lx", row.image[i]);
    words.push_back(text);
  }
  uint32_t number[REAL_MAX_IMAGE_WORDS] = {0};
  real_image_to_number(row.fmt, buf, number);
  const int bits = real_format_image_bits(row.fmt);
  const int count = real_format_image_words(row.fmt);
  // Bit 0 is the least significant and lies in the last of the COUNT words. With two words, bit 52
  // is bit 20 of number[0].
  auto bit = [&](int i) {
    return (number[count - 1 - i / 32] >> (i % 32)) & 1;
  };
  real_image_field fields[REAL_MAX_IMAGE_FIELDS];
  const int nfields = real_image_fields(row.fmt, buf, fields);
  document field_docs = document::array();
  std::string all_bits;
  for (int f = 0; f < nfields; f++) {
    std::string field_bits;
    // Both ends are included, so a field from 62 down to 52 yields 11 digits, highest bit first.
    for (int i = fields[f].hi; i >= fields[f].lo; i--)
      field_bits += bit(i) ? '1' : '0';
    field_docs.push_back(document{{"name", fields[f].name},
                                  {"hi", fields[f].hi},
                                  {"lo", fields[f].lo},
                                  {"bits", field_bits}});
    all_bits += (all_bits.empty() ? "" : " ") + field_bits;
  }
  // "neighbours" starts as null so that the key exists in every row; show replaces it when the
  // neighbours are asked for.
  return document{{"format", row.fmt->name},
                  {"image", hex_digits(number, count, bits)},
                  {"words", words},
                  {"status", conversion_name(row.status)},
                  {"class", class_name(row.fmt, row.value)},
                  {"negative", row.value.sign != 0},
                  {"decimal", row.decimal},
                  {"hexadecimal", row.hexadecimal},
                  {"fields", field_docs},
                  {"bits", all_bits},
                  {"neighbours", nullptr}};
}

// {"decimal", "hexadecimal", "image"} of V, a value of FMT.
document number_document(const real_format *fmt, const real_value &v,
                         int digits) {
  const format_row row = describe(fmt, v, conversion::exact, digits);
  // The whole row document is built and three keys are copied from it, so a neighbour's image gets
  // the same width and digit order as a row's.
  const document doc = row_document(row);
  return document{{"decimal", doc["decimal"]},
                  {"hexadecimal", doc["hexadecimal"]},
                  {"image", doc["image"]}};
}

// "previous" is the step towards minus infinity and "next" the one towards plus infinity, so for a
// negative value "previous" has the larger magnitude.
document neighbours_document(const format_row &row, int digits) {
  real_value previous, next, ulp;
  real_nextdown(&previous, &row.value, row.fmt);
  real_nextup(&next, &row.value, row.fmt);
  real_ulp(&ulp, &row.value, row.fmt);
  return document{{"previous", number_document(row.fmt, previous, digits)},
                  {"next", number_document(row.fmt, next, digits)},
                  {"ulp", number_document(row.fmt, ulp, digits)}};
}

// The "error" key is also the signal to run_command, which looks for it to set the exit status; a
// successful document must not use that key at its top level.
document error_document(const std::string &command,
                        const std::string &message) {
  return document{
      {"schema", document_schema},
      {"command", command},
      {"error", {{"message", message}, {"exit_status", exit_bad_input}}}};
}

// The server's argument vectors: COMMAND --json [--format F] [--digits N]
// [--neighbours] -- POSITIONAL...
struct arguments {
  std::string command;
  // Empty when no format was named: show then takes the whole catalogue, eval only ieee_double.
  std::vector<std::string> formats;
  int digits = 0;
  bool neighbours = false;
  // The meaning depends on the command: values for show, a format followed by its image for
  // decode, pieces of one expression for eval.
  std::vector<std::string> positional;
};

// One index runs through both loops: options up to "--", then positionals to the end. An option it
// does not know, such as --json, is passed over without an error.
arguments read_arguments(const std::vector<std::string> &args) {
  arguments a;
  a.command = args.empty() ? "" : args[0];
  size_t i = 1;
  for (; i < args.size() && args[i] != "--"; i++) {
    // An option that comes last, with no value after it, is ignored instead of reading past the
    // end. The value is consumed here, so even a value of "--" does not end the options.
    if (args[i] == "--format" && i + 1 < args.size()) {
      std::stringstream in(args[++i]);
      for (std::string name; std::getline(in, name, ',');)
        a.formats.push_back(name);
    } else if (args[i] == "--digits" && i + 1 < args.size()) {
      a.digits = std::stoi(args[++i]);
    } else if (args[i] == "--neighbours") {
      a.neighbours = true;
    }
  }
  // The first i++ steps over "--". Without a "--" the index is already at or past the end, and no
  // positionals are collected.
  for (i++; i < args.size(); i++)
    a.positional.push_back(args[i]);
  return a;
}

// Keeps the order and any duplicates of the names given. One unknown name empties the whole list
// and sets *ERROR; callers detect failure by that text alone, so it must be empty on entry.
std::vector<const real_format *> formats_of(const arguments &a,
                                            std::string *error) {
  std::vector<const real_format *> formats;
  if (a.formats.empty())
    for (int i = 0; i < real_format_catalogue_size; i++)
      formats.push_back(real_format_catalogue[i]);
  for (const std::string &name : a.formats) {
    auto fmt = find_format(name);
    if (!fmt.ok) {
      *error = fmt.error.message;
      return {};
    }
    formats.push_back(fmt.value);
  }
  return formats;
}

// Values are the outer level and formats the inner one: two values in three formats give two
// entries of three rows. The first value that cannot be read replaces the whole document with an
// error.
document show(const arguments &a) {
  std::string error;
  const auto formats = formats_of(a, &error);
  if (!error.empty())
    return error_document(a.command, error);
  // An explicit array, so that no values gives [] where a default document would be null.
  document values = document::array();
  for (const std::string &value : a.positional) {
    document rows = document::array();
    for (const real_format *fmt : formats) {
      auto row = show_value(value, fmt, a.digits);
      if (!row.ok)
        return error_document(a.command, row.error.message);
      document doc = row_document(row.value);
      if (a.neighbours)
        doc["neighbours"] = neighbours_document(row.value, a.digits);
      rows.push_back(doc);
    }
    values.push_back(document{{"input", value}, {"rows", rows}});
  }
  return document{
      {"schema", document_schema}, {"command", "show"}, {"values", values}};
}

// An image given as one number is first turned into buffer words, so that decode_words receives
// words in either case.
document decode(const arguments &a) {
  if (a.positional.size() < 2)
    return error_document(a.command, "decode needs FORMAT IMAGE...");
  auto fmt = find_format(a.positional[0]);
  if (!fmt.ok)
    return error_document(a.command, fmt.error.message);
  std::vector<std::string> words(a.positional.begin() + 1, a.positional.end());
  // Joined before WORDS may be rewritten below, so the reply echoes the tokens as they were given.
  std::string input;
  for (const std::string &w : words)
    input += (input.empty() ? "" : " ") + w;
  std::string number = words[0];
  if (number.rfind("0x", 0) == 0)
    number.erase(0, 2);
  // The lengths differ only if a 0x prefix was removed. So "3f800000" is taken as one buffer word,
  // but "0x3f800000" as a number.
  if (words.size() == 1 &&
      (number.size() > 8 || number.size() != words[0].size())) {
    // One number, most significant bit first: split into 32-bit words.
    const int count = real_format_image_words(fmt.value);
    // Must precede the padding, whose length would wrap around for a longer text. Two words admit
    // 16 digits.
    if (number.size() > size_t(count) * 8)
      return error_document(a.command, "the image is too wide");
    // Zeros go in front, which keeps the value: for two words "0x1" becomes fifteen zeros and a 1,
    // hence in[0] = 0 and in[1] = 1.
    number.insert(0, count * 8 - number.size(), '0');
    uint32_t in[REAL_MAX_IMAGE_WORDS];
    for (int i = 0; i < count; i++)
      in[i] = std::stoul(number.substr(i * 8, 8), nullptr, 16);
    long buf[REAL_MAX_IMAGE_WORDS] = {0};
    // Moves the words from most significant first into the order of the format's buffer.
    real_image_from_number(fmt.value, in, buf);
    words.clear();
    for (int i = 0; i < count; i++) {
      char text[16];
      // A long may be wider than 32 bits, and a word stored sign-extended would print more than
      // eight digits without the mask.
      std::snprintf(text, sizeof(text), "%08lx",
                    static_cast<unsigned long>(buf[i]) & 0xffffffffUL);
      words.push_back(text);
    }
  }
  auto row = decode_words(fmt.value, words, a.digits);
  if (!row.ok)
    return error_document(a.command, row.error.message);
  return document{{"schema", document_schema},
                  {"command", "decode"},
                  {"input", input},
                  {"row", row_document(row.value)},
                  {"reencoded", nullptr}};
}

// Folds the same expression once per format; a failure in one format discards the results of the
// others.
document eval(const arguments &a) {
  std::string error;
  arguments with_default = a;
  if (with_default.formats.empty())
    with_default.formats.push_back("ieee_double");
  const auto formats = formats_of(with_default, &error);
  if (!error.empty())
    return error_document(a.command, error);
  // The pieces are joined with single blanks, so "1 +" and "2" become "1 + 2".
  std::string expr;
  for (const std::string &p : a.positional)
    expr += (expr.empty() ? "" : " ") + p;
  document results = document::array();
  for (const real_format *fmt : formats) {
    auto folded = fold_expression(expr, fmt, a.digits);
    if (!folded.ok)
      return error_document(a.command, folded.error.message);
    const auto &f = folded.value;
    // Exactly one of "comparison" and "row" is filled and the other is null: a comparison has a
    // truth value but no row.
    results.push_back(document{
        {"format", fmt->name},
        {"comparison", f.is_comparison ? document(f.truth) : document()},
        {"row", f.is_comparison ? document() : row_document(f.row)}});
  }
  return document{{"schema", document_schema},
                  {"command", "eval"},
                  {"expression", expr},
                  {"results", results}};
}

document formats() {
  document list = document::array();
  for (int i = 0; i < real_format_catalogue_size; i++) {
    const real_format *f = real_format_catalogue[i];
    // The exponents are listed one below the descriptor's, as suits a significand written d.ddd
    // instead of 0.ddd: an emax of 1024 is shown as 1023.
    list.push_back(document{{"name", f->name},
                            {"radix", f->b},
                            {"precision", f->p},
                            {"emin", f->emin - 1},
                            {"emax", f->emax - 1},
                            {"image_bits", real_format_image_bits(f)},
                            {"image_words", real_format_image_words(f)}});
  }
  return document{
      {"schema", document_schema}, {"command", "formats"}, {"formats", list}};
}

}  // namespace

command_outcome run_command(const std::vector<std::string> &args) {
  const arguments a = read_arguments(args);
  command_outcome out;
  out.json = true;
  if (a.command == "show")
    out.doc = show(a);
  else if (a.command == "decode")
    out.doc = decode(a);
  else if (a.command == "eval")
    out.doc = eval(a);
  else if (a.command == "formats")
    out.doc = formats();
  else
    out.doc = error_document(a.command, "unknown command");
  // The one place that turns an error document into a failing exit status, which the HTTP layer
  // answers with 400.
  if (out.doc.contains("error"))
    out.exit_status = exit_bad_input;
  return out;
}

}  // namespace real_tool
