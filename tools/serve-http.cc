// `real serve`: reading HTTP/1.1 requests, checking where they come from,
// and writing replies.
#include "tools/serve-http.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace real_tool {
namespace {

// The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
// char can hold for bytes from 0x80 up.
std::string lowercase(std::string text) {
  for (char &c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Strips blanks and tabs at both ends and keeps those inside; text made only of them gives an
// empty string.
std::string trim_blanks(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// RFC 9110's tchar: the characters of methods and header names.
bool is_token_char(char c) {
  // Searching a std::string rather than using strchr keeps a NUL byte out, since strchr would
  // match the terminator.
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string("!#$%&'*+-.^_`|~").find(c) != std::string::npos;
}

// all_of is true for an empty range, so emptiness is tested on its own; a header line such as ":
// x" fails here.
bool is_token(const std::string &text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char);
}

// The outcome carries only the failed state and the reply to send; its request keeps its default
// contents.
parse_outcome refuse(int status, const std::string &message) {
  parse_outcome out;
  out.state = parse_state::failed;
  out.refusal = error_reply(status, message);
  return out;
}

// Gives 0 to 15, or -1 for anything else; 'F' is lowered to 'f' and gives 5 + 10 = 15.
int hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// TEXT with %XX escapes decoded (and '+' as a blank when PLUS_IS_BLANK);
// false for a '%' not followed by two hexadecimal digits.
bool percent_decode(const std::string &text, bool plus_is_blank,
                    std::string *out) {
  out->clear();
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '%') {
      // Both digits must lie inside TEXT: for "%41", 0 + 2 < 3 holds and the result is 4 * 16 + 1
      // = 65, 'A', while "%4" leaves hi at -1. A bad hi also makes lo -1, so the one test below
      // covers both.
      const int hi = i + 2 < text.size() ? hex_digit(text[i + 1]) : -1;
      const int lo = hi >= 0 ? hex_digit(text[i + 2]) : -1;
      if (lo < 0)
        return false;
      out->push_back(static_cast<char>(hi * 16 + lo));
      // Together with the loop's own step this passes the three characters of the escape, so a
      // decoded '%' is never decoded again.
      i += 2;
    } else if (text[i] == '+' && plus_is_blank) {
      out->push_back(' ');
    } else {
      out->push_back(text[i]);
    }
  }
  return true;
}

// The end of the head (the index just past its blank line) in BYTES, 0 while
// it is incomplete, or npos when a CR or LF stands alone.
size_t end_of_head(const std::string &bytes) {
  for (size_t i = 0; i < bytes.size(); i++) {
    if (bytes[i] == '\n')
      return std::string::npos;
    if (bytes[i] != '\r')
      continue;
    // A CR at the very end may still get its LF with the next bytes, so this is incomplete rather
    // than malformed.
    if (i + 1 == bytes.size())
      return 0;
    if (bytes[i + 1] != '\n')
      return std::string::npos;
    // Two CR LF pairs in a row end the head. "GET / HTTP/1.1\r\n\r\n" has its first CR at 14 and
    // gives 18. Scanning stops here, so a lone LF in the body is not refused.
    if (i + 3 < bytes.size() && bytes[i + 2] == '\r' && bytes[i + 3] == '\n')
      return i + 4;
    if (i + 2 < bytes.size() && bytes[i + 2] == '\r' && i + 3 == bytes.size())
      return 0;
    // Steps over the LF of a checked pair; otherwise the next turn would take it for a lone one.
    i++;
  }
  return 0;
}

// The request line "METHOD TARGET HTTP/1.x" into REQUEST.
bool read_request_line(const std::string &line, http_request *request,
                       parse_outcome *failure) {
  const size_t sp1 = line.find(' ');
  // With no first blank, sp2 becomes npos as well, so the test below catches a missing first
  // blank, a missing second one and a third one together.
  const size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string::npos ||
      line.find(' ', sp2 + 1) != std::string::npos) {
    *failure = refuse(400, "malformed HTTP request line");
    return false;
  }
  request->method = line.substr(0, sp1);
  const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string version = line.substr(sp2 + 1);
  if (!is_token(request->method) || target.empty() || target[0] != '/') {
    *failure = refuse(400, "malformed HTTP request line");
    return false;
  }
  // "HTTP/1.0" and "HTTP/1.1" pass. "HTTP/2.0" and "HTTP/1.2" get 505 for their "HTTP/" prefix,
  // and "FOO/1.1" gets 400.
  if (version.size() != 8 || version.compare(0, 7, "HTTP/1.") != 0 ||
      (version[7] != '0' && version[7] != '1')) {
    *failure = version.compare(0, 5, "HTTP/") == 0
                   ? refuse(505, "only HTTP/1.0 and HTTP/1.1 are served")
                   : refuse(400, "malformed HTTP request line");
    return false;
  }
  request->minor_version = version[7] - '0';
  // Runs on the raw target, before decoding. The unsigned cast lets bytes from 0x80 up through; as
  // negative chars they would count as control characters.
  for (char c : target)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
      *failure = refuse(400, "malformed HTTP request target");
      return false;
    }
  const size_t question = target.find('?');
  // The query stays encoded, because read_query_params has to split it at '&' and '=' before
  // decoding. Only the path is decoded here, and '+' in it stays a plus.
  if (question != std::string::npos)
    request->query = target.substr(question + 1);
  if (!percent_decode(target.substr(0, question), false, &request->path)) {
    *failure = refuse(400, "malformed escape in the request path");
    return false;
  }
  return true;
}

// The header lines of HEAD (after the request line) into REQUEST.
bool read_header_lines(const std::string &head, size_t pos,
                       http_request *request, parse_outcome *failure) {
  // HEAD must end with its blank line, as end_of_head ensures; so the search for CR LF finds one
  // for each line, and the empty line ends the loop.
  while (pos < head.size()) {
    const size_t end = head.find("\r\n", pos);
    const std::string line = head.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty())
      break;
    const size_t colon = line.find(':');
    // A line that begins with a blank would continue the previous one, a
    // form HTTP/1.1 retired; a blank before the colon is refused too.
    if (colon == std::string::npos || !is_token(line.substr(0, colon))) {
      *failure = refuse(400, "malformed HTTP header line");
      return false;
    }
    // Blanks around the value are not part of it, so "Host:  a " and "Host:a" store the same
    // value.
    const std::string value = trim_blanks(line.substr(colon + 1));
    for (char c : value)
      if ((static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7f) {
        *failure = refuse(400, "control character in an HTTP header");
        return false;
      }
    // Tested before the append, so exactly max_header_count headers are accepted and the next one
    // is refused.
    if (request->headers.size() == max_header_count) {
      *failure = refuse(431, "the request has too many headers");
      return false;
    }
    // Names are stored in lower case, which lets header_values compare them exactly; values keep
    // their case. Repeated headers stay separate entries in order of arrival.
    request->headers.emplace_back(lowercase(line.substr(0, colon)), value);
  }
  return true;
}

// The comma-separated elements of every VALUES member, lowercased.
std::vector<std::string> list_elements(const std::vector<std::string> &values) {
  std::vector<std::string> elements;
  for (const std::string &value : values) {
    size_t pos = 0;
    // An element that ends at the end of VALUE sets pos to size + 1, which stops the loop. "a, ,B"
    // gives "a" and "b", the empty element being dropped.
    while (pos <= value.size()) {
      size_t comma = value.find(',', pos);
      if (comma == std::string::npos)
        comma = value.size();
      const std::string element =
          lowercase(trim_blanks(value.substr(pos, comma - pos)));
      if (!element.empty())
        elements.push_back(element);
      pos = comma + 1;
    }
  }
  return elements;
}

// The length of the body from the Content-Length headers (several equal
// values count as one), -1 when there is none, -2 when they are malformed
// or disagree, -3 when it is over the limit.
long long body_length(const http_request &request) {
  const std::vector<std::string> values =
      list_elements(request.header_values("content-length"));
  if (values.empty())
    return -1;
  // Values are compared as text: "5, 5" gives 5, but "5, 05" disagrees and gives -2. A sign is not
  // a digit, so "-1" and "+5" give -2 too.
  for (const std::string &v : values)
    if (v != values[0] ||
        v.find_first_not_of("0123456789") != std::string::npos)
      return -2;
  // Twelve digits fit a long long, so atoll below cannot overflow. Leading zeros count towards the
  // twelve.
  if (values[0].size() > 12)
    return -3;
  const long long length = std::atoll(values[0].c_str());
  return length > static_cast<long long>(max_request_body) ? -3 : length;
}

// Whether the connection stays open after REQUEST's reply.
bool wants_keep_alive(const http_request &request) {
  const std::vector<std::string> options =
      list_elements(request.header_values("connection"));
  const auto has = [&](const char *option) {
    return std::find(options.begin(), options.end(), option) != options.end();
  };
  // "close" wins over "keep-alive" when both are given. Without either, HTTP/1.1 stays open and
  // HTTP/1.0 closes.
  if (has("close"))
    return false;
  return request.minor_version == 1 || has("keep-alive");
}

}  // namespace

// NAME must be given in lower case, the form in which read_header_lines stores names. The result
// is empty when the header is absent.
std::vector<std::string> http_request::header_values(
    const std::string &name) const {
  std::vector<std::string> values;
  for (const auto &h : headers)
    if (h.first == name)
      values.push_back(h.second);
  return values;
}

// BYTES must begin at the start of a request. Nothing is kept between calls, so after more input
// arrives the whole buffer is parsed again. The outcome is a refusal, a default parse_outcome
// while the head is incomplete, head_read while the body is short, or complete.
parse_outcome parse_http_request(const std::string &bytes) {
  const size_t head_end = end_of_head(bytes);
  if (head_end == std::string::npos)
    return refuse(400, "HTTP lines must end with CR LF");
  const size_t line_end = bytes.find("\r\n");
  // Comes before the test for an incomplete head, so a request line that never ends is refused as
  // soon as it is too long. The 16 has to cover the method, two blanks and the version: "GET" uses
  // 3 + 2 + 8 = 13 of them.
  if ((line_end == std::string::npos ? bytes.size() : line_end) >
      max_request_target + 16)
    return refuse(414, "the request URI is too long");
  if (head_end == 0) {
    // While no blank line has been seen, all the bytes belong to the head, so their count bounds
    // what has to be buffered for it.
    if (bytes.size() > max_request_head)
      return refuse(431, "the request headers are too long");
    return parse_outcome{};
  }
  // A head can arrive whole in one piece and never pass through the branch above, so the limit is
  // applied again.
  if (head_end > max_request_head)
    return refuse(431, "the request headers are too long");

  parse_outcome out;
  // REQUEST lives inside OUT, which is also passed as the failure. A refusal written there
  // replaces the request too, so the readers return at once after setting it.
  http_request &request = out.request;
  if (!read_request_line(bytes.substr(0, line_end), &request, &out) ||
      !read_header_lines(bytes.substr(0, head_end), line_end + 2, &request,
                         &out))
    return out;
  // Measures the decoded path plus the raw query, without the '?', so a path with escapes counts
  // for less than it took on the wire.
  if (request.path.size() + request.query.size() > max_request_target)
    return refuse(414, "the request URI is too long");

  // Required of HTTP/1.0 requests as well. check_request takes the front of this list without
  // testing it, and so depends on this refusal.
  if (request.header_values("host").size() != 1)
    return refuse(400, "a request must have exactly one Host header");
  const long long length = body_length(request);
  if (length == -2)
    return refuse(400, "the Content-Length headers are malformed or disagree");
  if (length == -3)
    return refuse(413, "the request body is over 64 KiB");
  // No transfer coding is decoded, so even "chunked" is refused: with 400 when a Content-Length is
  // also there, since two framings could place the end of the body differently, and with 411
  // otherwise.
  if (!request.header_values("transfer-encoding").empty())
    return length >= 0 ? refuse(400, "Content-Length beside Transfer-Encoding")
                       : refuse(411, "send the body with a Content-Length");
  const std::vector<std::string> expect =
      list_elements(request.header_values("expect"));
  if (!expect.empty()) {
    if (expect.size() != 1 || expect[0] != "100-continue")
      return refuse(417, "only Expect: 100-continue is understood");
    request.expects_continue = true;
  }
  request.keep_alive = wants_keep_alive(request);

  const size_t body_size = length < 0 ? 0 : static_cast<size_t>(length);
  // head_end is at most bytes.size(), so the unsigned subtraction cannot wrap. In the head_read
  // outcome the request is filled in except for its body, with expects_continue and keep_alive
  // already set.
  if (bytes.size() - head_end < body_size) {
    out.state = parse_state::head_read;
    return out;
  }
  request.body = bytes.substr(head_end, body_size);
  // Bytes past this count belong to whatever follows. With a head of 60 bytes, a Content-Length of
  // 5 and 70 bytes at hand, consumed is 65 and 5 bytes remain.
  out.consumed = head_end + body_size;
  out.state = parse_state::complete;
  return out;
}

// Builds the lowercase "host:port" strings that check_request compares whole with Host and Origin.
// The bind address and the loopback names are always included; EXTRA adds more.
host_policy make_host_policy(const std::string &bind_host, int port,
                             const std::vector<std::string> &extra) {
  const auto bracketed = [](std::string host) {
    host = lowercase(host);
    // A colon in a name without a port marks an IPv6 address, which a Host header writes in
    // brackets: "::1" becomes "[::1]".
    if (host.find(':') != std::string::npos && host.front() != '[')
      host = "[" + host + "]";
    return host;
  };
  const std::string suffix = ":" + std::to_string(port);
  std::vector<std::string> names{bracketed(bind_host), "localhost", "127.0.0.1",
                                 "[::1]"};
  host_policy policy;
  // Keeps each entry once, for instance when the bind host is itself "localhost".
  const auto allow = [&](const std::string &host) {
    if (std::find(policy.hosts.begin(), policy.hosts.end(), host) ==
        policy.hosts.end())
      policy.hosts.push_back(host);
  };
  for (const std::string &name : extra) {
    const std::string host = lowercase(name);
    // A name that ends with :DIGITS has its port; an IPv6 address needs
    // brackets to carry one.
    const size_t colon = host.rfind(':');
    // "example.org:8080" and "[::1]:8080" have a port. "::1" does not, as its last colon is not
    // its first, and neither does "[::1]", where "1]" is not all digits. The npos test comes
    // first, so front() is never called on an empty name.
    const bool has_port =
        colon != std::string::npos && colon + 1 < host.size() &&
        host.find_first_not_of("0123456789", colon + 1) == std::string::npos &&
        (host.front() == '[' ? host[colon - 1] == ']'
                             : host.find(':') == colon);
    if (has_port)
      allow(host);
    else
      names.push_back(bracketed(host));
  }
  for (const std::string &name : names) {
    allow(name + suffix);
    // Clients leave the default port of http out of Host and Origin, so on port 80 the bare name
    // must match as well.
    if (port == 80)
      allow(name);
  }
  return policy;
}

// Expects a request that parse_http_request accepted. The first failing check decides the reply;
// status 0 at the end means that none failed.
http_reply check_request(const http_request &request,
                         const host_policy &policy) {
  const std::string host = lowercase(request.header_values("host").front());
  const auto allowed = [&](const std::string &h) {
    return std::find(policy.hosts.begin(), policy.hosts.end(), h) !=
           policy.hosts.end();
  };
  // A browser sends the name from the URL in Host, so a page under a foreign name that resolves to
  // this address gets 421.
  if (!allowed(host))
    return error_reply(
        421, "this server does not answer for the host '" + host + "'");
  const std::vector<std::string> origins = request.header_values("origin");
  if (origins.size() > 1)
    return error_reply(403, "a request may have one Origin");
  if (!origins.empty()) {
    const std::string origin = lowercase(origins[0]);
    if (origin.compare(0, 7, "http://") != 0 || !allowed(origin.substr(7)))
      return error_reply(
          403, "requests from the origin '" + origins[0] + "' are refused");
  }
  if (request.method == "POST") {
    const std::vector<std::string> types =
        request.header_values("content-type");
    // Parameters after ';' are ignored, so "Application/JSON; charset=utf-8" passes. A missing or
    // repeated header gives the empty type and thus 415, even when the POST has no body.
    const std::string type =
        types.size() == 1
            ? lowercase(trim_blanks(types[0].substr(0, types[0].find(';'))))
            : "";
    if (type != "application/json")
      return error_reply(415, "a POST body must be sent as application/json");
  }
  return http_reply{0, "", ""};
}

bool read_query_params(const std::string &query, request_params *params,
                       std::string *error) {
  size_t pos = 0;
  while (pos < query.size()) {
    size_t amp = query.find('&', pos);
    if (amp == std::string::npos)
      amp = query.size();
    // Split first, decode second: "a=1%262&b=x+y" gives a = "1&2" and b = "x y". Decoding first
    // would cut the value of a at its '&'.
    const std::string pair = query.substr(pos, amp - pos);
    pos = amp + 1;
    if (pair.empty())
      continue;
    // Only the first '=' separates, so "e=1=1" gives the value "1=1". A name without '=' gets an
    // empty value.
    const size_t eq = pair.find('=');
    std::string name, value;
    if (!percent_decode(pair.substr(0, eq), true, &name) ||
        !percent_decode(eq == std::string::npos ? "" : pair.substr(eq + 1),
                        true, &value)) {
      *error = "malformed escape in the request query";
      return false;
    }
    // Names are compared after decoding, so "a=1&%61=2" is a duplicate. On failure PARAMS keeps
    // the pairs read before it.
    if (!params->emplace(name, value).second) {
      *error = "parameter '" + name + "' is given twice";
      return false;
    }
  }
  return true;
}

// A status missing from this table still forms a valid status line, with "Unknown" as its reason.
const char *http_reason(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 417:
      return "Expectation Failed";
    case 421:
      return "Misdirected Request";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Unknown";
  }
}

std::string format_http_reply(const http_reply &reply, bool keep_alive,
                              bool head_only) {
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                    http_reason(reply.status) + "\r\n";
  if (!reply.content_type.empty())
    out += "Content-Type: " + reply.content_type + "\r\n";
  // The length is that of the full body even when HEAD_ONLY leaves it out, since a reply to HEAD
  // states the length that GET would send.
  out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  if (!reply.allow.empty())
    out += "Allow: " + reply.allow + "\r\n";
  out += "X-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\n";
  // HTTP/1.1 connections persist by default, so only closing has to be announced.
  out += keep_alive ? "" : "Connection: close\r\n";
  out += "\r\n";
  if (!head_only)
    out += reply.body;
  return out;
}

}  // namespace real_tool
