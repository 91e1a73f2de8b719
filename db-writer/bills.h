// Bills, spending entries and seasonal month overrides.
//
// `insert_bill`, `insert_spending` and `upsert_override` are entry points:
// each validates its request first (nothing touches the database on a
// refusal), then runs one transaction and reads the written row back
// inside it. `get_bill` and `validate_frequency` run inside whatever their
// caller has open.
//
// Invariants kept here:
// - every month a bill or a spending entry stores is "YYYY-MM-01"
//   (normalize_month), so it matches the projected and checklist months;
// - a loan origination date is stored only as a real "YYYY-MM-DD" date;
// - a bill has at most one override per month number 1..12 (upsert).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db-writer/clearable.h"
#include "db-writer/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::bills {

// The bill frequencies, in their order.
inline constexpr std::string_view kFrequencies[] = {"monthly", "bimonthly", "quarterly", "semiannual", "annual"};

// A request for a new live bill; absent optional fields are stored as NULL.
struct NewBill {
  std::string label;
  std::optional<std::string> category;
  double default_amount = 0;
  std::string frequency = "monthly";
  std::string start_month;
  std::optional<std::string> end_month;
  std::int64_t is_seasonal = 0;
  std::optional<std::int64_t> pay_from_account_id;
  std::optional<std::int64_t> pay_to_account_id;
  std::int64_t is_active = 1;
  std::int64_t sort_order = 0;
  std::int64_t loan_is_amortized = 0;
  std::optional<double> loan_original_principal;
  std::optional<double> loan_annual_rate;
  std::optional<std::int64_t> loan_term_months;
  std::optional<std::string> loan_origination_date;
  std::optional<double> escalation_rate;
  std::int64_t is_envelope = 0;
  std::optional<std::string> notes;
};

// Invalid "bill frequency must be one of [...]" unless the text is one of
// kFrequencies exactly.
WriteResult<void> validate_frequency(std::string_view frequency);

// Invalid "amount must be non-negative" for an amount below 0.
WriteResult<void> validate_amount(double amount);

// A loan origination date must be a real date written "YYYY-MM-DD";
// otherwise Invalid "bad month: <text>".
WriteResult<void> validate_loan_origination_date(std::string_view date);

WriteResult<nlohmann::json> insert_bill(const sqlite::Connection& db, const NewBill& bill);

// The bill's 26-key RowObject (live or sandbox); any failure is
// Invalid "bill <id> not found".
WriteResult<nlohmann::json> get_bill(const sqlite::Connection& db, std::int64_t id);

// Existence check of any bill row (live or sandbox): "bill <id> not found".
WriteResult<void> require_bill(const sqlite::Connection& db, std::int64_t id);
// Its query (?1 = the bill id), for the steps that take the check as SQL.
inline constexpr std::string_view kBillExists = "SELECT id FROM bills WHERE id = ?1";

// Records spending against a bill in a month (stored as "YYYY-MM-01").
WriteResult<nlohmann::json> insert_spending(const sqlite::Connection& db, std::int64_t bill_id,
                                            std::string_view month, double amount,
                                            const std::optional<std::string>& label);

// The bill's amount for a calendar month number 1..12, replacing an earlier
// one of the same month (its id stays; its notes are replaced, by NULL when
// none are given).
WriteResult<nlohmann::json> upsert_override(const sqlite::Connection& db, std::int64_t bill_id,
                                            std::int64_t month_number, double amount,
                                            const std::optional<std::string>& notes);

// What an update of a bill changes: each field that is present; the end
// month can also be emptied.
struct BillPatch {
  std::optional<std::string> label;
  std::optional<std::string> category;
  std::optional<double> default_amount;
  std::optional<std::string> frequency;
  std::optional<std::string> start_month;               // a request month
  Clearable<std::string> end_month;                     // a request month
  std::optional<std::int64_t> is_seasonal;
  std::optional<std::int64_t> pay_from_account_id;
  std::optional<std::int64_t> pay_to_account_id;
  std::optional<std::int64_t> is_active;
  std::optional<std::int64_t> sort_order;
  std::optional<std::int64_t> loan_is_amortized;
  std::optional<double> loan_original_principal;
  std::optional<double> loan_annual_rate;
  std::optional<std::int64_t> loan_term_months;
  std::optional<std::string> loan_origination_date;
  std::optional<double> escalation_rate;
  std::optional<std::int64_t> is_envelope;
  std::optional<std::string> notes;
};

// Checks the amount, the frequency, the months and the loan date, then
// changes the existing bill ("bill <id> not found" otherwise) and answers its row.
WriteResult<nlohmann::json> update_bill(const sqlite::Connection& db, std::int64_t id, const BillPatch& patch);

// Deletes the existing bill.
WriteResult<void> delete_bill(const sqlite::Connection& db, std::int64_t id);

// Deletes the bill's spending entry; no such entry is no error.
WriteResult<void> delete_spending(const sqlite::Connection& db, std::int64_t bill_id, std::int64_t entry_id);

// Deletes the bill's amount for a month number; none is no error.
WriteResult<void> delete_override(const sqlite::Connection& db, std::int64_t bill_id, std::int64_t month_number);

}  // namespace tillora::bills
