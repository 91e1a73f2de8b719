// What-if sandboxes ("Harvest"): the record-store side of a sandbox's layer.
//
// A sandbox is one `sandbox_sessions` row; the rows of its layer are ordinary
// `income_streams`, `bills`, `amount_changes`, one-time, switch and milestone
// rows whose `sandbox_session_id` holds its id (live rows hold NULL). A projection for a
// sandbox reads the live rows plus that sandbox's rows, so nothing here ever
// changes a live row. Invariants kept by the writers below:
// - every month they store goes through `normalize_month` ("YYYY-MM-01"), so a
//   sandbox never holds a month the readers refuse;
// - an update touches only an item of the named sandbox; any other id (live,
//   another sandbox's, or none at all) is "<entity> <id> not found";
// - a schedule entry of a sandbox's own bill is a row of that sandbox's layer
//   (db-writer/bill_schedule.h), so it goes with the bill's copy.
// Each writer is one transaction; a failure leaves the file as it was.
// Stopping an item inside a sandbox is db-writer/sandbox_stops.h; a sandbox's
// copy, db-writer/sandbox_copy.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db-writer/present_fields.h"
#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::sandboxes {

// A sandbox bill as the create command passes it; an absent optional field
// is stored as NULL. The frequency and the amount follow the live bills'
// rules (db-writer/recurring_rules.h).
struct SandboxBillInput {
  std::string label;
  std::optional<std::string> category;
  double amount = 0;  // stored as the bill's default_amount
  std::string frequency;
  std::string start_month;               // a request month
  std::optional<std::string> end_month;  // a request month; none = open-ended
  std::optional<std::int64_t> pay_from_account_id;
};

// A sandbox bill's fields: the getter's key list, and what an update may
// change. The body names the amount `amount`; the answer, as every bill,
// `default_amount`.
inline constexpr KeyColumn kSandboxBillFields[] = {
    {"id", ColumnKind::integer},
    {"label", ColumnKind::text, Edit::update},
    {"default_amount", ColumnKind::real, Edit::update, nullptr, "amount"},
    {"frequency", ColumnKind::text, Edit::update},
    {"start_month", ColumnKind::text, Edit::update},
    {"end_month", ColumnKind::optional_text, Edit::update},
    {"pay_from_account_id", ColumnKind::optional_integer, Edit::update},
    {"category", ColumnKind::optional_text, Edit::update},
    {"sandbox_session_id", ColumnKind::optional_integer},
};

// A sandbox income stream as the create command passes it.
struct SandboxStreamInput {
  std::string label;
  double amount = 0;
  std::string frequency;
  std::string start_month;
  std::optional<std::string> end_month;
  std::optional<std::int64_t> deposit_account_id;
  std::optional<double> escalation_rate;  // annual fraction
};

// A sandbox stream's fields: the getter's key list, and what an update may
// change (never its scenario).
inline constexpr KeyColumn kSandboxStreamFields[] = {
    {"id", ColumnKind::integer},
    {"label", ColumnKind::text, Edit::update},
    {"amount", ColumnKind::real, Edit::update},
    {"frequency", ColumnKind::text, Edit::update},
    {"start_month", ColumnKind::text, Edit::update},
    {"end_month", ColumnKind::optional_text, Edit::update},
    {"deposit_account_id", ColumnKind::optional_integer, Edit::update},
    {"sandbox_session_id", ColumnKind::optional_integer},
    {"escalation_rate", ColumnKind::optional_real, Edit::update},
};

// The fields of a sandbox as the create and duplicate commands read them.
struct SandboxInput {
  std::string label;
  std::optional<std::string> notes;
  std::int64_t is_archived = 0;  // not used by duplicate_sandbox: a copy starts listed
  std::optional<std::string> color;
};

// {id, label, notes, is_archived, color, created_at, updated_at};
// "sandbox_session {id} not found". Reads only; the writers' existence check.
WriteResult<nlohmann::json> get_sandbox(const sqlite::Connection& db, std::int64_t id);

// Creates a sandbox and answers its row.
WriteResult<nlohmann::json> insert_sandbox(const sqlite::Connection& db, const SandboxInput& in);

// A sandbox's fields: the getter's key list, and what an update may change.
inline constexpr KeyColumn kSandboxFields[] = {
    {"id", ColumnKind::integer},
    {"label", ColumnKind::text, Edit::update},
    {"notes", ColumnKind::optional_text, Edit::update},
    {"is_archived", ColumnKind::integer, Edit::update},
    {"color", ColumnKind::optional_text, Edit::update},
    {"created_at", ColumnKind::text},
    {"updated_at", ColumnKind::text},
};
WriteResult<nlohmann::json> update_sandbox(const sqlite::Connection& db, std::int64_t id, const RowPatch& patch);

// Deletes the sandbox with every row of its layer, in one transaction.
WriteResult<void> delete_sandbox(const sqlite::Connection& db, std::int64_t id);
// {id, label, default_amount, frequency, start_month, end_month,
//  pay_from_account_id, category, sandbox_session_id} of a bill in any layer;
// "bill {id} not found".
WriteResult<nlohmann::json> get_bill(const sqlite::Connection& db, std::int64_t id);
// {id, label, amount, frequency, start_month, end_month, deposit_account_id,
//  sandbox_session_id, escalation_rate} of a stream in any layer;
// "income_stream {id} not found".
WriteResult<nlohmann::json> get_stream(const sqlite::Connection& db, std::int64_t id);

// A new active bill of the sandbox, answered as get_bill reads it.
WriteResult<nlohmann::json> insert_bill(const sqlite::Connection& db, std::int64_t sandbox_id,
                                        const SandboxBillInput& in);
// Sets the fields the patch gives (kSandboxBillFields) of a bill of this
// sandbox; every other one keeps its value.
WriteResult<nlohmann::json> update_bill(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t bill_id,
                                        RowPatch patch);

// A new stream of the sandbox under the lowest-id baseline scenario (flag not
// 0, as the projection reads it; scenario 1 when none is marked), answered as
// get_stream reads it.
WriteResult<nlohmann::json> insert_stream(const sqlite::Connection& db, std::int64_t sandbox_id,
                                          const SandboxStreamInput& in);
// The same for a stream of this sandbox (kSandboxStreamFields).
WriteResult<nlohmann::json> update_stream(const sqlite::Connection& db, std::int64_t sandbox_id,
                                          std::int64_t stream_id, RowPatch patch);

// Deletes the sandbox's own stream or bill: the sandbox must exist
// ("sandbox_session <id> not found"), then the item must be its own; the
// schema's triggers remove the item's amount changes with it.
WriteResult<void> delete_stream(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t stream_id);
WriteResult<void> delete_bill(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t bill_id);

}  // namespace tillora::sandboxes
