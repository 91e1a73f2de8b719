// Scenario and switch commands: the writes, with the baseline rule, are the
// store's (db-writer/scenarios.h); the lists are read here.
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/record_commands.h"
#include "db-loader/lists.h"
#include "app/body_patch.h"
#include "db-writer/scenarios.h"

namespace tillora {
namespace {

// The name is read before the database is opened, so a body without a usable name is refused
// before any write connection exists; {"name":"Plain"} is stored with flag 0, and
// {"name":"Alt","is_baseline":1} is passed on with flag 1.
CommandResult create_scenario(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  std::string name = required_text(body, "name");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  // A body without is_baseline is sent to the store as 0, so a new scenario is only made the
  // baseline when the caller asks.
  return command_answer(scenarios::insert_scenario(*db, {std::move(name), body_text(body, "description"),
                                                         body_integer(body, "is_baseline").value_or(0)}));
}

// Only the keys listed in kScenarioFields reach the patch, so fields the body leaves out keep
// their stored values, and the scenario id comes from the path argument, never the body.
CommandResult update_scenario(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  RowPatch patch = body_patch(body, scenarios::kScenarioFields);
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(scenarios::update_scenario(*db, args.integer("scenarioId"), patch));
}

CommandResult list_switches(const CommandContext& ctx, const Args& args) {
  // A missing or null sandboxId gives nullopt, and the tests show that both answer the same list.
  const auto sandbox = args.optional_integer("sandboxId");
  return list_rows(ctx, [&](const sqlite::Connection& db) { return lists::list_switches(db, sandbox); });
}

// from_scenario_id and sandbox_session_id are optional, while to_scenario_id and switch_month are
// required and checked before the database is opened; the month is passed on as written, and
// insert_switch stores "2026-07-15" as "2026-07-01".
CommandResult create_scenario_switch(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto from = body_integer(body, "from_scenario_id");
  const std::int64_t to = required_integer(body, "to_scenario_id");
  std::string month = required_text(body, "switch_month");
  scenarios::NewScenarioSwitch in{from, to, std::move(month), body_integer(body, "sandbox_session_id"),
                                  body_text(body, "notes")};
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(scenarios::insert_switch(*db, in));
}

CommandResult update_scenario_switch(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  // As in update_scenario, the patch holds only kSwitchFields keys, and the switch id comes from
  // the path.
  RowPatch patch = body_patch(body, scenarios::kSwitchFields);
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(scenarios::update_switch(*db, args.integer("switchId"), std::move(patch)));
}

}  // namespace

void register_scenarios_commands(CommandTable& table) {
  // Each entry names the command, its argument specs, the handler and its HTTP route; list_rows
  // with lists::list_scenarios needs no arguments.
  table.add("list_scenarios", {},
            [](const CommandContext& ctx, const Args&) { return list_rows(ctx, lists::list_scenarios); }, HttpForm{"GET", "/scenarios"});
  // create_body_keys marks "name" as the one required body key of the scenario fields.
  table.add("create_scenario", {arg::json("body")}, create_scenario, HttpForm{"POST", "/scenarios", "body", {}, create_body_keys(scenarios::kScenarioFields, {"name"})});
  table.add("update_scenario", {arg::integer("scenarioId"), arg::json("body")}, update_scenario, HttpForm{"PATCH", "/scenarios/{scenarioId}", "body", {}, update_body_keys(scenarios::kScenarioFields)});
  add_delete_by_id(table, "delete_scenario", "scenarioId", scenarios::delete_scenario, HttpForm{"DELETE", "/scenarios/{scenarioId}"});
}

void register_scenario_switches_commands(CommandTable& table) {
  // The query key sandbox_id feeds the sandboxId argument; its flag is true here, whereas
  // list_spending's required month query key has false.
  table.add("list_switches", {arg::optional_integer("sandboxId")}, list_switches, HttpForm{"GET", "/scenario_switches", std::nullopt, {{"sandbox_id", "sandboxId", true}}});
  // with_keys adds sandbox_session_id as an integer body key beside those built from
  // kSwitchFields, matching the body_integer read in create_scenario_switch.
  table.add("create_scenario_switch", {arg::json("body")}, create_scenario_switch, HttpForm{"POST", "/scenario_switches", "body", {}, with_keys(create_body_keys(scenarios::kSwitchFields, {"to_scenario_id", "switch_month"}), {BodyKey{"sandbox_session_id", BodyKind::integer}})});
  table.add("update_scenario_switch", {arg::integer("switchId"), arg::json("body")}, update_scenario_switch, HttpForm{"PATCH", "/scenario_switches/{switchId}", "body", {}, update_body_keys(scenarios::kSwitchFields)});
  add_delete_by_id(table, "delete_scenario_switch", "switchId", scenarios::delete_switch, HttpForm{"DELETE", "/scenario_switches/{switchId}"});
}

}  // namespace tillora
