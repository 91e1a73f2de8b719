#include "server/http.h"

#include "app/api_error.h"
#include "app/request_json.h"
#include "server/routes.h"

#include <httplib.h>
#include <fmt/format.h>

#include <charconv>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tillora::server {
namespace {

std::string dump(const nlohmann::json& v) {
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

HttpReply failure(int status, std::string text) {
  ApiError e = to_api_error(std::move(text));
  return HttpReply{status, dump(nlohmann::json{{"code", e.code}, {"detail", e.detail}})};
}

void send(httplib::Response& res, const HttpReply& reply) {
  res.status = reply.status;
  if (reply.status != 204) res.set_content(reply.body, "application/json");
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

HttpReply to_http(const Answer& answer) {
  switch (answer.kind) {
    case Answer::Kind::ok:
      if (!answer.text && answer.value.is_null()) return HttpReply{204, {}};
      return HttpReply{200, answer.json_text()};
    case Answer::Kind::api_error:
      return HttpReply{400, answer.json_text()};
    case Answer::Kind::command_not_found:
      return failure(404, answer.message());
    case Answer::Kind::invalid_args:
      return failure(422, answer.message());
  }
  return failure(500, "unknown answer");
}

void install_routes(httplib::Server& server, int port, DbPath db_path) {
  server.set_pre_routing_handler([port](const httplib::Request& req, httplib::Response& res) {
    if (!loopback_host(req.get_header_value("Host"), port)) {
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
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const_cast<httplib::Request&>(req).ranges.clear();
    res.set_content(dump(nlohmann::json{{"code", "error"}, {"detail", reason_phrase(res.status)}}),
                    "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.new_task_queue = [] { return new ConnectionThreads; };

  server.Get(".*", [db_path](const httplib::Request& req, httplib::Response& res) {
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
  if (port == 0) {
    const int bound = server.bind_to_any_port("127.0.0.1");
    if (bound <= 0) return std::nullopt;
    return bound;
  }
  if (!server.bind_to_port("127.0.0.1", port)) return std::nullopt;
  return port;
}

}  // namespace tillora::server
