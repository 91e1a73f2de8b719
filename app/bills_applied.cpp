/*
 * Chooses the bill ids a projection lists per month for a view form, giving ids only for
 * debt_payments and none.
 */
#include "app/bills_applied.h"

#include <algorithm>
#include <vector>

namespace tillora {

ListedBills listed_bills(const ProjectionInputs& inputs, std::string_view form) {
  // Any other form, all included, gets a default-built ListedBills rather than an empty id list.
  if (form != kDebtPayments && form != kNoBills) return {};
  std::vector<Id> kept;
  if (form == kDebtPayments)
    for (const Bill& b : inputs.bills) {
      if (!b.pay_to_account_id) continue;
      auto account = inputs.accounts.find(*b.pay_to_account_id);
      if (account != inputs.accounts.end() && account->second.is_debt()) kept.push_back(b.id);
    }
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  return ListedBills{std::move(kept)};
}

}  // namespace tillora
