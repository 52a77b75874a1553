// `real serve`: the HTTP layer, the API's routing and its request checks.
#include "tools/serve.h"

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "tools/explorer-assets.h"
#include "tools/real-commands.h"
#include "tools/real-tool.h"

extern char **environ;

namespace real_tool {
namespace {

// A request the API refuses: its status and the message of its JSON error.
struct refusal {
  int status;
  std::string message;
};

// Requests may carry any bytes, and messages quote them: bytes that are not
// UTF-8 become U+FFFD, as JSON text must be UTF-8.
http_reply json_reply(int status, const document &doc) {
  return {status, "application/json",
          doc.dump(2, ' ', false, document::error_handler_t::replace) + "\n"};
}

// The tool's error document, for errors the server finds itself.
http_reply error_reply(int status, const std::string &message,
                       const char *command = nullptr) {
  return json_reply(
      status,
      document{
          {"schema", document_schema},
          {"command", command ? document(command) : document()},
          {"error", {{"message", message}, {"exit_status", exit_bad_input}}}});
}

// How a request parameter becomes part of the command line.
enum class param_kind {
  option,      // --NAME=VALUE
  flag,        // --NAME when the value is "1" or "true"
  positional,  // VALUE after "--"
  words,       // the value's blank-separated tokens after "--"
};

struct param_rule {
  const char *param;
  const char *option;
  param_kind kind;
  // The values the parameter may take; empty: any.  The server checks them
  // itself, so that the message names the parameter rather than the
  // command-line option it becomes.
  std::vector<std::string> choices = {};
};

// One API path: the command it runs and the parameters it takes, in the
// order their arguments go.
struct api_command {
  const char *path;
  const char *command;
  std::vector<param_rule> rules;
  std::vector<const char *> required;
};

const param_rule digits_rule{"digits", "--digits", param_kind::option};
const param_rule word_order_rule{
    "word_order", "--word-order-option", param_kind::option, {"on", "off"}};
const param_rule encoding_rule{"decimal_encoding",
                               "--decimal-encoding",
                               param_kind::option,
                               {"bid", "dpd"}};
// The direction of reading values and of every operation; decoding an image
// and stepping to neighbours are exact, so only show and eval take it.
const param_rule rounding_rule{"rounding", "--rounding", param_kind::option,
                               rounding_direction_names()};

const api_command api_commands[] = {
    {"/api/formats", "formats", {word_order_rule, encoding_rule}, {}},
    {"/api/show",
     "show",
     {{"format", "--format", param_kind::option},
      digits_rule,
      word_order_rule,
      encoding_rule,
      rounding_rule,
      {"neighbours", "--neighbours", param_kind::flag},
      {"value", nullptr, param_kind::positional}},
     {"value"}},
    {"/api/decode",
     "decode",
     {digits_rule,
      word_order_rule,
      encoding_rule,
      {"format", nullptr, param_kind::positional},
      {"image", nullptr, param_kind::words}},
     {"format", "image"}},
    {"/api/eval",
     "eval",
     {{"format", "--format", param_kind::option},
      digits_rule,
      word_order_rule,
      encoding_rule,
      rounding_rule,
      {"expr", nullptr, param_kind::positional}},
     {"expr"}},
};

// "a, b or c".
std::string alternatives(const std::vector<std::string> &choices) {
  std::string text;
  for (size_t i = 0; i < choices.size(); i++)
    text += (i == 0                    ? ""
             : i + 1 == choices.size() ? " or "
                                       : ", ") +
            choices[i];
  return text;
}

// Refuses a value of RULE's parameter that is not one of its choices.
void check_choice(const param_rule &rule, const std::string &value) {
  if (rule.choices.empty())
    return;
  for (const std::string &choice : rule.choices)
    if (value == choice)
      return;
  throw refusal{400, "parameter '" + std::string(rule.param) + "' must be " +
                         alternatives(rule.choices) + ", not '" + value + "'"};
}

std::vector<std::string> blank_separated(const std::string &text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

// The tool's arguments for a request to COMMAND with PARAMS.
std::vector<std::string> command_arguments(const api_command &command,
                                           const request_params &params) {
  for (const auto &p : params) {
    bool known = false;
    for (const param_rule &rule : command.rules)
      known = known || p.first == rule.param;
    if (!known)
      throw refusal{400,
                    "unknown parameter '" + p.first + "' for " + command.path};
  }
  for (const char *name : command.required)
    if (!params.count(name))
      throw refusal{400, "missing parameter '" + std::string(name) + "'"};

  std::vector<std::string> options{command.command, "--json"}, positional;
  for (const param_rule &rule : command.rules) {
    auto it = params.find(rule.param);
    if (it == params.end())
      continue;
    const std::string &value = it->second;
    check_choice(rule, value);
    switch (rule.kind) {
      case param_kind::option:
        // One argument, so that a value that looks like an option (--help)
        // is still the option's value.
        options.push_back(std::string(rule.option) + "=" + value);
        break;
      case param_kind::flag:
        if (value == "1" || value == "true")
          options.push_back(rule.option);
        break;
      case param_kind::positional:
        positional.push_back(value);
        break;
      case param_kind::words:
        for (const std::string &word : blank_separated(value))
          positional.push_back(word);
        break;
    }
  }
  if (!positional.empty()) {
    options.push_back("--");
    options.insert(options.end(), positional.begin(), positional.end());
  }
  return options;
}

// run_command keeps process-wide options for the length of a call: one
// request at a time runs it.
std::mutex command_mutex;

// The formats document depends only on its arguments, and its widest
// format's extremes take most of a second to print: every page load asks
// for it, so each distinct request is answered once and kept (under
// command_mutex; the options admit four).
std::map<std::vector<std::string>, http_reply> formats_replies;

http_reply answer_api(const api_command &command,
                      const request_params &params) {
  std::vector<std::string> args;
  try {
    args = command_arguments(command, params);
  } catch (const refusal &r) {
    return error_reply(r.status, r.message, command.command);
  }
  std::lock_guard<std::mutex> lock(command_mutex);
  const bool constant = std::string(command.command) == "formats";
  if (constant) {
    const auto kept = formats_replies.find(args);
    if (kept != formats_replies.end())
      return kept->second;
  }
  const command_outcome out = run_command(args);
  const int status = out.exit_status == exit_success     ? 200
                     : out.exit_status == exit_bad_input ? 400
                                                         : 500;
  http_reply reply = json_reply(status, out.doc);
  if (constant && status == 200)
    formats_replies[args] = reply;
  return reply;
}

const embedded_asset *find_asset(const std::string &path) {
  const std::string name = path == "/" ? "/index.html" : path;
  for (size_t i = 0; i < explorer_asset_count; i++)
    if (name == explorer_assets[i].path)
      return &explorer_assets[i];
  return nullptr;
}

}  // namespace

http_reply answer_request(const std::string &method, const std::string &path,
                          const request_params &params) {
  for (const api_command &command : api_commands) {
    if (path != command.path)
      continue;
    if (method != "GET" && method != "HEAD" && method != "POST") {
      http_reply reply =
          error_reply(405, "use GET or POST for " + path, command.command);
      reply.allow = "GET, HEAD, POST";
      return reply;
    }
    return answer_api(command, params);
  }
  if (const embedded_asset *asset = find_asset(path)) {
    if (method != "GET" && method != "HEAD") {
      http_reply reply = error_reply(405, "use GET for " + path);
      reply.allow = "GET, HEAD";
      return reply;
    }
    return {
        200, asset->content_type,
        std::string(reinterpret_cast<const char *>(asset->data), asset->size)};
  }
  return error_reply(404, "no such page or API: " + path);
}

bool read_body_params(const std::string &body, request_params *params,
                      std::string *error) {
  const document doc = document::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    *error = "the request body must be a JSON object";
    return false;
  }
  for (const auto &member : doc.items()) {
    const document &v = member.value();
    if (v.is_string())
      (*params)[member.key()] = v.get<std::string>();
    else if (v.is_number() || v.is_boolean())
      (*params)[member.key()] = v.dump();
    else {
      *error = "member '" + member.key() +
               "' of the request body must be a string, number or boolean";
      return false;
    }
  }
  return true;
}

bool is_loopback_host(const std::string &host) {
  return host == "localhost" || host == "::1" || host == "[::1]" ||
         host.rfind("127.", 0) == 0;
}

namespace {

// The message of an error the HTTP layer answers by itself.
std::string http_error_message(int status) {
  switch (status) {
    case 400:
      return "malformed HTTP request";
    case 413:
      return "the request body is over 64 KiB";
    case 414:
      return "the request URI is too long";
    case 431:
      return "the request headers are too long";
    default:
      return "the request cannot be answered (HTTP " + std::to_string(status) +
             ")";
  }
}

void install_routes(httplib::Server &server) {
  auto handle = [](const httplib::Request &req, httplib::Response &res) {
    request_params params;
    for (const auto &p : req.params)
      params[p.first] = p.second;
    std::string error;
    if (req.method == "POST" && !req.body.empty() &&
        !read_body_params(req.body, &params, &error)) {
      const http_reply reply = error_reply(400, error);
      res.status = reply.status;
      res.set_content(reply.body, reply.content_type.c_str());
      return;
    }
    const http_reply reply = answer_request(req.method, req.path, params);
    res.status = reply.status;
    res.set_content(reply.body, reply.content_type.c_str());
    if (!reply.allow.empty())
      res.set_header("Allow", reply.allow);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-store");
  };
  server.Get(".*", handle);
  server.Post(".*", handle);
  // Other methods get answer_request's 405, with the path's Allow header.
  server.Put(".*", handle);
  server.Patch(".*", handle);
  server.Delete(".*", handle);
  // Errors the HTTP layer finds itself (a body over the limit, a URI too
  // long) come without a body: give them a JSON one.
  server.set_error_handler(
      [](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
          return;
        res.set_content(
            error_reply(res.status, http_error_message(res.status)).body,
            "application/json");
      });
  server.set_exception_handler(
      [](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        res.status = 500;
        res.set_content(error_reply(500, "internal error").body,
                        "application/json");
      });
}

void open_browser(const std::string &url) {
  const char *argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr,
                   const_cast<char *const *>(argv), environ) != 0) {
    std::fprintf(stderr, "real: cannot start a browser; open %s\n",
                 url.c_str());
    return;
  }
  // Reaped when it ends, so that it leaves no zombie behind.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

std::string url_host(const std::string &host) {
  return host.find(':') != std::string::npos && host.front() != '['
             ? "[" + host + "]"
             : host;
}

}  // namespace

int serve(const serve_options &opts) {
  if (!is_loopback_host(opts.host))
    std::fprintf(stderr,
                 "real: warning: listening on %s, which other machines may "
                 "reach; the server has no authentication\n",
                 opts.host.c_str());

  // SIGINT and SIGTERM are blocked in every thread and taken by sigwait
  // below, so that a stop request runs as ordinary code.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  httplib::Server server;
  server.set_payload_max_length(max_request_body);
  server.set_read_timeout(5);
  server.set_write_timeout(5);
  // The accept loop wakes this often to see whether stop() closed its
  // socket, so that a stop never waits on a kernel wake-up of accept().
  server.set_idle_interval(0, 100 * 1000);
  install_routes(server);
  // The HTTP library's default also sets SO_REUSEPORT, which would let a
  // second server share a port in use; SO_REUSEADDR alone only lets a
  // restarted server take back its port from connections closing.
  server.set_socket_options([](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  // The HTTP library's default also sets SO_REUSEPORT, which would let a
  // second server share a port in use; SO_REUSEADDR alone only lets a
  // restarted server take back its port from connections closing.

  std::string bind_host = opts.host;
  if (bind_host.size() > 2 && bind_host.front() == '[')
    bind_host = bind_host.substr(1, bind_host.size() - 2);
  if (bind_host.find(':') != std::string::npos)
    server.set_address_family(AF_INET6);
  errno = 0;
  int port = opts.port;
  const bool bound = port == 0 ? (port = server.bind_to_any_port(bind_host)) > 0
                               : server.bind_to_port(bind_host, port);
  if (!bound) {
    const int err = errno;
    std::fprintf(stderr, "real: cannot listen on %s port %d: %s\n",
                 opts.host.c_str(), opts.port,
                 err == EADDRINUSE ? "the port is in use"
                 : err != 0        ? std::strerror(err)
                                   : "the address is not this machine's");
    return 2;
  }

  // The server must be running before it can be stopped: a stop request
  // that came earlier would be lost.  The URL is printed once it runs.
  std::atomic<bool> listener_done{false};
  std::thread listener([&server, &listener_done] {
    server.listen_after_bind();
    listener_done = true;
  });
  while (!server.is_running() && !listener_done)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  const std::string url =
      "http://" + url_host(bind_host) + ":" + std::to_string(port) + "/";
  std::printf("real: serving the explorer at %s (Ctrl-C stops)\n", url.c_str());
  std::fflush(stdout);
  if (opts.open)
    open_browser(url);

  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  server.stop();
  listener.join();
  std::printf("real: stopped\n");
  return 0;
}

int serve_command(const std::vector<std::string> &args) {
  serve_options opts;
  CLI::App app{
      "real serve: the float explorer page and its JSON API on a "
      "local HTTP server",
      "real serve"};
  app.add_option("--port", opts.port, "TCP port (0: any free port)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--host", opts.host,
                 "Address to listen on; anything but loopback exposes the "
                 "server to other machines")
      ->capture_default_str();
  app.add_flag("--open", opts.open, "Open the page in a browser");
  app.footer(
      "Examples:\n  real serve\n  real serve --port 9000 --open\n"
      "API (GET query or POST JSON object; answers are the documents of "
      "docs/tool.md):\n"
      "  /api/formats\n"
      "  /api/show?value=V[&format=F,...][&digits=N][&neighbours=1]\n"
      "  /api/decode?format=F&image=IMAGE\n"
      "  /api/eval?expr=E[&format=F,...]\n"
      "  show and eval also take rounding=even|away|zero|up|down; each "
      "takes\n"
      "  word_order=on|off and decimal_encoding=bid|dpd\n");
  std::vector<std::string> rest(args.rbegin(), args.rend() - 1);
  try {
    app.parse(rest);
  } catch (const CLI::ParseError &e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : exit_bad_input;
  }
  return serve(opts);
}

}  // namespace real_tool
