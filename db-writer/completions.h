// Event completions: the ticks of a month's checklist, one event_completions
// row per (event type, event id, month). The month is stored exactly as given;
// only the same text finds the row again. A tick or an untick names an item
// that exists ("<record> <id> not found" otherwise, nothing written), so no
// tick waits for the next item given an unused id.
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

// Removes the completion, in one transaction; removing one that does not
// exist is no error.
WriteResult<void> mark_incomplete(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                  std::string_view month);

// A bill's tick, in the caller's transaction. A payment into a card or a line
// of credit is worked out from a balance, a payment mode or a statement, all
// of which change once it is made: its tick keeps what its row showed
// (`paid`) as the completion's own paid_amount, which nothing but the untick
// removes. A month already ticked keeps its first tick and figure. The bill's
// amount schedule is never written: the untick is remove_completion.
WriteResult<void> tick_bill(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month,
                            const PaidFigure& paid);

// A bill's tick of the month (a stored "YYYY-MM-DD" text), if it stands, with
// the figure it kept, if any.
struct BillTick {
  std::optional<double> paid_amount;
};
WriteResult<std::optional<BillTick>> find_bill_tick(const sqlite::Connection& db, std::int64_t bill_id,
                                                    std::string_view month);

// The two writes above as steps of a caller's transaction (the type is not
// checked): the completion recorded (kept when present, figure and all) or
// removed, figure and all.
WriteResult<void> record_completion(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                    std::string_view month, std::optional<double> paid_amount = std::nullopt);
WriteResult<void> remove_completion(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                    std::string_view month);

}  // namespace tillora::completions
