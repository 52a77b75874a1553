// `real serve`: the event loop of its connections and its worker processes.
//
// A connection reads one request at a time: its bytes must all arrive
// within the read timeout of its first one (so that a client trickling
// bytes cannot hold it), requests sent ahead (pipelined) wait in its buffer
// and are answered in order.  A request that needs a command goes to a
// worker, a process forked from this one that runs the command and sends
// back the document; a worker whose request passes its time or memory
// budget, or whose client went away, is killed and another forked when
// needed.
#include "tools/serve-loop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>

#include "tools/real-commands.h"

namespace real_tool {
namespace {

using steady = std::chrono::steady_clock;

steady::duration seconds(double s) {
  return std::chrono::duration_cast<steady::duration>(
      std::chrono::duration<double>(s));
}

// ---------------------------------------------------------------------------
// The messages between the loop and a worker, over a stream socket: the
// command's arguments one way, its outcome the other.

void put_u32(std::string *out, uint32_t v) {
  for (int i = 0; i < 4; i++)
    out->push_back(static_cast<char>(v >> (8 * i)));
}

uint32_t get_u32(const std::string &in, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; i++)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i]))
         << (8 * i);
  return v;
}

std::string args_message(const std::vector<std::string> &args) {
  std::string message;
  put_u32(&message, static_cast<uint32_t>(args.size()));
  for (const std::string &a : args) {
    put_u32(&message, static_cast<uint32_t>(a.size()));
    message += a;
  }
  return message;
}

// What a worker answers: the command's exit status and document, or that
// the document would be over the largest reply.
enum class outcome_kind : uint32_t { document = 0, too_large = 1 };
constexpr size_t outcome_header = 12;  // kind, exit status, length

bool write_all(int fd, const std::string &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The loop's end is non-blocking; the idle worker is reading.
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 1000) == 1)
        continue;
      return false;
    }
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool read_exactly(int fd, size_t size, std::string *out) {
  out->resize(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, &(*out)[done], size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The worker's life: read arguments, run the command, send its outcome,
// until the loop closes its end.
[[noreturn]] void worker_main(int fd, size_t max_reply) {
  for (;;) {
    std::string bytes;
    if (!read_exactly(fd, 4, &bytes))
      _exit(0);
    const uint32_t count = get_u32(bytes, 0);
    std::vector<std::string> args;
    for (uint32_t i = 0; i < count; i++) {
      if (!read_exactly(fd, 4, &bytes) ||
          !read_exactly(fd, get_u32(bytes, 0), &bytes))
        _exit(0);
      args.push_back(bytes);
    }
    std::string body;
    int exit_status = exit_internal_error;
    try {
      const command_outcome out = run_command(args);
      exit_status = out.exit_status;
      body = document_text(out);
    } catch (const std::bad_alloc &) {
      _exit(3);  // the loop answers for the memory budget
    }
    // The heap's free pages go back to the system between requests, so
    // that an idle worker holds only what it keeps.
    malloc_trim(0);
    const bool too_large = body.size() > max_reply;
    std::string message;
    put_u32(&message,
            static_cast<uint32_t>(too_large ? outcome_kind::too_large
                                            : outcome_kind::document));
    put_u32(&message, static_cast<uint32_t>(exit_status));
    put_u32(&message, too_large ? 0 : static_cast<uint32_t>(body.size()));
    if (!write_all(fd, message) || (!too_large && !write_all(fd, body)))
      _exit(0);
  }
}

// S seconds as a short decimal ("2", "0.5").
std::string decimal_seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", s);
  return text;
}

// The memory process PID holds for itself, in bytes: its resident pages
// less those it shares with files (the program and its libraries); 0 when
// it cannot be read.
size_t private_bytes(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/%d/statm", static_cast<int>(pid));
  FILE *f = std::fopen(path, "r");
  if (!f)
    return 0;
  unsigned long size = 0, resident = 0, shared = 0;
  const int n = std::fscanf(f, "%lu %lu %lu", &size, &resident, &shared);
  std::fclose(f);
  return n == 3 && resident > shared
             ? (resident - shared) * static_cast<size_t>(sysconf(_SC_PAGESIZE))
             : 0;
}

std::string peer_address(const sockaddr_storage &addr) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (addr.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(addr).sin_addr,
              text, sizeof(text));
  else if (addr.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(addr).sin6_addr,
              text, sizeof(text));
  return text;
}

// ---------------------------------------------------------------------------

enum class phase {
  reading,   // waiting for (the rest of) a request
  running,   // its request is queued or in a worker
  writing,   // its reply is going out
  draining,  // closing: written, shut down, reading what is left
  closed,    // its descriptor is closed; the object goes at the loop's turn
};

struct connection {
  uint64_t id = 0;
  int fd = -1;
  std::string client;
  phase state = phase::reading;
  std::string in;   // bytes read and not yet taken by a request
  std::string out;  // the reply being written
  size_t sent = 0;
  bool request_begun = false;  // IN holds the start of a request
  bool continue_sent = false;
  steady::time_point since;  // of the request, the idleness or the write
  bool keep_alive = true;    // after the reply being prepared or written
  bool head_only = false;    // the request is a HEAD
  uint32_t events = 0;       // the epoll interest now
};

struct job {
  uint64_t connection = 0;
  std::vector<std::string> args;
  const char *command = nullptr;
  bool constant = false;
  std::string client;
  steady::time_point queued;
};

struct worker {
  uint64_t id = 0;
  pid_t pid = -1;
  int fd = -1;
  bool busy = false;
  job task;
  steady::time_point deadline;
  std::string in;  // the outcome read so far
  // The memory it took since it was forked (its private pages, less those
  // it had from the loop's process), when last measured.
  size_t memory = 0;
  size_t inherited = 0;
};

// Tags in the epoll data: which kind of object an event is for.
constexpr uint64_t tag_listen = 1ull << 62;
constexpr uint64_t tag_signal = 2ull << 62;
constexpr uint64_t tag_worker = 3ull << 62;
constexpr uint64_t tag_mask = 3ull << 62;

// Bytes a connection buffers ahead of the request it answers.
constexpr size_t max_buffered = max_request_head + max_request_body + 4096;
// Time a closing connection is given to take its reply before it is reset.
constexpr double drain_time = 1.0;

size_t memory_taken(const worker &w) {
  const size_t now = private_bytes(w.pid);
  return now > w.inherited ? now - w.inherited : 0;
}

class server_loop {
 public:
  server_loop(int listen_fd, int signal_fd, const loop_settings &settings)
      : listen_fd_(listen_fd), signal_fd_(signal_fd), settings_(settings) {}

  int run();

 private:
  // Connections.
  void accept_connections();
  void on_connection_event(connection &c, uint32_t events);
  void read_from(connection &c, bool *gone);
  void next_request(connection &c);
  void take_request(connection &c, http_request &request);
  void reply(connection &c, http_reply r);
  void flush(connection &c);
  void close_connection(connection &c);
  void set_interest(connection &c);
  connection *find_connection(uint64_t id);

  // Workers.
  void dispatch();
  worker *idle_worker();
  worker *spawn_worker();
  bool start_job(worker &w, job &j);
  void on_worker_event(worker &w);
  void finish_job(worker &w, http_reply r);
  void kill_worker(worker &w);
  void retire_worker(worker &w);
  void cancel_requests_of(uint64_t connection_id);
  void reap_children();

  void sweep();
  void end_of_turn();
  void stop_all();
  size_t running_for(const std::string &client) const;

  int listen_fd_, signal_fd_, epoll_fd_ = -1;
  loop_settings settings_;
  uint64_t next_id_ = 1;
  std::unordered_map<uint64_t, std::unique_ptr<connection>> connections_;
  std::map<std::string, size_t> per_client_;
  std::unordered_map<uint64_t, std::unique_ptr<worker>> workers_;
  std::deque<job> queue_;
  std::map<std::vector<std::string>, http_reply> constant_replies_;
  // Connections to look at again (a request may wait in their buffer) and
  // connections closed, at the end of the loop's turn: the functions that
  // reply and close never destroy an object their callers hold.
  std::vector<uint64_t> ready_, dead_;
  bool stopping_ = false;
};

connection *server_loop::find_connection(uint64_t id) {
  const auto it = connections_.find(id);
  return it == connections_.end() ? nullptr : it->second.get();
}

void server_loop::set_interest(connection &c) {
  uint32_t events = EPOLLRDHUP;
  if (c.state == phase::draining || c.in.size() < max_buffered)
    events |= EPOLLIN;
  if (c.state == phase::writing && c.sent < c.out.size())
    events |= EPOLLOUT;
  if (events == c.events)
    return;
  c.events = events;
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = c.id;
  epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, c.fd, &ev);
}

void server_loop::accept_connections() {
  for (;;) {
    sockaddr_storage addr{};
    socklen_t len = sizeof(addr);
    const int fd = accept4(listen_fd_, reinterpret_cast<sockaddr *>(&addr),
                           &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      return;  // EAGAIN, or out of descriptors until some close
    }
    if (connections_.size() >= settings_.max_connections) {
      close(fd);
      continue;
    }
    // A reply goes out in one write, and the next request's reply must not
    // wait for the acknowledgement of the previous one.
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    auto c = std::make_unique<connection>();
    c->id = next_id_++;
    c->fd = fd;
    c->client = peer_address(addr);
    c->since = steady::now();
    c->events = EPOLLIN | EPOLLRDHUP;
    epoll_event ev{};
    ev.events = c->events;
    ev.data.u64 = c->id;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev);
    connection &conn = *c;
    connections_.emplace(conn.id, std::move(c));
    if (++per_client_[conn.client] > settings_.max_client_connections) {
      conn.keep_alive = false;
      reply(conn, error_reply(503, "too many connections from " + conn.client +
                                       " at once"));
    }
  }
}

void server_loop::read_from(connection &c, bool *gone) {
  char buf[16384];
  while (c.state == phase::draining || c.in.size() < max_buffered) {
    const ssize_t n = read(c.fd, buf, sizeof(buf));
    if (n > 0) {
      if (c.state != phase::draining) {
        if (c.in.empty() && c.state == phase::reading) {
          c.request_begun = true;
          c.since = steady::now();
        }
        c.in.append(buf, static_cast<size_t>(n));
      }
      continue;
    }
    if (n == 0)
      *gone = true;
    else if (errno == EINTR)
      continue;
    else if (errno != EAGAIN && errno != EWOULDBLOCK)
      *gone = true;
    return;
  }
}

void server_loop::on_connection_event(connection &c, uint32_t events) {
  bool gone = (events & (EPOLLERR | EPOLLHUP)) != 0;
  if (events & (EPOLLIN | EPOLLRDHUP))
    read_from(c, &gone);
  // A client that closes its side of the connection has gone: its request
  // stops, whether it waits for a worker or runs in one.
  if (gone || (events & EPOLLRDHUP)) {
    close_connection(c);
    return;
  }
  if (events & EPOLLOUT)
    flush(c);
  if (c.state == phase::reading)
    next_request(c);
  else if (c.state != phase::closed)
    set_interest(c);
}

void server_loop::next_request(connection &c) {
  while (c.state == phase::reading && !c.in.empty()) {
    parse_outcome parsed = parse_http_request(c.in);
    if (!c.request_begun) {
      c.request_begun = true;
      c.since = steady::now();
    }
    switch (parsed.state) {
      case parse_state::incomplete:
        set_interest(c);
        return;
      case parse_state::head_read:
        if (parsed.request.expects_continue && !c.continue_sent) {
          c.continue_sent = true;
          const std::string go = "HTTP/1.1 100 Continue\r\n\r\n";
          if (send(c.fd, go.data(), go.size(), MSG_NOSIGNAL) !=
              static_cast<ssize_t>(go.size())) {
            close_connection(c);
            return;
          }
        }
        set_interest(c);
        return;
      case parse_state::failed:
        // The stream cannot be read past a request it cannot frame.
        c.keep_alive = false;
        c.in.clear();
        reply(c, parsed.refusal);
        return;
      case parse_state::complete:
        c.in.erase(0, parsed.consumed);
        c.request_begun = false;
        c.continue_sent = false;
        take_request(c, parsed.request);
        break;
    }
  }
  if (c.state == phase::reading)
    set_interest(c);
}

void server_loop::take_request(connection &c, http_request &request) {
  c.keep_alive = request.keep_alive;
  c.head_only = request.method == "HEAD";
  const http_reply refusal = check_request(request, settings_.hosts);
  if (refusal.status != 0) {
    reply(c, refusal);
    return;
  }
  request_params params;
  std::string error;
  if (!read_query_params(request.query, &params, &error) ||
      (request.method == "POST" && !request.body.empty() &&
       !read_body_params(request.body, &params, &error))) {
    reply(c, error_reply(400, error));
    return;
  }
  routed_request routed = route_request(request.method, request.path, params);
  if (routed.args.empty()) {
    reply(c, routed.reply);
    return;
  }
  if (routed.constant) {
    const auto kept = constant_replies_.find(routed.args);
    if (kept != constant_replies_.end()) {
      reply(c, kept->second);
      return;
    }
  }
  c.state = phase::running;
  job j;
  j.connection = c.id;
  j.args = std::move(routed.args);
  j.command = routed.command;
  j.constant = routed.constant;
  j.client = c.client;
  j.queued = steady::now();
  queue_.push_back(std::move(j));
  set_interest(c);
}

void server_loop::reply(connection &c, http_reply r) {
  c.out = format_http_reply(r, c.keep_alive, c.head_only);
  c.sent = 0;
  c.state = phase::writing;
  c.since = steady::now();
  flush(c);
}

void server_loop::flush(connection &c) {
  while (c.sent < c.out.size()) {
    const ssize_t n =
        send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
    if (n > 0) {
      c.sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      set_interest(c);
      return;
    }
    close_connection(c);
    return;
  }
  c.out.clear();
  c.sent = 0;
  c.since = steady::now();
  if (!c.keep_alive) {
    // Closing at once would reset a connection that still has bytes to
    // read, and the reset can destroy the reply on its way: the client is
    // given a moment to read it and close.
    shutdown(c.fd, SHUT_WR);
    c.state = phase::draining;
    c.in.clear();
    set_interest(c);
    return;
  }
  c.state = phase::reading;
  c.request_begun = false;
  ready_.push_back(c.id);
}

void server_loop::close_connection(connection &c) {
  if (c.state == phase::closed)
    return;
  cancel_requests_of(c.id);
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, c.fd, nullptr);
  close(c.fd);
  c.fd = -1;
  c.state = phase::closed;
  const auto count = per_client_.find(c.client);
  if (count != per_client_.end() && --count->second == 0)
    per_client_.erase(count);
  dead_.push_back(c.id);
}

void server_loop::cancel_requests_of(uint64_t connection_id) {
  for (auto it = queue_.begin(); it != queue_.end();)
    it = it->connection == connection_id ? queue_.erase(it) : it + 1;
  for (auto &entry : workers_) {
    worker &w = *entry.second;
    if (w.busy && w.task.connection == connection_id)
      kill_worker(w);
  }
}

// ---------------------------------------------------------------------------
// Workers.

size_t server_loop::running_for(const std::string &client) const {
  size_t n = 0;
  for (const auto &entry : workers_)
    n += entry.second->busy && entry.second->task.client == client;
  return n;
}

worker *server_loop::idle_worker() {
  for (auto &entry : workers_)
    if (!entry.second->busy && entry.second->fd >= 0)
      return entry.second.get();
  return nullptr;
}

worker *server_loop::spawn_worker() {
  size_t alive = 0;
  for (const auto &entry : workers_)
    alive += entry.second->fd >= 0;
  if (alive >= static_cast<size_t>(settings_.workers))
    return nullptr;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    return nullptr;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  if (pid == 0) {
    // The worker: it dies with the server, and keeps no descriptor of it
    // but its end of the pair (and the standard streams).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
      _exit(0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (fds[1] != 3) {
      dup2(fds[1], 3);
    }
    if (close_range(4, ~0u, 0) != 0)
      for (long fd = 4, end = sysconf(_SC_OPEN_MAX); fd < end; fd++)
        close(static_cast<int>(fd));
    worker_main(3, settings_.max_reply);
  }
  close(fds[1]);
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  auto w = std::make_unique<worker>();
  w->id = next_id_++;
  w->pid = pid;
  w->fd = fds[0];
  w->inherited = private_bytes(getpid());
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = tag_worker | w->id;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, w->fd, &ev);
  worker *raw = w.get();
  workers_.emplace(raw->id, std::move(w));
  return raw;
}

bool server_loop::start_job(worker &w, job &j) {
  if (!write_all(w.fd, args_message(j.args)))
    return false;
  w.busy = true;
  w.task = std::move(j);
  w.deadline = steady::now() + seconds(settings_.time_limit);
  w.in.clear();
  return true;
}

void server_loop::dispatch() {
  // One client address may hold at most three quarters of the workers, so
  // that other clients still find some.
  const size_t per_client =
      static_cast<size_t>(std::max(1, 3 * settings_.workers / 4));
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (running_for(it->client) >= per_client) {
      ++it;
      continue;
    }
    worker *w = idle_worker();
    if (!w)
      w = spawn_worker();
    if (!w)
      return;
    job j = std::move(*it);
    it = queue_.erase(it);
    if (!start_job(*w, j)) {
      // The worker is gone: the job waits for the next turn.
      kill_worker(*w);
      queue_.push_front(std::move(j));
      return;
    }
  }
}

void server_loop::finish_job(worker &w, http_reply r) {
  w.busy = false;
  connection *c = find_connection(w.task.connection);
  w.task = job{};
  if (c && c->state == phase::running)
    reply(*c, std::move(r));
}

void server_loop::kill_worker(worker &w) {
  if (w.fd < 0)
    return;
  kill(w.pid, SIGKILL);
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, w.fd, nullptr);
  close(w.fd);
  w.fd = -1;
  w.busy = false;  // reaped on SIGCHLD: its pid stays ours until then
}

void server_loop::retire_worker(worker &w) {
  // Closing its end makes it exit after the request it has finished.
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, w.fd, nullptr);
  close(w.fd);
  w.fd = -1;
}

void server_loop::on_worker_event(worker &w) {
  char buf[65536];
  bool ended = false;
  for (;;) {
    const ssize_t n = read(w.fd, buf, sizeof(buf));
    if (n > 0) {
      w.in.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    break;
  }
  if (w.busy && w.in.size() >= outcome_header) {
    const auto kind = static_cast<outcome_kind>(get_u32(w.in, 0));
    const int exit_status = static_cast<int>(get_u32(w.in, 4));
    const size_t length = get_u32(w.in, 8);
    if (w.in.size() >= outcome_header + length) {
      http_reply r;
      if (kind == outcome_kind::too_large) {
        r = error_reply(503,
                        "the answer would be over " +
                            std::to_string(settings_.max_reply >> 20) + " MiB",
                        w.task.command);
      } else {
        r = command_reply(exit_status, w.in.substr(outcome_header, length));
        if (w.task.constant && r.status == 200)
          constant_replies_[w.task.args] = r;
      }
      w.in.clear();
      finish_job(w, std::move(r));
      // A worker that grew past a small part of a request's budget (4 MiB
      // of the default 48) hands its memory back by ending; another is
      // forked when needed.
      w.memory = memory_taken(w);
      if (!ended && w.memory > settings_.memory_limit / 12)
        retire_worker(w);
    }
  }
  if (ended && w.fd >= 0) {
    if (w.busy)
      finish_job(w, error_reply(503,
                                "the request needs more memory than its "
                                "budget, or its worker failed",
                                w.task.command));
    kill_worker(w);
  }
}

void server_loop::reap_children() {
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid <= 0)
      return;
    for (auto it = workers_.begin(); it != workers_.end(); ++it)
      if (it->second->pid == pid) {
        worker &w = *it->second;
        if (w.fd >= 0) {
          // It ended by itself: answer for its request, if any.
          if (w.busy)
            finish_job(w, error_reply(503, "the request's worker failed",
                                      w.task.command));
          epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, w.fd, nullptr);
          close(w.fd);
        }
        workers_.erase(it);  // nothing above adds a worker
        break;
      }
  }
}

// Enforces every deadline and budget; runs every few milliseconds.
void server_loop::sweep() {
  const steady::time_point now = steady::now();
  std::vector<uint64_t> expired;
  for (auto &entry : connections_) {
    connection &c = *entry.second;
    if (c.state == phase::reading && c.request_begun &&
        now - c.since > seconds(settings_.read_timeout))
      expired.push_back(c.id);
    else if (c.state == phase::reading && !c.request_begun &&
             now - c.since > seconds(settings_.idle_timeout))
      expired.push_back(c.id);
    else if (c.state == phase::writing &&
             now - c.since > seconds(settings_.write_timeout))
      expired.push_back(c.id);
    else if (c.state == phase::draining && now - c.since > seconds(drain_time))
      expired.push_back(c.id);
  }
  for (uint64_t id : expired) {
    connection *c = find_connection(id);
    if (c->state == phase::closed)
      continue;
    if (c->state == phase::reading && c->request_begun) {
      c->keep_alive = false;
      c->in.clear();
      reply(*c, error_reply(408, "the request did not arrive within " +
                                     decimal_seconds(settings_.read_timeout) +
                                     " s"));
    } else {
      close_connection(*c);
    }
  }

  // Each request has its budget, and the requests running together theirs:
  // over it, the largest stops.
  std::vector<worker *> over_budget;
  std::vector<const char *> reasons;
  size_t total = 0;
  worker *largest = nullptr;
  for (auto &entry : workers_) {
    worker &w = *entry.second;
    // A worker killed or retired holds its memory until it has exited.
    if (w.fd < 0) {
      total += memory_taken(w);
      continue;
    }
    // Idle workers hold little: one that grew is retired after its request.
    if (!w.busy || w.task.constant)
      continue;
    w.memory = memory_taken(w);
    total += w.memory;
    if (now > w.deadline) {
      over_budget.push_back(&w);
      reasons.push_back("time");
    } else if (!w.task.constant && w.memory > settings_.memory_limit) {
      // The formats document (kept once made, and of four kinds at most)
      // needs more than a request's budget while it is built.
      over_budget.push_back(&w);
      reasons.push_back("memory");
    } else if (!w.task.constant && (!largest || w.memory > largest->memory)) {
      largest = &w;
    }
  }
  // Only a request that took a good part of a budget is stopped for it:
  // workers still exiting may be what holds the memory.
  if (total > settings_.total_memory_limit && largest &&
      largest->memory > settings_.memory_limit / 12) {
    over_budget.push_back(largest);
    reasons.push_back("memory");
  }
  for (size_t i = 0; i < over_budget.size(); i++) {
    worker &w = *over_budget[i];
    const bool time = reasons[i][0] == 't';
    const std::string budget =
        time ? decimal_seconds(settings_.time_limit) + " s"
             : std::to_string(settings_.memory_limit >> 20) + " MiB";
    job task = std::move(w.task);
    kill_worker(w);
    w.memory = 0;
    w.task = std::move(task);
    finish_job(w, error_reply(503,
                              std::string("the request needs more ") +
                                  reasons[i] + " than its budget of " + budget,
                              w.task.command));
  }

  // A request that waited a whole time budget for a worker is refused.
  std::vector<job> waited;
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (now - it->queued <= seconds(settings_.time_limit)) {
      ++it;
      continue;
    }
    waited.push_back(std::move(*it));
    it = queue_.erase(it);
  }
  for (const job &j : waited)
    if (connection *c = find_connection(j.connection))
      if (c->state == phase::running)
        reply(*c, error_reply(503, "the server is busy", j.command));
}

void server_loop::end_of_turn() {
  while (!ready_.empty()) {
    std::vector<uint64_t> ready;
    ready.swap(ready_);
    for (uint64_t id : ready)
      if (connection *c = find_connection(id))
        if (c->state == phase::reading)
          next_request(*c);
    dispatch();
  }
  dispatch();
  for (uint64_t id : dead_)
    connections_.erase(id);
  dead_.clear();
}

void server_loop::stop_all() {
  for (auto &entry : workers_)
    if (entry.second->fd >= 0)
      kill_worker(*entry.second);
  for (auto &entry : workers_)
    waitpid(entry.second->pid, nullptr, 0);
  workers_.clear();
  for (auto &entry : connections_)
    close(entry.second->fd);
  connections_.clear();
}

// Runs a few ordinary commands in the loop's process before any worker is
// forked, so that the tables the library builds on first use are made once
// and shared by every worker, instead of copied into each.
void warm_library_tables() {
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"show", "--json", "--neighbours", "--", "0.1"},
        std::vector<std::string>{"eval", "--json", "--", "1/3 + sqrt2"},
        std::vector<std::string>{"decode", "--json", "--", "ieee_half",
                                 "3c00"}})
    run_command(args);
}

int server_loop::run() {
  warm_library_tables();
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd_ < 0)
    return 1;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = tag_listen;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &ev);
  ev.data.u64 = tag_signal;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, signal_fd_, &ev);

  constexpr int tick_ms = 5;
  steady::time_point next_sweep = steady::now();
  epoll_event events[256];
  while (!stopping_) {
    const int n = epoll_wait(epoll_fd_, events, 256, tick_ms);
    for (int i = 0; i < n && !stopping_; i++) {
      const uint64_t data = events[i].data.u64;
      if (data == tag_listen) {
        accept_connections();
      } else if (data == tag_signal) {
        signalfd_siginfo info;
        while (read(signal_fd_, &info, sizeof(info)) == sizeof(info)) {
          if (info.ssi_signo == SIGCHLD)
            reap_children();
          else
            stopping_ = true;
        }
      } else if ((data & tag_mask) == tag_worker) {
        const auto it = workers_.find(data & ~tag_mask);
        if (it != workers_.end() && it->second->fd >= 0)
          on_worker_event(*it->second);
      } else if (connection *c = find_connection(data)) {
        on_connection_event(*c, events[i].events);
      }
    }
    if (steady::now() >= next_sweep) {
      sweep();
      next_sweep = steady::now() + std::chrono::milliseconds(tick_ms);
    }
    end_of_turn();
  }
  stop_all();
  close(epoll_fd_);
  return 0;
}

}  // namespace

int run_server_loop(int listen_fd, int signal_fd,
                    const loop_settings &settings) {
  server_loop loop(listen_fd, signal_fd, settings);
  return loop.run();
}

}  // namespace real_tool
