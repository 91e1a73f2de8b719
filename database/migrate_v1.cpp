// Upgrade to version 1: automatic card bills become the payment-bill model.
#include "database/migrate_steps.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tillora::migrate {
namespace {

WriteResult<std::vector<std::int64_t>> list_revolving_accounts(const sqlite::Connection& db) {
  return read_ids(db,
                  "SELECT id FROM accounts WHERE type = 'credit_card' "
                  "OR (type = 'line_of_credit' AND loc_payment_type = 'interest_only') ORDER BY id");
}

// The payment bill of a card or an interest-only credit line as this step
// made it, written here rather than asked of the record store, whose rule may
// change after the step: the account's live automatic bills go; a live bill
// already paying into the account stays as its payment bill; otherwise a
// monthly bill "<name> payment" of 0 from `this_month`, paid from the
// account's payment account, tied to the account.
Result add_v1_payment_bill(const sqlite::Connection& db, std::int64_t account_id, const std::string& this_month) {
  if (auto r = tillora::run(db,
                            "DELETE FROM bills WHERE auto_source_account_id = ?1 AND is_auto_generated = 1 "
                            "AND sandbox_session_id IS NULL",
                            {account_id});
      !r)
    return r;
  auto paid_into = query_flag(
      db, "SELECT EXISTS(SELECT 1 FROM bills WHERE pay_to_account_id = ?1 AND sandbox_session_id IS NULL)",
      {account_id});
  if (!paid_into) return std::unexpected(paid_into.error());
  if (*paid_into) return {};
  return tillora::run(db,
                      "INSERT INTO bills (label, default_amount, frequency, start_month, pay_from_account_id, "
                      "pay_to_account_id, is_auto_generated, auto_source_account_id, parent_account_id, is_active) "
                      "SELECT name || ' payment', 0.0, 'monthly', ?2, cc_payment_account_id, id, 0, id, id, 1 "
                      "FROM accounts WHERE id = ?1",
                      {account_id, this_month});
}

}  // namespace

// Automatic card bills become the payment-bill model; the payment bills made
// here start in `this_month` (a stored month text).
Result step_to_v1(const sqlite::Connection& db, const StepContext& at) {
  const std::string& this_month = at.this_month;
  if (auto r = exec(db,
                    "UPDATE bills SET is_auto_generated = 0, "
                    "label = CASE WHEN label LIKE 'Auto: %' THEN substr(label, 7) ELSE label END "
                    "WHERE is_auto_generated = 1 AND sandbox_session_id IS NULL AND auto_source_account_id IN "
                    "(SELECT id FROM accounts WHERE type = 'credit_card' AND cc_is_autopay = 0)");
      !r)
    return r;
  if (auto r = exec(db,
                    "UPDATE bills SET is_auto_generated = 0 WHERE is_auto_generated = 1 "
                    "AND sandbox_session_id IS NULL AND pay_to_account_id IN "
                    "(SELECT id FROM accounts WHERE type = 'line_of_credit')");
      !r)
    return r;
  auto accounts = list_revolving_accounts(db);
  if (!accounts) return std::unexpected(accounts.error());
  for (std::int64_t id : *accounts)
    if (auto r = add_v1_payment_bill(db, id, this_month); !r) return r;
  return exec(db,
              "UPDATE accounts SET cc_payment_type = 'full', cc_is_autopay = 0 "
              "WHERE type = 'credit_card' AND cc_is_autopay = 1");
}

}  // namespace tillora::migrate
