// The HTTP form of the commands: a fixed method and path per command, as
// each command's registration declares it.
//
// A request maps to one command call: path parts in braces and query
// parameters become named arguments, the JSON body becomes `body` (`req` for
// the projection). Identifiers arrive as text; one that reads as a JSON
// number is passed as that number, anything else as text, so the dispatch
// refuses it exactly as it refuses an ill-typed argument from the shell.
#pragma once

#include "app/command_table.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tillora::server {

using tillora::QueryParam;

struct Route {
  std::string method;                // "GET", "POST", "PATCH", "PUT", "DELETE"
  std::string path;                  // "/accounts/{accountId}/balance"
  std::string command;               // "update_balance"
  std::optional<std::string> body;   // the argument that takes the JSON body, if any
  std::vector<QueryParam> query;
};

// Every request of the page's HTTP transport: the HTTP forms of the
// registered commands (app/command_table.h), in the table's order.
const std::vector<Route>& routes();

// A matched request: the route and the path parameters by argument key.
struct Match {
  const Route* route;
  std::vector<std::pair<std::string, std::string>> path_params;
};

// The route of this method and path (segments compared exactly; a brace
// segment matches one non-empty segment), or none.
std::optional<Match> match_route(std::string_view method, std::string_view path);

// A path or query text for an integer argument: a JSON number when it is
// digits alone, with a minus sign or none, else the text itself (which the
// argument's check then refuses).
nlohmann::json identifier_value(const std::string& text);

}  // namespace tillora::server
