// `real serve`: the float explorer, one page and a JSON API on a local HTTP
// server.  The API's documents are the tool's own --json documents.
#ifndef REAL_TOOLS_SERVE_H
#define REAL_TOOLS_SERVE_H

#include <map>
#include <string>
#include <vector>

namespace real_tool {

// Largest request body the server reads; a larger one is answered 413.
constexpr size_t max_request_body = 64 * 1024;

struct serve_options {
  std::string host = "127.0.0.1";
  int port = 8025;  // 0: any free port
  bool open = false;
};

// An answer to one request, before HTTP framing.
struct http_reply {
  int status = 200;
  std::string content_type;
  std::string body;
  // For a 405: the methods the path takes, for the Allow header.
  std::string allow = {};
};

// The parameters of a request: its query for GET, its JSON object body for
// POST (string, number and boolean members).
using request_params = std::map<std::string, std::string>;

// Answers METHOD (GET, HEAD, POST) on PATH (without its query) with PARAMS. "/"
// and the page's assets come from the copies embedded in the binary; paths
// under /api/ answer with the tool's JSON documents; anything else, and any
// bad parameter, gets a 4xx reply whose body is {"error": MESSAGE}.  HEAD
// answers as GET does (the HTTP layer sends no body).  Safe to
// call from several threads: the library work is serialized.
http_reply answer_request(const std::string &method, const std::string &path,
                          const request_params &params);

// Reads a POST body into PARAMS: it must be a JSON object whose members are
// strings, numbers or booleans.  On failure returns false and sets ERROR.
bool read_body_params(const std::string &body, request_params *params,
                      std::string *error);

// True for the loopback names and addresses: localhost, 127.0.0.0/8, ::1.
bool is_loopback_host(const std::string &host);

// Runs `real serve [--port N] [--host H] [--open]`: ARGS are the arguments
// after the program name, "serve" first.  Returns the exit status: 0 after a
// clean stop, 2 for bad options or an address that cannot be bound.
int serve_command(const std::vector<std::string> &args);

// Serves until SIGINT or SIGTERM; returns the process's exit status (0 after
// a clean stop, 2 when the address cannot be bound).  Prints the page's URL
// on standard output once it listens.
int serve(const serve_options &opts);

}  // namespace real_tool

#endif
