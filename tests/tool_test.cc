// End-to-end tests of the `real` tool: the built binary is run and its
// output, JSON and exit status checked.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/real-tool.h"

namespace {

// The status is the exit code, or -1 when the process did not exit normally, a value that matches
// neither the 0 nor the 2 the tests expect.
struct run_result {
  int status;
  std::string out;  // stdout and stderr together
};

// The command line goes through the shell, so callers must quote arguments holding spaces,
// parentheses or comparison signs themselves.
run_result run(const std::string &args) {
  const std::string cmd = std::string(REAL_TOOL_PATH) + " " + args + " 2>&1";
  FILE *p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  // Reading until fread returns 0 drains the pipe before pclose, so output longer than the buffer
  // is kept whole and the child is not cut off while writing.
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
    out.append(buf.data(), n);
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Runs COMMAND ARGS with --json placed right after the command's name.
nlohmann::json run_json(const std::string &args) {
  // Splitting at the first space turns "show -- '-0'" into "show --json -- '-0'"; appended at the
  // end, the flag would land after the "--" that ends the options. A bare "formats" has no space
  // and simply gets the flag appended.
  const size_t space = args.find(' ');
  const std::string with_json =
      space == std::string::npos
          ? args + " --json"
          : args.substr(0, space) + " --json" + args.substr(space);
  run_result r = run(with_json);
  // This has to be EXPECT, since ASSERT macros cannot be used in a function that returns a value.
  // After a failure the parse still runs, and it throws if the output is not JSON; stderr text
  // mixed into the output breaks it too.
  EXPECT_EQ(r.status, 0) << r.out;
  return nlohmann::json::parse(r.out);
}

// Joins the image words with single spaces, in the order the tool lists them. The row must have an
// "image" key, because operator[] on a const json object cannot insert a missing one.
std::string image_of(const nlohmann::json &row) {
  std::string out;
  for (const auto &w : row["image"])
    out += (out.empty() ? "" : " ") + w.get<std::string>();
  return out;
}

// The rows probe the edges of each format. 65504 is the largest finite half; 65520 lies midway
// between it and 65536, so rounding to even carries it to infinity and gives overflow. VAX has no
// negative zero, so -0 becomes all zeros and counts as inexact. 0.1 is exact only in decimal:
// coefficient 1, exponent -1.
TEST(Show, ImagesInSeveralFormats) {
  struct {
    const char *value, *format, *image, *status;
  } cases[] = {
      {"0.1", "ieee_single", "3dcccccd", "inexact"},
      {"0.1", "ieee_double", "3fb99999 9999999a", "inexact"},
      {"0.1", "ieee_half", "00002e66", "inexact"},
      {"0.1", "vax_f", "cccd3ecc", "inexact"},
      {"-0", "ieee_double", "80000000 00000000", "exact"},
      {"-0", "vax_f", "00000000", "inexact"},
      {"0x1.fffffffffffffp1023", "ieee_double", "7fefffff ffffffff", "exact"},
      {"0x1.fffffep127", "ieee_single", "7f7fffff", "exact"},
      {"65504", "ieee_half", "00007bff", "exact"},
      {"65520", "ieee_half", "00007c00", "overflow"},
      {"1e-50", "ieee_single", "00000000", "underflow"},
      {"Inf", "ieee_quad", "7fff0000 00000000 00000000 00000000", "exact"},
      {"-QNaN", "ieee_single", "ffc00000", "exact"},
      {"nan(0x12)", "ieee_single", "7fc00012", "exact"},
      {"0.1", "decimal_double", "31a00000 00000001", "exact"},
      {"1e6145", "decimal_quad", "78000000 00000000 00000000 00000000",
       "overflow"},
      {"1e-400", "decimal_single", "00000000", "underflow"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.value) + " in " + c.format);
    // The "--" keeps values such as -0 from being taken as options, and the quotes keep the
    // parentheses of nan(0x12) from the shell.
    nlohmann::json out = run_json(std::string("show --format ") + c.format +
                                  " -- '" + c.value + "'");
    const auto &row = out[0]["rows"][0];
    EXPECT_EQ(row["format"], c.format);
    EXPECT_EQ(image_of(row), c.image);
    EXPECT_EQ(row["status"], c.status);
  }
}

TEST(Show, AllFormatsByDefault) {
  nlohmann::json out = run_json("show 0.1");
  // ASSERT stops the test here on a wrong count, before row 4 is indexed. The same count is
  // expected of the formats command, so adding a format changes both tests.
  ASSERT_EQ(out[0]["rows"].size(), 37u);
  EXPECT_EQ(out[0]["rows"][4]["format"], "ieee_double");
  // 17 significant digits are enough to identify any double uniquely.
  EXPECT_EQ(out[0]["rows"][4]["decimal"], "1.0000000000000001e-1");

  run_result text = run("show 0.1");
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("decimal_double"), std::string::npos);
  EXPECT_NE(text.out.find("3fb99999 9999999a"), std::string::npos);
}

// With the option off, the two words of 1.0, 3ff00000 00000000, come out low word first. The vax_d
// image has its exponent word last without any option: 1.0 is 0.5 * 2^1, and the biased exponent
// 129 shifted left by 7 is 4080.
TEST(Show, WordOrderOption) {
  nlohmann::json off =
      run_json("show --word-order-option off --format ieee_double 1");
  EXPECT_EQ(image_of(off[0]["rows"][0]), "00000000 3ff00000");
  nlohmann::json vax = run_json("show --format vax_d 1");
  EXPECT_EQ(image_of(vax[0]["rows"][0]), "00000000 00004080");
}

// The printed decimal is fed back to show, so it must carry enough digits to restore every bit of
// the image.
TEST(Decode, RoundTrip) {
  nlohmann::json d = run_json("decode ieee_double 3fb99999 9999999a");
  EXPECT_EQ(d["class"], "normal");
  EXPECT_EQ(d["sign"], "+");
  const std::string text = d["decimal"];
  nlohmann::json back = run_json("show --format ieee_double " + text);
  EXPECT_EQ(image_of(back[0]["rows"][0]), "3fb99999 9999999a");
  EXPECT_EQ(d["hexadecimal"], back[0]["rows"][0]["hexadecimal"]);
}

TEST(Decode, SignallingNaNAndReencoding) {
  // All exponent bits are set, the fraction is nonzero and its top bit is clear, which is what
  // makes this NaN signalling.
  nlohmann::json d = run_json("decode ieee_single 7f800001");
  EXPECT_EQ(d["class"], "nan");
  EXPECT_EQ(d["signalling"], "yes");
  EXPECT_FALSE(d.contains("reencoded"));

  // VAX images with a zero exponent read as +0 and re-encode as zeros.
  nlohmann::json v = run_json("decode vax_f 00008000");
  EXPECT_EQ(v["class"], "zero");
  // The 8000 is a lone sign bit with a zero exponent; it is lost on re-encoding, so here the image
  // differs from the input and "reencoded" must be present.
  EXPECT_EQ(v["reencoded"][0], "00000000");

  run_result text = run("decode ieee_half 0x3c00");
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("1.0e+0"), std::string::npos);
}

// 3^15 = 14348907 is below 2^24 and fits a single exactly, while 3^16 = 43046721 is odd and needs
// 26 bits, so it rounds to 43046720 and sets inexact. The rounding row gives -3 + 3 - 2 + 3 = 1,
// which holds only if round takes 2.5 away from zero. 1/0 yields infinity without being inexact.
TEST(Eval, FoldsLikeACompiler) {
  struct {
    const char *format, *expr, *image;
    bool inexact;
  } cases[] = {
      {"ieee_single", "1/3", "3eaaaaab", true},
      {"ieee_double", "0.1 + 0.2", "3fd33333 33333334", true},
      {"ieee_double", "(1 + 2) * -4", "c0280000 00000000", false},
      {"ieee_double", "max(1, 2) - min(3, -4) + abs(-1)", "401c0000 00000000",
       false},
      {"ieee_double", "floor(-2.5) + ceil(2.5) + trunc(-2.5) + round(2.5)",
       "3ff00000 00000000", false},
      {"ieee_double", "powi(2, 10) + ldexp(1, -1)", "40900200 00000000", false},
      {"ieee_single", "powi(3, 15)", "4b5af26b", false},
      {"ieee_single", "powi(3, 16)", "4c2435d0", true},
      {"ieee_half", "1/0", "00007c00", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expr);
    nlohmann::json out = run_json(std::string("eval --format ") + c.format +
                                  " '" + c.expr + "'");
    EXPECT_EQ(image_of(out["result"]), c.image);
    EXPECT_EQ(out["inexact"], c.inexact);
  }
}

// The first row holds in double precision, where the sum ends in 34 and 0.3 in 33; 0.5, 0.25 and
// 0.75 are exact in binary. A NaN is unordered, so only != is true of it.
TEST(Eval, Comparisons) {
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
    nlohmann::json out = run_json(std::string("eval '") + c.expr + "'");
    // For a comparison "result" is a plain JSON boolean, not an object with an image.
    EXPECT_EQ(out["result"], c.truth);
  }
  run_result text = run("eval '2 > 1'");
  EXPECT_NE(text.out.find("true"), std::string::npos);
}

// Positions are checked as well as names, so reordering the catalogue fails here. The precision p
// counts the implicit leading bit: 23 stored bits plus one give 24.
TEST(Formats, ListsTheCatalogue) {
  nlohmann::json out = run_json("formats");
  ASSERT_EQ(out.size(), 37u);
  EXPECT_EQ(out[0]["name"], "ieee_single");
  EXPECT_EQ(out[0]["p"], 24);
  EXPECT_EQ(out[23]["name"], "real_internal");
  EXPECT_EQ(out[23]["image_words"], 6);
  run_result text = run("formats");
  EXPECT_NE(text.out.find("ieee_extended_intel_96_round_53"),
            std::string::npos);
}

// Columns count from 1, so the end of the three-character '1 +' is column 4. The word 123456789 is
// valid hexadecimal but has nine digits, one more than 32 bits hold.
TEST(BadInput, ClearErrorsAndStatusTwo) {
  struct {
    const char *args, *message;
  } cases[] = {
      {"show --format ieee_dubble 1",
       "real: unknown format 'ieee_dubble'; 'real formats' lists them"},
      {"show 1.2.3", "real: '1.2.3' is not a number"},
      {"show 1e", "real: '1e' is not a number"},
      {"show ' 1'", "real: ' 1' is not a number"},
      {"show 0x", "real: '0x' is not a number"},
      {"show 'nan(12a)'", "real: '12a' is not a NaN payload"},
      {"decode ieee_double 3ff00000",
       "real: ieee_double images have 2 words, got 1"},
      {"decode ieee_single xyz",
       "real: 'xyz' is not a 32-bit hexadecimal word"},
      {"decode ieee_single 123456789",
       "real: '123456789' is not a 32-bit hexadecimal word"},
      {"eval '1 +'", "real: unexpected end at column 4 of '1 +'"},
      {"eval '1.2.3 + 1'", "real: '1.2.3' is not a number at column 1"},
      {"eval 'sin(1)'", "real: unknown function 'sin'"},
      {"eval '(1 < 2) + 1'", "real: a comparison result used as a number"},
      {"eval 'powi(2, 0.5)'",
       "real: the second argument of 'powi' is not an integer"},
      {"eval '1 2'", "real: unexpected '2' at column 3 of '1 2'"},
      {"bogus", "real: "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    run_result r = run(c.args);
    EXPECT_EQ(r.status, 2) << r.out;
    // rfind with position 0 can only match at the start, so this is a prefix test: text may follow
    // the message but not precede it. For "bogus" just the "real: " prefix is fixed.
    EXPECT_EQ(r.out.rfind(c.message, 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("internal error"), std::string::npos);
  }
}

TEST(Help, EveryCommandHasHelpWithExamples) {
  // The empty entry asks for the help of the tool itself; the others end in a space to separate
  // the command from --help.
  for (const char *cmd : {"", "show ", "decode ", "eval ", "formats "}) {
    run_result r = run(std::string(cmd) + "--help");
    EXPECT_EQ(r.status, 0) << cmd;
    EXPECT_NE(r.out.find("Examples"), std::string::npos) << cmd;
  }
}

// Calls the syntax check directly, without running the binary. A digit is needed on at least one
// side of the point, and an exponent mark needs digits after it.
TEST(NumberText, Syntax) {
  for (const char *ok : {"1", "-1", "+1.5", ".5", "5.", "1e10", "1E-10",
                         "0x1p3", "-0X.8P-1", "0x10", "0x1.8"})
    EXPECT_TRUE(real_tool::is_number_text(ok)) << ok;
  // The whole string must match, so surrounding blanks and the suffix in "1f" are refused. In
  // "0x1e+" the e is a hexadecimal digit, not an exponent mark, which leaves the plus sign stray.
  for (const char *bad : {"", "-", ".", "e5", "1e", "1e+", "0x", "0xp1",
                          "1.2.3", " 1", "1 ", "--5", "0x1e+", "1f"})
    EXPECT_FALSE(real_tool::is_number_text(bad)) << bad;
}

}  // namespace
