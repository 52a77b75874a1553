// The explorer's server on arbitrary requests: a path (one of the API's, a
// page's or any text) and a body read as the JSON object of a POST.  Every
// answer is 200 or a 4xx, API answers are documents of the schema (an error
// document for every refusal), and nothing crashes.
#include <fstream>

#include "fuzz/fuzz-util.h"
#include "tests/json-schema.h"
#include "tools/serve.h"

namespace {

const json_schema::validator &schema() { return json_schema::tool_schema(); }

const char *const paths[] = {"/api/show",    "/api/decode", "/api/eval",
                             "/api/formats", "/",           "/app.js"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::bytes in(data, size);
  const uint8_t choice = in.u8();
  std::string rest = in.rest();
  std::string path;
  if (choice < 240) {
    path = paths[choice % (sizeof(paths) / sizeof(paths[0]))];
  } else {
    // A path of its own: the text up to the first newline.
    const size_t end = rest.find('\n');
    path = "/" + rest.substr(0, end);
    rest = end == std::string::npos ? "" : rest.substr(end + 1);
  }

  real_tool::request_params params;
  std::string error;
  if (!rest.empty() && !real_tool::read_body_params(rest, &params, &error)) {
    fuzz::check(!error.empty(), "a refused body has a message");
    return 0;
  }
  const real_tool::http_reply reply =
      real_tool::answer_request(choice & 1 ? "GET" : "POST", path, params);
  fuzz::check(
      reply.status == 200 || (reply.status >= 400 && reply.status < 500),
      "every answer is a success or a refusal");
  if (reply.content_type == "application/json") {
    const std::string why = schema().check(nlohmann::json::parse(reply.body));
    if (!why.empty())
      std::fprintf(stderr, "%s\n%s\n", why.c_str(), reply.body.c_str());
    fuzz::check(why.empty(), "the answer is a document of the schema");
  } else {
    fuzz::check(reply.status == 200, "only pages are not JSON");
  }
  return 0;
}
