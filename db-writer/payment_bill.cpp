#include "db-writer/payment_bill.h"

#include "rows/row_reader.h"

namespace tillora::payment_bill {

// A what-if bill into the account, however large, belongs to its sandbox and
// never carries live payments. Only a revolving account is paid by a payment
// bill: a bill into savings is a saving, whoever made it.
constexpr std::string_view kPaymentBillSql =
    "SELECT id FROM bills WHERE pay_to_account_id = ?1 AND sandbox_session_id IS NULL "
    "AND EXISTS (SELECT 1 FROM accounts WHERE id = ?1 AND type IN ('credit_card', 'line_of_credit')) "
    "AND (parent_account_id IS ?1 OR (is_active = 1 AND is_auto_generated = 0)) "
    "ORDER BY parent_account_id IS ?1 DESC, CASE WHEN parent_account_id IS ?1 THEN id END, "
    "default_amount DESC, id LIMIT 1";

WriteResult<std::optional<std::int64_t>> find_payment_bill(const sqlite::Connection& db, std::int64_t account_id) {
  return query_optional_int64(db, kPaymentBillSql, {account_id});
}

WriteResult<std::optional<std::int64_t>> payment_bill_owner(const sqlite::Connection& db, std::int64_t bill_id) {
  auto into = query_optional_int64(
      db, "SELECT pay_to_account_id FROM bills WHERE id = ?1 AND sandbox_session_id IS NULL AND pay_to_account_id IS NOT NULL",
      {bill_id});
  if (!into || !*into) return into;
  auto bill = find_payment_bill(db, **into);
  if (!bill) return std::unexpected(bill.error());
  if (*bill != bill_id) return std::optional<std::int64_t>{};
  return into;
}

}  // namespace tillora::payment_bill
