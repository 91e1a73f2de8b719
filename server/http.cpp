#include "server/http.h"

#include "app/api_error.h"
#include "app/request_json.h"
#include "server/connection.h"
#include "server/routes.h"
#include "server/static_files.h"

#include <httplib.h>
#include <fmt/format.h>

#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace tillora::server {
namespace {

std::string dump(const nlohmann::json& v) {
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

HttpReply failure(int status, const Error& e) { return HttpReply{status, dump(error_to_value(e))}; }

// The server's own refusal of a request, before any command.
HttpReply failure(int status, std::string text) { return failure(status, to_api_error(std::move(text))); }

// The body is moved into the response: the library's set_content would copy it.
void send(httplib::Response& res, HttpReply reply) {
  res.status = reply.status;
  if (reply.status == 204) return;
  res.body = std::move(reply.body);
  res.set_header("Content-Type", "application/json");
}

bool loopback_host(const std::string& host, int port) {
  const std::string p = std::to_string(port);
  for (const char* name : {"127.0.0.1", "localhost"}) {
    if (host == fmt::format("{}:{}", name, p)) return true;
    if (port == 80 && host == name) return true;
  }
  return false;
}

// The reason phrase of a status the library may answer on its own.
std::string_view reason_phrase(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

// The library compresses an answer anew for every request that offers an
// encoding, and Brotli at its setting costs far more than the loopback saves:
// 0.6 s for a projection that is sent in 10 ms. Without the header it sends
// the bytes as they are.
void leave_uncompressed(const httplib::Request& req) {
  const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
}

bool declares_body(const httplib::Request& req) {
  return req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
}

bool served_method(const std::string& method) {
  for (const char* m : {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"})
    if (method == m) return true;
  return false;
}

// Two lengths that differ leave the body's end in doubt; the library would
// read by the first.
bool one_content_length(const httplib::Request& req) {
  const std::size_t count = req.get_header_value_count("Content-Length");
  for (std::size_t i = 1; i < count; ++i)
    if (req.get_header_value("Content-Length", i) != req.get_header_value("Content-Length")) return false;
  return true;
}

// A command's answer is sent whole: a part of a JSON document is of no use.
void ignore_range(const httplib::Request& req) {
  auto& r = const_cast<httplib::Request&>(req);
  r.ranges.clear();
  r.headers.erase("Range");
}

HttpReply body_too_large() {
  return failure(413, fmt::format("request body is larger than {} bytes", kMaxRequestBody));
}

// A refusal before any command. A body the request declares is left unread,
// so the connection ends after the answer.
httplib::Server::HandlerResponse refuse(const httplib::Request& req, httplib::Response& res, const HttpReply& reply) {
  leave_uncompressed(req);
  if (declares_body(req)) close_after_answer();
  send(res, reply);
  return httplib::Server::HandlerResponse::Handled;
}

// A file of the page as read by the library: its ranges fitted to it, or
// else the whole file in the encoding the library would choose for this
// request, made once and kept.
void prepare_file(const StaticFolder& folder, CompressedFiles& files, const httplib::Request& req,
                  httplib::Response& res) {
  auto& ranges = const_cast<httplib::Request&>(req).ranges;
  if (!ranges.empty()) {
    leave_uncompressed(req);
    switch (fit_ranges(ranges, res.body.size())) {
      case RangeFit::partial: return;
      case RangeFit::unsatisfiable: return send(res, failure(416, "Range Not Satisfiable"));
      case RangeFit::whole: ranges.clear(); res.status = 200; return;
    }
  }
  const httplib::detail::EncodingType type = httplib::detail::encoding_type(req, res);
  leave_uncompressed(req);
  if (type == httplib::detail::EncodingType::None || res.body.empty()) return;
  const StaticFolder::Found file = folder.find(req.path);
  if (file.place != StaticFolder::Place::inside) return;
  const bool brotli = type == httplib::detail::EncodingType::Brotli;
  auto encoded = files.encoded(file.real, brotli ? Encoding::brotli : Encoding::gzip, res.body);
  if (!encoded) return;
  res.body = std::move(*encoded);
  res.set_header("Content-Encoding", brotli ? "br" : "gzip");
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

HttpReply to_http(Answer answer) {
  switch (answer.kind) {
    case Answer::Kind::ok:
      if (!answer.text && answer.value.is_null()) return HttpReply{204, {}};
      return HttpReply{200, std::move(answer).json_text()};
    case Answer::Kind::api_error:
      return HttpReply{400, std::move(answer).json_text()};
    case Answer::Kind::command_not_found:
      return failure(404, answer.error.message.empty() ? to_api_error(answer.message()) : answer.error);
    case Answer::Kind::invalid_args:
      return failure(422, answer.error.message.empty() ? to_api_error(answer.message()) : answer.error);
  }
  return failure(500, "unknown answer");
}

HttpReply framing_refusal_reply(RequestFraming::Refusal refusal) {
  using Refusal = RequestFraming::Refusal;
  switch (refusal) {
    case Refusal::head_too_large:
      return failure(431, fmt::format("the request line and headers are larger than {} bytes", kMaxRequestHead));
    case Refusal::too_many_fields:
      return failure(431, fmt::format("the request has more than {} header fields", kMaxHeaderFields));
    case Refusal::trailer_too_large:
      return failure(431, fmt::format("the request's trailer is larger than {} bytes", kMaxRequestHead));
    case Refusal::chunk_line_too_long:
      return failure(400, fmt::format("a chunk's size line is longer than {} bytes", kMaxChunkLine));
    case Refusal::none: break;
  }
  return failure(400, "Bad Request");
}

HttpReply request_timeout_reply() {
  return failure(408, fmt::format("the request did not arrive whole within {} s", kRequestDeadline.count()));
}

bool install_routes(httplib::Server& server, int port, DbPath db_path, const std::string& static_dir, Admit admit) {
  std::optional<StaticFolder> folder;
  if (!static_dir.empty()) {
    folder = StaticFolder::open(static_dir);
    if (!folder || !server.set_mount_point("/", static_dir)) return false;
  }

  server.set_pre_routing_handler([port, folder](const httplib::Request& req, httplib::Response& res) {
    // A GET or HEAD may be for a file of the page, which keeps its encoding
    // (below); the library still encodes a HEAD's body, as the GET's, and
    // sends none of it.
    if (req.method != "GET" && req.method != "HEAD") leave_uncompressed(req);
    if (!loopback_host(req.get_header_value("Host"), port))
      return refuse(req, res, failure(403, "requests must be addressed to this loopback server"));
    if (!served_method(req.method)) return refuse(req, res, failure(405, "Method Not Allowed"));
    if (!one_content_length(req))
      return refuse(req, res, failure(400, "the request declares two different Content-Length values"));
    // The file system reads a path only up to its first NUL.
    if (req.path.find('\0') != std::string::npos) return refuse(req, res, failure(400, "the path holds a NUL byte"));
    if (req.method != "GET" && req.method != "HEAD") {
      if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0)
        return refuse(req, res, failure(415, "Content-Type must be application/json"));
      ignore_range(req);
      return httplib::Server::HandlerResponse::Unhandled;
    }
    // A GET's body is never read.
    if (declares_body(req)) close_after_answer();
    const StaticFolder::Found file = folder ? folder->find(req.path) : StaticFolder::Found{};
    if (file.place == StaticFolder::Place::outside) return refuse(req, res, failure(404, "Not Found"));
    if (file.place == StaticFolder::Place::none || req.method == "HEAD") ignore_range(req);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Refusals of the library itself come with an empty body; they get the
  // error object too, and end the connection: the request they refuse may
  // not have been read to its end. A Range header does not apply to an
  // error object.
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req,
                                                                    httplib::Response& res) {
    leave_uncompressed(req);
    const_cast<httplib::Request&>(req).ranges.clear();
    if (request_timed_out()) {
      send(res, request_timeout_reply());
      return httplib::Server::HandlerResponse::Handled;
    }
    if (const auto refusal = request_refused(); refusal != RequestFraming::Refusal::none) {
      send(res, framing_refusal_reply(refusal));
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    close_after_answer();
    // The library refuses a request line whose method it does not know
    // (BREW, a lowercase get) as unreadable; it is a method not served.
    if (res.status == 400 && !req.method.empty() && !served_method(req.method)) res.status = 405;
    res.set_content(dump(error_to_value(to_api_error(std::string(reason_phrase(res.status))))), "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    // A connection serves any number of requests (server/connection.h):
    // the library's count of them would be false.
    res.headers.erase("Keep-Alive");
    if (!closes_after_answer()) return;
    res.headers.erase("Keep-Alive");
    res.headers.erase("Connection");
    res.set_header("Connection", "close");
  });
  server.new_task_queue = [] { return new ConnectionThreads; };
  if (folder)
    server.set_file_request_handler([folder = *folder, files = std::make_shared<CompressedFiles>()](
                                        const httplib::Request& req, httplib::Response& res) {
      prepare_file(folder, *files, req, res);
    });

  server.Get(".*", [db_path, admit](const httplib::Request& req, httplib::Response& res) {
    leave_uncompressed(req);
    send(res, handle(db_path, admit, req, {}));
  });
  // A body is read only when the request declares one; without
  // Content-Length or Transfer-Encoding it is empty, and waiting for more
  // would hold the request until its deadline. A body over the limit is
  // refused before it is held: at once by its declared length, or as soon
  // as what has come passes the limit.
  auto with_body = [db_path, admit](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    std::string body;
    if (declares_body(req)) {
      if (req.has_header("Content-Length")) {
        const auto length = req.get_header_value<std::uint64_t>("Content-Length");
        if (length > kMaxRequestBody) {
          close_after_answer();
          return send(res, body_too_large());
        }
        body.reserve(std::size_t(length));
      }
      bool too_large = false;
      const bool read = reader([&](const char* data, std::size_t size) {
        too_large = size > kMaxRequestBody - body.size();
        if (!too_large) body.append(data, size);
        return !too_large;
      });
      if (too_large || !read) {
        close_after_answer();
        if (const auto refusal = request_refused(); refusal != RequestFraming::Refusal::none)
          return send(res, framing_refusal_reply(refusal));
        return send(res, too_large ? body_too_large() : failure(400, "the request body could not be read"));
      }
    }
    send(res, handle(db_path, admit, req, body));
  };
  server.Post(".*", with_body);
  server.Put(".*", with_body);
  server.Patch(".*", with_body);
  server.Delete(".*", with_body);
  return true;
}

std::optional<int> bind_loopback(httplib::Server& server, int port) {
  // An answer goes out as headers and body in two writes; with Nagle's
  // algorithm the body's last small segment waits for the client's delayed
  // acknowledgement, 40 ms on Linux. Set before the socket is made, which
  // the connections inherit.
  server.set_tcp_nodelay(true);
  if (port == 0) {
    const int bound = server.bind_to_any_port("127.0.0.1");
    if (bound <= 0) return std::nullopt;
    return bound;
  }
  if (!server.bind_to_port("127.0.0.1", port)) return std::nullopt;
  return port;
}

}  // namespace tillora::server
