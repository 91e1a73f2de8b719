/*
 * Writes bills, their spending entries and their month-number overrides. Each insert checks its
 * request before any database step, then writes through change_existing_row, which first runs the
 * kBillExists check and then reads the written row back. update_bill and delete_bill first ask
 * payment_bill_owner whether the bill is an account's payment bill. Such a bill cannot be deleted,
 * and the account it pays cannot be changed; a changed amount or paying account is copied onto
 * that account so the two stay in step. kBillFields shapes get_bill's row and also limits which
 * fields update_bill may write.
 */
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
#include "db-writer/payment_bill.h"
#include "rows/row_reader.h"

namespace tillora::bills {

namespace {

// The nineteen placeholders follow insert_bill's value list position by position. Columns not
// named here, such as id, the lock and auto-generation flags and the timestamps, are left to the
// table.
constexpr std::string_view kInsertBill = R"(
  INSERT INTO bills (label, category, default_amount, frequency, start_month, end_month,
                     is_seasonal, pay_from_account_id, pay_to_account_id, is_active, sort_order,
                     loan_is_amortized, loan_original_principal, loan_annual_rate,
                     loan_term_months, loan_origination_date, escalation_rate, is_envelope, notes)
  VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19))";

// read_back shapes a spending entry's JSON with these keys, in the order of the SELECT columns in
// insert_spending; the two lists must stay aligned.
constexpr KeyColumn kSpendingKeys[] = {
    {"id", ColumnKind::integer},     {"bill_id", ColumnKind::integer},        {"month", ColumnKind::text},
    {"amount", ColumnKind::real},    {"label", ColumnKind::optional_text},    {"recorded_at", ColumnKind::text},
};

// Keys for an override's JSON, matching the column order of the SELECT in upsert_override.
constexpr KeyColumn kOverrideKeys[] = {
    {"id", ColumnKind::integer},  {"bill_id", ColumnKind::integer},       {"month_number", ColumnKind::integer},
    {"amount", ColumnKind::real}, {"notes", ColumnKind::optional_text},   {"updated_at", ColumnKind::text},
};

// The bill's label and the name of the account whose payment bill it is,
// by the one rule; none when it is no account's payment bill.
struct ManagedBill {
  // The owning account's id, as answered by payment_bill_owner.
  std::int64_t account = 0;
  std::string label;
  std::string account_name;
};

// Answers an empty optional when payment_bill_owner finds no owner. Otherwise it reads the bill's
// label and the owner's name in one join, only to word the refusal message.
WriteResult<std::optional<ManagedBill>> managed_by(const sqlite::Connection& db, std::int64_t bill_id) {
  auto owner = payment_bill::payment_bill_owner(db, bill_id);
  if (!owner) return std::unexpected(owner.error());
  if (!*owner) return std::optional<ManagedBill>{};
  ManagedBill managed;
  managed.account = **owner;
  auto read = first_row(db, "SELECT b.label, a.name FROM bills b, accounts a WHERE b.id = ?1 AND a.id = ?2",
                        {bill_id, **owner}, [&](Cols& c) {
                          managed.label = c.text(0);
                          managed.account_name = c.text(1);
                        });
  // A failed read is wrapped as a database error; the owner lookup's error is already an Error and
  // passes through as it is.
  if (!read) return std::unexpected(database_error(read.error()));
  return std::optional<ManagedBill>{std::move(managed)};
}

// With label "Visa payment", account "Visa" and what "it", this gives the message the delete test
// expects.
Error managed_refusal(const ManagedBill& m, std::string_view what) {
  return invalid_error(fmt::format("\"{}\" is the payment bill of {}; {} is managed from {} on Accounts", m.label,
                                   m.account_name, what, m.account_name));
}

// A card's payment bill keeps what the card states in step: a new amount is
// a fixed card's (or credit line's) fixed payment, a new paying account the card's. The account
// it pays is the card's and is changed nowhere else.
WriteResult<void> keep_card_in_step(const sqlite::Connection& db, const ManagedBill& m, const RowPatch& p) {
  // A given but null pay_to_account_id has no integer, so it is refused like any other account.
  // Only the owner's own id gets through.
  if (p.given("pay_to_account_id")) {
    const auto into = p.integer("pay_to_account_id");
    if (!into || *into != m.account) return std::unexpected(managed_refusal(m, "the account it pays"));
  }
  // Only a credit card in fixed mode, or a line of credit not in interest-only mode, takes the new
  // amount; for other accounts the WHERE matches nothing and only the bill changes. IS NOT also
  // matches a NULL loc_payment_type.
  if (const auto amount = p.real("default_amount")) {
    if (auto r = run(db,
                     "UPDATE accounts SET cc_fixed_amount = ?1 WHERE id = ?2 AND ((type = 'credit_card' "
                     "AND cc_payment_type = 'fixed') OR (type = 'line_of_credit' AND loc_payment_type IS NOT 'interest_only'))",
                     {*amount, m.account});
        !r)
      return r;
  }
  // find yields the raw value, so a null paying account is copied as NULL as well. This happens
  // whatever the owning account's type.
  if (const sqlite::Value* payer = p.find("pay_from_account_id")) {
    if (auto r = run(db, "UPDATE accounts SET cc_payment_account_id = ?1 WHERE id = ?2", {*payer, m.account}); !r)
      return r;
  }
  return {};
}

}  // namespace

WriteResult<nlohmann::json> get_bill(const sqlite::Connection& db, std::int64_t id) {
  // The SELECT text is built once and reused on every call.
  static const std::string select = select_by_id("bills", kBillFields);
  return get_row(db, select, id, kBillFields, "bill");
}

WriteResult<nlohmann::json> insert_bill(const sqlite::Connection& db, const NewBill& b) {
  // The checks run in order: frequency, then months, then loan date. The first failure is returned
  // and nothing is written.
  if (auto r = recurring::validate_bill_frequency(b.frequency); !r) return std::unexpected(r.error());
  // Both ends are stored as "YYYY-MM-01"; for example, an end of "2025-12-31" becomes
  // "2025-12-01".
  auto months = normalize_span(b.start_month, b.end_month);
  if (!months) return std::unexpected(months.error());
  if (b.loan_origination_date) {
    if (auto r = recurring::validate_loan_origination_date(*b.loan_origination_date); !r)
      return std::unexpected(r.error());
  }

  // insert_row reads the new row back with get_bill. An unknown account id fails here as a SQLite
  // FOREIGN KEY error, and no bill row remains.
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

  // The existence check runs first, so a missing bill gives "bill <id> not found" and no entry is
  // inserted.
  return change_existing_row(
      db, bill_id, kBillExists, "bill",
      [&] {
        return run(db, "INSERT INTO spending_entries (bill_id, month, amount, label) VALUES (?1,?2,?3,?4)",
                   {bill_id, *stored_month, amount, nullable(label)});
      },
      [&] {
        // last_insert_rowid is read right after the insert in the same chain, so it names the
        // entry just added.
        return read_back(db,
                         "SELECT id, bill_id, month, amount, label, recorded_at FROM spending_entries WHERE id = ?1",
                         {db.last_insert_rowid()}, kSpendingKeys);
      });
}

WriteResult<nlohmann::json> upsert_override(const sqlite::Connection& db, std::int64_t bill_id,
                                            std::int64_t month_number, double amount,
                                            const std::optional<std::string>& notes) {
  // Both bounds are checked before any database step; 0 and 13 both get the same message.
  if (month_number < 1 || month_number > 12)
    return std::unexpected(
        out_of_range_error(ErrorCode::invalid, "month_number", 1, 12, "month_number must be 1\u201312"));

  return change_existing_row(
      db, bill_id, kBillExists, "bill",
      [&] {
        // On conflict the existing row keeps its id. Amount and notes are replaced, and absent
        // notes become NULL.
        return run(db, R"(
        INSERT INTO monthly_overrides (bill_id, month_number, amount, notes) VALUES (?1,?2,?3,?4)
        ON CONFLICT(bill_id, month_number) DO UPDATE SET amount=excluded.amount, notes=excluded.notes)",
                   {bill_id, month_number, amount, nullable(notes)});
      },
      [&] {
        // The row is read back by its key pair, not by rowid, because an upsert that updates
        // leaves last_insert_rowid unchanged.
        return read_back(db, R"(
        SELECT id, bill_id, month_number, amount, notes, updated_at FROM monthly_overrides
        WHERE bill_id = ?1 AND month_number = ?2)",
                         {bill_id, month_number}, kOverrideKeys);
      });
}

WriteResult<void> delete_spending(const sqlite::Connection& db, std::int64_t bill_id, std::int64_t entry_id) {
  // Both the id and the bill must match, so another bill's entry is left alone. Matching no row is
  // not an error.
  return run_in_transaction(db, "DELETE FROM spending_entries WHERE id = ?1 AND bill_id = ?2", {entry_id, bill_id});
}

WriteResult<void> delete_override(const sqlite::Connection& db, std::int64_t bill_id, std::int64_t month_number) {
  return run_in_transaction(db, "DELETE FROM monthly_overrides WHERE bill_id = ?1 AND month_number = ?2",
                            {bill_id, month_number});
}

WriteResult<nlohmann::json> update_bill(const sqlite::Connection& db, std::int64_t id, RowPatch p) {
  // The patch is checked before any database step.
  if (auto r = recurring::check_recurring_patch(p, recurring::Item::bill); !r) return std::unexpected(r.error());
  return change_existing_row(
      db, id, kBillExists, "bill",
      [&]() -> WriteResult<void> {
        auto managed = managed_by(db, id);
        if (!managed) return std::unexpected(managed.error());
        // Only a field that differs is passed on to the card: an amount
        // sent as it is stored must not rewrite the card's payment.
        auto changed = changed_fields(db, "bills", kBillFields, p, id);
        if (!changed) return std::unexpected(changed.error());
        if (*managed) {
          if (auto r = keep_card_in_step(db, **managed, *changed); !r) return r;
        }
        if (auto r = update_patch_fields(db, "bills", kBillFields, *changed, id); !r) return r;
        // The stored span is checked after the write, so a patch changing only one end is still
        // checked against the other; an end month before the start is refused here.
        return check_stored_span(db, "bills", id);
      },
      [&] { return get_bill(db, id); });
}

WriteResult<void> delete_bill(const sqlite::Connection& db, std::int64_t id) {
  auto done = change_existing_row(
      db, id, kBillExists, "bill",
      [&]() -> WriteResult<void> {
        // An account's payment bill is what its mode, statement amounts and
        // plan act on: deleting it alone would leave an account that says how
        // it is paid with nothing paying it. It goes with the account, or
        // changes with the account's payment settings.
        auto managed = managed_by(db, id);
        if (!managed) return std::unexpected(managed.error());
        if (*managed) return std::unexpected(managed_refusal(**managed, "it"));
        return run(db, "DELETE FROM bills WHERE id = ?1", {id});
      },
      []() -> WriteResult<nlohmann::json> { return nullptr; });
  if (!done) return std::unexpected(done.error());
  return {};
}

}  // namespace tillora::bills
