// Milestones: labelled months marked on the projection charts. `planned_month`
// is stored as "YYYY-MM-01" (normalize_month); `planned_date` as given
// (display only).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db-writer/present_fields.h"
#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::milestones {

// {id, label, planned_month, planned_date, sandbox_session_id, emoji, notes,
//  created_at}; any failure reads "milestone {id} not found".
WriteResult<nlohmann::json> get_milestone(const sqlite::Connection& db, std::int64_t id);

// A milestone's fields: the getter's key list, and what an update may change
// (the sandbox it shows on too: none is the dashboard).
inline constexpr KeyColumn kMilestoneFields[] = {
    {"id", ColumnKind::integer},
    {"label", ColumnKind::text, Edit::update},
    {"planned_month", ColumnKind::text, Edit::update},
    {"planned_date", ColumnKind::optional_text, Edit::update},
    {"sandbox_session_id", ColumnKind::optional_integer, Edit::update},
    {"emoji", ColumnKind::optional_text, Edit::update},
    {"notes", ColumnKind::optional_text, Edit::update},
    {"created_at", ColumnKind::text},
};

struct NewMilestone {
  std::string label;
  std::string planned_month;  // any form normalize_month accepts
  std::optional<std::string> planned_date;
  std::optional<std::int64_t> sandbox_session_id;
  std::optional<std::string> emoji;
  std::optional<std::string> notes;
};

// Normalizes the month, then inserts in one transaction and answers the row.
WriteResult<nlohmann::json> insert_milestone(const sqlite::Connection& db, const NewMilestone& in);



// Normalizes a given month, then changes the existing milestone
// ("milestone <id> not found" otherwise) and answers its row.
WriteResult<nlohmann::json> update_milestone(const sqlite::Connection& db, std::int64_t id, RowPatch patch);

// Deletes the existing milestone ("milestone <id> not found" otherwise).
WriteResult<void> delete_milestone(const sqlite::Connection& db, std::int64_t id);

}  // namespace tillora::milestones
