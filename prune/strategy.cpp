#include "prune/strategy.h"

#include "prune/plan_book.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "db-loader/readers.h"
#include "db-writer/bill_schedule.h"
#include "engine/calendar.h"
#include "engine/vocabulary.h"
#include "schema/load_error.h"

namespace tillora::strategy {

namespace {

// max where a NaN operand yields the other operand.
double larger(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

// The live model on the planner's connection, read once the earlier plans
// are cleared; the planner adds its own entries to it as it writes them.
// Every projection it runs lies within `months`.
WriteResult<ProjectionInputs> load_model(const sqlite::Connection& db, const MonthRange& months) {
  auto inputs = load_inputs(db, months.first, months, std::nullopt);
  if (!inputs) {
    return std::unexpected(invalid_error(fmt::format("projection load: {}", error_detail(inputs.error()))));
  }
  return std::move(*inputs);
}

// What moves the cards' balances, and nothing else of the household: every
// account (so the fallback account and each bill's payer are the same), the
// scenarios, the ticks, and the items that pay into or out of a card (an item
// without an account of its own counts when the fallback account is a card).
// A card's balance in a projection depends on these alone, so projecting them
// gives the cards' months as the whole household's projection does, at the
// cost of the cards' items instead of every bill's.
ProjectionInputs cards_model(ProjectionInputs&& all, const std::set<std::int64_t>& cards) {
  const std::optional<Id> fallback = fallback_account(all);
  // With a card as the fallback every item without an account would move it.
  if (fallback && cards.contains(*fallback)) return std::move(all);
  auto touches = [&](const std::optional<Id>& ref) { return account_ref_set(ref) && cards.contains(*ref); };

  ProjectionInputs model;
  model.accounts = std::move(all.accounts);
  model.scenarios = std::move(all.scenarios);
  model.baseline_scenario_id = all.baseline_scenario_id;
  model.scenario_switches = std::move(all.scenario_switches);
  model.completions = std::move(all.completions);
  model.default_account_id = all.default_account_id;
  model.spending_totals = std::move(all.spending_totals);
  for (IncomeStream& s : all.income_streams) {
    if (!touches(s.deposit_account_id)) continue;
    if (auto it = all.income_changes.find(s.id); it != all.income_changes.end()) model.income_changes.insert(*it);
    model.income_streams.push_back(std::move(s));
  }
  for (Bill& b : all.bills) {
    if (!touches(b.pay_to_account_id)) continue;
    if (auto it = all.bill_changes.find(b.id); it != all.bill_changes.end()) model.bill_changes.insert(*it);
    if (auto it = all.monthly_overrides.find(b.id); it != all.monthly_overrides.end()) model.monthly_overrides.insert(*it);
    model.bills.push_back(std::move(b));
  }
  for (auto& i : all.one_time_income) {
    if (touches(i.deposit_account_id)) model.one_time_income.push_back(std::move(i));
  }
  for (auto& e : all.one_time_expenses) {
    if (touches(e.pay_from_account_id)) model.one_time_expenses.push_back(std::move(e));
  }
  for (auto& t : all.one_time_transfers) {
    if (touches(t.from_account_id) || touches(t.to_account_id)) model.one_time_transfers.push_back(std::move(t));
  }
  return model;
}

std::vector<std::int64_t> ids_of(const std::vector<StrategyCard>& cards) {
  std::vector<std::int64_t> ids;
  ids.reserve(cards.size());
  for (const auto& c : cards) ids.push_back(c.acct_id);
  return ids;
}

// Interest paid on the cards over the horizon, as the projection charges it:
// what it adds to a balance at a month's end, and, in the month a card is
// cleared, what its bills pay beyond the balance (a card takes what it owes
// plus a month's interest, and then owes nothing, so no interest is added).
// Whatever else pays into or draws on a card (transfers, charges) is not
// interest.
double total_interest(const std::vector<StrategyCard>& cards, const PlanBook& book, const ProjectionResult& result) {
  double total = 0.0;
  for (const auto& card : cards) {
    const auto& bills = book.bills_into(card.acct_id);
    double owed = stored_owed(card.balance);
    double interest = 0.0;
    for (const auto& [month, mp] : result.months) {
      if (auto it = mp.interest_charged.find(card.acct_id); it != mp.interest_charged.end()) interest -= it->second;
      double paid = 0.0;
      for (Id bill : bills) paid += paid_by(mp, bill);
      if (owed > 0.0 && paid > owed) interest += paid - owed;
      if (auto it = mp.account_balances.find(card.acct_id); it != mp.account_balances.end()) owed = larger(0.0, -it->second);
    }
    total += larger(0.0, interest);
  }
  return round_cents_even(total);
}

// The last month anything besides the bills moves one of the cards' balances
// (a one-time item or transfer), or none.
std::optional<Month> last_one_time_touch(const ProjectionInputs& inputs, const std::set<std::int64_t>& cards) {
  std::optional<Month> last;
  auto touch = [&](const std::optional<Id>& acct, Month month) {
    if (acct && cards.contains(*acct) && (!last || *last < month)) last = month;
  };
  for (const auto& i : inputs.one_time_income) touch(i.deposit_account_id, i.planned_month);
  for (const auto& e : inputs.one_time_expenses) touch(e.pay_from_account_id, e.planned_month);
  for (const auto& t : inputs.one_time_transfers) {
    touch(t.from_account_id, t.planned_month);
    touch(t.to_account_id, t.planned_month);
  }
  return last;
}

// Where a cascade was placed: the card paid off, the card its money moved
// onto, and the month it started.
struct Cascade {
  std::int64_t paid_off = 0;
  StrategyCard onto;
  Month from;
};

// The cascades that do not start the month after their card's payoff as the
// plan's projection shows it (a card no longer paid off within the horizon
// counts as paid off at its end).
std::vector<Cascade> late_cascades(const std::vector<Cascade>& cascades,
                                   const std::map<std::int64_t, std::string>& payoffs, Month horizon_end) {
  std::vector<Cascade> late;
  for (const Cascade& c : cascades) {
    auto it = payoffs.find(c.paid_off);
    const Month due = it == payoffs.end() ? horizon_end : next_month(PlanBook::month_of(it->second));
    if (due != c.from) late.push_back(c);
  }
  return late;
}

}  // namespace

std::optional<std::string> attack_order_problem(std::span<const std::int64_t> ids) {
  if (ids.empty()) return std::string("attack_order must list at least one card");
  std::set<std::int64_t> seen;
  for (std::int64_t id : ids) {
    if (!seen.insert(id).second) return fmt::format("attack_order lists account {} twice", id);
  }
  return std::nullopt;
}

WriteResult<StrategyPlan> run_strategy(const sqlite::Connection& db, const std::vector<StrategyCard>& loaded,
                                       std::optional<double> given_budget, Month current) {
  const std::vector<std::int64_t> all_ids = ids_of(loaded);
  if (auto problem = attack_order_problem(all_ids)) return std::unexpected(invalid_error(*problem));

  current = first_of_month(current);
  const std::string month = month_key(current);
  const Month horizon_end{current.year() + std::chrono::years{30}, std::chrono::January, std::chrono::day{1}};

  // Earlier plans give way from this month on; the person's rows stay.
  if (auto r = bill_schedule::clear_prune_entries_from(db, month); !r) return std::unexpected(r.error());
  auto foreign = foreign_rows(db, month);
  if (!foreign) return std::unexpected(foreign.error());

  // The household is read once; the plan's entries join it as they are made.
  const std::set<std::int64_t> card_ids(all_ids.begin(), all_ids.end());
  auto loaded_model = load_model(db, MonthRange{current, horizon_end});
  if (!loaded_model) return std::unexpected(loaded_model.error());
  ProjectionInputs model = cards_model(std::move(*loaded_model), card_ids);
  PlanBook book(model, current, horizon_end, std::move(*foreign));

  StrategyPlan plan;
  plan.cards = loaded;
  book.count_minimums(plan.cards);
  const std::vector<StrategyCard>& cards = plan.cards;

  double minimums = 0.0;
  for (const auto& card : cards) minimums += card.min_payment;
  const double budget = given_budget.value_or(minimums);
  plan.monthly_budget = budget;
  if (minimums > budget + 1e-9) {
    return std::unexpected(Error{
        ErrorCode::budget_below_minimum,
        fmt::format("monthly budget ${:.2f} is below the cards' combined minimum payments ${:.2f}", budget, minimums)});
  }

  book.hold_computed_payments(cards);
  book.measure_charges(cards);
  // The attack card takes the budget less the other cards' minimums; every
  // other card its minimum.
  const double attack_share = budget - (minimums - cards.front().min_payment);
  book.pay_share(cards.front(), current, attack_share, "Prune: attack payment", true);
  for (std::size_t i = 1; i < cards.size(); ++i) {
    book.pay_share(cards[i], current, cards[i].min_payment, "Prune: minimum payment held", false);
  }

  // How far a projection must run: to the horizon's end until every card's
  // payoff is known; after that a cascade only brings payoffs forward, so to
  // the last one known. For the final projection, which also gives the
  // interest, anything else moving a card's balance later (a charge, a
  // transfer) takes it to the horizon's end: the interest on what that
  // leaves owed runs from there on. (It cannot move a payoff already reached.)
  const std::optional<Month> touched = last_one_time_touch(model, card_ids);
  std::map<std::int64_t, std::string> known;
  auto projection_end = [&](bool final) {
    std::string last;
    for (std::int64_t id : all_ids) {
      auto it = known.find(id);
      if (it == known.end()) return horizon_end;
      last = std::max(last, it->second);
    }
    Month end = PlanBook::month_of(last);
    if (final && touched && end < *touched) return horizon_end;
    return std::min(end, horizon_end);
  };

  // A cascade starts the month after its card's payoff, as the projection
  // before it shows the payoff. A month the check mends can move a payoff
  // (a card paid its share where it was not); the cascades are then placed
  // again from the payoffs the plan now shows, and the plan checked again.
  ProjectionResult final_projection;
  for (int pass = 0;; ++pass) {
    if (pass > 0) {
      known.clear();
      book.pay_share(cards.front(), current, attack_share, "Prune: attack payment", true);
    }
    std::vector<Cascade> cascades;
    std::vector<StrategyCard> remaining = cards;
    while (remaining.size() >= 2) {
      const ProjectionResult projected = book.project(projection_end(false));
      const auto paid_months = payoff_months(ids_of(remaining), projected);
      for (const auto& [id, when] : paid_months) known[id] = when;

      std::vector<const StrategyCard*> paid;
      for (const auto& card : remaining) {
        if (paid_months.contains(card.acct_id)) paid.push_back(&card);
      }
      if (paid.empty()) break;
      // Earliest payoff first; a tie goes to the card earlier in attack order.
      std::stable_sort(paid.begin(), paid.end(), [&](const StrategyCard* a, const StrategyCard* b) {
        return paid_months.at(a->acct_id) < paid_months.at(b->acct_id);
      });
      const StrategyCard done = *paid.front();
      std::erase_if(remaining, [&](const StrategyCard& c) { return c.acct_id == done.acct_id; });

      double others = 0.0;
      for (std::size_t i = 1; i < remaining.size(); ++i) others += remaining[i].min_payment;
      const Month from = next_month(PlanBook::month_of(paid_months.at(done.acct_id)));
      book.pay_share(remaining.front(), from, budget - others, fmt::format("Cascade: {} paid off", done.name), true);
      cascades.push_back(Cascade{done.acct_id, remaining.front(), from});
    }

    final_projection = book.project(projection_end(true));
    plan.payoff_months = payoff_months(all_ids, final_projection);
    // The plan checks itself against its own projection: each card's payments
    // against its share, month by month until its payoff. A month it can mend
    // through the payment bill gets an entry of its own and the plan is
    // projected again (to the horizon: a mended month can move a payoff);
    // what stays different is answered with its reason.
    for (int round = 0;; ++round) {
      for (const auto& card : cards) {
        if (auto it = plan.payoff_months.find(card.acct_id); it != plan.payoff_months.end())
          book.trim_after(card, it->second);
      }
      if (!book.settle(cards, final_projection, plan.payoff_months, round < kMendingRounds)) break;
      final_projection = book.project(horizon_end);
      plan.payoff_months = payoff_months(all_ids, final_projection);
    }
    const std::vector<Cascade> late = late_cascades(cascades, plan.payoff_months, horizon_end);
    if (late.empty()) break;
    if (pass >= kMendingRounds) {
      // Still not where the payoffs are: the months between are answered.
      for (const Cascade& c : late) {
        const Month paid_off = plan.payoff_months.contains(c.paid_off)
                                   ? next_month(PlanBook::month_of(plan.payoff_months.at(c.paid_off)))
                                   : horizon_end;
        book.name_months(c.onto, std::min(paid_off, c.from), std::max(paid_off, c.from), GapReason::unsettled,
                        plan.payoff_months);
      }
      break;
    }
  }
  plan.total_interest = total_interest(cards, book, final_projection);
  plan.schedule_entries = book.entries();
  plan.gaps = book.gaps(cards);
  if (auto r = book.store(db); !r) return std::unexpected(r.error());
  return plan;
}

}  // namespace tillora::strategy
