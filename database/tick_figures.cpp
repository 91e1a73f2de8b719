/*
 * Pairs the one-month 'set' bill amounts that stood for a tick's payment with the bill ticks they
 * belong to, in a file below kTickFigureVersion, and only reads. It first checks that both tables
 * and the one_month column exist, answering an empty list when either is missing. It then reads
 * the kept amounts in id order and the bill ticks, indexes the ticks by bill and month text, and
 * walks the amounts so that an earlier row claims a tick first.
 */
#include "database/tick_figures.h"

#include <map>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "database/migrate_reads.h"
#include "schema/schema.h"

namespace tillora::migrate {

// Every column is qualified with amount_changes because the EXISTS subquery has to reach the outer
// row, so a query that uses this must name the table amount_changes with no alias.
const std::string_view kPageKeptTickAmount = R"sql(
    amount_changes.item_type = 'bill' AND amount_changes.sandbox_session_id IS NULL
    AND amount_changes.one_month = 1 AND amount_changes.kind = 'set'
    AND amount_changes.source = 'user' AND amount_changes.label = 'Paid when ticked'
    AND amount_changes.item_id IN (SELECT b.id FROM bills b JOIN accounts a ON a.id = b.pay_to_account_id
                                    WHERE a.type IN ('credit_card', 'line_of_credit'))
    AND EXISTS (SELECT 1 FROM event_completions c
                 WHERE c.event_type = 'bill' AND c.event_id = amount_changes.item_id
                   AND substr(c.month, 1, 7) = substr(amount_changes.effective_month, 1, 7)))sql";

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

// Takes the first seven characters, the year-month part of a stored month text; shorter text comes
// back whole.
std::string month_of(const std::string& text) { return text.substr(0, 7); }

// The version whose upgrade made version 7's kept amounts the ticks'.
constexpr std::int64_t kTickSourceVersion = kTickFigureVersion - 1;

}  // namespace

WriteResult<std::vector<KeptTickFigure>> kept_tick_figures(const sqlite::Connection& db, std::int64_t version) {
  auto has_ticks = both_tables_exist(db, "event_completions", "amount_changes");
  if (!has_ticks) return std::unexpected(has_ticks.error());
  if (!*has_ticks) return std::vector<KeptTickFigure>{};
  auto one_month = column_exists(db, "amount_changes", "one_month");
  if (!one_month) return std::unexpected(one_month.error());
  if (!*one_month) return std::vector<KeptTickFigure>{};
  auto tick_column = column_exists(db, "event_completions", "paid_amount");
  if (!tick_column) return std::unexpected(tick_column.error());

  // A file not yet at kTickSourceVersion holds its kept amounts as the
  // person's; that upgrade makes them the ticks' before any is paired.
  const std::string page_kept =
      version < kTickSourceVersion ? fmt::format(" OR ({})", kPageKeptTickAmount) : std::string();
  auto kept = read_all<KeptAmount>(
      db,
      fmt::format(R"(
      SELECT id, item_id, effective_month, value FROM amount_changes
      WHERE ((source = 'tick' AND item_type = 'bill' AND sandbox_session_id IS NULL AND one_month = 1
              AND kind = 'set'){})
        AND value IS NOT NULL
      ORDER BY id)",
                  page_kept),
      {}, [](Cols& c) { return KeptAmount{c.integer(0), c.integer(1), c.text(2), c.real(3)}; });
  if (!kept) return std::unexpected(kept.error());
  // When paid_amount exists, ticks that already carry a figure are left out, so none is given a
  // second one.
  auto ticks = read_all<BillTick>(
      db,
      *tick_column ? "SELECT id, event_id, month FROM event_completions WHERE event_type = 'bill' AND paid_amount IS NULL"
                   : "SELECT id, event_id, month FROM event_completions WHERE event_type = 'bill'",
      {}, [](Cols& c) { return BillTick{c.integer(0), c.integer(1), c.text(2)}; });
  if (!ticks) return std::unexpected(ticks.error());

  // The tick of the same month text takes the amount; else the tick on the
  // month's first day, the one the checklist finds. A tick takes one amount.
  std::map<std::pair<std::int64_t, std::string>, const BillTick*> tick_at;
  // emplace keeps the first tick read for a bill and month text; a later duplicate is never
  // paired.
  for (const BillTick& t : *ticks) tick_at.emplace(std::pair{t.bill_id, t.month}, &t);
  std::set<std::int64_t> taken;
  std::vector<KeptTickFigure> out;
  for (const KeptAmount& k : *kept) {
    const BillTick* tick = nullptr;
    // An amount tries the tick with its exact month text, then that month's "-01" tick; when its
    // own text already ends in "-01", both lookups find the same tick.
    for (const std::string& month : {k.month, month_of(k.month) + "-01"}) {
      auto it = tick_at.find({k.bill_id, month});
      if (it != tick_at.end() && !taken.contains(it->second->id)) {
        tick = it->second;
        break;
      }
    }
    if (!tick) continue;
    taken.insert(tick->id);
    // Fields follow KeptTickFigure's order: the tick's id, bill and stored month, then the
    // amount's value and its own row id.
    out.push_back({tick->id, tick->bill_id, tick->month, k.value, k.id});
  }
  return out;
}

}  // namespace tillora::migrate
