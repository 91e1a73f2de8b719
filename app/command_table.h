// The table of named commands.
//
// Each command is registered once, with its named arguments in the order in
// which it reads them, and a function of the arguments. The call's check
// (app/call_check.h) reads and checks every declared argument, in that order,
// before the function runs; so inside it `Args` holds exactly the declared
// keys, each of its declared kind. The first bad argument is the one refused.
//
// How a family registers a command (one source file per family, e.g.
// app/cmd_bills.cpp, with its `register_<family>_commands` declared below and
// called from app/command_table.cpp):
//
//   void register_bills_commands(CommandTable& table) {
//     table.add("delete_bill", {arg::integer("billId")},
//               [](const CommandContext& ctx, const Args& args) -> CommandResult {
//       auto db = open_command_rw(ctx);
//       if (!db) return std::unexpected(db.error());
//       return command_done(bills::delete_bill(*db, args.integer("billId")));  // answers null
//     }, HttpForm{"DELETE", "/bills/{billId}"});
//   }
//
// Once the dispatch has read its named arguments and held the body to its
// declared keys (app/call_check.h: "<key> required", a bound, ...), a command
// goes through the same steps in a fixed order; each failure ends it with the
// one error value (errors/error.h), to which the dispatch adds the command's
// name:
//   1. path      `command_db_path`      -> no_data_dir ("app_data_dir: <reason>")
//   2. opening   `open_rw_db` / `open_readonly_db` -> the opening's error at the step "open db"
//   3. work      the store's error       -> "<command>: invalid: ..." / "<command>: sqlite: ..."
// A body is read and checked before any database is opened: the read-write
// opening brings an older file up to date (or creates one), which a refused
// request must not do. The projection commands open no connection of their
// own and name the step that needed the file instead of the command.
// The path and the openings are those of app/openings.h. An HTTP form lists
// the keys its body carries (`HttpForm::body_keys`; app/body_keys.h takes a
// record's from its field declaration); the operations test checks them
// against the keys the command reads, and the dispatch holds the body to
// them before the command runs (a required key missing or blank, null where
// the key takes none, a number that is no integer for an integer key or out
// of its bounds, a text over the length limit: `check_declared_values` in
// app/call_check.h), so a command reads a required key with the
// `required_*` readers of app/json_kinds.h and checks no key itself.
#pragma once

#include "app/api_error.h"
#include "app/context.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillora {

// The five kinds of named arguments:
//   integer           a JSON integer that fits a signed 64-bit value (5.0, 1e3, true are not)
//   optional_integer  the same, or absent, or null (none)
//   text              a JSON string
//   optional_text     a JSON string, or absent, or null (none)
//   json              any JSON value, null included; the key must be present
enum class ArgKind { integer, optional_integer, text, optional_text, json };

struct ArgSpec {
  std::string key;
  ArgKind kind;
};

namespace arg {
inline ArgSpec integer(std::string key) { return {std::move(key), ArgKind::integer}; }
inline ArgSpec optional_integer(std::string key) { return {std::move(key), ArgKind::optional_integer}; }
inline ArgSpec text(std::string key) { return {std::move(key), ArgKind::text}; }
inline ArgSpec optional_text(std::string key) { return {std::move(key), ArgKind::optional_text}; }
inline ArgSpec json(std::string key) { return {std::move(key), ArgKind::json}; }
}  // namespace arg

// The checked arguments of one call. Asking for a key the command did not
// declare, or in another kind, is a programming error: it throws
// std::logic_error, which the dispatch turns into the command's error answer.
//
// Text and JSON values are borrowed from the call's argument object, never
// copied: a copy of a JSON value is recursive, and the call's object outlives
// the command that reads it.
class Args {
 public:
  std::int64_t integer(std::string_view key) const;
  std::optional<std::int64_t> optional_integer(std::string_view key) const;
  const std::string& text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  const nlohmann::json& json(std::string_view key) const;

  // Used by the call's check only, after checking the value against its
  // declared kind: an integer by value, anything else by reference (null for an
  // optional argument that is none).
  void put_integer(const ArgSpec& spec, std::optional<std::int64_t> value);
  void put_ref(const ArgSpec& spec, const nlohmann::json* value);

 private:
  struct Slot {
    ArgKind kind;
    std::optional<std::int64_t> integer;
    const nlohmann::json* value = nullptr;
  };
  const Slot& get(std::string_view key, ArgKind kind) const;

  std::map<std::string, Slot, std::less<>> slots_;
};

// A query parameter of a command's HTTP form.
struct QueryParam {
  std::string name;  // as in the URL ("sandbox_id")
  std::string key;   // the command's argument ("sandboxId")
  bool integer;      // an identifier rather than a text
};

// The kind of a body key, as the page types it.
enum class BodyKind { integer, number, text, boolean, list };

// One key a command reads from its body. The call's check holds the body to
// it before the command runs (`check_declared_values`, app/call_check.h).
struct BodyKey {
  std::string key;
  BodyKind kind;
  bool required = false;  // a body without it, or with another kind or a blank text, is refused
  bool nullable = true;   // null is taken: as "not given", or to empty the field
  std::string unless = {};       // a required key is not needed when this key holds a value of its kind
  std::vector<BodyKey> items = {};  // a list's elements: the keys each one holds, checked the same way
};

// How the page reaches a command over HTTP: path parts in braces and query
// parameters become named arguments, and the JSON body becomes the argument
// `body` names (none: the request carries no body), with the keys it reads.
struct HttpForm {
  std::string method;                // "GET", "POST", "PATCH", "PUT", "DELETE"
  std::string path;                  // "/accounts/{accountId}/balance"
  std::optional<std::string> body = std::nullopt;  // "body", "req" for the projection, or none
  std::vector<QueryParam> query = {};
  std::vector<BodyKey> body_keys = {};  // in the order the command reads them
  // A request that is not a GET but writes nothing (it only computes): the
  // page keeps what it holds from the back end across it. Every other one
  // that is not a GET may write.
  bool writes_nothing = false;

  // Whether a call may change the data file (the operation table's "writes").
  bool writes() const { return method != "GET" && !writes_nothing; }
};

using CommandFn = std::function<CommandResult(const CommandContext&, const Args&)>;

// A command whose answer is a document it writes as JSON text itself: the
// text goes to the caller as it is, never read into a value and written again.
using WrittenCommandFn = std::function<WrittenResult(const CommandContext&, const Args&)>;

struct Command {
  std::string name;
  std::vector<ArgSpec> args;
  CommandFn run;                 // one of the two is set
  WrittenCommandFn run_written;
  std::optional<HttpForm> http;  // none: the command is not reachable over HTTP
};

class CommandTable {
 public:
  // Registers a command; a name registered twice is a programming error
  // (std::logic_error), caught when the table is first built.
  // `http` is the command's HTTP form; the HTTP operations are listed in the
  // order their commands were added.
  void add(std::string name, std::vector<ArgSpec> args, CommandFn run, std::optional<HttpForm> http = std::nullopt);
  void add_written(std::string name, std::vector<ArgSpec> args, WrittenCommandFn run,
                   std::optional<HttpForm> http = std::nullopt);

  // The command of exactly this name (byte for byte, case-sensitive), or null.
  const Command* find(std::string_view name) const;

  std::vector<std::string> names() const;
  std::size_t size() const { return commands_.size(); }

  // The commands that have an HTTP form, in the order they were added.
  std::vector<const Command*> http_operations() const;

 private:
  void insert(Command command);
  std::map<std::string, Command, std::less<>> commands_;
  std::vector<std::string> added_;  // names in the order of `add`
};

// The one table of the application, built on first use with every family.
const CommandTable& command_table();

// The HTTP operations as JSON: an array in the table's order, each entry
// {"command", "method", "path", "body" (a text or null), "query": [{"name",
// "key", "integer"}], "body_keys": [{"key", "kind", "required", "nullable"}]}. The page's copy of it (frontend/src/operations.json)
// is checked against this.
nlohmann::json http_operations_json(const CommandTable& table);

// Registers every family that exists into `table`.
void register_all_commands(CommandTable& table);

// One function per command family, each in its app/cmd_<family>.cpp.
void register_projection_commands(CommandTable& table);
void register_settings_commands(CommandTable& table);
void register_accounts_commands(CommandTable& table);
void register_cards_commands(CommandTable& table);
void register_bill_lock_commands(CommandTable& table);
void register_statement_commands(CommandTable& table);
void register_bills_commands(CommandTable& table);
void register_bill_schedule_commands(CommandTable& table);
void register_spending_commands(CommandTable& table);
void register_income_commands(CommandTable& table);
void register_scenarios_commands(CommandTable& table);
void register_scenario_switches_commands(CommandTable& table);
void register_one_time_commands(CommandTable& table);
void register_completions_commands(CommandTable& table);
void register_strategy_commands(CommandTable& table);
void register_milestones_commands(CommandTable& table);
void register_charts_commands(CommandTable& table);
void register_sandboxes_commands(CommandTable& table);
void register_sandbox_layers_commands(CommandTable& table);

}  // namespace tillora
