/*
 * Runs one fixed SQL query per record list and gives back its rows as a JSON array through
 * list_rows, which turns any query failure into a database error so no partial array is returned.
 * Most lists are a single query. list_adjustments reads the stream's frequency in a second query
 * to add a paychecks count to each row. owed_accounts folds rows into a map keyed by account id,
 * and each_listed_bill hands rows to a callback instead of building an array. Lists that take a
 * sandbox id bind it as parameter ?1, next to or instead of the live rows (sandbox_session_id IS
 * NULL).
 */
#include "db-loader/lists.h"

#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "db-loader/stored_month.h"
#include "engine/calendar.h"
#include "rows/row_reader.h"
#include "schema/load_error.h"
#include "errors/sqlite_error.h"

namespace tillora::lists {
namespace {

// A list query's rows as JSON objects (see rows_json).
Rows list_rows(const sqlite::Connection& db, std::string_view sql, const std::vector<sqlite::Value>& params = {}) {
  // The row reader's own error is wrapped by database_error, so every list fails with the same
  // error kind.
  auto rows = rows_json(db, sql, params);
  if (!rows) return std::unexpected(database_error(rows.error()));
  return std::move(*rows);
}

}  // namespace

Rows list_accounts(const sqlite::Connection& db) {
  // Inactive accounts are left out; accounts with the same sort_order fall back to name order.
  return list_rows(db, "SELECT * FROM accounts WHERE is_active = 1 ORDER BY sort_order, name");
}

// Only active bills outside any sandbox are listed, so a sandbox's bills never appear here.
constexpr std::string_view kListedBills =
    "SELECT * FROM bills WHERE is_active = 1 AND sandbox_session_id IS NULL ORDER BY sort_order, label";

std::expected<void, Error> each_listed_bill(const sqlite::Connection& db, const std::function<void(Cols&)>& on_row) {
  // The rows are never collected here; only a failure is translated into a database error.
  if (auto ok = each_row(db, kListedBills, {}, on_row); !ok) return std::unexpected(database_error(ok.error()));
  return {};
}

std::expected<std::map<std::int64_t, OwedAccount>, Error> owed_accounts(const sqlite::Connection& db) {
  std::map<std::int64_t, OwedAccount> out;
  // Only credit cards and lines of credit are read, active or not; a NULL interest rate reads as
  // 0.0.
  auto ok = each_row(
      db,
      "SELECT id, type, cc_payment_type, loc_payment_type, current_balance, COALESCE(interest_rate, 0.0) "
      "FROM accounts WHERE type IN ('credit_card', 'line_of_credit')",
      {}, [&](Cols& c) {
        const std::int64_t id = c.integer(0);
        const std::string type = c.text(1);
        const std::optional<std::string> cc = c.opt_text(2);
        const std::optional<std::string> loc = c.opt_text(3);
        const double balance = c.real(4);
        const double rate = c.real(5);
        // The mode comes from the type and its two payment-type columns; an account given no mode
        // is left out of the map, so a caller finds no entry rather than a default.
        const std::optional<PaymentMode> mode = payment_mode_of(type, cc, loc);
        if (mode) out[id] = {*mode, stored_owed(balance), rate};
      });
  // A failed read returns only the error, dropping any accounts already gathered.
  if (!ok) return std::unexpected(database_error(ok.error()));
  return out;
}

Rows list_bill_schedules(const sqlite::Connection& db) {
  // Both 'set' and 'resume' rows are listed, with is_terminator 1 marking the 'resume' ones, while
  // 'ends' rows are excluded. A NULL value becomes amount 0.0, and one_month orders rows of the
  // same bill and month.
  return list_rows(db, R"(
      SELECT id, item_id AS bill_id, effective_month, COALESCE(value, 0.0) AS amount, label, created_at,
             sandbox_session_id, CASE WHEN kind = 'resume' THEN 1 ELSE 0 END AS is_terminator, source, one_month
      FROM amount_changes
      WHERE item_type = 'bill' AND kind IN ('set', 'resume') AND sandbox_session_id IS NULL
      ORDER BY item_id, effective_month, one_month)");
}

Rows list_income_streams(const sqlite::Connection& db) {
  // Sandboxed streams are left out, and there is no is_active filter, unlike accounts and bills.
  return list_rows(db, "SELECT * FROM income_streams WHERE sandbox_session_id IS NULL ORDER BY label");
}

Rows list_scenario_income_streams(const sqlite::Connection& db, std::int64_t scenario_id) {
  return list_rows(db,
                         "SELECT * FROM income_streams WHERE scenario_id = ?1 AND sandbox_session_id IS NULL "
                         "ORDER BY label",
                         {scenario_id});
}

Rows list_adjustments(const sqlite::Connection& db, std::int64_t stream_id) {
  // Income 'set' rows of this stream, sandboxed or not, are renamed to the page's column names;
  // rows in the same month fall to id order.
  auto rows = list_rows(db,
                        "SELECT id, item_id AS income_stream_id, effective_month, value AS new_amount, label, "
                        "sandbox_session_id, created_at FROM amount_changes WHERE item_type = 'income' "
                        "AND kind = 'set' AND item_id = ?1 ORDER BY effective_month, id",
                        {stream_id});
  // An empty list or a failure goes back unchanged, skipping the frequency lookup.
  if (!rows || rows->empty()) return rows;
  std::optional<std::string> frequency;
  // A NULL frequency leaves `frequency` empty, so every row then gets a null paychecks.
  auto found = first_row(db, "SELECT frequency FROM income_streams WHERE id = ?1", {stream_id},
                         [&](Cols& c) { frequency = c.opt_text(0); });
  // A failed lookup returns only the error, not the rows already read.
  if (!found) return std::unexpected(database_error(found.error()));
  // What the new amount brings in its first month when it is paid per
  // paycheck: the page shows that month's total beside it, as the forecast
  // counts the paychecks.
  for (nlohmann::json& row : *rows) {
    // The count stays 0 when there is no frequency, the month is not text, or it fails to parse; a
    // parse failure is dropped, not reported.
    int count = 0;
    const nlohmann::json& text = row["effective_month"];
    if (frequency && text.is_string()) {
      if (auto month = parse_stored_month(text.get<std::string>())) count = paychecks_in_month(*frequency, *month);
    }
    // A count of 0, whatever its cause, is written as null rather than 0.
    row["paychecks"] = count > 0 ? nlohmann::json(count) : nlohmann::json(nullptr);
  }
  return rows;
}

Rows list_milestones(const sqlite::Connection& db) {
  // Every milestone is listed, with no sandbox or active filter.
  return list_rows(db, "SELECT * FROM milestones ORDER BY planned_month, label");
}

namespace {

// The returned name is formatted into the SQL text. Any value outside the three named cases also
// gives one_time_transfers.
std::string_view table_name(OneTimeTable table) {
  switch (table) {
    case OneTimeTable::income: return "one_time_income";
    case OneTimeTable::expenses: return "one_time_expenses";
    case OneTimeTable::transfers: break;
  }
  return "one_time_transfers";
}

}  // namespace

Rows list_one_time(const sqlite::Connection& db, OneTimeTable table, std::optional<std::int64_t> sandbox_id) {
  // With a sandbox id, its rows are listed beside the live ones, all in planned-month order.
  if (sandbox_id)
    return list_rows(db,
                           fmt::format("SELECT * FROM {} WHERE sandbox_session_id IS NULL OR sandbox_session_id = ?1 "
                                       "ORDER BY planned_month",
                                       table_name(table)),
                           {*sandbox_id});
  // Only the table name is formatted into the SQL, and it comes from table_name's fixed set.
  return list_rows(
      db, fmt::format("SELECT * FROM {} WHERE sandbox_session_id IS NULL ORDER BY planned_month", table_name(table)));
}

Rows list_scenarios(const sqlite::Connection& db) {
  return list_rows(db, "SELECT * FROM scenarios ORDER BY name");
}

Rows list_switches(const sqlite::Connection& db, std::optional<std::int64_t> sandbox_id) {
  // With a sandbox id, its switches are listed beside the live ones, by switch month.
  if (sandbox_id)
    return list_rows(db,
                           "SELECT * FROM scenario_switches WHERE sandbox_session_id IS NULL OR sandbox_session_id = ?1 "
                           "ORDER BY switch_month",
                           {*sandbox_id});
  return list_rows(db, "SELECT * FROM scenario_switches WHERE sandbox_session_id IS NULL ORDER BY switch_month");
}

Rows list_sandboxes(const sqlite::Connection& db) {
  // Archived sessions are left out; the newest created_at comes first.
  return list_rows(db, "SELECT * FROM sandbox_sessions WHERE is_archived = 0 ORDER BY created_at DESC");
}

Rows list_sandbox_streams(const sqlite::Connection& db, std::int64_t sandbox_id) {
  // Only the sandbox's own streams are listed, with a fixed column set. There is no ORDER BY, so
  // rows come in whatever order SQLite returns them.
  return list_rows(db,
                         "SELECT id, label, amount, frequency, start_month, end_month, deposit_account_id, "
                         "sandbox_session_id, escalation_rate FROM income_streams WHERE sandbox_session_id = ?1",
                         {sandbox_id});
}

Rows list_sandbox_bills(const sqlite::Connection& db, std::int64_t sandbox_id) {
  // Like the streams, these are only the sandbox's own bills, with a fixed column set and no ORDER
  // BY.
  return list_rows(db,
                         "SELECT id, label, default_amount, frequency, start_month, end_month, pay_from_account_id, "
                         "category, sandbox_session_id FROM bills WHERE sandbox_session_id = ?1",
                         {sandbox_id});
}

Rows list_sandbox_cutoffs(const sqlite::Connection& db, std::int64_t sandbox_id) {
  // The sandbox's income 'ends' rows, with item_id renamed to income_stream_id, in month order.
  return list_rows(db,
                         "SELECT id, item_id AS income_stream_id, effective_month, sandbox_session_id FROM "
                         "amount_changes WHERE item_type = 'income' AND kind = 'ends' AND sandbox_session_id = ?1 "
                         "ORDER BY effective_month",
                         {sandbox_id});
}

Rows list_sandbox_bill_stops(const sqlite::Connection& db, std::int64_t sandbox_id) {
  // The sandbox's bill 'ends' rows, with item_id renamed to bill_id, in month order.
  return list_rows(db,
                         "SELECT id, item_id AS bill_id, effective_month, sandbox_session_id FROM amount_changes "
                         "WHERE item_type = 'bill' AND kind = 'ends' AND sandbox_session_id = ?1 "
                         "ORDER BY effective_month",
                         {sandbox_id});
}

Rows list_spending(const sqlite::Connection& db, std::int64_t bill_id, const std::string& month) {
  // The month is compared as text, so it must match the stored form: '2027-03-01' finds rows where
  // '2027-3-1' would not.
  return list_rows(db, "SELECT * FROM spending_entries WHERE bill_id = ?1 AND month = ?2 ORDER BY recorded_at",
                         {bill_id, month});
}

Rows list_overrides(const sqlite::Connection& db, std::int64_t bill_id) {
  return list_rows(db, "SELECT * FROM monthly_overrides WHERE bill_id = ?1 ORDER BY month_number", {bill_id});
}

std::expected<nlohmann::json, Error> settings_row(const sqlite::Connection& db) {
  // ORDER BY id with LIMIT 1 takes the lowest-id row when several exist.
  auto rows = list_rows(db, "SELECT * FROM user_settings ORDER BY id LIMIT 1");
  if (!rows) return std::unexpected(rows.error());
  // An empty table becomes a database error with code 0 and the text 'Query returned no rows'.
  if (rows->empty()) return std::unexpected(database_error(sqlite::Error{0, "Query returned no rows"}));
  // The one row object is moved out of the array.
  return std::move((*rows)[0]);
}

}  // namespace tillora::lists
