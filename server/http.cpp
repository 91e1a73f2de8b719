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
#include <filesystem>
#include <fstream>
#include <iterator>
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
// An answer made twice (a refusal of a handler, then of the error handler)
// carries its type once.
void send(httplib::Response& res, HttpReply reply) {
  res.status = reply.status;
  if (reply.status == 204) return;
  res.body = std::move(reply.body);
  res.headers.erase("Content-Type");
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
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

bool declares_body(const httplib::Request& req) {
  return req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
}

bool served_method(const std::string& method) {
  for (const char* m : {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"})
    if (method == m) return true;
  return false;
}

// A head that leaves its body's end in doubt: the library would read
// "x105" as no body at all and "12abc" as 12 bytes, and the rest as the next
// request.
std::optional<HttpReply> body_framing_refusal(RequestFraming::BodyFault fault) {
  using Fault = RequestFraming::BodyFault;
  switch (fault) {
    case Fault::none: return std::nullopt;
    case Fault::bad_length: return failure(400, "Content-Length must be a number of bytes in digits only");
    case Fault::two_lengths: return failure(400, "the request declares two different Content-Length values");
    case Fault::length_and_coding: return failure(400, "the request declares both Content-Length and Transfer-Encoding");
    case Fault::unknown_coding: return failure(501, "the only transfer coding served is chunked");
    case Fault::blank_before_colon: return failure(400, "a header field's name ends in a blank");
  }
  return failure(400, "Bad Request");
}

HttpReply body_too_large() {
  return failure(413, fmt::format("request body is larger than {} bytes", kMaxRequestBody));
}

// A refusal before any command. A body the request declares is left unread,
// so the connection ends after the answer.
httplib::Server::HandlerResponse refuse(const httplib::Request& req, httplib::Response& res, const HttpReply& reply) {
  if (declares_body(req)) close_after_answer();
  send(res, reply);
  return httplib::Server::HandlerResponse::Handled;
}

// How a request for a file of the page is answered, decided when it is
// read (the only time the request may change: server/connection.h) and
// used once the library has read the file. A connection is one thread, on
// which a request's setup and its handlers run in turn.
struct FileRequest {
  StaticFolder::Found file;                // inside: a file of the page
  std::optional<Encoding> encoding;        // offered, for the whole file
  std::optional<std::string> ranged;       // the bytes its ranges were fitted to
  bool unsatisfiable = false;
};
thread_local FileRequest file_request;
// Whether the request being answered has been set up (until its answer is
// sent); the library refuses some requests before that.
thread_local bool request_set_up = false;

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
void setup_request(const std::optional<StaticFolder>& folder, httplib::Request& req) {
  file_request = {};
  request_set_up = true;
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
void prepare_file(CompressedFiles& files, httplib::Response& res) {
  FileRequest& f = file_request;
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

bool install_routes(LoopbackServer& server, int port, DbPath db_path, const std::string& static_dir, Admit admit) {
  std::optional<StaticFolder> folder;
  if (!static_dir.empty()) {
    folder = StaticFolder::open(static_dir);
    if (!folder || !server.set_mount_point("/", static_dir)) return false;
  }

  server.set_request_setup([folder](httplib::Request& req) { setup_request(folder, req); });
  server.set_pre_routing_handler([port](const httplib::Request& req, httplib::Response& res) {
    // No byte of a body whose end is in doubt is read, as this request's or the next.
    if (auto refusal = body_framing_refusal(request_body_fault())) {
      close_after_answer();
      return refuse(req, res, *refusal);
    }
    if (!loopback_host(req.get_header_value("Host"), port))
      return refuse(req, res, failure(403, "requests must be addressed to this loopback server"));
    if (!served_method(req.method)) return refuse(req, res, failure(405, "Method Not Allowed"));
    // The file system reads a path only up to its first NUL.
    if (req.path.find('\0') != std::string::npos) return refuse(req, res, failure(400, "the path holds a NUL byte"));
    if (req.method != "GET" && req.method != "HEAD") {
      if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0)
        return refuse(req, res, failure(415, "Content-Type must be application/json"));
      return httplib::Server::HandlerResponse::Unhandled;
    }
    // A GET's body is never read.
    if (declares_body(req)) close_after_answer();
    if (file_request.file.place == StaticFolder::Place::outside) return refuse(req, res, failure(404, "Not Found"));
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Refusals of the library itself come with an empty body; they get the
  // error object too, and end the connection: the request they refuse may
  // not have been read to its end.
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req,
                                                                    httplib::Response& res) {
    const auto refusal = request_refused();
    if (request_timed_out()) {
      send(res, request_timeout_reply());
    } else if (refusal != RequestFraming::Refusal::none) {
      send(res, framing_refusal_reply(refusal));
    } else if (res.body.empty()) {
      close_after_answer();
      // The library refuses a request line whose method it does not know
      // (BREW, a lowercase get) as unreadable; it is a method not served.
      if (res.status == 400 && !req.method.empty() && !served_method(req.method)) res.status = 405;
      send(res, failure(res.status, std::string(reason_phrase(res.status))));
    } else {
      return httplib::Server::HandlerResponse::Unhandled;  // an answer of ours
    }
    if (request_set_up) return httplib::Server::HandlerResponse::Handled;
    // Refused before its setup, the request's Range and Accept-Encoding are
    // as sent: the answer is completed here, which the library then sends
    // as it is (server/connection.h).
    res.set_header("Content-Length", std::to_string(res.body.size()));
    return httplib::Server::HandlerResponse::Unhandled;
  }));
  server.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    request_set_up = false;
    // A connection serves any number of requests (server/connection.h):
    // the library's count of them would be false.
    res.headers.erase("Keep-Alive");
    if (!closes_after_answer()) return;
    res.headers.erase("Connection");
    res.set_header("Connection", "close");
  });
  server.new_task_queue = [] { return new ConnectionThreads; };
  if (folder)
    server.set_file_request_handler([files = std::make_shared<CompressedFiles>()](const httplib::Request&,
                                                                                   httplib::Response& res) {
      prepare_file(*files, res);
    });

  server.Get(".*", [db_path, admit](const httplib::Request& req, httplib::Response& res) {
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
      // Held as it comes, never by what the request declares: a request
      // that declares 4 MiB and sends nothing holds nothing.
      if (req.has_header("Content-Length") && req.get_header_value<std::uint64_t>("Content-Length") > kMaxRequestBody) {
        close_after_answer();
        return send(res, body_too_large());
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
