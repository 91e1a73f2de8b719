#include "engine/this_month.h"

#include "engine/calendar.h"

#include <algorithm>

namespace tillora {

namespace {

std::optional<Id> completion_of(const ThisMonthInputs& in, const char* event_type, Id event_id, const Month& month) {
  auto it = in.completion_ids.find(EventCompletion{event_type, event_id, month});
  if (it == in.completion_ids.end()) return std::nullopt;
  return it->second;
}


struct BillContext {
  const ThisMonthInputs& in;
  const Month& month;
  const Month& current_month;
  const MonthProjection* projection;  // null unless the projection is used

  // The projected month-end balance of an account, when the projection is used and has it.
  std::optional<double> projected_balance(Id account_id) const {
    if (!projection) return std::nullopt;
    auto it = projection->account_balances.find(account_id);
    if (it == projection->account_balances.end()) return std::nullopt;
    return it->second;
  }
};

// The amount to pay before envelope budgets; a ticked bill's own amount. `p`
// is the pay-to account or null.
double bill_amount_due(const BillContext& cx, const Bill& bill, double a, BillAmountStatus status, const Account* p,
                       const std::optional<PaymentMode>& mode, bool completed) {
  if (completed) return a;
  if (cx.projection) {
    auto it = cx.projection->bills_applied.find(bill.id);
    return it == cx.projection->bills_applied.end() ? 0.0 : it->second;
  }
  if (!p) return a;
  // Where no projection applies the stored balance tells what is owed, read
  // as the projection opens it.
  if (mode) return status == BillAmountStatus::Set ? a : mode_payment_on(*mode, p->interest_rate, stored_owed(p->current_balance));
  // Into any other account than a card or credit line owing something the
  // bill pays its own amount.
  if (!p->is_debt() || !(stored_owed(p->current_balance) > 0)) return a;
  const double cap = owed_with_interest(p->interest_rate, stored_owed(p->current_balance));
  return cap > 0 && cap < a ? cap : a;
}

// The month's one rule for which payments into a debt are not listed, read
// by the page as it is answered: a card (one paid in full apart, which both
// lists keep) or a credit line that the projection leaves without debt at
// month end takes nothing from a bill due 0, so there is nothing to tick off.
// The payment that clears the debt is due more than 0 in its own payoff
// month and stays; so does a ticked payment, whatever its figure, so that it
// can always be unticked (and one whose figure was not kept says which
// balances to update).
bool left_out_without_debt(const BillContext& cx, Id account_id, const Account& p, const std::optional<PaymentMode>& mode,
                           double due, bool ticked) {
  if (!p.is_debt() || mode == PaymentMode::Full || due != 0.0 || ticked) return false;
  auto balance = cx.projected_balance(account_id);
  return balance && *balance >= 0;
}

std::optional<ThisMonthBill> month_bill(const BillContext& cx, const Bill& bill) {
  const Month& month = cx.month;
  if (!(bill.start_month <= month) || (bill.end_month && *bill.end_month < month)) return std::nullopt;
  if (!bill_occurs_in_month(bill, month)) return std::nullopt;
  const BillAmount amount = bill_amount_for_month(bill, month, cx.in.monthly_overrides, cx.in.bill_changes);
  if (amount.status == BillAmountStatus::Stopped) return std::nullopt;

  const Account* p = nullptr;
  if (account_ref_set(bill.pay_to_account_id)) {
    auto it = cx.in.accounts.find(*bill.pay_to_account_id);
    if (it != cx.in.accounts.end()) p = &it->second;
  }
  std::optional<PaymentMode> mode;
  if (p != nullptr) mode = payment_mode_of_account(*p);
  const std::optional<Id> completion_id = completion_of(cx.in, event_type::bill, bill.id, month);
  const bool completed = completion_id.has_value();

  const double d = bill_amount_due(cx, bill, amount.amount, amount.status, p, mode, completed);

  if (p && left_out_without_debt(cx, *bill.pay_to_account_id, *p, mode, d, completed)) return std::nullopt;

  ThisMonthBill out;
  out.id = bill.id;
  out.label = bill.label;
  out.category = bill.category;
  out.default_amount = bill.default_amount;
  out.frequency = bill.frequency;
  out.start_month = bill.start_month;
  out.end_month = bill.end_month;
  out.pay_from_account_id = bill.pay_from_account_id;
  out.pay_to_account_id = bill.pay_to_account_id;
  out.is_seasonal = bill.is_seasonal;
  out.is_envelope = bill.is_envelope;
  out.is_auto_generated = bill.is_auto_generated;
  out.is_locked = bill.is_locked;
  out.escalation_rate = bill.escalation_rate;
  out.completed = completed;
  out.completion_id = completion_id;

  if (!bill.is_envelope) {
    // A ticked payment into a card or a line of credit shows what its tick
    // kept, whatever the balances, modes and schedule say now; a tick that
    // kept nothing (made by an earlier version) has no figure to show.
    auto kept = completed ? cx.in.tick_figures.find({bill.id, month}) : cx.in.tick_figures.end();
    if (kept != cx.in.tick_figures.end()) {
      out.display_amount = kept->second;
    } else if (completed && p && p->is_debt()) {
      out.display_amount = 0.0;
      out.amount_kept = false;
    } else {
      out.display_amount = d;
    }
    return out;
  }

  ThisMonthEnvelope env;
  double sum = 0.0;
  auto entries = cx.in.spending_entries.find({bill.id, month});
  if (entries != cx.in.spending_entries.end()) {
    env.spending_entries = entries->second;
    for (const SpendingEntry& e : entries->second) sum += e.amount;
  }
  // Only the projection's first month (the current month) applies the budget
  // less that month's spending; later months apply the full amount, which is
  // already the whole budget.
  const bool applied_net_of_spending = cx.projection && !completed && month == cx.current_month;
  const double budget = applied_net_of_spending ? round_cents(d + sum) : d;
  // The applied amount there is already net of spending (and 0 once it is all
  // spent), so the month's own amount is the one the projection started from.
  env.budget_amount = applied_net_of_spending ? round_cents(amount.amount) : budget;
  env.spent_amount = round_cents(sum);
  env.remaining_amount = round_cents(std::max(budget - env.spent_amount, 0.0));
  out.display_amount = env.remaining_amount;
  out.envelope = std::move(env);
  return out;
}

Id active_scenario(const ThisMonthInputs& in, const Month& month) {
  const auto& sw = in.scenario_switches;
  if (sw.empty() || month < sw.front().switch_month) return in.baseline_scenario_id;
  std::size_t i = 0;
  while (i + 1 < sw.size() && !(month < sw[i + 1].switch_month)) ++i;
  return sw[i].to_scenario_id;
}

void add_stream_entries(const ThisMonthInputs& in, const IncomeStream& s, const Month& month,
                        std::vector<ThisMonthIncome>* out) {
  const std::optional<double> amount = stream_amount_for_month(s, month, in.income_changes);
  if (!amount) return;

  const int count = paychecks_in_month(s.frequency, month);

  ThisMonthIncome base;
  base.label = s.label.value_or("");
  base.amount = *amount;
  base.frequency = s.frequency;
  base.start_month = s.start_month;
  base.deposit_account_id = s.deposit_account_id;

  if (count == 0) {
    if (!stream_occurs_in_month(s, month)) return;
    base.id = s.id;
    base.completion_id = completion_of(in, event_type::income, s.id, month);
    base.completed = base.completion_id.has_value();
    out->push_back(std::move(base));
    return;
  }
  const double monthly = round_cents(*amount * count);
  for (int n = 1; n <= count; ++n) {
    ThisMonthIncome e = base;
    e.id = paycheck_event_id(s.id, n);
    e.label = base.label + " \u2014 Paycheck " + std::to_string(n);
    e.completion_id = completion_of(in, event_type::paycheck, e.id, month);
    e.completed = e.completion_id.has_value();
    e.original_stream_id = s.id;
    e.monthly_amount = monthly;
    out->push_back(std::move(e));
  }
}

// Advances `*pos` to the next item of `list` planned for exactly `month`.
template <typename Item>
const Item* next_planned(const std::vector<Item>& list, const Month& month, std::size_t* pos) {
  while (*pos < list.size()) {
    const Item& item = list[(*pos)++];
    if (item.planned_month == month) return &item;
  }
  return nullptr;
}

template <typename Item>
ThisMonthOneTime one_time_of(const ThisMonthInputs& in, const Item& item, const std::optional<Id>& account,
                             const char* event_type, const Month& month) {
  ThisMonthOneTime out;
  out.id = item.id;
  out.label = item.label;
  out.amount = item.amount;
  out.account_id = account;
  out.completion_id = completion_of(in, event_type, item.id, month);
  out.completed = out.completion_id.has_value();
  return out;
}

}  // namespace

std::optional<ThisMonthOneTime> month_one_time_income(const ThisMonthInputs& inputs, const Month& month,
                                                      std::size_t* pos) {
  const OneTimeIncome* item = next_planned(inputs.one_time_income, month, pos);
  if (!item) return std::nullopt;
  return one_time_of(inputs, *item, item->deposit_account_id, event_type::one_time_income, month);
}

std::optional<ThisMonthOneTime> month_one_time_expenses(const ThisMonthInputs& inputs, const Month& month,
                                                        std::size_t* pos) {
  const OneTimeExpense* item = next_planned(inputs.one_time_expenses, month, pos);
  if (!item) return std::nullopt;
  return one_time_of(inputs, *item, item->pay_from_account_id, event_type::one_time_expense, month);
}

std::optional<ThisMonthTransfer> month_one_time_transfers(const ThisMonthInputs& inputs, const Month& month,
                                                          std::size_t* pos) {
  const OneTimeTransfer* item = next_planned(inputs.one_time_transfers, month, pos);
  if (!item) return std::nullopt;
  ThisMonthTransfer out;
  out.id = item->id;
  out.label = item->label;
  out.amount = item->amount;
  out.from_account_id = item->from_account_id;
  out.to_account_id = item->to_account_id;
  out.completion_id = completion_of(inputs, event_type::one_time_transfer, item->id, month);
  out.completed = out.completion_id.has_value();
  return out;
}

ThisMonthView build_this_month(const ThisMonthInputs& inputs, const Month& month, const Month& current_month,
                               const MonthProjection* projection) {
  ThisMonthView view;
  view.month = month;

  // A month before the current one is shown from the stored balances.
  const BillContext cx{inputs, month, current_month, month < current_month ? nullptr : projection};
  view.bills.reserve(inputs.bills.size());
  view.income_streams.reserve(inputs.income_streams.size());
  for (const Bill& bill : inputs.bills)
    if (auto b = month_bill(cx, bill)) view.bills.push_back(std::move(*b));

  const Id scenario = active_scenario(inputs, month);
  for (const IncomeStream& s : inputs.income_streams) {
    if (s.scenario_id != scenario || !(s.start_month <= month) || (s.end_month && *s.end_month < month)) continue;
    add_stream_entries(inputs, s, month, &view.income_streams);
  }

  std::size_t pos = 0;
  while (auto item = month_one_time_income(inputs, month, &pos)) view.one_time_income.push_back(std::move(*item));
  pos = 0;
  while (auto item = month_one_time_expenses(inputs, month, &pos)) view.one_time_expenses.push_back(std::move(*item));
  pos = 0;
  while (auto item = month_one_time_transfers(inputs, month, &pos))
    view.one_time_transfers.push_back(std::move(*item));
  return view;
}

void take_live_model(ThisMonthInputs& in, ProjectionInputs&& live) {
  static_cast<ProjectionInputs&>(in) = std::move(live);
}

MonthRange checklist_months(const Month& month, const Month& current_month) {
  return current_month < month ? MonthRange{current_month, month} : MonthRange{month, current_month};
}

ThisMonthView month_checklist(ThisMonthInputs& checklist, ProjectionInputs&& forecast, const Month& month,
                              const Month& current_month) {
  const Month last = checklist_months(month, current_month).last;
  const ProjectionResult run = run_projection(forecast, current_month, last, std::nullopt);
  auto found = run.months.find(month);
  take_live_model(checklist, std::move(forecast));
  return build_this_month(checklist, month, current_month, found == run.months.end() ? nullptr : &found->second);
}

}  // namespace tillora
