// Month texts of the record store: stored months are "YYYY-MM-01".
#pragma once

#include "db-writer/clearable.h"
#include "db-writer/present_fields.h"
#include "rows/statements.h"
#include "engine/months.h"

#include <optional>
#include <string>
#include <string_view>

namespace tillora {

// The stored month text of a request month, as normalize_month_text reads it
// (engine/months.h): trimmed, "YYYY-MM" with a month 01..12 or a date
// "YYYY-MM-DD" that exists, so a day the month does not have is refused; the
// result is "YYYY-MM-01". Anything else is the invalid error "bad month:
// <trimmed text>", rule bad_month about `key` (the stored key, when the
// caller knows it).
WriteResult<std::string> normalize_month(std::string_view text, std::string_view key = {});
// Absent stays absent; a present text goes through normalize_month.
WriteResult<std::optional<std::string>> normalize_optional_month(const std::optional<std::string>& text,
                                                                 std::string_view key = {});

// The stored months of a start month and an optional end month, the start
// checked first.
struct MonthSpan {
  std::string start;
  std::optional<std::string> end;
};
// An end month before its start month is refused: "end month cannot be
// before the start month".
WriteResult<MonthSpan> normalize_span(const std::string& start, const std::optional<std::string>& end);

// A patch's month field given as a text goes through normalize_month in place;
// not given or emptied stays as it is.
WriteResult<void> normalize_patch_month(RowPatch& patch, std::string_view key);

// After an update: the row's stored end month (when it has one) must not lie
// before its start month, whichever of the two the update changed.
WriteResult<void> check_stored_span(const sqlite::Connection& db, std::string_view table, std::int64_t id);

// Before the amount change `change_id` moves to the stored month `month`: an
// item holds at most one change per month, one-month flag and layer (the
// unique key of amount_changes), so another change there refuses the move in
// words of our own, "bill <id> already has a schedule entry for <month>" or
// "income_stream <id> already has an adjustment for <month>" (rule
// month_taken, field effective_month), where SQLite would answer in its own.
// No such change, or the change itself there, passes.
WriteResult<void> require_free_change_month(const sqlite::Connection& db, std::int64_t change_id,
                                            std::string_view month);

}  // namespace tillora
