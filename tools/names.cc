#include "tools/names.h"

#include <cctype>

namespace real_tool {

namespace {

struct format_alias {
  const char *alias;
  const real_format *fmt;
};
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
};

std::string lowercase(std::string s) {
  for (char &c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

result<const real_format *> find_format(const std::string &name) {
  const std::string key = lowercase(name);
  if (const real_format *fmt = real_format_by_name(key.c_str()))
    return result<const real_format *>::success(fmt);
  for (const format_alias &a : format_alias_table)
    if (key == a.alias)
      return result<const real_format *>::success(a.fmt);
  return result<const real_format *>::failure("unknown format '" + name +
                                              "'; 'real formats' lists them");
}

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
    for (size_t i = 0; i <= list.size(); i++) {
      const char c = i < list.size() ? list[i] : ',';
      if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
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
  if (out.empty() && !lists.empty())
    return result<std::vector<const real_format *>>::failure(
        "--format names no format; 'real formats' lists them");
  return result<std::vector<const real_format *>>::success(out);
}

namespace {

const struct {
  const char *name;
  real::rounding rounding;
} rounding_names[] = {{"even", real::rounding::ties_to_even},
                      {"away", real::rounding::ties_to_away},
                      {"zero", real::rounding::toward_zero},
                      {"up", real::rounding::upward},
                      {"down", real::rounding::downward}};

}  // namespace

bool rounding_by_name(const std::string &name, real::rounding *out) {
  for (const auto &r : rounding_names)
    if (name == r.name) {
      *out = r.rounding;
      return true;
    }
  return false;
}

const char *rounding_name(real::rounding r) {
  for (const auto &n : rounding_names)
    if (n.rounding == r)
      return n.name;
  return "even";
}

const std::vector<std::string> &rounding_direction_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const auto &n : rounding_names)
      all.push_back(n.name);
    return all;
  }();
  return names;
}
}  // namespace real_tool
