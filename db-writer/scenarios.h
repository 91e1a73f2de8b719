// Income scenarios and the dated switches between them.
//
// A switch makes `to_scenario_id` the active scenario from its month on
// (from any scenario when `from_scenario_id` is none). The scenario ids and a
// sandbox id are checked only by the schema's foreign keys. Creating and
// changing scenarios, with the rule that keeps one baseline, is the commands'
// own work; this module reads both kinds back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sqlite/sqlite.h"
#include "db-writer/store.h"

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

}  // namespace tillora::scenarios
