#include "prune/strategy.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "db-loader/readers.h"
#include "db-writer/bill_schedule.h"
#include "db-writer/transaction.h"
#include "engine/debt_payment.h"
#include "rows/row_reader.h"
#include "schema/load_error.h"
#include "errors/sqlite_error.h"

namespace tillora::strategy {

namespace {


constexpr std::string_view kCardSql =
    "SELECT name, COALESCE(current_balance, 0.0), COALESCE(interest_rate, 0.0), COALESCE(cc_payment_type, 'full') "
    "FROM accounts WHERE id = ?1 AND type = 'credit_card' AND is_active = 1";

// Only a live bill may carry the live plan: a what-if bill into the card,
// however large, belongs to its sandbox. Equal amounts go to the older bill so
// the choice does not depend on the query plan.
constexpr std::string_view kPaymentBillSql =
    "SELECT id, default_amount FROM bills WHERE pay_to_account_id = ?1 AND is_active = 1 AND is_auto_generated = 0 "
    "AND sandbox_session_id IS NULL ORDER BY default_amount DESC, id LIMIT 1";

// max where a NaN operand yields the other operand.
double larger(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

nlohmann::json number_or_null(double x) { return std::isfinite(x) ? nlohmann::json(x) : nlohmann::json(nullptr); }

std::optional<StrategyCard> load_card(const sqlite::Connection& db, std::int64_t id) {
  struct Account {
    std::string name;
    double balance = 0.0;
    double rate = 0.0;
    std::string payment_type;
  };
  std::optional<Account> account;
  auto read_account =
      first_row(db, kCardSql, {id}, [&](Cols& c) { account = Account{c.text(0), c.real(1), c.real(2), c.text(3)}; });
  if (!read_account || !account) return std::nullopt;
  // Pay-in-full cards clear themselves every month; there is nothing to plan.
  if (account->payment_type == cc_payment_type::full) return std::nullopt;

  std::optional<std::pair<std::int64_t, double>> bill;
  auto read_bill = first_row(db, kPaymentBillSql, {id}, [&](Cols& c) { bill = std::pair{c.integer(0), c.real(1)}; });
  if (!read_bill || !bill) return std::nullopt;
  const auto& [bill_id, default_amount] = *bill;

  StrategyCard card{.name = account->name,
                    .acct_id = id,
                    .balance = account->balance,
                    .rate = account->rate,
                    .min_payment = default_amount,
                    .bill_id = bill_id,
                    .payment_computed = account->payment_type == cc_payment_type::minimum};
  if (account->payment_type == cc_payment_type::minimum) {
    const double b = account->balance;
    const double interest = (card.rate / 12.0) * b;
    card.min_payment = round_cents_even(minimum_payment_unrounded(b, interest));
  }
  return card;
}

// The live model on the planner's connection, so it sees the plan rows
// written so far.
WriteResult<ProjectionInputs> load_model(const sqlite::Connection& db, Month current) {
  auto inputs = load_inputs(db, current, std::nullopt);
  if (!inputs) {
    return std::unexpected(invalid_error(fmt::format("projection load: {}", error_detail(inputs.error()))));
  }
  return std::move(*inputs);
}

// The bills paying into each account of the model.
std::map<std::int64_t, std::vector<Id>> bills_paying_into(const ProjectionInputs& inputs) {
  std::map<std::int64_t, std::vector<Id>> into;
  for (const Bill& bill : inputs.bills) {
    if (account_ref_set(bill.pay_to_account_id)) into[*bill.pay_to_account_id].push_back(bill.id);
  }
  return into;
}

// A projection over the planner's horizon, with the bills paying into each
// account of the model it ran on.
struct Projected {
  ProjectionResult result;
  std::map<std::int64_t, std::vector<Id>> bills_into;
};

WriteResult<Projected> project(const sqlite::Connection& db, Month current, Month horizon_end) {
  auto inputs = load_model(db, current);
  if (!inputs) return std::unexpected(inputs.error());
  return Projected{run_projection(*inputs, current, horizon_end, std::nullopt), bills_paying_into(*inputs)};
}

// Each card's minimum: what every bill paying into it pays in the current
// month as things stand once earlier plans are cleared. Ticks are set aside:
// a payment already made this month is still part of what the card is paid
// each month.
WriteResult<std::vector<StrategyCard>> count_minimums(const sqlite::Connection& db,
                                                     const std::vector<StrategyCard>& cards, Month current) {
  auto inputs = load_model(db, current);
  if (!inputs) return std::unexpected(inputs.error());
  inputs->completions.clear();
  const ProjectionResult result = run_projection(*inputs, current, current, std::nullopt);
  const auto into = bills_paying_into(*inputs);
  std::vector<StrategyCard> counted = cards;
  if (result.months.empty()) return counted;
  const IdAmounts& paid = result.months.begin()->second.bills_applied;
  auto paid_by = [&](Id bill) { return paid.contains(bill) ? paid.at(bill) : 0.0; };
  for (StrategyCard& card : counted) {
    double all = 0.0;
    card.held.clear();
    if (auto bills = into.find(card.acct_id); bills != into.end()) {
      for (Id bill : bills->second) {
        all += paid_by(bill);
        if (card.payment_computed && paid.contains(bill)) card.held.emplace_back(bill, round_cents_even(paid_by(bill)));
      }
    }
    card.min_payment = round_cents_even(all);
    card.other_payments = round_cents_even(all - paid_by(card.bill_id));
  }
  return counted;
}

WriteResult<void> write_entry(const sqlite::Connection& db, StrategyPlan& plan, PlanEntry entry) {
  auto done = bill_schedule::upsert_entry(db, entry.bill_id, entry.effective_month, entry.amount, entry.label,
                                          bill_schedule::ScheduleSource::Prune, false);
  if (!done) return done;
  plan.schedule_entries.push_back(std::move(entry));
  return {};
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
double total_interest(const std::vector<StrategyCard>& cards, const Projected& p) {
  double total = 0.0;
  for (const auto& card : cards) {
    const auto bills = p.bills_into.find(card.acct_id);
    double owed = std::fabs(card.balance);
    double interest = 0.0;
    for (const auto& [month, mp] : p.result.months) {
      if (auto it = mp.interest_charged.find(card.acct_id); it != mp.interest_charged.end()) interest -= it->second;
      double paid = 0.0;
      if (bills != p.bills_into.end()) {
        for (Id bill : bills->second) {
          if (auto it = mp.bills_applied.find(bill); it != mp.bills_applied.end()) paid += it->second;
        }
      }
      if (owed > 0.0 && paid > owed) interest += paid - owed;
      if (auto it = mp.account_balances.find(card.acct_id); it != mp.account_balances.end()) owed = larger(0.0, -it->second);
    }
    total += larger(0.0, interest);
  }
  return round_cents_even(total);
}

}  // namespace

double round_cents_even(double x) {
  const double scaled = x * 100.0;
  double r = std::round(scaled);  // halves away from zero
  if (std::fabs(r - scaled) == 0.5) r = 2.0 * std::round(scaled / 2.0);
  return r / 100.0;
}

std::optional<std::string> attack_order_problem(std::span<const std::int64_t> ids) {
  if (ids.empty()) return std::string("attack_order must list at least one card");
  std::set<std::int64_t> seen;
  for (std::int64_t id : ids) {
    if (!seen.insert(id).second) return fmt::format("attack_order lists account {} twice", id);
  }
  return std::nullopt;
}

std::optional<std::vector<StrategyCard>> load_cards(const sqlite::Connection& db, std::span<const std::int64_t> ids) {
  std::vector<StrategyCard> cards;
  cards.reserve(ids.size());
  for (std::int64_t id : ids) {
    auto card = load_card(db, id);
    if (!card) return std::nullopt;
    cards.push_back(std::move(*card));
  }
  return cards;
}

WriteResult<StrategyPlan> run_strategy(const sqlite::Connection& db, const std::vector<StrategyCard>& loaded,
                                       std::optional<double> given_budget, Month current) {
  const std::vector<std::int64_t> all_ids = ids_of(loaded);
  if (auto problem = attack_order_problem(all_ids)) return std::unexpected(invalid_error(*problem));

  current = first_of_month(current);
  const std::string month = month_key(current);
  const Month horizon_end{current.year() + std::chrono::years{30}, std::chrono::January, std::chrono::day{1}};

  // Earlier plans and the cards' own schedules give way from this month on.
  if (auto r = bill_schedule::clear_prune_entries_from(db, month); !r) return std::unexpected(r.error());
  for (const auto& card : loaded) {
    if (auto r = bill_schedule::clear_from(db, card.bill_id, month); !r) return std::unexpected(r.error());
  }

  StrategyPlan plan;
  auto counted = count_minimums(db, loaded, current);
  if (!counted) return std::unexpected(counted.error());
  plan.cards = std::move(*counted);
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

  // The payment bill carries the card's share less what its other bills pay.
  PlanEntry attack{month, "Prune: attack payment", cards.front().bill_id,
                   round_cents_even(budget - (minimums - cards.front().min_payment) - cards.front().other_payments)};
  if (auto r = write_entry(db, plan, std::move(attack)); !r) return std::unexpected(r.error());
  // Computed payments would fall with the balances and leave part of the budget unpaid.
  for (const auto& card : cards) {
    for (const auto& [bill, amount] : card.held) {
      if (bill == cards.front().bill_id) continue;
      if (auto r = write_entry(db, plan, PlanEntry{month, "Prune: minimum payment held", bill, amount}); !r) {
        return std::unexpected(r.error());
      }
    }
  }

  std::vector<StrategyCard> remaining = cards;
  while (remaining.size() >= 2) {
    auto projected = project(db, current, horizon_end);
    if (!projected) return std::unexpected(projected.error());
    const auto paid_months = payoff_months(ids_of(remaining), projected->result);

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

    double others = remaining.front().other_payments;
    for (std::size_t i = 1; i < remaining.size(); ++i) others += remaining[i].min_payment;
    PlanEntry cascade{next_month_key(paid_months.at(done.acct_id)), fmt::format("Cascade: {} paid off", done.name),
                      remaining.front().bill_id, round_cents_even(budget - others)};
    if (auto r = write_entry(db, plan, std::move(cascade)); !r) return std::unexpected(r.error());
  }

  auto final_projection = project(db, current, horizon_end);
  if (!final_projection) return std::unexpected(final_projection.error());
  plan.payoff_months = payoff_months(all_ids, final_projection->result);
  plan.total_interest = total_interest(cards, *final_projection);
  return plan;
}

std::map<std::int64_t, std::string> payoff_months(std::span<const std::int64_t> ids, const ProjectionResult& result) {
  std::map<std::int64_t, std::string> out;
  std::set<std::int64_t> unpaid(ids.begin(), ids.end());
  for (const auto& [month, mp] : result.months) {
    if (unpaid.empty()) break;
    const std::string text = month_key(month);
    for (std::int64_t id : ids) {
      if (!unpaid.contains(id)) continue;
      auto it = mp.account_balances.find(id);
      // Owing less than half a cent is owing nothing, as the page shows it. NaN is not paid.
      if (it != mp.account_balances.end() && it->second > -0.005) {
        out.emplace(id, text);
        unpaid.erase(id);
      }
    }
  }
  return out;
}

std::optional<std::string> debt_free_month(const StrategyPlan& plan) {
  std::optional<std::string> latest;
  for (const auto& card : plan.cards) {
    auto it = plan.payoff_months.find(card.acct_id);
    if (it == plan.payoff_months.end()) return std::nullopt;
    if (!latest || it->second > *latest) latest = it->second;
  }
  return latest;
}

nlohmann::json plan_to_json(const StrategyPlan& plan) {
  nlohmann::json order = nlohmann::json::array();
  for (const auto& card : plan.cards) {
    auto payoff = plan.payoff_months.find(card.acct_id);
    order.push_back({{"acct_id", card.acct_id},
                     {"apr", number_or_null(card.rate)},
                     {"balance", number_or_null(card.balance)},
                     {"min_payment", number_or_null(card.min_payment)},
                     {"name", card.name},
                     {"payoff_month", payoff == plan.payoff_months.end() ? nlohmann::json(nullptr)
                                                                         : nlohmann::json(payoff->second)}});
  }
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& e : plan.schedule_entries) {
    entries.push_back({{"amount", number_or_null(e.amount)},
                       {"bill_id", e.bill_id},
                       {"effective_month", e.effective_month},
                       {"label", e.label}});
  }
  auto last = debt_free_month(plan);
  return {{"attack_order", std::move(order)},
          {"debt_free_month", last ? nlohmann::json(*last) : nlohmann::json(nullptr)},
          {"monthly_budget", number_or_null(plan.monthly_budget)},
          {"schedule_entries", std::move(entries)},
          {"total_interest", number_or_null(plan.total_interest)}};
}

WriteResult<void> save_plan(const sqlite::Connection& db, std::span<const std::int64_t> attack_order, double budget,
                            const std::string& applied_at, const std::optional<std::string>& debt_free) {
  const nlohmann::json order(std::vector<std::int64_t>(attack_order.begin(), attack_order.end()));
  return run(db,
             "INSERT OR REPLACE INTO strategy_config (id, attack_order, monthly_budget, applied_at, "
             "debt_free_month) VALUES (1, ?1, ?2, ?3, ?4)",
             {order.dump(), budget, applied_at, debt_free ? sqlite::Value(*debt_free) : sqlite::Value(nullptr)});
}

std::expected<std::optional<SavedPlan>, Error> read_saved_plan(const sqlite::Connection& db) {
  auto fail = [](const sqlite::Error& e) { return std::unexpected(database_error(e)); };
  auto exists = sqlite::has_table(db, "strategy_config");
  if (!exists) return fail(exists.error());
  if (!*exists) return std::nullopt;

  std::optional<SavedPlan> plan;
  auto ok = first_row(db, "SELECT attack_order, monthly_budget, applied_at, debt_free_month FROM strategy_config WHERE id = 1",
                      {}, [&](Cols& c) { plan = SavedPlan{c.text(0), c.opt_real(1), c.text(2), c.opt_text(3)}; });
  if (!ok) return fail(ok.error());
  return plan;
}

WriteResult<void> clear_plan(const sqlite::Connection& db, const std::string& month) {
  return in_transaction(db, [&]() -> WriteResult<void> {
    if (auto r = bill_schedule::clear_prune_entries_from(db, month); !r) return r;
    return run(db, "DELETE FROM strategy_config");
  });
}

}  // namespace tillora::strategy
