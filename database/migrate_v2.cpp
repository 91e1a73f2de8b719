// Upgrade to version 2: each card's and credit line's payment bill tied to it.
#include "database/migrate_steps.h"

#include <cstdint>

namespace tillora::migrate {

// Ties each credit card and line of credit to one live bill that pays it; an account already tied
// is skipped, so a second run changes nothing.
Result step_to_v2(const sqlite::Connection& db, const StepContext&) {
  auto accounts = read_ids(db, "SELECT id FROM accounts WHERE type IN ('credit_card', 'line_of_credit') ORDER BY id");
  if (!accounts) return std::unexpected(accounts.error());
  for (std::int64_t a : *accounts) {
    auto tied = query_flag(db,
                           "SELECT EXISTS(SELECT 1 FROM bills WHERE pay_to_account_id = ?1 AND parent_account_id = ?1 "
                           "AND sandbox_session_id IS NULL)",
                           {a});
    if (!tied) return std::unexpected(tied.error());
    if (*tied) continue;
    // Bills auto-paid from the account itself rank first, then the lowest id: of bills 4 and 7,
    // with only 7 auto-sourced from it, 7 is chosen.
    auto bill = query_optional_int64(db,
                                     "SELECT id FROM bills WHERE pay_to_account_id = ?1 AND sandbox_session_id IS NULL "
                                     "ORDER BY CASE WHEN auto_source_account_id = ?1 THEN 0 ELSE 1 END, id LIMIT 1",
                                     {a});
    if (!bill) return std::unexpected(bill.error());
    // No live bill pays this account, so it stays untied.
    if (!*bill) continue;
    if (auto r = tillora::run(db, "UPDATE bills SET parent_account_id = ?1 WHERE id = ?2", {a, **bill}); !r) return r;
  }
  return {};
}

}  // namespace tillora::migrate
