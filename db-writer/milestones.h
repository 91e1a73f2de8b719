// Milestones: labelled months marked on the projection charts. Creating,
// changing and deleting them is the commands' own SQL; this module reads one
// back by id.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "sqlite/sqlite.h"
#include "db-writer/store.h"

namespace tillora::milestones {

// {id, label, planned_month, planned_date, sandbox_session_id, emoji, notes,
//  created_at}; any failure reads "milestone {id} not found".
WriteResult<nlohmann::json> get_milestone(const sqlite::Connection& db, std::int64_t id);

}  // namespace tillora::milestones
