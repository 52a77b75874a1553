// The decimal module against the encoding cases of the General Decimal
// Arithmetic test suite (dsEncode, ddEncode and dqEncode, as Debian's Python
// test suite ships them): every case that reads text, in the DPD encoding of
// decimal32, decimal64 and decimal128.  Special values are read as the
// decimal arithmetic's to-number conversion reads them: NaN, sNaN, decimal
// payloads, Inf and Infinity, in any case and with a sign.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"

namespace {

struct encoding_case {
  std::string id, text, image, conditions;
};

std::string lower(std::string s) {
  for (char &c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string unquoted(const std::string &s) {
  if (s.size() >= 2 && (s[0] == '\'' || s[0] == '"') && s.back() == s[0])
    return s.substr(1, s.size() - 2);
  return s;
}

// The cases "ID apply TEXT -> #IMAGE [conditions]" of FILE; the reverse
// ones (an image read as text) are the printer's business, not checked here.
std::vector<encoding_case> text_to_image_cases(const std::string &file) {
  std::vector<encoding_case> cases;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t comment = line.find("--");
    if (comment != std::string::npos)
      line.erase(comment);
    std::istringstream words(line);
    encoding_case c;
    std::string op, arrow;
    if (!(words >> c.id >> op >> c.text >> arrow >> c.image) ||
        lower(op) != "apply" || arrow != "->")
      continue;
    c.text = unquoted(c.text);
    if (c.text[0] == '#' || c.image[0] != '#')
      continue;
    c.image = lower(c.image.substr(1));
    std::string w;
    while (words >> w)
      c.conditions += lower(w) + " ";
    cases.push_back(c);
  }
  return cases;
}

// The image of TEXT read for MODE, most significant word first, in the
// encoding the options select.
std::string image_of_text(const std::string &text, machine_mode mode,
                          int words) {
  real_value r;
  real_from_string3(&r, text.c_str(), mode);
  long buf[4] = {};
  real_to_target(buf, &r, mode);
  std::string s;
  char part[9];
  for (int i = words - 1; i >= 0; i--) {
    std::snprintf(part, sizeof part, "%08x", image_word(buf[i]));
    s += part;
  }
  return s;
}

class DecTestEncoding : public ::testing::Test {
 protected:
  void SetUp() override {
    global_options.x_flag_decimal_dpd = 1;
    set_word_order_option(false);
  }
  void TearDown() override { global_options.x_flag_decimal_dpd = 0; }
};

TEST_F(DecTestEncoding, TextReadsToTheExpectedImage) {
  const struct {
    const char *file;
    machine_mode mode;
    int words;
  } widths[] = {{"dsEncode.decTest", SDmode, 1},
                {"ddEncode.decTest", DDmode, 2},
                {"dqEncode.decTest", TDmode, 4}};
  for (const auto &w : widths) {
    const std::string file = std::string(REAL_DECTEST_DIR) + "/" + w.file;
    const std::vector<encoding_case> cases = text_to_image_cases(file);
    ASSERT_GT(cases.size(), 50u) << file;
    int specials = 0;
    for (const encoding_case &c : cases) {
      const std::string t = lower(c.text);
      specials += t.find("nan") != std::string::npos ||
                  t.find("inf") != std::string::npos;
      EXPECT_EQ(image_of_text(c.text, w.mode, w.words), c.image)
          << w.file << " " << c.id << ": " << c.text << " " << c.conditions;
    }
    EXPECT_GT(specials, 10) << file;
    std::printf("%s: %zu text cases, %d special values\n", w.file, cases.size(),
                specials);
  }
}

// The words in every case and with either sign, payloads with leading zeros
// and payloads too long for the width (BID images, built from the fields).
TEST(DecimalSpecialText, WordsSignsAndPayloads) {
  global_options.x_flag_decimal_dpd = 0;
  set_word_order_option(false);
  const std::string nines33(33, '9');
  const struct {
    std::string text;
    machine_mode mode;
    const char *image;
  } cases[] = {
      {"inf", SDmode, "78000000"},
      {"+INFINITY", SDmode, "78000000"},
      {"-iNfInItY", SDmode, "f8000000"},
      {"-Inf", DDmode, "f800000000000000"},
      {"nan", SDmode, "7c000000"},
      {"+NAN42", SDmode, "7c00002a"},
      {"-nan0000042", SDmode, "fc00002a"},
      {"NaN999999", SDmode, "7c0f423f"},
      {"NaN1000000", SDmode, "7c000000"},  // 7 digits: more than p - 1
      {"sNaN", SDmode, "7e000000"},
      {"-SNAN12", DDmode, "fe0000000000000c"},
      {"snan999999999999999", DDmode, "7e038d7ea4c67fff"},
      {"QNaN5", DDmode, "7c00000000000005"},
      {"NaN" + nines33, TDmode, "7c00314dc6448d9338c15b09ffffffff"},
      {"-sNaN1" + std::string(31, '0') + "5", TDmode,
       "fe0004ee2d6d415b85acef8100000005"},
      {"NaN" + nines33 + "9", TDmode, "7c000000000000000000000000000000"},
      // Words that are not special values read as zero, as numbers do.
      {"na", SDmode, "32800000"},
      {"-in", SDmode, "b2800000"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(image_of_text(c.text, c.mode,
                            c.mode == SDmode   ? 1
                            : c.mode == DDmode ? 2
                                               : 4),
              c.image)
        << c.text;
}

}  // namespace
