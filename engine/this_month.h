// The month checklist: what the Cash Flow view ticks off for one month.
//
// `build_this_month` is a pure computation over a `ThisMonthInputs`: it lists
// the bills due in the month with the amount left to pay, the income entries
// (one per paycheck for weekly and biweekly streams) and the month's one-time
// items, each with its completion state. Due dates and amounts come from the
// same calendar rules as the projection, so an item is due, and costs, the
// same in both. Months at or after the current month take what to pay from
// the month's projection; earlier months work from the stored balances.
#pragma once

#include "engine/model.h"
#include "engine/projection.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tillora {

// The spending side of an envelope bill in the shown month.
struct ThisMonthEnvelope {
  std::vector<SpendingEntry> spending_entries;  // ascending entry id
  double spent_amount = 0.0;
  double remaining_amount = 0.0;
  // The bill's own amount for the month, which the spending is measured
  // against; unlike remaining + spent it survives overspending.
  double budget_amount = 0.0;
};

struct ThisMonthBill {
  Id id = 0;
  std::string label;
  std::optional<std::string> category;
  double default_amount = 0.0;
  double display_amount = 0.0;
  // False for a ticked payment into a card or a line of credit whose tick
  // kept no figure (an earlier version's): nothing says what was paid, so
  // `display_amount` (0) is no figure of what was paid.
  bool amount_kept = true;
  std::string frequency;
  Month start_month;
  std::optional<Month> end_month;
  std::optional<Id> pay_from_account_id;
  std::optional<Id> pay_to_account_id;
  bool is_seasonal = false;
  bool is_envelope = false;
  bool is_auto_generated = false;
  bool is_locked = false;
  std::optional<double> escalation_rate;
  bool completed = false;
  std::optional<Id> completion_id;
  std::optional<ThisMonthEnvelope> envelope;  // present exactly for envelope bills
};

struct ThisMonthIncome {
  Id id = 0;  // a paycheck: paycheck_event_id, ticked as event_type::paycheck
  std::string label;
  double amount = 0.0;
  std::string frequency;
  Month start_month;
  std::optional<Id> deposit_account_id;
  bool completed = false;
  std::optional<Id> completion_id;
  std::optional<Id> original_stream_id;  // paychecks only
  std::optional<double> monthly_amount;  // paychecks only
};

// One record type serves one-time income (account = deposit account) and
// one-time expenses (account = paying account).
struct ThisMonthOneTime {
  Id id = 0;
  std::optional<std::string> label;
  double amount = 0.0;
  std::optional<Id> account_id;
  bool completed = false;
  std::optional<Id> completion_id;
};

struct ThisMonthTransfer {
  Id id = 0;
  std::optional<std::string> label;
  double amount = 0.0;
  std::optional<Id> from_account_id;
  std::optional<Id> to_account_id;
  bool completed = false;
  std::optional<Id> completion_id;
};

struct ThisMonthView {
  Month month;
  std::vector<ThisMonthBill> bills;
  std::vector<ThisMonthIncome> income_streams;
  std::vector<ThisMonthOneTime> one_time_income;
  std::vector<ThisMonthOneTime> one_time_expenses;
  std::vector<ThisMonthTransfer> one_time_transfers;
};

// The checklist of `month`. `current_month` is the first day of the current
// month; `projection` is the shown month's entry of a projection run from the
// current month, or null when that projection has no such month.
ThisMonthView build_this_month(const ThisMonthInputs& inputs, const Month& month, const Month& current_month,
                               const MonthProjection* projection);

// The month's checklist as the Cash Flow view shows it, and as a tick reads
// what its row showed: the forecast run from the current month through
// `month` (a month before the current one, or a date that is no first of
// month, finds no projection and is built from the stored balances).
//
// The live model is read once for both: the forecast runs on `forecast`,
// then `checklist` (holding the rows only the checklist reads) takes that
// model over (take_live_model) and the month is built from it.
ThisMonthView month_checklist(ThisMonthInputs& checklist, ProjectionInputs&& forecast, const Month& month,
                              const Month& current_month);

// The months `month_checklist` reads of the model: from the earlier of the
// shown month and the current one to the later, where its forecast ends. No
// one-time item planned outside them, and no amount change after them, has
// any say in the checklist.
MonthRange checklist_months(const Month& month, const Month& current_month);

// Moves the live model into `in`, whole: the checklist's own reads stay.
void take_live_model(ThisMonthInputs& in, ProjectionInputs&& live);

// Item steps: each yields the next item of its list, from `*pos` on, planned
// for exactly `month`, and leaves `*pos` just past it; none at the list's end.
std::optional<ThisMonthOneTime> month_one_time_income(const ThisMonthInputs& inputs, const Month& month,
                                                      std::size_t* pos);
std::optional<ThisMonthOneTime> month_one_time_expenses(const ThisMonthInputs& inputs, const Month& month,
                                                        std::size_t* pos);
std::optional<ThisMonthTransfer> month_one_time_transfers(const ThisMonthInputs& inputs, const Month& month,
                                                          std::size_t* pos);

}  // namespace tillora
