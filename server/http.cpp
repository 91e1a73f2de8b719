#include "server/http.h"

#include "server/routes.h"

#include <httplib.h>
#include <fmt/format.h>

#include <charconv>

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

HttpReply handle(const httplib::Request& req) {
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
  if (route.body && !req.body.empty()) {
    auto body = nlohmann::json::parse(req.body, nullptr, /*allow_exceptions=*/false);
    if (body.is_discarded()) return failure(422, "request body is not valid JSON");
    args[*route.body] = std::move(body);
  }
  return to_http(dispatch(route.command, args));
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
      if (ec != std::errc() || end != value.data() + value.size() || port < 1 || port > 65535)
        return std::unexpected(fmt::format("--port must be a number from 1 to 65535, not {}", value));
      o.port = port;
    }
  }
  return o;
}

HttpReply to_http(const Answer& answer) {
  switch (answer.kind) {
    case Answer::Kind::ok:
      if (answer.value.is_null()) return HttpReply{204, {}};
      return HttpReply{200, dump(answer.value)};
    case Answer::Kind::api_error:
      return HttpReply{400, dump(answer.value)};
    case Answer::Kind::command_not_found:
      return failure(404, answer.message());
    case Answer::Kind::invalid_args:
      return failure(422, answer.message());
  }
  return failure(500, "unknown answer");
}

void install_routes(httplib::Server& server, int port) {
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
  auto handler = [](const httplib::Request& req, httplib::Response& res) { send(res, handle(req)); };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Patch(".*", handler);
  server.Delete(".*", handler);
}

}  // namespace tillora::server
