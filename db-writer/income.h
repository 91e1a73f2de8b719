// Income streams and their amount adjustments.
//
// A stream is one `income_streams` row under one scenario; the streams made
// here are live (no sandbox) and carry no escalation. An adjustment is an
// `amount_changes` row with item_type 'income' and kind 'set' that fixes the
// stream's amount from its month on. Per stream, month, one_month value and
// layer (live, or one sandbox) there is at most one row, so an adjustment for
// a month that already holds the stream's base 'set' row overwrites it, and
// a month that a sandbox's cut-off ('ends') holds is refused.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db-writer/present_fields.h"
#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::income {

// A stream's fields: the getter's key list, and what an update may change
// (a stream never moves to another scenario).
inline constexpr KeyColumn kStreamFields[] = {
    {"id", ColumnKind::integer},
    {"scenario_id", ColumnKind::integer},
    {"label", ColumnKind::text, Edit::update},
    {"amount", ColumnKind::real, Edit::update},
    {"frequency", ColumnKind::text, Edit::update},
    {"start_month", ColumnKind::text, Edit::update},
    {"end_month", ColumnKind::optional_text, Edit::update},
    {"deposit_account_id", ColumnKind::optional_integer, Edit::update},
    {"notes", ColumnKind::optional_text, Edit::update},
    {"created_at", ColumnKind::text},
};

// An adjustment's fields: an `amount_changes` row read under the answer's
// own names.
inline constexpr KeyColumn kAdjustmentFields[] = {
    {"id", ColumnKind::integer},
    {"income_stream_id", ColumnKind::integer, Edit::fixed, "item_id"},
    {"effective_month", ColumnKind::text, Edit::update},
    {"new_amount", ColumnKind::real, Edit::update, "value"},
    {"label", ColumnKind::optional_text, Edit::update},
    {"sandbox_session_id", ColumnKind::optional_integer},
    {"created_at", ColumnKind::text},
};

struct NewIncomeStream {
  std::int64_t scenario_id = 0;
  std::string label;
  double amount = 0;
  std::string frequency;
  std::string start_month;               // a request month
  std::optional<std::string> end_month;  // a request month; none = open-ended
  std::optional<std::int64_t> deposit_account_id;
  std::optional<std::string> notes;
};

struct NewIncomeAdjustment {
  std::int64_t income_stream_id = 0;
  std::string effective_month;  // a request month
  double new_amount = 0;
  std::optional<std::string> label;
  std::optional<std::int64_t> sandbox_session_id;  // none = live
};

// Creates a live stream; answers its row as get_income_stream reads it.
WriteResult<nlohmann::json> insert_income_stream(const sqlite::Connection& db, const NewIncomeStream& in);
// {id, scenario_id, label, amount, frequency, start_month, end_month,
//  deposit_account_id, notes, created_at}; "income_stream {id} not found".
WriteResult<nlohmann::json> get_income_stream(const sqlite::Connection& db, std::int64_t id);



// Checks the frequency and the months of the given fields of kStreamFields,
// then changes the existing stream ("income_stream <id> not found"
// otherwise), refuses an end month before the start month, and answers its row.
WriteResult<nlohmann::json> update_income_stream(const sqlite::Connection& db, std::int64_t id, RowPatch patch);
// Deletes the existing stream; the schema's trigger removes its amount changes.
WriteResult<void> delete_income_stream(const sqlite::Connection& db, std::int64_t id);

// Writes the stream's base 'set' change for the month and layer (a new row,
// or the existing one overwritten) and answers it as get_adjustment reads it.
// No sandbox named files it in the stream's own layer (live for a live stream).
WriteResult<nlohmann::json> insert_adjustment(const sqlite::Connection& db, const NewIncomeAdjustment& in);
// {id, income_stream_id, effective_month, new_amount, label,
//  sandbox_session_id, created_at}; "income_adjustment {id} not found".
WriteResult<nlohmann::json> get_adjustment(const sqlite::Connection& db, std::int64_t id);



// Normalizes a given month of kAdjustmentFields, then changes the existing
// income adjustment ("income_adjustment <id> not found" otherwise) and
// answers its row.
WriteResult<nlohmann::json> update_adjustment(const sqlite::Connection& db, std::int64_t id, RowPatch patch);
// Deletes the existing income adjustment.
WriteResult<void> delete_adjustment(const sqlite::Connection& db, std::int64_t id);

}  // namespace tillora::income
