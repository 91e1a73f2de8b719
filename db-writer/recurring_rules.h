// The rules a recurring item's values follow (a bill or an income stream,
// live or of a sandbox), in one place for the creates and the updates of
// every kind: a create checks its input with the rules one by one, an update
// its patch with `check_recurring_patch`, so what one refuses the others
// refuse too.
#pragma once

#include "db-writer/present_fields.h"
#include "rows/statements.h"

#include <string_view>

namespace tillora::recurring {

// The invalid error "bill frequency must be one of [...]" unless the text is
// one of vocabulary::kBillFrequencies exactly.
WriteResult<void> validate_bill_frequency(std::string_view frequency);

// "frequency must be one of [...]" unless the text is one of
// vocabulary::kIncomeFrequencies exactly.
WriteResult<void> validate_income_frequency(std::string_view frequency);

// The invalid error "amount must be non-negative" for a bill's amount below
// 0, about `key` (the request's key for the amount).
WriteResult<void> validate_amount(double amount, std::string_view key = "default_amount");

// A loan origination date must be a real date written "YYYY-MM-DD";
// otherwise the invalid error "bad month: <text>".
WriteResult<void> validate_loan_origination_date(std::string_view date);

enum class Item { bill, income_stream };

// Before an update of a recurring item writes anything: a bill's amount
// (`default_amount`, which the request names `amount_key`), the frequency
// against the item's own set, the start and end months stored as first days
// (in `patch`, in place), and a bill's loan origination date. Fields the
// patch does not give are not looked at.
WriteResult<void> check_recurring_patch(RowPatch& patch, Item item, std::string_view amount_key = "default_amount");

}  // namespace tillora::recurring
