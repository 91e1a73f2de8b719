#include "prune/strategy.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <string_view>

#include <fmt/format.h>

#include "db-loader/readers.h"
#include "db-writer/bill_schedule.h"
#include "db-writer/payment_bill.h"
#include "rows/transaction.h"
#include "engine/calendar.h"
#include "engine/debt_payment.h"
#include "engine/vocabulary.h"
#include "rows/row_reader.h"
#include "schema/load_error.h"
#include "errors/sqlite_error.h"

namespace tillora::strategy {

namespace {


constexpr std::string_view kCardSql =
    "SELECT name, COALESCE(current_balance, 0.0), COALESCE(interest_rate, 0.0), COALESCE(cc_payment_type, 'full') "
    "FROM accounts WHERE id = ?1 AND type = 'credit_card' AND is_active = 1";

// The payment bill's state and amount; the bill itself is cc_logic's rule.
constexpr std::string_view kBillSql = "SELECT is_active, is_auto_generated, default_amount FROM bills WHERE id = ?1";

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

  // The plan goes into the card's payment bill, which must be running and the person's own.
  auto payment_bill = cc_logic::find_payment_bill(db, id);
  if (!payment_bill || !*payment_bill) return std::nullopt;
  const std::int64_t bill_id = **payment_bill;
  bool usable = false;
  double default_amount = 0.0;
  auto read_bill = first_row(db, kBillSql, {bill_id}, [&](Cols& c) {
    usable = c.flag(0) && !c.flag(1);
    default_amount = c.real(2);
  });
  if (!read_bill || !*read_bill || !usable) return std::nullopt;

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
    card.mode_minimum = card.min_payment;
  }
  return card;
}

// The live model on the planner's connection, read once the earlier plans
// are cleared; the planner adds its own entries to it as it writes them.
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

double paid_by(const MonthProjection& mp, Id bill) {
  auto it = mp.bills_applied.find(bill);
  return it == mp.bills_applied.end() ? 0.0 : it->second;
}

Month plus_months(Month m, int n) {
  return std::chrono::year_month_day{(std::chrono::year_month{m.year(), m.month()} + std::chrono::months{n}) /
                                     std::chrono::day{1}};
}

const std::vector<std::int64_t> kNoBills;

// How many times the plan may mend months and project itself again; a month
// still different after that is answered as one its bills' figures move.
constexpr int kMendingRounds = 3;

// The rows the plan did not write (the person's, a statement's, the system's
// terminators) on any bill from `month` on, as (bill, month text, for that
// month only), once the earlier plans are cleared. The plan never writes over
// one of these: its entry goes beside it (that month only) or not at all, so
// Clear, which removes only what the plan wrote, leaves them as they were.
using RowKeys = std::set<std::tuple<std::int64_t, std::string, bool>>;

WriteResult<RowKeys> foreign_rows(const sqlite::Connection& db, const std::string& month) {
  RowKeys keys;
  auto ok = each_row(db,
                     "SELECT item_id, effective_month, one_month FROM amount_changes WHERE item_type = 'bill' AND "
                     "sandbox_session_id IS NULL AND effective_month >= ?1 AND source <> 'prune'",
                     {month}, [&](Cols& c) { keys.emplace(c.integer(0), c.text(1), c.integer(2) != 0); });
  if (!ok) return std::unexpected(database_error(ok.error()));
  return keys;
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

  const std::vector<std::int64_t>& bills_into(std::int64_t acct) const {
    auto it = into_.find(acct);
    return it == into_.end() ? kNoBills : it->second;
  }

  // Each card's minimum: what its payment mode asks of it every month, as
  // things stand once earlier plans are cleared: its payment bill's regular
  // amount (the mode's figure, or the fixed payment with the person's changes
  // from a month on) and what its other monthly bills pay. An amount for one
  // month alone (the person's skipped or extra payment, a statement's) is
  // that month's own and no share of any other; a bill falling due this
  // month but not every month (quarterly, annual) pays no monthly minimum;
  // a payment already ticked off this month is still part of it.
  void count_minimums(std::vector<StrategyCard>& cards) {
    month0_ = first_month_without_ticks(current_);
    ProjectionInputs regular = inputs_;
    regular.completions.clear();
    std::set<Id> payment_bills;
    for (const StrategyCard& card : cards) payment_bills.insert(card.bill_id);
    std::set<Id> planned_into;
    for (const StrategyCard& card : cards) {
      for (Id bill : bills_into(card.acct_id)) planned_into.insert(bill);
    }
    std::erase_if(regular.bills, [&](Bill& b) {
      if (!planned_into.contains(b.id)) return false;
      if (auto it = regular.bill_changes.find(b.id); it != regular.bill_changes.end())
        std::erase_if(it->second, [&](const AmountChange& c) { return c.one_month && c.effective_month == current_; });
      if (!payment_bills.contains(b.id)) return b.frequency != frequency::monthly;
      // The payment bill's amount is the card's whether or not it falls due now.
      b.frequency = std::string(frequency::monthly);
      b.start_month = std::min(b.start_month, current_);
      return false;
    });
    ProjectionResult result = run_projection(regular, current_, current_, std::nullopt);
    const MonthProjection month0 = result.months.empty() ? MonthProjection{} : std::move(result.months.begin()->second);
    for (StrategyCard& card : cards) {
      double all = 0.0;
      for (Id bill : bills_into(card.acct_id)) all += paid_by(month0, bill);
      card.min_payment = round_cents_even(all);
    }
  }

  // Minimum mode works each bill's payment out from the balance, so it would
  // fall as the balance does and leave part of the budget unpaid. A bill of
  // such a card other than the payment bills (which carry the plan) is held
  // at what it pays now (when it does not follow the mode now: at the card's
  // minimum now) in every month it would follow the mode: from the current
  // month, and again wherever a row of the person's returns it to the mode's
  // figure (a terminator, a percentage), beside that row for its month and
  // from the next month on.
  void hold_computed_payments(const std::vector<StrategyCard>& cards) {
    std::set<std::int64_t> payment_bills;
    for (const auto& card : cards) payment_bills.insert(card.bill_id);
    for (const auto& card : cards) {
      if (!card.payment_computed) continue;
      for (Id bill_id : bills_into(card.acct_id)) {
        const Bill* b = bill(bill_id);
        if (b == nullptr || payment_bills.contains(bill_id)) continue;
        const double amount = follows_mode(*b, current_) && month0_.bills_applied.contains(bill_id)
                                  ? round_cents_even(paid_by(month0_, bill_id))
                                  : card.mode_minimum;
        for (int k = 0; k < months_; ++k) {
          const Month month = plus_months(current_, k);
          if (b->end_month && *b->end_month < month) break;
          if (!follows_mode(*b, month)) continue;
          const std::string key = month_key(month);
          const bool beside = foreign_.contains({bill_id, key, false});
          if (beside && foreign_.contains({bill_id, key, true})) continue;
          add(PlanEntry{key, "Prune: minimum payment held", bill_id, amount, beside});
        }
      }
    }
  }

  // What the planned cards' other bills pay, and their payment bills would pay
  // on their own, each month of the horizon, projected with every planned card
  // owing more than it could ever be paid. What a bill charges depends on the
  // bill alone (its schedule, calendar and ticks, which are set aside), so
  // the household's other items stay out of this projection.
  void measure_charges(const std::vector<StrategyCard>& cards) {
    std::set<Id> into_cards;
    for (const auto& card : cards) {
      for (Id bill : bills_into(card.acct_id)) into_cards.insert(bill);
    }
    ProjectionInputs model = inputs_;
    std::erase_if(model.bills, [&](const Bill& b) { return !into_cards.contains(b.id); });
    model.income_streams.clear();
    model.one_time_income.clear();
    model.one_time_expenses.clear();
    model.one_time_transfers.clear();
    model.completions.clear();
    for (const auto& card : cards) model.accounts.at(card.acct_id).current_balance = 1e15;
    const ProjectionResult charges = run_projection(model, current_, horizon_end_, std::nullopt);

    for (const auto& card : cards) {
      auto& others = others_[card.acct_id];
      auto& own = own_[card.bill_id];
      others.assign(months_, 0.0);
      own.assign(months_, std::nullopt);
      for (const auto& [month, mp] : charges.months) {
        const int k = months_between(current_, month);
        for (Id bill : bills_into(card.acct_id)) {
          if (bill != card.bill_id) others[k] += paid_by(mp, bill);
        }
        if (mp.bills_applied.contains(card.bill_id)) own[k] = paid_by(mp, card.bill_id);
      }
    }
  }

  // From `from` on, the card's share is `share` and its payment bill pays the
  // share less what its other bills pay in each month (nothing when they pay
  // the share or more). An entry is written where the bill would pay
  // anything else, and at `from` itself when `marked` (the attack card's and
  // each cascade's first entry, so the plan shows where the money moves). A
  // month the bill does not run (not due, ended or stopped) gets nothing.
  void pay_share(const StrategyCard& card, Month from, double share, const std::string& label, bool marked) {
    drop_from(card.bill_id, from);
    const int first = std::max(0, months_between(current_, from));
    auto& shares = share_[card.acct_id];
    shares.resize(months_);
    for (int k = first; k < months_; ++k) shares[k] = Share{share, label};
    const Bill* payment = bill(card.bill_id);
    if (payment == nullptr) return;
    const auto& others = others_.at(card.acct_id);
    const auto& runs = own_.at(card.bill_id);
    for (int k = first; k < months_; ++k) {
      if (!runs[k]) continue;
      const Month month = plus_months(current_, k);
      const double amount = round_cents_even(std::max(0.0, share - others[k]));
      const BillAmount now = bill_amount_for_month(*payment, month, inputs_.monthly_overrides, inputs_.bill_changes);
      const bool computed = now.status == BillAmountStatus::Normal && card.payment_computed;
      const bool unchanged = !computed && now.status != BillAmountStatus::Stopped &&
                             std::llround(now.amount * 100.0) == std::llround(amount * 100.0);
      if (unchanged && !(marked && k == first)) continue;
      const std::string key = month_key(month);
      const bool beside = foreign_.contains({card.bill_id, key, false});
      if (beside && foreign_.contains({card.bill_id, key, true})) continue;
      add(PlanEntry{key, entry_label(label, amount), card.bill_id, amount, beside});
    }
  }

  // The plan as projected against each card's share, month by month until
  // the card is paid off. A month its payment bill could pay otherwise gets
  // an entry for that month alone (when `may_correct`; the plan must then be
  // projected again); every other month that differs is kept with why the
  // payment bill cannot carry the share there. Answers whether an entry was
  // written.
  bool settle(const std::vector<StrategyCard>& cards, const ProjectionResult& result,
              const std::map<std::int64_t, std::string>& payoffs, bool may_correct) {
    gaps_.clear();
    bool corrected = false;
    for (const auto& card : cards) {
      auto shares = share_.find(card.acct_id);
      const Bill* payment = bill(card.bill_id);
      if (shares == share_.end() || payment == nullptr) continue;
      int end = months_;
      if (auto it = payoffs.find(card.acct_id); it != payoffs.end()) end = months_between(current_, month_of(it->second));
      for (const auto& [month, mp] : result.months) {
        const int k = months_between(current_, month);
        if (k < 0) continue;
        if (k >= end) break;
        const std::optional<Share>& share = shares->second[k];
        if (!share) continue;
        double paid = 0.0;
        for (Id b : bills_into(card.acct_id)) paid += paid_by(mp, b);
        if (std::fabs(paid - share->amount) < 0.005) continue;
        std::optional<GapReason> reason = why_not_paid(*payment, month, mp);
        const double own = paid_by(mp, card.bill_id);
        const double wanted = round_cents_even(std::max(0.0, own + share->amount - paid));
        if (!reason && own < 0.005 && wanted < 0.005) reason = GapReason::others_pay_more;
        if (!reason && !may_correct) reason = GapReason::unsettled;
        if (reason) {
          gaps_[card.acct_id][*reason].push_back(month_key(month));
          continue;
        }
        add(PlanEntry{month_key(month), entry_label(share->label, wanted), card.bill_id, wanted, true});
        corrected = true;
      }
    }
    return corrected;
  }

  // The months each card is not paid its share, by card in attack order and
  // then by reason.
  std::vector<PlanGap> gaps(const std::vector<StrategyCard>& cards) const {
    std::vector<PlanGap> out;
    for (const auto& card : cards) {
      auto it = gaps_.find(card.acct_id);
      if (it == gaps_.end()) continue;
      for (const auto& [reason, months] : it->second) out.push_back(PlanGap{card.acct_id, reason, months});
    }
    return out;
  }

  // A card's entries after the month it is paid off change nothing it is paid.
  void trim_after(const StrategyCard& card, const std::string& payoff) {
    const Month after = next_month(month_of(payoff));
    drop_from(card.bill_id, after);
  }

  ProjectionResult project(Month end) const { return run_projection(inputs_, current_, end, std::nullopt); }

  // The entries in month order, each month's in the order they were made.
  std::vector<PlanEntry> entries() const {
    std::vector<PlanEntry> out;
    for (const auto& [bill, list] : entries_) out.insert(out.end(), list.begin(), list.end());
    std::stable_sort(out.begin(), out.end(), [&](const PlanEntry& a, const PlanEntry& b) {
      if (a.effective_month != b.effective_month) return a.effective_month < b.effective_month;
      return sequence_.at(key(a)) < sequence_.at(key(b));
    });
    return out;
  }

  WriteResult<void> store(const sqlite::Connection& db) const {
    for (const PlanEntry& e : entries()) {
      // Never reached: every entry was placed beside the rows the plan did not write.
      if (foreign_.contains(key(e))) return std::unexpected(invalid_error("the plan would write over a row of yours"));
      auto done = bill_schedule::upsert_entry(db, e.bill_id, e.effective_month, e.amount, e.label,
                                              bill_schedule::ScheduleSource::Prune, e.one_month);
      if (!done) return done;
    }
    return {};
  }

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
  static std::string entry_label(const std::string& label, double amount) {
    return amount < 0.005 ? std::string("Prune: other bills pay the share") : label;
  }

  // Why the payment bill cannot pay the card's share in the month, or none
  // when an entry for that month alone can make it.
  std::optional<GapReason> why_not_paid(const Bill& payment, Month month, const MonthProjection& mp) const {
    // A ticked month's amount is what its tick kept, never the person's own change.
    const bool ticked = inputs_.completions.contains(EventCompletion{std::string(event_type::bill), payment.id, month});
    if (ticked && foreign_.contains({payment.id, month_key(month), true})) return GapReason::already_paid;
    if (foreign_.contains({payment.id, month_key(month), true})) return GapReason::set_by_you;
    // Spending recorded this month comes off whatever amount the month has, so no entry makes it pay the share.
    if (payment.is_envelope && month == current_ && inputs_.spending_totals.contains(payment.id))
      return GapReason::envelope_spent;
    if (mp.bills_applied.contains(payment.id)) return std::nullopt;
    if (payment.start_month > month) return GapReason::not_started;
    if (payment.end_month && *payment.end_month < month) return GapReason::ended;
    if (bill_amount_for_month(payment, month, inputs_.monthly_overrides, inputs_.bill_changes).status ==
        BillAmountStatus::Stopped)
      return GapReason::ended;
    if (!bill_occurs_in_month(payment, month)) return GapReason::not_due;
    if (ticked) return GapReason::already_paid;
    if (payment.is_envelope && month == current_) return GapReason::envelope_spent;
    return std::nullopt;
  }

  MonthProjection first_month_without_ticks(Month month) {
    auto ticks = std::exchange(inputs_.completions, {});
    ProjectionResult result = run_projection(inputs_, month, month, std::nullopt);
    inputs_.completions = std::move(ticks);
    return result.months.empty() ? MonthProjection{} : std::move(result.months.begin()->second);
  }

  const Bill* bill(Id id) const {
    for (const Bill& b : inputs_.bills) {
      if (b.id == id) return &b;
    }
    return nullptr;
  }

  // Whether the bill's amount in the month is the card's payment mode's, not a set one.
  bool follows_mode(const Bill& b, Month month) const {
    return bill_amount_for_month(b, month, inputs_.monthly_overrides, inputs_.bill_changes).status ==
           BillAmountStatus::Normal;
  }

  // As the schedule writes it: an entry for a bill, month and kind (base or
  // that month only) replaces the plan's own there, and the bill's entries
  // stay in month order. Never one the plan did not write.
  void add(PlanEntry entry) {
    if (foreign_.contains(key(entry))) return;
    const Month month = month_of(entry.effective_month);
    auto& changes = inputs_.bill_changes[entry.bill_id];
    const AmountChange change{month, AmountChangeKind::set, entry.amount, entry.one_month};
    auto same = std::ranges::find_if(changes, [&](const AmountChange& c) {
      return c.one_month == entry.one_month && c.effective_month == month;
    });
    if (same != changes.end()) {
      *same = change;
    } else {
      auto at = std::ranges::upper_bound(changes, month, {}, &AmountChange::effective_month);
      changes.insert(at, change);
    }
    auto& list = entries_[entry.bill_id];
    std::erase_if(list, [&](const PlanEntry& e) { return key(e) == key(entry); });
    sequence_.insert_or_assign(key(entry), next_sequence_++);
    list.push_back(std::move(entry));
  }

  // The plan's entries for the bill from `month` on go; the rows it did not write stay.
  void drop_from(std::int64_t bill, Month month) {
    auto it = entries_.find(bill);
    if (it == entries_.end()) return;
    const std::string from = month_key(month);
    std::set<std::pair<Month, bool>> dropped;
    std::erase_if(it->second, [&](const PlanEntry& e) {
      if (e.effective_month < from) return false;
      dropped.emplace(month_of(e.effective_month), e.one_month);
      sequence_.erase(key(e));
      return true;
    });
    std::erase_if(inputs_.bill_changes[bill], [&](const AmountChange& c) {
      return dropped.contains({c.effective_month, c.one_month});
    });
  }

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
    double owed = std::fabs(card.balance);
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

}  // namespace

std::string_view gap_reason_code(GapReason reason) {
  switch (reason) {
    case GapReason::not_due: return "not_due";
    case GapReason::not_started: return "not_started";
    case GapReason::ended: return "ended";
    case GapReason::set_by_you: return "set_by_you";
    case GapReason::already_paid: return "already_paid";
    case GapReason::envelope_spent: return "envelope_spent";
    case GapReason::others_pay_more: return "others_pay_more";
    case GapReason::unsettled: return "unsettled";
  }
  return "unsettled";
}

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

  // Earlier plans give way from this month on; the person's rows stay.
  if (auto r = bill_schedule::clear_prune_entries_from(db, month); !r) return std::unexpected(r.error());
  auto foreign = foreign_rows(db, month);
  if (!foreign) return std::unexpected(foreign.error());

  // The household is read once; the plan's entries join it as they are made.
  const std::set<std::int64_t> card_ids(all_ids.begin(), all_ids.end());
  auto loaded_model = load_model(db, current);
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
  book.pay_share(cards.front(), current, budget - (minimums - cards.front().min_payment), "Prune: attack payment", true);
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
    book.pay_share(remaining.front(), next_month(PlanBook::month_of(paid_months.at(done.acct_id))),
                   budget - others, fmt::format("Cascade: {} paid off", done.name), true);
  }

  ProjectionResult final_projection = book.project(projection_end(true));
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
  plan.total_interest = total_interest(cards, book, final_projection);
  plan.schedule_entries = book.entries();
  plan.gaps = book.gaps(cards);
  if (auto r = book.store(db); !r) return std::unexpected(r.error());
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
                       {"label", e.label},
                       {"one_month", e.one_month}});
  }
  nlohmann::json gaps = nlohmann::json::array();
  for (const auto& g : plan.gaps) {
    std::string name;
    for (const auto& card : plan.cards) {
      if (card.acct_id == g.acct_id) name = card.name;
    }
    gaps.push_back({{"acct_id", g.acct_id}, {"months", g.months}, {"name", name}, {"reason", gap_reason_code(g.reason)}});
  }
  auto last = debt_free_month(plan);
  return {{"attack_order", std::move(order)},
          {"off_budget", std::move(gaps)},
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
