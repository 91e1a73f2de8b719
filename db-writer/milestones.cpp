#include "db-writer/milestones.h"

#include "db-writer/enum_check.h"
#include "db-writer/present_fields.h"
#include "db-writer/row_steps.h"
#include "db-writer/stored_month.h"

namespace tillora::milestones {

namespace {

constexpr KeyColumn kMilestoneKeys[] = {
    {"id", ColumnKind::integer},
    {"label", ColumnKind::text},
    {"planned_month", ColumnKind::text},
    {"planned_date", ColumnKind::optional_text},
    {"sandbox_session_id", ColumnKind::optional_integer},
    {"emoji", ColumnKind::optional_text},
    {"notes", ColumnKind::optional_text},
    {"created_at", ColumnKind::text},
};

constexpr std::string_view kMilestoneExists = "SELECT id FROM milestones WHERE id = ?1";

}  // namespace

WriteResult<nlohmann::json> get_milestone(const sqlite::Connection& db, std::int64_t id) {
  return get_row(db,
                 "SELECT id, label, planned_month, planned_date, sandbox_session_id, emoji, notes, created_at "
                 "FROM milestones WHERE id = ?1",
                 id, kMilestoneKeys, "milestone");
}

WriteResult<nlohmann::json> insert_milestone(const sqlite::Connection& db, const NewMilestone& in) {
  auto month = normalize_month(in.planned_month);
  if (!month) return std::unexpected(month.error());
  return insert_row(db,
                    "INSERT INTO milestones (label, planned_month, planned_date, sandbox_session_id, emoji, notes) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                    {in.label, *month, nullable(in.planned_date), nullable(in.sandbox_session_id),
                     nullable(in.emoji), nullable(in.notes)},
                    get_milestone);
}

WriteResult<nlohmann::json> update_milestone(const sqlite::Connection& db, std::int64_t id,
                                             const MilestonePatch& patch) {
  auto month = normalize_optional_month(patch.planned_month);
  if (!month) return std::unexpected(month.error());
  return update_present_row(db, id, kMilestoneExists, "milestone", "milestones",
                            {{"label", nullable(patch.label)},
                             {"planned_month", nullable(*month)},
                             {"planned_date", nullable(patch.planned_date)},
                             {"sandbox_session_id", nullable(patch.sandbox_session_id)},
                             {"emoji", nullable(patch.emoji)},
                             {"notes", nullable(patch.notes)}},
                            get_milestone);
}

WriteResult<void> delete_milestone(const sqlite::Connection& db, std::int64_t id) {
  return delete_existing_row(db, id, kMilestoneExists, "milestone", "DELETE FROM milestones WHERE id = ?1");
}

}  // namespace tillora::milestones
