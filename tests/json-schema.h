// A validator for the part of JSON Schema (draft 2020-12) that
// docs/tool-schema.json uses: type, const, enum, pattern, properties,
// required, additionalProperties, items, oneOf and local $ref.
#ifndef REAL_TESTS_JSON_SCHEMA_H
#define REAL_TESTS_JSON_SCHEMA_H

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

namespace json_schema {

using json = nlohmann::json;

// Walks the schema and the value together by recursion. A mismatch is returned as text rather than
// thrown, and each level hands a nonempty string straight up, so the innermost path reaches the
// caller. Exceptions are kept for schemas that use something unsupported.
class validator {
 public:
  explicit validator(json root) : root_(std::move(root)) {}

  // Empty when VALUE matches the schema; otherwise the path of the first
  // mismatch and what is wrong there.
  std::string check(const json &value) const {
    return check(root_, value, "$");
  }

 private:
  // Returns a reference, either to SCHEMA itself or into root_, so nothing is copied. References
  // are followed only when a value reaches them, which lets a definition refer to itself through
  // properties or items: each such step goes deeper into the finite value.
  const json &resolve(const json &schema) const {
    if (!schema.contains("$ref"))
      return schema;
    const std::string ref = schema["$ref"];
    const std::string prefix = "#/$defs/";
    if (ref.compare(0, prefix.size(), prefix) != 0)
      throw std::runtime_error("unsupported $ref " + ref);
    // "#/$defs/step" looks up "step"; at() throws for a name that is not defined.
    return root_["$defs"].at(ref.substr(prefix.size()));
  }

  static bool has_type(const json &value, const std::string &type) {
    if (type == "object")
      return value.is_object();
    if (type == "array")
      return value.is_array();
    if (type == "string")
      return value.is_string();
    // True for signed and unsigned integers alike, which the library stores as separate kinds.
    if (type == "integer")
      return value.is_number_integer();
    if (type == "number")
      return value.is_number();
    if (type == "boolean")
      return value.is_boolean();
    if (type == "null")
      return value.is_null();
    // Thrown, not returned as a mismatch, so that oneOf cannot take a schema error for an
    // alternative that merely failed.
    throw std::runtime_error("unsupported type " + type);
  }

  std::string check(const json &schema_in, const json &value,
                    const std::string &path) const {
    const json &schema = resolve(schema_in);
    if (schema.contains("type")) {
      const json &t = schema["type"];
      bool ok = false;
      if (t.is_string())
        ok = has_type(value, t);
      else
        for (const auto &one : t)
          ok = ok || has_type(value, one);
      if (!ok)
        return path + ": " + value.dump() + " is not of type " + t.dump();
    }
    // The library compares numbers by value across kinds, so 1 equals 1.0 here and in enum.
    if (schema.contains("const") && value != schema["const"])
      return path + ": " + value.dump() + " is not " + schema["const"].dump();
    if (schema.contains("enum")) {
      bool found = false;
      for (const auto &e : schema["enum"])
        found = found || e == value;
      if (!found)
        return path + ": " + value.dump() + " is not one of " +
               schema["enum"].dump();
    }
    // The search is unanchored: "b" accepts "abc" unless the pattern has ^ and $. Values other
    // than strings skip the test.
    if (schema.contains("pattern") && value.is_string() &&
        !std::regex_search(value.get<std::string>(),
                           std::regex(schema["pattern"].get<std::string>())))
      return path + ": " + value.dump() + " does not match " +
             schema["pattern"].dump();
    if (schema.contains("oneOf")) {
      // Every alternative is tried even after a match, since a second match is also an error. The
      // first failure's reason is kept for the case where none matches.
      int matches = 0;
      std::string first;
      for (const auto &option : schema["oneOf"]) {
        const std::string why = check(option, value, path);
        if (why.empty())
          matches++;
        else if (first.empty())
          first = why;
      }
      if (matches != 1)
        return matches == 0 ? path + ": matches no alternative (" + first + ")"
                            : path + ": matches several alternatives";
    }
    if (value.is_object()) {
      // Tested before the members, so a missing key is reported ahead of a bad member.
      if (schema.contains("required"))
        for (const auto &key : schema["required"])
          if (!value.contains(key.get<std::string>()))
            return path + ": missing key " + key.dump();
      // Members come in sorted key order, which decides the mismatch reported first. Key "a" at
      // the root gives the path "$.a".
      for (const auto &item : value.items()) {
        const std::string where = path + "." + item.key();
        if (schema.contains("properties") &&
            schema["properties"].contains(item.key())) {
          const std::string why =
              check(schema["properties"][item.key()], item.value(), where);
          if (!why.empty())
            return why;
        } else if (schema.contains("additionalProperties")) {
          // Reached only by keys that properties does not list. False rejects the key, a schema
          // object checks its value, and true accepts it.
          const json &extra = schema["additionalProperties"];
          if (extra.is_boolean() && !extra.get<bool>())
            return where + ": key not in the schema";
          if (extra.is_object()) {
            const std::string why = check(extra, item.value(), where);
            if (!why.empty())
              return why;
          }
        }
      }
    }
    // An empty array passes; the second element of "$.a" is reported as "$.a[1]".
    if (value.is_array() && schema.contains("items"))
      for (size_t i = 0; i < value.size(); i++) {
        const std::string why = check(schema["items"], value[i],
                                      path + "[" + std::to_string(i) + "]");
        if (!why.empty())
          return why;
      }
    return "";
  }

  json root_;
};

#ifdef REAL_TOOL_SCHEMA_PATH
// The validator of the tool's documents (docs/tool-schema.json), read once.
inline const validator &tool_schema() {
  // Initialization of a local static is thread-safe. If the parse throws, for instance on an
  // unreadable file, v stays uninitialized and the next call tries again.
  static const validator v = [] {
    std::ifstream in(REAL_TOOL_SCHEMA_PATH);
    return validator(json::parse(in));
  }();
  return v;
}
#endif

}  // namespace json_schema

#endif
