// Income scenarios and the dated switches between them.
//
// A switch makes `to_scenario_id` the active scenario from its month on
// (from any scenario when `from_scenario_id` is none). The scenario ids and a
// sandbox id are checked only by the schema's foreign keys.
//
// The baseline rule: the database always holds exactly one scenario whose
// `is_baseline` is not 0, because every projection, checklist and payoff plan
// needs it. Creating or updating a scenario with a non-zero flag clears the
// flag of every scenario first, in the same transaction; clearing the flag of
// the only baseline, and deleting a baseline, are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db-writer/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::scenarios {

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

// What an update of a scenario changes: each field that is present.
struct ScenarioPatch {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::int64_t> is_baseline;
};
WriteResult<nlohmann::json> update_scenario(const sqlite::Connection& db, std::int64_t id, const ScenarioPatch& patch);
// Deletes a scenario that is not the baseline; its streams and the switches
// into it go with it (foreign keys).
WriteResult<void> delete_scenario(const sqlite::Connection& db, std::int64_t id);

// What an update of a switch changes: each field that is present.
struct SwitchPatch {
  std::optional<std::int64_t> from_scenario_id;
  std::optional<std::int64_t> to_scenario_id;
  std::optional<std::string> switch_month;  // a request month
  std::optional<std::string> notes;
};
WriteResult<nlohmann::json> update_switch(const sqlite::Connection& db, std::int64_t id, const SwitchPatch& patch);
WriteResult<void> delete_switch(const sqlite::Connection& db, std::int64_t id);

}  // namespace tillora::scenarios
