// Which bills each month of `project`'s answer lists in `bills_applied`. The
// whole document lists every bill; a view that draws only what the cards and
// lines of credit are paid, or no bill's amount at all, asks for less: at a
// thousand bills over forty years the per-bill amounts are nearly all of the
// answer.
#pragma once

#include "engine/projection.h"

#include <array>
#include <string_view>

namespace tillora {

// The page's copy (billsAppliedForms in frontend/src/answers.ts) is held to
// these through frontend/src/vocabularies.json, as the stored sets are.
constexpr std::string_view kAllBills = "all";
constexpr std::string_view kDebtPayments = "debt_payments";
constexpr std::string_view kNoBills = "none";
constexpr std::array<std::string_view, 3> kBillsAppliedForms{kAllBills, kDebtPayments, kNoBills};

// The bills `form` lists (`ListedBills` of engine/projection.h): every one
// for `all`, only those paying into a credit card or a line of credit for
// `debt_payments`, none for `none`. The engine keeps them as it finishes
// each month, while the month's amounts are at hand, rather than the whole
// result being trimmed after every bill of every month is written into it.
ListedBills listed_bills(const ProjectionInputs& inputs, std::string_view form);

}  // namespace tillora
