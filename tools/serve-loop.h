// The connections and workers of `real serve`: one thread reads requests
// from every connection and writes their replies, and a pool of worker
// processes runs the tool's commands, one request at a time each.
#ifndef REAL_TOOLS_SERVE_LOOP_H
#define REAL_TOOLS_SERVE_LOOP_H

#include <cstddef>

#include "tools/serve-http.h"
#include "tools/serve.h"

namespace real_tool {

struct loop_settings {
  host_policy hosts;
  int workers = 8;
  double time_limit = 2.0;          // seconds of one request in a worker
  size_t memory_limit = 48u << 20;  // private bytes of one request's worker
  size_t total_memory_limit = 64u << 20;  // of the requests running
  double read_timeout = 5.0;              // seconds from a request's first byte
  double idle_timeout = 5.0;              // seconds of an idle connection
  double write_timeout = 10.0;            // seconds to write one reply
  size_t max_client_connections = 32;     // per client address
  size_t max_connections = 1000;          // in all
  size_t max_reply = 16u << 20;           // bytes of one document
};

// Serves LISTEN_FD (a listening, non-blocking TCP socket) until SIGNAL_FD
// (a signalfd of SIGINT, SIGTERM and SIGCHLD) reports SIGINT or SIGTERM.
// The calling thread must be the process's only one, since workers are
// forked from it.  Returns 0 after a clean stop.
int run_server_loop(int listen_fd, int signal_fd,
                    const loop_settings &settings);

}  // namespace real_tool

#endif
