/*
 * Reads, creates, changes and deletes income scenarios and the dated switches between them,
 * answering each stored row as JSON through get_scenario or get_switch. Each writer hands its
 * existence check, its write and its read-back to shared row helpers. Writes that touch the
 * baseline flag first clear every flag or count the other baselines inside the write step they
 * pass to the helper, so the check and the write run together. A switch month is normalized before
 * any SQL runs, so a bad month is refused without touching the file.
 */
#include "db-writer/scenarios.h"

#include "db-writer/enum_check.h"
#include "db-writer/present_fields.h"
#include "db-writer/row_steps.h"
#include "db-writer/stored_month.h"

namespace tillora::scenarios {

namespace {

}  // namespace

WriteResult<nlohmann::json> get_switch(const sqlite::Connection& db, std::int64_t id) {
  // Built once on the first call and reused by every later one; get_scenario below does the same.
  static const std::string select = select_by_id("scenario_switches", kSwitchFields);
  return get_row(db, select, id, kSwitchFields, "scenario_switch");
}

WriteResult<nlohmann::json> get_scenario(const sqlite::Connection& db, std::int64_t id) {
  static const std::string select = select_by_id("scenarios", kScenarioFields);
  return get_row(db, select, id, kScenarioFields, "scenario");
}

WriteResult<nlohmann::json> insert_switch(const sqlite::Connection& db, const NewScenarioSwitch& in) {
  // Both "2032-01" and "2032-01-31" become "2032-01-01"; a month such as "2032-1" is refused here,
  // before the insert.
  auto month = normalize_month(in.switch_month, "switch_month");
  if (!month) return std::unexpected(month.error());
  // An absent source scenario, sandbox or note is bound as SQL null; unknown scenario or sandbox
  // ids fail only on the schema's foreign keys.
  return insert_row(db,
                    "INSERT INTO scenario_switches (from_scenario_id, to_scenario_id, switch_month, "
                    "sandbox_session_id, notes) VALUES (?1, ?2, ?3, ?4, ?5)",
                    {nullable(in.from_scenario_id), in.to_scenario_id, *month, nullable(in.sandbox_session_id),
                     nullable(in.notes)},
                    get_switch);
}

namespace {
constexpr std::string_view kScenarioExists = "SELECT id FROM scenarios WHERE id = ?1";
constexpr std::string_view kSwitchExists = "SELECT id FROM scenario_switches WHERE id = ?1";
// Has no WHERE clause, so it clears the flag on every row, the target's included.
constexpr std::string_view kClearBaselines = "UPDATE scenarios SET is_baseline = 0";
}  // namespace

WriteResult<nlohmann::json> insert_scenario(const sqlite::Connection& db, const NewScenario& in) {
  return insert_row(
      db,
      [&]() -> WriteResult<void> {
        // Any non-zero flag clears all flags first, so the inserted row ends up as the only
        // baseline.
        if (in.is_baseline != 0) {
          if (auto r = run(db, kClearBaselines); !r) return r;
        }
        return run(db, "INSERT INTO scenarios (name, description, is_baseline) VALUES (?1, ?2, ?3)",
                   {in.name, nullable(in.description), in.is_baseline});
      },
      get_scenario);
}

WriteResult<nlohmann::json> update_scenario(const sqlite::Connection& db, std::int64_t id, const RowPatch& patch) {
  // Empty when the patch does not carry is_baseline; then neither branch below runs, and only the
  // other fields are written.
  const auto baseline = patch.integer("is_baseline");
  return change_existing_row(
      db, id, kScenarioExists, "scenario",
      [&]() -> WriteResult<void> {
        if (baseline && *baseline != 0) {
          if (auto r = run(db, kClearBaselines); !r) return r;
        } else if (baseline) {
          // Clearing the flag must leave another baseline behind.
          auto others = query_int64(db, "SELECT COUNT(*) FROM scenarios WHERE is_baseline != 0 AND id != ?1", {id});
          if (!others) return std::unexpected(others.error());
          auto own = query_int64(db, "SELECT is_baseline FROM scenarios WHERE id = ?1", {id});
          if (!own) return std::unexpected(own.error());
          // Example: scenario 1 is the only baseline and the patch sets its flag to 0, so own is 1
          // and others is 0, and the patch is refused. The same patch on a scenario that is not a
          // baseline has own 0 and is written.
          if (*own != 0 && *others == 0)
            return std::unexpected(invalid_error("Cannot unset the baseline scenario. Set another as baseline first."));
        }
        // Runs after the clearing, so a non-zero flag in the patch lands on this row alone.
        return update_patch_fields(db, "scenarios", kScenarioFields, patch, id);
      },
      [&] { return get_scenario(db, id); });
}

WriteResult<void> delete_scenario(const sqlite::Connection& db, std::int64_t id) {
  auto done = change_existing_row(
      db, id, kScenarioExists, "scenario",
      [&]() -> WriteResult<void> {
        auto flag = query_int64(db, "SELECT is_baseline FROM scenarios WHERE id = ?1", {id});
        // The row vanished between the helper's existence check and this read, so the answer is
        // "not found", not a database error.
        if (!flag) return std::unexpected(not_found("scenario", id));
        if (*flag != 0)
          return std::unexpected(invalid_error("Cannot delete the baseline scenario. Set another as baseline first."));
        return run(db, "DELETE FROM scenarios WHERE id = ?1", {id});
      },
      []() -> WriteResult<nlohmann::json> { return nullptr; });
  if (!done) return std::unexpected(done.error());
  return {};
}

WriteResult<nlohmann::json> update_switch(const sqlite::Connection& db, std::int64_t id, RowPatch patch) {
  // The patch is taken by value so its month can be rewritten in the same form that insert_switch
  // stores.
  if (auto r = normalize_patch_month(patch, "switch_month"); !r) return std::unexpected(r.error());
  return update_patch_row(db, id, kSwitchExists, "scenario_switch", "scenario_switches", kSwitchFields, patch,
                          get_switch);
}

WriteResult<void> delete_switch(const sqlite::Connection& db, std::int64_t id) {
  return delete_existing_row(db, id, kSwitchExists, "scenario_switch", "DELETE FROM scenario_switches WHERE id = ?1");
}

}  // namespace tillora::scenarios
