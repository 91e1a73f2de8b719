// A line-per-record text of a filled model, so tests compare whole models and
// a failure shows which record differs. Absent optionals print as "-", dates
// as YYYY-MM-DD (the stored day kept), doubles in their shortest exact form.
#pragma once

#include <fmt/format.h>

#include <optional>
#include <string>

#include "engine/model.h"

namespace tillora::testdata {

// The months a test reads a whole file over: every month a stored text
// written in full can name, so no tick is left unread.
inline const MonthRange kEveryMonth{std::chrono::year{0} / 1 / 1, std::chrono::year{9999} / 12 / 1};

// Pads the year to four digits and month and day to two. The day is printed as stored, so
// 2024-05-15 stays as it is. A negative year keeps its sign inside the width, as -044.
inline std::string dump_date(const Date& d) {
  return fmt::format("{:04}-{:02}-{:02}", int(d.year()), unsigned(d.month()), unsigned(d.day()));
}
template <class T>
std::string dump_opt(const std::optional<T>& v) {
  // Any absent value prints as "-". A present Date goes through dump_date to match every other
  // date line, and anything else uses fmt's default form.
  if (!v) return "-";
  if constexpr (std::is_same_v<T, Date>)
    return dump_date(*v);
  else
    return fmt::format("{}", *v);
}

// A value outside the four named kinds falls out of the switch and prints as "?".
inline std::string dump_kind(AmountChangeKind k) {
  switch (k) {
    case AmountChangeKind::set: return "set";
    case AmountChangeKind::percent: return "percent";
    case AmountChangeKind::ends: return "ends";
    case AmountChangeKind::resume: return "resume";
  }
  return "?";
}

// One line per change, in the container's order and then each list's order. Only set and percent
// print a value; ends and resume print "-" there. The what prefix keeps income and bill changes
// apart in the combined dump. A one-month change ends with " one_month".
inline std::string dump_changes(const std::string& what, const AmountChanges& changes) {
  std::string out;
  for (const auto& [id, list] : changes)
    for (const auto& c : list)
      out += fmt::format("{} {} {} {} {}{}\n", what, id, dump_date(c.effective_month), dump_kind(c.kind),
                         c.kind == AmountChangeKind::set || c.kind == AmountChangeKind::percent
                             ? fmt::format("{}", c.value)
                             : std::string("-"),
                         c.one_month ? " one_month" : "");
  return out;
}

// Every account field goes on one labelled line, so a difference in any field shows on that
// account's line alone.
inline std::string dump_account(Id id, const Account& a) {
  return fmt::format("account {} {} {} {} limit={} close={} pay={} payer={} autopay={} ptype={} fixed={} rate={} "
                     "monthly={} loc={}\n",
                     id, a.name, a.type, a.current_balance, dump_opt(a.credit_limit), dump_opt(a.cc_closing_day),
                     dump_opt(a.cc_payment_day), dump_opt(a.cc_payment_account_id), a.cc_is_autopay,
                     dump_opt(a.cc_payment_type), dump_opt(a.cc_fixed_amount), dump_opt(a.interest_rate),
                     dump_opt(a.cc_monthly_payment), dump_opt(a.loc_payment_type));
}

// The active span prints as start..end; an open end gives start..-.
inline std::string dump_stream(const IncomeStream& s) {
  return fmt::format("stream {} scenario={} {} {} {} {}..{} deposit={} esc={} raise={}\n", s.id, s.scenario_id,
                     dump_opt(s.label), s.amount, s.frequency, dump_date(s.start_month), dump_opt(s.end_month),
                     dump_opt(s.deposit_account_id), dump_opt(s.escalation_rate), dump_opt(s.raise_month));
}

// The bill's span prints as start..end like a stream's, and the loan and auto-generation fields
// come labelled even when absent.
inline std::string dump_bill(const Bill& b) {
  return fmt::format(
      "bill {} {} cat={} {} {} {}..{} seasonal={} from={} loan={} principal={} rate={} term={} orig={} esc={} "
      "auto={} auto_src={} to={} envelope={} raise={}\n",
      b.id, b.label, dump_opt(b.category), b.default_amount, b.frequency, dump_date(b.start_month),
      dump_opt(b.end_month), b.is_seasonal, dump_opt(b.pay_from_account_id), b.loan_is_amortized,
      dump_opt(b.loan_original_principal), dump_opt(b.loan_annual_rate), dump_opt(b.loan_term_months),
      dump_opt(b.loan_origination_date), dump_opt(b.escalation_rate), b.is_auto_generated,
      dump_opt(b.auto_source_account_id), dump_opt(b.pay_to_account_id), b.is_envelope, dump_opt(b.raise_month));
}

// With no source scenario the arrow starts from "-". For example, to 3 in May 2025 prints "switch
// -->3 2025-05-01".
inline std::string dump_switch(const ScenarioSwitch& s) {
  return fmt::format("switch {}->{} {}\n", dump_opt(s.from_scenario_id), s.to_scenario_id, dump_date(s.switch_month));
}

// One line per (bill, month) amount. The month here is formatted by fmt directly, not through
// dump_date.
inline std::string dump_overrides(const MonthlyOverrides& overrides) {
  std::string out;
  for (const auto& [bill, months] : overrides)
    for (const auto& [m, amount] : months) out += fmt::format("override {} {} {}\n", bill, m, amount);
  return out;
}

// Income, then expenses, then transfers, each in its vector order. A transfer shows its accounts
// as from->to, with "-" for either end when absent.
inline std::string dump_one_time(const ProjectionInputs& in) {
  std::string out;
  for (const auto& i : in.one_time_income)
    out += fmt::format("income_once {} {} {} {} deposit={}\n", i.id, dump_opt(i.label), i.amount,
                       dump_date(i.planned_month), dump_opt(i.deposit_account_id));
  for (const auto& e : in.one_time_expenses)
    out += fmt::format("expense_once {} {} {} {} from={}\n", e.id, dump_opt(e.label), e.amount,
                       dump_date(e.planned_month), dump_opt(e.pay_from_account_id));
  for (const auto& t : in.one_time_transfers)
    out += fmt::format("transfer_once {} {} {} {} {}->{}\n", t.id, dump_opt(t.label), t.amount,
                       dump_date(t.planned_month), dump_opt(t.from_account_id), dump_opt(t.to_account_id));
  return out;
}

// Sections come in a fixed order with one record per line, so a test comparing two dumps sees the
// first differing record. The baseline and default-account lines appear once even when empty.
inline std::string dump(const ProjectionInputs& in) {
  std::string out;
  for (const auto& [id, a] : in.accounts) out += dump_account(id, a);
  for (const auto& [id, s] : in.scenarios) out += fmt::format("scenario {} {} baseline={}\n", id, s.name, s.is_baseline);
  out += fmt::format("baseline {}\n", in.baseline_scenario_id);
  for (const auto& s : in.income_streams) out += dump_stream(s);
  out += dump_changes("income_change", in.income_changes);
  for (const auto& s : in.scenario_switches) out += dump_switch(s);
  for (const auto& b : in.bills) out += dump_bill(b);
  out += dump_overrides(in.monthly_overrides);
  out += dump_changes("bill_change", in.bill_changes);
  // A completion prints with its stored day, so a tick on 2025-01-15 stays apart from one on the
  // first.
  for (const auto& c : in.completions)
    out += fmt::format("completion {} {} {}\n", c.event_type, c.event_id, dump_date(c.month));
  out += dump_one_time(in);
  out += fmt::format("default_account {}\n", dump_opt(in.default_account_id));
  for (const auto& [bill, sum] : in.spending_totals) out += fmt::format("spent {} {}\n", bill, sum);
  return out;
}

}  // namespace tillora::testdata
