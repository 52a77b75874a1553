// `real serve`: the HTTP layer, the API's routing and its request checks.
#include "tools/serve.h"

#include <httplib.h>
#include <signal.h>
#include <spawn.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "tools/explorer-assets.h"
#include "tools/real-tool.h"

extern char **environ;

namespace real_tool {
namespace {

using json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------
// The tool's documents.

std::string word_text(unsigned long w) {
  char word[16];
  std::snprintf(word, sizeof(word), "%08lx", w);
  return word;
}

json row_document(const format_row &row) {
  json words = json::array();
  for (unsigned long w : row.image)
    words.push_back(word_text(w));
  return json{{"format", row.fmt->name},
              {"image", words},
              {"status", conversion_name(row.status)},
              {"class", class_name(row.fmt, row.value)},
              {"decimal", row.decimal},
              {"hexadecimal", row.hexadecimal}};
}

json formats_document() {
  json out = json::array();
  for (int i = 0; i < real_format_catalogue_size; i++) {
    const real_format *f = real_format_catalogue[i];
    out.push_back(json{{"name", f->name},
                       {"b", f->b},
                       {"p", f->p},
                       {"emin", f->emin},
                       {"emax", f->emax},
                       {"image_words", real_format_image_words(f)}});
  }
  return out;
}

// ---------------------------------------------------------------------------
// Requests.

// A request the API refuses: its status and the message of its JSON error.
struct refusal {
  int status;
  std::string message;
};

http_reply json_reply(int status, const json &doc) {
  return {status, "application/json", doc.dump(2) + "\n"};
}

http_reply error_reply(int status, const std::string &message) {
  return json_reply(status, json{{"error", message}});
}

const std::string *find_param(const request_params &params,
                              const std::string &name) {
  auto it = params.find(name);
  return it == params.end() ? nullptr : &it->second;
}

std::string required_param(const request_params &params,
                           const std::string &name) {
  const std::string *value = find_param(params, name);
  if (!value)
    throw refusal{400, "missing parameter '" + name + "'"};
  return *value;
}

const real_format *format_param(const std::string &name) {
  auto fmt = find_format(name);
  if (!fmt.ok)
    throw refusal{400, fmt.error.message};
  return fmt.value;
}

// The formats named by the comma-separated parameter "format", or all of
// them when it is absent or empty.
std::vector<const real_format *> formats_param(const request_params &params) {
  std::vector<const real_format *> formats;
  const std::string *list = find_param(params, "format");
  if (!list || list->empty()) {
    for (int i = 0; i < real_format_catalogue_size; i++)
      formats.push_back(real_format_catalogue[i]);
    return formats;
  }
  std::stringstream in(*list);
  for (std::string name; std::getline(in, name, ',');)
    formats.push_back(format_param(name));
  return formats;
}

// The parameter "digits": 0 (enough to identify the value) when absent.
int digits_param(const request_params &params) {
  const std::string *text = find_param(params, "digits");
  if (!text || text->empty())
    return 0;
  char *end = nullptr;
  errno = 0;
  const long digits = std::strtol(text->c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || digits < 1 || digits > 48)
    throw refusal{400, "digits must be an integer from 1 to 48"};
  return static_cast<int>(digits);
}

// Refuses an expression nested deeper than the folder may recurse: every
// open parenthesis and every sign before an operand is one more level.
void check_nesting(const std::string &expr) {
  int parentheses = 0, signs = 0;
  for (char c : expr) {
    if (c == '(')
      parentheses++;
    else if (c == ')')
      parentheses = parentheses > 0 ? parentheses - 1 : 0;
    else if (c == '-' || c == '+')
      signs++;
    else if (!std::isspace(static_cast<unsigned char>(c)))
      signs = 0;
    if (parentheses + signs > max_expression_nesting)
      throw refusal{400, "the expression is nested more than " +
                             std::to_string(max_expression_nesting) +
                             " levels deep"};
  }
}

std::vector<std::string> split_words(const std::string &text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == ',' || c == '\t' || c == '\n') {
      if (!word.empty())
        words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty())
    words.push_back(word);
  return words;
}

json show(const request_params &params) {
  const std::string value = required_param(params, "value");
  const auto formats = formats_param(params);
  const int digits = digits_param(params);
  json rows = json::array();
  for (const real_format *fmt : formats) {
    auto row = show_value(value, fmt, digits);
    if (!row.ok)
      throw refusal{400, row.error.message};
    rows.push_back(row_document(row.value));
  }
  return json::array({json{{"value", value}, {"rows", rows}}});
}

json decode(const request_params &params) {
  const real_format *fmt = format_param(required_param(params, "format"));
  const auto words = split_words(required_param(params, "image"));
  auto row = decode_words(fmt, words, digits_param(params));
  if (!row.ok)
    throw refusal{400, row.error.message};
  return row_document(row.value);
}

json eval(const request_params &params) {
  const std::string expr = required_param(params, "expr");
  const real_format *fmt = format_param(required_param(params, "format"));
  check_nesting(expr);
  auto folded = fold_expression(expr, fmt, digits_param(params));
  if (!folded.ok)
    throw refusal{400, folded.error.message};
  json out{{"expression", expr}, {"format", fmt->name}};
  if (folded.value.is_comparison)
    out["result"] = folded.value.truth;
  else
    out["result"] = row_document(folded.value.row);
  out["inexact"] = folded.value.inexact;
  return out;
}

struct api_route {
  const char *path;
  json (*answer)(const request_params &);
};

const api_route api_routes[] = {
    {"/api/formats", [](const request_params &) { return formats_document(); }},
    {"/api/show", show},
    {"/api/decode", decode},
    {"/api/eval", eval},
};

// The library binds formats to modes in global state: one request at a
// time works with it.
std::mutex library_mutex;

http_reply answer_api(const api_route &route, const request_params &params) {
  std::lock_guard<std::mutex> lock(library_mutex);
  try {
    return json_reply(200, route.answer(params));
  } catch (const refusal &r) {
    return error_reply(r.status, r.message);
  }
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
  for (const api_route &route : api_routes) {
    if (path != route.path)
      continue;
    if (method != "GET" && method != "POST")
      return error_reply(405, "use GET or POST for " + path);
    return answer_api(route, params);
  }
  if (const embedded_asset *asset = find_asset(path)) {
    if (method != "GET")
      return error_reply(405, "use GET for " + path);
    return {
        200, asset->content_type,
        std::string(reinterpret_cast<const char *>(asset->data), asset->size)};
  }
  return error_reply(404, "no such page or API: " + path);
}

bool read_body_params(const std::string &body, request_params *params,
                      std::string *error) {
  const json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    *error = "the request body must be a JSON object";
    return false;
  }
  for (const auto &member : doc.items()) {
    const json &v = member.value();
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

CLI::App *add_serve_command(CLI::App &app, serve_options *opts) {
  CLI::App *cmd = app.add_subcommand(
      "serve", "Serve the float explorer page and its JSON API locally");
  cmd->add_option("--port", opts->port, "TCP port (0: any free port)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  cmd->add_option("--host", opts->host,
                  "Address to listen on; anything but loopback exposes the "
                  "server to other machines")
      ->capture_default_str();
  cmd->add_flag("--open", opts->open, "Open the page in a browser");
  cmd->footer(
      "Examples:\n  real serve\n  real serve --port 9000 --open\n"
      "API: GET or POST /api/formats, /api/show?value=V[&format=F,...]"
      "[&digits=N],\n  /api/decode?format=F&image=WORDS, "
      "/api/eval?format=F&expr=E");
  return cmd;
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
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-store");
  };
  server.Get(".*", handle);
  server.Post(".*", handle);
  auto refuse = [](const httplib::Request &, httplib::Response &res) {
    const http_reply reply = error_reply(405, "use GET or POST");
    res.status = reply.status;
    res.set_content(reply.body, reply.content_type.c_str());
  };
  server.Put(".*", refuse);
  server.Patch(".*", refuse);
  server.Delete(".*", refuse);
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
                   const_cast<char *const *>(argv), environ) != 0)
    std::fprintf(stderr, "real: cannot start a browser; open %s\n",
                 url.c_str());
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
  install_routes(server);
  // The HTTP library's default also sets SO_REUSEPORT, which would let a
  // second server share a port in use; SO_REUSEADDR alone only lets a
  // restarted server take back its port from connections closing.
  server.set_socket_options([](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });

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

  const std::string url =
      "http://" + url_host(bind_host) + ":" + std::to_string(port) + "/";
  std::printf("real: serving the explorer at %s (Ctrl-C stops)\n", url.c_str());
  std::fflush(stdout);
  if (opts.open)
    open_browser(url);

  std::thread listener([&server] { server.listen_after_bind(); });
  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  server.stop();
  listener.join();
  std::printf("real: stopped\n");
  return 0;
}

}  // namespace real_tool
