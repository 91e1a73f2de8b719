#include "server/routes.h"

namespace tillora::server {
namespace {

std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  if (!path.empty() && path.front() == '/') i = 1;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    out.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

}  // namespace

const std::vector<Route>& routes() {
  static const std::vector<Route> table = [] {
    std::vector<Route> out;
    for (const Command* c : command_table().http_operations())
      out.push_back(Route{c->http->method, c->http->path, c->name, c->http->body, c->http->query});
    return out;
  }();
  return table;
}

std::optional<Match> match_route(std::string_view method, std::string_view path) {
  const auto want = segments(path);
  for (const Route& route : routes()) {
    if (route.method != method) continue;
    const auto pattern = segments(route.path);
    if (pattern.size() != want.size()) continue;
    Match m{&route, {}};
    bool ok = true;
    for (std::size_t i = 0; i < pattern.size() && ok; ++i) {
      const auto p = pattern[i];
      if (p.size() > 2 && p.front() == '{' && p.back() == '}') {
        if (want[i].empty()) ok = false;
        else m.path_params.emplace_back(std::string(p.substr(1, p.size() - 2)), std::string(want[i]));
      } else {
        ok = p == want[i];
      }
    }
    if (ok) return m;
  }
  return std::nullopt;
}

nlohmann::json identifier_value(const std::string& text) {
  auto v = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (v.is_number()) return v;
  return text;
}

}  // namespace tillora::server
