#include "app/command_table.h"

#include <fmt/format.h>

#include <stdexcept>

namespace tillora {

void Args::put_integer(const ArgSpec& spec, std::optional<std::int64_t> value) {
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

std::int64_t Args::integer(std::string_view key) const { return get(key, ArgKind::integer).integer.value(); }

std::optional<std::int64_t> Args::optional_integer(std::string_view key) const {
  return get(key, ArgKind::optional_integer).integer;
}

const std::string& Args::text(std::string_view key) const {
  return get(key, ArgKind::text).value->get_ref<const std::string&>();
}

std::optional<std::string> Args::optional_text(std::string_view key) const {
  const nlohmann::json* v = get(key, ArgKind::optional_text).value;
  if (v == nullptr || v->is_null()) return std::nullopt;
  return v->get<std::string>();
}

const nlohmann::json& Args::json(std::string_view key) const { return *get(key, ArgKind::json).value; }

void CommandTable::add(std::string name, std::vector<ArgSpec> args, CommandFn run) {
  insert(Command{name, std::move(args), std::move(run), {}});
}

void CommandTable::add_written(std::string name, std::vector<ArgSpec> args, WrittenCommandFn run) {
  insert(Command{name, std::move(args), {}, std::move(run)});
}

void CommandTable::insert(Command command) {
  if (commands_.contains(command.name))
    throw std::logic_error(fmt::format("command {} registered twice", command.name));
  std::string name = command.name;
  commands_.emplace(std::move(name), std::move(command));
}

const Command* CommandTable::find(std::string_view name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  out.reserve(commands_.size());
  for (const auto& [name, _] : commands_) out.push_back(name);
  return out;
}

void register_all_commands(CommandTable& table) {
  register_projection_commands(table);
  register_settings_commands(table);
  register_income_commands(table);
  register_scenarios_commands(table);
  register_one_time_commands(table);
  register_completions_commands(table);
  register_milestones_commands(table);
  register_charts_commands(table);
  register_bills_commands(table);
  register_bill_schedule_commands(table);
  register_spending_commands(table);
  register_accounts_commands(table);
  register_cards_commands(table);
  register_statement_commands(table);
  register_strategy_commands(table);
  register_sandboxes_commands(table);
  register_sandbox_layers_commands(table);
}

const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
    register_all_commands(t);
    return t;
  }();
  return table;
}

}  // namespace tillora
