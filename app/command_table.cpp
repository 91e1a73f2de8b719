/*
 * Keeps the registry of named commands and the typed argument slots that one call reads. Args
 * stores each checked argument under its key with its declared kind, and every reader goes through
 * get, which throws std::logic_error for an undeclared key or a kind mismatch. CommandTable holds
 * commands in a map by name for lookup, plus a vector of names in insertion order, so the HTTP
 * operations come out in registration order while names() comes out sorted. command_table builds
 * the single table on its first call by running every family's registration.
 */
#include "app/command_table.h"

#include <fmt/format.h>

#include <stdexcept>

namespace tillora {

void Args::put_integer(const ArgSpec& spec, std::optional<std::int64_t> value) {
  // insert_or_assign means that putting the same key again replaces its slot instead of being
  // refused.
  slots_.insert_or_assign(spec.key, Slot{spec.kind, value, nullptr});
}

void Args::put_ref(const ArgSpec& spec, const nlohmann::json* value) {
  slots_.insert_or_assign(spec.key, Slot{spec.kind, std::nullopt, value});
}

const Args::Slot& Args::get(std::string_view key, ArgKind kind) const {
  auto it = slots_.find(key);
  if (it == slots_.end()) throw std::logic_error(fmt::format("argument {} was not declared", key));
  if (it->second.kind != kind)
    throw std::logic_error(fmt::format("argument {} was declared with another kind", key));
  return it->second;
}

// If the slot was put with no integer, value() throws std::bad_optional_access.
std::int64_t Args::integer(std::string_view key) const { return get(key, ArgKind::integer).integer.value(); }

std::optional<std::int64_t> Args::optional_integer(std::string_view key) const {
  return get(key, ArgKind::optional_integer).integer;
}

const std::string& Args::text(std::string_view key) const {
  // get_ref throws nlohmann's type_error when the borrowed value is not a JSON string.
  return get(key, ArgKind::text).value->get_ref<const std::string&>();
}

std::optional<std::string> Args::optional_text(std::string_view key) const {
  const nlohmann::json* v = get(key, ArgKind::optional_text).value;
  // An absent argument (a null pointer) and a JSON null both read as none; a string is copied out.
  if (v == nullptr || v->is_null()) return std::nullopt;
  return v->get<std::string>();
}

const nlohmann::json& Args::json(std::string_view key) const { return *get(key, ArgKind::json).value; }

void CommandTable::add(std::string name, std::vector<ArgSpec> args, CommandFn run, std::optional<HttpForm> http) {
  insert(Command{name, std::move(args), std::move(run), {}, std::move(http)});
}

void CommandTable::add_written(std::string name, std::vector<ArgSpec> args, WrittenCommandFn run,
                               std::optional<HttpForm> http) {
  insert(Command{name, std::move(args), {}, std::move(run), std::move(http)});
}

void CommandTable::insert(Command command) {
  // The duplicate is refused before anything is stored, so added_ never holds a name twice.
  if (commands_.contains(command.name))
    throw std::logic_error(fmt::format("command {} registered twice", command.name));
  // The name is copied first because both it and the command are moved into emplace, and the map
  // key must not come from a moved-from command.
  std::string name = command.name;
  added_.push_back(name);
  commands_.emplace(std::move(name), std::move(command));
}

std::vector<const Command*> CommandTable::http_operations() const {
  std::vector<const Command*> out;
  for (const std::string& name : added_)
    if (const Command* c = find(name); c->http) out.push_back(c);
  return out;
}

const Command* CommandTable::find(std::string_view name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  out.reserve(commands_.size());
  // Map iteration yields names sorted byte-wise, not in registration order.
  for (const auto& [name, _] : commands_) out.push_back(name);
  return out;
}

// The order here is the order of the HTTP operations (the page's
// frontend/src/operations.json lists them in it).
void register_all_commands(CommandTable& table) {
  register_settings_commands(table);
  register_accounts_commands(table);
  register_scenarios_commands(table);
  register_income_commands(table);
  register_scenario_switches_commands(table);
  register_bills_commands(table);
  register_statement_commands(table);
  register_bill_lock_commands(table);
  register_spending_commands(table);
  register_one_time_commands(table);
  register_milestones_commands(table);
  register_sandboxes_commands(table);
  register_sandbox_layers_commands(table);
  register_projection_commands(table);
  register_completions_commands(table);
  register_bill_schedule_commands(table);
  register_charts_commands(table);
  register_strategy_commands(table);
  register_cards_commands(table);
}

namespace {
std::string_view body_kind_name(BodyKind kind) {
  switch (kind) {
    case BodyKind::integer: return "integer";
    case BodyKind::number: return "number";
    case BodyKind::text: return "text";
    case BodyKind::boolean: return "boolean";
    case BodyKind::list: return "list";
  }
  // This is reached only for a value outside the five enumerators.
  return "text";
}
}  // namespace

nlohmann::json http_operations_json(const CommandTable& table) {
  nlohmann::json out = nlohmann::json::array();
  for (const Command* c : table.http_operations()) {
    nlohmann::json query = nlohmann::json::array();
    for (const QueryParam& q : c->http->query)
      query.push_back({{"name", q.name}, {"key", q.key}, {"integer", q.integer}});
    nlohmann::json keys = nlohmann::json::array();
    for (const BodyKey& k : c->http->body_keys) {
      nlohmann::json key = {{"key", k.key}, {"kind", body_kind_name(k.kind)}, {"required", k.required}, {"nullable", k.nullable}};
      // The "unless" key is written only when non-empty, so most entries lack it.
      if (!k.unless.empty()) key["unless"] = k.unless;
      keys.push_back(std::move(key));
    }
    out.push_back({{"command", c->name},
                   {"method", c->http->method},
                   {"path", c->http->path},
                   {"body", c->http->body ? nlohmann::json(*c->http->body) : nlohmann::json(nullptr)},
                   {"query", std::move(query)},
                   {"body_keys", std::move(keys)},
                   {"writes", c->http->writes()}});
  }
  return out;
}

const CommandTable& command_table() {
  // A function-local static is initialized once, even under concurrent first calls; if
  // registration throws, such as on a duplicate name, the exception propagates and the next call
  // tries again.
  static const CommandTable table = [] {
    CommandTable t;
    register_all_commands(t);
    return t;
  }();
  return table;
}

}  // namespace tillora
