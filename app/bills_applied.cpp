#include "app/bills_applied.h"

#include <algorithm>
#include <vector>

namespace tillora {

// The kept bills are a handful beside the thousands a month applies: each
// month looks each of them up in its sorted list rather than testing every
// bill it holds, and a month keeping none is simply emptied.
void keep_bills_applied(ProjectionResult& result, const ProjectionInputs& inputs, std::string_view form) {
  if (form != kDebtPayments && form != kNoBills) return;
  std::vector<Id> kept;
  if (form == kDebtPayments)
    for (const Bill& b : inputs.bills) {
      if (!b.pay_to_account_id) continue;
      auto account = inputs.accounts.find(*b.pay_to_account_id);
      if (account != inputs.accounts.end() && account->second.is_debt()) kept.push_back(b.id);
    }
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  for (auto& [month, mp] : result.months) {
    IdAmounts shown;
    for (Id id : kept)
      if (auto it = mp.bills_applied.find(id); it != mp.bills_applied.end()) shown.insert_or_assign(id, it->second);
    mp.bills_applied = std::move(shown);
  }
}

}  // namespace tillora
