// What a bill's tick paid in a file from before ticks kept it on their own
// row (kTickFigureVersion), decided once: the upgrade writes it onto the
// ticks (migrate_v8.cpp, migrate_v9.cpp) and a reader of the file as it
// stands (reads never migrate) takes the same figures from here, so a tick
// shows the same before the upgrade as after it.
//
// Version 7's page kept a card's or a credit line's ticked payment as the
// person's one-month amount "Paid when ticked"; version 8 kept it as a
// one-month amount of source 'tick'. Either becomes the figure of one tick
// of its bill and month.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::migrate {

// The condition (on a row of amount_changes, named so) that version 7's page
// kept a tick's figure in that row: the upgrade to version 8 makes such a row
// the tick's.
extern const std::string_view kPageKeptTickAmount;

// One tick's figure and the schedule row it came from.
struct KeptTickFigure {
  std::int64_t tick_id;  // its event_completions row
  std::int64_t bill_id;
  std::string tick_month;  // the tick's month, as stored
  double figure;
  std::int64_t kept_row;  // the amount_changes row that kept it
};

// The figures a file at `version` (below kTickFigureVersion) kept of its
// bills' ticks, in the order of their schedule rows; only reads. A file
// without amount_changes, or one whose amount changes have no one-month
// flag yet (before version 6), kept none.
WriteResult<std::vector<KeptTickFigure>> kept_tick_figures(const sqlite::Connection& db, std::int64_t version);

}  // namespace tillora::migrate
