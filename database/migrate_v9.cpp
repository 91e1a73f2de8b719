// Upgrade to version 9: a tick keeps what it paid on its own row.
//
// Until version 8 a card's or a credit line's ticked payment kept its figure
// as a one-month amount of source 'tick' beside the person's, the statement's
// and the plan's amounts, where schedule rules could reach it. The step reads
// every candidate row and every bill tick to their end, pairs them, and only
// then writes. Like every step, it keeps its own SQL.
#include "database/migrate_steps.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rows/row_reader.h"
#include "rows/statements.h"

namespace tillora::migrate {
namespace {

struct KeptAmount {
  std::int64_t id;
  std::int64_t bill_id;
  std::string month;
  double value;
};

struct BillTick {
  std::int64_t id;
  std::int64_t bill_id;
  std::string month;
};

std::string month_of(const std::string& text) { return text.substr(0, 7); }

}  // namespace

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

  auto kept = read_all<KeptAmount>(db, R"(
      SELECT id, item_id, effective_month, value FROM amount_changes
      WHERE source = 'tick' AND item_type = 'bill' AND sandbox_session_id IS NULL AND one_month = 1
        AND kind = 'set' AND value IS NOT NULL
      ORDER BY id)",
                                   {}, [](Cols& c) { return KeptAmount{c.integer(0), c.integer(1), c.text(2), c.real(3)}; });
  if (!kept) return std::unexpected(kept.error());
  auto ticks = read_all<BillTick>(
      db, "SELECT id, event_id, month FROM event_completions WHERE event_type = 'bill' AND paid_amount IS NULL", {},
      [](Cols& c) { return BillTick{c.integer(0), c.integer(1), c.text(2)}; });
  if (!ticks) return std::unexpected(ticks.error());

  // The tick of the same month text takes the amount; else the tick on the
  // month's first day, the one the checklist finds.
  std::map<std::pair<std::int64_t, std::string>, std::int64_t> tick_at;
  for (const BillTick& t : *ticks) tick_at.emplace(std::pair{t.bill_id, t.month}, t.id);
  std::map<std::int64_t, double> figures;
  std::vector<std::int64_t> taken;
  for (const KeptAmount& k : *kept) {
    std::optional<std::int64_t> tick;
    for (const std::string& month : {k.month, month_of(k.month) + "-01"}) {
      auto it = tick_at.find({k.bill_id, month});
      if (it != tick_at.end() && !figures.contains(it->second)) {
        tick = it->second;
        break;
      }
    }
    if (!tick) continue;
    figures.emplace(*tick, k.value);
    taken.push_back(k.id);
  }

  for (const auto& [tick, figure] : figures)
    if (auto r = run(db, "UPDATE event_completions SET paid_amount = ?2 WHERE id = ?1", {tick, figure}); !r) return r;
  for (std::int64_t id : taken)
    if (auto r = run(db, "DELETE FROM amount_changes WHERE id = ?1", {id}); !r) return r;
  return run(db, "UPDATE amount_changes SET source = 'user' WHERE source = 'tick'", {});
}

}  // namespace tillora::migrate
