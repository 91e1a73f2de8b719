/*
 * Adds to a tick-figure map what a file kept for its ticks before the upgrade. The rows are sorted
 * by bill, then month text, then tick id, and each month text is parsed to a date. A read or parse
 * failure returns its error at once, leaving the figures added so far in place.
 */
#include "db-loader/kept_figures.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "database/tick_figures.h"
#include "db-loader/stored_month.h"

namespace tillora {

std::optional<Error> add_figures_kept_before_upgrade(const sqlite::Connection& conn, std::int64_t version,
                                                      TickFigures& figures) {
  auto kept = migrate::kept_tick_figures(conn, version);
  if (!kept) return std::move(kept.error());
  std::sort(kept->begin(), kept->end(), [](const migrate::KeptTickFigure& a, const migrate::KeptTickFigure& b) {
    return std::tie(a.bill_id, a.tick_month, a.tick_id) < std::tie(b.bill_id, b.tick_month, b.tick_id);
  });
  for (const migrate::KeptTickFigure& k : *kept) {
    auto month = parse_stored_month(k.tick_month);
    if (!month) return std::move(month.error());
    // Per the header, a key that already holds a figure keeps it, so the sort decides which of two
    // month texts naming one date gives the figure.
    figures.emplace(std::pair{k.bill_id, *month}, k.figure);
  }
  return std::nullopt;
}

}  // namespace tillora
