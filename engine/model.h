// The in-memory model of one forecast.
//
// Everything here is a plain, read-only copy of stored rows, built whole by a
// loader, handed to the engine by reference and dropped when the command
// ends. The engine never changes it and keeps nothing between calls.
//
// Months are calendar dates meant to be the first day of their month. A stored
// month text is read as the full date it names, so a date that is not a first
// day still compares as that date: it never equals a projected month, and as a
// start or end it counts from the following month.
#pragma once

#include "engine/months.h"
#include "engine/vocabulary.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tillora {

using Id = std::int64_t;

// x * 100 rounded to the nearest integer, halves away from zero: the count of
// cents of an amount. The product is taken as computed in double precision; a
// non-finite value stays non-finite, and the sign of zero is kept.
// Inline and without a call to std::round, which cost a fifth of a projection
// (every amount is rounded): below 2^52 the whole part of y = x * 100 is
// exact as a 64-bit integer and so is y minus it, so the comparison with a
// half decides exactly as std::round does; from 2^52 on y is already whole.
inline double cents_of(double x) {
  const double y = x * 100.0;
  if (!(std::fabs(y) < 4503599627370496.0)) return y;
  const double whole = double(std::int64_t(y));
  const double rest = y - whole;
  return std::copysign(rest >= 0.5 ? whole + 1.0 : rest <= -0.5 ? whole - 1.0 : whole, y);
}

// x rounded to cents: cents_of(x) / 100.
inline double round_cents(double x) { return std::isfinite(x) ? cents_of(x) / 100.0 : x; }

// An optional account reference counts as set only when present and not 0.
inline bool account_ref_set(const std::optional<Id>& id) { return id.has_value() && *id != 0; }

struct Account {
  std::string name;
  std::string type;
  double current_balance = 0.0;
  std::optional<double> credit_limit;
  std::optional<std::int64_t> cc_closing_day;
  std::optional<std::int64_t> cc_payment_day;
  std::optional<Id> cc_payment_account_id;
  bool cc_is_autopay = false;
  std::optional<std::string> cc_payment_type;
  std::optional<double> cc_fixed_amount;
  std::optional<double> interest_rate;
  std::optional<double> cc_monthly_payment;
  std::optional<std::string> loc_payment_type;

  bool is_debt() const { return type == account_type::credit_card || type == account_type::line_of_credit; }
  bool operator==(const Account&) const = default;
};

struct Scenario {
  std::string name;
  bool is_baseline = false;
  bool operator==(const Scenario&) const = default;
};

struct ScenarioSwitch {
  std::optional<Id> from_scenario_id;
  Id to_scenario_id = 0;
  Month switch_month;
  bool operator==(const ScenarioSwitch&) const = default;
};

struct IncomeStream {
  Id id = 0;
  Id scenario_id = 0;
  std::optional<std::string> label;
  double amount = 0.0;
  std::string frequency;
  Month start_month;
  std::optional<Month> end_month;
  std::optional<Id> deposit_account_id;
  std::optional<double> escalation_rate;
  std::optional<std::uint32_t> raise_month;
  bool operator==(const IncomeStream&) const = default;
};

enum class AmountChangeKind { set, percent, ends, resume };

struct AmountChange {
  Month effective_month;
  AmountChangeKind kind = AmountChangeKind::set;
  // The new amount for `set`, the percentage (5 = +5 %) for `percent`; unused otherwise.
  double value = 0.0;
  bool one_month = false;
  bool operator==(const AmountChange&) const = default;
};

struct Bill {
  Id id = 0;
  std::string label;
  std::optional<std::string> category;
  double default_amount = 0.0;
  std::string frequency;
  Month start_month;
  std::optional<Month> end_month;
  bool is_seasonal = false;
  std::optional<Id> pay_from_account_id;
  bool loan_is_amortized = false;
  std::optional<double> loan_original_principal;
  std::optional<double> loan_annual_rate;
  std::optional<std::int64_t> loan_term_months;
  std::optional<Month> loan_origination_date;
  std::optional<double> escalation_rate;
  bool is_auto_generated = false;
  std::optional<Id> auto_source_account_id;
  std::optional<Id> pay_to_account_id;
  bool is_envelope = false;
  std::optional<std::uint32_t> raise_month;
  // Locked by its user: only the month checklist shows it (and only its
  // reading of the bills fills it); nothing the forecast computes reads it.
  bool is_locked = false;
  bool operator==(const Bill&) const = default;
};

struct MonthlyOverride {
  Id bill_id = 0;
  std::uint32_t month_number = 0;
  double amount = 0.0;
};

// The key of a completed event: its event type, the id of the bill, stream or
// one-time item, and the month.
struct EventCompletion {
  std::string event_type;
  Id event_id = 0;
  Month month;
  auto operator<=>(const EventCompletion&) const = default;
  bool operator==(const EventCompletion&) const = default;
};

// The event id of paycheck `n` (1 to 5) of a weekly or biweekly stream, under
// event_type::paycheck: stream id * 10 + n. Stored completions rely on that
// numbering; within that type it is one-to-one, and a stream's own key is of
// another type, so it never names another stream.
constexpr Id paycheck_event_id(Id stream_id, int n) { return stream_id * 10 + n; }

struct OneTimeIncome {
  Id id = 0;
  std::optional<std::string> label;
  double amount = 0.0;
  Month planned_month;
  std::optional<Id> deposit_account_id;
  bool operator==(const OneTimeIncome&) const = default;
};

struct OneTimeExpense {
  Id id = 0;
  std::optional<std::string> label;
  double amount = 0.0;
  Month planned_month;
  std::optional<Id> pay_from_account_id;
  bool operator==(const OneTimeExpense&) const = default;
};

struct OneTimeTransfer {
  Id id = 0;
  std::optional<std::string> label;
  double amount = 0.0;
  Month planned_month;
  std::optional<Id> from_account_id;
  std::optional<Id> to_account_id;
  bool operator==(const OneTimeTransfer&) const = default;
};

struct SpendingEntry {
  Id id = 0;
  double amount = 0.0;
  std::optional<std::string> label;
};

using MonthlyOverrides = std::map<Id, std::map<std::uint32_t, double>>;
// What a bill's tick kept it paid, by bill and month: the row shows it, and a
// run that counts the ticked payment (its completion left out) counts it.
using TickFigures = std::map<std::pair<Id, Month>, double>;
using AmountChanges = std::map<Id, std::vector<AmountChange>>;

struct ProjectionInputs {
  std::map<Id, Account> accounts;
  std::map<Id, Scenario> scenarios;
  Id baseline_scenario_id = 0;
  std::vector<IncomeStream> income_streams;
  AmountChanges income_changes;
  std::vector<ScenarioSwitch> scenario_switches;
  std::vector<Bill> bills;
  MonthlyOverrides monthly_overrides;
  AmountChanges bill_changes;
  std::set<EventCompletion> completions;
  TickFigures tick_figures;
  std::vector<OneTimeIncome> one_time_income;
  std::vector<OneTimeExpense> one_time_expenses;
  std::vector<OneTimeTransfer> one_time_transfers;
  std::optional<Id> default_account_id;
  std::map<Id, double> spending_totals;
  // Whole-model equality, so a test can hold two models to each other without
  // naming their fields.
  bool operator==(const ProjectionInputs&) const = default;
};

// The month checklist's model: the forecast's own model, read once for both,
// with what only the checklist reads beside it (each tick's row id, each
// envelope's spending entries), so every field the forecast takes reaches the
// checklist too.
struct ThisMonthInputs : ProjectionInputs {
  std::map<EventCompletion, Id> completion_ids;
  std::map<std::pair<Id, Month>, std::vector<SpendingEntry>> spending_entries;
};

}  // namespace tillora
