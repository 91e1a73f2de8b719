#include "engine/projection.h"

#include "engine/calendar.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

namespace tillora {

namespace {

// min(a, b) that gives `a` on a tie and when the comparison is undecided (a
// NaN operand), so a NaN amount or balance flows through unchanged.
double min_favouring_first(double a, double b) { return b < a ? b : a; }

bool has_type(const Account& a, std::string_view type) { return a.type == type; }

// How an account's balance moves besides what is paid in or out:
// Growth (savings, investment) earns its rate each month; Card and Line (credit
// card, line of credit) charge interest on what is owed and take payments only
// up to it; NoInterest (checking, other) takes every amount as it comes.
enum class Kind { Growth, Card, Line, NoInterest };

Kind kind_of(const Account& a) {
  if (has_type(a, account_type::savings) || has_type(a, account_type::investment)) return Kind::Growth;
  if (has_type(a, account_type::credit_card)) return Kind::Card;
  if (has_type(a, account_type::line_of_credit)) return Kind::Line;
  return Kind::NoInterest;
}

// The working state of one projection call.
//
// Everything about an item that does not change from month to month (which
// balance it moves, its pay-to account and payment mode, its amount-change
// list) is resolved once in the constructor; its amount changes are folded
// as the months pass, not read again from the first one every month.
// Balances live in one IdAmounts that never grows after the constructor, so
// the plans hold pointers into it.
// A month's applied amounts gather in reused buffers and are copied out once
// at its end, one block per list.
class Projector {
 public:
  Projector(const ProjectionInputs& in, const ListedBills& listed) : in_(in), listed_(listed) {
    balances_.reserve(in.accounts.size());
    for (const auto& [id, account] : in.accounts)
      balances_.insert_or_assign(id, account.is_debt() ? debt_opening_balance(account.current_balance)
                                                       : account.current_balance);
    fallback_ = fallback_account(in);
    for (const OneTimeIncome& item : in.one_time_income) income_by_month_[item.planned_month].push_back(&item);
    for (const OneTimeExpense& item : in.one_time_expenses) expenses_by_month_[item.planned_month].push_back(&item);
    for (const OneTimeTransfer& item : in.one_time_transfers) transfers_by_month_[item.planned_month].push_back(&item);
    for (const EventCompletion& done : in.completions) months_with_completions_.insert(done.month);
    // A figure whose tick stands is never read (the ticked bill charges
    // nothing); only a run that leaves ticks out counts one.
    for (const auto& [key, paid] : in.tick_figures)
      if (!in.completions.contains(EventCompletion{event_type::bill, key.first, key.second}))
        figures_of_ticks_left_out_.emplace_hint(figures_of_ticks_left_out_.end(), key, paid);

    for (const IncomeStream& s : in.income_streams)
      streams_.push_back({&s, stream_change_cursor(s, amount_changes_of(in.income_changes, s.id)),
                          balance_of(account_for(s.deposit_account_id))});

    std::map<Id, std::vector<Id>> bills_paying_into;
    bills_.reserve(in.bills.size());
    for (const Bill& bill : in.bills) {
      BillPlan plan{.bill = &bill,
                    .changes = bill_change_cursor(bill, amount_changes_of(in.bill_changes, bill.id)),
                    .overrides = monthly_overrides_of(in.monthly_overrides, bill.id),
                    .due = bill_due(bill)};
      // A card never pays a bill itself: the fallback account pays instead.
      std::optional<Id> source = account_for(bill.pay_from_account_id);
      if (source) {
        const Account* a = account(*source);
        if (a != nullptr && has_type(*a, account_type::credit_card)) source = fallback_;
      }
      plan.from = balance_of(source);
      if (account_ref_set(bill.pay_to_account_id)) {
        bills_paying_into[*bill.pay_to_account_id].push_back(bill.id);
        plan.to_balance = balance_of(bill.pay_to_account_id);
        if (plan.to_balance != nullptr) {
          plan.to = account(*bill.pay_to_account_id);
          plan.mode = payment_mode_of_account(*plan.to);
          plan.to_kind = kind_of(*plan.to);
        }
      }
      bills_.push_back(plan);
    }

    accounts_.reserve(balances_.size());
    income_applied_.reserve(in.income_streams.size());
    bills_applied_.reserve(in.bills.size());
    for (auto& [id, balance] : balances_) {
      const Account& a = in.accounts.at(id);
      AccountPlan plan{id, &balance, &a, kind_of(a), {}};
      if (auto it = bills_paying_into.find(id); it != bills_paying_into.end()) plan.bills_paying_into = it->second;
      accounts_.push_back(std::move(plan));
    }
  }

  // The month's applied bills the result keeps, taken while they are at
  // hand: both lists are in ascending id, so one pass finds the kept ones.
  IdAmounts listed_bills_applied() const {
    if (!listed_.only) return bills_applied_;
    IdAmounts kept;
    auto next = listed_.only->begin();
    for (const auto& [id, amount] : bills_applied_) {
      while (next != listed_.only->end() && *next < id) ++next;
      if (next == listed_.only->end()) break;
      if (*next == id) kept.insert_or_assign(id, amount);
    }
    return kept;
  }

  MonthProjection run_month(const Month& month, bool first_month) {
    MonthProjection out;
    out.month = month;
    income_ = 0.0;
    expenses_ = 0.0;
    income_applied_.clear();
    bills_applied_.clear();
    interest_charged_.clear();
    // Most months of a long horizon have nothing ticked off: skip the key lookups there.
    any_completions_ = months_with_completions_.contains(month);
    choose_scenario(month, out);
    apply_streams(month);
    apply_one_time_income(month, out);
    apply_bills(month, first_month);
    apply_one_time_expenses(month, out);
    apply_transfers(month, out);
    apply_month_end();

    out.account_balances = balances_;
    out.income_applied = income_applied_;
    out.bills_applied = listed_bills_applied();
    out.interest_charged = interest_charged_;
    out.total_income = round_cents(income_);
    out.total_expenses = round_cents(expenses_);
    double net = 0.0;
    for (const auto& [id, balance] : balances_) net += balance;
    out.net_worth = round_cents(net);
    return out;
  }

 private:
  struct StreamPlan {
    const IncomeStream* stream;
    AmountChangeCursor changes;  // asked month by month, in order
    double* deposit;  // null when the stream's account is none or not present
  };

  struct BillPlan {
    const Bill* bill = nullptr;
    AmountChangeCursor changes;  // asked month by month, in order
    const std::map<std::uint32_t, double>* overrides = nullptr;
    double* from = nullptr;            // the paying balance; null when none is present
    const Account* to = nullptr;       // the pay-to account when set and present
    double* to_balance = nullptr;      // its balance
    std::optional<PaymentMode> mode{};  // its payment mode
    Kind to_kind = Kind::NoInterest;   // its kind
    BillDue due;
  };

  struct AccountPlan {
    Id id;
    double* balance;
    const Account* account;
    Kind kind;
    std::vector<Id> bills_paying_into;  // bills whose pay-to account this is
  };


  // An item's own account when its reference is set, else the fallback.
  std::optional<Id> account_for(const std::optional<Id>& ref) const {
    return account_ref_set(ref) ? ref : fallback_;
  }

  double* balance_of(const std::optional<Id>& id) {
    if (!id) return nullptr;
    auto it = balances_.find(*id);
    return it == balances_.end() ? nullptr : &it->second;
  }

  const Account* account(Id id) const {
    auto it = in_.accounts.find(id);
    return it == in_.accounts.end() ? nullptr : &it->second;
  }

  bool completed(const char* type, Id id, const Month& month) const {
    return any_completions_ && in_.completions.contains(EventCompletion{type, id, month});
  }

  void choose_scenario(const Month& month, MonthProjection& out) {
    Id active = in_.baseline_scenario_id;
    const auto& switches = in_.scenario_switches;
    if (!switches.empty() && !(switches.front().switch_month > month)) {
      std::size_t i = 0;
      while (i + 1 < switches.size() && !(switches[i + 1].switch_month > month)) ++i;
      active = switches[i].to_scenario_id;
    }
    active_scenario_ = active;
    out.active_scenario_id = active;
    auto it = in_.scenarios.find(active);
    if (it != in_.scenarios.end()) out.active_scenario_name = it->second.name;
  }

  void apply_streams(const Month& month) {
    for (StreamPlan& plan : streams_) {
      const IncomeStream& s = *plan.stream;
      if (s.scenario_id != active_scenario_) continue;
      if (s.start_month > month || (s.end_month && *s.end_month < month)) continue;

      double amount = 0.0;
      if (const int n = paychecks_in_month(s.frequency, month); n > 0) {
        std::optional<double> per = stream_amount_resolved(s, month, plan.changes.at(month));
        if (!per) continue;
        int done = 0;
        for (int k = 1; k <= n; ++k)
          if (completed(event_type::paycheck, paycheck_event_id(s.id, k), month)) ++done;
        amount = round_cents(*per * double(n - done));
        if (amount == 0.0) continue;
      } else {
        if (completed(event_type::income, s.id, month) || !stream_occurs_in_month(s, month)) continue;
        std::optional<double> a = stream_amount_resolved(s, month, plan.changes.at(month));
        if (!a) continue;
        amount = *a;
      }

      if (plan.deposit == nullptr) continue;
      *plan.deposit += amount;
      income_applied_.insert_or_assign(s.id, amount);
      income_ += amount;
    }
  }

  void apply_one_time_income(const Month& month, MonthProjection& out) {
    auto it = income_by_month_.find(month);
    if (it == income_by_month_.end()) return;
    for (const OneTimeIncome* item : it->second) {
      if (completed(event_type::one_time_income, item->id, month)) continue;
      if (double* to = balance_of(account_for(item->deposit_account_id))) *to += item->amount;
      out.one_time_income.push_back(*item);
      income_ += item->amount;
    }
  }

  // The bill's amount recomputed from the pay-to account's owed balance, by
  // that account's payment mode.
  static double payment_amount(PaymentMode mode, const Account& to, double balance) {
    return mode_payment_on(mode, to.interest_rate, owed_of(balance));
  }

  void apply_bills(const Month& month, bool first_month) {
    for (BillPlan& plan : bills_) {
      const std::optional<double> amount = bill_charge(plan, month, first_month);
      if (!amount) continue;
      charge(plan, *amount);
      if (plan.to_balance != nullptr) pay_into(plan, *amount);
    }
  }

  // What the bill charges this month, or nothing when it does not run, is not
  // due, is ticked off, is stopped, or is an envelope already spent.
  std::optional<double> bill_charge(BillPlan& plan, const Month& month, bool first_month) {
    const Bill& bill = *plan.bill;
    if (bill.start_month > month || (bill.end_month && *bill.end_month < month)) return std::nullopt;
    if (!bill_due_in_month(plan.due, bill.start_month, month) || completed(event_type::bill, bill.id, month))
      return std::nullopt;
    // A run that leaves the ticks out counts a ticked payment as what it paid.
    if (!figures_of_ticks_left_out_.empty())
      if (auto kept = figures_of_ticks_left_out_.find({bill.id, month}); kept != figures_of_ticks_left_out_.end())
        return kept->second;
    const BillAmount resolved = bill_amount_resolved(bill, month, plan.overrides, plan.changes.at(month));
    if (resolved.status == BillAmountStatus::Stopped) return std::nullopt;
    double amount = resolved.amount;

    // Spending recorded in the start month comes off an envelope's budget there only.
    if (bill.is_envelope && first_month) {
      auto spent = in_.spending_totals.find(bill.id);
      double left = amount - (spent == in_.spending_totals.end() ? 0.0 : spent->second);
      amount = round_cents(left > 0.0 ? left : 0.0);
      if (amount == 0.0) return std::nullopt;
    }

    // A set amount for the month stands; otherwise the pay-to account's mode decides.
    if (plan.mode && resolved.status != BillAmountStatus::Set)
      amount = payment_amount(*plan.mode, *plan.to, *plan.to_balance);
    return amount;
  }

  // Takes the amount from the paying balance and books it as the bill's payment.
  void charge(const BillPlan& plan, double amount) {
    if (plan.from == nullptr) return;
    *plan.from -= amount;
    bills_applied_.insert_or_assign(plan.bill->id, amount);
    expenses_ += amount;
  }

  // Credits the pay-to account. A card or line of credit takes at most what it
  // owes (a card also one month's interest) and nothing when it owes nothing;
  // what it does not take goes back to the paying balance.
  void pay_into(const BillPlan& plan, double amount) {
    double& balance = *plan.to_balance;
    if (plan.to_kind != Kind::Card && plan.to_kind != Kind::Line) {
      balance += amount;
      return;
    }
    if (balance >= 0.0) {
      undo_charge(plan, amount);
      return;
    }
    const double paid = min_favouring_first(amount, payment_cap(plan, balance));
    if (amount > paid) give_back(plan, amount - paid, paid);
    balance = min_favouring_first(balance + paid, 0.0);
  }

  // What a debt account can take this month: what it owes, and for a card one
  // month's interest on it as well.
  static double payment_cap(const BillPlan& plan, double balance) {
    const double owed = owed_of(balance);
    if (plan.to_kind != Kind::Card) return owed;
    return owed_with_interest(plan.to->interest_rate, owed);
  }

  // Nothing was owed: the whole charge goes back and the bill paid nothing.
  void undo_charge(const BillPlan& plan, double amount) {
    if (plan.from == nullptr) return;
    *plan.from += amount;
    bills_applied_.erase(plan.bill->id);
    expenses_ -= amount;
  }

  // Part of the charge was not taken: it goes back, and the bill paid `paid`.
  void give_back(const BillPlan& plan, double excess, double paid) {
    if (plan.from == nullptr) return;
    *plan.from += excess;
    bills_applied_[plan.bill->id] = paid;
    expenses_ -= excess;
  }

  void apply_one_time_expenses(const Month& month, MonthProjection& out) {
    auto it = expenses_by_month_.find(month);
    if (it == expenses_by_month_.end()) return;
    for (const OneTimeExpense* item : it->second) {
      if (completed(event_type::one_time_expense, item->id, month)) continue;
      if (double* from = balance_of(account_for(item->pay_from_account_id))) *from -= item->amount;
      out.one_time_expenses.push_back(*item);
      expenses_ += item->amount;
    }
  }

  void apply_transfers(const Month& month, MonthProjection& out) {
    auto it = transfers_by_month_.find(month);
    if (it == transfers_by_month_.end()) return;
    for (const OneTimeTransfer* item : it->second) {
      if (completed(event_type::one_time_transfer, item->id, month)) continue;
      const double amount = item->amount;
      double* from = balance_of(account_for(item->from_account_id));
      if (from != nullptr) *from -= amount;

      // The destination never falls back to the default account.
      double* to = account_ref_set(item->to_account_id) ? balance_of(item->to_account_id) : nullptr;
      if (to != nullptr) {
        const Account& dest = *account(*item->to_account_id);
        if (dest.is_debt()) {
          // A debt account takes at most what it owes; the rest goes back.
          // One that owes nothing takes nothing and keeps its balance, credit included.
          double& b = *to;
          double pay = 0.0;
          if (b < 0.0) {
            pay = min_favouring_first(amount, std::fabs(b));
            b = min_favouring_first(b + pay, 0.0);
          }
          if (amount > pay && from != nullptr) *from += amount - pay;
        } else {
          *to += amount;
        }
      }
      out.one_time_transfers.push_back(*item);
    }
  }

  // The largest amount any bill paid into the account this month, never below 0.
  double largest_payment_into(const AccountPlan& plan) const {
    double paid = 0.0;
    for (Id bill_id : plan.bills_paying_into) {
      auto applied = bills_applied_.find(bill_id);
      if (applied != bills_applied_.end() && applied->second > paid) paid = applied->second;
    }
    return paid;
  }

  void apply_month_end() {
    for (const AccountPlan& plan : accounts_) {
      const Account& a = *plan.account;
      double& balance = *plan.balance;
      if (plan.kind == Kind::Growth) {
        if (a.interest_rate && *a.interest_rate > 0.0) balance = round_cents((*a.interest_rate / 12.0 + 1.0) * balance);
        continue;
      }
      if (plan.kind != Kind::Card && plan.kind != Kind::Line) continue;
      if (!(balance < 0.0)) continue;
      double rate = a.interest_rate.value_or(0.0);
      if (plan.kind == Kind::Card && a.cc_payment_type == cc_payment_type::full) rate = 0.0;
      if (plan.kind == Kind::Line && !(rate > 0.0)) continue;
      // Interest accrues on the balance before this month's payment, then the
      // payment counts in full.
      const double paid = largest_payment_into(plan);
      const double before = balance;
      balance = round_cents(min_favouring_first((rate / 12.0 + 1.0) * (balance - paid) + paid, 0.0));
      interest_charged_.insert_or_assign(plan.id, balance - before);
    }
  }

  const ProjectionInputs& in_;
  const ListedBills& listed_;
  IdAmounts balances_;
  IdAmounts income_applied_;  // this month's, copied out at its end
  IdAmounts bills_applied_;
  IdAmounts interest_charged_;
  std::optional<Id> fallback_;
  TickFigures figures_of_ticks_left_out_;
  std::vector<StreamPlan> streams_;
  std::vector<BillPlan> bills_;
  std::vector<AccountPlan> accounts_;
  std::map<Month, std::vector<const OneTimeIncome*>> income_by_month_;
  std::map<Month, std::vector<const OneTimeExpense*>> expenses_by_month_;
  std::map<Month, std::vector<const OneTimeTransfer*>> transfers_by_month_;
  std::set<Month> months_with_completions_;
  bool any_completions_ = false;
  Id active_scenario_ = 0;
  double income_ = 0.0;
  double expenses_ = 0.0;
};

}  // namespace

std::vector<Id> fallback_order(const ProjectionInputs& inputs) {
  std::vector<Id> order;
  order.reserve(inputs.accounts.size());
  const std::optional<Id> chosen =
      inputs.default_account_id && inputs.accounts.contains(*inputs.default_account_id) ? inputs.default_account_id
                                                                                       : std::nullopt;
  if (chosen) order.push_back(*chosen);
  for (const auto& [id, account] : inputs.accounts)
    if (id != chosen && has_type(account, account_type::checking)) order.push_back(id);
  for (const auto& [id, account] : inputs.accounts)
    if (id != chosen && !has_type(account, account_type::checking)) order.push_back(id);
  return order;
}

std::optional<Id> fallback_account(const ProjectionInputs& inputs) {
  const std::vector<Id> order = fallback_order(inputs);
  if (order.empty()) return std::nullopt;
  return order.front();
}

std::optional<PaymentMode> payment_mode_of_account(const Account& account) {
  return payment_mode_of(account.type, account.cc_payment_type, account.loc_payment_type);
}

ProjectionResult run_projection(const ProjectionInputs& inputs, const Date& start, const Date& end,
                                std::optional<Id> sandbox_id, const ListedBills& listed) {
  ProjectionResult result;
  result.start_month = first_of_month(start);
  result.end_month = first_of_month(end);
  result.sandbox_id = sandbox_id;
  for (const auto& [id, account] : inputs.accounts)
    result.accounts.emplace_hint(result.accounts.end(), id, account.name);
  result.fallback_accounts = fallback_order(inputs);
  for (const auto& [id, scenario] : inputs.scenarios)
    result.scenarios.emplace_hint(result.scenarios.end(), id, scenario.name);

  Projector projector(inputs, listed);
  for (Month month = result.start_month; !(month > result.end_month);) {
    result.months.emplace_hint(result.months.end(), month, projector.run_month(month, month == result.start_month));
    const Month following = next_month(month);
    if (!(following > month)) break;  // the calendar's last representable month
    month = following;
  }
  return result;
}

}  // namespace tillora
