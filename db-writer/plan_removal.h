// The removal of an applied Prune plan, one way for every caller: Prune's
// Clear, a switch of a planned card's payment mode and the deletion of a
// planned card. From the month on nothing of the plan pays (its rows there
// go, and its earlier base rows keep only the months they governed, see
// bill_schedule::clear_prune_entries_from), and the strategy_config row
// goes. Runs inside the caller's transaction and writes no row of its own.
#pragma once

#include <string_view>

#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::plan_removal {

WriteResult<void> remove_plan(const sqlite::Connection& db, std::string_view month);

}  // namespace tillora::plan_removal
