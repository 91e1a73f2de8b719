// Milestones: labelled months marked on the projection charts. `planned_month`
// is stored as "YYYY-MM-01" (normalize_month); `planned_date` as given
// (display only). No column can be emptied by an update.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db-writer/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::milestones {

// {id, label, planned_month, planned_date, sandbox_session_id, emoji, notes,
//  created_at}; any failure reads "milestone {id} not found".
WriteResult<nlohmann::json> get_milestone(const sqlite::Connection& db, std::int64_t id);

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

// What an update changes: each field that is present; the rest stays.
struct MilestonePatch {
  std::optional<std::string> label;
  std::optional<std::string> planned_month;  // any form normalize_month accepts
  std::optional<std::string> planned_date;
  std::optional<std::int64_t> sandbox_session_id;
  std::optional<std::string> emoji;
  std::optional<std::string> notes;
};

// Normalizes a present month, then changes the existing milestone
// ("milestone <id> not found" otherwise) and answers its row.
WriteResult<nlohmann::json> update_milestone(const sqlite::Connection& db, std::int64_t id,
                                             const MilestonePatch& patch);

// Deletes the existing milestone ("milestone <id> not found" otherwise).
WriteResult<void> delete_milestone(const sqlite::Connection& db, std::int64_t id);

}  // namespace tillora::milestones
