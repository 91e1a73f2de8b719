// The plan as the planner builds it (`PlanBook`), shared by the files that
// make it (plan_book.cpp), check it against its own projection
// (plan_check.cpp) and store it (plan_store.cpp). Only the planner's own
// files include this header; everyone else goes through prune/strategy.h,
// which this header does not include: the plan's pieces are plan_types.h's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/calendar.h"
#include "engine/model.h"
#include "engine/projection.h"
#include "prune/plan_types.h"
#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::strategy {

// How many times the plan may mend months and project itself again; a month
// still different after that is answered as one its bills' figures move.
constexpr int kMendingRounds = 3;

// The rows the plan did not write (the person's, a statement's, the system's
// terminators) on any bill from `month` on, as (bill, month text, for that
// month only), once the earlier plans are cleared. The plan never writes over
// one of these: its entry goes beside it (that month only) or not at all, so
// Clear, which removes only what the plan wrote, leaves them as they were.
using RowKeys = std::set<std::tuple<std::int64_t, std::string, bool>>;

// Read from the store (plan_store.cpp).
WriteResult<RowKeys> foreign_rows(const sqlite::Connection& db, const std::string& month);

// The bills paying into each account of the model.
std::map<std::int64_t, std::vector<Id>> bills_paying_into(const ProjectionInputs& inputs);

// What the bill pays in the projected month; nothing when it does not run.
double paid_by(const MonthProjection& mp, Id bill);

Month plus_months(Month m, int n);

// The plan as it is built: its entries, kept in the model the planner projects
// (as the stored rows would load) and written to the database at the end.
//
// A card's share of the budget is what every bill paying into it pays in a
// month. Its payment bill carries the share less what the card's other bills
// pay that month, so whatever those do (run quarterly, follow the seasons,
// escalate, change by schedule, end) the card receives its share every month
// until it is paid off. What the other bills pay comes from one projection in
// which no planned card can be paid off (`charges`), since a payoff would stop
// them being paid, not change what they charge.
//
// The plan never writes where a row it did not write stands (`foreign_`):
// beside a base row of the person's (or the system's) it writes for that
// month alone; where that month's own amount is theirs too it writes nothing.
class PlanBook {
 public:
  PlanBook(ProjectionInputs& inputs, Month current, Month horizon_end, RowKeys foreign)
      : inputs_(inputs), current_(current), horizon_end_(horizon_end), into_(bills_paying_into(inputs)),
        months_(months_between(current, horizon_end) + 1), foreign_(std::move(foreign)) {}

  const std::vector<std::int64_t>& bills_into(std::int64_t acct) const;

  // Each card's minimum: what its payment mode asks of it every month, as
  // things stand once earlier plans are cleared: its payment bill's regular
  // amount (the mode's figure, or the fixed payment with the person's changes
  // from a month on) and what its other monthly bills pay. An amount for one
  // month alone (the person's skipped or extra payment, a statement's) is
  // that month's own and no share of any other; a bill falling due this
  // month but not every month (quarterly, annual) pays no monthly minimum;
  // a payment already ticked off this month is still part of it.
  void count_minimums(std::vector<StrategyCard>& cards);

  // Minimum mode works each bill's payment out from the balance, so it would
  // fall as the balance does and leave part of the budget unpaid. A bill of
  // such a card other than the payment bills (which carry the plan) is held
  // at what it pays now (when it does not follow the mode now: at the card's
  // minimum now) in every month it would follow the mode: from the current
  // month, and again wherever a row of the person's returns it to the mode's
  // figure (a terminator, a percentage), beside that row for its month and
  // from the next month on.
  void hold_computed_payments(const std::vector<StrategyCard>& cards);

  // What the planned cards' other bills pay, and their payment bills would pay
  // on their own, each month of the horizon, projected with every planned card
  // owing more than it could ever be paid. What a bill charges depends on the
  // bill alone (its schedule, calendar and ticks, which are set aside), so
  // the household's other items stay out of this projection.
  void measure_charges(const std::vector<StrategyCard>& cards);

  // From `from` on, the card's share is `share` and its payment bill pays the
  // share less what its other bills pay in each month (nothing when they pay
  // the share or more). An entry is written where the bill would pay
  // anything else, and at `from` itself when `marked` (the attack card's and
  // each cascade's first entry, so the plan shows where the money moves). A
  // month the bill does not run (not due, ended or stopped) gets nothing.
  void pay_share(const StrategyCard& card, Month from, double share, const std::string& label, bool marked);

  // The plan as projected against each card's share, month by month until
  // the card is paid off. A month its payment bill could pay otherwise gets
  // an entry for that month alone (when `may_correct`; the plan must then be
  // projected again); every other month that differs is kept with why the
  // payment bill cannot carry the share there. Answers whether an entry was
  // written.
  bool settle(const std::vector<StrategyCard>& cards, const ProjectionResult& result,
              const std::map<std::int64_t, std::string>& payoffs, bool may_correct);

  // Answers the months from `from` up to `to` (not included) before the
  // card's payoff as not paid its share for `reason`, each month once.
  void name_months(const StrategyCard& card, Month from, Month to, GapReason reason,
                   const std::map<std::int64_t, std::string>& payoffs);

  // The months each card is not paid its share, by card in attack order and
  // then by reason.
  std::vector<PlanGap> gaps(const std::vector<StrategyCard>& cards) const;

  // A card's entries after the month it is paid off change nothing it is paid.
  void trim_after(const StrategyCard& card, const std::string& payoff);

  ProjectionResult project(Month end) const { return run_projection(inputs_, current_, end, std::nullopt); }

  // The entries in month order, each month's in the order they were made.
  std::vector<PlanEntry> entries() const;

  // Writes the entries as the schedule's rows of the plan (source prune),
  // inside the caller's transaction.
  WriteResult<void> store(const sqlite::Connection& db) const;

  // The month of a "YYYY-MM-01" text the planner wrote.
  static Month month_of(const std::string& key) { return parse_ymd(key).value_or(Month{}); }

 private:
  struct Share {
    double amount = 0.0;
    std::string label;
  };

  static std::tuple<std::int64_t, std::string, bool> key(const PlanEntry& e) {
    return {e.bill_id, e.effective_month, e.one_month};
  }

  // Where the other bills pay the share or more the payment bill pays
  // nothing; that is no attack or cascade payment.
  static std::string entry_label(const std::string& label, double amount);

  // Why the payment bill cannot pay the card's share in the month, or none
  // when an entry for that month alone can make it.
  std::optional<GapReason> why_not_paid(const Bill& payment, Month month, const MonthProjection& mp) const;

  MonthProjection first_month_without_ticks(Month month);

  const Bill* bill(Id id) const;

  // Whether the bill's amount in the month is the card's payment mode's, not a set one.
  bool follows_mode(const Bill& b, Month month) const;

  // As the schedule writes it: an entry for a bill, month and kind (base or
  // that month only) replaces the plan's own there, and the bill's entries
  // stay in month order. Never one the plan did not write.
  void add(PlanEntry entry);

  // The plan's entries for the bill from `month` on go; the rows it did not write stay.
  void drop_from(std::int64_t bill, Month month);

  ProjectionInputs& inputs_;
  Month current_;
  Month horizon_end_;
  std::map<std::int64_t, std::vector<Id>> into_;
  int months_;
  MonthProjection month0_;  // the current month without ticks
  std::map<std::int64_t, std::vector<double>> others_;               // card -> month offset -> other bills' pay
  std::map<std::int64_t, std::vector<std::optional<double>>> own_;   // payment bill -> month offset -> its own pay, if it runs
  std::map<std::int64_t, std::vector<std::optional<Share>>> share_;  // card -> month offset -> its share, once planned
  std::map<std::int64_t, std::map<GapReason, std::vector<std::string>>> gaps_;  // card -> why -> months not paid the share
  std::map<std::int64_t, std::vector<PlanEntry>> entries_;          // bill -> the plan's entries, by month
  RowKeys foreign_;  // the rows the plan did not write, never written over
  std::map<std::tuple<std::int64_t, std::string, bool>, int> sequence_;
  int next_sequence_ = 0;
};

}  // namespace tillora::strategy
