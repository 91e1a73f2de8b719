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

// A loan origination date must be a real date written "YYYY-MM-DD";
// otherwise the invalid error "bad month: <text>".
WriteResult<void> validate_loan_origination_date(std::string_view date);

enum class Item { bill, income_stream };

// Before an update of a recurring item writes anything: the frequency
// against the item's own set, the start and end months stored as first days
// (in `patch`, in place), and a bill's loan origination date. Fields the
// patch does not give are not looked at. (An amount's bounds are the call's
// check's, app/value_bounds.h.)
WriteResult<void> check_recurring_patch(RowPatch& patch, Item item);

}  // namespace tillora::recurring
