// The outcome of a piece of the tool's work that may fail on bad input.
#ifndef REAL_TOOLS_RESULT_H
#define REAL_TOOLS_RESULT_H

#include <string>
#include <utility>

namespace real_tool {

// An error in the user's input; the message names what is wrong and where.
struct input_error {
  std::string message;
};

// The result of an operation that may fail on bad input.
template <typename T>
struct result {
  bool ok = false;
  T value{};
  input_error error;

  static result success(T v) {
    result r;
    r.ok = true;
    r.value = std::move(v);
    return r;
  }
  static result failure(std::string message) {
    result r;
    r.error.message = std::move(message);
    return r;
  }
};

}  // namespace real_tool

#endif
