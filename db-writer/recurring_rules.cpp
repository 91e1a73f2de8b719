#include "db-writer/recurring_rules.h"

#include <fmt/format.h>

#include "db-writer/enum_check.h"
#include "db-writer/stored_month.h"
#include "engine/months.h"
#include "engine/vocabulary.h"

namespace tillora::recurring {

WriteResult<void> validate_bill_frequency(std::string_view frequency) {
  return check_one_of("bill frequency", frequency, vocabulary::kBillFrequencies, "frequency");
}

WriteResult<void> validate_income_frequency(std::string_view frequency) {
  return check_one_of("frequency", frequency, vocabulary::kIncomeFrequencies);
}

WriteResult<void> validate_loan_origination_date(std::string_view date) {
  if (!is_full_date(date))
    return std::unexpected(rule_error(ErrorCode::invalid, ErrorRule::bad_month, "loan_origination_date",
                                      fmt::format("bad month: {}", date)));
  return {};
}

WriteResult<void> check_recurring_patch(RowPatch& patch, Item item) {
  const bool bill = item == Item::bill;
  if (auto frequency = patch.text("frequency")) {
    if (auto r = bill ? validate_bill_frequency(*frequency) : validate_income_frequency(*frequency); !r) return r;
  }
  // The read side matches a stored month to a projected one only as its
  // first day: a month kept as sent would never start or end the item.
  for (std::string_view month : {"start_month", "end_month"}) {
    if (auto r = normalize_patch_month(patch, month); !r) return r;
  }
  if (auto date = patch.text("loan_origination_date"); date && bill) {
    if (auto r = validate_loan_origination_date(*date); !r) return r;
  }
  return {};
}

}  // namespace tillora::recurring
