#include "db-writer/milestones.h"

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

}  // namespace

WriteResult<nlohmann::json> get_milestone(const sqlite::Connection& db, std::int64_t id) {
  return get_row(db,
                 "SELECT id, label, planned_month, planned_date, sandbox_session_id, emoji, notes, created_at "
                 "FROM milestones WHERE id = ?1",
                 id, kMilestoneKeys, "milestone");
}

}  // namespace tillora::milestones
