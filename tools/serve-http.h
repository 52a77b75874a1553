// The HTTP/1.1 framing of `real serve`: reading one request from the bytes a
// connection sent, the checks every request passes before it is answered
// (its Host, its Origin, the type of a POST body) and writing a reply.
// Pure functions of their arguments, so that tests and fuzzers reach them
// without a socket.
#ifndef REAL_TOOLS_SERVE_HTTP_H
#define REAL_TOOLS_SERVE_HTTP_H

#include <string>
#include <utility>
#include <vector>

#include "tools/serve.h"

namespace real_tool {

// Longest request target (path and query); a longer one is answered 414.
constexpr size_t max_request_target = 8 * 1024;
// Longest header section (request line and header lines); 431 beyond.
constexpr size_t max_request_head = 16 * 1024;
// Most header lines a request may have; 431 beyond.
constexpr size_t max_header_count = 100;

// One request as read from the connection.
struct http_request {
  std::string method;
  std::string path;       // percent-decoded
  std::string query;      // as sent, without the '?'
  int minor_version = 1;  // HTTP/1.MINOR
  // Header names lowercased, values without surrounding blanks, in order.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool keep_alive = true;
  bool expects_continue = false;  // "Expect: 100-continue"

  // The values of the header NAME (lowercase).
  std::vector<std::string> header_values(const std::string &name) const;
};

enum class parse_state {
  incomplete,  // more bytes are needed
  complete,    // REQUEST holds the request, CONSUMED its length
  head_read,   // the head is complete and well formed, its body is not
  failed,      // REFUSAL holds the error reply; the connection must close
};

struct parse_outcome {
  parse_state state = parse_state::incomplete;
  size_t consumed = 0;
  http_request request;
  http_reply refusal;
};

// Reads the first request of BYTES.  A request is refused when its framing
// is ill-formed (a bare CR or LF, a line that is not a header, two different
// Content-Length values, a Content-Length beside a Transfer-Encoding, no
// Host or more than one) or over a limit (a target over max_request_target,
// a head over max_request_head, a body over max_request_body): the refusal
// is a JSON error reply, and the stream cannot be read further.
parse_outcome parse_http_request(const std::string &bytes);

// The names a request's Host header may give, each with its port ("host:port"
// in lowercase, IPv6 addresses in brackets).
struct host_policy {
  std::vector<std::string> hosts;
};

// The Host values of a server listening on BIND_HOST (an address or name as
// given to --host) and PORT: the bound address, localhost, 127.0.0.1 and
// [::1], then EXTRA (names the operator allows, with or without a port),
// each with the port (and also without it when PORT is 80).
host_policy make_host_policy(const std::string &bind_host, int port,
                             const std::vector<std::string> &extra);

// The refusal of REQUEST by the checks that come before routing, or a reply
// with status 0 when it passes them: a Host not in POLICY (421), an Origin
// other than the server's own, http:// and an allowed Host (403), a POST
// whose body is not declared application/json (415).
http_reply check_request(const http_request &request,
                         const host_policy &policy);

// The parameters of QUERY (a=b&c=d, '+' and %XX decoded).  False, with
// ERROR set, for a malformed escape or a parameter given twice.
bool read_query_params(const std::string &query, request_params *params,
                       std::string *error);

// REPLY framed as an HTTP/1.1 response: status line, Content-Type,
// Content-Length, Allow when the reply names methods, nosniff and no-store,
// Connection: close unless KEEP_ALIVE, and the body unless HEAD_ONLY.  One
// buffer, so that it goes out in one write.
std::string format_http_reply(const http_reply &reply, bool keep_alive,
                              bool head_only = false);

// The reason phrase of STATUS ("Not Found").
const char *http_reason(int status);

}  // namespace real_tool

#endif
