// Scenario and switch commands.
//
// The baseline rule: the database always holds exactly one scenario whose
// `is_baseline` is not 0, because every projection, checklist and payoff plan
// needs it. Creating or updating a scenario with a non-zero flag clears the
// flag of every scenario first, in the same transaction; clearing the flag of
// the only baseline, and deleting a baseline, are refused.
#include "app/command_table.h"
#include "app/record_commands.h"
#include "db-writer/enum_check.h"
#include "db-writer/scenarios.h"

namespace tillora {
namespace {

constexpr std::string_view kScenarioExists = "SELECT id FROM scenarios WHERE id = ?1";
constexpr std::string_view kSwitchExists = "SELECT id FROM scenario_switches WHERE id = ?1";
constexpr std::string_view kClearBaselines = "UPDATE scenarios SET is_baseline = 0";

CommandResult create_scenario(const CommandContext& ctx, const Args& args) {
  constexpr std::string_view kName = "create_scenario";
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto name = require_text(body, "name");
  if (!name) return std::unexpected(name.error());
  auto description = body_text(body, "description");
  const std::int64_t is_baseline = body_integer(body, "is_baseline").value_or(0);

  auto fail = [&](const WriteError& e) { return std::unexpected(command_error(kName, e)); };
  auto tx = Transaction::begin(*db);
  if (!tx) return fail(tx.error());
  if (is_baseline != 0) {
    if (auto r = run(*db, kClearBaselines); !r) return fail(r.error());
  }
  if (auto r = run(*db, "INSERT INTO scenarios (name, description, is_baseline) VALUES (?1, ?2, ?3)",
                   {*name, nullable(description), is_baseline});
      !r)
    return fail(r.error());
  auto row = scenarios::get_scenario(*db, db->last_insert_rowid());
  if (!row) return fail(row.error());
  if (auto c = tx->commit(); !c) return fail(c.error());
  return std::move(*row);
}

CommandResult update_scenario(const CommandContext& ctx, const Args& args) {
  const std::int64_t id = args.integer("scenarioId");
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto name = body_text(body, "name");
  auto description = body_text(body, "description");
  auto is_baseline = body_integer(body, "is_baseline");

  return change_existing(
      *db, "update_scenario", id, kScenarioExists, "scenario",
      [&]() -> WriteResult<void> {
        if (is_baseline && *is_baseline != 0) {
          if (auto r = run(*db, kClearBaselines); !r) return r;
        } else if (is_baseline) {
          // Clearing the flag must leave another baseline behind.
          auto others = query_int64(*db, "SELECT COUNT(*) FROM scenarios WHERE is_baseline != 0 AND id != ?1", {id});
          if (!others) return std::unexpected(others.error());
          auto own = query_int64(*db, "SELECT is_baseline FROM scenarios WHERE id = ?1", {id});
          if (!own) return std::unexpected(own.error());
          if (*own != 0 && *others == 0)
            return std::unexpected(
                WriteError::invalid("Cannot unset the baseline scenario. Set another as baseline first."));
        }
        return run(*db,
                   "UPDATE scenarios SET name = COALESCE(?1, name), description = COALESCE(?2, description), "
                   "is_baseline = COALESCE(?3, is_baseline) WHERE id = ?4",
                   {nullable(name), nullable(description), nullable(is_baseline), id});
      },
      [&] { return scenarios::get_scenario(*db, id); });
}

CommandResult delete_scenario(const CommandContext& ctx, const Args& args) {
  const std::int64_t id = args.integer("scenarioId");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return change_existing(
      *db, "delete_scenario", id, kScenarioExists, "scenario",
      [&]() -> WriteResult<void> {
        auto flag = query_int64(*db, "SELECT is_baseline FROM scenarios WHERE id = ?1", {id});
        if (!flag) return std::unexpected(not_found("scenario", id));
        if (*flag != 0)
          return std::unexpected(
              WriteError::invalid("Cannot delete the baseline scenario. Set another as baseline first."));
        // The scenario's streams and the switches into it go with it (foreign keys).
        return run(*db, "DELETE FROM scenarios WHERE id = ?1", {id});
      },
      []() -> WriteResult<nlohmann::json> { return nullptr; });
}

CommandResult list_switches(const CommandContext& ctx, const Args& args) {
  if (auto sandbox = args.optional_integer("sandboxId"))
    return list_rows(ctx, "list_switches",
                     "SELECT * FROM scenario_switches WHERE sandbox_session_id IS NULL OR sandbox_session_id = ?1 "
                     "ORDER BY switch_month",
                     {*sandbox});
  return list_rows(ctx, "list_switches",
                   "SELECT * FROM scenario_switches WHERE sandbox_session_id IS NULL ORDER BY switch_month");
}

CommandResult create_scenario_switch(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto from = body_integer(body, "from_scenario_id");
  auto to = require_integer(body, "to_scenario_id");
  if (!to) return std::unexpected(to.error());
  auto month = require_text(body, "switch_month");
  if (!month) return std::unexpected(month.error());
  scenarios::NewScenarioSwitch in{from, *to, std::move(*month), body_integer(body, "sandbox_session_id"),
                                  body_text(body, "notes")};
  return command_answer("create_scenario_switch", scenarios::insert_switch(*db, in));
}

CommandResult update_scenario_switch(const CommandContext& ctx, const Args& args) {
  constexpr std::string_view kName = "update_scenario_switch";
  const std::int64_t id = args.integer("switchId");
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto from = body_integer(body, "from_scenario_id");
  auto to = body_integer(body, "to_scenario_id");
  auto notes = body_text(body, "notes");
  auto month = normalize_optional_month(body_text(body, "switch_month"));
  if (!month) return std::unexpected(command_error(kName, month.error()));

  return change_existing(
      *db, kName, id, kSwitchExists, "scenario_switch",
      [&] {
        return run(*db,
                   "UPDATE scenario_switches SET from_scenario_id = COALESCE(?1, from_scenario_id), "
                   "to_scenario_id = COALESCE(?2, to_scenario_id), switch_month = COALESCE(?3, switch_month), "
                   "notes = COALESCE(?4, notes) WHERE id = ?5",
                   {nullable(from), nullable(to), nullable(*month), nullable(notes), id});
      },
      [&] { return scenarios::get_switch(*db, id); });
}

}  // namespace

void register_scenarios_commands(CommandTable& table) {
  table.add("list_scenarios", {},
            [](const CommandContext& ctx, const Args&) { return list_rows(ctx, "list_scenarios", "SELECT * FROM scenarios ORDER BY name"); }, HttpForm{"GET", "/scenarios"});
  table.add("create_scenario", {arg::json("body")}, create_scenario, HttpForm{"POST", "/scenarios", "body"});
  table.add("update_scenario", {arg::integer("scenarioId"), arg::json("body")}, update_scenario, HttpForm{"PATCH", "/scenarios/{scenarioId}", "body"});
  table.add("delete_scenario", {arg::integer("scenarioId")}, delete_scenario, HttpForm{"DELETE", "/scenarios/{scenarioId}"});
}

void register_scenario_switches_commands(CommandTable& table) {
  table.add("list_switches", {arg::optional_integer("sandboxId")}, list_switches, HttpForm{"GET", "/scenario_switches", std::nullopt, {{"sandbox_id", "sandboxId", true}}});
  table.add("create_scenario_switch", {arg::json("body")}, create_scenario_switch, HttpForm{"POST", "/scenario_switches", "body"});
  table.add("update_scenario_switch", {arg::integer("switchId"), arg::json("body")}, update_scenario_switch, HttpForm{"PATCH", "/scenario_switches/{switchId}", "body"});
  table.add("delete_scenario_switch", {arg::integer("switchId")}, [](const CommandContext& ctx, const Args& args) {
    return delete_existing(ctx, "delete_scenario_switch", args.integer("switchId"), kSwitchExists, "scenario_switch",
                           "DELETE FROM scenario_switches WHERE id = ?1");
  }, HttpForm{"DELETE", "/scenario_switches/{switchId}"});
}

}  // namespace tillora
