// Event completions: the ticks of a month's checklist, one event_completions
// row per (event type, event id, month). The month is stored exactly as given;
// only the same text finds the row again. Ids are not looked up: a completion
// may name an item that no longer exists.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "rows/statements.h"
#include "engine/vocabulary.h"
#include "sqlite/sqlite.h"

namespace tillora::completions {

inline constexpr std::span<const std::string_view> kEventTypes = vocabulary::kEventTypes;

// "Invalid event_type: <text>" unless the text is one of kEventTypes.
WriteResult<void> validate_event_type(std::string_view event_type);

// Records the completion (a repeated mark leaves the first row as it was) and
// answers {id, event_type, event_id, month, completed_at}.
WriteResult<nlohmann::json> mark_complete(const sqlite::Connection& db, std::string_view event_type,
                                          std::int64_t event_id, std::string_view month);

// Removes the completion; removing one that does not exist is no error.
WriteResult<void> mark_incomplete(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                  std::string_view month);

// The two writes above as steps of a caller's transaction (the type is not
// checked): the completion recorded (kept when present) or removed.
WriteResult<void> record_completion(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                    std::string_view month);
WriteResult<void> remove_completion(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                    std::string_view month);

}  // namespace tillora::completions
