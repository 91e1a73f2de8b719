/*
 * Builds the route table once from the commands that declare an HTTP form, and matches a request's
 * method and path against it segment by segment, in the table's order. Path parameters come back
 * as text; identifier_value turns such a text into a JSON number only when it is a run of digits
 * with at most a leading minus.
 */
#include "server/routes.h"

#include <algorithm>

namespace tillora::server {
namespace {

// Drops one leading slash and keeps empty segments: "/accounts//balance" gives "accounts", "",
// "balance", and "/settings/" gives "settings", "", so a trailing slash never matches a route
// without one.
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
      // Only a brace pair around a name is a parameter ("{}" is compared literally); an empty
      // request segment fails it.
      if (p.size() > 2 && p.front() == '{' && p.back() == '}') {
        if (want[i].empty()) ok = false;
        else m.path_params.emplace_back(std::string(p.substr(1, p.size() - 2)), std::string(want[i]));
      } else {
        ok = p == want[i];
      }
    }
    // The first route of the table that matches wins.
    if (ok) return m;
  }
  return std::nullopt;
}

nlohmann::json identifier_value(const std::string& text) {
  // Digits alone: the JSON reader would stop at a NUL ("1%00junk") and
  // pass blanks around a number, reading as an id what is none.
  const std::string_view digits = std::string_view(text).substr(text.starts_with('-') ? 1 : 0);
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return text;
  return nlohmann::json::parse(text);
}

}  // namespace tillora::server
