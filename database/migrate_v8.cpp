// Upgrade to version 8: a sandbox's changes of its own items in its layer,
// baseline flags 0 or 1, and a tick's kept amount the tick's.
#include "database/migrate_steps.h"
#include "database/tick_figures.h"

#include <utility>

#include <fmt/format.h>

namespace tillora::migrate {
namespace {

// Until version 8 a schedule entry or an income adjustment written for a
// sandbox's own bill or stream without naming the sandbox was stored as a live
// row. The sandbox's projection read it all the same (it reads the live rows
// too), but a duplicate of the sandbox, which copies the sandbox's rows, left
// it behind. Each such row moves into its item's layer; where that layer
// already holds a row of the same item, month and kind of change, the row
// stays where it is: both have been read so far, and nothing is dropped.
constexpr const char* kChangesIntoTheirItemsLayer = R"sql(
UPDATE OR IGNORE amount_changes SET sandbox_session_id =
    (SELECT x.sandbox_session_id FROM {0} x WHERE x.id = amount_changes.item_id)
  WHERE item_type = '{1}' AND sandbox_session_id IS NULL
    AND item_id IN (SELECT id FROM {0} WHERE sandbox_session_id IS NOT NULL)
)sql";

// Until version 8 a scenario's baseline flag was stored as given (2, 7 ...)
// and read as "not 0" by the projection, but as "= 1" by a sandbox stream's
// write. It is now 0 or 1, each scenario keeping the projection's reading.
constexpr const char* kBaselineFlagsZeroOrOne =
    "UPDATE scenarios SET is_baseline = (CAST(is_baseline AS INTEGER) != 0) WHERE is_baseline NOT IN (0, 1)";

// Before version 8 the page kept a ticked card or credit-line payment's figure
// in a second call, as a one-month amount of the person's labelled "Paid when
// ticked" (kPageKeptTickAmount). Where its tick still stands the row is the
// tick's (source 'tick'), so nothing but the untick removes it; one whose
// tick never landed (the page stopped between its two calls) stays the
// person's, visible and theirs to remove.
constexpr const char* kTickKeptAmountsAreTheTicks = "UPDATE amount_changes SET source = 'tick' WHERE {}";

}  // namespace

// A sandbox's changes of its own items in its layer; baseline flags 0 or 1;
// a tick's kept amount the tick's.
Result step_to_v8(const sqlite::Connection& db, const StepContext&) {
  auto has_changes = table_exists(db, "amount_changes");
  if (!has_changes) return std::unexpected(has_changes.error());
  for (const auto& [table, item] : {std::pair{"bills", "bill"}, std::pair{"income_streams", "income"}}) {
    auto exists = table_exists(db, table);
    if (!exists) return std::unexpected(exists.error());
    if (!*exists || !*has_changes) continue;
    if (auto r = exec(db, fmt::format(kChangesIntoTheirItemsLayer, table, item)); !r) return r;
  }
  auto completions = table_exists(db, "event_completions");
  if (!completions) return std::unexpected(completions.error());
  if (*has_changes && *completions)
    if (auto r = exec(db, fmt::format(kTickKeptAmountsAreTheTicks, kPageKeptTickAmount)); !r) return r;
  auto scenarios = table_exists(db, "scenarios");
  if (!scenarios) return std::unexpected(scenarios.error());
  if (!*scenarios) return {};
  return exec(db, kBaselineFlagsZeroOrOne);
}

}  // namespace tillora::migrate
