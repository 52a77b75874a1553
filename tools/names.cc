/*
 * Translates the names a user types into formats, rounding directions, saturation modes and random
 * bits, and gives names back for messages and lists. A format is looked up in the catalogue first
 * and then among the aliases; when both fail, the error suggests the names nearest by edit
 * distance. The rounding and saturation tables serve lookups in both directions, so one new entry
 * extends both. Lookups that return bool write their output only on success.
 */
#include "tools/names.h"

#include <algorithm>
#include <cctype>

namespace real_tool {

namespace {

struct format_alias {
  const char *alias;
  const real_format *fmt;
};
// Aliases must be written in lower case, because find_format compares them with a lowercased key.
// One that equals a catalogue name would never be reached, as the catalogue is asked first.
const format_alias format_alias_table[] = {
    {"half", &ieee_half_format},
    {"fp16", &ieee_half_format},
    {"binary16", &ieee_half_format},
    {"float", &ieee_single_format},
    {"single", &ieee_single_format},
    {"binary32", &ieee_single_format},
    {"double", &ieee_double_format},
    {"binary64", &ieee_double_format},
    {"quad", &ieee_quad_format},
    {"binary128", &ieee_quad_format},
    {"x87", &ieee_extended_intel_128_format},
    {"decimal32", &decimal_single_format},
    {"decimal64", &decimal_double_format},
    {"decimal128", &decimal_quad_format},
    {"fp32", &ieee_single_format},
    {"fp64", &ieee_double_format},
    {"fp128", &ieee_quad_format},
    // The names ML frameworks and the OCP microscaling formats use; E4M3
    // there is the variant without infinities.
    {"bf16", &bfloat16_format},
    {"e5m2", &float8_e5m2_format},
    {"fp8_e5m2", &float8_e5m2_format},
    {"e4m3", &float8_e4m3fn_format},
    {"fp8_e4m3", &float8_e4m3fn_format},
    {"e3m2", &float6_e3m2fn_format},
    {"fp6_e3m2", &float6_e3m2fn_format},
    {"e2m3", &float6_e2m3fn_format},
    {"fp6_e2m3", &float6_e2m3fn_format},
    {"e2m1", &float4_e2m1fn_format},
    {"fp4", &float4_e2m1fn_format},
    {"fp4_e2m1", &float4_e2m1fn_format},
    {"mxfp4", &float4_e2m1fn_format},
    {"e8m0", &float8_e8m0fnu_format},
    {"fp8_e8m0", &float8_e8m0fnu_format},
};

std::string lowercase(std::string s) {
  for (char &c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Catalogue names come before aliases, and did_you_mean keeps this order among equally near names.
std::vector<std::string> format_and_alias_names() {
  std::vector<std::string> out;
  for (int i = 0; i < real_format_catalogue_size; i++)
    out.push_back(real_format_catalogue[i]->name);
  for (const format_alias &a : format_alias_table)
    out.push_back(a.alias);
  return out;
}

namespace {

// The edit distance between A and B: insertions, deletions, substitutions
// and swaps of two neighbouring characters.
size_t edit_distance(const std::string &a, const std::string &b) {
  // d[i][j] is the distance between the first i characters of A and the first j of B. Row and
  // column 0 stand for the empty prefix, reached by insertions or deletions alone.
  std::vector<std::vector<size_t>> d(a.size() + 1,
                                     std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); i++)
    d[i][0] = i;
  for (size_t j = 0; j <= b.size(); j++)
    d[0][j] = j;
  for (size_t i = 1; i <= a.size(); i++)
    for (size_t j = 1; j <= b.size(); j++) {
      // The three choices are a deletion, an insertion and a substitution; the last costs nothing
      // when the characters are equal.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                          d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      // A swap counts as one edit: haf and its last letters in hafl against half match crosswise,
      // so the result is d[2][2] + 1 = 1 instead of 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

std::string did_you_mean(const std::string &name,
                         const std::vector<std::string> &candidates) {
  // Names this far or nearer: a third of the name's length, at least one.
  const size_t limit = std::max<size_t>(1, name.size() / 3);
  // Starts just past the limit, so the first candidate within the limit always becomes the best so
  // far.
  size_t best = limit + 1;
  std::vector<std::string> closest;
  for (const std::string &c : candidates) {
    const size_t d = edit_distance(name, c);
    // Equally near candidates are all kept, but a name that occurs twice among the candidates is
    // listed once.
    if (d > limit || d > best ||
        std::find(closest.begin(), closest.end(), c) != closest.end())
      continue;
    // A strictly nearer name makes the ones gathered so far obsolete. For flaot the limit is 5 / 3
    // = 1, and float is one swap away.
    if (d < best)
      closest.clear();
    best = d;
    closest.push_back(c);
  }
  if (closest.empty())
    return "";
  std::string out = " (did you mean ";
  // Shows three names at most, with "or" before the last one shown: 'a', 'b' or 'c'.
  for (size_t i = 0; i < closest.size() && i < 3; i++)
    out += (i == 0                                         ? "'"
            : i + 1 == std::min<size_t>(closest.size(), 3) ? "' or '"
                                                           : "', '") +
           closest[i];
  return out + "'?)";
}

result<const real_format *> find_format(const std::string &name) {
  // Matching ignores case, while the error message quotes the name as it was typed.
  const std::string key = lowercase(name);
  if (const real_format *fmt = real_format_by_name(key.c_str()))
    return result<const real_format *>::success(fmt);
  for (const format_alias &a : format_alias_table)
    if (key == a.alias)
      return result<const real_format *>::success(a.fmt);
  return result<const real_format *>::failure(
      "unknown format '" + name + "'" +
      did_you_mean(key, format_and_alias_names()) +
      "; 'real formats' lists them");
}

// Formats are compared by address, so FMT has to point to the same object that the table names.
std::vector<std::string> format_aliases(const real_format *fmt) {
  std::vector<std::string> out;
  for (const format_alias &a : format_alias_table)
    if (a.fmt == fmt)
      out.push_back(a.alias);
  return out;
}

result<std::vector<const real_format *>> find_formats(
    const std::vector<std::string> &lists) {
  std::vector<const real_format *> out;
  for (const std::string &list : lists) {
    std::string name;
    // Runs one step past the end, where a made-up comma closes the last name; otherwise
    // "half,double" would lose double.
    for (size_t i = 0; i <= list.size(); i++) {
      const char c = i < list.size() ? list[i] : ',';
      if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
        // Empty names between separators are skipped, so "half,, double" gives two formats. A
        // format named twice, even through an alias, appears twice in the result.
        if (!name.empty()) {
          auto fmt = find_format(name);
          if (!fmt.ok)
            return result<std::vector<const real_format *>>::failure(
                fmt.error.message);
          out.push_back(fmt.value);
        }
        name.clear();
      } else {
        name += c;
      }
    }
  }
  // No lists at all is a success with an empty result, which the caller has to handle; lists
  // holding nothing but separators are an error.
  if (out.empty() && !lists.empty())
    return result<std::vector<const real_format *>>::failure(
        "--format names no format; 'real formats' lists them");
  return result<std::vector<const real_format *>>::success(out);
}

namespace {

// These names are matched exactly, without the lowercasing that format names get.
const struct {
  const char *name;
  real::rounding rounding;
} rounding_names[] = {{"even", real::rounding::ties_to_even},
                      {"away", real::rounding::ties_to_away},
                      {"zero", real::rounding::toward_zero},
                      {"up", real::rounding::upward},
                      {"down", real::rounding::downward},
                      {"odd", real::rounding::to_odd},
                      {"stochastic-a", real::rounding::stochastic_a},
                      {"stochastic-b", real::rounding::stochastic_b},
                      {"stochastic-c", real::rounding::stochastic_c}};

const struct {
  const char *name;
  real::saturation saturation;
} saturation_names[] = {{"none", real::saturation::none},
                        {"finite", real::saturation::finite},
                        {"propagate", real::saturation::propagate}};

}  // namespace

bool rounding_by_name(const std::string &name, real::rounding *out) {
  for (const auto &r : rounding_names)
    if (name == r.name) {
      *out = r.rounding;
      return true;
    }
  return false;
}

// A direction that is not in the table is reported as "even".
const char *rounding_name(real::rounding r) {
  for (const auto &n : rounding_names)
    if (n.rounding == r)
      return n.name;
  return "even";
}

bool saturation_by_name(const std::string &name, real::saturation *out) {
  for (const auto &n : saturation_names)
    if (name == n.name) {
      *out = n.saturation;
      return true;
    }
  return false;
}

const char *saturation_name(real::saturation s) {
  for (const auto &n : saturation_names)
    if (n.saturation == s)
      return n.name;
  return "none";
}

// Reads "N:R", a count of random bits from 1 to 32 and their value. For example, 8:0x1f stores 8
// and 31.
bool random_bits_by_text(const std::string &text, real::projection *out) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
    return false;
  try {
    size_t used = 0;
    const unsigned long n = std::stoul(text.substr(0, colon), &used, 10);
    // USED must reach the colon, so trailing text as in 8x:3 is refused. The upper limit of 32
    // keeps the shift below defined and lets R fit in uint32_t.
    if (used != colon || n < 1 || n > 32)
      return false;
    const std::string r_text = text.substr(colon + 1);
    // Base 0 takes the base from the prefix: 0x1f is hexadecimal and 010 is octal, that is 8. The
    // count before the colon is always decimal.
    const unsigned long long r = std::stoull(r_text, &used, 0);
    // R must fit in N bits: with N 8 the largest value is 255.
    if (used != r_text.size() || r >= (1ull << n))
      return false;
    out->random_count = static_cast<unsigned>(n);
    out->random_bits = static_cast<uint32_t>(r);
    return true;
  } catch (const std::exception &) {
    // std::stoul and std::stoull throw when there are no digits or the value is out of range; both
    // count as bad text.
    return false;
  }
}

const std::vector<std::string> &rounding_direction_names() {
  // Built from the table on the first call and kept for the rest of the program, so the returned
  // reference stays valid.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const auto &n : rounding_names)
      all.push_back(n.name);
    return all;
  }();
  return names;
}
}  // namespace real_tool
