// The explorer's server on arbitrary requests: a path (one of the API's, a
// page's or any text) and a body read as the JSON object of a POST, or the
// raw bytes of a connection read as HTTP requests.  Every answer is 200 or
// a 4xx, API answers are documents of the schema (an error document for
// every refusal), a request read is never longer than its bytes, and
// nothing crashes.
#include <fstream>

#include "fuzz/fuzz-util.h"
#include "tests/json-schema.h"
#include "tools/serve-http.h"
#include "tools/serve.h"

namespace {

const json_schema::validator &schema() { return json_schema::tool_schema(); }

const char *const paths[] = {"/api/show",    "/api/decode", "/api/eval",
                             "/api/formats", "/",           "/app.js"};

void check_reply(const real_tool::http_reply &reply) {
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
}

// The bytes of a connection: each request read in turn is checked and
// answered as the server's loop does, up to the first refusal of framing.
void read_connection(std::string bytes) {
  const real_tool::host_policy hosts =
      real_tool::make_host_policy("127.0.0.1", 8025, {"explorer.lan"});
  for (int i = 0; i < 8 && !bytes.empty(); i++) {
    const real_tool::parse_outcome out = real_tool::parse_http_request(bytes);
    if (out.state == real_tool::parse_state::failed) {
      // A version other than 1.0 and 1.1 is the one refusal outside 4xx.
      if (out.refusal.status != 505)
        check_reply(out.refusal);
      return;
    }
    if (out.state != real_tool::parse_state::complete)
      return;
    fuzz::check(out.consumed > 0 && out.consumed <= bytes.size(),
                "a request is read from the bytes it came in");
    bytes.erase(0, out.consumed);
    const real_tool::http_request &request = out.request;
    const real_tool::http_reply refusal =
        real_tool::check_request(request, hosts);
    if (refusal.status != 0) {
      fuzz::check(refusal.status >= 400 && refusal.status < 500,
                  "a request from elsewhere is refused");
      continue;
    }
    real_tool::request_params params;
    std::string error;
    if (!real_tool::read_query_params(request.query, &params, &error) ||
        (request.method == "POST" && !request.body.empty() &&
         !real_tool::read_body_params(request.body, &params, &error))) {
      fuzz::check(!error.empty(), "a refused query or body has a message");
      continue;
    }
    check_reply(
        real_tool::answer_request(request.method, request.path, params));
  }
}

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

  if (choice >= 224 && choice < 240) {
    read_connection(rest);
    return 0;
  }
  real_tool::request_params params;
  std::string error;
  if (!rest.empty() && !real_tool::read_body_params(rest, &params, &error)) {
    fuzz::check(!error.empty(), "a refused body has a message");
    return 0;
  }
  check_reply(
      real_tool::answer_request(choice & 1 ? "GET" : "POST", path, params));
  return 0;
}
