#include "tools/block-command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "real/blocks.h"

namespace real_tool {

namespace {

std::string block_format_names() {
  std::string out;
  for (int i = 0; i < real::block_format_catalogue_size; i++)
    out += (i ? ", " : "") + std::string(real::block_format_catalogue[i]->name);
  return out;
}

std::string hex_image(unsigned image, int bits) {
  // At most eight hexadecimal digits: the images have at most 32 bits.
  const int digits = std::min(std::max((bits + 3) / 4, 1), 8);
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, image & 0xffffffffu);
  return text;
}

std::string value_text(const real_value &r, const text_style &style) {
  return decimal_text(&real_internal_format, r, style);
}

// The error of an element: exact with --digits exact, else its shortest
// text in binary64 (the input's 158 bits would show as many digits).
std::string error_text(const real_value &r, const text_style &style) {
  if (style.exact)
    return value_text(r, style);
  real_value d;
  real_convert_fmt(&d, &ieee_double_format, &r);
  return decimal_text(&ieee_double_format, d, style);
}

document flags_of(real::status f) {
  return document{
      {"inexact", (f & real::status_inexact) != 0},
      {"overflow", (f & real::status_overflow) != 0},
      {"underflow", (f & real::status_underflow) != 0},
      {"division_by_zero", (f & real::status_division_by_zero) != 0},
      {"invalid", (f & real::status_invalid) != 0}};
}

std::string flags_text(const document &flags) {
  std::string out;
  for (const auto &f : flags.items())
    if (f.value().get<bool>())
      out += (out.empty() ? "" : ",") + f.key();
  return out.empty() ? "-" : out;
}

}  // namespace

CLI::App *add_block_command(CLI::App &app, block_arguments *args) {
  CLI::App *cmd = app.add_subcommand(
      "block",
      "Encode values as one block of a block-scaled format (MX, NVFP4)");
  cmd->add_option("--format", args->format,
                  "Block format: " + block_format_names())
      ->required();
  cmd->add_option("--from", args->from,
                  "Format the values are read into first (default "
                  "real_internal: the text at full precision)");
  cmd->add_option("--block-size", args->block_size,
                  "Elements a block (default: the format's k)")
      ->check(CLI::Range(1, real::max_block_size));
  cmd->add_option("--tensor-scale", args->tensor_scale,
                  "NVFP4's binary32 tensor scale (default 1)");
  cmd->add_option("VALUE", args->values,
                  "The block's values (at most k), as `real show` reads them")
      ->required();
  cmd->footer(
      "Examples:\n"
      "  real block --format mxfp8_e4m3 1 0.1 -300 1e-5\n"
      "  real block --format mxfp4 --rounding zero 6 5 0.3\n"
      "  real block --format nvfp4 --tensor-scale 0.5 --json 3 -1.25\n");
  return cmd;
}

result<document> block_document(const block_arguments &args,
                                const text_style &style,
                                real::rounding rounding) {
  using out = result<document>;
  std::string name = args.format;
  for (char &c : name)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const real::block_format *base = real::block_format_by_name(name.c_str());
  if (!base)
    return out::failure("unknown block format '" + args.format +
                        "'; the block formats are " + block_format_names());
  const real::block_format fmt =
      args.block_size ? real::with_block_size(*base, args.block_size) : *base;
  if (args.values.size() > static_cast<size_t>(fmt.k))
    return out::failure(std::to_string(args.values.size()) +
                        " values for a block of " + std::to_string(fmt.k) +
                        " elements");
  const result<const real_format *> from = find_format(args.from);
  if (!from.ok)
    return out::failure(from.error.message);
  std::vector<real::value> values;
  std::vector<std::string> inputs;
  for (const std::string &text : args.values) {
    const result<format_row> row =
        show_value(text, from.value, style, rounding);
    if (!row.ok)
      return out::failure(row.error.message);
    values.push_back(real::value(row.value.value));
    inputs.push_back(row.value.decimal);
  }
  uint32_t tensor = real::unit_tensor_scale;
  if (!args.tensor_scale.empty()) {
    if (!fmt.tensor_scale)
      return out::failure(std::string(fmt.name) + " has no tensor scale");
    const result<format_row> t =
        show_value(args.tensor_scale, &ieee_single_format, style);
    if (!t.ok)
      return out::failure(t.error.message);
    tensor = static_cast<uint32_t>(t.value.image[0]);
  }
  real::context ctx;
  ctx.set_rounding(rounding);
  const size_t n = values.size();
  std::vector<uint8_t> elements(n);
  uint8_t scale = 0;
  real::bulk_report report;
  real::encode_block(ctx, fmt, values.data(), n, &scale, elements.data(),
                     tensor, &report);
  document list = document::array();
  const int bits = real::block_element_bits(fmt);
  for (size_t i = 0; i < n; i++) {
    const real::value v =
        real::block_element_value(fmt, scale, elements[i], tensor);
    real::context c;
    const real::value error =
        real::subtract(c, &real_internal_format, v, values[i]);
    list.push_back(document{{"index", i},
                            {"input", inputs[i]},
                            {"image", hex_image(elements[i], bits)},
                            {"value", value_text(v.record(), style)},
                            {"error", error_text(error.record(), style)}});
  }
  long sbuf[REAL_MAX_IMAGE_WORDS] = {scale};
  real_value sv;
  real_from_target_fmt(&sv, sbuf, fmt.scale);
  document scale_doc{{"format", fmt.scale->name},
                     {"image", hex_image(scale, 8)},
                     {"value", value_text(sv, style)},
                     {"exponent", nullptr}};
  if (fmt.rule == real::block_scale_rule::shared_exponent &&
      sv.cl == rvc_normal)
    scale_doc["exponent"] = exponent_of(&sv) - 1;
  document tensor_doc = nullptr;
  if (fmt.tensor_scale) {
    long tbuf[REAL_MAX_IMAGE_WORDS] = {static_cast<long>(tensor)};
    real_value tv;
    real_from_target_fmt(&tv, tbuf, &ieee_single_format);
    tensor_doc = document{{"image", hex_image(tensor, 32)},
                          {"value", value_text(tv, style)}};
  }
  document doc{{"schema", document_schema},
               {"command", "block"},
               {"format", fmt.name},
               {"element_format",
                fmt.element ? fmt.element->name
                            : "int" + std::to_string(fmt.integer_bits)},
               {"k", fmt.k},
               {"from", from.value->name},
               {"rounding", rounding_name(rounding)},
               {"scale", scale_doc},
               {"tensor_scale", tensor_doc},
               {"flags", flags_of(report.flags)},
               {"elements", list}};
  return out::success(doc);
}

std::string render_block(const document &doc) {
  const document &s = doc["scale"];
  std::string out =
      doc["format"].get<std::string>() + ": " +
      std::to_string(doc["elements"].size()) + " of " + doc["k"].dump() +
      " elements of " + doc["element_format"].get<std::string>() + "\nscale " +
      s["format"].get<std::string>() + " 0x" + s["image"].get<std::string>() +
      " = " + s["value"].get<std::string>();
  if (!s["exponent"].is_null())
    out += " (2^" + s["exponent"].dump() + ")";
  if (!doc["tensor_scale"].is_null())
    out += "\ntensor scale 0x" +
           doc["tensor_scale"]["image"].get<std::string>() + " = " +
           doc["tensor_scale"]["value"].get<std::string>();
  out += "\nflags " + flags_text(doc["flags"]) + "\n";
  std::vector<std::vector<std::string>> cells = {
      {"index", "input", "image", "value", "error"}};
  for (const document &e : doc["elements"])
    cells.push_back({e["index"].dump(), e["input"].get<std::string>(),
                     "0x" + e["image"].get<std::string>(),
                     e["value"].get<std::string>(),
                     e["error"].get<std::string>()});
  std::vector<size_t> width(cells[0].size(), 0);
  for (const auto &line : cells)
    for (size_t i = 0; i < line.size(); i++)
      width[i] = std::max(width[i], line[i].size());
  for (const auto &line : cells) {
    std::string l;
    for (size_t i = 0; i < line.size(); i++)
      l += line[i] + (i + 1 < line.size()
                          ? std::string(width[i] - line[i].size() + 2, ' ')
                          : "");
    out += l + "\n";
  }
  return out;
}

}  // namespace real_tool
