// Bills, spending entries and seasonal month overrides.
//
// `insert_bill`, `insert_spending` and `upsert_override` are entry points:
// each validates its request first (nothing touches the database on a
// refusal), then runs one transaction and reads the written row back
// inside it. `get_bill` runs inside whatever its caller has open. The rules
// of a bill's values are those of every recurring item
// (db-writer/recurring_rules.h).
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

#include "db-writer/present_fields.h"
#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::bills {

// A bill's fields: the getter's key list, and what an update may change.
inline constexpr KeyColumn kBillFields[] = {
    {"id", ColumnKind::integer},
    {"label", ColumnKind::text, Edit::update},
    {"category", ColumnKind::optional_text, Edit::update},
    {"default_amount", ColumnKind::real, Edit::update},
    {"frequency", ColumnKind::text, Edit::update},
    {"start_month", ColumnKind::text, Edit::update},
    {"end_month", ColumnKind::optional_text, Edit::update},
    {"is_seasonal", ColumnKind::integer, Edit::update},
    {"pay_from_account_id", ColumnKind::optional_integer, Edit::update},
    {"pay_to_account_id", ColumnKind::optional_integer, Edit::update},
    {"is_active", ColumnKind::integer, Edit::update},
    {"sort_order", ColumnKind::integer, Edit::update},
    {"loan_is_amortized", ColumnKind::integer, Edit::update},
    {"loan_original_principal", ColumnKind::optional_real, Edit::update},
    {"loan_annual_rate", ColumnKind::optional_real, Edit::update},
    {"loan_term_months", ColumnKind::optional_integer, Edit::update},
    {"loan_origination_date", ColumnKind::optional_text, Edit::update},
    {"is_locked", ColumnKind::integer},
    {"is_auto_generated", ColumnKind::integer},
    {"auto_source_account_id", ColumnKind::optional_integer},
    {"is_user_edited", ColumnKind::integer},
    {"escalation_rate", ColumnKind::optional_real, Edit::update},
    {"is_envelope", ColumnKind::integer, Edit::update},
    {"notes", ColumnKind::optional_text, Edit::update},
    {"created_at", ColumnKind::text},
    {"updated_at", ColumnKind::text},
};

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

WriteResult<nlohmann::json> insert_bill(const sqlite::Connection& db, const NewBill& bill);

// The bill's 26-key RowObject (live or sandbox); any failure is
// the invalid error "bill <id> not found".
WriteResult<nlohmann::json> get_bill(const sqlite::Connection& db, std::int64_t id);

// The existence check of any bill row (live or sandbox) as SQL (?1 = the bill
// id), for the steps that take it as SQL ("bill <id> not found").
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

// Checks the amount, the frequency, the months and the loan date of the
// given fields of kBillFields, then changes the existing bill ("bill <id> not
// found" otherwise), refuses an end month before the start month, and
// answers its row.

WriteResult<nlohmann::json> update_bill(const sqlite::Connection& db, std::int64_t id, RowPatch patch);

// Deletes the existing bill.
WriteResult<void> delete_bill(const sqlite::Connection& db, std::int64_t id);

// Deletes the bill's spending entry; no such entry is no error.
WriteResult<void> delete_spending(const sqlite::Connection& db, std::int64_t bill_id, std::int64_t entry_id);

// Deletes the bill's amount for a month number; none is no error.
WriteResult<void> delete_override(const sqlite::Connection& db, std::int64_t bill_id, std::int64_t month_number);

}  // namespace tillora::bills
