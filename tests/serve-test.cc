// The explorer's server: requests become the tool's commands and their
// documents, bad requests get JSON errors, the page comes from the binary;
// and the real server process binds, answers over HTTP and stops cleanly.
#include "tools/serve.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "real/src/base/portability.h"
#include "tests/json-schema.h"
#include "tests/serve-client.h"
#include "tests/test-util.h"
#include "tools/real-commands.h"
#include "tools/serve-http.h"

// Tests the server in three layers. The first calls answer_request in this process and compares
// its documents with those of run_command, with tables of expected images and with the host's own
// arithmetic. The second feeds plain strings and hand-made requests to the HTTP parser, the host
// and origin checks and the query reader. The last spawns the real tool, reads its port from the
// banner and talks to it over loopback sockets; there start, read_until and wait_exit handle the
// process, and running_server ties them to a scope. Each process test starts its own server on a
// port the system picks, so the tests share no state.
REAL_FENV_ACCESS_ON

extern char **environ;

namespace {

using real_tool::answer_request;
using real_tool::request_params;
using json = nlohmann::json;

// Empty when the body of an API reply is a document of docs/tool.md.
std::string schema_mismatch(const std::string &body) {
  // A body that is not JSON makes parse throw, which gtest reports as a failure of the test.
  return json_schema::tool_schema().check(json::parse(body));
}

// Each case gives the parameters of a request and the command line they must amount to; both are
// run and their documents compared. The lists show the mapping: options come first, the value
// follows "--" so that a leading minus cannot make it an option, and an image with a blank in it
// becomes two arguments.
TEST(ServeApi, AnswersWithTheDocumentOfTheSameCommand) {
  const struct {
    const char *path;
    request_params params;
    std::vector<std::string> args;
  } cases[] = {
      {"/api/show",
       {{"value", "0.1"}, {"format", "double,half"}},
       {"show", "--json", "--format", "double,half", "--", "0.1"}},
      // A value that looks like an option, digits and neighbours.
      {"/api/show",
       {{"value", "-2.5e-310"}, {"digits", "30"}, {"neighbours", "true"}},
       {"show", "--json", "--digits", "30", "--neighbours", "--", "-2.5e-310"}},
      {"/api/show",
       {{"value", "1e-95"},
        {"format", "decimal32"},
        {"decimal_encoding", "dpd"}},
       {"show", "--json", "--format", "decimal32", "--decimal-encoding", "dpd",
        "--", "1e-95"}},
      {"/api/decode",
       {{"format", "ieee_double"}, {"image", "3fb99999 9999999a"}},
       {"decode", "--json", "--", "ieee_double", "3fb99999", "9999999a"}},
      {"/api/decode",
       {{"format", "vax_d"},
        {"image", "0x0000000000004080"},
        {"word_order", "off"}},
       {"decode", "--json", "--word-order-option", "off", "--", "vax_d",
        "0x0000000000004080"}},
      {"/api/eval",
       {{"expr", "-1/3 + 0.5"}, {"format", "single,vax_f"}},
       {"eval", "--json", "--format", "single,vax_f", "--", "-1/3 + 0.5"}},
      {"/api/show",
       {{"value", "0.1"}, {"format", "single"}, {"rounding", "up"}},
       {"show", "--json", "--format", "single", "--rounding", "up", "--",
        "0.1"}},
      {"/api/eval",
       {{"expr", "1/3"}, {"rounding", "down"}},
       {"eval", "--json", "--rounding", "down", "--", "1/3"}},
      // An expression that starts like an option is still a value.
      {"/api/eval", {{"expr", "-abs(2)"}}, {"eval", "--json", "--", "-abs(2)"}},
      {"/api/formats", {}, {"formats", "--json"}},
      // The server keeps each formats document: the options still count.
      {"/api/formats",
       {{"word_order", "off"}},
       {"formats", "--json", "--word-order-option", "off"}},
      {"/api/formats",
       {{"decimal_encoding", "dpd"}},
       {"formats", "--json", "--decimal-encoding", "dpd"}},
  };
  for (const auto &c : cases) {
    const auto reply = answer_request("GET", c.path, c.params);
    const auto expected = real_tool::run_command(c.args);
    // The command itself must succeed, or the comparison below would prove nothing.
    ASSERT_EQ(expected.exit_status, 0) << c.args.back();
    EXPECT_EQ(reply.status, 200) << c.path << " " << reply.body;
    EXPECT_EQ(reply.content_type, "application/json");
    // Both sides are parsed first, so spacing and the order of keys do not matter, only the
    // content.
    EXPECT_EQ(json::parse(reply.body), json::parse(expected.doc.dump()))
        << c.path << " " << c.args.back();
    // The method must make no difference: the same parameters by POST give the same body, byte for
    // byte.
    EXPECT_EQ(answer_request("POST", c.path, c.params).body, reply.body);
    EXPECT_EQ(schema_mismatch(reply.body), "") << c.path;
  }
}

// The cases run from bad values through unknown parameters and methods to unknown paths. For each
// one the status, the form of the error document and a part of its message are checked, so a
// refusal for the wrong reason fails as well.
TEST(ServeApi, RefusesBadRequestsWithAnErrorDocument) {
  const struct {
    const char *method;
    const char *path;
    request_params params;
    int status;
    const char *message;  // a part of the error message
  } cases[] = {
      {"GET", "/api/show", {{"value", "1.2.3"}}, 400, "1.2.3"},
      {"GET",
       "/api/show",
       {{"value", "1"}, {"format", "binary99"}},
       400,
       "binary99"},
      {"GET", "/api/show", {{"value", "1"}, {"digits", "99"}}, 400, "digits"},
      // Values that look like options stay values.
      {"GET",
       "/api/show",
       {{"value", "1"}, {"format", "--help"}},
       400,
       "--help"},
      {"GET",
       "/api/show",
       {{"value", "1"}, {"digits", "--neighbours"}},
       400,
       "--neighbours"},
      {"GET", "/api/show", {}, 400, "missing parameter 'value'"},
      // A value is never read as an option of the command.
      {"GET",
       "/api/show",
       {{"value", "--help"}},
       400,
       "'--help' is not a number"},
      {"GET",
       "/api/show",
       {{"value", "1"}, {"json", "1"}},
       400,
       "unknown parameter 'json'"},
      {"GET",
       "/api/decode",
       {{"format", "ieee_single"}, {"image", "x"}},
       400,
       "x"},
      {"GET", "/api/decode", {{"format", "ieee_half"}}, 400, "image"},
      {"GET",
       "/api/eval",
       {{"expr", std::string(1000, '(') + "1"}},
       400,
       "nested"},
      {"GET", "/api/eval", {{"expr", "1 +"}}, 400, ""},
      {"DELETE", "/api/show", {{"value", "1"}}, 405, "GET or POST"},
      {"OPTIONS", "/", {}, 405, "GET"},
      {"OPTIONS", "/api/eval", {{"expr", "1"}}, 405, "GET or POST"},
      {"POST", "/index.html", {}, 405, "GET"},
      {"GET", "/api", {}, 404, "/api"},
      {"GET", "/tools/serve.cc", {}, 404, "serve.cc"},
      {"GET", "/../CMakeLists.txt", {}, 404, "CMakeLists"},
      // Bytes that are not UTF-8: replaced in the server's own messages,
      // escaped in those of a command.
      {"GET", "/\xf0\x28", {}, 404, "/\xef\xbf\xbd("},
      {"GET", "/api/show", {{"value", "\xff"}}, 400, "\\xff"},
      // Closed sets of values, named by the parameter.
      {"GET",
       "/api/show",
       {{"value", "1"}, {"rounding", "sideways"}},
       400,
       "parameter 'rounding' must be even, away, zero, up, down, odd, "
       "stochastic-a, stochastic-b or stochastic-c, not 'sideways'"},
      {"GET", "/api/eval", {{"expr", "1"}, {"rounding", "UP"}}, 400, "'UP'"},
      {"GET", "/api/show", {{"value", "1"}, {"rounding", ""}}, 400, "not ''"},
      {"GET",
       "/api/show",
       {{"value", "1"}, {"word_order", "maybe"}},
       400,
       "parameter 'word_order' must be on or off"},
      {"GET",
       "/api/decode",
       {{"format", "ieee_half"}, {"image", "3c00"}, {"decimal_encoding", "x"}},
       400,
       "must be bid or dpd"},
      // Decoding is exact: it takes no direction.
      {"GET",
       "/api/decode",
       {{"format", "ieee_half"}, {"image", "3c00"}, {"rounding", "up"}},
       400,
       "unknown parameter 'rounding' for /api/decode"},
      // The folder's own refusal of a direction it cannot round in.
      {"GET",
       "/api/eval",
       {{"expr", "ldexp(3, 2)"}, {"format", "decimal64"}, {"rounding", "zero"}},
       400,
       "rounds to nearest only"},
  };
  for (const auto &c : cases) {
    const auto reply = answer_request(c.method, c.path, c.params);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(reply.content_type, "application/json");
    // Error replies follow the documented schema just as successful ones do.
    EXPECT_EQ(schema_mismatch(reply.body), "") << c.path;
    const json doc = json::parse(reply.body);
    EXPECT_NE(doc["error"]["message"].get<std::string>().find(c.message),
              std::string::npos)
        << reply.body;
    // A 405 names the methods the path takes.
    EXPECT_EQ(!reply.allow.empty(), c.status == 405)
        << c.method << " " << c.path;
  }
}

// The raised flags of a row or result, in a fixed order: "overflow inexact".
std::string raised_flags(const json &flags) {
  // The names come in the same order as in host_flags, because the fold test below compares the
  // two results as strings.
  std::string names;
  for (const char *f :
       {"invalid", "division_by_zero", "overflow", "underflow", "inexact"})
    if (flags[f].get<bool>())
      names += (names.empty() ? "" : " ") + std::string(f);
  return names;
}

// Asks for one value in one format per case and checks the image, the flags and the direction the
// document reports. The cases come in pairs that differ only in the direction: 1.00000005 in seven
// digits becomes 1.000000 going down and 1.000001 going up, and the images 2f8f4240 and 2f8f4241
// differ by one in the last place. Values that fit, such as 0.5 in a single, raise no flag in a
// directed mode either.
TEST(ServeApi, ReadsValuesInTheDirectionAskedWithItsFlags) {
  const struct {
    const char *value;
    const char *format;
    const char *rounding;  // null: not given
    const char *image;
    const char *flags;
  } cases[] = {
      // 0.1 lies between two singles: up and down differ.
      {"0.1", "ieee_single", "up", "3dcccccd", "inexact"},
      {"0.1", "ieee_single", "down", "3dcccccc", "inexact"},
      {"0.1", "ieee_single", nullptr, "3dcccccd", "inexact"},
      {"-0.1", "ieee_single", "zero", "bdcccccc", "inexact"},
      {"-0.1", "ieee_single", "away", "bdcccccd", "inexact"},
      {"0.5", "ieee_single", "down", "3f000000", ""},
      // Past the largest single: an infinity, or the largest finite value
      // where the direction leads towards zero.
      {"1e39", "ieee_single", "up", "7f800000", "overflow inexact"},
      {"1e39", "ieee_single", "zero", "7f7fffff", "overflow inexact"},
      {"-1e39", "ieee_single", "up", "ff7fffff", "overflow inexact"},
      // Below half the smallest subnormal.
      {"1e-46", "ieee_single", "up", "00000001", "underflow inexact"},
      {"-1e-46", "ieee_single", "up", "80000000", "underflow inexact"},
      {"1e-46", "ieee_single", "even", "00000000", "underflow inexact"},
      // Eight digits into decimal32's seven.
      {"1.00000005", "decimal_single", "up", "2f8f4241", "inexact"},
      {"1.00000005", "decimal_single", "down", "2f8f4240", "inexact"},
      {"0.1", "decimal_single", "down", "32000001", ""},
  };
  for (const auto &c : cases) {
    request_params params{{"value", c.value}, {"format", c.format}};
    // Without a direction the parameter is left out altogether, so that the server's default is
    // what gets tested.
    if (c.rounding)
      params["rounding"] = c.rounding;
    const std::string where = std::string(c.value) + " " + c.format + " " +
                              (c.rounding ? c.rounding : "(none)");
    const auto reply = answer_request("GET", "/api/show", params);
    ASSERT_EQ(reply.status, 200) << where << " " << reply.body;
    const json doc = json::parse(reply.body);
    // The document names the direction it used, which is "even" when the request gave none.
    EXPECT_EQ(doc["rounding"], c.rounding ? c.rounding : "even") << where;
    // One value and one format were asked for, so the first row is the one to check.
    const json &row = doc["values"][0]["rows"][0];
    EXPECT_EQ(row["image"], c.image) << where;
    EXPECT_EQ(raised_flags(row["flags"]), c.flags) << where;
  }
}

// The host's flags raised since the last clear, as raised_flags names them.
std::string host_flags() {
  // Pairs the host's flag bits with the names the documents use, in the order of raised_flags.
  const struct {
    int bit;
    const char *name;
  } names[] = {{FE_INVALID, "invalid"},
               {FE_DIVBYZERO, "division_by_zero"},
               {FE_OVERFLOW, "overflow"},
               {FE_UNDERFLOW, "underflow"},
               {FE_INEXACT, "inexact"}};
  std::string raised;
  for (const auto &n : names)
    if (std::fetestexcept(n.bit))
      raised += (raised.empty() ? "" : " ") + std::string(n.name);
  return raised;
}

// A finite value of a binary format with EXPONENT_BITS and FRACTION_BITS:
// a zero, a subnormal, a value within 2^30 of 1, or anywhere in the range.
double random_finite(std::mt19937_64 &gen, int exponent_bits,
                     int fraction_bits) {
  // One draw supplies the exponent, the fraction and, from its top bit, the sign. A second draw
  // picks the class: of eight equal chances one clears the exponent, one makes a zero, three give
  // a value near 1 and three keep the exponent as drawn.
  const uint64_t bits = gen();
  // The largest exponent field stands for infinities and NaNs. With 8 exponent bits it is 255 and
  // the bias 127; with 11 bits they are 2047 and 1023.
  const uint64_t max_exponent = (1ull << exponent_bits) - 1;
  const uint64_t bias = max_exponent / 2;
  uint64_t exponent = (bits >> fraction_bits) & max_exponent;
  uint64_t fraction = bits & ((1ull << fraction_bits) - 1);
  switch (gen() % 8) {
    case 0:
      // An exponent field of 0 with the fraction kept gives a subnormal.
      exponent = 0;
      break;
    case 1:
      exponent = fraction = 0;
      break;
    case 2:
    case 3:
    case 4:
      // gen() % 61 is 0 to 60, so the exponent lies within 30 of the bias on either side.
      // Quotients of two such values stay well inside the range of both formats.
      exponent = bias - 30 + gen() % 61;
      break;
    default:
      // Lowers the field of the infinities and NaNs by one, so the result is always finite.
      exponent = std::min(exponent, max_exponent - 1);
  }
  // Scales the fraction as a whole number. A subnormal has no hidden bit and the fixed scale 2^(1
  // - bias - fraction_bits), which is 2^-149 for singles. A normal value gets the hidden bit: a
  // single with the exponent field 127 and the fraction 0 is 2^23 * 2^-23 = 1. Every result is
  // exact as a double.
  const double magnitude =
      exponent == 0
          ? std::ldexp(static_cast<double>(fraction),
                       1 - int(bias) - fraction_bits)
          : std::ldexp(static_cast<double>(fraction | 1ull << fraction_bits),
                       int(exponent) - int(bias) - fraction_bits);
  // The sign applies to zeros as well, so -0 occurs among the operands.
  return bits >> 63 ? -magnitude : magnitude;
}

// The page's fold of a quotient through the API against the host's, in
// each direction the host has: images bit for bit (NaNs by class: which NaN
// the host makes is its own choice) and the five flags.  A parameter lost
// or mapped to another direction on the way shows here.
TEST(ServeApi, FoldsQuotientsInTheDirectionAskedAsTheHostDoes) {
  // Fixed, so that a failure can be repeated: the message names the seed and the number of the
  // case.
  constexpr uint64_t seed = 0x7365727665ull;
  // The number of quotients for each pair of format and direction: two formats and four directions
  // make 8000 in all, or 800 with kSanitized.
  const int count = test_util::kSanitized ? 100 : 1000;
  const struct {
    const char *name;
    int host;
  } directions[] = {{"even", FE_TONEAREST},
                    {"zero", FE_TOWARDZERO},
                    {"up", FE_UPWARD},
                    {"down", FE_DOWNWARD}};
  for (const bool single : {false, true}) {
    for (const auto &dir : directions) {
      // Seeded anew for every direction, so that all four directions of a format fold the same
      // operands.
      std::mt19937_64 gen(seed);
      for (int i = 0; i < count; i++) {
        // Singles are doubles too, which %a writes whole.
        const int exponent_bits = single ? 8 : 11;
        const int fraction_bits = single ? 23 : 52;
        // volatile keeps the compiler from working out the quotient at build time or moving the
        // division across the calls that set the direction and read the flags. The declarations
        // run in order, so `a` is drawn before `b`.
        volatile double a = random_finite(gen, exponent_bits, fraction_bits),
                        b = random_finite(gen, exponent_bits, fraction_bits);
        char expr[128];
        // %a writes the operands exactly in hexadecimal, so the fold starts from the very values
        // the host divides. The parentheses keep a minus sign with its operand.
        std::snprintf(expr, sizeof(expr), "(%a) / (%a)", a, b);
        std::fesetround(dir.host);
        // Cleared after the printing above and right before the division, so that only the
        // quotient's own flags are seen.
        std::feclearexcept(FE_ALL_EXCEPT);
        char want[24];
        if (single) {
          // The operands were made with the bits of a single, so the casts are exact and the
          // division alone rounds.
          volatile float q = static_cast<float>(a) / static_cast<float>(b);
          uint32_t bits;
          std::memcpy(&bits, const_cast<float *>(&q), sizeof(bits));
          std::snprintf(want, sizeof(want), "%08x", bits);
        } else {
          volatile double q = a / b;
          uint64_t bits;
          std::memcpy(&bits, const_cast<double *>(&q), sizeof(bits));
          std::snprintf(want, sizeof(want), "%016llx",
                        static_cast<unsigned long long>(bits));
        }
        // Read before the direction is put back and before the request, whose own arithmetic could
        // raise more flags.
        const std::string want_flags = host_flags();
        // The request below is answered in this process. The host must round to nearest again, so
        // that only the parameter decides the direction of the reply.
        std::fesetround(FE_TONEAREST);
        // Both operands are finite, so the one invalid quotient is zero by zero, which is also the
        // one that gives a NaN. Another value divided by zero is an infinity and is compared by
        // its image.
        const bool want_nan = want_flags.find("invalid") != std::string::npos;

        const auto reply =
            answer_request("POST", "/api/eval",
                           {{"expr", expr},
                            {"format", single ? "ieee_single" : "ieee_double"},
                            {"rounding", dir.name}});
        const std::string where = std::string(expr) + " " + dir.name +
                                  (single ? " single" : " double") + ", seed " +
                                  std::to_string(seed) + ", case " +
                                  std::to_string(i);
        ASSERT_EQ(reply.status, 200) << where << " " << reply.body;
        const json doc = json::parse(reply.body);
        const json &result = doc["results"][0];
        if (want_nan)
          EXPECT_EQ(result["row"]["class"], "nan") << where;
        else
          EXPECT_EQ(result["row"]["image"], want) << where;
        // In an eval document the flags are taken from the result, beside its row; in a show
        // document they are read from the row itself.
        EXPECT_EQ(raised_flags(result["flags"]), want_flags) << where;
      }
    }
  }
}

// Checks the type of each asset and one telling piece of the page and the script, not their whole
// text, so that the page can change without changing the test. "/" and "/index.html" must give the
// same body.
TEST(ServeApi, ServesThePageFromTheBinary) {
  const auto page = answer_request("GET", "/", {});
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("<script src=\"app.js\">"), std::string::npos);
  EXPECT_EQ(answer_request("GET", "/index.html", {}).body, page.body);
  const auto script = answer_request("GET", "/app.js", {});
  EXPECT_EQ(script.content_type, "text/javascript; charset=utf-8");
  EXPECT_NE(script.body.find("/api/show"), std::string::npos);
  EXPECT_EQ(answer_request("GET", "/style.css", {}).content_type,
            "text/css; charset=utf-8");
}

// HEAD answers as GET (the HTTP layer drops the body); a refused method
// names the ones the path takes.
TEST(ServeApi, AnswersHeadAsGetAndNamesTheAllowedMethods) {
  for (const char *path : {"/", "/app.js", "/api/formats"}) {
    const auto get = answer_request("GET", path, {});
    const auto head = answer_request("HEAD", path, {});
    EXPECT_EQ(head.status, 200) << path;
    EXPECT_EQ(head.content_type, get.content_type) << path;
    // At this level the reply to HEAD still holds the whole body. The test over the wire below
    // expects its Content-Length to be the size of that body.
    EXPECT_EQ(head.body, get.body) << path;
  }
  const struct {
    const char *method, *path, *allow;
  } refused[] = {{"DELETE", "/api/show", "GET, HEAD, POST"},
                 {"PUT", "/api/formats", "GET, HEAD, POST"},
                 {"POST", "/index.html", "GET, HEAD"},
                 {"PATCH", "/", "GET, HEAD"}};
  for (const auto &r : refused) {
    const auto reply = answer_request(r.method, r.path, {{"value", "1"}});
    EXPECT_EQ(reply.status, 405) << r.method << " " << r.path;
    // Compared as a whole string: the order of the methods and the separators count too.
    EXPECT_EQ(reply.allow, r.allow) << r.method << " " << r.path;
  }
  EXPECT_EQ(answer_request("GET", "/api/show", {{"value", "1"}}).allow, "");
}

// Reads an object into the same kind of parameters a query gives. All values become strings, so
// that the number 5 arrives as "5" and the truth value as "true".
TEST(ServeApi, ReadsJsonObjectBodies) {
  request_params params;
  std::string error;
  ASSERT_TRUE(real_tool::read_body_params(
      R"({"value": "0.1", "digits": 5, "neighbours": true})", &params, &error));
  EXPECT_EQ(params,
            (request_params{
                {"value", "0.1"}, {"digits", "5"}, {"neighbours", "true"}}));
  // Refused are a body that is no object, a member that is itself an array, an object or null, and
  // text that ends too soon.
  for (const char *bad : {"[1]", "\"0.1\"", "{\"value\": [1]}",
                          "{\"value\": {}}", "{\"value\": null}", "{", ""}) {
    request_params p;
    EXPECT_FALSE(real_tool::read_body_params(bad, &p, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(ServeApi, KnowsLoopbackHosts) {
  for (const char *host : {"127.0.0.1", "127.1.2.3", "localhost", "::1"})
    EXPECT_TRUE(real_tool::is_loopback_host(host)) << host;
  // The wildcard addresses are not loopback, as they accept connections from other machines.
  // "1270.0.0.1" begins with 127 but not with "127.", which catches a comparison of bare prefixes.
  for (const char *host :
       {"0.0.0.0", "::", "192.168.1.1", "example.org", "1270.0.0.1"})
    EXPECT_FALSE(real_tool::is_loopback_host(host)) << host;
}

// ---------------------------------------------------------------------------
// The HTTP framing and the checks before routing.

TEST(ServeHttp, FramesRequestsAndRefusesWhatCannotBeFramed) {
  using real_tool::parse_state;
  // Part of the cases whose flaw lies elsewhere: a request without Host is refused with 400 for
  // that alone.
  const std::string host = "Host: 127.0.0.1:8025\r\n";
  const struct {
    std::string bytes;
    // Until the blank line has come a request is incomplete; with the head whole but the body
    // short it is head_read. "Content-Length: 5" followed by two bytes is head_read, as three are
    // still to come.
    parse_state state;
    int status;  // of the refusal
  } cases[] = {
      {"GET / HTTP/1.1\r\n" + host + "\r\n", parse_state::complete, 0},
      {"GET / HTTP/1.1\r\n" + host, parse_state::incomplete, 0},
      {"GET / HTTP/1.1\r\n" + host + "\r", parse_state::incomplete, 0},
      {"POST /api/show HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\n{}",
       parse_state::head_read, 0},
      // Equal Content-Length values count as one; different ones are refused.
      {"POST /api/show HTTP/1.1\r\n" + host +
           "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}",
       parse_state::complete, 0},
      {"POST /api/show HTTP/1.1\r\n" + host +
           "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}x",
       parse_state::failed, 400},
      {"POST /api/show HTTP/1.1\r\n" + host + "Content-Length: 2, 3\r\n\r\n",
       parse_state::failed, 400},
      {"POST /api/show HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n",
       parse_state::failed, 400},
      {"POST / HTTP/1.1\r\n" + host + "Content-Length: 99999999\r\n\r\n",
       parse_state::failed, 413},
      {"POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n",
       parse_state::failed, 411},
      {"POST / HTTP/1.1\r\n" + host +
           "Transfer-Encoding: chunked\r\nContent-Length: 1\r\n\r\n",
       parse_state::failed, 400},
      // No Host, two Host headers.
      {"GET / HTTP/1.1\r\n\r\n", parse_state::failed, 400},
      {"GET / HTTP/1.1\r\n" + host + host + "\r\n", parse_state::failed, 400},
      // Line ends, header lines and request lines that cannot be read.
      {"GET / HTTP/1.1\n" + host + "\n", parse_state::failed, 400},
      {"GET / HTTP/1.1\r\n" + host + "X: a\rb\r\n\r\n", parse_state::failed,
       400},
      {"GET / HTTP/1.1\r\n" + host + " folded\r\n\r\n", parse_state::failed,
       400},
      {"GET / HTTP/1.1\r\nHost : x\r\n\r\n", parse_state::failed, 400},
      {"GET /  HTTP/1.1\r\n" + host + "\r\n", parse_state::failed, 400},
      {"GET x HTTP/1.1\r\n" + host + "\r\n", parse_state::failed, 400},
      {"GET /%zz HTTP/1.1\r\n" + host + "\r\n", parse_state::failed, 400},
      {"GET / HTTP/2.0\r\n" + host + "\r\n", parse_state::failed, 505},
      {"GET / HTTP/1.1\r\n" + host + "Expect: magic\r\n\r\n",
       parse_state::failed, 417},
      // Limits.
      {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n", parse_state::failed,
       414},
      {"GET / HTTP/1.1\r\n" + host + "X: " + std::string(20000, 'a'),
       parse_state::failed, 431},
  };
  for (const auto &c : cases) {
    // Each case is parsed from its first byte in a single call, so the outcome depends on these
    // bytes alone.
    const real_tool::parse_outcome out = real_tool::parse_http_request(c.bytes);
    EXPECT_EQ(out.state, c.state) << c.bytes.substr(0, 200);
    // Only a failed parse has a refusal to look at; the status 0 of the other cases is not
    // compared.
    if (c.state == parse_state::failed) {
      EXPECT_EQ(out.refusal.status, c.status) << c.bytes.substr(0, 200);
      // Refusals made before routing have the same documented form as those of the API.
      EXPECT_EQ(schema_mismatch(out.refusal.body), "");
    }
  }

  // Pipelined requests are read one at a time, each to its end.
  const std::string two = "POST /api/eval HTTP/1.1\r\n" + host +
                          "Content-Length: 2\r\nConnection: close\r\n\r\n"
                          "{}GET /x%20y?a=1 HTTP/1.0\r\n" +
                          host + "\r\n";
  // Only the first request is taken. Its `consumed` must end exactly after the two bytes of its
  // body, since the second parse starts there: one byte off and "GET" would not be read.
  const real_tool::parse_outcome first = real_tool::parse_http_request(two);
  ASSERT_EQ(first.state, parse_state::complete);
  EXPECT_EQ(first.request.body, "{}");
  // HTTP/1.1 keeps a connection open unless the request says "Connection: close", as this one
  // does.
  EXPECT_FALSE(first.request.keep_alive);
  const real_tool::parse_outcome second =
      real_tool::parse_http_request(two.substr(first.consumed));
  ASSERT_EQ(second.state, parse_state::complete);
  // The path comes out with its escapes decoded, %20 as a blank. The query is kept apart, and
  // read_query_params decodes it later.
  EXPECT_EQ(second.request.path, "/x y");
  EXPECT_EQ(second.request.query, "a=1");
  EXPECT_FALSE(second.request.keep_alive);  // HTTP/1.0
}

// Calls check_request on hand-made requests, without a parser or a socket. 421 is the answer to a
// Host the server does not own, 403 to an Origin that is not its own, and 415 to a POST that does
// not declare JSON.
TEST(ServeHttp, AnswersOnlyItsOwnHostsAndOrigin) {
  // A server on loopback answers to the loopback names, in any case of letters, but only together
  // with its port.
  const real_tool::host_policy local =
      real_tool::make_host_policy("127.0.0.1", 8025, {});
  // Extra names without a port get the server's own, here 9000. One given with a port is accepted
  // with that port alone, so other.lan:443 passes and other.lan:9000 does not. A bare IPv6 address
  // matches the bracketed form a Host header uses.
  const real_tool::host_policy lan = real_tool::make_host_policy(
      "192.168.1.5", 9000, {"explorer.lan", "other.lan:443", "fe80::1"});
  // The policies are held by reference, so both must outlive the table.
  const struct {
    const real_tool::host_policy &policy;
    std::string method, host, origin, content_type;
    int status;  // 0: passes
  } cases[] = {
      {local, "GET", "127.0.0.1:8025", "", "", 0},
      {local, "GET", "LOCALHOST:8025", "", "", 0},
      {local, "GET", "[::1]:8025", "", "", 0},
      {local, "GET", "localhost", "", "", 421},  // the port is part of it
      {local, "GET", "127.0.0.1:8026", "", "", 421},
      {local, "GET", "evil.example", "", "", 421},
      {local, "GET", "evil.example:8025", "", "", 421},
      {local, "GET", "explorer.lan:8025", "", "", 421},
      {local, "GET", "127.0.0.1:8025", "http://127.0.0.1:8025", "", 0},
      {local, "GET", "127.0.0.1:8025", "http://localhost:8025", "", 0},
      {local, "GET", "127.0.0.1:8025", "http://evil.example", "", 403},
      {local, "GET", "127.0.0.1:8025", "https://127.0.0.1:8025", "", 403},
      {local, "GET", "127.0.0.1:8025", "null", "", 403},
      {local, "POST", "127.0.0.1:8025", "", "application/json", 0},
      {local, "POST", "127.0.0.1:8025", "", "Application/JSON; charset=utf-8",
       0},
      {local, "POST", "127.0.0.1:8025", "", "text/plain", 415},
      {local, "POST", "127.0.0.1:8025", "", "", 415},
      {local, "POST", "127.0.0.1:8025", "http://evil.example",
       "application/json", 403},
      {lan, "GET", "192.168.1.5:9000", "", "", 0},
      {lan, "GET", "explorer.lan:9000", "http://explorer.lan:9000", "", 0},
      {lan, "GET", "other.lan:443", "", "", 0},
      {lan, "GET", "other.lan:9000", "", "", 421},
      {lan, "GET", "[fe80::1]:9000", "", "", 0},
      {lan, "GET", "evil.example:9000", "", "", 421},
  };
  for (const auto &c : cases) {
    real_tool::http_request request;
    request.method = c.method;
    request.path = "/";
    request.headers = {{"host", c.host}};
    // Origin and Content-Type are added only where the case gives one, so that the missing header
    // is tested and not an empty one.
    if (!c.origin.empty())
      request.headers.emplace_back("origin", c.origin);
    if (!c.content_type.empty())
      request.headers.emplace_back("content-type", c.content_type);
    const real_tool::http_reply reply =
        real_tool::check_request(request, c.policy);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.host << " "
                                      << c.origin << " " << c.content_type;
  }
}

TEST(ServeHttp, ReadsQueries) {
  request_params params;
  std::string error;
  // Escapes are decoded after the query is split: %2B becomes a plus and a bare plus a blank, so
  // "1%2B2+3" reads "1+2 3". The empty piece between the two ampersands is skipped.
  ASSERT_TRUE(real_tool::read_query_params(
      "value=1%2B2+3&format=a,b&&neighbours", &params, &error));
  EXPECT_EQ(params,
            (request_params{
                {"value", "1+2 3"}, {"format", "a,b"}, {"neighbours", ""}}));
  // An escape cut short is an error, and so is a name given twice: neither value is silently
  // preferred.
  for (const char *bad : {"value=%4", "value=1&value=2"}) {
    request_params p;
    EXPECT_FALSE(real_tool::read_query_params(bad, &p, &error)) << bad;
  }
}

// ---------------------------------------------------------------------------
// The server process.

struct child {
  // A child from start() must go through wait_exit once, which reaps the process and closes `out`.
  pid_t pid = -1;
  int out = -1;  // its standard output and error, merged
};

// Spawns the tool with ARGS and returns the read end of one pipe that takes both its outputs, so
// that messages and errors can be read in the order they were written. It does not wait for the
// child to be ready; read_until does that.
child start(const std::vector<std::string> &args) {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These run in the child in the order added: both outputs are made from the pipe before its
  // original descriptors are closed.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  std::vector<std::string> all{REAL_TOOL_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char *> argv;
  // The pointers lead into `all`, so the list must be complete before they are taken and must live
  // until the spawn.
  for (std::string &a : all)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  child c;
  EXPECT_EQ(posix_spawn(&c.pid, REAL_TOOL_PATH, &actions, nullptr, argv.data(),
                        environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  // Only the child may hold the write end now. Otherwise read_until would never see the end of the
  // output when the child exits.
  close(pipe_fds[1]);
  c.out = pipe_fds[0];
  return c;
}

// Reads the child's output up to a line that matches PATTERN, or its end.
std::string read_until(const child &c, const std::regex &pattern) {
  // Returns everything read so far, which may go beyond the match, and a later call does not see
  // those bytes again. If the output ends first the text comes back without a match, so callers
  // must check it. There is no time limit: a child that stays silent keeps the test waiting.
  std::string text;
  char buf[256];
  while (!std::regex_search(text, pattern)) {
    const ssize_t n = read(c.out, buf, sizeof(buf));
    if (n <= 0)
      break;
    text.append(buf, n);
  }
  return text;
}

int wait_exit(const child &c) {
  int status = 0;
  // The pipe is closed only after the child has ended, since a child still writing to a closed
  // pipe would be killed by SIGPIPE.
  EXPECT_EQ(waitpid(c.pid, &status, 0), c.pid);
  close(c.out);
  // A death by signal is reported as shells do: SIGTERM, number 15, gives 143. It can thus not be
  // mistaken for one of the exit statuses 0 and 2 that the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Follows one server from its banner to its end. A library client sends the requests here, so the
// server is also tried with HTTP code other than the tests' own raw client.
TEST(ServeProcess, AnswersOverHttpRefusesABusyPortAndStopsOnSigint) {
  child server = start({"serve", "--port", "0"});
  const std::string banner = read_until(
      server,
      std::regex("http://127\\.0\\.0\\.1:([0-9]+)/ \\(Ctrl-C stops\\)"));
  std::smatch m;
  // The text may hold more than the banner's line, so the port is searched for again with a
  // shorter pattern.
  ASSERT_TRUE(std::regex_search(banner, m, std::regex(":([0-9]+)/"))) << banner;
  const int port = std::stoi(m[1]);

  httplib::Client client("127.0.0.1", port);
  auto show = client.Get("/api/show?value=0.1&format=double");
  // The result is false when no reply came at all, and must be checked before it is used as a
  // pointer.
  ASSERT_TRUE(show);
  EXPECT_EQ(show->status, 200);
  EXPECT_EQ(json::parse(show->body)["values"][0]["rows"][0]["image"],
            "3fb999999999999a");
  // The smallest subnormal double, negative: a value with a leading minus also arrives whole
  // through a JSON body.
  auto posted = client.Post("/api/show", R"({"value": "-0x1p-1074"})",
                            "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 200);
  // The limit of the body is the HTTP layer's: its refusal is JSON too.
  auto big = client.Post("/api/show",
                         std::string(real_tool::max_request_body + 1, '1'),
                         "application/json");
  // The body is one byte over the limit and holds no JSON object. The 413 shows that its size is
  // judged before its content.
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  EXPECT_NE(json::parse(big->body)["error"]["message"].get<std::string>().find(
                "64 KiB"),
            std::string::npos);
  auto long_uri =
      client.Get(("/api/show?value=" + std::string(10000, '1')).c_str());
  ASSERT_TRUE(long_uri);
  // The target alone holds over 10000 characters, so the request is refused while its first line
  // is read.
  EXPECT_EQ(long_uri->status, 414);
  EXPECT_TRUE(json::parse(long_uri->body).contains("error"));

  child second = start({"serve", "--port", std::to_string(port)});
  // Matches either outcome. If the second server did start, waiting for the error alone would
  // block for ever.
  const std::string refused =
      read_until(second, std::regex("cannot listen.*\\n|Ctrl-C stops"));
  if (refused.find("Ctrl-C stops") != std::string::npos)
    kill(second.pid, SIGINT);  // it shares the port: stop it to fail
  // Status 2 tells the failure to listen from a normal stop, which gives 0.
  EXPECT_EQ(wait_exit(second), 2);
  EXPECT_NE(refused.find("the port is in use"), std::string::npos) << refused;

  ASSERT_EQ(kill(server.pid, SIGINT), 0);
  // The last message has to be read before wait_exit, which closes the pipe.
  const std::string rest = read_until(server, std::regex("stopped\\n"));
  EXPECT_EQ(wait_exit(server), 0);
  EXPECT_NE(rest.find("real: stopped"), std::string::npos) << rest;
}

// A server started with ARGS after "serve --port 0", and its port.
struct running_server {
  child process;
  // Stays 0 when the server ended without a banner; each test asserts on it before it connects.
  int port = 0;

  explicit running_server(const std::vector<std::string> &args) {
    std::vector<std::string> all{"serve", "--port", "0"};
    all.insert(all.end(), args.begin(), args.end());
    process = start(all);
    // Blocks until the server has printed its address, by which time it can be connected to.
    const std::string banner =
        read_until(process, std::regex("http://127\\.0\\.0\\.1:([0-9]+)/ "));
    std::smatch m;
    if (std::regex_search(banner, m, std::regex(":([0-9]+)/")))
      port = std::stoi(m[1]);
  }
  ~running_server() {
    // Runs also when an ASSERT leaves the test early, so no server outlives its test. wait_exit
    // then blocks until the process is gone.
    kill(process.pid, SIGTERM);
    wait_exit(process);
  }
};

// Sends BYTES on a new connection and reads one response.
serve_client::response round_trip(int port, const std::string &bytes,
                                  bool head_only = false) {
  serve_client::response r;
  const int fd = serve_client::connect_to(port);
  std::string buffer;
  // A failure to connect, to send or to read a whole reply within 10 s gives the status -1, which
  // no expected status equals. Callers need only compare the status.
  if (fd < 0 || !serve_client::send_all(fd, bytes) ||
      !serve_client::read_response(fd, &r, 10000, &buffer, head_only))
    r.status = -1;
  if (fd >= 0)
    close(fd);
  return r;
}

std::string error_message(const serve_client::response &r) {
  // A body that is not an error document makes this throw, which fails the test.
  return json::parse(r.body)["error"]["message"].get<std::string>();
}

double milliseconds_since(std::chrono::steady_clock::time_point t) {
  // Measured with the steady clock, which changes of the system time do not move.
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now() - t)
      .count();
}

TEST(ServeProcess, AnswersPipelinedRequestsInOrderAndRefusesBadFraming) {
  running_server server({});
  ASSERT_GT(server.port, 0);
  const int port = server.port;

  // Three requests in one write, one of them a POST: three replies, in
  // order, on the same connection, each written in one piece.
  const int fd = serve_client::connect_to(port);
  ASSERT_GE(fd, 0);
  // One call sends all three, so the later requests can reach the server before the first is
  // answered.
  ASSERT_TRUE(serve_client::send_all(
      fd, serve_client::get(port, "/api/show?value=1&format=half") +
              serve_client::post(port, "/api/eval",
                                 R"j({"expr": "-abs(2)", "format": "half"})j") +
              serve_client::get(port, "/api/decode?format=half&image=3c00")));
  // Holds what was read past a reply. All replies on this connection must go through the same
  // buffer, or the start of the next one would be lost.
  std::string buffer;
  // 1 is 3c00 as a half and -abs(2) is c000. The middle image differs from its neighbours, which
  // shows that the replies keep the order of the requests.
  const char *images[] = {"3c00", "c000", "3c00"};
  for (const char *image : images) {
    serve_client::response r;
    ASSERT_TRUE(serve_client::read_response(fd, &r, 10000, &buffer)) << image;
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_NE(r.body.find("\"image\": \"" + std::string(image) + "\""),
              std::string::npos)
        << r.body;
  }
  // Keep-alive replies follow each other without waiting for
  // acknowledgements: twenty in a row take nowhere near 20 x 40 ms.
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; i++) {
    serve_client::response r;
    ASSERT_TRUE(
        serve_client::send_all(fd, serve_client::get(port, "/style.css")));
    ASSERT_TRUE(serve_client::read_response(fd, &r, 10000, &buffer));
    EXPECT_EQ(r.status, 200);
  }
  // Twenty waits of 40 ms would come to 800 ms; the limit is half of that.
  EXPECT_LT(milliseconds_since(t0), 400);
  close(fd);

  // Framing that cannot be trusted closes the connection after its 400.
  const int bad = serve_client::connect_to(port);
  // Two different lengths leave open where the body ends, and so where the GET behind it begins.
  // The server must answer the 400 and close instead of choosing one.
  ASSERT_TRUE(serve_client::send_all(
      bad,
      "POST /api/show HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
          "\r\nContent-Type: application/json\r\nContent-Length: "
          "2\r\nContent-Length: 16\r\n\r\n{}" +
          serve_client::get(port, "/")));
  serve_client::response r;
  // A new connection starts with an empty buffer.
  buffer.clear();
  ASSERT_TRUE(serve_client::read_response(bad, &r, 10000, &buffer));
  EXPECT_EQ(r.status, 400);
  // The reply announces the close, and the next line checks that it happens.
  EXPECT_EQ(r.headers["connection"], "close");
  EXPECT_TRUE(serve_client::closed_within(bad, 3000));
  close(bad);

  // The checks before routing, over the wire.
  EXPECT_EQ(
      round_trip(port, "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n").status,
      421);
  EXPECT_EQ(round_trip(port, "GET / HTTP/1.1\r\n\r\n").status, 400);
  EXPECT_EQ(
      round_trip(port, serve_client::get(port, "/api/show?value=1",
                                         "Origin: http://evil.example\r\n"))
          .status,
      403);
  EXPECT_EQ(round_trip(port, "POST /api/show HTTP/1.1\r\nHost: 127.0.0.1:" +
                                 std::to_string(port) +
                                 "\r\nContent-Type: text/plain\r\n"
                                 "Content-Length: 13\r\n\r\n{\"value\": \"1\"}")
                .status,
            415);
  // HEAD answers as GET without the body; OPTIONS names the methods.
  serve_client::response head = round_trip(
      port,
      "HEAD /app.js HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
          "\r\n\r\n",
      true);
  EXPECT_EQ(head.status, 200);
  // The length is that of the body a GET would bring, though none follows. round_trip was told so,
  // or it would wait for those bytes until its time ran out.
  EXPECT_EQ(head.headers["content-length"],
            std::to_string(answer_request("GET", "/app.js", {}).body.size()));
  serve_client::response options =
      round_trip(port, "OPTIONS /api/show HTTP/1.1\r\nHost: 127.0.0.1:" +
                           std::to_string(port) + "\r\n\r\n");
  EXPECT_EQ(options.status, 405);
  EXPECT_EQ(options.headers["allow"], "GET, HEAD, POST");
}

// Two dozen connections send a byte per round while ordinary requests are timed between the
// rounds. The test then collects the refusal from each slow one.
TEST(ServeProcess, ATricklingClientHoldsNothing) {
  // Half a second to read a request; the loop below goes on for 1.5 s, so every slow connection
  // passes its limit while the loop still runs.
  running_server server({"--read-timeout", "0.5"});
  ASSERT_GT(server.port, 0);
  const int port = server.port;
  // Connections that send a byte at a time, more of them than workers.
  std::vector<int> slow;
  for (int i = 0; i < 24; i++) {
    // The slow connections come from an address of their own, so a bound on the connections of one
    // client does not touch the timed requests.
    slow.push_back(serve_client::connect_to(port, "127.0.0.2"));
    ASSERT_GE(slow.back(), 0);
  }
  const std::string request = serve_client::get(port, "/api/show?value=1");
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<bool> refused(slow.size(), false);
  std::string buffer;
  // One byte a round and at least 100 ms per round make about 15 bytes at most, far from a whole
  // request.
  for (size_t byte = 0; milliseconds_since(t0) < 1500; byte++) {
    for (size_t i = 0; i < slow.size(); i++) {
      // Once the server has answered, a byte more would be reset and could
      // take the answer with it: the client stops sending.
      pollfd answered{slow[i], POLLIN, 0};
      // Once set it stays set, so a connection with an answer waiting is never written to again.
      refused[i] = refused[i] || poll(&answered, 1, 0) == 1;
      // Leaves out the four bytes of the blank line: the request can never become complete.
      if (!refused[i] && byte < request.size() - 4)
        refused[i] = !serve_client::send_all(slow[i], request.substr(byte, 1));
    }
    // Meanwhile other requests are answered at once.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(
        round_trip(port, serve_client::get(port, "/api/show?value=2")).status,
        200);
    // Half the read timeout, so the answer cannot have waited for a slow connection to run out of
    // time.
    EXPECT_LT(milliseconds_since(asked), 250);
    usleep(100 * 1000);
  }
  // Each trickling request was refused with 408 once its time was up,
  // though it was still sending, and its connection closed.
  for (int fd : slow) {
    serve_client::response r;
    // Each connection has its own stream of bytes, so nothing may be carried over from the one
    // before.
    buffer.clear();
    ASSERT_TRUE(serve_client::read_response(fd, &r, 1000, &buffer));
    EXPECT_EQ(r.status, 408);
    EXPECT_TRUE(serve_client::closed_within(fd, 2000));
    close(fd);
  }
}

// Runs one request into the time limit and, on a second server, one into the memory limit. Both
// must end as 503 with a message that names the cause.
TEST(ServeProcess, StopsARequestOverItsBudgetOrWhoseClientLeft) {
  // With this much memory allowed, the time limit is the one that ends the request. Several
  // workers let the cheap request run beside it.
  running_server server(
      {"--time-limit", "0.5", "--workers", "3", "--memory-limit", "1000"});
  ASSERT_GT(server.port, 0);
  const int port = server.port;
  const std::string expensive = serve_client::get(
      port, "/api/eval?expr=sin(0x1p33000000)&format=real_internal");

  // Over its time: a 503 error document after about the budget.
  const auto t0 = std::chrono::steady_clock::now();
  const int fd = serve_client::connect_to(port);
  ASSERT_TRUE(serve_client::send_all(fd, expensive));
  // Meanwhile a cheap request does not wait for it.
  usleep(50 * 1000);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(
      round_trip(port, serve_client::get(port, "/api/show?value=1")).status,
      200);
  // Half of the expensive request's budget: an answer this quick cannot have waited for that
  // request to be stopped.
  EXPECT_LT(milliseconds_since(asked), 250);
  serve_client::response r;
  std::string buffer;
  ASSERT_TRUE(serve_client::read_response(fd, &r, 10000, &buffer));
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(schema_mismatch(r.body), "");
  // The message states the limit as it was given on the command line, so the user learns which
  // bound was met.
  EXPECT_NE(error_message(r).find("time than its budget of 0.5 s"),
            std::string::npos)
      << r.body;
  // The refusal still names the command that was stopped.
  EXPECT_EQ(json::parse(r.body)["command"], "eval");
  // Counted from before the connection was opened; four times the budget leaves room for a slow
  // machine.
  EXPECT_LT(milliseconds_since(t0), 2000);
  // The connection stays usable.
  ASSERT_TRUE(serve_client::send_all(fd, serve_client::get(port, "/")));
  // The same buffer goes on, as this is still the same connection: stopping a request must not
  // cost the client its connection.
  ASSERT_TRUE(serve_client::read_response(fd, &r, 10000, &buffer));
  EXPECT_EQ(r.status, 200);
  close(fd);

  // Over its memory: a sum whose steps keep more than the budget.
  running_server small({"--memory-limit", "16"});
  std::string sum = "1";
  // Makes 32001 characters, about half of what a body may hold, so the refusal cannot be for the
  // size of the request.
  for (int i = 0; i < 16000; i++)
    sum += "+1";
  const serve_client::response big =
      round_trip(small.port,
                 serve_client::post(small.port, "/api/eval",
                                    R"({"format": "real_internal", "expr": ")" +
                                        sum + R"("})"));
  EXPECT_EQ(big.status, 503);
  EXPECT_NE(error_message(big).find("memory"), std::string::npos) << big.body;
}

TEST(ServeProcess, AClientThatLeavesStopsItsRequest) {
  // One worker with a long budget: while it computed for a client gone,
  // the next request would wait for it.
  running_server server({"--time-limit", "30", "--workers", "1"});
  ASSERT_GT(server.port, 0);
  const int port = server.port;
  const int fd = serve_client::connect_to(port);
  ASSERT_TRUE(serve_client::send_all(
      fd, serve_client::get(
              port, "/api/eval?expr=sin(0x1p33000000)&format=real_internal")));
  // Gives the server time to read the request and start on it before the client leaves; closing at
  // once could test less.
  usleep(200 * 1000);
  close(fd);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(
      round_trip(port, serve_client::get(port, "/api/show?value=1")).status,
      200);
  // Far below the limit of 30 s. With a single worker, so quick an answer means that the abandoned
  // request was stopped and not run to its budget.
  EXPECT_LT(milliseconds_since(asked), 1500);
}

// Fills the allowance of one address with three open connections, then tries a fourth from the
// same address and one from another. Different loopback sources stand for different clients.
TEST(ServeProcess, BoundsTheConnectionsOfOneClient) {
  running_server server({"--max-client-connections", "3"});
  ASSERT_GT(server.port, 0);
  const int port = server.port;
  std::vector<int> held;
  for (int i = 0; i < 3; i++)
    held.push_back(serve_client::connect_to(port, "127.0.0.3"));
  // The held ones are served; one more from the same address is refused,
  // and one from another address is not.
  serve_client::response r;
  std::string buffer;
  // A request on a held connection shows that reaching the limit does not disturb the connections
  // within it.
  ASSERT_TRUE(serve_client::send_all(held[0], serve_client::get(port, "/")));
  ASSERT_TRUE(serve_client::read_response(held[0], &r, 10000, &buffer));
  EXPECT_EQ(r.status, 200);
  const int extra = serve_client::connect_to(port, "127.0.0.3");
  buffer.clear();
  // Nothing is sent on this connection: the refusal has to come on connecting, before any request.
  ASSERT_TRUE(serve_client::read_response(extra, &r, 10000, &buffer));
  EXPECT_EQ(r.status, 503);
  EXPECT_NE(error_message(r).find("too many connections"), std::string::npos);
  close(extra);
  const int other = serve_client::connect_to(port, "127.0.0.4");
  ASSERT_TRUE(serve_client::send_all(other, serve_client::get(port, "/")));
  // The buffer is reused for another connection and must not keep bytes of the refused one.
  buffer.clear();
  ASSERT_TRUE(serve_client::read_response(other, &r, 10000, &buffer));
  EXPECT_EQ(r.status, 200);
  close(other);
  for (int fd : held)
    close(fd);
}

TEST(ServeProcess, WarnsBeforeListeningBeyondLoopback) {
  // An address of no interface here: the warning, then the bind error.
  child server = start({"serve", "--host", "192.0.2.1", "--port", "0"});
  // Waits for the bind error, the later of the two messages. The text returned holds all the
  // output before it, so the warning can be looked for in it as well.
  const std::string text = read_until(server, std::regex("cannot listen.*\\n"));
  // The same status as for a busy port: whatever keeps the server from listening ends it with 2.
  EXPECT_EQ(wait_exit(server), 2);
  EXPECT_NE(text.find("warning"), std::string::npos) << text;
  EXPECT_NE(text.find("cannot listen on 192.0.2.1"), std::string::npos) << text;
}

}  // namespace
