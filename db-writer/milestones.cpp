/*
 * Milestone writes pair the shared row steps with the milestones table, kMilestoneFields and an
 * existence query. Insert and update normalise planned_month before anything is written. Update
 * and delete first confirm the id through kMilestoneExists, and insert and update answer the
 * stored row through get_milestone.
 */
#include "db-writer/milestones.h"

#include "db-writer/enum_check.h"
#include "db-writer/present_fields.h"
#include "db-writer/row_steps.h"
#include "db-writer/stored_month.h"

namespace tillora::milestones {

namespace {

// Update and delete share this query, so both report a missing id in the same way.
constexpr std::string_view kMilestoneExists = "SELECT id FROM milestones WHERE id = ?1";

}  // namespace

WriteResult<nlohmann::json> get_milestone(const sqlite::Connection& db, std::int64_t id) {
  // The SELECT is built from kMilestoneFields once, on first call, so the getter's keys always
  // follow that list.
  static const std::string select = select_by_id("milestones", kMilestoneFields);
  return get_row(db, select, id, kMilestoneFields, "milestone");
}

WriteResult<nlohmann::json> insert_milestone(const sqlite::Connection& db, const NewMilestone& in) {
  auto month = normalize_month(in.planned_month, "planned_month");
  if (!month) return std::unexpected(month.error());
  return insert_row(db,
                    "INSERT INTO milestones (label, planned_month, planned_date, sandbox_session_id, emoji, notes) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                    {in.label, *month, nullable(in.planned_date), nullable(in.sandbox_session_id),
                     nullable(in.emoji), nullable(in.notes)},
                    get_milestone);
}

WriteResult<nlohmann::json> update_milestone(const sqlite::Connection& db, std::int64_t id, RowPatch patch) {
  // A bad month in the patch is refused before update_patch_row runs, so nothing is touched.
  if (auto r = normalize_patch_month(patch, "planned_month"); !r) return std::unexpected(r.error());
  return update_patch_row(db, id, kMilestoneExists, "milestone", "milestones", kMilestoneFields, patch, get_milestone);
}

WriteResult<void> delete_milestone(const sqlite::Connection& db, std::int64_t id) {
  return delete_existing_row(db, id, kMilestoneExists, "milestone", "DELETE FROM milestones WHERE id = ?1");
}

}  // namespace tillora::milestones
