// The record lists the commands answer with: one named query per list, its
// rows as RowObjects (rows_json in rows/row_reader.h) in the list's order.
//
// Every list reads live rows unless it names a sandbox; a failure is
// a database error and gives no partial list.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "errors/error.h"
#include "rows/row_reader.h"
#include "engine/debt_payment.h"
#include "sqlite/sqlite.h"

namespace tillora::lists {

// A JSON array of RowObjects, or the query's error.
using Rows = std::expected<nlohmann::json, Error>;

// Active accounts by sort order, then name.
Rows list_accounts(const sqlite::Connection& db);

// Active live bills by sort order, then label, every column, handed to
// `on_row` one at a time as they are read, for an answer written as it goes
// (`Cols::name` gives the columns' names).
std::expected<void, Error> each_listed_bill(const sqlite::Connection& db, const std::function<void(Cols&)>& on_row);

// What a card or credit line (active or not) owes when the system computes
// its payment: minimum or pay-in-full cards, interest-only credit lines.
struct OwedAccount {
  PaymentMode mode;
  double owed;  // what the stored balance owes (stored_owed)
  double rate;  // annual fraction
};
std::expected<std::map<std::int64_t, OwedAccount>, Error> owed_accounts(const sqlite::Connection& db);

// Every live bill schedule row (base entries and terminators), by bill,
// month, then one-month flag.
Rows list_bill_schedules(const sqlite::Connection& db);

// Live income streams by label: all of them, or one scenario's.
Rows list_income_streams(const sqlite::Connection& db);
Rows list_scenario_income_streams(const sqlite::Connection& db, std::int64_t scenario_id);
// A stream's amount changes (live and sandboxed) by month, then id.
Rows list_adjustments(const sqlite::Connection& db, std::int64_t stream_id);

// Milestones by planned month, then label.
Rows list_milestones(const sqlite::Connection& db);

// One-time items of one kind by planned month: the live ones, plus the
// sandbox's when one is given.
enum class OneTimeTable { income, expenses, transfers };
Rows list_one_time(const sqlite::Connection& db, OneTimeTable table, std::optional<std::int64_t> sandbox_id);

// Scenarios by name; scenario switches by month (live, plus the sandbox's).
Rows list_scenarios(const sqlite::Connection& db);
Rows list_switches(const sqlite::Connection& db, std::optional<std::int64_t> sandbox_id);

// Sandboxes not archived, newest first.
Rows list_sandboxes(const sqlite::Connection& db);

// One sandbox's own layer: its income streams, bills, income cutoffs and
// bill stops.
Rows list_sandbox_streams(const sqlite::Connection& db, std::int64_t sandbox_id);
Rows list_sandbox_bills(const sqlite::Connection& db, std::int64_t sandbox_id);
Rows list_sandbox_cutoffs(const sqlite::Connection& db, std::int64_t sandbox_id);
Rows list_sandbox_bill_stops(const sqlite::Connection& db, std::int64_t sandbox_id);

// A bill's spending entries of one stored month ("YYYY-MM-01") by recording time.
Rows list_spending(const sqlite::Connection& db, std::int64_t bill_id, const std::string& month);
// A bill's month overrides by month number.
Rows list_overrides(const sqlite::Connection& db, std::int64_t bill_id);

// The settings row with the lowest id, every column as stored; no row is the
// database error "Query returned no rows".
std::expected<nlohmann::json, Error> settings_row(const sqlite::Connection& db);

}  // namespace tillora::lists
