// A small blocking HTTP/1.1 client over raw sockets, for the tests of
// `real serve`: requests are written byte for byte as the test gives them,
// so that ill-formed, pipelined and trickled requests can be sent.
#ifndef REAL_TESTS_SERVE_CLIENT_H
#define REAL_TESTS_SERVE_CLIENT_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

namespace serve_client {

// A connection to 127.0.0.1:PORT from SOURCE (a loopback address, so that
// tests can be several clients), or -1.
inline int connect_to(int port, const char *source = nullptr) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  if (source) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof(from)) != 0) {
      close(fd);
      return -1;
    }
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0) {
    close(fd);
    return -1;
  }
  const int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
  return fd;
}

inline bool send_all(int fd, const std::string &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

struct response {
  int status = 0;
  std::map<std::string, std::string> headers;  // names lowercased
  std::string body;
};

// Reads one response from FD within TIMEOUT_MS; BUFFER keeps bytes read past
// it (the next pipelined response).  False when the connection closes or
// the time runs out first.  The response to a HEAD (HEAD_ONLY) has no body.
inline bool read_response(int fd, response *out, int timeout_ms,
                          std::string *buffer, bool head_only = false) {
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const auto fill = [&]() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) != 1)
      return false;
    char buf[65536];
    const ssize_t n = read(fd, buf, sizeof(buf));
    if (n <= 0)
      return false;
    buffer->append(buf, static_cast<size_t>(n));
    return true;
  };
  size_t head_end;
  while ((head_end = buffer->find("\r\n\r\n")) == std::string::npos)
    if (!fill())
      return false;
  const std::string head = buffer->substr(0, head_end);
  *out = response{};
  out->status = std::atoi(head.substr(9, 3).c_str());
  size_t pos = head.find("\r\n");
  while (pos != std::string::npos && pos < head.size()) {
    const size_t next = head.find("\r\n", pos + 2);
    const std::string line = head.substr(pos + 2, next - pos - 2);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out->headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    pos = next;
  }
  const size_t length =
      !head_only && out->headers.count("content-length")
          ? std::strtoul(out->headers["content-length"].c_str(), nullptr, 10)
          : 0;
  while (buffer->size() < head_end + 4 + length)
    if (!fill())
      return false;
  out->body = buffer->substr(head_end + 4, length);
  buffer->erase(0, head_end + 4 + length);
  return true;
}

// True when the server closes FD within TIMEOUT_MS (bytes before the end
// are read and dropped).
inline bool closed_within(int fd, int timeout_ms) {
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) != 1)
      return false;
    char buf[4096];
    if (read(fd, buf, sizeof(buf)) <= 0)
      return true;
  }
}

// A GET of TARGET with the Host 127.0.0.1:PORT and the EXTRA header lines
// (each ending with CR LF).
inline std::string get(int port, const std::string &target,
                       const std::string &extra = "") {
  return "GET " + target +
         " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
         extra + "\r\n";
}

// A POST of the JSON BODY to TARGET.
inline std::string post(int port, const std::string &target,
                        const std::string &body) {
  return "POST " + target +
         " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace serve_client

#endif
