#include "db-writer/scenarios.h"

#include "db-writer/enum_check.h"

namespace tillora::scenarios {

namespace {

constexpr KeyColumn kSwitchKeys[] = {
    {"id", ColumnKind::integer},
    {"from_scenario_id", ColumnKind::optional_integer},
    {"to_scenario_id", ColumnKind::integer},
    {"switch_month", ColumnKind::text},
    {"sandbox_session_id", ColumnKind::optional_integer},
    {"notes", ColumnKind::optional_text},
    {"created_at", ColumnKind::text},
};

constexpr KeyColumn kScenarioKeys[] = {
    {"id", ColumnKind::integer},
    {"name", ColumnKind::text},
    {"description", ColumnKind::optional_text},
    {"is_baseline", ColumnKind::integer},
    {"created_at", ColumnKind::text},
    {"updated_at", ColumnKind::text},
};

}  // namespace

WriteResult<nlohmann::json> get_switch(const sqlite::Connection& db, std::int64_t id) {
  return get_row(db,
                 "SELECT id, from_scenario_id, to_scenario_id, switch_month, sandbox_session_id, notes, created_at "
                 "FROM scenario_switches WHERE id = ?1",
                 id, kSwitchKeys, "scenario_switch");
}

WriteResult<nlohmann::json> get_scenario(const sqlite::Connection& db, std::int64_t id) {
  return get_row(db, "SELECT id, name, description, is_baseline, created_at, updated_at FROM scenarios WHERE id = ?1",
                 id, kScenarioKeys, "scenario");
}

WriteResult<nlohmann::json> insert_switch(const sqlite::Connection& db, const NewScenarioSwitch& in) {
  auto month = normalize_month(in.switch_month);
  if (!month) return std::unexpected(month.error());
  return insert_row(db,
                    "INSERT INTO scenario_switches (from_scenario_id, to_scenario_id, switch_month, "
                    "sandbox_session_id, notes) VALUES (?1, ?2, ?3, ?4, ?5)",
                    {nullable(in.from_scenario_id), in.to_scenario_id, *month, nullable(in.sandbox_session_id),
                     nullable(in.notes)},
                    get_switch);
}

}  // namespace tillora::scenarios
