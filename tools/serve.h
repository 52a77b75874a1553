// `real serve`: the float explorer, one page and a JSON API on a local HTTP
// server.  The API's documents are the tool's own --json documents.
#ifndef REAL_TOOLS_SERVE_H
#define REAL_TOOLS_SERVE_H

#include <map>
#include <string>
#include <vector>

#include "tools/real-commands.h"

namespace real_tool {

// Largest request body the server reads; a larger one is answered 413.
constexpr size_t max_request_body = 64 * 1024;

struct serve_options {
  std::string host = "127.0.0.1";
  int port = 8025;  // 0: any free port
  bool open = false;
  // Host names (NAME or NAME:PORT) the server answers for besides its
  // address, localhost, 127.0.0.1 and [::1].
  std::vector<std::string> allowed_hosts;
  // The work budget of one API request: its time from the moment a worker
  // takes it, and the resident memory of that worker.
  double time_limit = 2.0;  // seconds
  int memory_limit = 0;     // MiB; 0: the build's default
  // Processes that run requests (0: as many as processors, at least 8).
  int workers = 0;
  // Longest time one request may take to arrive, from its first byte to
  // the end of its body, and an idle keep-alive connection may stay open.
  double read_timeout = 5.0;
  double idle_timeout = 5.0;
  // Most connections open at once from one client address.
  int max_client_connections = 32;
};

// An answer to one request, before HTTP framing.
struct http_reply {
  int status = 200;
  std::string content_type;
  std::string body;
  // For a 405: the methods the path takes, for the Allow header.
  std::string allow = {};
};

// The tool's error document as a reply with STATUS, for errors the server
// finds itself; COMMAND names the command of the request, if any.
http_reply error_reply(int status, const std::string &message,
                       const char *command = nullptr);

// The parameters of a request: its query for GET, its JSON object body for
// POST (string, number and boolean members).
using request_params = std::map<std::string, std::string>;

// What a request asks for once routed: a reply the server has at once (a
// page, a refusal), or a command of the tool to run for it.
struct routed_request {
  http_reply reply;               // when ARGS is empty
  std::vector<std::string> args;  // the command line, "show" first
  const char *command = nullptr;  // the command's name
  // The command's document depends only on ARGS, so that it can be kept.
  bool constant = false;
};

// Routes METHOD (GET, HEAD, POST) on PATH (without its query) with PARAMS.
// "/" and the page's assets come from the copies embedded in the binary;
// paths under /api/ become the tool's commands; anything else, and any bad
// parameter, gets a 4xx reply that is the tool's error document (a 405
// names the methods the path takes in ALLOW).  HEAD answers as GET does
// (the HTTP layer sends no body).
routed_request route_request(const std::string &method, const std::string &path,
                             const request_params &params);

// The reply to a request that ran COMMAND: the document BODY with the HTTP
// status of its EXIT_STATUS (200, 400 for bad input, 500 otherwise).
http_reply command_reply(int exit_status, std::string body);

// The command's outcome as the JSON text of its document.
std::string document_text(const command_outcome &out);

// Answers METHOD on PATH with PARAMS in this process (route_request, then
// the command): what the server's workers answer, for tests and fuzzers.
// Safe to call from several threads: the commands run one at a time here,
// as they keep process-wide options for the length of a call.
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

// Serves until SIGINT or SIGTERM: one thread reads and writes every
// connection, and worker processes run the commands, each its own process
// with its own library state, so that requests share no lock; a request
// over its budget, or whose client went away, has its worker stopped.
// Returns the process's exit status (0 after
// a clean stop, 2 when the address cannot be bound).  Prints the page's URL
// on standard output once it listens.
int serve(const serve_options &opts);

}  // namespace real_tool

#endif
