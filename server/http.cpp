#include "server/http.h"

#include "app/api_error.h"
#include "app/request_json.h"
#include "server/routes.h"

#include <brotli/encode.h>
#include <httplib.h>
#include <fmt/format.h>

#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <map>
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

// The built page's files, each compressed once for each encoding asked for
// and kept with the bytes it was made from: a file rebuilt on disk is
// compressed again on its next request.
class CompressedFiles {
 public:
  // Replaces a whole file's body by the encoding the library would choose
  // for this request, and marks it; leaves ranges and unencoded bodies to the
  // library as before.
  void encode(const httplib::Request& req, httplib::Response& res) {
    if (!req.ranges.empty()) return;
    const httplib::detail::EncodingType type = httplib::detail::encoding_type(req, res);
    leave_uncompressed(req);
    if (type == httplib::detail::EncodingType::None || res.body.empty()) return;
    const bool brotli = type == httplib::detail::EncodingType::Brotli;
    const std::string key = fmt::format("{}\n{}", brotli ? "br" : "gzip", req.path);
    {
      std::lock_guard lock(mutex_);
      auto it = files_.find(key);
      if (it != files_.end() && it->second.source == res.body) return use(res, it->second.encoded, brotli);
    }
    std::string encoded;
    const bool done = brotli ? brotli_text(res.body, encoded) : gzip_text(res.body, encoded);
    if (!done) return;
    {
      std::lock_guard lock(mutex_);
      files_.insert_or_assign(key, File{res.body, encoded});
    }
    use(res, std::move(encoded), brotli);
  }

 private:
  struct File {
    std::string source;
    std::string encoded;
  };

  // Brotli at a middle quality: the loopback gains nothing from the last few
  // percent of size, and the library's highest quality costs over a second
  // for the page's script, paid on the first load.
  static bool brotli_text(const std::string& text, std::string& out) {
    out.resize(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t size = out.size();
    if (out.empty() || !BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                              reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                              reinterpret_cast<std::uint8_t*>(out.data())))
      return false;
    out.resize(size);
    return true;
  }

  static bool gzip_text(const std::string& text, std::string& out) {
    httplib::detail::gzip_compressor gzip;
    return gzip.compress(text.data(), text.size(), true, [&](const char* data, std::size_t n) {
      out.append(data, n);
      return true;
    });
  }

  static void use(httplib::Response& res, std::string encoded, bool brotli) {
    res.body = std::move(encoded);
    res.set_header("Content-Encoding", brotli ? "br" : "gzip");
    res.set_header("Vary", "Accept-Encoding");
  }

  std::mutex mutex_;
  std::map<std::string, File> files_;
};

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

HttpReply handle(const DbPath& db_path, const httplib::Request& req, const std::string& request_body) {
  auto match = match_route(req.method, req.path);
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

void install_routes(httplib::Server& server, int port, DbPath db_path) {
  server.set_pre_routing_handler([port](const httplib::Request& req, httplib::Response& res) {
    // A GET or HEAD may be for a file of the page, which keeps its encoding
    // (below); the library still encodes a HEAD's body, as the GET's, and
    // sends none of it.
    if (req.method != "GET" && req.method != "HEAD") leave_uncompressed(req);
    if (!loopback_host(req.get_header_value("Host"), port)) {
      leave_uncompressed(req);
      send(res, failure(403, "requests must be addressed to this loopback server"));
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method != "GET" && req.method != "HEAD" &&
        req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
      send(res, failure(415, "Content-Type must be application/json"));
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Refusals of the library itself come with an empty body; they get the
  // error object too. A Range header does not apply to an error object.
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req,
                                                                    httplib::Response& res) {
    leave_uncompressed(req);
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const_cast<httplib::Request&>(req).ranges.clear();
    res.set_content(dump(error_to_value(to_api_error(std::string(reason_phrase(res.status))))), "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.new_task_queue = [] { return new ConnectionThreads; };
  server.set_file_request_handler(
      [files = std::make_shared<CompressedFiles>()](const httplib::Request& req, httplib::Response& res) {
        files->encode(req, res);
      });

  server.Get(".*", [db_path](const httplib::Request& req, httplib::Response& res) {
    leave_uncompressed(req);
    send(res, handle(db_path, req, {}));
  });
  // A body is read only when the request declares one; without
  // Content-Length or Transfer-Encoding it is empty, and waiting for more
  // would hold the request until the read timeout.
  auto with_body = [db_path](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    std::string body;
    if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
      const bool read = reader([&body](const char* data, std::size_t size) {
        body.append(data, size);
        return true;
      });
      if (!read) return send(res, failure(400, "the request body could not be read"));
    }
    send(res, handle(db_path, req, body));
  };
  server.Post(".*", with_body);
  server.Put(".*", with_body);
  server.Patch(".*", with_body);
  server.Delete(".*", with_body);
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
