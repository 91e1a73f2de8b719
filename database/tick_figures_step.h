// The upgrade to version 9: what a bill's tick paid moves from the bill's
// amount schedule onto the tick's own row.
#pragma once

#include <expected>

#include "errors/sqlite_error.h"
#include "sqlite/sqlite.h"

namespace tillora::migrate {

// Adds event_completions.paid_amount, then gives each bill tick the one-month
// amount of source 'tick' of its bill and month (its month's first day when
// the tick's own text names another) and removes that amount from the
// schedule. A kept amount no tick takes stays in the schedule as the
// person's, visible and theirs to remove; a tick with no kept amount stays
// without a figure. Runs in the ladder's transaction.
std::expected<void, Error> step_to_v9(const sqlite::Connection& db);

}  // namespace tillora::migrate
