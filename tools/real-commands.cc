/*
 * Turns an argument list into a command_outcome holding a JSON document, the same content as text,
 * and an exit status. run_command parses the arguments with CLI11, sets the library's global
 * options for the length of the call, has the chosen command build its document, then renders the
 * text from that document, so the two forms agree. Bad input deep inside a builder is thrown as
 * bad_input and becomes an error document at the end of run_command. The table code shares a
 * thread-local terminal description, which run_command sets first and restores on return.
 */
#include "tools/real-commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <sstream>

#include "host/options.h"
#include "real/real.h"
#include "real/version.h"
#include "tools/block-command.h"
#include "tools/real-tool.h"

namespace real_tool {

namespace {

// Bad input found while building a document; run_command turns it into the
// error document.
struct bad_input {
  std::string message;
};

// Throws instead of returning an error, so the document builders and column parsing can stop at
// any depth; a caller needs no return after it.
[[noreturn]] void reject(const std::string &message) {
  throw bad_input{message};
}

// Unwraps a result in the middle of an expression: a failure leaves the whole document through
// reject, so the value is read only when ok is set.
template <typename T>
T checked(result<T> r) {
  if (!r.ok)
    reject(r.error.message);
  return r.value;
}

// The options every command takes.
struct common_options {
  bool json = false;
  text_style style;
  // The validators in add_common admit only the listed words, so option_scope can compare against
  // one word and take anything else as the other.
  std::string word_order = "on";
  std::string decimal_encoding = "bid";
  // Empty means the option was not given: the render functions then use their own default list,
  // and render_show may add the neighbour columns.
  std::string columns;
  bool wide = false;
  // Kept apart from projection.mode, which the parser leaves alone; show_document copies this
  // direction into the projection before using it.
  real::rounding rounding = real::rounding::ties_to_even;
  // --saturation and --random-bits (show).
  real::projection projection;
  // Whether show projects (real::project) rather than rounds.
  bool projects() const {
    // A saturation mode forces a projection whatever the direction: up alone rounds through
    // show_value, while up with --saturation finite goes through show_projected.
    return !real::is_ieee_direction(rounding) ||
           projection.sat != real::saturation::none;
  }
};

// Sets the library's word order and decimal encoding for one command and
// restores them after it.
class option_scope {
 public:
  // Saves the settings at construction, so the object has to exist before apply changes them.
  option_scope()
      : target_flags_(global_options.x_target_flags),
        dpd_(global_options.x_flag_decimal_dpd) {}
  // Runs on normal returns and on error returns alike, after the document and its text are built,
  // so one command's options do not leak into the next call.
  ~option_scope() {
    global_options.x_target_flags = target_flags_;
    global_options.x_flag_decimal_dpd = dpd_;
  }
  // Has to run after parsing, which fills opts, and before any document is built: row_doc reads
  // the decimal flag to name the encoding, and images depend on both settings.
  void apply(const common_options &opts) {
    set_word_order_option(opts.word_order == "on");
    global_options.x_flag_decimal_dpd = opts.decimal_encoding == "dpd";
  }

 private:
  int target_flags_;
  int dpd_;
};

// ---------------------------------------------------------------------------
// Documents.

// TEXT with every byte that is not part of valid UTF-8 replaced by U+FFFD:
// input echoed into a document must not keep it from being written as JSON.
std::string valid_utf8(const std::string &text) {
  // A plain dump throws on invalid UTF-8; the replace handler substitutes the bad bytes, and
  // parsing the result gives back an ordinary string. The false argument keeps valid non-ASCII
  // characters as they are instead of escaping them.
  return document::parse(
             document(text).dump(-1, ' ', false,
                                 nlohmann::json::error_handler_t::replace))
      .get<std::string>();
}

// Spreads the status bits into named booleans. flags_cell prints these keys as they stand and
// reads each value as a bool, so a key added here also shows up in the tables.
document flags_doc(real::status f) {
  return document{
      {"inexact", (f & real::status_inexact) != 0},
      {"overflow", (f & real::status_overflow) != 0},
      {"underflow", (f & real::status_underflow) != 0},
      {"division_by_zero", (f & real::status_division_by_zero) != 0},
      {"invalid", (f & real::status_invalid) != 0}};
}

// The exact decimal value of V when it has at most 21 significant digits
// (448, 0.015625, exact_limit_text); null for longer values, infinities
// and NaNs.
document short_exact_doc(const real_value &v) {
  // Uses a default style rather than the command's, so --digits does not change what the "exact"
  // member holds.
  std::string text;
  if (exact_limit_text(v, text_style{}, &text))
    return text;
  return nullptr;
}

// A value of FMT as a number object: its texts and image.
document number_doc(const real_format *fmt, const real_value &v,
                    const text_style &style) {
  // Flags are 0 because no reading or operation is being reported here, only a value. The exact
  // text is taken from row.value, the value describe kept, and not from V.
  const format_row row = describe(fmt, v, 0, style);
  return document{{"decimal", row.decimal},
                  {"hexadecimal", row.hexadecimal},
                  {"image", row.number},
                  {"exact", short_exact_doc(row.value)}};
}

// ROW's value as C's printf "%a" writes it; NaNs as the row's text, decimal
// formats "N/A".
std::string c_hexadecimal_text(const format_row &row) {
  if (row.value.cl == rvc_nan)
    return row.hexadecimal;
  // The size is passed along with the buffer so that the library can bound what it writes.
  char text[128];
  real_to_c_hexadecimal(text, sizeof text, &row.value, row.fmt);
  return text;
}

// A limit or a neighbour of FMT as a number object, its decimal text exact
// when that is short (limit_text).
document limit_doc(const real_format *fmt, const real_value &v,
                   const text_style &style) {
  document doc = number_doc(fmt, v, style);
  // V goes through the format's image and back, so that the exact text belongs to the value the
  // format holds. The buffer is sized for the largest image and zeroed first, so words a small
  // format leaves unwritten are 0.
  long buf[REAL_MAX_IMAGE_WORDS] = {0};
  real_value held;
  real_to_target_fmt(buf, &v, fmt);
  real_from_target_fmt(&held, buf, fmt);
  std::string exact;
  // Only a short exact text replaces the decimal member; otherwise the text number_doc made in the
  // command's style stays.
  if (exact_limit_text(held, style, &exact))
    doc["decimal"] = exact;
  return doc;
}

// The neighbour N of ROW's value, or null when there is none: a finite
// value whose neighbour on that side is itself (the least value of
// float8_e8m0fnu, which has no zero, or the extremes of a format without
// infinities).
document neighbour_doc(const format_row &row, const real_value &n,
                       const text_style &style) {
  const document doc = limit_doc(row.fmt, n, style);
  // Images are compared, not values. Infinities and NaNs skip the test, so whatever real_nextdown
  // or real_nextup gives for them is shown even when it has the same image.
  if (real_isfinite(&row.value) && doc["image"] == row.number)
    return document();
  return doc;
}

// Works from the row's value, already rounded to the format, not from the text the user typed: for
// 0.1 these are the neighbours of the nearest value the format has. neighbour_cell looks the
// results up by these three keys.
document neighbours_doc(const format_row &row, const text_style &style) {
  real_value previous, next;
  real_nextdown(&previous, &row.value, row.fmt);
  real_nextup(&next, &row.value, row.fmt);
  return document{
      {"previous", neighbour_doc(row, previous, style)},
      {"next", neighbour_doc(row, next, style)},
      {"ulp",
       limit_doc(row.fmt, unit_in_last_place(row.fmt, row.value), style)}};
}

// Builds the row object that show, decode and eval share, and from which the table cells are read.
// NEIGHBOURS is stored as given; null means they were not computed, which the tables print as "-".
document row_doc(const format_row &row, const document &neighbours) {
  document words = document::array();
  char word[16];
  // Leading zeros are kept, so a zero word prints as 00000000, and the words stay in the order of
  // row.image.
  for (unsigned long w : row.image) {
    std::snprintf(word, sizeof(word), "%08lx", w);
    words.push_back(word);
  }
  document nan = nullptr;
  if (row.value.cl == rvc_nan)
    nan = document{{"quiet", !row.value.signalling}, {"payload", row.payload}};
  document exponent = nullptr;
  if (row.has_exponent) {
    // The two exponents are independent: a row can have a stored exponent and no unbiased one,
    // which then stays null and prints as "-" in brackets.
    exponent = document{{"biased", row.biased_exponent}, {"unbiased", nullptr}};
    if (row.has_unbiased)
      exponent["unbiased"] = row.unbiased_exponent;
  }
  document significand{{"digits", row.significand},
                       {"leading_bit", nullptr},
                       {"leading_bit_explicit", nullptr}};
  if (row.leading_bit >= 0)
    significand["leading_bit"] = row.leading_bit;
  // A negative number means the row has no such bit, which leaves null. significand_cell reads the
  // explicit flag as a bool whenever leading_bit is set, so a row that gives the leading bit must
  // give this too.
  if (row.leading_bit_explicit >= 0)
    significand["leading_bit_explicit"] = row.leading_bit_explicit == 1;
  // Only decimal formats have an encoding to name. The name comes from the global option, so it
  // matches the image only while the option_scope that produced the row is in force.
  document encoding = nullptr;
  if (row.fmt->b == 10)
    encoding = global_options.x_flag_decimal_dpd ? "dpd" : "bid";
  document fields = document::array();
  std::string bits;
  for (const image_field &f : row.fields) {
    fields.push_back(document{{"name", f.name},
                              {"hi", f.hi},
                              {"lo", f.lo},
                              {"bits", f.bits},
                              {"value", f.value}});
    // Joins the fields in their own order with single spaces: fields 0, 01111 and 0000000000 give
    // "0 01111 0000000000".
    bits += (bits.empty() ? "" : " ") + f.bits;
  }
  return document{{"format", row.fmt->name},
                  {"image", row.number},
                  {"words", words},
                  {"status", conversion_name(row.status)},
                  {"flags", flags_doc(row.flags)},
                  {"class", class_name(row.fmt, row.value)},
                  {"negative", row.value.sign == 1},
                  {"decimal", row.decimal},
                  {"hexadecimal", row.hexadecimal},
                  {"c_hexadecimal", c_hexadecimal_text(row)},
                  {"nan", nan},
                  {"exponent", exponent},
                  {"significand", significand},
                  {"encoding", encoding},
                  {"fields", fields},
                  {"bits", bits},
                  {"neighbours", neighbours}};
}

document document_for(const char *command) {
  return document{{"schema", document_schema}, {"command", command}};
}

std::vector<const real_format *> all_formats() {
  return std::vector<const real_format *>(
      real_format_catalogue,
      real_format_catalogue + real_format_catalogue_size);
}

document show_document(const common_options &opts,
                       const std::vector<std::string> &values,
                       const std::vector<std::string> &format_lists,
                       bool neighbours) {
  // Without --format the whole catalogue is shown; otherwise the named formats in the order given.
  // An unknown name ends the command here, before any value is read.
  const std::vector<const real_format *> formats =
      format_lists.empty() ? all_formats()
                           : checked(find_formats(format_lists));
  document entries = document::array();
  for (const std::string &value : values) {
    document rows = document::array();
    for (const real_format *fmt : formats) {
      // The parsed projection carries the saturation mode and the random bits; the direction comes
      // from --rounding and is filled in on a copy.
      real::projection rho = opts.projection;
      rho.mode = opts.rounding;
      // One unreadable value abandons the whole document, including the rows already built for
      // earlier values.
      const format_row row = checked(
          opts.projects() ? show_projected(value, fmt, opts.style, rho)
                          : show_value(value, fmt, opts.style, opts.rounding));
      // Neighbours take several more conversions per row, so they are computed on request. --wide
      // counts as a request because its table includes the previous, next and ulp columns.
      rows.push_back(row_doc(row, neighbours || opts.wide
                                      ? neighbours_doc(row, opts.style)
                                      : document()));
    }
    entries.push_back(document{{"input", valid_utf8(value)}, {"rows", rows}});
  }
  document doc = document_for("show");
  doc["rounding"] = rounding_name(opts.rounding);
  // The member is present only when a saturation mode was chosen, so a reader must allow for its
  // absence.
  if (opts.projection.sat != real::saturation::none)
    doc["saturation"] = saturation_name(opts.projection.sat);
  doc["values"] = entries;
  return doc;
}

// Puts back together what the shell split: the arguments 1, + and 2 become "1 + 2", and the words
// of an image become one line of input.
std::string joined(const std::vector<std::string> &pieces) {
  std::string out;
  for (const std::string &p : pieces)
    out += (out.empty() ? "" : " ") + p;
  return out;
}

document decode_document(const common_options &opts,
                         const std::string &format_name,
                         const std::vector<std::string> &tokens) {
  const real_format *fmt = checked(find_format(format_name));
  const format_row row = checked(decode_words(fmt, tokens, opts.style));
  // Writing the value back shows the image the format would make of it.
  const format_row back = describe(fmt, row.value, 0, opts.style);
  document doc = document_for("decode");
  doc["input"] = valid_utf8(joined(tokens));
  doc["row"] = row_doc(row, nullptr);
  doc["reencoded"] = nullptr;
  // Stays null when the image comes back unchanged. A value here says that the image decoded was
  // not the one the format writes for that value.
  if (back.number != row.number)
    doc["reencoded"] = back.number;
  return doc;
}

// The longest step text shown whole; a longer one shows its two ends.
constexpr size_t step_text_limit = 64;

// The text of STEP in EXPRESSION, cut in the middle to "first ... last"
// when it is longer than step_text_limit (never inside a UTF-8
// character), so that the steps of a long expression take space linear in
// its length; the step's column and length give its whole extent.
std::string step_summary(const std::string &expression, const fold_step &step) {
  // Lengths are in bytes. A step of up to 64 bytes is quoted as it stands.
  if (step.end - step.begin <= step_text_limit)
    return step_text(expression, step);
  // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xc0 leaves 0x80.
  const auto continuation = [&](size_t i) {
    return (static_cast<unsigned char>(expression[i]) & 0xc0) == 0x80;
  };
  // With a limit of 64 this is 30 bytes from each end, which with the 5 of " ... " makes at most
  // 65. The step is longer than 64 bytes here, so the two ends cannot overlap.
  const size_t half = step_text_limit / 2 - 2;
  size_t head = step.begin + half, tail = step.end - half;
  // A cut inside a character moves outward from the gap: head goes back and tail goes forward, so
  // the split character is left out and neither end grows.
  while (head > step.begin && continuation(head))
    head--;
  while (tail < step.end && continuation(tail))
    tail++;
  return expression.substr(step.begin, head - step.begin) + " ... " +
         expression.substr(tail, step.end - tail);
}

document eval_document(const common_options &opts,
                       const std::vector<std::string> &pieces,
                       const std::vector<std::string> &format_lists) {
  // Unlike show, which covers the catalogue, eval works in ieee_double alone unless formats are
  // named.
  const std::vector<const real_format *> formats =
      format_lists.empty()
          ? std::vector<const real_format *>{&ieee_double_format}
          : checked(find_formats(format_lists));
  const std::string expression = joined(pieces);
  // The operations round in the five directions and to odd; the stochastic
  // modes take their random bits in show only.
  if (opts.rounding == real::rounding::stochastic_a ||
      opts.rounding == real::rounding::stochastic_b ||
      opts.rounding == real::rounding::stochastic_c)
    reject("--rounding " + std::string(rounding_name(opts.rounding)) +
           " applies to show only");
  document results = document::array();
  for (const real_format *fmt : formats) {
    // The expression is folded again from its text for each format, so no result rounded in one
    // format feeds into another.
    const fold_result f =
        checked(fold_expression(expression, fmt, opts.style, opts.rounding));
    document steps = document::array();
    // Column counts from 1 and, like length, counts bytes of the joined expression: a step over
    // bytes 0 to 9 has column 1 and length 9.
    for (const fold_step &s : f.steps)
      steps.push_back(document{
          {"operation", valid_utf8(step_summary(expression, s))},
          {"column", s.begin + 1},
          {"length", s.end - s.begin},
          {"decimal", describe(fmt, s.value, s.flags, opts.style).decimal},
          {"flags", flags_doc(s.flags)}});
    // Starts with both comparison and row null and then fills exactly one of them; render_eval
    // tells the two kinds of result apart by testing row for null.
    document result{{"format", fmt->name},
                    {"comparison", nullptr},
                    {"row", nullptr},
                    {"flags", flags_doc(f.flags)},
                    {"steps", steps}};
    if (f.is_comparison)
      result["comparison"] = f.truth;
    else
      result["row"] = row_doc(f.row, nullptr);
    results.push_back(result);
  }
  document doc = document_for("eval");
  doc["rounding"] = rounding_name(opts.rounding);
  doc["expression"] = valid_utf8(expression);
  doc["results"] = results;
  return doc;
}

// How the format writes NaNs: null when it has none.
document nan_encoding_doc(const real_format *f) {
  // Checked before the encoding, because a format without NaNs still has some value in
  // nan_encoding; nans_cell turns the null into "none".
  if (!f->has_nans)
    return document();
  switch (f->nan_encoding) {
    case real_nan_encoding::ieee:
      return "ieee";
    case real_nan_encoding::all_ones:
      return "all_ones";
    case real_nan_encoding::negative_zero:
      return "negative_zero";
  }
  return document();
}

// What rounding makes of a value past the largest finite one.
const char *overflow_name(const real_format *f) {
  // An overflow to infinity in a format that has none is reported as largest_finite. That stays
  // distinct from saturate, since read_special raises invalid for an infinity in the first kind of
  // format and accepts it in the second.
  switch (f->overflow) {
    case real_overflow::infinity:
      return f->has_inf ? "infinity" : "largest_finite";
    case real_overflow::nan:
      return "nan";
    case real_overflow::saturate:
      return "saturate";
  }
  return "infinity";
}

// The exponent bias of F (the stored exponent of 1, whose exponent is 0),
// or null for a format without an exponent field, and the widths of the
// fields of its image, most significant first.
void describe_layout(const real_format *f, document *bias, document *fields) {
  const format_row row = describe(f, dconst1, 0, text_style{});
  *bias = row.has_exponent && row.has_unbiased
              ? document(row.biased_exponent - row.unbiased_exponent)
              : document();
  *fields = document::array();
  // Both ends of the bit range are included, hence the 1: a field over bits 62 to 52 is 11 bits
  // wide.
  for (const image_field &field : row.fields)
    fields->push_back(
        document{{"name", field.name}, {"width", field.hi - field.lo + 1}});
}

// The catalogue, then the 8-bit members of the P3109 family (every other
// bitwidth from 3 to 16 is named the same way).
std::vector<const real_format *> listed_formats() {
  // Tries 8 precisions, signed and unsigned, extended or not, and skips the combinations for which
  // real_format_p3109 gives null. show's default list uses all_formats instead, so these members
  // appear there only when named.
  std::vector<const real_format *> out = all_formats();
  for (int p = 1; p <= 8; p++)
    for (bool is_signed : {true, false})
      for (bool extended : {true, false})
        if (const real_format *f =
                real_format_p3109({8, p, is_signed, extended}))
          out.push_back(f);
  return out;
}

document formats_document(const common_options &opts) {
  document formats = document::array();
  for (const real_format *f : listed_formats()) {
    document bias, fields;
    describe_layout(f, &bias, &fields);
    real_value largest, normal, subnormal, epsilon;
    real_max_finite(&largest, 0, f);
    real_min_normal(&normal, f);
    // A false result means the format has no subnormals; the variable is then not read, and both
    // the limit and the "subnormals" special follow this flag.
    const bool has_subnormal = real_min_subnormal(&subnormal, f);
    real_epsilon(&epsilon, f);
    // The format's own switches under their field names; "specials" below repeats some of them in
    // terms a reader of the table knows.
    document flags{
        {"round_towards_zero", f->round_towards_zero},
        {"has_sign_dependent_rounding", f->has_sign_dependent_rounding},
        {"has_nans", f->has_nans},
        {"has_inf", f->has_inf},
        {"has_denorm", f->has_denorm},
        {"has_signed_zero", f->has_signed_zero},
        {"qnan_msb_set", f->qnan_msb_set},
        {"canonical_nan_lsbs_set", f->canonical_nan_lsbs_set},
        {"has_sign", f->has_sign},
        {"has_zero", f->has_zero}};
    // The library counts exponents for a significand below 1 (the 0x0.hhhp+e form), so emin and
    // emax are lowered by 1 to fit the usual 1.hhh form: a stored emax of 1024 is reported as
    // 1023.
    formats.push_back(document{
        {"name", f->name},
        {"aliases", format_aliases(f)},
        {"radix", f->b},
        {"precision", f->p},
        {"emin", f->emin - 1},
        {"emax", f->emax - 1},
        {"image_bits", real_format_image_bits(f)},
        {"image_words", real_format_image_words(f)},
        {"exponent_bias", bias},
        {"fields", fields},
        {"largest_finite", limit_doc(f, largest, opts.style)},
        {"smallest_normal", limit_doc(f, normal, opts.style)},
        {"smallest_subnormal",
         has_subnormal ? limit_doc(f, subnormal, opts.style) : document()},
        {"epsilon", limit_doc(f, epsilon, opts.style)},
        {"specials", document{{"infinity", f->has_inf},
                              {"nan", f->has_nans},
                              {"signed_zero", f->has_signed_zero},
                              {"subnormals", has_subnormal}}},
        {"nan_encoding", nan_encoding_doc(f)},
        {"overflow", overflow_name(f)},
        {"flags", flags}});
  }
  document doc = document_for("formats");
  doc["formats"] = formats;
  return doc;
}

document error_document(const char *command, const std::string &message,
                        int status) {
  // The command member is present even when no command was recognised, as null, so error documents
  // keep one shape.
  document doc{{"schema", document_schema}, {"command", nullptr}};
  if (command)
    doc["command"] = command;
  doc["error"] =
      document{{"message", valid_utf8(message)}, {"exit_status", status}};
  return doc;
}

// ---------------------------------------------------------------------------
// Tables.

// A column of a value table: its name and header, and its cell of a row.
struct column {
  // The word --columns takes, compared exactly; the header may say more, as "exponent (unbiased)"
  // does for exponent.
  const char *name;
  const char *header;
  // A plain function pointer, so a lambda used here cannot capture anything: whatever a cell shows
  // has to be in the row document.
  std::string (*cell)(const document &row);
};

// Strings print without their JSON quotes, null prints as "-", and other values print as their
// JSON text.
std::string string_cell(const document &v) {
  return v.is_string() ? v.get<std::string>() : v.is_null() ? "-" : v.dump();
}

// Lists the names of the flags that are set, such as "inexact,overflow", or "-" when none is.
std::string flags_cell(const document &flags) {
  std::string out;
  for (const auto &f : flags.items())
    if (f.value().get<bool>())
      out += (out.empty() ? "" : ",") + f.key();
  return out.empty() ? "-" : out;
}

// Stored exponent first, unbiased in brackets: 0.1 as a double gives "1019 (-4)", since 1019 less
// the bias of 1023 is -4.
std::string exponent_cell(const document &row) {
  const document &e = row["exponent"];
  if (e.is_null())
    return "-";
  return e["biased"].dump() + " (" +
         (e["unbiased"].is_null() ? "-" : e["unbiased"].dump()) + ")";
}

// With a known leading bit, digits 999999999999a become "0x999999999999a (1 implicit)"; without
// one the digits stand alone. real_internal gets no 0x prefix.
std::string significand_cell(const document &row) {
  const document &s = row["significand"];
  std::string out = s["digits"].get<std::string>();
  if (!s["leading_bit"].is_null())
    out = (row["format"] == "real_internal" ? "" : "0x") + out + " (" +
          s["leading_bit"].dump() +
          (s["leading_bit_explicit"].get<bool>() ? " explicit)" : " implicit)");
  return out;
}

// The payload is stored as hexadecimal digits without a prefix, so 0x is added here: "quiet 0x12".
std::string nan_cell(const document &row) {
  const document &n = row["nan"];
  if (n.is_null())
    return "-";
  return std::string(n["quiet"].get<bool>() ? "quiet" : "signalling") + " 0x" +
         n["payload"].get<std::string>();
}

// "-" says that neighbours were not computed for this row, "none" that they were and the value has
// none on that side. WHICH must be a key that neighbours_doc writes.
std::string neighbour_cell(const document &row, const char *which) {
  const document &n = row["neighbours"];
  if (n.is_null())
    return "-";
  return n[which].is_null() ? "none" : n[which]["decimal"].get<std::string>();
}

// The order here is the order of --wide and of the names listed in help and error texts. The last
// three cells need a row built with neighbours and print "-" otherwise.
const column columns[] = {
    {"format", "format",
     [](const document &r) { return string_cell(r["format"]); }},
    {"image", "image",
     [](const document &r) { return string_cell(r["image"]); }},
    {"words", "words",
     [](const document &r) {
       std::string out;
       for (const auto &w : r["words"])
         out += (out.empty() ? "" : " ") + w.get<std::string>();
       return out;
     }},
    {"status", "status",
     [](const document &r) { return string_cell(r["status"]); }},
    {"flags", "flags",
     [](const document &r) { return flags_cell(r["flags"]); }},
    {"class", "class",
     [](const document &r) { return string_cell(r["class"]); }},
    {"decimal", "decimal",
     [](const document &r) { return string_cell(r["decimal"]); }},
    {"hexadecimal", "hexadecimal",
     [](const document &r) { return string_cell(r["hexadecimal"]); }},
    {"nan", "nan", nan_cell},
    {"exponent", "exponent (unbiased)", exponent_cell},
    {"significand", "significand", significand_cell},
    {"bits", "bits", [](const document &r) { return string_cell(r["bits"]); }},
    {"previous", "previous",
     [](const document &r) { return neighbour_cell(r, "previous"); }},
    {"next", "next",
     [](const document &r) { return neighbour_cell(r, "next"); }},
    {"ulp", "ulp", [](const document &r) { return neighbour_cell(r, "ulp"); }},
};

const char *const default_columns = "format,image,status,decimal";

std::string column_names() {
  std::string out;
  for (const column &c : columns)
    out += (out.empty() ? "" : ", ") + std::string(c.name);
  return out;
}

// The columns LIST names (comma- or space-separated), or every column.
std::vector<const column *> chosen_columns(const std::string &list, bool wide) {
  // --wide wins over a list, which is then not even checked. Otherwise columns come out in the
  // order named, and a name given twice gives two columns.
  std::vector<const column *> out;
  if (wide) {
    for (const column &c : columns)
      out.push_back(&c);
    return out;
  }
  std::string name;
  // Runs one step past the end with an imagined comma, so the last name is completed by the same
  // code as the others.
  for (size_t i = 0; i <= list.size(); i++) {
    const char ch = i < list.size() ? list[i] : ',';
    if (ch != ',' && !std::isspace(static_cast<unsigned char>(ch))) {
      name += ch;
      continue;
    }
    // Separators next to each other leave an empty name, which is skipped: "format, image" and
    // "format,,image" both name two columns.
    if (name.empty())
      continue;
    const column *found = nullptr;
    for (const column &c : columns)
      if (name == c.name)
        found = &c;
    // The text is rendered whether or not JSON was asked for, so for a table of values a wrong
    // column name is an error under --json as well.
    if (!found) {
      std::vector<std::string> names;
      for (const column &c : columns)
        names.push_back(c.name);
      reject("unknown column '" + name + "'" + did_you_mean(name, names) +
             "; the columns are " + column_names());
    }
    out.push_back(found);
    name.clear();
  }
  // Reached by a list of separators alone, such as ",". An empty option does not get here, since
  // the callers replace it with their default list.
  if (out.empty())
    reject("--columns names no column; the columns are " + column_names());
  return out;
}

// The terminal the tables are laid out for in this call (run_command sets
// it for the thread that runs the command).
thread_local terminal table_terminal;

// The width TEXT takes on a terminal: its characters, UTF-8 continuation
// bytes not counted.
size_t display_width(const std::string &text) {
  // Counts the bytes that start a character, so a two-byte letter counts once. Characters a
  // terminal draws double width also count as one.
  size_t n = 0;
  for (char c : text)
    n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return n;
}

// The piece of TEXT that starts at character FIRST and takes at most COUNT
// characters.
std::string characters(const std::string &text, size_t first, size_t count) {
  const auto continuation = [&](size_t i) {
    return (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80;
  };
  // The byte after N more characters from AT.
  const auto advance = [&](size_t at, size_t n) {
    // A character is one byte plus the continuation bytes after it. The walk stops at the end of
    // the text, so asking for more characters than there are is harmless.
    for (; at < text.size() && n > 0; n--) {
      at++;
      while (at < text.size() && continuation(at))
        at++;
    }
    return at;
  };
  // When FIRST lies past the end, begin equals the size and substr gives an empty string. layout
  // relies on this for cells shorter than the tallest one on their line.
  const size_t begin = advance(0, first);
  return text.substr(begin, advance(begin, count) - begin);
}

// Lays CELLS (the first line the headers) out in columns as wide as their
// widest cell, two spaces apart, every line aligned to the header.  When
// that is wider than the terminal, the widest columns narrow (down to their
// header's width, the first column to a third of the terminal's width)
// until the table fits, and a cell longer than
// its column wraps onto the next lines under its column, never past the table.
// On a terminal that takes colour the header is bold.
std::string layout(const std::vector<std::vector<std::string>> &cells) {
  if (cells.empty())
    return "";
  // The first line fixes the number of columns. There must be at least one, and each later line
  // needs at least as many cells, since the loops index up to n.
  const size_t n = cells[0].size();
  std::vector<size_t> width(n, 0), least(n, 0);
  for (const auto &line : cells)
    for (size_t i = 0; i < n; i++)
      width[i] = std::max(width[i], display_width(line[i]));
  // The first column (a format's name, a field's) keeps its width up to a
  // third of the terminal's.
  least[0] = std::max(std::min(width[0], table_terminal.width / 3),
                      display_width(cells[0][0]));
  // At least one character, so that narrowing cannot bring a column to zero, even one with an
  // empty header.
  for (size_t i = 1; i < n; i++)
    least[i] = std::max<size_t>(display_width(cells[0][i]), 1);
  // The gaps count towards the table's width: two spaces between neighbouring columns and none
  // after the last.
  size_t total = 2 * (n - 1);
  for (size_t w : width)
    total += w;
  // Takes one character at a time from the widest column that may still shrink, the leftmost on a
  // tie. Widths 10, 30 and 20 with 4 for the gaps make 64; on a terminal of 60, four rounds bring
  // the 30 down to 26.
  while (total > table_terminal.width) {
    size_t widest = n;
    for (size_t i = 0; i < n; i++)
      if (width[i] > least[i] && (widest == n || width[i] > width[widest]))
        widest = i;
    // No column can give up more, so the table stays wider than the terminal rather than cut into
    // a header.
    if (widest == n)
      break;
    width[widest]--;
    total--;
  }
  std::string out;
  for (size_t l = 0; l < cells.size(); l++) {
    const auto &line = cells[l];
    // The tallest cell decides how many output lines this line takes, rounding up: 25 characters
    // in a column of 10 need (25 + 9) / 10 = 3.
    size_t lines = 1;
    for (size_t i = 0; i < n; i++)
      lines = std::max(lines, (display_width(line[i]) + width[i] - 1) /
                                  std::max<size_t>(width[i], 1));
    for (size_t k = 0; k < lines; k++) {
      std::string text;
      for (size_t i = 0; i < n; i++) {
        // Wrapping is by character count, not at words: output line k shows the characters from k
        // times the column's width on.
        const std::string piece = characters(line[i], k * width[i], width[i]);
        if (i > 0)
          text += "  ";
        text += piece;
        // Pads by characters, not bytes. The piece holds at most width[i] characters, so the
        // unsigned subtraction cannot wrap.
        text += std::string(width[i] - display_width(piece), ' ');
      }
      // Drops the padding after the last text. For a line of spaces alone the search gives npos,
      // and npos + 1 is 0, so the whole line is erased.
      text.erase(text.find_last_not_of(' ') + 1);
      // The escape codes are added after measuring and trimming, so they do not disturb the
      // alignment. No column is narrower than its header, so the header takes a single line.
      if (l == 0 && table_terminal.colour)
        text = "\x1b[1m" + text + "\x1b[0m";
      out += text + "\n";
    }
  }
  return out;
}

std::string value_table(const std::vector<const document *> &rows,
                        const std::vector<const column *> &cols) {
  // Starts with one line for the headers, which layout treats as the heading; the rows follow it.
  // The row pointers point into the caller's document, which must stay alive meanwhile.
  std::vector<std::vector<std::string>> cells(1);
  for (const column *c : cols)
    cells[0].push_back(c->header);
  for (const document *row : rows) {
    cells.emplace_back();
    for (const column *c : cols)
      cells.back().push_back(c->cell(*row));
  }
  return layout(cells);
}

std::string render_show(const document &doc, const common_options &opts,
                        bool neighbours) {
  std::string list = opts.columns.empty() ? default_columns : opts.columns;
  // Asking for neighbours widens the default table only; an explicit --columns list is taken as it
  // is.
  if (neighbours && opts.columns.empty())
    list += ",previous,next,ulp";
  const auto cols = chosen_columns(list, opts.wide);
  std::string out;
  for (const document &entry : doc["values"]) {
    std::vector<const document *> rows;
    for (const document &row : entry["rows"])
      rows.push_back(&row);
    // One block per input value: a blank line between blocks, then the text as typed, then its
    // table.
    out += (out.empty() ? "" : "\n") + entry["input"].get<std::string>() +
           "\n" + value_table(rows, cols);
  }
  return out;
}

std::string render_decode(const document &doc) {
  const document &row = doc["row"];
  std::vector<std::vector<std::string>> cells;
  auto line = [&](const char *key, const std::string &value) {
    cells.push_back({key, value});
  };
  line("format", row["format"]);
  line("image", row["image"]);
  std::string words;
  for (const auto &w : row["words"])
    words += (words.empty() ? "" : " ") + w.get<std::string>();
  line("words", words);
  line("class", row["class"]);
  line("sign", row["negative"].get<bool>() ? "-" : "+");
  line("exponent", exponent_cell(row));
  line("significand", significand_cell(row));
  line("nan", nan_cell(row));
  if (!row["encoding"].is_null())
    line("encoding", row["encoding"]);
  line("decimal", row["decimal"]);
  line("hexadecimal", row["hexadecimal"]);
  line("bits", row["bits"]);
  if (!doc["reencoded"].is_null())
    line("re-encoded", doc["reencoded"]);
  // Keys are padded to 13 characters, which leaves two spaces after "hexadecimal" and
  // "significand". A new key must not be longer than 13, because the subtraction is unsigned.
  std::string out;
  for (const auto &c : cells)
    out += c[0] + std::string(13 - c[0].size(), ' ') + c[1] + "\n";
  // The fields, one a line: name, bit range, bits and their value.
  std::vector<std::vector<std::string>> fields(1);
  fields[0] = {"field", "bits", "binary", "value"};
  for (const document &f : row["fields"]) {
    // A field of one bit shows a single position such as 63, a wider one its range from high to
    // low, such as 62..52.
    const std::string range = f["hi"] == f["lo"]
                                  ? f["hi"].dump()
                                  : f["hi"].dump() + ".." + f["lo"].dump();
    fields.push_back(
        {f["name"], range, f["bits"], "0x" + f["value"].get<std::string>()});
  }
  return out + "\n" + layout(fields);
}

// Splits the results into values, which go through the column table, and comparisons, which have
// no row and get a fixed table of format, result and flags. --columns therefore affects the values
// only.
std::string render_eval(const document &doc, const common_options &opts,
                        bool steps) {
  std::vector<const document *> rows;
  std::vector<std::vector<std::string>> comparisons(1);
  comparisons[0] = {"format", "result", "flags"};
  for (const document &r : doc["results"]) {
    if (r["row"].is_null())
      comparisons.push_back({r["format"],
                             r["comparison"].get<bool>() ? "true" : "false",
                             flags_cell(r["flags"])});
    else
      rows.push_back(&r["row"]);
  }
  // These names have to agree with the defaults that run_command passes to add_table_options for
  // eval, which are only quoted in the help.
  const std::string list =
      opts.columns.empty() ? "format,image,status,flags,decimal" : opts.columns;
  std::string out;
  if (!rows.empty())
    out += value_table(rows, chosen_columns(list, opts.wide));
  // The header line is there from the start, so more than one line means there is a comparison to
  // show.
  if (comparisons.size() > 1)
    out += layout(comparisons);
  // --wide lists the steps as well, one table per format, since rounding differs between formats.
  if (steps || opts.wide) {
    for (const document &r : doc["results"]) {
      std::vector<std::vector<std::string>> cells(1);
      cells[0] = {"step", "result", "flags"};
      for (const document &s : r["steps"])
        cells.push_back({s["operation"], s["decimal"], flags_cell(s["flags"])});
      out +=
          "\nsteps in " + r["format"].get<std::string>() + "\n" + layout(cells);
    }
  }
  return out;
}

std::string specials_cell(const document &f) {
  std::string out;
  // These keys are the members of "specials" and are printed as they stand. The two lines after
  // them report what a format lacks, taken from its raw flags.
  for (const char *key : {"infinity", "nan", "signed_zero", "subnormals"})
    if (f["specials"][key].get<bool>())
      out += (out.empty() ? "" : ", ") + std::string(key);
  if (!f["flags"]["has_sign"].get<bool>())
    out += (out.empty() ? "" : ", ") + std::string("no negative values");
  if (!f["flags"]["has_zero"].get<bool>())
    out += (out.empty() ? "" : ", ") + std::string("no zero");
  return out.empty() ? "none" : out;
}

std::string nans_cell(const document &f) {
  const document &e = f["nan_encoding"];
  if (e.is_null())
    return "none";
  if (e == "all_ones")
    return "one, the all-ones magnitude";
  if (e == "negative_zero")
    return "one, the image of -0";
  // Whatever is not named above falls through to here, which is "ieee" today; a new name in
  // nan_encoding_doc needs its own case.
  return "quiet and signalling";
}

std::string overflow_cell(const document &f) {
  // Pairs with overflow_name: the words compared here must be the ones it returns, and any other
  // word prints as "infinity".
  const document &o = f["overflow"];
  if (o == "largest_finite")
    return "the largest finite value (no infinity)";
  if (o == "nan")
    return "NaN";
  if (o == "saturate")
    return "the largest finite value";
  return "infinity";
}

// One block per format: its name and aliases, its parameters, then its
// extremes one a line (the widest formats' extremes take 50 columns).
std::string render_formats(const document &doc) {
  std::string out;
  for (const document &f : doc["formats"]) {
    // Opens the bracket with the first alias and closes it only if there was one, as in
    // "ieee_double (double, binary64)"; a format without aliases shows its name alone.
    std::string aliases;
    for (const document &a : f["aliases"])
      aliases += (aliases.empty() ? " (" : ", ") + a.get<std::string>();
    if (!aliases.empty())
      aliases += ")";
    const document &sub = f["smallest_subnormal"];
    std::string widths;
    for (const document &field : f["fields"])
      widths += (widths.empty() ? "" : ", ") +
                field["name"].get<std::string>() + " " + field["width"].dump();
    std::vector<std::vector<std::string>> lines = {
        {"  exponent bias",
         f["exponent_bias"].is_null() ? "none" : f["exponent_bias"].dump()},
        {"  fields (bits)", widths},
        {"  largest finite", f["largest_finite"]["decimal"]},
        {"  smallest normal", f["smallest_normal"]["decimal"]},
        {"  smallest subnormal",
         sub.is_null() ? "none" : sub["decimal"].get<std::string>()},
        {"  epsilon", f["epsilon"]["decimal"]},
        {"  specials", specials_cell(f)},
        {"  NaNs", nans_cell(f)},
        {"  overflow", overflow_cell(f)}};
    out += (out.empty() ? "" : "\n") + f["name"].get<std::string>() + aliases +
           "\n  radix " + f["radix"].dump() + ", precision " +
           f["precision"].dump() + ", exponents " + f["emin"].dump() + " to " +
           f["emax"].dump() + ", " + f["image_bits"].dump() + "-bit image in " +
           f["image_words"].dump() +
           (f["image_words"] == 1 ? " word\n" : " words\n") + layout(lines);
  }
  return out;
}

// ---------------------------------------------------------------------------
// The command line.

// Marks an argument that starts with '-' but is a value (a number, or a word
// for infinity or NaN), so that the option parser takes it as a positional
// argument; values are unmarked after parsing.
const char value_mark = '\x1f';

bool is_negative_value(const std::string &arg) {
  // A lone "-" and anything starting with "--" are left to the parser, the latter as long options
  // or the separator.
  if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-')
    return false;
  if (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.')
    return true;
  // Keeps what lies between the sign and any bracket: in "-nan(0x12)" the bracket is at 4, so 3
  // characters from position 1 give "nan". Without a bracket the count is huge and substr takes
  // the rest.
  std::string word = arg.substr(1, arg.find('(') - 1);
  for (char &c : word)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char *w : {"inf", "infinity", "nan", "qnan", "snan"})
    if (word == w)
      return true;
  return false;
}

std::string unmarked(std::string s) {
  // Removes marks anywhere in the text, not just at the front, so it also works on parser messages
  // that quote a marked argument in mid-sentence.
  s.erase(std::remove(s.begin(), s.end(), value_mark), s.end());
  return s;
}

void unmark(std::vector<std::string> &values) {
  for (std::string &v : values)
    v = unmarked(v);
}

const char *const exit_status_text =
    "Exit status: 0 success; 2 bad input (one line on stderr naming what is\n"
    "wrong, and nothing on stdout); any other status is an internal error.\n";

const char *const negative_value_text =
    "A value that starts with '-' looks like an option: put '--' before it\n"
    "(everything after '--' is a value).  Negative numbers and -Inf, -NaN,\n"
    "-QNaN, -SNaN, -nan(...) are recognised without it, and so is every\n"
    "expression of eval (real eval '-abs(2)').  'show -' reads the values\n"
    "from standard input, one a line.  Quote nan(...) and expressions for\n"
    "the shell.\n";

void add_common_texts(CLI::App *cmd, common_options *opts) {
  cmd->add_flag("--json", opts->json,
                "Print the JSON document (docs/tool.md) instead of a table; "
                "errors as a JSON document on stderr");
  // The check below runs before this callback, so std::stoi only meets numbers from 1 to 48.
  // Digits is 0 when exact is set.
  cmd->add_option_function<std::string>(
         "--digits",
         [opts](const std::string &v) {
           opts->style.exact = v == "exact";
           opts->style.digits = opts->style.exact ? 0 : std::stoi(v);
         },
         "Decimal text: N significant digits (1 to 48), or exact: every "
         "digit of the value (at most " +
             std::to_string(exact_cap) +
             " unless --all-digits); default: the shortest text that reads "
             "back to the same image")
      ->type_name("N|exact")
      ->check(CLI::Validator(
          [](std::string &v) -> std::string {
            if (v == "exact")
              return std::string();
            // The length is tested first, so std::stoi cannot overflow. A leading zero passes
            // within two characters: "05" is 5, while "048" is refused. An empty string returned
            // from a validator means accepted.
            const bool number =
                !v.empty() && v.size() <= 2 &&
                v.find_first_not_of("0123456789") == std::string::npos;
            if (number && std::stoi(v) >= 1 && std::stoi(v) <= 48)
              return std::string();
            return "a number from 1 to 48 or exact, not " + v;
          },
          "N|exact"));
}

// --rounding, for the commands that round: show and eval.
void add_rounding(CLI::App *cmd, common_options *opts) {
  // The callback ignores the false that rounding_by_name gives for an unknown name, because the
  // IsMember check has already refused such names.
  cmd->add_option_function<std::string>(
         "--rounding",
         [opts](const std::string &v) { rounding_by_name(v, &opts->rounding); },
         "Rounding direction of values read and of every operation: even "
         "(default: to nearest, ties to even), away (to nearest, ties away "
         "from zero), zero, up or down; the flags each step raised are the "
         "IEEE flags of that direction.  Binary formats also take odd "
         "(round to odd) and, in show, stochastic-a, stochastic-b and "
         "stochastic-c with --random-bits")
      ->type_name("even|away|zero|up|down|odd|stochastic-a|b|c")
      ->check(CLI::IsMember(rounding_direction_names()));
}

// Registers the options on one subcommand. The subcommands share a single common_options, which
// works because one call runs just one of them.
void add_common(CLI::App *cmd, common_options *opts) {
  add_common_texts(cmd, opts);
  // Sets a style field of its own, so the order of --all-digits and --digits on the command line
  // does not matter.
  cmd->add_flag("--all-digits", opts->style.exact_uncapped,
                "With --digits exact: print every digit, however many (a "
                "real_internal value can have millions)");
  cmd->add_option_function<std::string>(
         "--hex",
         [opts](const std::string &v) { opts->style.c_hex = v == "c"; },
         "Hexadecimal text: internal (default: the library's 0x0.hhhp+e "
         "form) or c (as printf %a writes it: 0x1.999999999999ap-4)")
      ->type_name("c|internal")
      ->check(CLI::IsMember({"c", "internal"}));
  cmd->add_option("--word-order-option", opts->word_order,
                  "on (default): multi-word IEEE double, quad and Intel "
                  "96-bit images put the most significant word first (Intel "
                  "96 repacks its 80 bits from the top), while VAX D and G "
                  "put the sign word second; off: the reverse")
      ->check(CLI::IsMember({"on", "off"}));
  cmd->add_option("--decimal-encoding", opts->decimal_encoding,
                  "Encoding of decimal images: bid (default) or dpd")
      ->check(CLI::IsMember({"bid", "dpd"}));
}

void add_table_options(CLI::App *cmd, common_options *opts,
                       const char *defaults) {
  // DEFAULTS appears in the help text only; the lists really used are in render_show and
  // render_eval and have to be kept equal to it.
  cmd->add_option("--columns", opts->columns,
                  std::string("Table columns, comma-separated (default: ") +
                      defaults + "); any of " + column_names());
  cmd->add_flag("--wide", opts->wide, "Show every column");
}

CLI::Option *add_format_list(CLI::App *cmd, std::vector<std::string> *lists,
                             const char *defaults) {
  // Each --format takes exactly one argument, so in "--format half 1 2" the numbers stay values.
  // TakeAll keeps the lists of repeated options, and find_formats splits each at its commas.
  return cmd
      ->add_option("--format", *lists,
                   std::string("Formats, NAME[,NAME...] (repeatable; names "
                               "or aliases such as double, half, bf16, e4m3, "
                               "fp4, x87, decimal64, in any case; default: ") +
                       defaults + ")")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// The parser writes into these fields through pointers handed over at registration, so the object
// must outlive the parse. show fills values, decode tokens and eval pieces; show and eval share
// format_lists.
struct parsed_command {
  common_options opts;
  std::vector<std::string> values, format_lists, tokens, pieces;
  std::string format_name;
  bool neighbours = false;
  bool steps = false;
};

// The parser's complaint about arguments it did not expect, with what to do
// about the two usual causes: an option the command does not have, and a
// value that starts with '-'.
// NAMES separated by ", ".
std::string comma_list(const std::vector<std::string> &names) {
  std::string out;
  for (const std::string &n : names)
    out += (out.empty() ? "" : ", ") + n;
  return out;
}

std::string extras_message(const std::string &what, const char *command,
                           const std::vector<std::string> &options) {
  // The words the parser did not expect; an option among them is the
  // likely mistake.
  const size_t colon = what.find(": ");
  // The parser's message names the unexpected words after its first ": ". Without one the text is
  // empty, and the message falls through to the general advice at the end.
  std::string first = colon == std::string::npos ? "" : what.substr(colon + 2);
  std::istringstream words(first);
  for (std::string w; words >> w;)
    if (w.rfind("--", 0) == 0) {
      first = w;
      break;
    }
  if (first.rfind("--", 0) == 0) {
    // With a command known, its own long options are searched for a close spelling; with none, the
    // message stops after the option's name.
    const std::string option = first.substr(0, first.find(' '));
    return "unknown option '" + option + "'" +
           (command ? std::string(" for ") + command +
                          did_you_mean(option, options) + "; 'real " + command +
                          " --help' lists the options"
                    : "");
  }
  return what + " (a value that starts with '-' needs '--' before it)";
}

// MESSAGE with every control character and every byte that is not part of
// valid UTF-8 written as an escape (\n, \t, \xNN), so that an error is
// one printable line whatever the input it quotes.
std::string printable(const std::string &message) {
  std::string out;
  for (size_t i = 0; i < message.size();) {
    const unsigned char c = static_cast<unsigned char>(message[i]);
    // The first byte tells how many bytes the character should have. 0 marks a byte that cannot
    // start one: a stray continuation byte, 0xc0, 0xc1, or anything above 0xf4.
    const size_t length = c < 0x80                 ? 1
                          : c >= 0xc2 && c <= 0xdf ? 2
                          : c >= 0xe0 && c <= 0xef ? 3
                          : c >= 0xf0 && c <= 0xf4 ? 4
                                                   : 0;
    // A character cut off by the end of the message fails here, before its missing bytes would be
    // read.
    bool valid = length > 0 && i + length <= message.size();
    for (size_t k = 1; valid && k < length; k++)
      valid = (static_cast<unsigned char>(message[i + k]) & 0xc0) == 0x80;
    if (valid && length > 1) {
      // Overlong forms, surrogates and code points past U+10FFFF.
      const unsigned char d = static_cast<unsigned char>(message[i + 1]);
      // The second byte settles these cases: e0 80 would be an overlong form, ed a0 starts the
      // surrogates at U+D800, and f4 90 would be U+110000, past the last code point.
      valid = !(c == 0xe0 && d < 0xa0) && !(c == 0xed && d >= 0xa0) &&
              !(c == 0xf0 && d < 0x90) && !(c == 0xf4 && d >= 0x90);
    }
    // Only whole multi-byte characters are copied here; ASCII goes on to the tests below, which
    // escape control characters.
    if (valid && length > 1) {
      out.append(message, i, length);
      i += length;
      continue;
    }
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
    // Moves on by a single byte, so after a bad one the next is judged afresh: the bytes e2 41
    // come out as "\xe2A".
    i++;
  }
  return out;
}

command_outcome failure(const char *command, const std::string &message,
                        int status, bool json) {
  // Fills both the document and the one-line text, and sets json, so that the caller can print
  // whichever form was asked for.
  command_outcome out;
  out.exit_status = status;
  out.json = json;
  out.doc = error_document(command, printable(message), status);
  out.text = "real: " + printable(message);
  return out;
}

}  // namespace

command_outcome run_command(const std::vector<std::string> &args) {
  return run_command(args, terminal{});
}

command_outcome run_command(const std::vector<std::string> &args,
                            const terminal &term) {
  // The local struct puts the old terminal back on every way out, including exceptions. saved is
  // declared before it and so outlives its destructor.
  const terminal saved = table_terminal;
  table_terminal = term;
  struct restore {
    const terminal &saved;
    ~restore() { table_terminal = saved; }
  } restore_terminal{saved};
  const std::string format_count = std::to_string(real_format_catalogue_size);
  CLI::App app{"real: show, decode and fold floating-point values in " +
               format_count + " target formats"};
  app.name("real");
  app.set_version_flag("--version", "real " REAL_VERSION_STRING);
  // Exactly one subcommand is required, so the chain of parsed() tests further down can treat its
  // last branch as formats.
  app.require_subcommand(1);
  app.footer(std::string("Examples:\n"
                         "  real show 0.1\n"
                         "  real show --format double,vax_d -2.5 'nan(0x12)'\n"
                         "  real decode double 3fb999999999999a\n"
                         "  real eval --format single '1/3 + powi(2, -30)'\n"
                         "  real formats --json\n\n") +
             negative_value_text + exit_status_text);

  parsed_command p;
  common_options &opts = p.opts;

  CLI::App *show = app.add_subcommand(
      "show", "Show the image, rounding status and read-back text of values");
  show->add_option("VALUE", p.values,
                   "Decimal or hexadecimal numbers, Inf, NaN, QNaN, SNaN, "
                   "nan(PAYLOAD), snan(PAYLOAD), with an optional sign")
      ->required();
  // The temporary string lives until the call ends, and add_format_list copies its text into the
  // help, so passing c_str() is enough.
  add_format_list(show, &p.format_lists, ("all " + format_count).c_str());
  show->add_flag("--neighbours,--neighbors", p.neighbours,
                 "Add the previous and next values and the ulp in each format");
  add_table_options(show, &opts, default_columns);
  add_rounding(show, &opts);
  show->footer(std::string("Examples:\n"
                           "  real show 0.1\n"
                           "  real show --format half -65520\n"
                           "  real show --format 'double, single' -- -1e-310\n"
                           "  real show --neighbours --format double 1\n"
                           "  real show --wide --format x87 'snan(0x5)'\n\n") +
               negative_value_text + exit_status_text);
  add_common(show, &opts);
  show->add_option_function<std::string>(
          "--saturation",
          [&opts](const std::string &v) {
            saturation_by_name(v, &opts.projection.sat);
          },
          "What a rounded value past the finite range becomes: none "
          "(default: the format's own behaviour; P3109 formats as SatNone), "
          "finite (the extremal finite values) or propagate (finite values "
          "clamp, infinities stay)")
      ->type_name("none|finite|propagate")
      ->check(CLI::IsMember({"none", "finite", "propagate"}));
  // The text is read twice: the validator tries it on a throwaway projection to decide whether to
  // accept it, then the callback stores it in opts.
  show->add_option_function<std::string>(
          "--random-bits",
          [&opts](const std::string &v) {
            random_bits_by_text(v, &opts.projection);
          },
          "The random bits of the stochastic roundings: N bits (1 to 32) "
          "of the integer R, 0 <= R < 2^N, decimal or 0x hexadecimal")
      ->type_name("N:R")
      ->check(CLI::Validator(
          [](std::string &v) -> std::string {
            real::projection rho;
            return random_bits_by_text(v, &rho)
                       ? std::string()
                       : "N:R with 1 <= N <= 32 and 0 <= R < 2^N, not " + v;
          },
          "N:R"));

  // Has neither --rounding nor --columns: decoding reads an image without rounding, and
  // render_decode prints a fixed list of lines.
  CLI::App *decode = app.add_subcommand(
      "decode", "Decode an image: its fields and the value it holds");
  decode->add_option("FORMAT", p.format_name, "Format name or alias")
      ->required();
  decode
      ->add_option("IMAGE", p.tokens,
                   "The whole image as one hexadecimal number (with 0x, or "
                   "more than 8 digits; most significant bit first), or all "
                   "its 32-bit words in buffer order")
      ->required();
  decode->footer(
      std::string("Examples:\n"
                  "  real decode single 7fc00001\n"
                  "  real decode half 0x2e66\n"
                  "  real decode double 3fb999999999999a\n"
                  "  real decode double 3fb99999 9999999a\n"
                  "  real decode --word-order-option off double 0 3ff00000\n"
                  "  real decode --decimal-encoding dpd decimal64 "
                  "2238000000000001\n\n") +
      exit_status_text);
  add_common(decode, &opts);

  CLI::App *eval = app.add_subcommand(
      "eval", "Fold an expression, rounding every step to the format");
  add_format_list(eval, &p.format_lists, "ieee_double");
  eval->add_flag("--steps", p.steps,
                 "List every operation with its result and exceptions");
  // Must name the same columns as the default in render_eval, since this text only goes into the
  // help.
  add_table_options(eval, &opts, "format,image,status,flags,decimal");
  eval->add_option("EXPR", p.pieces,
                   "Numbers, + - * /, unary -, ( ), < <= > >= == !=, the "
                   "functions " +
                       comma_list(function_names()) + ", the constants " +
                       comma_list(constant_names()))
      ->required();
  add_rounding(eval, &opts);
  eval->footer(std::string("Examples:\n"
                           "  real eval '0.1 + 0.2'\n"
                           "  real eval --format single 'powi(3, 20)'\n"
                           "  real eval --format double --format half "
                           "'1e308 * 10'\n"
                           "  real eval --steps '0.1 + 0.2 == 0.3'\n"
                           "  real eval '-abs(2) / 0'\n\n") +
               negative_value_text + exit_status_text);
  add_common(eval, &opts);

  CLI::App *serve = app.add_subcommand(
      "serve",
      "Serve the explorer, a page for these commands, on 127.0.0.1 "
      "(docs/explorer.md; 'real serve --help' lists its options)");
  // Takes whatever follows serve without complaint, so its own options do not end as unexpected
  // arguments here; the command itself is refused further down.
  serve->allow_extras();
  serve->prefix_command();

  CLI::App *formats = app.add_subcommand(
      "formats", "List the formats: precision, range, extremes, specials");
  formats->footer(std::string("Examples:\n  real formats\n"
                              "  real formats --json\n\n") +
                  exit_status_text);
  add_common(formats, &opts);

  block_arguments block_args;
  CLI::App *block = add_block_command(app, &block_args);
  add_rounding(block, &opts);
  add_common(block, &opts);

  // Looked up in the raw arguments because a parse error can come before the parser has set
  // opts.json. Once parsing succeeds, opts.json is used instead.
  const bool wants_json =
      std::find(args.begin(), args.end(), "--json") != args.end();
  const std::vector<std::string> commands = {
      "show", "decode", "eval", "formats", "serve", "help", "block"};
  // Points into a string of the commands vector, so that vector has to live as long as the pointer
  // is used, which is until the function returns.
  const char *command = nullptr;
  if (!args.empty())
    for (const std::string &name : commands)
      if (args[0] == name)
        command = name.c_str();
  // Catches a misspelt command before the parser does, to offer a suggestion. Words starting with
  // "-", such as --help and --version, and an empty argument list go on to the parser.
  if (!args.empty() && !command && args[0].rfind("-", 0) != 0)
    return failure(nullptr,
                   "unknown command '" + args[0] + "'" +
                       did_you_mean(args[0], commands) +
                       "; 'real --help' lists them",
                   exit_bad_input, wants_json);

  // `real help [COMMAND]` is `real [COMMAND] --help`.
  std::vector<std::string> words = args;
  // "help show" becomes "show --help", and "help" alone becomes "--help".
  if (command && words[0] == "help") {
    words.erase(words.begin());
    words.push_back("--help");
  }
  // The parser takes its arguments reversed.  An expression of eval that
  // starts with '-' is a value, since eval has no short options but -h.
  std::vector<std::string> argv;
  bool after_separator = false;
  const bool folding = !words.empty() && words[0] == "eval";
  for (const std::string &a : words) {
    // In "show -2.5" the value is marked, while in "show -- -1e-310" it is not, because the
    // separator already makes it positional. For eval "-abs(2)" is marked too, but "-h" and words
    // starting with "--" are not.
    const bool value =
        !after_separator &&
        (is_negative_value(a) ||
         (folding && a.size() > 1 && a[0] == '-' && a[1] != '-' && a != "-h"));
    argv.push_back(value ? value_mark + a : a);
    // Set after the word is handled, so it takes effect from the word that follows "--".
    after_separator |= a == "--";
  }
  std::reverse(argv.begin(), argv.end());
  try {
    // The handlers go from special to general: Success and ExtrasError are both kinds of
    // ParseError, and with ParseError first a request for help would be reported as bad input.
    app.parse(argv);
  } catch (const CLI::Success &e) {
    // --help (and any flag that prints and stops, as a version flag would).
    command_outcome out;
    // The parser prints its help into these streams instead of the process's own output, so the
    // text can be returned like any other outcome.
    std::ostringstream text, err;
    app.exit(e, text, err);
    out.text = text.str();
    return out;
  } catch (const CLI::ExtrasError &e) {
    // An empty filter gives all subcommands, not just those parsed. The long names come without
    // dashes, which are added so that they compare with what the user typed.
    std::vector<std::string> options;
    for (const CLI::App *sub : app.get_subcommands({}))
      if (command && sub->get_name() == command)
        for (const CLI::Option *o : sub->get_options())
          for (const std::string &n : o->get_lnames())
            options.push_back("--" + n);
    return failure(command,
                   extras_message(unmarked(e.what()), command, options),
                   exit_bad_input, wants_json);
  } catch (const CLI::ParseError &e) {
    // The message may quote a marked argument, so the marks are taken out before it is shown.
    return failure(command, unmarked(e.what()), exit_bad_input, wants_json);
  }
  // Each list that can hold a marked value is restored before use; a new positional argument needs
  // its own call here, or the mark reaches the number reader.
  unmark(p.values);
  unmark(p.tokens);
  unmark(p.pieces);
  unmark(block_args.values);

  // Created only after a successful parse, so the early returns above leave the library's options
  // untouched.
  option_scope scope;
  scope.apply(opts);
  command_outcome out;
  out.json = opts.json;
  try {
    // Each branch builds the document first and renders the text from it. Both are made whatever
    // --json says, so an error in rendering also shows up for JSON output.
    if (show->parsed()) {
      out.doc = show_document(opts, p.values, p.format_lists, p.neighbours);
      out.text = render_show(out.doc, opts, p.neighbours);
    } else if (decode->parsed()) {
      out.doc = decode_document(opts, p.format_name, p.tokens);
      out.text = render_decode(out.doc);
    } else if (eval->parsed()) {
      out.doc = eval_document(opts, p.pieces, p.format_lists);
      out.text = render_eval(out.doc, opts, p.steps);
    } else if (block->parsed()) {
      // block_document reports bad input through a result, like the reading functions, and checked
      // turns that into the same exception.
      out.doc = checked(block_document(block_args, opts.style, opts.rounding));
      out.text = render_block(out.doc);
    } else if (serve->parsed()) {
      // The subcommand is registered so that help lists it, but there is no document to build for
      // it, so it ends as bad input.
      reject("'real serve' runs from the command line only");
    } else {
      // Only formats can be left, given that exactly one subcommand was parsed.
      out.doc = formats_document(opts);
      out.text = render_formats(out.doc);
    }
  } catch (const bad_input &e) {
    // bad_input is not a std::exception, so it needs this handler of its own. failure makes a new
    // outcome, and a half-built document in out is dropped.
    return failure(command, e.message, exit_bad_input, opts.json);
  } catch (const std::exception &e) {
    // Anything else thrown while building or rendering, such as a JSON type error, gets its own
    // exit status, so that it is not taken for the user's mistake.
    return failure(command, std::string("internal error: ") + e.what(),
                   exit_internal_error, opts.json);
  }
  return out;
}

}  // namespace real_tool
