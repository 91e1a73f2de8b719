/*
 * Writes an account's payment bill. One function inserts a bill built from the account's name and
 * payment account, two update its amount or its payer, and ensure_payment_bill first clears the
 * account's live automatic bills. It then returns whatever find_payment_bill picks, and only falls
 * back to inserting a bill of amount 0 when there is none. Every statement runs on the caller's
 * connection with bound parameters.
 */
#include "db-writer/payment_bill_writes.h"

#include <optional>

#include <fmt/format.h>

#include "db-writer/payment_bill.h"

#include "rows/row_reader.h"

namespace tillora::payment_bill {

WriteResult<std::int64_t> insert_payment_bill(const sqlite::Connection& db, std::int64_t account_id, double amount,
                                              const std::string& start_month) {
  std::string name;
  std::optional<std::int64_t> payer;
  // first_row yields false when no row matched, which becomes the "Query returned no rows" error
  // the tests expect.
  auto found = first_row(db, "SELECT name, cc_payment_account_id FROM accounts WHERE id = ?1", {account_id},
                         [&](Cols& c) {
                           name = c.text(0);
                           payer = c.opt_integer(1);
                         });
  if (!found) return std::unexpected(database_error(found.error()));
  if (!*found) return std::unexpected(database_error("Query returned no rows"));

  // ?5 fills pay_to, auto_source and parent, which makes the bill the account's own so
  // find_payment_bill prefers it. is_auto_generated 0 keeps a later ensure's delete from removing
  // it.
  auto ins = db.prepare(
      "INSERT INTO bills (label, default_amount, frequency, start_month, pay_from_account_id, pay_to_account_id, "
      "is_auto_generated, auto_source_account_id, parent_account_id, is_active) "
      "VALUES (?1, ?2, 'monthly', ?3, ?4, ?5, 0, ?5, ?5, 1)");
  if (!ins) return std::unexpected(database_error(ins.error()));
  // All five binds run before any result is checked, and the first failure is the one returned.
  // For example, the name "Visa" gives the label "Visa payment".
  for (auto b : {ins->bind(1, fmt::format("{} payment", name)), ins->bind(2, amount),
                 ins->bind(3, start_month), ins->bind(4, payer), ins->bind(5, account_id)})
    if (!b) return std::unexpected(database_error(b.error()));
  if (auto r = ins->run(); !r) return std::unexpected(database_error(r.error()));
  return db.last_insert_rowid();
}

WriteResult<void> set_bill_amount(const sqlite::Connection& db, std::int64_t bill_id, double amount) {
  return run(db, "UPDATE bills SET default_amount = ?1 WHERE id = ?2", {amount, bill_id});
}

WriteResult<void> set_bill_payer(const sqlite::Connection& db, std::int64_t bill_id,
                                 const sqlite::Value& payer_account_id) {
  return run(db, "UPDATE bills SET pay_from_account_id = ?1 WHERE id = ?2", {payer_account_id, bill_id});
}

WriteResult<std::int64_t> ensure_payment_bill(const sqlite::Connection& db, std::int64_t account_id,
                                              const std::string& start_month) {
  // Only live rows sourced from this account and marked automatic go; a sandbox's automatic rows
  // stay.
  if (auto r = run(db,
                   "DELETE FROM bills WHERE auto_source_account_id = ?1 AND is_auto_generated = 1 "
                   "AND sandbox_session_id IS NULL",
                   {account_id});
      !r)
    return std::unexpected(r.error());
  auto existing = find_payment_bill(db, account_id);
  if (!existing) return std::unexpected(existing.error());
  // An existing bill is returned untouched, amount and payer included, so repeated calls give the
  // same id.
  if (*existing) return **existing;
  return insert_payment_bill(db, account_id, 0.0, start_month);
}

}  // namespace tillora::payment_bill
