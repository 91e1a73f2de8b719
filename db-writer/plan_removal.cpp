/*
 * Clears the plan's schedule entries from the month, then deletes every strategy_config row; the
 * first failure stops it.
 */
#include "db-writer/plan_removal.h"

#include "db-writer/bill_schedule.h"

namespace tillora::plan_removal {

WriteResult<void> remove_plan(const sqlite::Connection& db, std::string_view month) {
  if (auto r = bill_schedule::clear_prune_entries_from(db, month); !r) return r;
  return run(db, "DELETE FROM strategy_config");
}

}  // namespace tillora::plan_removal
