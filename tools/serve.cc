// `real serve`: the HTTP layer, the API's routing and its request checks.
#include "tools/serve.h"

#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "tools/explorer-assets.h"
#include "tools/real-commands.h"
#include "tools/real-tool.h"
#include "tools/serve-loop.h"

extern char **environ;

namespace real_tool {

namespace {

// Requests may carry any bytes, and messages quote them: bytes that are not
// UTF-8 become U+FFFD, as JSON text must be UTF-8.
http_reply json_reply(int status, const document &doc) {
  return {status, "application/json",
          doc.dump(2, ' ', false, document::error_handler_t::replace) + "\n"};
}

}  // namespace

http_reply error_reply(int status, const std::string &message,
                       const char *command) {
  return json_reply(
      status,
      document{
          {"schema", document_schema},
          {"command", command ? document(command) : document()},
          {"error", {{"message", message}, {"exit_status", exit_bad_input}}}});
}

namespace {

// A request the API refuses: its status and the message of its JSON error.
struct refusal {
  int status;
  std::string message;
};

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

// Requests answered in this process run the commands one at a time, as
// run_command keeps process-wide options for the length of a call.
std::mutex command_mutex;

// The formats document depends only on its arguments, and its widest
// format's extremes take most of a second to print: every page load asks
// for it, so each distinct request is answered once and kept (under
// command_mutex; the options admit four).
std::map<std::vector<std::string>, http_reply> formats_replies;

const embedded_asset *find_asset(const std::string &path) {
  const std::string name = path == "/" ? "/index.html" : path;
  for (size_t i = 0; i < explorer_asset_count; i++)
    if (name == explorer_assets[i].path)
      return &explorer_assets[i];
  return nullptr;
}

}  // namespace

routed_request route_request(const std::string &method, const std::string &path,
                             const request_params &params) {
  routed_request routed;
  for (const api_command &command : api_commands) {
    if (path != command.path)
      continue;
    routed.command = command.command;
    if (method != "GET" && method != "HEAD" && method != "POST") {
      routed.reply =
          error_reply(405, "use GET or POST for " + path, command.command);
      routed.reply.allow = "GET, HEAD, POST";
      return routed;
    }
    try {
      routed.args = command_arguments(command, params);
    } catch (const refusal &r) {
      routed.reply = error_reply(r.status, r.message, command.command);
      return routed;
    }
    routed.constant = std::string(command.command) == "formats";
    return routed;
  }
  if (const embedded_asset *asset = find_asset(path)) {
    if (method != "GET" && method != "HEAD") {
      routed.reply = error_reply(405, "use GET for " + path);
      routed.reply.allow = "GET, HEAD";
    } else {
      routed.reply = {200, asset->content_type,
                      std::string(reinterpret_cast<const char *>(asset->data),
                                  asset->size)};
    }
    return routed;
  }
  routed.reply = error_reply(404, "no such page or API: " + path);
  return routed;
}

http_reply command_reply(int exit_status, std::string body) {
  const int status = exit_status == exit_success     ? 200
                     : exit_status == exit_bad_input ? 400
                                                     : 500;
  return {status, "application/json", std::move(body)};
}

std::string document_text(const command_outcome &out) {
  return out.doc.dump(2, ' ', false, document::error_handler_t::replace) + "\n";
}

http_reply answer_request(const std::string &method, const std::string &path,
                          const request_params &params) {
  const routed_request routed = route_request(method, path, params);
  if (routed.args.empty())
    return routed.reply;
  std::lock_guard<std::mutex> lock(command_mutex);
  if (routed.constant) {
    const auto kept = formats_replies.find(routed.args);
    if (kept != formats_replies.end())
      return kept->second;
  }
  const command_outcome out = run_command(routed.args);
  http_reply reply = command_reply(out.exit_status, document_text(out));
  if (routed.constant && reply.status == 200)
    formats_replies[routed.args] = reply;
  return reply;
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

void open_browser(const std::string &url) {
  const char *argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid;
  // The server loop reaps it when it ends.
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

// A listening socket on HOST (an address, or a name that resolves to one of
// this machine's) and PORT, or -1 with errno set.  PORT 0 takes any free
// port; *BOUND_PORT gets the port taken.
int listen_on(const std::string &host, int port, int *bound_port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo *found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) {
    errno = EADDRNOTAVAIL;
    return -1;
  }
  int fd = -1, err = EADDRNOTAVAIL;
  for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                a->ai_protocol);
    if (fd < 0) {
      err = errno;
      continue;
    }
    // SO_REUSEADDR lets a restarted server take back its port from
    // connections closing; SO_REUSEPORT, which would let a second server
    // share a port in use, is not set.
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    // A backlog that holds a burst of a few hundred connections while the
    // loop accepts them.
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 1024) != 0) {
      err = errno;
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) {
    errno = err;
    return -1;
  }
  sockaddr_storage addr{};
  socklen_t len = sizeof(addr);
  getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
  *bound_port = ntohs(addr.ss_family == AF_INET6
                          ? reinterpret_cast<sockaddr_in6 &>(addr).sin6_port
                          : reinterpret_cast<sockaddr_in &>(addr).sin_port);
  return fd;
}

// Memory is measured as private resident pages, which the sanitizers'
// shadow memory inflates several times over.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t memory_scale = 16;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr size_t memory_scale = 16;
#else
constexpr size_t memory_scale = 1;
#endif
#else
constexpr size_t memory_scale = 1;
#endif
constexpr size_t default_memory_limit = 32;        // MiB, per request
constexpr size_t default_total_memory_limit = 48;  // MiB, of those running

loop_settings settings_of(const serve_options &opts, int port) {
  loop_settings s;
  s.hosts = make_host_policy(opts.host, port, opts.allowed_hosts);
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  s.workers = opts.workers > 0
                  ? opts.workers
                  : static_cast<int>(std::min(32L, std::max(8L, processors)));
  s.time_limit = opts.time_limit;
  s.memory_limit =
      (opts.memory_limit > 0 ? static_cast<size_t>(opts.memory_limit)
                             : default_memory_limit * memory_scale)
      << 20;
  s.total_memory_limit =
      std::max(s.memory_limit, default_total_memory_limit * memory_scale << 20);
  s.read_timeout = opts.read_timeout;
  s.idle_timeout = opts.idle_timeout;
  s.max_client_connections = static_cast<size_t>(opts.max_client_connections);
  // Every connection holds a descriptor: the soft limit is raised to the
  // hard one, and a few are kept for the workers and the loop.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
    const rlim_t spare = 2 * static_cast<rlim_t>(s.workers) + 32;
    s.max_connections = static_cast<size_t>(std::min<rlim_t>(
        4096, files.rlim_cur > spare ? files.rlim_cur - spare : 16));
  }
  return s;
}

}  // namespace

int serve(const serve_options &opts) {
  if (!is_loopback_host(opts.host))
    std::fprintf(stderr,
                 "real: warning: listening on %s, which other machines may "
                 "reach; the server has no authentication (--allow-host "
                 "names the hosts their requests may give)\n",
                 opts.host.c_str());

  std::string bind_host = opts.host;
  if (bind_host.size() > 2 && bind_host.front() == '[')
    bind_host = bind_host.substr(1, bind_host.size() - 2);
  int port = 0;
  const int listen_fd = listen_on(bind_host, opts.port, &port);
  if (listen_fd < 0) {
    const int err = errno;
    std::fprintf(stderr, "real: cannot listen on %s port %d: %s\n",
                 opts.host.c_str(), opts.port,
                 err == EADDRINUSE      ? "the port is in use"
                 : err == EADDRNOTAVAIL ? "the address is not this machine's"
                                        : std::strerror(err));
    return 2;
  }

  // SIGINT and SIGTERM stop the server, and SIGCHLD reports a worker that
  // ended: all three are blocked and read from a descriptor by the loop.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGCHLD);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signal_fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);

  const std::string url =
      "http://" + url_host(bind_host) + ":" + std::to_string(port) + "/";
  std::printf("real: serving the explorer at %s (Ctrl-C stops)\n", url.c_str());
  std::fflush(stdout);
  if (opts.open)
    open_browser(url);

  const int status =
      run_server_loop(listen_fd, signal_fd, settings_of(opts, port));
  close(signal_fd);
  close(listen_fd);
  std::printf("real: stopped\n");
  return status;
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
  app.add_option("--allow-host", opts.allowed_hosts,
                 "A host name (NAME or NAME:PORT) the server answers for "
                 "besides its address, localhost, 127.0.0.1 and [::1]; "
                 "repeat for several");
  app.add_option("--time-limit", opts.time_limit,
                 "Seconds one API request may compute; a longer one is "
                 "answered 503")
      ->check(CLI::Range(0.01, 3600.0))
      ->capture_default_str();
  app.add_option("--memory-limit", opts.memory_limit,
                 "MiB of memory one API request may use (0: 48, more in "
                 "sanitizer builds); a larger one is answered 503")
      ->check(CLI::Range(0, 1 << 20))
      ->capture_default_str();
  app.add_option("--workers", opts.workers,
                 "Processes that run API requests (0: one per processor, at "
                 "least 8)")
      ->check(CLI::Range(0, 256))
      ->capture_default_str();
  app.add_option("--read-timeout", opts.read_timeout,
                 "Seconds a request may take to arrive, from its first byte "
                 "to the end of its body")
      ->check(CLI::Range(0.01, 3600.0))
      ->capture_default_str();
  app.add_option("--idle-timeout", opts.idle_timeout,
                 "Seconds an idle keep-alive connection stays open")
      ->check(CLI::Range(0.01, 3600.0))
      ->capture_default_str();
  app.add_option("--max-client-connections", opts.max_client_connections,
                 "Connections one client address may hold open at once")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  app.footer(
      "Examples:\n  real serve\n  real serve --port 9000 --open\n"
      "  real serve --host 192.168.1.5 --allow-host explorer.lan\n"
      "API (GET query, or POST of a JSON object as application/json; "
      "answers are\nthe documents of docs/tool.md):\n"
      "  /api/formats\n"
      "  /api/show?value=V[&format=F,...][&digits=N][&neighbours=1]\n"
      "  /api/decode?format=F&image=IMAGE\n"
      "  /api/eval?expr=E[&format=F,...]\n"
      "  show and eval also take rounding=even|away|zero|up|down|odd "
      "(show: also\n"
      "  stochastic-a|b|c, which need the tool's --random-bits); each "
      "takes\n"
      "  word_order=on|off and decimal_encoding=bid|dpd\n");
  std::vector<std::string> rest(args.rbegin(), args.rend() - 1);
  try {
    app.parse(rest);
  } catch (const CLI::ParseError &e) {
    // --help prints and succeeds; a bad argument is one line in the style
    // of every other error of the tool.
    if (e.get_exit_code() == 0)
      return app.exit(e);
    std::cerr << "real: " << e.what() << "\n";
    return exit_bad_input;
  }
  return serve(opts);
}

}  // namespace real_tool
