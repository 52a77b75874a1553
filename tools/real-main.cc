// real: show, decode and fold floating-point values in every target format.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/options.h"
#include "real/real.h"
#include "tools/real-tool.h"
#include "tools/serve.h"

namespace {

using json = nlohmann::ordered_json;
using real_tool::format_row;

struct common_options {
  bool json = false;
  int digits = 0;
  std::string word_order = "on";
};

[[noreturn]] void fail(const std::string &message) {
  std::cerr << "real: " << message << "\n";
  std::exit(2);
}

std::string image_text(const format_row &row) {
  std::string out;
  char word[16];
  for (unsigned long w : row.image) {
    std::snprintf(word, sizeof(word), "%08lx", w);
    if (!out.empty())
      out += ' ';
    out += word;
  }
  return out;
}

json image_json(const format_row &row) {
  json words = json::array();
  char word[16];
  for (unsigned long w : row.image) {
    std::snprintf(word, sizeof(word), "%08lx", w);
    words.push_back(word);
  }
  return words;
}

json row_json(const format_row &row) {
  return json{{"format", row.fmt->name},
              {"image", image_json(row)},
              {"status", real_tool::conversion_name(row.status)},
              {"class", real_tool::class_name(row.fmt, row.value)},
              {"decimal", row.decimal},
              {"hexadecimal", row.hexadecimal}};
}

// Prints rows as a table whose columns fit their widest entry.
void print_table(const std::vector<format_row> &rows) {
  size_t name_w = 6, image_w = 5, status_w = 6, decimal_w = 7;
  for (const format_row &row : rows) {
    name_w = std::max(name_w, std::strlen(row.fmt->name));
    image_w = std::max(image_w, image_text(row).size());
    status_w =
        std::max(status_w, std::strlen(real_tool::conversion_name(row.status)));
    decimal_w = std::max(decimal_w, row.decimal.size());
  }
  const int nw = static_cast<int>(name_w), iw = static_cast<int>(image_w),
            sw = static_cast<int>(status_w), dw = static_cast<int>(decimal_w);
  std::printf("  %-*s  %-*s  %-*s  %-*s  %s\n", nw, "format", iw, "image", sw,
              "status", dw, "decimal", "hexadecimal");
  for (const format_row &row : rows)
    std::printf("  %-*s  %-*s  %-*s  %-*s  %s\n", nw, row.fmt->name, iw,
                image_text(row).c_str(), sw,
                real_tool::conversion_name(row.status), dw, row.decimal.c_str(),
                row.hexadecimal.c_str());
}

std::vector<const real_format *> selected_formats(
    const std::vector<std::string> &names) {
  std::vector<const real_format *> formats;
  if (names.empty()) {
    for (int i = 0; i < real_format_catalogue_size; i++)
      formats.push_back(real_format_catalogue[i]);
    return formats;
  }
  for (const std::string &name : names) {
    auto fmt = real_tool::find_format(name);
    if (!fmt.ok)
      fail(fmt.error.message);
    formats.push_back(fmt.value);
  }
  return formats;
}

void run_show(const common_options &opts,
              const std::vector<std::string> &values,
              const std::vector<std::string> &format_names) {
  const auto formats = selected_formats(format_names);
  // Every value is read before anything is printed, so bad input leaves
  // only its error message.
  std::vector<std::vector<format_row>> tables;
  for (const std::string &value : values) {
    std::vector<format_row> rows;
    for (const real_format *fmt : formats) {
      auto row = real_tool::show_value(value, fmt, opts.digits);
      if (!row.ok)
        fail(row.error.message);
      rows.push_back(row.value);
    }
    tables.push_back(rows);
  }

  json out = json::array();
  for (size_t i = 0; i < values.size(); i++) {
    if (opts.json) {
      json rows = json::array();
      for (const format_row &row : tables[i])
        rows.push_back(row_json(row));
      out.push_back(json{{"value", values[i]}, {"rows", rows}});
    } else {
      std::printf("%s%s\n", i ? "\n" : "", values[i].c_str());
      print_table(tables[i]);
    }
  }
  if (opts.json)
    std::cout << out.dump(2) << "\n";
}

void run_decode(const common_options &opts, const std::string &format_name,
                const std::vector<std::string> &words) {
  auto fmt = real_tool::find_format(format_name);
  if (!fmt.ok)
    fail(fmt.error.message);
  auto row = real_tool::decode_words(fmt.value, words, opts.digits);
  if (!row.ok)
    fail(row.error.message);
  const format_row &r = row.value;

  std::string given;
  for (const std::string &w : words)
    given += (given.empty() ? "" : " ") + w;
  const std::string reencoded = image_text(r);
  bool differs = false;
  {
    std::istringstream in(given);
    for (unsigned long w : r.image) {
      std::string word;
      in >> word;
      if (std::stoul(word, nullptr, 16) != w)
        differs = true;
    }
  }

  const char *sign = r.value.sign ? "-" : "+";
  const char *signalling =
      r.value.cl == rvc_nan ? (r.value.signalling ? "yes" : "no") : "n/a";
  if (opts.json) {
    json out{{"format", r.fmt->name},
             {"class", real_tool::class_name(r.fmt, r.value)},
             {"sign", sign},
             {"signalling", signalling},
             {"decimal", r.decimal},
             {"hexadecimal", r.hexadecimal}};
    if (differs)
      out["reencoded"] = image_json(r);
    std::cout << out.dump(2) << "\n";
    return;
  }
  std::printf("format       %s\n", r.fmt->name);
  std::printf("class        %s\n", real_tool::class_name(r.fmt, r.value));
  std::printf("sign         %s\n", sign);
  std::printf("signalling   %s\n", signalling);
  std::printf("decimal      %s\n", r.decimal.c_str());
  std::printf("hexadecimal  %s\n", r.hexadecimal.c_str());
  if (differs)
    std::printf("re-encoded   %s\n", reencoded.c_str());
}

void run_eval(const common_options &opts, const std::string &format_name,
              const std::vector<std::string> &pieces) {
  auto fmt = real_tool::find_format(format_name);
  if (!fmt.ok)
    fail(fmt.error.message);
  std::string expr;
  for (const std::string &p : pieces)
    expr += (expr.empty() ? "" : " ") + p;
  auto folded = real_tool::fold_expression(expr, fmt.value, opts.digits);
  if (!folded.ok)
    fail(folded.error.message);
  const auto &f = folded.value;
  if (opts.json) {
    json out{{"expression", expr}, {"format", fmt.value->name}};
    if (f.is_comparison)
      out["result"] = f.truth;
    else
      out["result"] = row_json(f.row);
    out["inexact"] = f.inexact;
    std::cout << out.dump(2) << "\n";
    return;
  }
  if (f.is_comparison) {
    std::printf("%s\n", f.truth ? "true" : "false");
  } else {
    print_table({f.row});
  }
  std::printf("inexact: %s\n", f.inexact ? "yes" : "no");
}

void run_formats(const common_options &opts) {
  json out = json::array();
  if (!opts.json)
    std::printf("%-32s %3s %4s %4s %10s %9s %4s %4s %5s  %s\n", "name", "b",
                "p", "pnan", "emin", "emax", "sro", "srw", "words", "flags");
  for (int i = 0; i < real_format_catalogue_size; i++) {
    const real_format *f = real_format_catalogue[i];
    const struct {
      const char *name;
      bool on;
    } flags[] = {
        {"round_towards_zero", f->round_towards_zero},
        {"has_sign_dependent_rounding", f->has_sign_dependent_rounding},
        {"has_nans", f->has_nans},
        {"has_inf", f->has_inf},
        {"has_denorm", f->has_denorm},
        {"has_signed_zero", f->has_signed_zero},
        {"qnan_msb_set", f->qnan_msb_set},
        {"canonical_nan_lsbs_set", f->canonical_nan_lsbs_set}};
    std::string set;
    json flag_json = json::object();
    for (const auto &flag : flags) {
      flag_json[flag.name] = flag.on;
      if (flag.on)
        set += (set.empty() ? "" : ",") + std::string(flag.name);
    }
    const int words = real_format_image_words(f);
    if (opts.json) {
      out.push_back(json{{"name", f->name},
                         {"b", f->b},
                         {"p", f->p},
                         {"pnan", f->pnan},
                         {"emin", f->emin},
                         {"emax", f->emax},
                         {"signbit_ro", f->signbit_ro},
                         {"signbit_rw", f->signbit_rw},
                         {"image_words", words},
                         {"flags", flag_json}});
    } else {
      std::printf("%-32s %3d %4d %4d %10d %9d %4d %4d %5d  %s\n", f->name, f->b,
                  f->p, f->pnan, f->emin, f->emax, f->signbit_ro, f->signbit_rw,
                  words, set.c_str());
    }
  }
  if (opts.json)
    std::cout << out.dump(2) << "\n";
}

void add_common(CLI::App *cmd, common_options *opts) {
  cmd->add_flag("--json", opts->json, "Print JSON instead of a table");
  cmd->add_option("--digits", opts->digits,
                  "Significant decimal digits (default: enough to identify "
                  "the value in its format)")
      ->check(CLI::Range(1, 48));
  cmd->add_option("--word-order-option", opts->word_order,
                  "on: multi-word IEEE double, quad and Intel 96-bit images "
                  "put the most significant word first (Intel 96 repacks its "
                  "80 bits from the top), while VAX D and G put the sign word "
                  "second; off: the reverse")
      ->check(CLI::IsMember({"on", "off"}));
}

}  // namespace

int main(int argc, char **argv) {
  CLI::App app{
      "real: show, decode and fold floating-point values in 24 target "
      "formats"};
  app.require_subcommand(1);
  app.footer(
      "Examples:\n"
      "  real show 0.1\n"
      "  real show --format ieee_double,vax_d -- -2.5 nan(0x12)\n"
      "  real decode ieee_double 3fb99999 9999999a\n"
      "  real eval --format ieee_single '1/3 + 0x1p-30'\n"
      "  real formats --json");

  common_options opts;
  std::vector<std::string> values, format_names, words, expr;
  std::string format_name = "ieee_double";

  CLI::App *show = app.add_subcommand(
      "show", "Show the image, rounding status and read-back text of values");
  show->add_option("VALUE", values,
                   "Decimal or hexadecimal numbers, Inf, QNaN, SNaN, "
                   "nan(PAYLOAD), snan(PAYLOAD)")
      ->required();
  std::string format_list;
  show->add_option("--format", format_list,
                   "Formats to show, NAME[,NAME...] (default: all 24)");
  show->footer(
      "Examples:\n  real show 0.1\n  real show --format ieee_half -- -65520\n"
      "  real show --json 1e-310");
  add_common(show, &opts);

  CLI::App *decode =
      app.add_subcommand("decode", "Decode an image given as 32-bit words");
  decode->add_option("FORMAT", format_name, "Format name")->required();
  decode->add_option("WORD", words, "Hexadecimal 32-bit words, buffer order")
      ->required();
  decode->footer(
      "Examples:\n  real decode ieee_single 7fc00001\n"
      "  real decode --word-order-option off ieee_double 0 3ff00000");
  add_common(decode, &opts);

  CLI::App *eval = app.add_subcommand(
      "eval", "Fold an expression, rounding every step to the format");
  eval->add_option("--format", format_name, "Format (default: ieee_double)");
  eval->add_option("EXPR", expr,
                   "Numbers, + - * /, unary -, ( ), < <= > >= == !=, abs min "
                   "max trunc floor ceil round powi ldexp, e third sqrt2")
      ->required();
  eval->footer(
      "Examples:\n  real eval '0.1 + 0.2'\n"
      "  real eval --format ieee_single 'powi(3, 20)'\n"
      "  real eval '0.1 + 0.2 == 0.3'");
  add_common(eval, &opts);

  CLI::App *formats =
      app.add_subcommand("formats", "List the format descriptors");
  formats->footer("Examples:\n  real formats\n  real formats --json");
  add_common(formats, &opts);

  real_tool::serve_options serve_opts;
  CLI::App *serve = real_tool::add_serve_command(app, &serve_opts);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    std::cerr << "real: " << e.what() << "\n";
    return 2;
  }

  if (serve->parsed())
    return real_tool::serve(serve_opts);
  set_word_order_option(opts.word_order == "on");
  if (show->parsed()) {
    std::stringstream list(format_list);
    for (std::string name; std::getline(list, name, ',');)
      format_names.push_back(name);
    run_show(opts, values, format_names);
  } else if (decode->parsed())
    run_decode(opts, format_name, words);
  else if (eval->parsed())
    run_eval(opts, format_name, expr);
  else if (formats->parsed())
    run_formats(opts);
  return 0;
}
