/*
 * Checks the route table against the command table: every command but ccpif_setup has exactly one
 * route, no two routes share a method and path, and each route supplies exactly the argument keys
 * its command declares. Matching cases pin down whole-segment comparison, brace parameters, exact
 * method and letter case, and where identifier_value draws the line between numbers and text.
 */
#include "server/routes.h"
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tillora::server {
namespace {

using nlohmann::json;

TEST(Routes, EachCommandHasOneRouteAndEachRouteOneMethodAndPath) {
  std::multiset<std::string> commands;
  std::set<std::pair<std::string, std::string>> method_paths;
  for (const Route& r : routes()) {
    commands.insert(r.command);
    // emplace reports false on a second route with the same method and path.
    EXPECT_TRUE(method_paths.emplace(r.method, r.path).second) << r.method << " " << r.path;
  }
  // Every registered command the page reaches over HTTP: all of them but ccpif_setup.
  std::set<std::string> reachable;
  for (const std::string& name : command_table().names())
    if (name != "ccpif_setup") reachable.insert(name);
  EXPECT_EQ(reachable.size(), 91u);
  EXPECT_EQ(std::set<std::string>(commands.begin(), commands.end()), reachable);
  // The set comparison alone would pass a command routed twice; equal sizes of the multiset and
  // the set rule that out.
  EXPECT_EQ(commands.size(), reachable.size());
}

TEST(Routes, ArgumentsOfARouteAreThoseItsRegisteredCommandDeclares) {
  for (const Route& r : routes()) {
    const Command* c = command_table().find(r.command);
    if (c == nullptr) continue;  // answered with the dispatch's refusal until its family registers
    std::set<std::string> declared, given;
    for (const ArgSpec& a : c->args) declared.insert(a.key);
    // The route's own pattern is matched as a request: each brace segment such as "{accountId}" is
    // non-empty, so it fills a parameter under its key, with the pattern text as its value.
    auto m = match_route(r.method, r.path);
    ASSERT_TRUE(m) << r.path;
    for (const auto& [key, _] : m->path_params) given.insert(key);
    for (const QueryParam& q : r.query) given.insert(q.key);
    if (r.body) given.insert(*r.body);
    EXPECT_EQ(given, declared) << r.command;
  }
}

TEST(Routes, PathsMatchWholeSegments) {
  struct Case {
    const char* method;
    const char* path;
    const char* command;  // null: no route
    std::vector<std::pair<std::string, std::string>> params;
  };
  // "/bill_schedule/all" shows both kinds: GET matches its literal route, PATCH only the brace
  // route, taking "all" as entryId. The refused cases cover a missing segment, an empty one, a
  // trailing slash, a capital letter and an unrouted method.
  const Case cases[] = {
      {"PUT", "/accounts/12/balance", "update_balance", {{"accountId", "12"}}},
      {"DELETE", "/sandboxes/3/income_streams/9", "delete_sandbox_stream", {{"sandboxId", "3"}, {"streamId", "9"}}},
      {"GET", "/bill_schedule/all", "get_all_bill_schedules", {}},
      {"PATCH", "/bill_schedule/all", "update_bill_schedule", {{"entryId", "all"}}},
      {"POST", "/bill_schedule/month_override", "set_month_override", {}},
      {"DELETE", "/strategy", "strategy_clear", {}},
      {"GET", "/strategy", "get_strategy_config", {}},
      {"GET", "/accounts/12", nullptr, {}},
      {"GET", "/accounts/", nullptr, {}},
      {"PUT", "/accounts//balance", nullptr, {}},
      {"GET", "/settings/", nullptr, {}},
      {"GET", "/Settings", nullptr, {}},
      {"OPTIONS", "/settings", nullptr, {}},
  };
  for (const auto& c : cases) {
    auto m = match_route(c.method, c.path);
    if (c.command == nullptr) {
      EXPECT_FALSE(m) << c.method << " " << c.path;
      continue;
    }
    ASSERT_TRUE(m) << c.method << " " << c.path;
    EXPECT_EQ(m->route->command, c.command);
    EXPECT_EQ(m->path_params, c.params);
  }
  EXPECT_EQ(identifier_value("12"), json(12));
  EXPECT_EQ(identifier_value("-3"), json(-3));
  // Anything but digits stays a text, which no integer argument takes.
  for (const std::string& text : std::initializer_list<std::string>{"5.5", "1e3", "abc", "[1]", " 1", "1 ", "-", "", "+1",
                                                                     std::string("1\0junk", 6), "1junk"})
    EXPECT_EQ(identifier_value(text), json(text)) << text;
}

}  // namespace
}  // namespace tillora::server
