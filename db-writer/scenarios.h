// Income scenarios and the dated switches between them.
//
// A switch makes `to_scenario_id` the active scenario from its month on
// (from any scenario when `from_scenario_id` is none). The scenario ids and a
// sandbox id are checked only by the schema's foreign keys.
//
// The baseline rule: the database always holds exactly one scenario whose
// `is_baseline` is not 0, because every projection, checklist and payoff plan
// needs it. The flag is stored as 0 or 1 (the call's check refuses any other
// value, and the upgrade to version 8 made older values so). Creating or updating a scenario with a non-zero flag clears the
// flag of every scenario first, in the same transaction; clearing the flag of
// the only baseline, and deleting a baseline, are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db-writer/present_fields.h"
#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::scenarios {

// The fields of a switch and of a scenario: the getters' key lists, and
// what an update may change (none is "from any scenario").
inline constexpr KeyColumn kSwitchFields[] = {
    {"id", ColumnKind::integer},
    {"from_scenario_id", ColumnKind::optional_integer, Edit::update},
    {"to_scenario_id", ColumnKind::integer, Edit::update},
    {"switch_month", ColumnKind::text, Edit::update},
    {"sandbox_session_id", ColumnKind::optional_integer},
    {"notes", ColumnKind::optional_text, Edit::update},
    {"created_at", ColumnKind::text},
};

inline constexpr KeyColumn kScenarioFields[] = {
    {"id", ColumnKind::integer},
    {"name", ColumnKind::text, Edit::update},
    {"description", ColumnKind::optional_text, Edit::update},
    {"is_baseline", ColumnKind::integer, Edit::update},
    {"created_at", ColumnKind::text},
    {"updated_at", ColumnKind::text},
};

struct NewScenarioSwitch {
  std::optional<std::int64_t> from_scenario_id;  // none = from any scenario
  std::int64_t to_scenario_id = 0;
  std::string switch_month;                      // a request month
  std::optional<std::int64_t> sandbox_session_id;  // none = live
  std::optional<std::string> notes;
};

WriteResult<nlohmann::json> insert_switch(const sqlite::Connection& db, const NewScenarioSwitch& in);
// {id, from_scenario_id, to_scenario_id, switch_month, sandbox_session_id,
//  notes, created_at}; "scenario_switch {id} not found".
WriteResult<nlohmann::json> get_switch(const sqlite::Connection& db, std::int64_t id);
// {id, name, description, is_baseline, created_at, updated_at};
// "scenario {id} not found".
WriteResult<nlohmann::json> get_scenario(const sqlite::Connection& db, std::int64_t id);

struct NewScenario {
  std::string name;
  std::optional<std::string> description;
  std::int64_t is_baseline = 0;
};
WriteResult<nlohmann::json> insert_scenario(const sqlite::Connection& db, const NewScenario& in);

// Changes the given fields of kScenarioFields, keeping the baseline rule.
WriteResult<nlohmann::json> update_scenario(const sqlite::Connection& db, std::int64_t id, const RowPatch& patch);
// Deletes a scenario that is not the baseline; its streams and the switches
// into it go with it (foreign keys).
WriteResult<void> delete_scenario(const sqlite::Connection& db, std::int64_t id);

// Changes the given fields of kSwitchFields (a month normalized first).
WriteResult<nlohmann::json> update_switch(const sqlite::Connection& db, std::int64_t id, RowPatch patch);
WriteResult<void> delete_switch(const sqlite::Connection& db, std::int64_t id);

}  // namespace tillora::scenarios
