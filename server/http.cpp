#include "server/http.h"

#include "app/api_error.h"
#include "app/request_json.h"
#include "server/connection.h"
#include "server/routes.h"
#include "server/static_files.h"

#include <httplib.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tillora::server {
namespace {

// The body is moved into the response: the library's set_content would copy it.
// An answer made twice (a refusal of a handler, then of the error handler)
// carries its type once.
void send(httplib::Response& res, HttpReply reply) {
  res.status = reply.status;
  if (reply.status == 204) return;
  res.body = std::move(reply.body);
  res.headers.erase("Content-Type");
  res.set_header("Content-Type", "application/json");
}

// Compared with the Host the request sent, byte for byte: an escaped
// "127.0.0.1%3A8000" is not this server's name.
bool loopback_host(const std::optional<std::string>& host, int port) {
  if (!host) return false;
  const std::string p = std::to_string(port);
  for (const char* name : {"127.0.0.1", "localhost"}) {
    if (*host == fmt::format("{}:{}", name, p)) return true;
    if (port == 80 && *host == name) return true;
  }
  return false;
}

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A media type is compared as HTTP compares one: "application/json" in any
// case, alone or followed by parameters ("; charset=utf-8"), and nothing
// longer ("application/jsonx", "application/json-seq") or escaped.
bool json_media_type(const std::optional<std::string>& content_type) {
  if (!content_type) return false;
  std::string_view type(*content_type);
  type = type.substr(0, type.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  return same_letters(type, "application/json");
}

bool served_method(const std::string& method) {
  for (const char* m : {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"})
    if (method == m) return true;
  return false;
}

// A refusal before any command. A body the request declares is left unread,
// so the connection ends after the answer.
httplib::Server::HandlerResponse refuse(const httplib::Request&, RequestState& state, httplib::Response& res,
                                        const HttpReply& reply) {
  if (state.declares_body) state.close_after_answer = true;
  send(res, reply);
  return httplib::Server::HandlerResponse::Handled;
}

// The state of a request the server has set up; its handlers run only
// after that (the library's own refusals before it go to the error handler).
RequestState& state_of(const LoopbackServer& server, const httplib::Request& req) {
  RequestState* state = server.request_state(req);
  if (state == nullptr) throw std::logic_error("a request's handler ran before its setup");
  return *state;
}

// The encoding the library would choose for a body it may compress: Brotli
// when the request names it, else gzip.
std::optional<Encoding> offered_encoding(const std::string& accept) {
  if (accept.find("br") != std::string::npos) return Encoding::brotli;
  if (accept.find("gzip") != std::string::npos) return Encoding::gzip;
  return std::nullopt;
}

// The content types the library compresses.
bool compressible(const std::string& type) {
  if (type.starts_with("text/")) return type != "text/event-stream";
  for (const char* t : {"image/svg+xml", "application/javascript", "application/json", "application/xml",
                        "application/xhtml+xml"})
    if (type == t) return true;
  return false;
}

std::optional<std::string> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

void drop_ranges(httplib::Request& req) {
  req.ranges.clear();
  req.headers.erase("Range");
}

// A request as read, before it is routed. A command's answer and the error
// object go whole (a part of a JSON document is of no use) and as they are:
// the library compresses an answer anew for every request that offers an
// encoding, and Brotli at its setting costs far more than the loopback
// saves (0.6 s for a projection sent in 10 ms). A file of the page keeps its
// ranges, fitted to the bytes it is sent from, or else is sent in the
// encoding offered, made once and kept; a HEAD for it is answered as the
// whole file's GET (the library encodes that body and sends none of it).
void setup_request(const std::optional<StaticFolder>& folder, httplib::Request& req, FileRequest& file_request) {
  const bool head = req.method == "HEAD";
  if ((req.method == "GET" || head) && folder) file_request.file = folder->find(req.path);
  const bool file = file_request.file.place == StaticFolder::Place::inside;
  if (!file || head) drop_ranges(req);
  if (head && file) return;
  const std::string accept = req.get_header_value("Accept-Encoding");
  req.headers.erase("Accept-Encoding");
  if (!file) return;
  if (req.ranges.empty()) {
    file_request.encoding = offered_encoding(accept);
    return;
  }
  std::optional<std::string> bytes = file_bytes(file_request.file.real);
  if (!bytes) return drop_ranges(req);
  switch (fit_ranges(req.ranges, bytes->size())) {
    case RangeFit::partial: file_request.ranged = std::move(bytes); return;
    case RangeFit::unsatisfiable: file_request.unsatisfiable = true; return drop_ranges(req);
    case RangeFit::whole: return drop_ranges(req);
  }
}

// A file of the page as read by the library, answered as its request's
// setup decided.
void prepare_file(CompressedFiles& files, FileRequest& f, httplib::Response& res) {
  if (f.unsatisfiable) return send(res, failure(416, "Range Not Satisfiable"));
  if (f.ranged) {
    res.body = std::move(*f.ranged);
    return;
  }
  if (!f.encoding || res.body.empty() || f.file.place != StaticFolder::Place::inside ||
      !compressible(res.get_header_value("Content-Type")))
    return;
  auto encoded = files.encoded(f.file.real, *f.encoding, res.body);
  if (!encoded) return;
  res.body = std::move(*encoded);
  res.set_header("Content-Encoding", *f.encoding == Encoding::brotli ? "br" : "gzip");
  res.set_header("Vary", "Accept-Encoding");
}

// A thread per connection, at most kMaxConnections at once: a connection
// that sends slowly holds its own thread only.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return running_ < kMaxConnections; });
    ++running_;
    std::thread([this, fn = std::move(fn)] {
      fn();
      std::lock_guard done(mutex_);
      --running_;
      changed_.notify_all();
    }).detach();
  }
  void shutdown() override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return running_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t running_ = 0;
};

HttpReply handle(const DbPath& db_path, const Admit& admit, const httplib::Request& req,
                 const std::string& request_body) {
  // A HEAD is answered as its GET, the library leaving the body out.
  auto match = match_route(req.method == "HEAD" ? "GET" : req.method, req.path);
  if (!match) return failure(404, "Not Found");
  const Route& route = *match->route;

  nlohmann::json args = nlohmann::json::object();
  for (const auto& [key, text] : match->path_params) args[key] = identifier_value(text);
  for (const QueryParam& q : route.query) {
    if (!req.has_param(q.name.c_str())) continue;
    std::string text = req.get_param_value(q.name.c_str());
    args[q.key] = q.integer ? identifier_value(text) : nlohmann::json(text);
  }
  if (route.body && !request_body.empty()) {
    RequestJson body = parse_request_json(request_body);
    if (body.fault != JsonFault::none) return failure(422, json_fault_text(body.fault, "request body"));
    args[*route.body] = std::move(body.value);
  }
  if (admit) {
    if (auto refusal = admit()) return to_http(Answer{Answer::Kind::api_error, error_to_value(std::move(*refusal))});
  }
  return to_http(dispatch(context_at(db_path), route.command, args));
}

}  // namespace

std::expected<Options, std::string> parse_options(const std::vector<std::string>& argv) {
  Options o;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& flag = argv[i];
    if (flag != "--db" && flag != "--port" && flag != "--static")
      return std::unexpected(fmt::format("unknown option {}", flag));
    if (i + 1 >= argv.size()) return std::unexpected(fmt::format("{} needs a value", flag));
    const std::string& value = argv[++i];
    if (flag == "--db") {
      o.db = value;
    } else if (flag == "--static") {
      o.static_dir = value;
    } else {
      int port = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (ec != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535)
        return std::unexpected(fmt::format("--port must be a number from 0 to 65535, not {}", value));
      o.port = port;
    }
  }
  return o;
}

bool install_routes(LoopbackServer& server, int port, DbPath db_path, const std::string& static_dir, Admit admit) {
  std::optional<StaticFolder> folder;
  if (!static_dir.empty()) {
    folder = StaticFolder::open(static_dir);
    if (!folder || !server.set_mount_point("/", static_dir)) return false;
  }

  server.set_request_setup([folder](httplib::Request& req, RequestState& state) {
    setup_request(folder, req, state.file);
  });
  server.set_pre_routing_handler([port, &server](const httplib::Request& req, httplib::Response& res) {
    RequestState& state = state_of(server, req);
    if (!loopback_host(state.host, port))
      return refuse(req, state, res, failure(403, "requests must be addressed to this loopback server"));
    if (!served_method(req.method)) return refuse(req, state, res, failure(405, "Method Not Allowed"));
    // Only a path is served: the library would read "accounts/1" as the
    // path "/accounts/1", and an absolute target as a path too.
    // What follows on the connection is not read either: a strict reader
    // would have refused the request line, and so the connection.
    if (!req.target.starts_with('/')) {
      state.close_after_answer = true;
      return refuse(req, state, res, failure(400, "the request target must start with \"/\""));
    }
    // The file system reads a path only up to its first NUL.
    if (req.path.find('\0') != std::string::npos)
      return refuse(req, state, res, failure(400, "the path holds a NUL byte"));
    if (req.method != "GET" && req.method != "HEAD") {
      if (!json_media_type(state.content_type))
        return refuse(req, state, res, failure(415, "Content-Type must be application/json"));
      return httplib::Server::HandlerResponse::Unhandled;
    }
    // A GET's body is never read.
    if (state.declares_body) state.close_after_answer = true;
    if (state.file.file.place == StaticFolder::Place::outside)
      return refuse(req, state, res, failure(404, "Not Found"));
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Refusals of the library itself come with an empty body; they get the
  // error object too, and end the connection: the request they refuse may
  // not have been read to its end (one refused before its setup has no
  // state, and its connection ends: server/connection.h).
  server.set_error_handler(httplib::Server::HandlerWithResponse([&server](const httplib::Request& req,
                                                                           httplib::Response& res) {
    RequestState* state = server.request_state(req);
    if (res.body.empty()) {
      if (state != nullptr) state->close_after_answer = true;
      // The library refuses a request line whose method it does not know
      // (BREW, a lowercase get) as unreadable; it is a method not served.
      if (res.status == 400 && !req.method.empty() && !served_method(req.method)) res.status = 405;
      send(res, failure(res.status, std::string(reason_phrase(res.status))));
    } else {
      return httplib::Server::HandlerResponse::Unhandled;  // an answer of ours
    }
    if (state != nullptr) return httplib::Server::HandlerResponse::Handled;
    // Refused before its setup, the request's Range and Accept-Encoding are
    // as sent: the answer is completed here, which the library then sends
    // as it is (server/connection.h).
    res.set_header("Content-Length", std::to_string(res.body.size()));
    return httplib::Server::HandlerResponse::Unhandled;
  }));
  server.set_post_routing_handler([&server](const httplib::Request& req, httplib::Response& res) {
    // A connection serves any number of requests (server/connection.h):
    // the library's count of them would be false.
    res.headers.erase("Keep-Alive");
    const RequestState* state = server.request_state(req);
    if (state != nullptr && !state->close_after_answer) return;
    res.headers.erase("Connection");
    res.set_header("Connection", "close");
  });
  server.new_task_queue = [] { return new ConnectionThreads; };
  if (folder)
    server.set_file_request_handler([files = std::make_shared<CompressedFiles>(), &server](
                                        const httplib::Request& req, httplib::Response& res) {
      prepare_file(*files, state_of(server, req).file, res);
    });

  server.Get(".*", [db_path, admit](const httplib::Request& req, httplib::Response& res) {
    send(res, handle(db_path, admit, req, {}));
  });
  // The body is read only once the request has passed every check above,
  // by the connection's reader; one declared over the limit is refused
  // unread. One that could not be read whole is answered by the connection.
  auto with_body = [db_path, admit, &server](const httplib::Request& req, httplib::Response& res,
                                             const httplib::ContentReader&) {
    RequestState& state = state_of(server, req);
    if (state.body_over_limit) {
      state.close_after_answer = true;
      return send(res, body_too_large(kMaxRequestBody));
    }
    std::string body;
    if (state.declares_body) {
      std::optional<std::string> read = state.read_body();
      if (!read) {
        state.close_after_answer = true;
        return;
      }
      body = std::move(*read);
    }
    send(res, handle(db_path, admit, req, body));
  };
  server.Post(".*", with_body);
  server.Put(".*", with_body);
  server.Patch(".*", with_body);
  server.Delete(".*", with_body);
  return true;
}

namespace {

// Whether a listener holds `port` on the IPv6 loopback. "localhost" may
// resolve there first, so a page or client asking for localhost:port would
// reach that listener instead of this server. A machine without IPv6 has no
// such listener.
bool taken_on_ipv6_loopback(int port) {
  const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0) return false;
  int yes = 1;
  setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
  // Connections of an earlier run that are closing do not hold the port;
  // a listener does.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  address.sin6_port = htons(static_cast<std::uint16_t>(port));
  const bool taken = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE;
  ::close(fd);
  return taken;
}

// A port free on 127.0.0.1 just now, as the system chooses one; 0 when none
// could be had.
int free_ipv4_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

std::string port_in_use(int port, std::string_view where) {
  return fmt::format("port {} is already in use on {} (is another tillora-server running?)", port, where);
}

}  // namespace

std::expected<int, std::string> bind_loopback(httplib::Server& server, int port) {
  // An answer goes out as headers and body in two writes; with Nagle's
  // algorithm the body's last small segment waits for the client's delayed
  // acknowledgement, 40 ms on Linux. Set before the socket is made, which
  // the connections inherit.
  server.set_tcp_nodelay(true);
  // The port is this server's alone: the library would share it
  // (SO_REUSEPORT), and a second server would then take half of the
  // requests into another data file. SO_REUSEADDR still lets a restart bind
  // over connections of the last run that are closing.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  if (port != 0) {
    if (taken_on_ipv6_loopback(port)) return std::unexpected(port_in_use(port, "[::1]"));
    errno = 0;
    if (server.bind_to_port("127.0.0.1", port)) return port;
    if (errno == EADDRINUSE) return std::unexpected(port_in_use(port, "127.0.0.1"));
    return std::unexpected(fmt::format("could not listen on 127.0.0.1:{}: {}", port, errno != 0 ? std::strerror(errno) : "unknown error"));
  }
  // Any free port: one free on both loopbacks. Another program may take
  // the one chosen before it is bound; then another is chosen.
  for (int attempt = 0; attempt < 32; ++attempt) {
    const int candidate = free_ipv4_loopback_port();
    if (candidate == 0) break;
    if (taken_on_ipv6_loopback(candidate)) continue;
    errno = 0;
    if (server.bind_to_port("127.0.0.1", candidate)) return candidate;
    if (errno != EADDRINUSE) break;
  }
  return std::unexpected(fmt::format("could not listen on 127.0.0.1:0: {}", errno != 0 ? std::strerror(errno) : "no free port"));
}

}  // namespace tillora::server
