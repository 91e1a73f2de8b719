// Event completions: the ticks of a month's checklist, one event_completions
// row per (event type, event id, month). The month is stored exactly as given;
// only the same text finds the row again. Ids are not looked up: a completion
// may name an item that no longer exists.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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

// What a bill's row shows it pays in the month, worked out inside the tick's
// transaction (so from the same data the tick is written over); none when the
// row shows no figure.
using PaidFigure = std::function<WriteResult<std::optional<double>>(std::int64_t bill_id, std::string_view month)>;

// Records the completion (a repeated mark leaves the first row as it was) and
// answers {id, event_type, event_id, month, completed_at}. A bill's tick is
// `tick_bill`, in the same transaction.
WriteResult<nlohmann::json> mark_complete(const sqlite::Connection& db, std::string_view event_type,
                                          std::int64_t event_id, std::string_view month,
                                          const PaidFigure& paid = {});

// Removes the completion, and a bill's with `untick_bill`, in one transaction;
// removing one that does not exist is no error.
WriteResult<void> mark_incomplete(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                  std::string_view month);

// A card's or a line of credit's payment is worked out from a balance, or
// from the account's fixed amount, and either changes after the payment is
// made: so ticking the account's payment bill keeps what its row showed as
// the month's own one-month amount, of source "tick" ("Paid when ticked").
// Only the untick removes it. A month holding an amount the person set
// for that month alone keeps theirs, which is what was paid; a month
// already ticked keeps what its tick kept. Both run in the caller's
// transaction.
inline constexpr std::string_view kPaidWhenTicked = "Paid when ticked";
WriteResult<void> tick_bill(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month,
                            const PaidFigure& paid);
WriteResult<void> untick_bill(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month);

// Whether the event is ticked off for the month (a stored "YYYY-MM-DD" text).
WriteResult<bool> is_recorded(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                              std::string_view month);

// The two writes above as steps of a caller's transaction (the type is not
// checked): the completion recorded (kept when present) or removed.
WriteResult<void> record_completion(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                    std::string_view month);
WriteResult<void> remove_completion(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                    std::string_view month);

}  // namespace tillora::completions
