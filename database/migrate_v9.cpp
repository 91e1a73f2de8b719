// Upgrade to version 9: a tick keeps what it paid on its own row.
//
// Until version 8 a card's or a credit line's ticked payment kept its figure
// as a one-month amount of source 'tick' beside the person's, the statement's
// and the plan's amounts, where schedule rules could reach it. The step reads
// every candidate row and every bill tick to their end, pairs them, and only
// then writes. The pairing is the one a reader of a file not yet upgraded
// takes its ticks' figures from (database/tick_figures.h).
#include "database/migrate_steps.h"
#include "database/tick_figures.h"

#include "rows/statements.h"
#include "schema/schema.h"

namespace tillora::migrate {

Result step_to_v9(const sqlite::Connection& db, const StepContext&) {
  auto has_ticks = table_exists(db, "event_completions");
  if (!has_ticks) return std::unexpected(has_ticks.error());
  if (!*has_ticks) return {};
  auto has_column = column_exists(db, "event_completions", "paid_amount");
  if (!has_column) return std::unexpected(has_column.error());
  if (!*has_column)
    if (auto r = exec(db, "ALTER TABLE event_completions ADD COLUMN paid_amount REAL"); !r) return r;
  auto has_schedule = table_exists(db, "amount_changes");
  if (!has_schedule) return std::unexpected(has_schedule.error());
  if (!*has_schedule) return {};

  // Every pair is read before the first write.
  auto kept = kept_tick_figures(db, kTickFigureVersion - 1);
  if (!kept) return std::unexpected(kept.error());
  for (const KeptTickFigure& k : *kept)
    if (auto r = run(db, "UPDATE event_completions SET paid_amount = ?2 WHERE id = ?1", {k.tick_id, k.figure}); !r)
      return r;
  for (const KeptTickFigure& k : *kept)
    if (auto r = run(db, "DELETE FROM amount_changes WHERE id = ?1", {k.kept_row}); !r) return r;
  return run(db, "UPDATE amount_changes SET source = 'user' WHERE source = 'tick'", {});
}

}  // namespace tillora::migrate
