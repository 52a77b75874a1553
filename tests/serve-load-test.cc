// `real serve` under load, on loopback: 200 clients sending cheap requests,
// first alone and then beside 3 clients that keep sending the most
// expensive requests the limits allow and 20 connections that trickle a
// byte at a time.  The cheap requests must all succeed, their 99th
// percentile latency must stay under 50 ms or 5 times that of the run
// alone, whichever is larger, the server's memory (its processes'
// proportional sets) under 200 MB, and it must answer afterwards.
//
// SERVE_LOAD_SECONDS (default 20) sets the length of the loaded run.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/serve-client.h"

// Spawns one server and drives it from many threads in two timed runs, the second with heavy load
// beside the same cheap clients. Every loop watches one atomic stop flag, which a timer thread
// sets and which is cleared between the runs, once the threads of the first have ended. Each cheap
// client writes to a slot of its own and the slots are merged after the joins, while the expensive
// clients share a map under a lock. Memory is sampled by a thread of its own that reads /proc. All
// figures are printed before they are judged, so a failing run shows its numbers too.
extern char **environ;

namespace {

using steady = std::chrono::steady_clock;

// Starts the server in the constructor, which returns once the banner has given the port, and
// stops it in the destructor. A port still 0 means that no banner came, so the test must check it
// first.
struct server_process {
  pid_t pid = -1;
  int port = 0;

  explicit server_process(const std::vector<std::string> &args) {
    int fds[2];
    // On this return pid stays -1 and port 0: the destructor then has nothing to stop.
    if (pipe(fds) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they are added: standard output must become the
    // pipe before the pipe's own descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> all{REAL_TOOL_PATH, "serve", "--port", "0"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // The pointers lead into the strings of `all`, which must not grow or go away before
    // posix_spawn has used them.
    for (std::string &a : all)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn(&pid, REAL_TOOL_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end open, the read below would wait for ever if the
    // child died without a banner.
    close(fds[1]);
    std::string banner;
    char buf[256];
    std::smatch m;
    // The banner may arrive in pieces. The "/ " after the digits makes sure the number is whole:
    // ":80" cut from ":8025/ " does not match yet.
    while (!std::regex_search(banner, m, std::regex(":([0-9]+)/ "))) {
      const ssize_t n = read(fds[0], buf, sizeof(buf));
      if (n <= 0)
        break;
      banner.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (!m.empty())
      port = std::stoi(m[1]);
  }
  ~server_process() {
    // The guard matters: kill with -1 would signal every process the user may signal.
    if (pid > 0) {
      kill(pid, SIGTERM);
      // Reaps the child and waits until it has really ended.
      waitpid(pid, nullptr, 0);
    }
  }
};

// The proportional set size of process PID in kB (its private memory and
// its share of pages it shares), 0 when unknown.
long pss_kb(pid_t pid) {
  // Takes the first word of each line and skips the rest, up to the line "Pss:". The whole word is
  // compared, so longer names that begin with Pss do not count. A process that has ended gives no
  // line, hence 0.
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "Pss:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 20, '\n');
  }
  return 0;
}

// The resident set in kB, with shared pages counted in full. The 6 skips "VmRSS:"; atol passes
// over the blanks and stops before the unit. 0 when the process is gone.
long rss_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0)
      return std::atol(line.c_str() + 6);
  return 0;
}

// Finds the direct children of PARENT by reading the parent's id from the stat line of every
// process. Children of children are not found.
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> pids;
  DIR *proc = opendir("/proc");
  if (!proc)
    return pids;
  while (dirent *entry = readdir(proc)) {
    // Names that are not numbers, such as "self", give 0 and are skipped.
    const pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0)
      continue;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The command name stands in parentheses and may hold blanks and parentheses itself, so the
    // last one counts. In "12 (a) b) S 7" the fields then start at "S 7". A process that ended
    // meanwhile has an empty line and is skipped.
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos)
      continue;
    std::istringstream fields(stat.substr(paren + 2));
    char state;
    pid_t ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent)
      pids.push_back(pid);
  }
  closedir(proc);
  return pids;
}

// Serves for one sample and for the peaks over a run. In the peaks the resident figures and the
// proportional total may stem from different samples.
struct memory_figures {
  long server_rss_kb = 0;  // the serving process alone
  long total_pss_kb = 0;   // it and its workers
  long total_rss_kb = 0;
  std::set<pid_t> workers;    // every worker seen
  std::vector<long> largest;  // the workers' figures at the peak
};

// Takes one sample. The processes are read one after another, so a worker that ends on the way may
// count as 0. Proportional sizes can be added up: 10 MB shared by four processes add 10 MB there,
// but 40 MB to the resident total.
memory_figures measure_memory(pid_t server) {
  memory_figures m;
  m.server_rss_kb = rss_kb(server);
  m.total_pss_kb = pss_kb(server);
  m.total_rss_kb = m.server_rss_kb;
  for (pid_t child : children_of(server)) {
    const long kb = pss_kb(child);
    m.total_pss_kb += kb;
    m.largest.push_back(kb);
    m.total_rss_kb += rss_kb(child);
    m.workers.insert(child);
  }
  return m;
}

// The processor time process PID has used, in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // After the command name comes field 3, the state, so the count starts at 3. Fields 14 and 15
  // are the user and system time in clock ticks; at 100 ticks a second, 250 ticks are 2.5 s.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; i++)
    if (i == 14 || i == 15)
      ticks += std::atof(field.c_str());
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The cheap requests, as a browser on the page sends them.
std::string cheap_request(int port, std::mt19937_64 &rng) {
  // The kind and the value both come from the client's own generator, so its seed fixes the
  // sequence of its requests.
  switch (rng() % 5) {
    case 0: {
      std::uniform_real_distribution<double> d(-1e6, 1e6);
      char value[64];
      // Below 1e6 in size, %.17g writes digits, a point, a minus sign and at most a negative
      // exponent. No '+' appears, which a query would turn into a blank.
      std::snprintf(value, sizeof(value), "%.17g", d(rng));
      return serve_client::get(
          port, std::string("/api/show?format=double,single&value=") + value);
    }
    case 1:
      return serve_client::post(port, "/api/eval",
                                R"({"expr": "1/3 + 2", "format": "single"})");
    case 2:
      return serve_client::get(port, "/api/decode?format=half&image=3c00");
    case 3:
      return serve_client::get(port, "/api/formats");
    default:
      return serve_client::get(port, "/app.js");
  }
}

// The most expensive requests the limits allow: argument reduction far
// beyond any time budget, a body at its limit whose fold keeps every step,
// every format with exact digits and neighbours of a value at the bottom of
// the widest range, a 60000-digit number in every format.
std::string expensive_request(int port, int kind) {
  switch (kind % 4) {
    case 0:
      return serve_client::get(
          port, "/api/eval?format=real_internal&expr=sin(0x1p33000000)");
    case 1: {
      std::string sum = "1";
      // The sum grows by two characters from one, so it ends at 65473. The JSON around it adds 39,
      // which keeps the body just under 64 KiB.
      while (sum.size() < 64 * 1024 - 64)
        sum += "+1";
      return serve_client::post(
          port, "/api/eval",
          R"({"format": "real_internal", "expr": ")" + sum + R"("})");
    }
    case 2:
      return serve_client::get(port,
                               "/api/show?value=0x1p-33554432&digits=exact&"
                               "neighbours=1");
    default:
      // Sent as a POST: so many digits fit the body's limit but not that of the request line.
      return serve_client::post(port, "/api/show",
                                R"({"value": "0.)" + std::string(60000, '7') +
                                    R"(", "digits": "exact"})");
  }
}

// A client's own latencies are in the order of its requests; the merged ones are sorted. The
// merged first_error is that of the lowest-numbered client with an error, not the earliest in
// time.
struct cheap_figures {
  std::vector<double> latencies_ms;
  long errors = 0;
  std::string first_error;
};

// CLIENTS keep-alive clients (from several loopback addresses) sending
// cheap requests back to back until STOP.
cheap_figures run_cheap_clients(int port, int clients,
                                const std::atomic<bool> &stop) {
  // Sized before the threads start and never resized: each thread writes only its own element, so
  // no lock is needed.
  std::vector<cheap_figures> each(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; i++)
    threads.emplace_back([&, i] {
      cheap_figures &mine = each[static_cast<size_t>(i)];
      std::mt19937_64 rng(static_cast<uint64_t>(i) * 7919 + 1);
      const std::string source = "127.0.1." + std::to_string(1 + i % 8);
      int fd = -1;
      std::string buffer;
      // Counts an error, keeps the text of the first one, and drops the connection; the next turn
      // opens a new one.
      const auto fail = [&](const std::string &why) {
        if (mine.errors++ == 0)
          mine.first_error = why;
        if (fd >= 0)
          close(fd);
        fd = -1;
      };
      while (!stop) {
        if (fd < 0) {
          fd = serve_client::connect_to(port, source.c_str());
          // Bytes left from the old connection would be taken for the start of the next reply.
          buffer.clear();
          if (fd < 0) {
            fail("cannot connect");
            continue;
          }
        }
        const std::string request = cheap_request(port, rng);
        // The clock starts with the connection open and the request built, so a latency runs from
        // the first byte sent to the whole reply read.
        const steady::time_point t0 = steady::now();
        serve_client::response r;
        if (!serve_client::send_all(fd, request) ||
            !serve_client::read_response(fd, &r, 10000, &buffer)) {
          fail("no reply to " + request.substr(0, 60));
          continue;
        }
        // Taken before the status is looked at: an error reply counts as a latency too, a missing
        // reply does not.
        mine.latencies_ms.push_back(
            std::chrono::duration<double, std::milli>(steady::now() - t0)
                .count());
        if (r.status != 200)
          fail("HTTP " + std::to_string(r.status) + " for " +
               request.substr(0, 60) + ": " + r.body.substr(0, 200));
        else if (r.headers["connection"] == "close") {
          // A close the server announced is no error; the next turn connects again.
          close(fd);
          fd = -1;
        }
      }
      if (fd >= 0)
        close(fd);
    });
  for (std::thread &t : threads)
    t.join();
  cheap_figures all;
  for (const cheap_figures &f : each) {
    all.latencies_ms.insert(all.latencies_ms.end(), f.latencies_ms.begin(),
                            f.latencies_ms.end());
    if (all.errors == 0 && f.errors)
      all.first_error = f.first_error;
    all.errors += f.errors;
  }
  std::sort(all.latencies_ms.begin(), all.latencies_ms.end());
  return all;
}

// SORTED must be in ascending order. The index is rounded down: of 1000 values, p = 0.99 takes
// 0.99 * 999 = 989.01, so number 989 counted from 0. p = 1 gives the largest, and no values give
// 0.
double percentile(const std::vector<double> &sorted, double p) {
  if (sorted.empty())
    return 0;
  const size_t i =
      std::min(sorted.size() - 1, static_cast<size_t>(p * (sorted.size() - 1)));
  return sorted[i];
}

// The replies the expensive clients got, by status.
struct expensive_figures {
  std::mutex lock;
  // The key -1 counts requests that got no whole reply.
  std::map<int, long> statuses;
};

void run_expensive_client(int port, int index, const std::atomic<bool> &stop,
                          expensive_figures *figures) {
  // Starting at its own index, each client sends a different kind first and then goes through all
  // four in turn.
  int kind = index;
  int fd = -1;
  std::string buffer;
  while (!stop) {
    if (fd < 0) {
      fd = serve_client::connect_to(port, "127.0.2.1");
      buffer.clear();
      if (fd < 0)
        return;
    }
    serve_client::response r;
    const bool ok =
        serve_client::send_all(fd, expensive_request(port, kind++)) &&
        serve_client::read_response(fd, &r, 30000, &buffer);
    {
      std::lock_guard<std::mutex> guard(figures->lock);
      figures->statuses[ok ? r.status : -1]++;
    }
    // Without a whole reply the connection cannot be used again: a late one would be taken for the
    // answer to the next request.
    if (!ok || r.headers["connection"] == "close") {
      close(fd);
      fd = -1;
    }
  }
  if (fd >= 0)
    close(fd);
}

// CONNECTIONS connections that each send one byte of a request a second;
// when the server closes one, another takes its place.  Returns how many
// the server refused with 408.
long run_slow_clients(int port, int connections,
                      const std::atomic<bool> &stop) {
  // The padding makes the request more than 200 bytes long, so at one byte a second it cannot be
  // complete within the default run.
  const std::string request =
      serve_client::get(port, "/api/show?value=1",
                        "X-Padding: " + std::string(200, 'x') + "\r\n");
  struct slow {
    int fd = -1;
    size_t sent = 0;
  };
  std::vector<slow> slows(static_cast<size_t>(connections));
  long refused = 0;
  while (!stop) {
    for (slow &s : slows) {
      if (s.fd < 0) {
        s.fd = serve_client::connect_to(port, "127.0.3.1");
        s.sent = 0;
        if (s.fd < 0)
          continue;
      }
      pollfd p{s.fd, POLLIN, 0};
      // Readable means a reply or a close. This is looked at before sending, as a byte sent after
      // the server closed could bring a reset and lose the 408.
      if (poll(&p, 1, 0) == 1) {
        serve_client::response r;
        std::string buffer;
        if (serve_client::read_response(s.fd, &r, 1000, &buffer) &&
            r.status == 408)
          refused++;
        close(s.fd);
        s.fd = -1;
        continue;
      }
      // The last four bytes, the blank line that ends the head, are held back, so the request
      // stays incomplete however long the run is.
      if (s.sent + 4 < request.size() &&
          serve_client::send_all(s.fd, request.substr(s.sent, 1)))
        s.sent++;
    }
    // The second is slept in tenths so that a stop is noticed soon.
    for (int i = 0; i < 10 && !stop; i++)
      usleep(100 * 1000);
  }
  for (slow &s : slows)
    if (s.fd >= 0)
      close(s.fd);
  return refused;
}

TEST(ServeLoad, CheapRequestsStayFastBesideExpensiveAndTricklingOnes) {
  const char *seconds_env = std::getenv("SERVE_LOAD_SECONDS");
  const int loaded_seconds = seconds_env ? std::atoi(seconds_env) : 20;
  // A quarter of the loaded run, but at least 2 s: 20 gives 5, and 4 gives 2.
  const int alone_seconds = std::max(2, loaded_seconds / 4);
  server_process server({});
  ASSERT_GT(server.port, 0);
  const int port = server.port;

  // The formats document is made once and kept: a page load asks for it.
  {
    const int fd = serve_client::connect_to(port);
    serve_client::response r;
    std::string buffer;
    ASSERT_TRUE(
        serve_client::send_all(fd, serve_client::get(port, "/api/formats")));
    ASSERT_TRUE(serve_client::read_response(fd, &r, 30000, &buffer));
    ASSERT_EQ(r.status, 200);
    close(fd);
  }

  // From here to the last join no ASSERT may return from the test: destroying a thread that is not
  // joined ends the whole program.
  std::atomic<bool> stop{false};
  std::thread timer([&] {
    std::this_thread::sleep_for(std::chrono::seconds(alone_seconds));
    stop = true;
  });
  const cheap_figures alone = run_cheap_clients(port, 200, stop);
  timer.join();

  // Cleared only after the first timer is joined and before the new threads start, which would
  // otherwise leave at once.
  stop = false;
  expensive_figures expensive;
  long slow_refused = 0;
  memory_figures peak;
  std::vector<std::thread> others;
  for (int i = 0; i < 3; i++)
    others.emplace_back(run_expensive_client, port, i, std::cref(stop),
                        &expensive);
  others.emplace_back([&] { slow_refused = run_slow_clients(port, 20, stop); });
  others.emplace_back([&] {
    while (!stop) {
      const memory_figures m = measure_memory(server.pid);
      peak.server_rss_kb = std::max(peak.server_rss_kb, m.server_rss_kb);
      // The workers' figures belong to the total they were measured with, so both are replaced
      // together.
      if (m.total_pss_kb > peak.total_pss_kb) {
        peak.total_pss_kb = m.total_pss_kb;
        peak.largest = m.largest;
      }
      peak.total_rss_kb = std::max(peak.total_rss_kb, m.total_rss_kb);
      peak.workers.insert(m.workers.begin(), m.workers.end());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  timer = std::thread([&] {
    std::this_thread::sleep_for(std::chrono::seconds(loaded_seconds));
    stop = true;
  });
  const double cpu_before = cpu_seconds(server.pid);
  const cheap_figures loaded = run_cheap_clients(port, 200, stop);
  timer.join();
  const double cpu_loaded = cpu_seconds(server.pid) - cpu_before;
  // The peaks and the count of refusals are written by these threads without a lock and may be
  // read only after the joins.
  for (std::thread &t : others)
    t.join();

  const double p99_alone = percentile(alone.latencies_ms, 0.99);
  const double p99_loaded = percentile(loaded.latencies_ms, 0.99);
  std::printf(
      "cheap requests alone: %zu in %d s, p50 %.2f ms, p99 %.2f ms, max "
      "%.2f ms, %ld errors\n",
      alone.latencies_ms.size(), alone_seconds,
      percentile(alone.latencies_ms, 0.5), p99_alone,
      percentile(alone.latencies_ms, 1), alone.errors);
  std::printf(
      "cheap requests loaded: %zu in %d s, p50 %.2f ms, p99 %.2f ms, max "
      "%.2f ms, %ld errors\n",
      loaded.latencies_ms.size(), loaded_seconds,
      percentile(loaded.latencies_ms, 0.5), p99_loaded,
      percentile(loaded.latencies_ms, 1), loaded.errors);
  std::printf("expensive replies:");
  for (const auto &s : expensive.statuses)
    std::printf(" %ld x HTTP %d", s.second, s.first);
  std::printf("\ntrickling connections refused with 408: %ld\n", slow_refused);
  // Sorting through reverse iterators puts the largest first.
  std::sort(peak.largest.rbegin(), peak.largest.rend());
  std::printf("workers at the peak (kB):");
  for (long kb : peak.largest)
    std::printf(" %ld", kb);
  std::printf("\n");
  std::printf("serving process: %.1f s of processor time; %zu workers seen\n",
              cpu_loaded, peak.workers.size());
  std::printf(
      "peak memory: serving process %.1f MB resident; with its workers "
      "%.1f MB proportional, %.1f MB resident\n",
      peak.server_rss_kb / 1024.0, peak.total_pss_kb / 1024.0,
      peak.total_rss_kb / 1024.0);

  EXPECT_EQ(alone.errors, 0) << alone.first_error;
  EXPECT_EQ(loaded.errors, 0) << loaded.first_error;
  // With 4 ms alone the limit is 50 ms; with 15 ms alone it is 75 ms.
  EXPECT_LT(p99_loaded, std::max(50.0, 5 * p99_alone));
  EXPECT_LT(peak.total_pss_kb, 200 * 1024);
  // A refusal such as 503 is a reply and passes; only silence or a broken connection fails.
  EXPECT_EQ(expensive.statuses.count(-1), 0u)
      << "an expensive request got no reply";
  EXPECT_GT(slow_refused, 0);

  // It still answers.
  const int fd = serve_client::connect_to(port);
  serve_client::response r;
  std::string buffer;
  ASSERT_TRUE(serve_client::send_all(
      fd, serve_client::get(port, "/api/show?value=0.1&format=double")));
  ASSERT_TRUE(serve_client::read_response(fd, &r, 5000, &buffer));
  EXPECT_EQ(r.status, 200);
  close(fd);
}

}  // namespace
