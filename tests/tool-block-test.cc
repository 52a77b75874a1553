// `real block`: its document against the schema, the scale and elements it
// shows, and its errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/json-schema.h"
#include "tools/real-commands.h"

namespace {

using args = std::vector<std::string>;

real_tool::command_outcome run(const args &a) {
  return real_tool::run_command(a);
}

TEST(BlockCommand, DocumentsMatchTheSchema) {
  const args cases[] = {
      {"block", "--json", "--format", "mxfp8_e4m3", "1", "0.1", "-300", "1e-5",
       "470"},
      {"block", "--json", "--format", "MXFP4", "--rounding", "zero", "nan",
       "1"},
      {"block", "--json", "--format", "nvfp4", "--tensor-scale", "0.5", "3",
       "-1.25"},
      {"block", "--json", "--format", "mxint8", "--from", "single", "--",
       "-1.99", "2"},
      {"block", "--json", "--format", "mxfp6_e3m2", "--block-size", "2", "0",
       "-0"},
  };
  for (const args &a : cases) {
    const real_tool::command_outcome out = run(a);
    ASSERT_EQ(out.exit_status, 0) << out.text;
    EXPECT_EQ(
        json_schema::tool_schema().check(nlohmann::json::parse(out.doc.dump())),
        "")
        << a[3];
  }
}

TEST(BlockCommand, ShowsTheScaleAndEveryElement) {
  const real_tool::command_outcome out = run(
      {"block", "--json", "--format", "mxfp8_e4m3", "1", "0.1", "-300", "470"});
  const auto &doc = out.doc;
  EXPECT_EQ(doc["scale"]["image"], "7f");
  EXPECT_EQ(doc["scale"]["exponent"], 0);
  const char *images[] = {"38", "1d", "f9", "7e"};
  const char *values[] = {"1", "0.1015625", "-288", "448"};
  ASSERT_EQ(doc["elements"].size(), 4u);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(doc["elements"][i]["image"], images[i]);
    EXPECT_EQ(doc["elements"][i]["value"], values[i]);
  }
  EXPECT_EQ(doc["elements"][3]["error"], "-22");
  EXPECT_TRUE(doc["flags"]["overflow"].get<bool>());
  // The table shows the same.
  const real_tool::command_outcome text =
      run({"block", "--format", "mxfp8_e4m3", "1", "0.1", "-300", "470"});
  EXPECT_NE(text.text.find("scale float8_e8m0fnu 0x7f = 1 (2^0)"),
            std::string::npos)
      << text.text;
  EXPECT_NE(text.text.find("0x7e"), std::string::npos);
}

TEST(BlockCommand, BadInput) {
  const args cases[] = {
      {"block", "--format", "mxfp9", "1"},
      {"block", "--format", "mxfp4", "--block-size", "1", "1", "2"},
      {"block", "--format", "mxfp4", "--tensor-scale", "2", "1"},
      {"block", "--format", "mxfp4", "1.2.3"},
  };
  for (const args &a : cases) {
    const real_tool::command_outcome out = run(a);
    EXPECT_EQ(out.exit_status, real_tool::exit_bad_input) << a[2];
    EXPECT_EQ(out.doc["command"], "block");
  }
}

}  // namespace
