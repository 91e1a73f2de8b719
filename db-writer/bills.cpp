#include "db-writer/bills.h"

#include <fmt/format.h>

#include "db-writer/recurring_rules.h"
#include "db-writer/row_steps.h"
#include "db-writer/stored_month.h"
#include "rows/transaction.h"
#include "engine/months.h"
#include "db-writer/present_fields.h"
#include "db-writer/enum_check.h"
#include "db-writer/read_back.h"

namespace tillora::bills {

namespace {

constexpr std::string_view kInsertBill = R"(
  INSERT INTO bills (label, category, default_amount, frequency, start_month, end_month,
                     is_seasonal, pay_from_account_id, pay_to_account_id, is_active, sort_order,
                     loan_is_amortized, loan_original_principal, loan_annual_rate,
                     loan_term_months, loan_origination_date, escalation_rate, is_envelope, notes)
  VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19))";

constexpr KeyColumn kSpendingKeys[] = {
    {"id", ColumnKind::integer},     {"bill_id", ColumnKind::integer},        {"month", ColumnKind::text},
    {"amount", ColumnKind::real},    {"label", ColumnKind::optional_text},    {"recorded_at", ColumnKind::text},
};

constexpr KeyColumn kOverrideKeys[] = {
    {"id", ColumnKind::integer},  {"bill_id", ColumnKind::integer},       {"month_number", ColumnKind::integer},
    {"amount", ColumnKind::real}, {"notes", ColumnKind::optional_text},   {"updated_at", ColumnKind::text},
};

}  // namespace

WriteResult<nlohmann::json> get_bill(const sqlite::Connection& db, std::int64_t id) {
  static const std::string select = select_by_id("bills", kBillFields);
  return get_row(db, select, id, kBillFields, "bill");
}

WriteResult<void> require_bill(const sqlite::Connection& db, std::int64_t id) {
  return require_row(db, kBillExists, id, "bill");
}

WriteResult<nlohmann::json> insert_bill(const sqlite::Connection& db, const NewBill& b) {
  if (auto r = recurring::validate_amount(b.default_amount); !r) return std::unexpected(r.error());
  if (auto r = recurring::validate_bill_frequency(b.frequency); !r) return std::unexpected(r.error());
  auto months = normalize_span(b.start_month, b.end_month);
  if (!months) return std::unexpected(months.error());
  if (b.loan_origination_date) {
    if (auto r = recurring::validate_loan_origination_date(*b.loan_origination_date); !r)
      return std::unexpected(r.error());
  }

  return insert_row(db, kInsertBill,
                    {b.label, nullable(b.category), b.default_amount, b.frequency, months->start,
                     nullable(months->end), b.is_seasonal, nullable(b.pay_from_account_id),
                     nullable(b.pay_to_account_id), b.is_active, b.sort_order, b.loan_is_amortized,
                     nullable(b.loan_original_principal), nullable(b.loan_annual_rate), nullable(b.loan_term_months),
                     nullable(b.loan_origination_date), nullable(b.escalation_rate), b.is_envelope, nullable(b.notes)},
                    get_bill);
}

WriteResult<nlohmann::json> insert_spending(const sqlite::Connection& db, std::int64_t bill_id,
                                            std::string_view month, double amount,
                                            const std::optional<std::string>& label) {
  // A month stored in any other form would never match a checklist month,
  // and the list that finds entries to delete asks by "YYYY-MM-01".
  auto stored_month = normalize_month(month, "month");
  if (!stored_month) return std::unexpected(stored_month.error());

  return change_existing_row(
      db, bill_id, kBillExists, "bill",
      [&] {
        return run(db, "INSERT INTO spending_entries (bill_id, month, amount, label) VALUES (?1,?2,?3,?4)",
                   {bill_id, *stored_month, amount, nullable(label)});
      },
      [&] {
        return read_back(db,
                         "SELECT id, bill_id, month, amount, label, recorded_at FROM spending_entries WHERE id = ?1",
                         {db.last_insert_rowid()}, kSpendingKeys);
      });
}

WriteResult<nlohmann::json> upsert_override(const sqlite::Connection& db, std::int64_t bill_id,
                                            std::int64_t month_number, double amount,
                                            const std::optional<std::string>& notes) {
  if (month_number < 1 || month_number > 12)
    return std::unexpected(
        out_of_range_error(ErrorCode::invalid, "month_number", 1, 12, "month_number must be 1\u201312"));

  return change_existing_row(
      db, bill_id, kBillExists, "bill",
      [&] {
        return run(db, R"(
        INSERT INTO monthly_overrides (bill_id, month_number, amount, notes) VALUES (?1,?2,?3,?4)
        ON CONFLICT(bill_id, month_number) DO UPDATE SET amount=excluded.amount, notes=excluded.notes)",
                   {bill_id, month_number, amount, nullable(notes)});
      },
      [&] {
        return read_back(db, R"(
        SELECT id, bill_id, month_number, amount, notes, updated_at FROM monthly_overrides
        WHERE bill_id = ?1 AND month_number = ?2)",
                         {bill_id, month_number}, kOverrideKeys);
      });
}

WriteResult<void> delete_spending(const sqlite::Connection& db, std::int64_t bill_id, std::int64_t entry_id) {
  return run_in_transaction(db, "DELETE FROM spending_entries WHERE id = ?1 AND bill_id = ?2", {entry_id, bill_id});
}

WriteResult<void> delete_override(const sqlite::Connection& db, std::int64_t bill_id, std::int64_t month_number) {
  return run_in_transaction(db, "DELETE FROM monthly_overrides WHERE bill_id = ?1 AND month_number = ?2",
                            {bill_id, month_number});
}

WriteResult<nlohmann::json> update_bill(const sqlite::Connection& db, std::int64_t id, RowPatch p) {
  if (auto r = recurring::check_recurring_patch(p, recurring::Item::bill); !r) return std::unexpected(r.error());
  return change_existing_row(
      db, id, kBillExists, "bill",
      [&]() -> WriteResult<void> {
        if (auto r = update_patch_fields(db, "bills", kBillFields, p, id); !r) return r;
        return check_stored_span(db, "bills", id);
      },
      [&] { return get_bill(db, id); });
}

WriteResult<void> delete_bill(const sqlite::Connection& db, std::int64_t id) {
  auto done = change_existing_row(
      db, id, kBillExists, "bill",
      [&]() -> WriteResult<void> {
        // A card's own payment bill is what its mode, statement amounts and
        // plan act on: deleting it alone would leave a card that says how it
        // is paid with nothing paying it. It goes with the card, or changes
        // with the card's payment settings.
        auto owner = query_optional_int64(db,
                                          "SELECT parent_account_id FROM bills WHERE id = ?1 "
                                          "AND parent_account_id = pay_to_account_id AND sandbox_session_id IS NULL",
                                          {id});
        if (!owner) return std::unexpected(owner.error());
        if (*owner)
          return std::unexpected(invalid_error(
              fmt::format("bill {} is the payment bill of account {}; it is managed from that account", id, **owner)));
        return run(db, "DELETE FROM bills WHERE id = ?1", {id});
      },
      []() -> WriteResult<nlohmann::json> { return nullptr; });
  if (!done) return std::unexpected(done.error());
  return {};
}

}  // namespace tillora::bills
