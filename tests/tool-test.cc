// Tests of the `real` tool: most call run_command in-process (the entry
// point the command line and the explorer share); the command-line tests run
// the built binary and check its streams and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "tests/json-schema.h"
#include "tests/test-util.h"
#include "tools/p3109-exemplars.h"
#include "tools/real-commands.h"
#include "tools/real-tool.h"

namespace {

using real_tool::document;
using args = std::vector<std::string>;

// Words are joined with single spaces and no quoting, so the result serves failure messages only:
// {"eval", "1 + 2"} and {"eval", "1", "+", "2"} both give "eval 1 + 2". An empty list gives an
// empty string.
std::string joined(const args &a) {
  std::string out;
  for (const std::string &s : a)
    out += (out.empty() ? "" : " ") + s;
  return out;
}

// The document of a command that must succeed.
document doc_of(const args &a) {
  // The command runs inside the test process, with no shell and no quoting. A non-zero status is a
  // non-fatal failure, so the document is still returned and the caller goes on to index it. When
  // a test fails here first, later mismatches in the same case usually follow from this one.
  const real_tool::command_outcome out = real_tool::run_command(a);
  EXPECT_EQ(out.exit_status, 0) << joined(a) << ": " << out.text;
  return out.doc;
}

// The error message of a command that must fail with bad input.
std::string error_of(const args &a) {
  const real_tool::command_outcome out = real_tool::run_command(a);
  EXPECT_EQ(out.exit_status, 2) << joined(a) << ": " << out.text;
  // A document without an error gives an empty string, so callers that expect a message, exact or
  // merely non-empty, fail as well instead of indexing a key that is absent.
  if (out.doc.is_null() || !out.doc.contains("error"))
    return "";
  return out.doc["error"]["message"];
}

// The reference points into the caller's document. Writing first_row(doc_of(...)) is fine when the
// row is copied in the same full expression, as the callers here do with a plain document
// variable; binding it to a reference would leave that reference dangling.
const document &first_row(const document &show) {
  return show["values"][0]["rows"][0];
}

// One format and one value give one row. The "--" makes a value such as "-0" or "-nan" an operand
// and not an option, and returning by value copies the row out before the temporary document is
// destroyed.
document show_row(const std::string &format, const std::string &value) {
  return first_row(doc_of({"show", "--format", format, "--", value}));
}

// The whole result is returned, not just its row: callers read "flags" for what the entire
// expression raised, "steps" for the single operations, "comparison" for a truth value and "row"
// for the number. As in show_row, the copy is made while the temporary document still exists.
document eval_result(const std::string &format, const std::string &expr) {
  return doc_of({"eval", "--format", format, "--", expr})["results"][0];
}

// The names of the flags that are set, comma-separated ("-" for none).
std::string set_flags(const document &flags) {
  // The order of this key list fixes the order in the returned text. Expected strings must follow
  // it, so "inexact,overflow" matches and "overflow,inexact" does not; host_flags lists its names
  // in the same order for that reason.
  std::string out;
  for (const char *key :
       {"inexact", "overflow", "underflow", "division_by_zero", "invalid"})
    if (flags[key].get<bool>())
      out += (out.empty() ? "" : ",") + std::string(key);
  return out.empty() ? "-" : out;
}

// The image of a host value as the tool prints it.
template <typename T>
std::string host_image(T v) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  // A float or double as an integer of its width, whatever the host's byte
  // order; wider types (the x87 long double) as the bytes of little-endian
  // x86 hosts.
  if (sizeof(T) == 4 || sizeof(T) == 8) {
    uint64_t b = 0;
    if (sizeof(T) == 4) {
      uint32_t w;
      std::memcpy(&w, &v, 4);
      b = w;
    } else {
      std::memcpy(&b, &v, 8);
    }
    char digits[20];
    std::snprintf(digits, sizeof(digits), "%0*llx",
                  static_cast<int>(2 * sizeof(T)),
                  static_cast<unsigned long long>(b));
    return digits;
  }
  std::string out;
  char digits[4];
  for (size_t i = sizeof(T); i-- > 0;) {
    std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
    out += digits;
  }
  return out;
}

// ---------------------------------------------------------------------------
// The documents.

const json_schema::validator &schema() { return json_schema::tool_schema(); }

// The document is written out and parsed again, so the schema is checked against what a reader of
// the text would get. With the JSON library's default error handling, dump also throws on a string
// that is not UTF-8, which makes the non-UTF-8 inputs below a check on how messages quote their
// input.
void expect_valid(const document &doc, const std::string &what) {
  const std::string why = schema().check(nlohmann::json::parse(doc.dump()));
  EXPECT_EQ(why, "") << what;
}

TEST(Documents, EveryCommandMatchesTheSchema) {
  // The argument lists are chosen so that keys which are null in a plain row also appear filled:
  // neighbours, NaN payloads, decimal encodings, a comparison, and the re-encoded image that vax_f
  // 00008000 produces.
  const args cases[] = {
      {"show", "--neighbours", "0.1", "-0", "1e-310", "-Inf", "nan(0x12)",
       "-snan(0x1)", "1e5000", "65520"},
      {"show", "--wide", "--decimal-encoding", "dpd", "--format",
       "decimal32,decimal64,decimal128", "-7.5e-390", "1e-400", "nan(0x3)"},
      {"show", "--word-order-option", "off", "--digits", "5", "2.5"},
      {"decode", "double", "3fb999999999999a"},
      {"decode", "vax_f", "00008000"},
      {"decode", "x87", "0x7fffc000000000000001"},
      {"decode", "--decimal-encoding", "dpd", "decimal64", "7c00000000000012"},
      {"decode", "real_internal", "ffffff41", "cccccccc", "cccccccc",
       "cccccccc", "cccccccc", "cccccccc"},
      {"eval", "--format", "double,half,vax_f,decimal64",
       "1/3 + 1e300 * 1e300"},
      {"eval", "--format", "single", "0/0 < 1"},
      {"eval", "nextup(1) - 1 == ulp(1)"},
      {"formats"},
  };
  for (const args &a : cases) {
    const real_tool::command_outcome out = real_tool::run_command(a);
    EXPECT_EQ(out.exit_status, 0) << joined(a) << ": " << out.text;
    expect_valid(out.doc, joined(a));
  }
  // The failures come from different places: a bad number, bytes that are no text, a bad image, an
  // incomplete expression, an option that does not belong, an unknown command and an empty command
  // line. Each must still yield a document that fits the schema.
  const args errors[] = {{"show", "1.2.3"},
                         {"show",
                          "\xee"
                          "nan"},  // not UTF-8
                         {"eval", "1 + \xff"},
                         {"decode", "double", "xyz"},
                         {"eval", "1 +"},
                         {"formats", "--digits", "0"},
                         {"frobnicate"},
                         {}};
  for (const args &a : errors) {
    const real_tool::command_outcome out = real_tool::run_command(a);
    EXPECT_EQ(out.exit_status, 2) << joined(a);
    expect_valid(out.doc, joined(a));
    // rfind with start position 0 can match only at position 0, so this is a test for the prefix
    // and does not search the rest of the text.
    EXPECT_EQ(out.text.rfind("real: ", 0), 0u) << out.text;
  }
}

TEST(Documents, TheValidatorRejectsWhatTheSchemaForbids) {
  // A validator that accepted everything would pass the test above unnoticed. Here one valid
  // document is copied three times and each copy gets one defect: a required key removed, an
  // unknown key added, and a string where a boolean belongs. An empty reply means valid, hence the
  // comparison with "".
  document doc = doc_of({"show", "--format", "half", "1"});
  document missing = doc;
  missing["values"][0]["rows"][0].erase("nan");
  EXPECT_NE(schema().check(nlohmann::json::parse(missing.dump())), "");
  document extra = doc;
  extra["values"][0]["rows"][0]["colour"] = "red";
  EXPECT_NE(schema().check(nlohmann::json::parse(extra.dump())), "");
  document wrong = doc;
  wrong["values"][0]["rows"][0]["negative"] = "no";
  EXPECT_NE(schema().check(nlohmann::json::parse(wrong.dump())), "");
}

// ---------------------------------------------------------------------------
// show: images, status and texts.

TEST(Show, ImagesAndStatus) {
  // Several values sit on rounding boundaries. In half, 65504 is the largest value and the step is
  // 32, so 65520 lies midway to 65536; the tie goes to the even side, out of range, giving 7c00.
  // In double, 0x1.8p-1074 is one and a half smallest steps and becomes 2. In decimal64, 1.5e-398
  // becomes 2 units in the same way.
  struct {
    const char *value, *format, *image, *status;
  } cases[] = {
      {"0.1", "ieee_single", "3dcccccd", "inexact"},
      {"0.1", "ieee_double", "3fb999999999999a", "inexact"},
      {"0.1", "ieee_half", "2e66", "inexact"},
      {"0.1", "vax_f", "cccd3ecc", "inexact"},
      {"-0", "ieee_double", "8000000000000000", "exact"},
      // -0 and +0 are the same number: reading -0 where there is no -0 is
      // exact.
      {"-0", "vax_f", "00000000", "exact"},
      {"0x1.fffffffffffffp1023", "ieee_double", "7fefffffffffffff", "exact"},
      {"65504", "ieee_half", "7bff", "exact"},
      {"65520", "ieee_half", "7c00", "overflow"},
      {"1e-50", "ieee_single", "00000000", "underflow"},
      {"1e-310", "ieee_double", "000012688b70e62b", "underflow"},
      {"1", "ieee_extended_intel_128", "3fff8000000000000000", "exact"},
      {"Inf", "ieee_quad", "7fff0000000000000000000000000000", "exact"},
      {"-QNaN", "ieee_single", "ffc00000", "exact"},
      {"NaN", "vax_f", "ffff7fff", "invalid"},
      {"0.1", "decimal_double", "31a0000000000001", "exact"},
      {"1e6145", "decimal_quad", "78000000000000000000000000000000",
       "overflow"},
      {"1e-400", "decimal_single", "00000000", "underflow"},
      {"1.5e-398", "decimal64", "0000000000000002", "underflow"},
      {"1e-398", "decimal64", "0000000000000001", "exact"},
      {"0x1.8p-1074", "double", "0000000000000002", "underflow"},
  };
  // Classes as the format sees them.
  EXPECT_EQ(show_row("double", "1e-310")["class"], "subnormal");
  // Being subnormal and underflowing are separate facts: 1e-398 is one unit of the smallest
  // exponent and is stored exactly, so its class here is subnormal while its status in the table
  // is "exact". 1e-383 is the first normal value.
  EXPECT_EQ(show_row("decimal64", "1e-398")["class"], "subnormal");
  EXPECT_EQ(show_row("decimal64", "1e-383")["class"], "normal");
  // These two powers are adjacent exponents on either side of the x87 boundary, so an emin that is
  // off by one in either direction changes one of the two classes.
  EXPECT_EQ(show_row("x87", "0x1p-16382")["class"], "normal");
  EXPECT_EQ(show_row("x87", "0x1p-16383")["class"], "subnormal");
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.value) + " in " + c.format);
    // The status is a single word, so a rounded result that also leaves the range reads "overflow"
    // or "underflow" and not "inexact". The full set of flags is compared in the eval tests.
    const document row = show_row(c.format, c.value);
    EXPECT_EQ(row["image"], c.image);
    EXPECT_EQ(row["status"], c.status);
  }
}

// Hexadecimal text in a decimal format is read exactly in binary and
// rounded once to the format.
// The P3109 formats by name in any case, for every bitwidth from 3 to 16;
// the projection options: to odd, stochastic rounding with the random bits
// given (the same bits, the same image), and the saturation modes.
TEST(Show, P3109FormatsAndProjections) {
  EXPECT_EQ(show_row("binary8p4se", "2")["image"], "48");
  EXPECT_EQ(show_row("Binary8P3SE", "-1.5")["image"], "c2");
  for (int k = 3; k <= 16; k++) {
    const std::string name = "binary" + std::to_string(k) + "p2se";
    EXPECT_EQ(show_row(name, "1")["status"], "exact") << name;
  }
  struct {
    args a;
    const char *image, *status;
  } cases[] = {
      // 1.1 lies between 1 (0x40) and 1.25 (0x41) in Binary8p3se, 0.4 of
      // the way up: floor(0.4 * 16) = 6, so StochasticA rounds away for
      // R >= 10.
      {{"show", "--format", "binary8p3se", "--rounding", "stochastic-a",
        "--random-bits", "4:9", "1.1"},
       "40",
       "inexact"},
      {{"show", "--format", "binary8p3se", "--rounding", "stochastic-a",
        "--random-bits", "4:10", "1.1"},
       "41",
       "inexact"},
      {{"show", "--format", "binary8p3se", "--rounding", "odd", "1.1"},
       "41",
       "inexact"},
      {{"show", "--format", "ieee_half", "--rounding", "odd", "1"},
       "3c00",
       "exact"},
      {{"show", "--format", "binary8p4se", "--saturation", "finite", "inf"},
       "7e",
       "exact"},
      {{"show", "--format", "binary8p4ue", "--saturation", "propagate", "--",
        "-inf"},
       "00",
       "exact"},
      {{"show", "--format", "binary8p4ue", "--", "-1"}, "ff", "invalid"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(joined(c.a));
    const document row = first_row(doc_of(c.a));
    EXPECT_EQ(row["image"], c.image);
    EXPECT_EQ(row["status"], c.status);
  }
  EXPECT_NE(error_of({"show", "--rounding", "stochastic-b", "--random-bits",
                      "4:16", "1"})
                .find("N:R"),
            std::string::npos);
  EXPECT_NE(
      error_of({"eval", "--rounding", "stochastic-c", "1+1"}).find("show only"),
      std::string::npos);
}

// docs/p3109/*.yaml are what the generator writes from the library's
// tables (rebuild them with real-p3109-exemplars docs/p3109).
TEST(P3109Exemplars, FilesInDocsAreTheGeneratorsText) {
  std::string docs = REAL_TOOL_SCHEMA_PATH;
  docs = docs.substr(0, docs.rfind('/')) + "/p3109/";
  for (const std::string &file : real_tool::p3109_exemplar_files()) {
    std::ifstream in(docs + file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string want = real_tool::p3109_exemplar(file);
    EXPECT_EQ(text.str(), want) << file;
    EXPECT_EQ(want.rfind("---\nMetadata:\n", 0), 0u) << file;
  }
  EXPECT_NE(real_tool::p3109_exemplar("Kappas.yaml").find("\nEmpty: true\n"),
            std::string::npos);
}

// Hexadecimal text in a decimal format is read exactly in binary and
// rounded once to the format.
TEST(Show, HexadecimalTextInDecimalFormats) {
  // Two cases show the rounding. 0x1p-30 is 9.31322574615478515625e-10, which seven digits turn
  // into 9.313226e-10, inexact. 0x1p100 has 31 digits and decimal_quad holds 34, so it stays
  // exact.
  struct {
    const char *format, *value, *decimal, *status;
  } cases[] = {
      {"decimal_double", "0x1p3", "8", "exact"},
      {"decimal_single", "-0x1.8p-1", "-0.75", "exact"},
      {"decimal_single", "0x1p-30", "9.313226e-10", "inexact"},
      {"decimal_quad", "0x1p100", "1.267650600228229401496703205376e+30",
       "exact"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    const document row = show_row(c.format, c.value);
    EXPECT_EQ(row["decimal"], c.decimal);
    EXPECT_EQ(row["status"], c.status);
  }
  // Literals inside an expression take the same path: 0x1p3 is read as 8 before the decimal
  // addition.
  EXPECT_EQ(eval_result("decimal_double", "0x1p3 + 1")["row"]["decimal"], "9");
}

// The decimal text is the shortest that reads back unless --digits asks for
// a count or for every digit (capped unless --all-digits); --hex c gives the
// printf form.
TEST(Show, DigitsAndHexOptions) {
  struct {
    args a;
    const char *decimal, *hexadecimal;
  } cases[] = {
      {{"show", "--format", "double", "0.1"}, "0.1", "0x0.ccccccccccccdp-3"},
      {{"show", "--format", "double", "--hex", "c", "0.1"},
       "0.1",
       "0x1.999999999999ap-4"},
      {{"show", "--format", "double", "--hex", "internal", "1e22"},
       "1e+22",
       "0x0.878678326eac9p+74"},
      {{"show", "--format", "float", "--digits", "exact", "0.1"},
       "1.00000001490116119384765625e-1",
       "0x0.cccccdp-3"},
      {{"show", "--format", "decimal64", "--digits", "exact", "1.50"},
       "1.50e+0",
       "N/A"},
      {{"show", "--format", "decimal64", "1.50"}, "1.5", "N/A"},
      {{"show", "--format", "half", "--hex", "c", "0x1p-24"},
       "6e-8",
       "0x0.004p-14"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(joined(c.a));
    const document row = first_row(doc_of(c.a));
    EXPECT_EQ(row["decimal"], c.decimal);
    EXPECT_EQ(row["hexadecimal"], c.hexadecimal);
  }
  // The smallest subnormal double has 751 digits, 2^-5000 about 3500: the
  // cap keeps 1000 and marks the cut.
  const std::string capped =
      first_row(doc_of({"show", "--format", "real_internal", "--digits",
                        "exact", "0x1p-5000"}))["decimal"];
  EXPECT_EQ(capped.find("..."), 1001u) << capped.substr(0, 40);
  const std::string full =
      first_row(doc_of({"show", "--format", "double", "--digits", "exact",
                        "--all-digits", "0x1p-1074"}))["decimal"];
  EXPECT_EQ(full.find('e'), 752u);
  // The extremes of real_internal, past the module reader's range, have
  // short default texts that read back to their images.
  for (const char *v :
       {"0x1p-33554432", "-0x1p-33554432", "0x1p33554430",
        "0x0.fffffffffffffffffffffffffffffffffffffffcp33554431"}) {
    SCOPED_TRACE(v);
    const document row = show_row("real_internal", v);
    const std::string text = row["decimal"];
    EXPECT_LT(text.size(), 64u) << text.substr(0, 64);
    EXPECT_EQ(show_row("real_internal", text)["image"], row["image"]);
  }
  // --all-digits only lifts the cap of --digits exact.
  EXPECT_EQ(doc_of({"formats", "--all-digits"}).dump(),
            doc_of({"formats"}).dump());
  EXPECT_NE(error_of({"show", "--digits", "0", "1"}).find("1 to 48 or exact"),
            std::string::npos);
  EXPECT_NE(error_of({"show", "--hex", "C99", "1"}), "");
}

TEST(Show, AllFormatsInCatalogueOrderAndRepeatedValues) {
  // Without --format a value gets one row per catalogue entry. The row count is asserted first,
  // because the loop below indexes rows by catalogue position and compares names one to one.
  const document doc = doc_of({"show", "0.1", "2"});
  ASSERT_EQ(doc["values"].size(), 2u);
  EXPECT_EQ(doc["values"][1]["input"], "2");
  const document &rows = doc["values"][0]["rows"];
  ASSERT_EQ(rows.size(), static_cast<size_t>(real_format_catalogue_size));
  for (int i = 0; i < real_format_catalogue_size; i++)
    EXPECT_EQ(rows[i]["format"], real_format_catalogue[i]->name);
}

TEST(Show, NaNPayloadsInTextAndDocument) {
  // The text form writes the payload with 0x and the document without it: nan(7) gives the text
  // nan(0x7) and the payload "7". A plain "nan" is not payload 0 everywhere: for mips_single and
  // motorola_double it shows all payload bits set, which is why nan(0) and nan are separate cases
  // for the latter.
  struct {
    const char *format, *value, *text, *payload;
    bool quiet;
  } cases[] = {
      {"double", "nan(0x12)", "nan(0x12)", "12", true},
      {"double", "-nan", "-nan", "0", true},
      {"double", "snan(0x5)", "snan(0x5)", "5", false},
      {"single", "-nan(0x3fffff)", "-nan(0x3fffff)", "3fffff", true},
      {"half", "nan(7)", "nan(0x7)", "7", true},
      {"x87", "snan(0x1234)", "snan(0x1234)", "1234", false},
      {"quad", "nan(0x1p0)", "", "", true},  // not a payload: an error below
      {"decimal64", "nan(0x12)", "nan(0x12)", "12", true},
      {"decimal32", "-snan(9)", "-snan(0x9)", "9", false},
      {"real_internal", "snan(0x12)", "snan(0x12)", "12", false},
      {"ibm_extended", "nan(0x12)", "nan(0x12)", "12", true},
      {"mips_single", "nan", "nan(0x3fffff)", "3fffff", true},
      {"motorola_double", "nan(0)", "nan(0x0)", "0", true},
      {"motorola_double", "nan", "nan(0x7ffffffffffff)", "7ffffffffffff", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.value) + " in " + c.format);
    // An empty expected text marks a value that must be refused, so the row is not looked at.
    if (!*c.text) {
      EXPECT_NE(error_of({"show", "--format", c.format, c.value}), "");
      continue;
    }
    const document row = show_row(c.format, c.value);
    EXPECT_EQ(row["class"], "nan");
    EXPECT_EQ(row["decimal"], c.text);
    EXPECT_EQ(row["hexadecimal"], c.text);
    EXPECT_EQ(row["nan"]["payload"], c.payload);
    EXPECT_EQ(row["nan"]["quiet"], c.quiet);
    // The text shown reads back as the same image.
    EXPECT_EQ(show_row(c.format, c.text)["image"], row["image"]);
  }
  // The "nan" key is present for numbers as well, with the value null.
  EXPECT_TRUE(show_row("double", "1")["nan"].is_null());
}

// The text shown for a NaN reads back as the same image, in every format
// and both decimal encodings.
TEST(Show, NaNTextReadsBackInEveryFormat) {
  for (const char *encoding : {"bid", "dpd"}) {
    // Default NaNs, explicit zero payloads, small payloads and one of 17 bits are used, because
    // the narrow formats cannot hold the large one. The test asks only that the text shown after
    // that reduction is stable, not that the payload survives it.
    const document doc =
        doc_of({"show", "--decimal-encoding", encoding, "nan", "-snan",
                "nan(0)", "-snan(0)", "nan(0x12)", "snan(0x3)", "nan(123456)"});
    for (const document &value : doc["values"]) {
      for (const document &row : value["rows"]) {
        // Formats without NaNs turn these inputs into something else, as vax_f does with its
        // largest finite value, so their rows have no NaN text to read back.
        if (row["class"] != "nan")
          continue;
        SCOPED_TRACE(row["format"].get<std::string>() + " " +
                     value["input"].get<std::string>() + " " + encoding);
        // The displayed text goes back in as an ordinary value, with the same encoding and only
        // that row's format. The "--" is needed because the text may begin with a minus sign.
        const document again = first_row(
            doc_of({"show", "--decimal-encoding", encoding, "--format",
                    row["format"], "--", row["decimal"]}));
        EXPECT_EQ(again["image"], row["image"]);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Fields.

// Every row's fields cover the image's bits once, most significant first,
// and their bits are the image's.
TEST(Fields, CoverTheImageInEveryFormat) {
  for (const char *encoding : {"bid", "dpd"}) {
    const document doc =
        doc_of({"show", "--decimal-encoding", encoding, "1", "-1e-310", "Inf",
                "snan(0x1)", "-0", "9.999999999999999e384"});
    for (const document &value : doc["values"]) {
      for (const document &row : value["rows"]) {
        SCOPED_TRACE(row["format"].get<std::string>() + " " +
                     value["input"].get<std::string>() + " " + encoding);
        const std::string image = row["image"];
        // The image is expanded to binary text, four characters per hexadecimal digit, so that
        // fields can be compared as substrings without an integer type wide enough for the largest
        // format.
        std::string binary;
        for (char c : image) {
          const int v = std::stoi(std::string(1, c), nullptr, 16);
          for (int b = 3; b >= 0; b--)
            binary += (v >> b) & 1 ? '1' : '0';
        }
        // This holds the bit number at which the next field has to start; the negative value means
        // that no field has been seen yet.
        int next = -1;
        std::string bits;
        for (const document &f : row["fields"]) {
          const int hi = f["hi"], lo = f["lo"];
          if (next < 0) {
            next = hi;
            // Images are printed in whole hexadecimal digits, so up to three padding bits can
            // stand above the top field. A 6-bit image has hi = 5 and prints as two digits: 8 lies
            // between 6 and 9.
            EXPECT_GE(static_cast<int>(binary.size()), hi + 1);
            EXPECT_LE(static_cast<int>(binary.size()), hi + 4);
          }
          EXPECT_EQ(hi, next);
          // Demanding that the next field start right below this one rules out both gaps and
          // overlaps.
          next = lo - 1;
          // The text runs from the highest bit to the lowest, so bit b sits at index size - 1 - b.
          // In a 64-bit image the sign, bit 63, is index 0 and has length 63 - 63 + 1 = 1.
          EXPECT_EQ(f["bits"],
                    binary.substr(binary.size() - 1 - hi, hi - lo + 1));
          bits += (bits.empty() ? "" : " ") + f["bits"].get<std::string>();
        }
        // The last field must end at bit 0, which leaves next at -1.
        EXPECT_EQ(next, -1);
        EXPECT_EQ(row["bits"], bits);
      }
    }
  }
}

TEST(Fields, ExponentSignificandAndLeadingBit) {
  struct {
    const char *format, *value, *fields;  // name=value (hex), space-separated
    long long biased;
    const char *unbiased, *digits, *leading_bit, *explicit_bit;
  } cases[] = {
      {"double", "0.1", "sign=0 exponent=3fb fraction=999999999999a", 1019,
       "-4", "1999999999999a", "1", "false"},
      {"double", "-0x1p-1074", "sign=1 exponent=0 fraction=1", 0, "-1022", "1",
       "0", "false"},
      {"double", "0", "sign=0 exponent=0 fraction=0", 0, "null", "0", "0",
       "false"},
      {"half", "-2", "sign=1 exponent=10 fraction=0", 16, "1", "400", "1",
       "false"},
      // The smallest normal values: exponent field 1, the leading bit set.
      {"ieee_single", "1.17549435e-38", "sign=0 exponent=1 fraction=0", 1,
       "-126", "800000", "1", "false"},
      {"bfloat16", "1.17549435e-38", "sign=0 exponent=1 fraction=0", 1, "-126",
       "80", "1", "false"},
      {"x87", "1", "sign=0 exponent=3fff integer bit=1 fraction=0", 16383, "0",
       "8000000000000000", "1", "true"},
      {"ieee_extended_motorola", "1",
       "sign=0 exponent=3fff unused=0 integer bit=1 fraction=0", 16383, "0",
       "8000000000000000", "1", "true"},
      {"vax_f", "1", "fraction=0 sign=0 exponent=81 fraction=0", 129, "0",
       "800000", "1", "false"},
      {"ibm_extended", "1",
       "sign=0 exponent=3ff fraction=0 low sign=0 low exponent=0 "
       "low fraction=0",
       1023, "0", "200000000000000000000000000", "1", "false"},
      {"decimal64", "-1.5e-300", "sign=1 exponent=61 coefficient=f", 97, "-301",
       "15", "null", "null"},
      {"decimal64", "9999999999999999",
       "sign=0 combination=3 exponent=18e coefficient=386f26fc0ffff", 398, "0",
       "9999999999999999", "null", "null"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.value) + " in " + c.format);
    const document row = show_row(c.format, c.value);
    std::string fields;
    for (const document &f : row["fields"])
      fields += (fields.empty() ? "" : " ") + f["name"].get<std::string>() +
                "=" + f["value"].get<std::string>();
    EXPECT_EQ(fields, c.fields);
    EXPECT_EQ(row["exponent"]["biased"], c.biased);
    EXPECT_EQ(row["exponent"]["unbiased"].dump(), c.unbiased);
    EXPECT_EQ(row["significand"]["digits"], c.digits);
    EXPECT_EQ(row["significand"]["leading_bit"].dump(), c.leading_bit);
    EXPECT_EQ(row["significand"]["leading_bit_explicit"].dump(),
              c.explicit_bit);
  }
}

// The same decimal value in both encodings: the DPD image shows the
// combination, exponent continuation and coefficient continuation, and both
// give the same exponent and coefficient.
TEST(Fields, DecimalEncodings) {
  const document bid = first_row(doc_of(
      {"show", "--format", "decimal64", "--decimal-encoding", "bid", "0.1"}));
  const document dpd = first_row(doc_of(
      {"show", "--format", "decimal64", "--decimal-encoding", "dpd", "0.1"}));
  EXPECT_EQ(bid["encoding"], "bid");
  EXPECT_EQ(dpd["encoding"], "dpd");
  EXPECT_EQ(bid["image"], "31a0000000000001");
  EXPECT_EQ(dpd["image"], "2234000000000001");
  // The five combination bits 01000 hold the top two exponent bits, 01, and a leading digit of 0.
  // With the continuation 10001101 the exponent is 0110001101, or 397, and 397 - 398 = -1, so the
  // coefficient 1 means 0.1. The bid image carries the same ten exponent bits directly after its
  // sign.
  EXPECT_EQ(dpd["bits"],
            "0 01000 10001101 "
            "00000000000000000000000000000000000000000000000001");
  // Exponent and significand are compared as whole objects, so every key in them has to agree and
  // not just the numbers.
  EXPECT_EQ(bid["exponent"], dpd["exponent"]);
  EXPECT_EQ(bid["significand"], dpd["significand"]);
  // Decoding each image in its encoding gives the value back.
  EXPECT_EQ(doc_of({"decode", "--decimal-encoding", "dpd", "decimal64",
                    "2234000000000001"})["row"]["decimal"],
            "0.1");
  EXPECT_TRUE(show_row("double", "1")["encoding"].is_null());
  // A NaN payload is the number its declets hold.
  const document nan =
      first_row(doc_of({"show", "--format", "decimal64", "--decimal-encoding",
                        "dpd", "snan(999)"}));
  // The three digits 999 fill one declet, whose bits are 0ff. Reading the payload as plain binary
  // would give 255; decoding the declet gives 999, which is 3e7 in hexadecimal.
  EXPECT_EQ(nan["image"], "7e000000000000ff");
  EXPECT_EQ(nan["decimal"], "snan(0x3e7)");
  EXPECT_EQ(nan["nan"]["payload"], "3e7");
}

// ---------------------------------------------------------------------------
// Neighbours.

TEST(Neighbours, ShowPrintsPreviousNextAndUlp) {
  const document row =
      first_row(doc_of({"show", "--neighbours", "--format", "double", "1"}));
  // 1 is a power of two, so the step below it is half the step above: the previous value is 1 -
  // 2^-53 and the next is 1 + 2^-52. The ulp is the upper step, 2^-52, whose exponent field is
  // 1023 - 52 = 971, or 3cb.
  EXPECT_EQ(row["neighbours"]["previous"]["image"], "3fefffffffffffff");
  EXPECT_EQ(row["neighbours"]["next"]["image"], "3ff0000000000001");
  EXPECT_EQ(row["neighbours"]["ulp"]["image"], "3cb0000000000000");
  EXPECT_TRUE(show_row("double", "1")["neighbours"].is_null());
}

// nextup, nextdown and ulp in eval against the host's nextafter, on random
// doubles and floats and their boundaries.
// Limits and neighbours show their exact value when it has at most 21
// significant digits, the shortest text otherwise; where a value has no
// neighbour on a side, that side is null ("none" in the table).
TEST(Neighbours, LimitsAndNeighboursAreExactWhenShort) {
  const document formats = doc_of({"formats"});
  std::map<std::string, document> by_name;
  for (const document &f : formats["formats"])
    by_name[f["name"].get<std::string>()] = f;
  struct {
    const char *format, *limit, *decimal;
  } limits[] = {
      {"float8_e4m3fn", "largest_finite", "448"},
      {"float8_e4m3fn", "smallest_normal", "0.015625"},
      {"float8_e4m3fn", "epsilon", "0.125"},
      {"float8_e5m2", "largest_finite", "57344"},
      {"arm_half", "largest_finite", "131008"},
      {"ieee_half", "largest_finite", "65504"},
      {"float6_e2m3fn", "largest_finite", "7.5"},
      {"float6_e2m3fn", "smallest_subnormal", "0.125"},
      {"float6_e2m3fn", "epsilon", "0.125"},
      // 309 digits: the shortest text.
      {"ieee_double", "largest_finite", "1.7976931348623157e+308"},
      {"decimal_single", "largest_finite", "9.999999e+96"},
  };
  for (const auto &c : limits) {
    SCOPED_TRACE(std::string(c.format) + " " + c.limit);
    EXPECT_EQ(by_name[c.format][c.limit]["decimal"], c.decimal);
  }
  const document e4m3 = first_row(
      doc_of({"show", "--neighbours", "--format", "float8_e4m3fn", "448"}));
  EXPECT_EQ(e4m3["decimal"], "450");  // an ordinary value: the shortest
  EXPECT_EQ(e4m3["neighbours"]["previous"]["decimal"], "416");
  EXPECT_EQ(e4m3["neighbours"]["ulp"]["decimal"], "32");
  const document e8m0 = first_row(doc_of(
      {"show", "--neighbours", "--format", "float8_e8m0fnu", "0x1p-127"}));
  EXPECT_EQ(e8m0["image"], "00");
  EXPECT_TRUE(e8m0["neighbours"]["previous"].is_null());
  EXPECT_NE(real_tool::run_command({"show", "--neighbours", "--format",
                                    "float8_e8m0fnu", "0x1p-127"})
                .text.find("none"),
            std::string::npos);
  // Formats without subnormals: ulp(0) is the smallest positive value.
  for (const char *vax : {"vax_f", "vax_d"}) {
    SCOPED_TRACE(vax);
    const document zero =
        first_row(doc_of({"show", "--neighbours", "--format", vax, "0"}));
    EXPECT_EQ(zero["neighbours"]["ulp"]["image"],
              zero["neighbours"]["next"]["image"]);
    const document folded = eval_result(vax, "ulp(0) == nextup(0)");
    EXPECT_EQ(folded["comparison"], true);
    EXPECT_EQ(set_flags(folded["flags"]), "-");
  }
}

// nextup, nextdown and ulp in eval against the host's nextafter, on random
// doubles and floats and their boundaries.
TEST(Neighbours, EvalAgreesWithTheHost) {
  // The seed is fixed and printed in the trace, so a failure repeats exactly. Raw 64-bit patterns
  // spread the operands over all exponents; the ends of the range, both zeros and the smallest
  // normals are added by hand because random bits would hardly ever hit them.
  const unsigned seed = 19;
  std::mt19937_64 rng(seed);
  std::vector<double> doubles = {
      0.0, -0.0, DBL_MIN, -DBL_MIN, DBL_MAX, -DBL_MAX, DBL_TRUE_MIN, 1.0, -1.0};
  for (int i = 0; i < 300; i++) {
    double d;
    const uint64_t bits = rng();
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d))
      doubles.push_back(d);
  }
  char text[64];
  for (double d : doubles) {
    // The %a form writes the double exactly, so reading the operand adds no rounding and a
    // mismatch can only come from the operation.
    std::snprintf(text, sizeof text, "%a", d);
    SCOPED_TRACE(std::string(text) + " seed " + std::to_string(seed));
    EXPECT_EQ(eval_result("double",
                          std::string("nextup(") + text + ")")["row"]["image"],
              host_image(std::nextafter(d, INFINITY)));
    EXPECT_EQ(eval_result("double", std::string("nextdown(") + text +
                                        ")")["row"]["image"],
              host_image(std::nextafter(d, -INFINITY)));
    // DBL_MAX is left out for ulp because the next value up is infinity and the difference would
    // be infinite. For the others the expected ulp is the step away from zero, so 1 gives 2^-52
    // even though its lower neighbour is closer.
    if (std::fabs(d) < DBL_MAX) {
      const double a = std::fabs(d);
      const double ulp = std::nextafter(a, INFINITY) - a;
      EXPECT_EQ(eval_result("double",
                            std::string("ulp(") + text + ")")["row"]["image"],
                host_image(ulp));
    }
  }
  for (int i = 0; i < 200; i++) {
    float f;
    const uint32_t bits = static_cast<uint32_t>(rng());
    std::memcpy(&f, &bits, sizeof f);
    if (!std::isfinite(f))
      continue;
    // A float argument to snprintf is passed as a double in any case; the conversion is exact, so
    // the text still names the float itself.
    std::snprintf(text, sizeof text, "%a", static_cast<double>(f));
    SCOPED_TRACE(std::string(text) + " seed " + std::to_string(seed));
    // INFINITY has type float, so std::nextafter picks its float overload and host_image prints
    // eight digits. A double as second argument would step in double and give an image of the
    // wrong width.
    EXPECT_EQ(eval_result("single",
                          std::string("nextup(") + text + ")")["row"]["image"],
              host_image(std::nextafter(f, INFINITY)));
  }
}

// ---------------------------------------------------------------------------
// formats.

TEST(Formats, ExtremesAgreeWithTheHost) {
  const document doc = doc_of({"formats"});
  // The catalogue, then the 30 P3109 formats of 8 bits.
  ASSERT_EQ(doc["formats"].size(),
            static_cast<size_t>(real_format_catalogue_size) + 30);
  auto find = [&](const std::string &name) {
    for (const document &f : doc["formats"])
      if (f["name"] == name)
        return f;
    ADD_FAILURE() << name;
    return document();
  };
  const document d = find("ieee_double");
  EXPECT_EQ(d["precision"], 53);
  EXPECT_EQ(d["emin"], DBL_MIN_EXP - 1);
  EXPECT_EQ(d["emax"], DBL_MAX_EXP - 1);
  EXPECT_EQ(d["largest_finite"]["image"], host_image(DBL_MAX));
  EXPECT_EQ(d["smallest_normal"]["image"], host_image(DBL_MIN));
  EXPECT_EQ(d["smallest_subnormal"]["image"], host_image(DBL_TRUE_MIN));
  EXPECT_EQ(d["epsilon"]["image"], host_image(DBL_EPSILON));
  EXPECT_EQ(d["largest_finite"]["decimal"], "1.7976931348623157e+308");
  const document s = find("ieee_single");
  EXPECT_EQ(s["largest_finite"]["image"], host_image(FLT_MAX));
  EXPECT_EQ(s["smallest_normal"]["image"], host_image(FLT_MIN));
  EXPECT_EQ(s["smallest_subnormal"]["image"], host_image(FLT_TRUE_MIN));
  EXPECT_EQ(s["epsilon"]["image"], host_image(FLT_EPSILON));
  const document x = find("ieee_extended_intel_128");
  EXPECT_EQ(x["aliases"], document::array({"x87"}));
#if REAL_TEST_X86_HOST_FLOATS
  // The host long double is the x87 image in the low 80 bits of 16 bytes.
  EXPECT_EQ(x["largest_finite"]["image"], host_image(LDBL_MAX).substr(12));
  EXPECT_EQ(x["smallest_subnormal"]["image"],
            host_image(LDBL_TRUE_MIN).substr(12));
  EXPECT_EQ(x["epsilon"]["image"], host_image(LDBL_EPSILON).substr(12));
#endif

  const document vax = find("vax_f");
  EXPECT_TRUE(vax["smallest_subnormal"].is_null());
  EXPECT_FALSE(vax["specials"]["infinity"]);
  EXPECT_FALSE(vax["specials"]["nan"]);
  const document dec = find("decimal_double");
  EXPECT_EQ(dec["largest_finite"]["decimal"], "9.999999999999999e+384");
  EXPECT_EQ(dec["smallest_normal"]["decimal"], "1e-383");
  EXPECT_EQ(dec["smallest_subnormal"]["decimal"], "1e-398");
  EXPECT_EQ(dec["epsilon"]["decimal"], "1e-15");
  EXPECT_EQ(dec["emin"], -383);
  EXPECT_EQ(dec["emax"], 384);

  // Binary8p4se: bias 8, +Inf at 0x7f, the largest finite value 224.
  const document p4 = find("binary8p4se");
  EXPECT_EQ(p4["precision"], 4);
  EXPECT_EQ(p4["emin"], -7);
  EXPECT_EQ(p4["largest_finite"]["image"], "7e");
  EXPECT_EQ(p4["nan_encoding"], "negative_zero");
  EXPECT_TRUE(find("binary8p1uf")["smallest_subnormal"].is_null());

  const std::string text = real_tool::run_command({"formats"}).text;
  EXPECT_NE(text.find("none"), std::string::npos);
  EXPECT_NE(text.find("5e-324"), std::string::npos);
}

// The digits of X as glibc's printf writes them to 81 significant digits,
// which is exact for the values that have at most as many, without
// trailing zeros: "4.48e2", "1.25e-1".  (A value with more digits would
// need 60 zeros or nines in a row to look short.)
std::string host_digits(long double x) {
  char text[160];
  std::snprintf(text, sizeof text, "%.80Le", x);
  const std::string s = text;
  const size_t e = s.find('e');
  std::string mantissa = s.substr(0, e);
  while (mantissa.back() == '0')
    mantissa.pop_back();
  if (mantissa.back() == '.')
    mantissa.pop_back();
  return mantissa + "e" + std::to_string(std::atoi(s.c_str() + e + 1));
}

// Every number of the formats document and of the neighbours of a few values
// in the binary formats a long double holds: "exact" is the value's every
// digit when there are at most 21, else null, as the host's printf says.
TEST(Formats, ShortNumbersCarryTheirExactDigits) {
  std::vector<document> numbers;
  const document formats = doc_of({"formats"});
  for (const document &f : formats["formats"]) {
    if (f["radix"] != 2 || f["precision"] > 64 || f["emax"] > 16383 ||
        f["emin"] < -16382)
      continue;
    for (const char *key :
         {"largest_finite", "smallest_normal", "smallest_subnormal", "epsilon"})
      if (!f[key].is_null())
        numbers.push_back(f[key]);
    for (const char *value : {"0.1", "-3", "1e-5", "448"}) {
      const document row =
          first_row(doc_of({"show", "--neighbours", "--format",
                            f["name"].get<std::string>(), "--", value}));
      for (const char *which : {"previous", "next", "ulp"})
        if (!row["neighbours"][which].is_null())  // no neighbour that side
          numbers.push_back(row["neighbours"][which]);
    }
  }
  int exact = 0;
  for (const document &n : numbers) {
    const std::string hex = n["hexadecimal"];
    if (hex.find("0x") == std::string::npos)  // infinities and NaNs
      continue;
    SCOPED_TRACE(n.dump());
    const std::string digits = host_digits(std::strtold(hex.c_str(), nullptr));
    const size_t significant = digits.find('e') -
                               (digits.find('.') == std::string::npos ? 0 : 1) -
                               (digits[0] == '-' ? 1 : 0);
    if (significant > 21) {
      EXPECT_TRUE(n["exact"].is_null());
      continue;
    }
    ASSERT_TRUE(n["exact"].is_string());
    const std::string text = n["exact"];
    EXPECT_EQ(host_digits(std::strtold(text.c_str(), nullptr)), digits);
    exact++;
  }
  EXPECT_GT(exact, 100);
  // The examples of the documentation, and decimal numbers.
  auto limit = [&](const char *format, const char *key) {
    for (const document &f : formats["formats"])
      if (f["name"] == format)
        return f[key]["exact"];
    return document();
  };
  EXPECT_EQ(limit("float8_e4m3fn", "largest_finite"), "448");
  EXPECT_EQ(limit("float8_e4m3fn", "smallest_normal"), "0.015625");
  EXPECT_EQ(limit("float6_e2m3fn", "largest_finite"), "7.5");
  EXPECT_EQ(limit("ieee_half", "largest_finite"), "65504");
  EXPECT_EQ(limit("ieee_single", "epsilon"), "1.1920928955078125e-7");
  EXPECT_EQ(limit("decimal_single", "largest_finite"), "9.999999e+96");
  EXPECT_EQ(limit("decimal_double", "epsilon"), "1e-15");
  EXPECT_TRUE(limit("ieee_double", "largest_finite").is_null());
  EXPECT_TRUE(limit("real_internal", "smallest_normal").is_null());
}

// The C-style text of every row, whatever --hex says.
TEST(Show, CHexadecimalTextOfEveryRow) {
  const struct {
    const char *format, *value, *c_hex;
  } cases[] = {
      {"double", "0.1", "0x1.999999999999ap-4"},
      {"double", "-0x1p-1074", "-0x0.0000000000001p-1022"},
      {"double", "0", "0x0p+0"},
      {"half", "-inf", "-inf"},
      {"x87", "1.5", "0x1.8p+0"},
      {"bfloat16", "448", "0x1.cp+8"},
      {"decimal64", "0.1", "N/A"},
      {"single", "nan(0x12)", "nan(0x12)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.value);
    for (const char *hex : {"c", "internal"})
      EXPECT_EQ(first_row(doc_of({"show", "--hex", hex, "--format", c.format,
                                  "--", c.value}))["c_hexadecimal"],
                c.c_hex);
  }
  // As the host's printf writes doubles.
  std::mt19937_64 random(20270105);
  for (int i = 0; i < 200; i++) {
    const uint64_t bits = random();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x))
      continue;
    char expected[64], text[64];
    std::snprintf(expected, sizeof expected, "%a", x);
    std::snprintf(text, sizeof text, "%a", x);
    EXPECT_EQ(first_row(doc_of(
                  {"show", "--format", "double", "--", text}))["c_hexadecimal"],
              expected)
        << "seed 20270105";
  }
}

// Where the formats differ in their NaNs, overflow, sign and zero, the
// listing says so, in the document and in the text.
TEST(Formats, ExponentBiasAndFieldWidths) {
  std::map<std::string, std::pair<document, std::string>> seen;
  const document formats = doc_of({"formats"});
  for (const document &f : formats["formats"]) {
    std::string widths;
    for (const document &field : f["fields"])
      widths += (widths.empty() ? "" : " ") + field["name"].get<std::string>() +
                ":" + field["width"].dump();
    seen[f["name"].get<std::string>()] = {f["exponent_bias"], widths};
  }
  struct {
    const char *format;
    int bias;
    const char *fields;
  } cases[] = {
      {"ieee_half", 15, "sign:1 exponent:5 fraction:10"},
      {"bfloat16", 127, "sign:1 exponent:8 fraction:7"},
      {"float8_e4m3fn", 7, "sign:1 exponent:4 fraction:3"},
      {"float8_e5m2", 15, "sign:1 exponent:5 fraction:2"},
      {"float8_e8m0fnu", 127, "exponent:8"},
      {"float4_e2m1fn", 1, "sign:1 exponent:2 fraction:1"},
      {"ieee_extended_intel_128", 16383,
       "sign:1 exponent:15 integer bit:1 fraction:63"},
      {"decimal_single", 101, "sign:1 exponent:8 coefficient:23"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(seen[c.format].first, c.bias);
    EXPECT_EQ(seen[c.format].second, c.fields);
  }
}

// Where the formats differ in their NaNs, overflow, sign and zero, the
// listing says so, in the document and in the text.
TEST(Formats, NansOverflowSignAndZero) {
  // The nans column is a document so that it can hold either a string or null, the latter for
  // formats that have no NaN at all. The text column is a fragment copied with its exact spacing,
  // so a change in the listing's column widths has to be made here as well.
  const struct {
    const char *name;
    document nans;
    const char *overflow;
    bool has_sign, has_zero;
    const char *text;
  } cases[] = {
      {"ieee_double", "ieee", "infinity", true, true,
       "  NaNs                quiet and signalling\n"
       "  overflow            infinity\n"},
      {"decimal_double", "ieee", "infinity", true, true,
       "  overflow            infinity\n"},
      {"vax_f", document(), "largest_finite", true, true,
       "  NaNs                none\n"
       "  overflow            the largest finite value (no infinity)\n"},
      {"float8_e4m3fn", "all_ones", "nan", true, true,
       "  NaNs                one, the all-ones magnitude\n"
       "  overflow            NaN\n"},
      {"float8_e5m2fnuz", "negative_zero", "nan", true, true,
       "  NaNs                one, the image of -0\n"},
      {"float4_e2m1fn", document(), "saturate", true, true,
       "  overflow            the largest finite value\n"},
      {"float8_e8m0fnu", "all_ones", "nan", false, false,
       "  specials            nan, no negative values, no zero\n"},
  };
  const document doc = doc_of({"formats"});
  const std::string text = real_tool::run_command({"formats"}).text;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    bool found = false;
    for (const document &f : doc["formats"]) {
      if (f["name"] != c.name)
        continue;
      found = true;
      EXPECT_EQ(f["nan_encoding"], c.nans);
      EXPECT_EQ(f["overflow"], c.overflow);
      EXPECT_EQ(f["flags"]["has_sign"], c.has_sign);
      EXPECT_EQ(f["flags"]["has_zero"], c.has_zero);
    }
    EXPECT_TRUE(found);
    // The lines appear in the format's own block.
    const size_t at = text.find("\n" + std::string(c.name) + "\n");
    // The name is searched as a whole line first, because one name can be the beginning of
    // another: float8_e4m3fn also starts float8_e4m3fnuz. The plain search is the fallback for the
    // first block, which has no newline before its name.
    const size_t block = at == std::string::npos ? text.find(c.name) : at;
    ASSERT_NE(block, std::string::npos);
    // A blank line ends the block. Taking end - block + 1 characters keeps the newline of the
    // block's last line, which the expected fragments need, as they end in a newline themselves.
    const size_t end = text.find("\n\n", block + 1);
    EXPECT_NE(text.substr(block, end - block + 1).find(c.text),
              std::string::npos)
        << text.substr(block, end - block + 1);
  }
}

// ---------------------------------------------------------------------------
// Format names.

TEST(FormatNames, AliasesAnyCaseListsAndRepeats) {
  struct {
    const char *alias, *name;
  } cases[] = {
      {"half", "ieee_half"},
      {"FP16", "ieee_half"},
      // The names of the ML formats.
      {"bf16", "bfloat16"},
      {"e4m3", "float8_e4m3fn"},
      {"fp8_e4m3", "float8_e4m3fn"},
      {"e5m2", "float8_e5m2"},
      {"FP8_E5M2", "float8_e5m2"},
      {"fp6_e2m3", "float6_e2m3fn"},
      {"fp6_e3m2", "float6_e3m2fn"},
      {"fp4", "float4_e2m1fn"},
      {"mxfp4", "float4_e2m1fn"},
      {"e8m0", "float8_e8m0fnu"},
      {"fp32", "ieee_single"},
      {"binary16", "ieee_half"},
      {"float", "ieee_single"},
      {"Single", "ieee_single"},
      {"binary32", "ieee_single"},
      {"double", "ieee_double"},
      {"BINARY64", "ieee_double"},
      {"quad", "ieee_quad"},
      {"binary128", "ieee_quad"},
      {"x87", "ieee_extended_intel_128"},
      {"decimal32", "decimal_single"},
      {"Decimal64", "decimal_double"},
      {"decimal128", "decimal_quad"},
      {"IEEE_Double", "ieee_double"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(show_row(c.alias, "1")["format"], c.name) << c.alias;

  const document doc = doc_of(
      {"show", "--format", "double, half", "--format", "x87 vax_f", "1"});
  std::vector<std::string> names;
  for (const document &row : doc["values"][0]["rows"])
    names.push_back(row["format"]);
  EXPECT_EQ(names,
            (std::vector<std::string>{"ieee_double", "ieee_half",
                                      "ieee_extended_intel_128", "vax_f"}));
  EXPECT_EQ(error_of({"show", "--format", "double,dubble", "1"}),
            "unknown format 'dubble' (did you mean 'double'?); 'real "
            "formats' lists them");
  EXPECT_NE(error_of({"show", "--format", " , ", "1"}), "");
}

// ---------------------------------------------------------------------------
// decode: images as numbers or words.

TEST(Decode, ImagesAsNumbersOrWords) {
  // A single argument counts as the whole image if it has 0x or more than eight digits, so "0x3ff"
  // is the full 64-bit image 3ff, or 1023 * 2^-1074 = 5.054e-321. Two arguments are words. The
  // word order option changes only how separate words are read: the low word comes first with
  // "off", while a whole number means the same in both settings.
  struct {
    args a;
    const char *image, *decimal;
  } cases[] = {
      {{"decode", "double", "3fb999999999999a"}, "3fb999999999999a", "0.1"},
      {{"decode", "double", "3fb99999", "9999999a"}, "3fb999999999999a", "0.1"},
      {{"decode", "double", "0x3ff"}, "00000000000003ff", "5.054e-321"},
      {{"decode", "--word-order-option", "off", "double", "3fb999999999999a"},
       "3fb999999999999a",
       "0.1"},
      {{"decode", "--word-order-option", "off", "double", "9999999a",
        "3fb99999"},
       "3fb999999999999a",
       "0.1"},
      {{"decode", "half", "0x2e66"}, "2e66", "0.1"},
      {{"decode", "half", "2e66"}, "2e66", "0.1"},
      {{"decode", "single", "7f800000"}, "7f800000", "+Inf"},
      {{"decode", "x87", "0x3fff8000000000000000"},
       "3fff8000000000000000",
       "1"},
      {{"decode", "vax_d", "0", "4080"}, "0000000000004080", "1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(joined(c.a));
    const document doc = doc_of(c.a);
    EXPECT_EQ(doc["row"]["image"], c.image);
    EXPECT_EQ(doc["row"]["decimal"], c.decimal);
  }
  const document off = doc_of(
      {"decode", "--word-order-option", "off", "double", "3fb999999999999a"});
  // The "words" key follows the option even when the image was given as one number, so here the
  // low word is listed first.
  EXPECT_EQ(off["row"]["words"], document::array({"9999999a", "3fb99999"}));
}

TEST(Decode, BadImagesAreErrors) {
  // Eight digits for a 64-bit format could be one word or a short number, so the tool refuses them
  // and does not guess. In half, 12e66 needs 17 bits and fails with or without leading zeros. In
  // the 96-bit case the low word comes first, so word 3 is the top one: just 16 of its bits belong
  // to the 80-bit image, and 13fff sets bit 16.
  struct {
    args a;
    const char *message;
  } cases[] = {
      {{"decode", "double", "3ff00000"},
       "ieee_double images have 2 words (64 bits): give them all, or the "
       "whole image as one number with 0x or more than 8 digits"},
      {{"decode", "double", "1", "2", "3"},
       "ieee_double images have 2 words, got 3"},
      {{"decode", "half", "0x12e66"},
       "'0x12e66' has bits above the 16-bit image of ieee_half"},
      {{"decode", "half", "00012e66"},
       "'00012e66' has bits above the 16-bit image of ieee_half"},
      {{"decode", "single", "123456789"},
       "'123456789' has bits above the 32-bit image of ieee_single"},
      {{"decode", "ieee_extended_intel_96", "--word-order-option", "off", "0",
        "80000000", "13fff"},
       "word 3 ('13fff') has bits outside the 80-bit image of "
       "ieee_extended_intel_96"},
      {{"decode", "single", "xyz"}, "'xyz' is not a hexadecimal image"},
      {{"decode", "double", "3ff0000g", "0"},
       "'3ff0000g' is not a 32-bit hexadecimal word"},
      {{"decode", "double", "0x"}, "'0x' is not a hexadecimal image"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(error_of(c.a), c.message) << joined(c.a);
}

TEST(Decode, ReencodingAndSignallingNaNs) {
  // All exponent bits are set, the fraction is 1 and its top bit is clear, so this is a signalling
  // NaN with payload 1.
  const document snan = doc_of({"decode", "single", "7f800001"})["row"];
  EXPECT_EQ(snan["class"], "nan");
  EXPECT_EQ(snan["nan"]["quiet"], false);
  EXPECT_EQ(snan["decimal"], "snan(0x1)");
  // VAX images with a zero exponent read as +0 and re-encode as zeros.
  const document vax = doc_of({"decode", "vax_f", "00008000"});
  EXPECT_EQ(vax["row"]["class"], "zero");
  EXPECT_EQ(vax["row"]["image"], "00008000");
  // "reencoded" is filled in when encoding the decoded value gives a different image from the one
  // supplied. For 3f800000 the two are equal and the key is null.
  EXPECT_EQ(vax["reencoded"], "00000000");
  EXPECT_TRUE(doc_of({"decode", "single", "3f800000"})["reencoded"].is_null());
}

// Every half image decodes to a text that reads back as the same image:
// the default digits identify every value, and NaN texts keep payloads.
TEST(Decode, EveryHalfImageRoundTripsThroughItsText) {
  // The loop calls decode_words and show_value directly, without building documents or tables,
  // which keeps twice 65536 round trips affordable.
  for (const real_format *fmt : {&ieee_half_format, &arm_half_format}) {
    for (uint32_t image = 0; image < 0x10000; image++) {
      char hex[8];
      // Four digits with leading zeros match the way the tool prints a 16-bit image, so the same
      // string serves as input and as the expected result. The buffer has room for them and the
      // terminator.
      std::snprintf(hex, sizeof hex, "%04x", image);
      const auto decoded =
          real_tool::decode_words(fmt, {hex}, real_tool::text_style{});
      // A fatal assertion ends the test at the first bad image; a fault in the decoder could
      // otherwise report thousands of failures.
      ASSERT_TRUE(decoded.ok) << hex;
      const auto shown = real_tool::show_value(decoded.value.decimal, fmt,
                                               real_tool::text_style{});
      ASSERT_TRUE(shown.ok) << hex << " " << decoded.value.decimal;
      EXPECT_EQ(shown.value.number, hex)
          << fmt->name << " " << decoded.value.decimal;
    }
  }
}

// Images of the internal format that are not a value the module can hold
// are refused, and so the library never sees them.
TEST(Decode, MalformedInternalImages) {
  const char *const malformed[][6] = {
      {"00000021", "658236a4", "85dd60f1", "00000001", "00000000", "00000000"},
      {"7fffffc1", "0", "0", "0", "0", "0"},
      {"00000001", "0", "0", "0", "0", "00000001"},  // zero with bits
  };
  for (const auto &words : malformed) {
    args a = {"decode", "real_internal"};
    // Each table row is an array of exactly six words, which become six separate arguments after
    // the format name.
    a.insert(a.end(), words, words + 6);
    EXPECT_EQ(error_of(a),
              "the image is not a well-formed real_internal value (class, "
              "normalization or exponent)")
        << joined(a);
  }
  // A well-formed image from show decodes to the same value.
  const document row = show_row("real_internal", "0.1");
  // The 0x prefix passes the six words as one number, so this also covers reading an image wider
  // than any built-in integer type. A null "reencoded" then shows that encoding gives the same
  // bits back.
  const document back = doc_of(
      {"decode", "real_internal", "0x" + row["image"].get<std::string>()});
  EXPECT_EQ(back["row"]["decimal"], row["decimal"]);
  EXPECT_TRUE(back["reencoded"].is_null());
}

// ---------------------------------------------------------------------------
// eval.

TEST(Eval, FoldsLikeACompiler) {
  // Some results worked out: floor, ceil, trunc and round of the halves give -3 + 3 - 2 + 3 = 1,
  // as round takes 2.5 away from zero. 3^15 is 14348907, below 2^24, so it is exact in single;
  // 3^16 is 43046721, above 2^24 and odd, so it is not. nextdown(1) is 1 - 2^-53: adding 2^-53
  // gives 1 exactly, adding half of that is a tie that goes to 1.
  struct {
    const char *format, *expr, *image, *status;
  } cases[] = {
      {"ieee_single", "1/3", "3eaaaaab", "inexact"},
      {"ieee_double", "0.1 + 0.2", "3fd3333333333334", "inexact"},
      {"ieee_double", "(1 + 2) * -4", "c028000000000000", "exact"},
      {"ieee_double", "max(1, 2) - min(3, -4) + abs(-1)", "401c000000000000",
       "exact"},
      {"ieee_double", "floor(-2.5) + ceil(2.5) + trunc(-2.5) + round(2.5)",
       "3ff0000000000000", "exact"},
      {"ieee_double", "powi(2, 10) + ldexp(1, -1)", "4090020000000000",
       "exact"},
      {"ieee_single", "powi(3, 15)", "4b5af26b", "exact"},
      {"ieee_single", "powi(3, 16)", "4c2435d0", "inexact"},
      {"ieee_double", "nextdown(1) + ulp(0.5)", "3ff0000000000000", "exact"},
      {"ieee_double", "nextdown(1) + ulp(0.5) / 2", "3ff0000000000000",
       "inexact"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expr);
    const document r = eval_result(c.format, c.expr);
    EXPECT_EQ(r["row"]["image"], c.image);
    EXPECT_EQ(r["row"]["status"], c.status);
  }
}

// The C library's names fold with one rounding in the chosen format.
TEST(Eval, FoldsTheCLibraryOperations) {
  // An inexact flag can come from a literal: reading 0.1 raises it in the first case. remainder
  // takes the nearest quotient, even on ties, so 5/2 uses 2 and leaves 1 while 7/2 uses 4 and
  // leaves -1. logb and scalbn work in the format's own base, so in decimal64 logb(1234) is 3 and
  // scalbn(7, 3) is 7000. fmin skips a quiet NaN, fmaximum passes it on.
  struct {
    const char *format, *expr, *flags, *decimal;
  } cases[] = {
      // 0.1 * 10 - 1 exactly: the error of 0.1's image.
      {"double", "fma(0.1, 10, -1)", "inexact", "5.551115123125783e-17"},
      {"double", "fma(2, 3, 4)", "-", "10"},
      {"double", "fma(0, inf, nan)", "invalid", "nan"},
      {"double", "fma(inf, 1, -inf)", "invalid", "nan"},
      {"single", "sqrt(2)", "inexact", "1.4142135"},
      {"double", "sqrt(0x1p-1073)", "inexact", "3.1434555694052576e-162"},
      {"double", "sqrt(0x1p-1074)", "-", "2.2227587494850775e-162"},
      {"double", "sqrt(-0)", "-", "-0"},
      {"double", "sqrt(-1)", "invalid", "nan"},
      {"double", "remainder(10, 3) + fmod(-10, 3)", "-", "0"},
      {"double", "remainder(5, 2)", "-", "1"},
      {"double", "remainder(7, 2)", "-", "-1"},
      {"double", "fmod(1, 0)", "invalid", "nan"},
      {"double", "nextafter(1, 2) - 1", "-", "2.220446049250313e-16"},
      {"double", "nextafter(0, -1)", "inexact,underflow", "-5e-324"},
      {"double", "nextafter(0x1.fffffffffffffp1023, inf)", "inexact,overflow",
       "+Inf"},
      {"double", "scalbn(1, -1074)", "-", "5e-324"},
      {"double", "scalbn(3, -1075)", "inexact,underflow", "1e-323"},
      {"double", "logb(0x1p-1074)", "-", "-1074"},
      {"double", "logb(0)", "division_by_zero", "-Inf"},
      {"double", "fmin(nan, 1) + fmax(2, nan)", "-", "3"},
      {"double", "fminimum(-0, 0)", "-", "-0"},
      {"double", "fmaximum(nan, 1)", "-", "nan"},
      {"double", "fminimum_num(snan, 1)", "invalid", "1"},
      {"double", "fmaximum_num(-0, 0)", "-", "0"},
      {"decimal64", "sqrt(2)", "inexact", "1.414213562373095"},
      {"decimal64", "fma(3, 0.1, 0.7)", "-", "1"},
      {"decimal64", "remainder(10, 3)", "-", "1"},
      {"decimal64", "scalbn(7, 3)", "-", "7000"},
      {"decimal64", "logb(1234)", "-", "3"},
      {"float8_e4m3fn", "sqrt(448)", "inexact", "22"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expr);
    // The flags are those of the whole expression, literals included, so a case with "-" also
    // proves that its operands were read exactly.
    const document r = eval_result(c.format, c.expr);
    EXPECT_EQ(set_flags(r["flags"]), c.flags);
    EXPECT_EQ(r["row"]["decimal"], c.decimal);
  }
}

// The math functions by their C names, each step with its flags.
TEST(Eval, FoldsTheMathFunctions) {
  // Exact results must raise nothing: 1024 + 3 - 3, 5 * 1 and -8 - 2 all expect "-". tgamma(36) is
  // 35!, about 1.03e40, beyond single's range. exp(10) is about 22026, far above the 448 that
  // float8_e4m3fn can hold, and overflow gives NaN there.
  struct {
    const char *format, *expr, *flags, *decimal;
  } cases[] = {
      {"double", "exp(1)", "inexact", "2.718281828459045"},
      {"double", "pow(2, 10) + log2(8) + cbrt(-27)", "-", "1024"},
      {"double", "hypot(3, 4) * sinpi(0.5)", "-", "5"},
      {"double", "atan2(1, -1) / atan2pi(1, -1)", "inexact",
       "3.141592653589793"},
      {"double", "pown(-2, 3) + rootn(-8, 3)", "-", "-10"},
      {"double", "compound(1, 3)", "-", "8"},
      {"double", "log(0)", "division_by_zero", "-Inf"},
      {"double", "acos(2)", "invalid", "nan"},
      {"double", "exp(-1000)", "inexact,underflow", "0"},
      {"single", "tgamma(36)", "inexact,overflow", "+Inf"},
      {"float8_e4m3fn", "exp(10)", "inexact,overflow", "nan"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expr);
    const document r = eval_result(c.format, c.expr);
    EXPECT_EQ(set_flags(r["flags"]), c.flags);
    EXPECT_EQ(r["row"]["decimal"], c.decimal);
  }
  // An integer argument of pown that does not fit 64 bits is refused, unlike the count of powi,
  // which saturates.
  EXPECT_NE(error_of({"eval", "pown(2, 1e30)"}).find("int64 range"),
            std::string::npos);
  EXPECT_NE(error_of({"eval", "pow(2)"}).find("takes 2 arguments"),
            std::string::npos);
}

// Every step reports overflow, underflow, division by zero and invalid as
// well as inexact.
TEST(Eval, ExceptionsOfEveryStep) {
  // Half shows the overflow boundary: 65504 + 15 lies below the midpoint 65520 and rounds back,
  // printed as 65500 because that identifies it, while + 16 reaches the midpoint and overflows.
  // Underflow needs an inexact result, so 0x1p-1074 * 1 raises nothing. An ordered comparison with
  // a quiet NaN is invalid, an equality test is not. vax_f has no infinity, so overflow yields its
  // largest value, about 1.7e38.
  struct {
    const char *format, *expr, *flags, *decimal;
  } cases[] = {
      {"double", "1e308*10", "inexact,overflow", "+Inf"},
      {"double", "ldexp(1, 99999999999)", "inexact,overflow", "+Inf"},
      {"decimal64", "powi(10,400)", "inexact,overflow", "+Inf"},
      {"double", "powi(10, -400)", "inexact,underflow", "0"},
      {"double", "1/0", "division_by_zero", "+Inf"},
      {"double", "-1/0", "division_by_zero", "-Inf"},
      {"double", "powi(0, -1)", "division_by_zero", "+Inf"},
      {"double", "0/0", "invalid", "nan"},
      {"double", "inf - inf", "invalid", "nan"},
      {"double", "0 * inf", "invalid", "nan"},
      {"double", "snan + 1", "invalid", "nan"},
      {"double", "nan + 1", "-", "nan"},
      {"double", "nan < 1", "invalid", ""},
      {"double", "nan == 1", "-", ""},
      {"double", "1e-308 * 1e-10", "inexact,underflow", "1e-318"},
      {"double", "0x1p-1074 * 1", "-", "5e-324"},
      {"double", "0x1p-1022 / 3", "inexact,underflow", "7.41691286169067e-309"},
      {"double", "1e400", "inexact,overflow", "+Inf"},
      {"single", "1e-50 + 1", "inexact,underflow", "1"},
      {"half", "65504 + 15", "inexact", "65500"},
      {"half", "65504 + 16", "inexact,overflow", "+Inf"},
      {"vax_f", "1e38 * 10", "inexact,overflow", "2e+38"},
      {"vax_f", "0x1.fffffep126 + 0x1p101", "inexact", "2e+38"},
      {"vax_f", "1e-38 / 1e10", "inexact,underflow", "0"},
      {"decimal64", "1e-398 / 2", "inexact,underflow", "0"},
      {"decimal64", "1/0", "division_by_zero", "+Inf"},
      {"decimal64", "0/0", "invalid", "nan"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.expr) + " in " + c.format);
    const document r = eval_result(c.format, c.expr);
    EXPECT_EQ(set_flags(r["flags"]), c.flags);
    // Comparisons have no row, and the table marks them with an empty decimal text. For the
    // others, the row's flags must repeat those of the result.
    if (*c.decimal) {
      EXPECT_EQ(r["row"]["decimal"], c.decimal);
      EXPECT_EQ(set_flags(r["row"]["flags"]), c.flags);
    }
  }
  // The steps carry their own exceptions and their source text.
  const document r = eval_result("double", "1/0 + (0.1 + 1e308 * 10)");
  std::vector<std::string> steps;
  for (const document &s : r["steps"])
    steps.push_back(s["operation"].get<std::string>() + ":" +
                    set_flags(s["flags"]));
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "1/0:division_by_zero", "0.1:inexact", "1e308:inexact",
                       "1e308 * 10:inexact,overflow", "0.1 + 1e308 * 10:-",
                       "1/0 + (0.1 + 1e308 * 10):-"}));
  // And the table shows them.
  const std::string text =
      real_tool::run_command({"eval", "--steps", "1e308*10"}).text;
  EXPECT_NE(text.find("inexact,overflow"), std::string::npos) << text;
  // The step is labelled with the source as typed, without spaces, so the table must not reformat
  // the expression.
  EXPECT_NE(text.find("1e308*10"), std::string::npos) << text;
}

// Random operands, mostly near the ends of the range and of the subnormals,
// with zeros, infinities and NaNs among them.
template <typename T, typename Bits>
T random_operand(std::mt19937_64 &rng) {
  // The field widths come from the type: for double 52 fraction bits, 64 bits in all and a largest
  // exponent field of 2^11 - 1 = 2047; for float 23, 32 and 255. Bits must be the unsigned type of
  // the same size as T, because the pattern is copied into the value at the end.
  constexpr int mantissa = std::numeric_limits<T>::digits - 1;
  constexpr int width = sizeof(T) * 8;
  const Bits sign = static_cast<Bits>(rng() & 1) << (width - 1);
  const Bits fraction = static_cast<Bits>(rng()) & ((Bits{1} << mantissa) - 1);
  const int max_exp = (1 << (width - 1 - mantissa)) - 1;
  int e;
  // Half of the draws take the general branch and the rest are spread over the ranges where
  // rounding and exceptions are decided. For double, case 1 gives exponent fields 2044 to 2046 and
  // case 3 gives 1021 to 1025, around the bias of 1023.
  switch (rng() % 8) {
    case 0:
      e = static_cast<int>(rng() % 3);  // subnormals and the smallest normals
      break;
    case 1:
      e = max_exp - 1 - static_cast<int>(rng() % 3);  // the largest values
      break;
    case 2:
      e = rng() % 2 ? 0 : max_exp;  // zeros, subnormals, infinities, NaNs
      break;
    case 3:
      e = (max_exp >> 1) + static_cast<int>(rng() % 5) - 2;  // near 1
      break;
    default:
      e = static_cast<int>(rng() % (max_exp + 1));
  }
  // One draw in four clears the fraction. Without that, exact powers of two, true zeros and
  // infinities would practically not occur, since field 2047 with any fraction bit set is a NaN.
  const Bits bits =
      sign | static_cast<Bits>(e) << mantissa | (rng() % 4 == 0 ? 0 : fraction);
  T v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// An operand as expression text: hexadecimal for numbers (in parentheses
// when negative), the words for infinities and NaNs.
template <typename T, typename Bits>
std::string operand_text(T v) {
  // The NaN's sign and payload are dropped; what matters for the flags is whether it is
  // signalling. That is decided by the top fraction bit, bit 51 for double and 22 for float, which
  // is digits - 2 because digits counts the hidden bit as well.
  if (std::isnan(v)) {
    Bits bits;
    std::memcpy(&bits, &v, sizeof v);
    const Bits quiet = Bits{1} << (std::numeric_limits<T>::digits - 2);
    return bits & quiet ? "nan" : "snan";
  }
  if (std::isinf(v))
    return v < 0 ? "(-inf)" : "inf";
  char text[64];
  // The sign bit is tested in addition to v < 0 because -0 is not less than zero. The parentheses
  // keep a negative right operand apart from the operator, as in "0x1p+0 - (-0x1p+1)".
  std::snprintf(text, sizeof text, v < 0 || std::signbit(v) ? "(%a)" : "%a",
                static_cast<double>(v));
  return text;
}

// The exceptions the host raises for A OP B.
template <typename T>
std::string host_flags(char op, T a, T b, T *r) {
  // The volatile operands and result keep the compiler from working out the operation at build
  // time or moving it outside the two calls around it; either would lose or misplace the flags.
  volatile T x = a, y = b;
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile T z = op == '+'   ? x + y
                 : op == '-' ? x - y
                 : op == '*' ? x * y
                             : x / y;
  // The flags are read straight after the operation, before the string code below, which could
  // raise some of its own.
  const int raised = std::fetestexcept(FE_ALL_EXCEPT);
  *r = z;
  std::string out;
  // The order is that of set_flags, so the two strings can be compared directly.
  const struct {
    int bit;
    const char *name;
  } names[] = {{FE_INEXACT, "inexact"},
               {FE_OVERFLOW, "overflow"},
               {FE_UNDERFLOW, "underflow"},
               {FE_DIVBYZERO, "division_by_zero"},
               {FE_INVALID, "invalid"}};
  for (const auto &n : names)
    if (raised & n.bit)
      out += (out.empty() ? "" : ",") + std::string(n.name);
  return out.empty() ? "-" : out;
}

// The exceptions and result of every operation of eval agree with the host
// CPU's, on random single and double operands.  The host detects tininess
// after rounding and the tool before it: the two differ only for results
// that round to the smallest normal, which are left out.
template <typename T, typename Bits>
void expect_host_arithmetic(const real_format *fmt, unsigned seed) {
  std::mt19937_64 rng(seed);
  int compared = 0;
  for (int i = 0; i < 3000; i++) {
    const T a = random_operand<T, Bits>(rng), b = random_operand<T, Bits>(rng);
    const char op = "+-*/"[rng() % 4];
    T host;
    const std::string flags = host_flags(op, a, b, &host);
    if (std::fabs(host) == std::numeric_limits<T>::min())
      continue;
    const std::string expr =
        operand_text<T, Bits>(a) + " " + op + " " + operand_text<T, Bits>(b);
    auto folded =
        real_tool::fold_expression(expr, fmt, real_tool::text_style{});
    ASSERT_TRUE(folded.ok) << expr;
    const real::status f = folded.value.flags;
    const document flags_doc = {
        {"inexact", (f & real::status_inexact) != 0},
        {"overflow", (f & real::status_overflow) != 0},
        {"underflow", (f & real::status_underflow) != 0},
        {"division_by_zero", (f & real::status_division_by_zero) != 0},
        {"invalid", (f & real::status_invalid) != 0}};
    SCOPED_TRACE(expr + " in " + fmt->name + ", seed " + std::to_string(seed));
    EXPECT_EQ(set_flags(flags_doc), flags);
    if (std::isnan(host))
      EXPECT_EQ(folded.value.row.value.cl, rvc_nan);
    else
      EXPECT_EQ(folded.value.row.number, host_image(host));
    compared++;
  }
  EXPECT_GT(compared, 2500);
}

TEST(Eval, ExceptionsAgreeWithTheHost) {
  expect_host_arithmetic<double, uint64_t>(&ieee_double_format, 1919);
  expect_host_arithmetic<float, uint32_t>(&ieee_single_format, 1920);
}

// Integer arguments beyond what the operation can represent give the
// infinity or zero they denote, never a wrapped value.
TEST(Eval, IntegerArgumentsSaturate) {
  // Saturation has to keep the parity of the count. 1e19 is even, so powi(-2, 1e19) is +Inf,
  // whereas 18446744073709551617 is 2^64 + 1, odd, and gives -1 and -Inf. Those cases use
  // real_internal because double would round the literal to 2^64 and lose the odd bit. A base of 1
  // or -1, or a zero in ldexp, must stay exact and raise nothing.
  struct {
    const char *format, *expr, *decimal, *flags;
  } cases[] = {
      {"double", "powi(2, 9223372036854775807)", "+Inf", "inexact,overflow"},
      {"double", "powi(2, -9223372036854775808)", "0", "inexact,underflow"},
      {"double", "powi(0.5, 1e19)", "0", "inexact,underflow"},
      {"double", "powi(-2, 1e19)", "+Inf", "inexact,overflow"},
      {"double", "powi(-1, 0x1p100)", "1", "-"},
      {"double", "powi(1, -0x1p1000)", "1", "-"},
      {"real_internal", "powi(-1, 18446744073709551617)", "-1", "-"},
      {"real_internal", "powi(-2, 18446744073709551617)", "-Inf",
       "inexact,overflow"},
      {"double", "ldexp(1, 1e19)", "+Inf", "inexact,overflow"},
      {"double", "ldexp(1, -1e19)", "0", "inexact,underflow"},
      {"real_internal", "ldexp(3, -18446744073709551615)", "0",
       "inexact,underflow"},
      {"double", "ldexp(0, 1e19)", "0", "-"},
      {"double", "ldexp(-1, 2147483648)", "-Inf", "inexact,overflow"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.expr) + " in " + c.format);
    const document r = eval_result(c.format, c.expr);
    EXPECT_EQ(r["row"]["decimal"], c.decimal);
    EXPECT_EQ(set_flags(r["flags"]), c.flags);
  }
  // A finite power of a huge count is not one the saturated count gives.
  EXPECT_NE(error_of({"eval", "--format", "real_internal",
                      "powi(1 + 0x1p-150, 0x1p70)"})
                .find("the exponent of 'powi' is too large"),
            std::string::npos);
}

// The steps of a long expression refer to their text by position: the
// document of `eval --steps` grows linearly with the expression.
TEST(Eval, StepsOfALongExpressionTakeLinearSpace) {
  const auto sum_of_ones = [](int terms) {
    std::string expr = "1";
    for (int i = 1; i < terms; i++)
      expr += "+1";
    return expr;
  };
  const auto document_size = [&](int terms) {
    const document doc = doc_of({"eval", "--json", "--steps", "--format",
                                 "ieee_single", sum_of_ones(terms)});
    return doc.dump().size();
  };
  const size_t small = document_size(2000), large = document_size(16000);
  // Eight times the terms: linear is about 8 times the size, quadratic 64.
  EXPECT_LT(large, 9 * small);
  const document r = doc_of({"eval", "--steps", "--format", "ieee_single",
                             sum_of_ones(16000)})["results"][0];
  ASSERT_EQ(r["steps"].size(), 15999u);
  const document &last = r["steps"][15998];
  EXPECT_EQ(last["column"], 1);
  EXPECT_EQ(last["length"], 31999);
  EXPECT_EQ(
      last["operation"],
      "1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+ ... +1+1+1+1+1+1+1+1+1+1+1+1+1+1+1");
  EXPECT_EQ(last["decimal"], "16000");
  // A short step is shown whole, at its column.
  const document inner = eval_result("double", "2 * (0.1 + 0.2)")["steps"];
  EXPECT_EQ(inner[2]["operation"], "0.1 + 0.2");
  EXPECT_EQ(inner[2]["column"], 6);
  EXPECT_EQ(inner[2]["length"], 9);
}

// Every step is an operation of the context API with its flags, including
// the folder's own operators, the words and the counts of powi and ldexp.
TEST(Eval, EveryStepIsAnOperationOfTheContextApi) {
  struct {
    const char *format, *rounding, *expr, *decimal, *flags;
  } cases[] = {
      // A format without signed zeros holds -0 as 0, exactly.
      {"vax_f", "even", "-0", "0", "-"},
      {"float8_e4m3fnuz", "even", "ceil(-0.5)", "0", "-"},
      // A word for what the format cannot hold is invalid.
      {"float8_e4m3fn", "even", "inf", "nan", "invalid"},
      {"vax_f", "even", "nan(0x12)", "2e+38", "invalid"},
      // powi is pown, correctly rounded: 3^15 has 8 digits.
      {"decimal_single", "even", "powi(3, 15)", "14348910", "inexact"},
      {"decimal_quad", "even", "powi(2, -1074)",
       "4.940656458412465441765687928682214e-324", "inexact"},
      // A saturated count decides the result under every direction.
      {"double", "up", "powi(2, 1e19)", "+Inf", "inexact,overflow"},
      {"double", "zero", "powi(2, 1e19)", "1.7976931348623157e+308",
       "inexact,overflow"},
      // The constants round once from their exact values.
      {"float8_e8m0fnu", "up", "third", "0.5", "inexact"},
      {"decimal_quad", "even", "ldexp(1, 127)",
       "1.701411834604692317316873037158841e+38", "inexact"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.expr) + " in " + c.format + ", " + c.rounding);
    const document r = doc_of({"eval", "--format", c.format, "--rounding",
                               c.rounding, "--", c.expr})["results"][0];
    EXPECT_EQ(r["row"]["decimal"], c.decimal);
    EXPECT_EQ(set_flags(r["flags"]), c.flags);
  }
}

TEST(Eval, Comparisons) {
  // Operands are rounded to the format before they are compared: in double, 0.1 + 0.2 ends in
  // ...334 and 0.3 in ...333, so they differ, while the sums of quarters and halves are exact. A
  // NaN is unequal even to itself.
  struct {
    const char *expr;
    bool truth;
  } cases[] = {{"0.1 + 0.2 == 0.3", false},
               {"0.5 + 0.25 == 0.75", true},
               {"1 < 2", true},
               {"QNaN != QNaN", true},
               {"QNaN >= 1", false},
               {"-0 == 0", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expr);
    const document r = eval_result("double", c.expr);
    EXPECT_EQ(r["comparison"], c.truth);
    // A comparison fills "comparison" and leaves "row" null, so a reader can tell a truth value
    // from the number 1.
    EXPECT_TRUE(r["row"].is_null());
  }
  EXPECT_NE(real_tool::run_command({"eval", "2 > 1"}).text.find("true"),
            std::string::npos);
}

TEST(Eval, SeveralFormatsFoldInEach) {
  const document doc = doc_of(
      {"eval", "--format", "single,half", "--format", "decimal32", "1/3"});
  // The size is asserted because the lines below index three results, which follow the order of
  // the format options. The expression is folded afresh in each format; the half result is not a
  // rounding of the single one.
  ASSERT_EQ(doc["results"].size(), 3u);
  EXPECT_EQ(doc["results"][0]["row"]["image"], "3eaaaaab");
  EXPECT_EQ(doc["results"][1]["row"]["image"], "3555");
  EXPECT_EQ(doc["results"][2]["row"]["decimal"], "0.3333333");
}

// Deep nesting is refused with a clear error instead of exhausting the
// stack; nesting within the limit folds.
TEST(Eval, DeepNesting) {
  const std::string message = "more than " +
                              std::to_string(real_tool::max_expression_depth) +
                              " nested signs, parentheses or calls";
  // Parentheses, minus signs, plus signs and calls each get their own case, because each form
  // nests on its own and one limit has to cover them all.
  const std::string deep[] = {
      std::string(20000, '(') + "1" + std::string(20000, ')'),
      std::string(60000, '-') + "1",
      std::string(30000, '+') + "1",
      [] {
        std::string s;
        for (int i = 0; i < 10000; i++)
          s += "abs(";
        return s + "1" + std::string(10000, ')');
      }(),
  };
  // A position of 0 means that the message starts with this text, whatever location follows it.
  // The "--" is needed for the cases that begin with a sign.
  for (const std::string &expr : deep)
    EXPECT_EQ(error_of({"eval", "--", expr}).find(message), 0u);
  // Two levels below the limit must still fold. The value checks the signs as well: an odd number
  // of minus signs gives -1, an even number 1.
  const int ok = real_tool::max_expression_depth - 2;
  EXPECT_EQ(eval_result("double", std::string(ok, '(') + "1" +
                                      std::string(ok, ')'))["row"]["decimal"],
            "1");
  EXPECT_EQ(eval_result("double", std::string(ok, '-') + "1")["row"]["decimal"],
            ok % 2 ? "-1" : "1");
}

// ---------------------------------------------------------------------------
// Tables.

// Lines of TEXT longer than WIDTH, with the format names in them.
std::vector<std::string> long_lines(const std::string &text, size_t width) {
  // Width is counted in bytes, which equals columns only for ASCII text. The last line is included
  // even without a newline at its end.
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.size() > width)
      out.push_back(line);
  return out;
}

// The start of every column of the header line of TABLE (a line that
// starts a table: "format  image ...").
std::vector<size_t> column_starts(const std::string &header) {
  std::vector<size_t> starts = {0};
  for (size_t p = header.find("  "); p != std::string::npos;
       p = header.find("  ", p)) {
    p = header.find_first_not_of(' ', p);
    if (p == std::string::npos)
      break;
    starts.push_back(p);
  }
  return starts;
}

// Tables fit the terminal's width and every line is aligned to the header:
// a cell too long for its column wraps under it.
TEST(Tables, FitTheTerminalAlignedToTheHeader) {
  const std::vector<std::vector<std::string>> commands = {
      {"show", "--format", "double,vax_d", "--neighbours", "--", "-1e-310"},
      {"show", "0.1"},
      {"show", "--digits", "48", "0.1"},
      {"show", "--format", "real_internal,double", "--neighbours", "0.1"},
      {"eval", "--steps", "--format", "double,x87", "1/3 + 2/3 + 1e-300"},
      {"eval", "--steps",
       "1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16 "
       "+ 17 + 18 + 19 + 20 + 21 + 22 + 23 + 24 + 25 + 26 + 27 + 28 + 29"},
  };
  for (size_t width : {60u, 80u, 120u}) {
    for (const auto &args : commands) {
      SCOPED_TRACE(joined(args) + " at " + std::to_string(width));
      const real_tool::command_outcome out =
          real_tool::run_command(args, real_tool::terminal{width, false});
      ASSERT_EQ(out.exit_status, 0) << out.text;
      EXPECT_EQ(long_lines(out.text, width), std::vector<std::string>());
      std::istringstream in(out.text);
      std::vector<size_t> starts;
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("format ", 0) == 0 || line.rfind("step ", 0) == 0) {
          starts = column_starts(line);
          continue;
        }
        if (starts.empty() || line.empty() || line.rfind("steps in ", 0) == 0)
          continue;
        for (size_t p : starts) {
          if (p > 0 && line.size() > p) {
            EXPECT_EQ(line.substr(p - 2, 2), "  ") << line;
          }
        }
      }
    }
  }
  // The README's example: each row on the header's columns at 80.
  const std::string text =
      real_tool::run_command(
          {"show", "--format", "double,vax_d", "--neighbours", "--", "-1e-310"})
          .text;
  EXPECT_EQ(long_lines(text, 80), std::vector<std::string>());
  // A terminal that takes colour gets a bold header; no colour otherwise.
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_NE(real_tool::run_command({"show", "1"}, real_tool::terminal{80, true})
                .text.find("\x1b[1mformat"),
            std::string::npos);
}

TEST(Tables, ColumnsAndWide) {
  const std::string chosen =
      real_tool::run_command({"show", "--format", "double", "--columns",
                              "format,class,hexadecimal", "1"})
          .text;
  EXPECT_EQ(chosen,
            "1\nformat       class   hexadecimal\n"
            "ieee_double  normal  0x0.8p+1\n");
  const std::string wide =
      real_tool::run_command({"show", "--format", "half", "--wide", "1"},
                             real_tool::terminal{400, false})
          .text;
  for (const char *header :
       {"words", "flags", "class", "hexadecimal", "nan", "exponent",
        "significand", "bits", "previous", "next", "ulp"})
    EXPECT_NE(wide.find(header), std::string::npos) << header;
  EXPECT_NE(wide.find("0 01111 0000000000"), std::string::npos) << wide;
  EXPECT_NE(error_of({"show", "--columns", "format,colour", "1"})
                .find("unknown column 'colour'"),
            std::string::npos);
}

TEST(Tables, DecodeShowsEveryField) {
  // The image splits into exponent 7fff, the integer bit, and a fraction whose top bit marks the
  // NaN as quiet and whose low bits are 0x12. "78..64" is the exponent's bit range, and "(-)"
  // stands where a number would show its unbiased exponent.
  const std::string text =
      real_tool::run_command({"decode", "x87", "0x7fffc000000000000012"}).text;
  for (const char *piece :
       {"integer bit", "fraction", "78..64", "nan          quiet 0x12",
        "decimal      nan(0x12)", "exponent     32767 (-)",
        "0 111111111111111 1 "
        "100000000000000000000000000000000000000000000000000000000010010"})
    EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
}

// ---------------------------------------------------------------------------
// The command line: streams, exit status, help.

struct run_result {
  // The exit status of the tool, or -1 if the command did not exit normally. The two streams are
  // kept apart because the tests check that errors leave standard output empty.
  int status;
  std::string out, err;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the tool with ARGS (shell words, quoted as needed).
run_result run(const std::string &shell_args) {
  // mkstemp replaces the X's in place, so the path has to be a writable array. It also creates the
  // file, which gives concurrent test runs separate names; the descriptor is closed at once
  // because the shell opens the path again.
  char err_path[] = "/tmp/real-tool-test-XXXXXX";
  const int fd = mkstemp(err_path);
  close(fd);
  // popen captures standard output only, so errors go to the file. The arguments are pasted into a
  // shell command unquoted, which lets callers write shell quoting and redirections but means that
  // blanks or parentheses in a value need quotes.
  const std::string cmd =
      std::string(REAL_TOOL_PATH) + " " + shell_args + " 2>" + err_path;
  FILE *p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  // The pipe is read to its end before pclose, so a tool with a lot of output is not stopped by a
  // full pipe while the test waits for it to exit.
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
    out.append(buf.data(), n);
  const int status = pclose(p);
  // The file is read after pclose has waited for the command, when everything has been written,
  // and before it is removed.
  run_result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out,
               read_file(err_path)};
  std::remove(err_path);
  return r;
}

TEST(CommandLine, BadInputExitsTwoWithOneLineAndNoOutput) {
  struct {
    const char *args, *message;
  } cases[] = {
      {"show 1 2 1.2.3", "real: '1.2.3' is not a number\n"},
      {"show --format ieee_dubble 1",
       "real: unknown format 'ieee_dubble' (did you mean 'ieee_double'?); "
       "'real formats' lists them\n"},
      {"show --format xyz 1",
       "real: unknown format 'xyz'; 'real formats' lists them\n"},
      {"shwo 1",
       "real: unknown command 'shwo' (did you mean 'show'?); 'real --help' "
       "lists them\n"},
      {"show --colums decimal 1",
       "real: unknown option '--colums' for show (did you mean "
       "'--columns'?); 'real show --help' lists the options\n"},
      {"show --columns decimel 1",
       "real: unknown column 'decimel' (did you mean 'decimal'?); the "
       "columns are format, image, words, status, flags, class, decimal, "
       "hexadecimal, nan, exponent, significand, bits, previous, next, "
       "ulp\n"},
      {"decode --rounding up half 0",
       "real: unknown option '--rounding' for decode; 'real decode --help' "
       "lists the options\n"},
      {"formats --rounding up",
       "real: unknown option '--rounding' for formats; 'real formats "
       "--help' lists the options\n"},
      {"decode double xyz", "real: 'xyz' is not a hexadecimal image\n"},
      {"decode half xyz", "real: 'xyz' is not a hexadecimal image\n"},
      {"serve --port 99999",
       "real: --port: Value 99999 not in range 0 to 65535\n"},
      // Control characters and bytes that are not UTF-8 are escaped.
      {"show \"$(printf '1\\n2')\"", "real: '1\\n2' is not a number\n"},
      {"show \"$(printf '\\303')\"", "real: '\\xc3' is not a number\n"},
      {"show 1e", "real: '1e' is not a number\n"},
      {"show \"nan(12a)\"", "real: '12a' is not a NaN payload\n"},
      {"eval '1 +'", "real: unexpected end at column 4 of '1 +'\n"},
      {"eval 'sine(1)'",
       "real: unknown function 'sine' (did you mean 'sin' or 'sinh'?) at "
       "column 5 of 'sine(1)'\n"},
      {"eval '(1 < 2) + 1'",
       "real: a comparison result used as a number in a sum at column 10 of "
       "'(1 < 2) + 1'\n"},
      {"eval 'powi(2, 0.5)'",
       "real: the second argument of 'powi' is not an integer at column 13 "
       "of 'powi(2, 0.5)'\n"},
      {"eval 'ldexp(1, 1e400)'",
       "real: the second argument of 'ldexp' is not a finite integer at "
       "column 16 of 'ldexp(1, 1e400)'\n"},
      {"eval -abs 2", "real: 'abs' needs '(' at column 6 of '-abs 2'\n"},
      {"show 1 -abs",
       "real: The following argument was not expected: -abs (a value that "
       "starts with '-' needs '--' before it)\n"},
      {"decode --wide half 0",
       "real: unknown option '--wide' for decode; "
       "'real decode --help' lists the options\n"},
      {"show --digits 99 1", ""},
      {"bogus", ""},
      {"", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    const run_result r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    if (*c.message) {
      EXPECT_EQ(r.err, c.message);
    }
    EXPECT_EQ(r.err.rfind("real: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(CommandLine, JsonErrorsOnStderr) {
  const run_result r = run("show --json 1 1.2.3");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  const document err = document::parse(r.err);
  EXPECT_EQ(err["schema"], 1);
  EXPECT_EQ(err["command"], "show");
  // The JSON message is the plain sentence, without the "real: " prefix that the text form
  // carries.
  EXPECT_EQ(err["error"]["message"], "'1.2.3' is not a number");
  EXPECT_EQ(err["error"]["exit_status"], 2);

  const run_result ok = run("show --json --format half 1");
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.err, "");
  // Comparing parsed documents ignores white space, and it ties the built binary to run_command:
  // both must produce the same content for the same arguments.
  EXPECT_EQ(document::parse(ok.out),
            doc_of({"show", "--json", "--format", "half", "1"}));
}

// Output that cannot be written is an error: exit 1 and one message.
TEST(CommandLine, WriteErrorsExitOne) {
  for (const char *args : {"show 0.1 > /dev/full", "formats > /dev/full",
                           "show --json 0.1 > /dev/full"}) {
    SCOPED_TRACE(args);
    const run_result r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("real: cannot write the output", 0), 0u) << r.err;
  }
}

// The plain commands load no TLS, compression or HTTP library: the server
// is a program of its own, which `real serve` runs.
TEST(CommandLine, PlainCommandsLinkNoServerLibraries) {
  const std::string tool = REAL_TOOL_PATH;
  FILE *p = popen(("ldd " + tool).c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string libraries;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
    libraries.append(buf.data(), n);
  pclose(p);
  ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  for (const char *name :
       {"libssl", "libcrypto", "libz.", "libbrotli", "libcpp-httplib"})
    EXPECT_EQ(libraries.find(name), std::string::npos) << name;
  const std::string server = tool.substr(0, tool.rfind('/') + 1) + "real-serve";
  EXPECT_EQ(access(server.c_str(), X_OK), 0) << server;
}

// `show -` reads the values from standard input, one a line.
TEST(CommandLine, ValuesFromStandardInput) {
  char path[] = "/tmp/real-tool-input-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string lines = "0.1\n\n-2\n  1e5\n";
  ASSERT_EQ(write(fd, lines.data(), lines.size()),
            static_cast<ssize_t>(lines.size()));
  close(fd);
  const run_result r =
      run("show --json --format single - < " + std::string(path));
  std::remove(path);
  ASSERT_EQ(r.status, 0) << r.err;
  const document doc = document::parse(r.out);
  ASSERT_EQ(doc["values"].size(), 3u);
  EXPECT_EQ(doc["values"][1]["rows"][0]["image"], "c0000000");
  EXPECT_EQ(doc["values"][2]["rows"][0]["decimal"], "100000");
  EXPECT_EQ(run("show - < /dev/null").status, 2);
}

TEST(CommandLine, NegativeValuesWithoutSeparator) {
  struct {
    const char *args, *decimal;
  } cases[] = {
      {"show --format double -Inf", "-Inf"},
      {"show --format double -inf", "-Inf"},
      {"show --format double -nan", "-nan"},
      {"show --format double -NaN", "-nan"},
      {"show --format double '-snan(0x3)'", "-snan(0x3)"},
      {"eval '-abs(2)'", "-2"},
      {"eval --format double '-(1 + 2)' --steps", "-3"},
      {"show --format double -2.5", "-2.5"},
      {"show --format double -0x1p3", "-8"},
      {"show --format double -.5", "-0.5"},
      {"show --format double -- -Infinity", "-Inf"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    const run_result r = run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.decimal), std::string::npos) << r.out;
  }
  const run_result e = run("eval --format half -1 - 2");
  EXPECT_NE(e.out.find("-3"), std::string::npos) << e.out << e.err;
}

// Every example in the help runs as written in a shell, and the help says
// what the exit statuses are and why '--' is needed.
TEST(CommandLine, HelpExamplesRun) {
  int examples = 0;
  for (const char *cmd : {"", "show ", "decode ", "eval ", "formats "}) {
    const run_result help = run(std::string(cmd) + "--help");
    EXPECT_EQ(help.status, 0) << cmd;
    EXPECT_NE(help.out.find("Exit status: 0 success; 2 bad input"),
              std::string::npos)
        << cmd;
    std::istringstream in(help.out);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("  real ", 0) != 0)
        continue;
      examples++;
      const run_result r = run(line.substr(7) + " >/dev/null");
      EXPECT_EQ(r.status, 0) << line << "\n" << r.err;
    }
  }
  EXPECT_GE(examples, 20);
  const run_result show = run("show --help");
  EXPECT_NE(show.out.find("put '--' before it"), std::string::npos);
  // Counts and lists come from the catalogue and the folder's tables.
  const std::string count = std::to_string(real_format_catalogue_size);
  EXPECT_NE(show.out.find("default: all " + count + ")"), std::string::npos);
  const run_result top = run("--help");
  EXPECT_NE(top.out.find(count + " target formats"), std::string::npos);
  EXPECT_NE(top.out.find("\n  serve "), std::string::npos) << top.out;
  EXPECT_EQ(run("help").out, top.out);
  EXPECT_EQ(run("help eval").out, run("eval --help").out);
  const std::string eval = run("eval --help").out;
  for (const std::string &name : real_tool::function_names())
    EXPECT_NE(eval.find(" " + name + ","), std::string::npos) << name;
}

// The README's example output is what the tool prints: every line shown
// under a "$ real ..." command appears, in order, in the command's output
// at 80 columns ("..." stands for lines left out).
TEST(Readme, ExampleOutputIsCurrent) {
  std::istringstream in(read_file(REAL_TEST_DATA_DIR "/../../README.md"));
  std::vector<std::pair<std::string, std::vector<std::string>>> examples;
  bool open = false;  // inside the indented block of an example
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("    $ real ", 0) == 0) {
      examples.push_back({line.substr(11), {}});
      open = true;
    } else if (open && line.rfind("    ", 0) == 0) {
      examples.back().second.push_back(line.substr(4));
    } else if (!line.empty()) {
      open = false;
    }
  }
  ASSERT_GE(examples.size(), 5u);
  for (const auto &example : examples) {
    SCOPED_TRACE(example.first);
    // Split as the shell does for these examples: words, 'quoted' words.
    std::vector<std::string> args;
    std::string word;
    bool quoted = false, any = false;
    for (char c : example.first + " ") {
      if (c == '\'') {
        quoted = !quoted;
        any = true;
      } else if (c == ' ' && !quoted) {
        if (any || !word.empty())
          args.push_back(word);
        word.clear();
        any = false;
      } else {
        word += c;
      }
    }
    const std::string out =
        real_tool::run_command(args, real_tool::terminal{80, false}).text;
    size_t at = 0;
    for (const std::string &expected : example.second) {
      if (expected.empty() || expected == "...")
        continue;
      const size_t found = out.find(expected + "\n", at);
      ASSERT_NE(found, std::string::npos) << expected << "\nin\n" << out;
      at = found + expected.size();
    }
  }
}

TEST(NumberText, Syntax) {
  // The whole string must be a number: one sign at most, a digit on at least one side of the
  // point, no blanks and no suffix. A decimal exponent needs digits after it. In hexadecimal the
  // exponent letter is p and may be missing, while e is a digit, so "0x1e+" fails at the plus
  // sign.
  for (const char *ok : {"1", "-1", "+1.5", ".5", "5.", "1e10", "1E-10",
                         "0x1p3", "-0X.8P-1", "0x10", "0x1.8"})
    EXPECT_TRUE(real_tool::is_number_text(ok)) << ok;
  for (const char *bad : {"", "-", ".", "e5", "1e", "1e+", "0x", "0xp1",
                          "1.2.3", " 1", "1 ", "--5", "0x1e+", "1f"})
    EXPECT_FALSE(real_tool::is_number_text(bad)) << bad;
}

}  // namespace

// ---------------------------------------------------------------------------
// The small binary formats through every command.

TEST(SmallFormats, ShowDecodeEvalAndFormats) {
  // The ties differ with the last bit of the largest value. In float8_e4m3fn, 464 lies midway
  // between 448 and 480, and the even neighbour is 448, so it stays in range. In float4_e2m1fn, 7
  // lies midway between 6 and 8, the even neighbour is 8, and that overflows back to 6; 6.5 is
  // nearer to 6 and merely inexact. float8_e8m0fnu has no zero, so 0 becomes its smallest value,
  // 2^-127.
  struct {
    const char *value, *format, *image, *status, *decimal;
  } shows[] = {
      {"464", "float8_e4m3fn", "7e", "inexact", "450"},
      {"1e30", "float8_e4m3fn", "7f", "overflow", "nan"},
      {"-1e30", "float8_e4m3fnuz", "80", "overflow", "-nan"},
      {"-0", "float8_e5m2fnuz", "00", "exact", "0"},
      {"-1", "float8_e8m0fnu", "ff", "invalid", "nan"},
      {"0", "float8_e8m0fnu", "00", "inexact", "6e-39"},
      {"1.5", "float8_e8m0fnu", "80", "inexact", "2"},
      {"7", "float4_e2m1fn", "7", "overflow", "6"},
      {"6.5", "float4_e2m1fn", "7", "inexact", "6"},
      // A format that saturates reads every larger number as its largest.
      {"-Inf", "float6_e3m2fn", "3f", "exact", "-30"},
      {"0.1", "bfloat16", "3dcd", "inexact", "0.1"},
      {"0.1", "tf32", "1ee66", "inexact", "0.1"},
      {"1e-9", "float8_e5m2", "00", "underflow", "0"},
  };
  for (const auto &c : shows) {
    SCOPED_TRACE(std::string(c.value) + " in " + c.format);
    const document row = show_row(c.format, c.value);
    EXPECT_EQ(row["image"], c.image);
    EXPECT_EQ(row["status"], c.status);
    EXPECT_EQ(row["decimal"], c.decimal);
  }

  // Decoding: the single NaNs have no payload; E8M0 is one exponent field.
  const document fnuz = doc_of({"decode", "float8_e4m3fnuz", "80"})["row"];
  EXPECT_EQ(fnuz["class"], "nan");
  EXPECT_EQ(fnuz["decimal"], "-nan");
  const document e8m0 = doc_of({"decode", "float8_e8m0fnu", "7f"})["row"];
  // With a single exponent field the value is 2^(field - 127), so 7f is 2^0.
  EXPECT_EQ(e8m0["decimal"], "1");
  ASSERT_EQ(e8m0["fields"].size(), 1u);
  EXPECT_EQ(e8m0["fields"][0]["name"], "exponent");
  EXPECT_EQ(doc_of({"decode", "float4_e2m1fn", "0xf"})["row"]["decimal"], "-6");

  // nextup(448) in float8_e4m3fn stays at 448, shown as 450, because there is no larger number and
  // no infinity. In bfloat16, 1 + 0x1p-8 is half a step above 1 and the tie goes back to the even
  // 1.
  struct {
    const char *format, *expr, *flags, *decimal;
  } evals[] = {
      {"float8_e4m3fn", "448 * 2", "inexact,overflow", "nan"},
      {"float8_e4m3fn", "nextup(448)", "-", "450"},
      {"float8_e4m3fn", "0/0", "invalid", "nan"},
      {"float4_e2m1fn", "6 + 1", "inexact,overflow", "6"},
      {"float8_e8m0fnu", "1 - 2", "invalid", "nan"},
      {"float8_e5m2", "57344 * 2", "inexact,overflow", "+Inf"},
      {"bfloat16", "1 + 0x1p-8", "inexact", "1"},
  };
  for (const auto &c : evals) {
    SCOPED_TRACE(std::string(c.expr) + " in " + c.format);
    const document r = eval_result(c.format, c.expr);
    EXPECT_EQ(set_flags(r["row"]["flags"]), c.flags);
    EXPECT_EQ(r["row"]["decimal"], c.decimal);
  }

  const document formats = doc_of({"formats"});
  bool found = false;
  for (const document &f : formats["formats"])
    if (f["name"] == "float8_e4m3fn") {
      found = true;
      EXPECT_EQ(f["image_bits"], 8);
      // The image 7f is the NaN here, so the largest finite value is the one just below it.
      EXPECT_EQ(f["largest_finite"]["image"], "7e");
      EXPECT_EQ(f["specials"]["infinity"], false);
    }
  EXPECT_TRUE(found);
}

namespace {

// --rounding folds every step and every literal in its direction, through
// the context API, with the flags that direction raises, the IEEE
// functions included; those that round only to nearest refuse the other
// directions.
TEST(Rounding, EveryStepInTheDirection) {
  // Pairs of cases bracket the true value: sqrt(2) and exp(1) give images that differ by one in
  // the last place between "up" and "down". 2049 in half is midway between 2048 and 2050, so
  // "away" gives 6801 and "even" 6800. Towards zero, overflow stops at the largest finite value
  // but still raises the flag. An exact zero difference is -0 only when rounding down.
  const struct {
    const char *dir, *format, *expr, *image, *flags;
  } cases[] = {
      {"zero", "double", "1 - 1e-60", "3fefffffffffffff", "inexact"},
      {"up", "double", "1 - 1e-60", "3ff0000000000000", "inexact"},
      {"down", "float", "0.1", "3dcccccc", "inexact"},
      {"up", "float", "0.1", "3dcccccd", "inexact"},
      {"zero", "float", "3e38 * 10", "7f7fffff", "inexact,overflow"},
      {"away", "half", "2049", "6801", "inexact"},
      {"even", "half", "2049", "6800", "inexact"},
      {"down", "decimal64", "1 / 3", "2fcbd7a625405555", "inexact"},
      {"down", "double", "1 - 1", "8000000000000000", "-"},
      {"up", "double", "sqrt(2)", "3ff6a09e667f3bcd", "inexact"},
      {"down", "double", "sqrt(2)", "3ff6a09e667f3bcc", "inexact"},
      {"even", "float4_e2m1fn", "sqrt(-1)", "7", "invalid"},
      {"down", "double", "fma(1, 1, -1)", "8000000000000000", "-"},
      {"zero", "double", "scalbn(1, 5000)", "7fefffffffffffff",
       "inexact,overflow"},
      {"up", "double", "scalbn(1, -5000)", "0000000000000001",
       "inexact,underflow"},
      {"even", "double", "logb(0)", "fff0000000000000", "division_by_zero"},
      {"even", "double", "nextafter(0x1p-1022, 0)", "000fffffffffffff",
       "inexact,underflow"},
      {"up", "decimal64", "fma(1, 1, 1e-30)", "2fe38d7ea4c68001", "inexact"},
      {"even", "double", "fmin(snan, 1)", "7ff8000000000000", "invalid"},
      {"up", "double", "exp(1)", "4005bf0a8b14576a", "inexact"},
      {"down", "double", "exp(1)", "4005bf0a8b145769", "inexact"},
      {"zero", "double", "exp(1000)", "7fefffffffffffff", "inexact,overflow"},
      {"down", "double", "sin(1e22)", "bfeb453ab76bf398", "inexact"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " " + c.format + " " + c.expr);
    const document doc = doc_of(
        {"eval", "--rounding", c.dir, "--format", c.format, "--", c.expr});
    // The document repeats the direction under the name used on the command line.
    EXPECT_EQ(doc["rounding"], c.dir);
    const document &r = doc["results"][0];
    EXPECT_EQ(r["row"]["image"], c.image);
    EXPECT_EQ(set_flags(r["flags"]), c.flags);
  }
  // show has no operation to round, so this checks that the option reaches the reading of the
  // value itself; to nearest, 0.1 in float has the same image, while rounding down gives 3dcccccc.
  EXPECT_EQ(doc_of({"show", "--rounding", "up", "--format", "float",
                    "0.1"})["values"][0]["rows"][0]["image"],
            "3dcccccd");
  // The folder's own nearest-even steps round once in the direction too:
  // powi as pown, binary ldexp as scalbn, the constants from their exact
  // values; ldexp of a decimal value refuses.
  for (const auto &[dir, expr, image] :
       std::vector<std::tuple<const char *, const char *, const char *>>{
           {"up", "powi(3, 40)", "43e517168a4523fe"},
           {"down", "powi(3, 40)", "43e517168a4523fd"},
           {"up", "e", "4005bf0a8b14576a"},
           {"down", "sqrt2", "3ff6a09e667f3bcc"},
           {"up", "third", "3fd5555555555556"},
           {"down", "ldexp(3, -1075)", "0000000000000001"},
           {"up", "ldexp(3, -1075)", "0000000000000002"}}) {
    // ldexp(3, -1075) is one and a half smallest steps, so "down" gives 1 and "up" gives 2.
    // Rounding to nearest first and then in the direction would give 2 both times. Likewise 3^40
    // needs more than 53 bits, and its two images differ by one.
    const document doc =
        doc_of({"eval", "--rounding", dir, "--format", "double", "--", expr});
    EXPECT_EQ(doc["results"][0]["row"]["image"], image) << dir << " " << expr;
  }
  EXPECT_NE(error_of({"eval", "--rounding", "up", "--format", "decimal64",
                      "ldexp(1, 3)"})
                .find("rounds to nearest only"),
            std::string::npos);
  EXPECT_FALSE(error_of({"eval", "--rounding", "sideways", "1"}).empty());
}

}  // namespace
