#include "engine/calendar.h"

#include <chrono>

namespace tillora {

using namespace std::chrono;

namespace {

// (1 + rate)^n for n >= 1 by square-and-multiply from the lowest bit. A
// general pow() may differ in the last bits between platforms, and those bits
// decide cent roundings.
double escalation_factor(double rate, int n) {
  double x = 1.0 + rate;
  double result = (n & 1) ? x : 1.0;
  for (n >>= 1; n > 0; n >>= 1) {
    x *= x;
    if (n & 1) result *= x;
  }
  return result;
}

// Carries an absolute amount fixed at `base` forward to `to` with the yearly
// escalation, rounding only when at least one raise month passed.
double escalate_absolute(double amount, const Month& base, const Month& to, std::uint32_t raise, double rate) {
  int n = anniversaries_between(base, to, raise);
  return n > 0 ? round_cents(amount * escalation_factor(rate, n)) : amount;
}

double percent_factor(double percent) { return percent / 100.0 + 1.0; }

// The item's own amount under a Relative factor and its yearly escalation.
double relative_amount(double base, double factor, const std::optional<double>& escalation_rate,
                       const Month& start_month, const Month& month, std::uint32_t raise) {
  // A factor of exactly 1.0 keeps the stored amount as it is; NaN compares unequal.
  if (factor != 1.0) base = round_cents(factor * base);
  if (!escalation_rate || *escalation_rate == 0.0) return base;
  int n = anniversaries_between(start_month, month, raise);
  if (n == 0) return base;
  return round_cents(base * escalation_factor(*escalation_rate, n));
}

}  // namespace

const std::vector<AmountChange>* amount_changes_of(const AmountChanges& all, Id id) {
  auto it = all.find(id);
  return it == all.end() ? nullptr : &it->second;
}

const std::map<std::uint32_t, double>* monthly_overrides_of(const MonthlyOverrides& all, Id bill_id) {
  auto it = all.find(bill_id);
  return it == all.end() ? nullptr : &it->second;
}

int months_between(const Month& a, const Month& b) {
  return (12 * int(b.year()) + int(unsigned(b.month()))) - (12 * int(a.year()) + int(unsigned(a.month())));
}

int frequency_interval_months(std::string_view f) {
  if (f == frequency::bimonthly) return 2;
  if (f == frequency::quarterly) return 3;
  if (f == frequency::semiannual) return 6;
  if (f == frequency::annual) return 12;
  return 1;
}

namespace {
bool occurs_every_interval(std::string_view freq, const Month& start, const Month& month) {
  int d = months_between(start, month);
  if (d < 0) return false;
  return d % frequency_interval_months(freq) == 0;
}
}  // namespace

BillDue bill_due(const Bill& bill) {
  if (bill.frequency == frequency::monthly) return {};
  return {false, frequency_interval_months(bill.frequency)};
}

bool bill_due_in_month(const BillDue& due, const Month& start_month, const Month& month) {
  if (due.every_month) return true;
  int d = months_between(start_month, month);
  return d >= 0 && d % due.months == 0;
}

bool bill_occurs_in_month(const Bill& bill, const Month& month) {
  return bill_due_in_month(bill_due(bill), bill.start_month, month);
}

bool stream_occurs_in_month(const IncomeStream& stream, const Month& month) {
  const std::string& f = stream.frequency;
  if (f == frequency::weekly || f == frequency::biweekly || f == frequency::monthly) return true;
  return occurs_every_interval(f, stream.start_month, month);
}

int fridays_in_month(int y, unsigned m) {
  year_month_day first{year{y}, month{m}, day{1}};
  int wd = int(weekday{sys_days{first}}.iso_encoding()) - 1;  // Monday 0 .. Sunday 6
  int first_friday = 1 + ((4 - wd) % 7 + 7) % 7;
  int days = int(unsigned(year_month_day_last{year{y}, month_day_last{month{m}}}.day()));
  return (days - first_friday) / 7 + 1;
}

int anniversaries_between(const Month& base, const Month& month, std::uint32_t raise_month) {
  int e = months_between(base, month);
  if (e <= 0) return 0;
  int r = raise_month == 0 ? 1 : raise_month > 12 ? 12 : int(raise_month);
  int l = ((r - int(unsigned(base.month()))) % 12 + 12) % 12;
  if (l == 0) l = 12;
  if (e < l) return 0;
  return (e - l) / 12 + 1;
}

ResolvedAmount resolve_amount_changes(const std::vector<AmountChange>* changes, const Month& month, bool escalate,
                                      std::uint32_t raise, double rate) {
  if (changes == nullptr) return ResolvedAmount::relative(1.0);
  const bool esc = escalate && rate != 0.0;

  double f = 1.0;
  bool absolute = false;
  Month base{};

  for (const AmountChange& c : *changes) {
    if (c.effective_month > month) break;
    if (c.one_month) continue;
    switch (c.kind) {
      case AmountChangeKind::set:
        f = c.value;
        absolute = true;
        base = c.effective_month;
        break;
      case AmountChangeKind::percent:
        if (absolute) {
          if (esc) f = escalate_absolute(f, base, c.effective_month, raise, rate);
          f = round_cents(percent_factor(c.value) * f);
          base = c.effective_month;
        } else {
          f = f * percent_factor(c.value);
        }
        break;
      case AmountChangeKind::ends:
        return ResolvedAmount::stopped();
      case AmountChangeKind::resume:
        f = 1.0;
        absolute = false;
        break;
    }
  }

  const AmountChange* this_month_only = nullptr;
  for (const AmountChange& c : *changes)
    if (c.one_month && c.effective_month == month) this_month_only = &c;

  if (this_month_only != nullptr) {
    const AmountChange& c = *this_month_only;
    switch (c.kind) {
      case AmountChangeKind::set:
        return ResolvedAmount::absolute(c.value);
      case AmountChangeKind::percent:
        if (absolute) {
          if (esc) f = escalate_absolute(f, base, month, raise, rate);
          return ResolvedAmount::absolute(round_cents(percent_factor(c.value) * f));
        }
        return ResolvedAmount::relative(f * percent_factor(c.value));
      case AmountChangeKind::resume:
        return ResolvedAmount::relative(1.0);
      case AmountChangeKind::ends:
        return ResolvedAmount::stopped();
    }
  }

  if (absolute) return ResolvedAmount::absolute(esc ? escalate_absolute(f, base, month, raise, rate) : f);
  return ResolvedAmount::relative(f);
}

BillAmount bill_amount_from(const Bill& bill, const Month& month, const std::map<std::uint32_t, double>* overrides,
                            const std::vector<AmountChange>* changes) {
  const std::uint32_t raise = bill.raise_month.value_or(1);
  ResolvedAmount r = resolve_amount_changes(changes, month, bill.escalation_rate.has_value(), raise,
                                            bill.escalation_rate.value_or(0.0));
  switch (r.kind) {
    case ResolvedAmount::Kind::Stopped:
      return {BillAmountStatus::Stopped, 0.0};
    case ResolvedAmount::Kind::Absolute:
      return {BillAmountStatus::Set, r.value};
    case ResolvedAmount::Kind::Relative:
      break;
  }

  double base = bill.default_amount;
  if (bill.is_seasonal && overrides != nullptr) {
    if (auto m = overrides->find(month_number(month)); m != overrides->end()) base = m->second;
  }
  return {BillAmountStatus::Normal,
          relative_amount(base, r.value, bill.escalation_rate, bill.start_month, month, raise)};
}

BillAmount bill_amount_for_month(const Bill& bill, const Month& month, const MonthlyOverrides& monthly_overrides,
                                 const AmountChanges& bill_changes) {
  return bill_amount_from(bill, month, monthly_overrides_of(monthly_overrides, bill.id),
                          amount_changes_of(bill_changes, bill.id));
}

std::optional<double> stream_amount_from(const IncomeStream& stream, const Month& month,
                                         const std::vector<AmountChange>* changes) {
  const std::uint32_t raise = stream.raise_month.value_or(1);
  ResolvedAmount r = resolve_amount_changes(changes, month, stream.escalation_rate.has_value(), raise,
                                            stream.escalation_rate.value_or(0.0));
  switch (r.kind) {
    case ResolvedAmount::Kind::Stopped:
      return std::nullopt;
    case ResolvedAmount::Kind::Absolute:
      return r.value;
    case ResolvedAmount::Kind::Relative:
      break;
  }
  return relative_amount(stream.amount, r.value, stream.escalation_rate, stream.start_month, month, raise);
}

std::optional<double> stream_amount_for_month(const IncomeStream& stream, const Month& month,
                                              const AmountChanges& income_changes) {
  return stream_amount_from(stream, month, amount_changes_of(income_changes, stream.id));
}

}  // namespace tillora
