// The upgrade steps the migration ladder (database/migrate.cpp) runs, one file
// each (database/migrate_v1.cpp to migrate_v9.cpp). A step runs inside the
// ladder's transaction and never begins, commits or rolls back; it keeps its
// own copy of each rule it applied and takes "today" from the ladder. What a
// tick's kept figure is (database/tick_figures.h) is the one rule a step
// shares, with the reader of a file not yet upgraded.
#pragma once

#include <string>
#include <string_view>

#include "database/migrate_reads.h"
#include "engine/months.h"

namespace tillora::migrate {

// What a step may need of the caller: today, and its month as stored text.
struct StepContext {
  const Date& today;
  std::string this_month;
};

// Automatic card bills become the payment-bill model.
Result step_to_v1(const sqlite::Connection& db, const StepContext& at);
// Each card's and credit line's payment bill tied to it.
Result step_to_v2(const sqlite::Connection& db, const StepContext& at);
// Sources on the legacy bill schedule; Prune amounts still in effect ended.
Result step_to_v3(const sqlite::Connection& db, const StepContext& at);
// Transfers admitted as completed events.
Result migrate_event_completions_check(const sqlite::Connection& db, const StepContext& at);
// The legacy amount tables moved into amount_changes.
Result migrate_amount_changes(const sqlite::Connection& db, const StepContext& at);
// Raise months, one-month changes, sandbox 'ends'.
Result step_to_v6(const sqlite::Connection& db, const StepContext& at);
// Paycheck ticks told apart from a stream's own (kPaycheckTickVersion).
Result step_to_paycheck_ticks(const sqlite::Connection& db, const StepContext& at);
// A sandbox's changes of its own items in its layer; baseline flags 0 or 1;
// a tick's kept amount the tick's.
Result step_to_v8(const sqlite::Connection& db, const StepContext& at);
// What a bill's tick paid moves from the bill's amount schedule onto the
// tick's own row (event_completions.paid_amount); a kept amount no tick
// takes stays in the schedule as the person's, and a tick with no kept
// amount stays without a figure.
Result step_to_v9(const sqlite::Connection& db, const StepContext& at);

// Rebuilds an event_completions table whose CHECK does not know `event_type`
// yet, keeping every row and id (version 4, and again for the paycheck ticks).
Result admit_event_type(const sqlite::Connection& db, std::string_view event_type);

}  // namespace tillora::migrate
