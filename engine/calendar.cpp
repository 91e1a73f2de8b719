/*
 * Decides whether bills and income streams fall due in a month and what they amount to there.
 * Timing reduces each date to a count of whole months, tested against a frequency interval, with
 * Friday counting for weekly pay. Amounts take two stages. First, a change list is folded in
 * effective-month order into a ResolvedAmount: a factor, a fixed amount, or stopped. Then
 * bill_amount_resolved or stream_amount_resolved applies it to the item's own amount, with
 * seasonal overrides and yearly escalation. AmountChangeCursor keeps the fold between calls so a
 * month-by-month walk does not refold the list; the _from and _for_month wrappers look up and
 * resolve in one step.
 */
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
  // Worked example: rate 0.1, n 3 starts at 1.1 for the low bit, then squares to 1.21 and
  // multiplies it in, giving 1.331. With n 0 the loop never runs and the result is 1.0.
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
  // Example: 200 fixed in March 2024, raise month 1, rate 0.1, carried to March 2026 counts 2
  // raises, giving round_cents(200 * 1.21) = 242.
  int n = anniversaries_between(base, to, raise);
  return n > 0 ? round_cents(amount * escalation_factor(rate, n)) : amount;
}

// A percent change of 10 gives a factor of 1.1; one of -50 gives 0.5.
double percent_factor(double percent) { return percent / 100.0 + 1.0; }

// The item's own amount under a Relative factor and its yearly escalation.
double relative_amount(double base, double factor, const std::optional<double>& escalation_rate,
                       const Month& start_month, const Month& month, std::uint32_t raise) {
  // A factor of exactly 1.0 keeps the stored amount as it is; NaN compares unequal.
  if (factor != 1.0) base = round_cents(factor * base);
  if (!escalation_rate || *escalation_rate == 0.0) return base;
  // Raises count from the item's start month, not from any change, so a factored amount still
  // escalates on the item's own anniversaries. Example: 100 with factor 1.005 rounds to 100.5;
  // start January 2024, raise June, May 2025 counts 1 raise, giving 110.55.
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
  // Example: December 1999 to January 2000 is (24000 + 1) - (23988 + 12) = 1; a `b` before `a`
  // gives a negative count.
  return (12 * int(b.year()) + int(unsigned(b.month()))) - (12 * int(a.year()) + int(unsigned(a.month())));
}

// Matching is exact and case-sensitive, so "Annual", "weekly" or an empty text all fall through to
// 1.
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
  // Without this check a month before the start could pass, since -3 % 3 is 0 in C++.
  if (d < 0) return false;
  return d % frequency_interval_months(freq) == 0;
}
}  // namespace

BillDue bill_due(const Bill& bill) {
  // Only "monthly" is due regardless of the start month; every other text, weekly and unknown ones
  // included, counts its interval (1 if unknown) from the start.
  if (bill.frequency == frequency::monthly) return {};
  return {false, frequency_interval_months(bill.frequency)};
}

bool bill_due_in_month(const BillDue& due, const Month& start_month, const Month& month) {
  if (due.every_month) return true;
  int d = months_between(start_month, month);
  // The d >= 0 test keeps a quarterly bill starting in May from being due the February before,
  // where d is -3 and -3 % 3 is 0.
  return d >= 0 && d % due.months == 0;
}

bool bill_occurs_in_month(const Bill& bill, const Month& month) {
  return bill_due_in_month(bill_due(bill), bill.start_month, month);
}

bool stream_occurs_in_month(const IncomeStream& stream, const Month& month) {
  const std::string& f = stream.frequency;
  // These three pay in every month whatever their start; other frequencies count from the start
  // month like bills.
  if (f == frequency::weekly || f == frequency::biweekly || f == frequency::monthly) return true;
  return occurs_every_interval(f, stream.start_month, month);
}

int fridays_in_month(int y, unsigned m) {
  year_month_day first{year{y}, month{m}, day{1}};
  // iso_encoding gives Monday 1 to Sunday 7, shifted here to 0 to 6 so that Friday is 4.
  int first_weekday = int(weekday{sys_days{first}}.iso_encoding()) - 1;  // Monday 0 .. Sunday 6
  // The double modulo keeps the offset non-negative. Example: November 2025 starts Saturday (5),
  // giving (4 - 5) % 7 = -1, then 6, so the first Friday is the 7th; with 30 days, (30 - 7) / 7 +
  // 1 = 4.
  int first_friday = 1 + ((4 - first_weekday) % 7 + 7) % 7;
  int days = int(unsigned(year_month_day_last{year{y}, month_day_last{month{m}}}.day()));
  return (days - first_friday) / 7 + 1;
}

int paychecks_in_month(std::string_view f, const Month& month) {
  if (f == frequency::weekly) return fridays_in_month(year_of(month), month_number(month));
  // A biweekly stream counts 2 paychecks in every month, with no calendar check; other frequencies
  // give 0.
  return f == frequency::biweekly ? 2 : 0;
}

int anniversaries_between(const Month& base, const Month& month, std::uint32_t raise_month) {
  const int elapsed = months_between(base, month);
  if (elapsed <= 0) return 0;
  // The clamp is applied before the arithmetic below, so any raise month yields a result in 1..12.
  const int raise = raise_month == 0 ? 1 : raise_month > 12 ? 12 : int(raise_month);
  // Months from `base` to the first raise month strictly after it (12 when
  // `base` is itself a raise month).
  int to_first_raise = ((raise - int(unsigned(base.month()))) % 12 + 12) % 12;
  if (to_first_raise == 0) to_first_raise = 12;
  // Example: base March, raise month 7 gives 4 months to July. Up to March 2027, 36 months elapsed
  // gives (36 - 4) / 12 + 1 = 3. Base June with raise month June gives 12, so the base month never
  // counts.
  if (elapsed < to_first_raise) return 0;
  return (elapsed - to_first_raise) / 12 + 1;
}

namespace {

// What the lasting changes up to a month make of an item's amount.
struct ChangeFold {
  double factor = 1.0;  // a factor, or the fixed amount once `absolute`
  bool absolute = false;
  Month base{};  // the month the fixed amount was fixed or last changed
  // Once set, the fold never clears it; resume does not touch it, and both callers stop folding at
  // that point. An end therefore outlasts any later resume or one-month change.
  bool stopped = false;
};

void fold_change(ChangeFold& fold, const AmountChange& change, bool escalate, std::uint32_t raise, double rate) {
  switch (change.kind) {
    case AmountChangeKind::set:
      fold.factor = change.value;
      fold.absolute = true;
      fold.base = change.effective_month;
      break;
    case AmountChangeKind::percent:
      // A fixed amount is first escalated to the change's month, then changed and rounded. The
      // change month becomes the new base, so later raises count from it.
      if (fold.absolute) {
        if (escalate) fold.factor = escalate_absolute(fold.factor, fold.base, change.effective_month, raise, rate);
        fold.factor = round_cents(percent_factor(change.value) * fold.factor);
        fold.base = change.effective_month;
      } else {
        // Relative percents compound unrounded on the factor: two changes of 10 give 1.21, so 50
        // becomes 60.5.
        fold.factor = fold.factor * percent_factor(change.value);
      }
      break;
    case AmountChangeKind::ends:
      fold.stopped = true;
      break;
    case AmountChangeKind::resume:
      // The item's own amount returns; the stale `base` is harmless because it is read only while
      // `absolute` holds.
      fold.factor = 1.0;
      fold.absolute = false;
      break;
  }
}

// The month's amount from the lasting changes' state (not stopped) and the
// month's own one-month change, if any.
ResolvedAmount month_amount(const ChangeFold& fold, const AmountChange* this_month_only, const Month& month,
                            bool escalate, std::uint32_t raise, double rate) {
  double lasting = fold.factor;
  if (this_month_only != nullptr) {
    const AmountChange& change = *this_month_only;
    switch (change.kind) {
      case AmountChangeKind::set:
        // A one-month set is used as given, never escalated.
        return ResolvedAmount::absolute(change.value);
      case AmountChangeKind::percent:
        if (fold.absolute) {
          // Example: 200 set in August 2024, raise June, rate 0.1, with a one-month 50 percent in
          // July 2025. The amount escalates to 220, then becomes 330; August reverts to 220.
          if (escalate) lasting = escalate_absolute(lasting, fold.base, month, raise, rate);
          return ResolvedAmount::absolute(round_cents(percent_factor(change.value) * lasting));
        }
        return ResolvedAmount::relative(lasting * percent_factor(change.value));
      case AmountChangeKind::resume:
        return ResolvedAmount::relative(1.0);
      case AmountChangeKind::ends:
        return ResolvedAmount::stopped();
    }
  }

  if (fold.absolute)
    return ResolvedAmount::absolute(escalate ? escalate_absolute(lasting, fold.base, month, raise, rate) : lasting);
  return ResolvedAmount::relative(lasting);
}

}  // namespace

ResolvedAmount resolve_amount_changes(const std::vector<AmountChange>* changes, const Month& month, bool escalate,
                                      std::uint32_t raise, double rate) {
  if (changes == nullptr) return ResolvedAmount::relative(1.0);
  // NaN compares unequal to 0, so a NaN rate counts as live escalation.
  const bool escalates = escalate && rate != 0.0;

  ChangeFold fold;
  for (const AmountChange& change : *changes) {
    // Relies on ascending order. Whole dates are compared, so a change dated mid-July is past July
    // 1 and first applies in August.
    if (change.effective_month > month) break;
    if (change.one_month) continue;
    fold_change(fold, change, escalates, raise, rate);
    // The early return lets a lasting end outrank the month's own one-month change.
    if (fold.stopped) return ResolvedAmount::stopped();
  }

  const AmountChange* this_month_only = nullptr;
  for (const AmountChange& change : *changes)
    if (change.one_month && change.effective_month == month) this_month_only = &change;
  return month_amount(fold, this_month_only, month, escalates, raise, rate);
}

AmountChangeCursor::AmountChangeCursor(const std::vector<AmountChange>* changes, bool escalate,
                                       std::uint32_t raise_month, double rate)
    : changes_(changes), escalate_(escalate), raise_(raise_month), rate_(rate) {
  if (changes_ == nullptr) return;
  // Equal neighbours still count as ascending; a single descent switches the cursor to full
  // rescans for its whole life.
  for (std::size_t i = 1; i < changes_->size(); ++i)
    if ((*changes_)[i - 1].effective_month > (*changes_)[i].effective_month) ascending_ = false;
}

ResolvedAmount AmountChangeCursor::at(const Month& month) {
  if (changes_ == nullptr) return ResolvedAmount::relative(1.0);
  if (!ascending_) return resolve_amount_changes(changes_, month, escalate_, raise_, rate_);
  const std::vector<AmountChange>& changes = *changes_;
  const bool escalates = escalate_ && rate_ != 0.0;

  ChangeFold fold{factor_, absolute_, base_, stopped_};
  // The state only moves forward, so months must be asked in non-decreasing order. The stopped
  // check mirrors resolve_amount_changes' early return.
  while (!fold.stopped && folded_ < changes.size() && !(changes[folded_].effective_month > month)) {
    const AmountChange& change = changes[folded_++];
    // One-month changes are consumed here but not folded; the lookup below finds them through
    // `passed_`.
    if (!change.one_month) fold_change(fold, change, escalates, raise_, rate_);
  }
  factor_ = fold.factor;
  absolute_ = fold.absolute;
  base_ = fold.base;
  stopped_ = fold.stopped;
  if (fold.stopped) return ResolvedAmount::stopped();

  // The list ascends, so this month's own changes follow those of the months before.
  while (passed_ < changes.size() && changes[passed_].effective_month < month) ++passed_;
  const AmountChange* this_month_only = nullptr;
  // Scans just this month's group of changes, keeping the last one-month change, as the rescan
  // does.
  for (std::size_t i = passed_; i < changes.size() && changes[i].effective_month == month; ++i)
    if (changes[i].one_month) this_month_only = &changes[i];
  return month_amount(fold, this_month_only, month, escalates, raise_, rate_);
}

BillAmount bill_amount_from(const Bill& bill, const Month& month, const std::map<std::uint32_t, double>* overrides,
                            const std::vector<AmountChange>* changes) {
  // Missing escalation fields become flag off, raise month 1 and rate 0. The cursor factories
  // below pass the same, so both paths agree.
  return bill_amount_resolved(bill, month, overrides,
                              resolve_amount_changes(changes, month, bill.escalation_rate.has_value(),
                                                     bill.raise_month.value_or(1), bill.escalation_rate.value_or(0.0)));
}

BillAmount bill_amount_resolved(const Bill& bill, const Month& month, const std::map<std::uint32_t, double>* overrides,
                                const ResolvedAmount& resolved) {
  const std::uint32_t raise = bill.raise_month.value_or(1);
  switch (resolved.kind) {
    case ResolvedAmount::Kind::Stopped:
      return {BillAmountStatus::Stopped, 0.0};
    case ResolvedAmount::Kind::Absolute:
      // A fixed amount was already escalated and rounded while resolving, so it is returned
      // unchanged.
      return {BillAmountStatus::Set, resolved.value};
    case ResolvedAmount::Kind::Relative:
      break;
  }

  double base = bill.default_amount;
  if (bill.is_seasonal && overrides != nullptr) {
    // The override is keyed by calendar month number 1 to 12 and replaces the default only for a
    // seasonal bill. Factor and escalation then apply to it: 80 with factor 1.1 gives 88.
    if (auto seasonal = overrides->find(month_number(month)); seasonal != overrides->end()) base = seasonal->second;
  }
  return {BillAmountStatus::Normal,
          relative_amount(base, resolved.value, bill.escalation_rate, bill.start_month, month, raise)};
}

BillAmount bill_amount_for_month(const Bill& bill, const Month& month, const MonthlyOverrides& monthly_overrides,
                                 const AmountChanges& bill_changes) {
  return bill_amount_from(bill, month, monthly_overrides_of(monthly_overrides, bill.id),
                          amount_changes_of(bill_changes, bill.id));
}

std::optional<double> stream_amount_from(const IncomeStream& stream, const Month& month,
                                         const std::vector<AmountChange>* changes) {
  return stream_amount_resolved(stream, month,
                                resolve_amount_changes(changes, month, stream.escalation_rate.has_value(),
                                                       stream.raise_month.value_or(1),
                                                       stream.escalation_rate.value_or(0.0)));
}

std::optional<double> stream_amount_resolved(const IncomeStream& stream, const Month& month,
                                             const ResolvedAmount& resolved) {
  const std::uint32_t raise = stream.raise_month.value_or(1);
  switch (resolved.kind) {
    case ResolvedAmount::Kind::Stopped:
      // A stopped stream yields no amount rather than 0.
      return std::nullopt;
    case ResolvedAmount::Kind::Absolute:
      return resolved.value;
    case ResolvedAmount::Kind::Relative:
      break;
  }
  return relative_amount(stream.amount, resolved.value, stream.escalation_rate, stream.start_month, month, raise);
}

AmountChangeCursor bill_change_cursor(const Bill& bill, const std::vector<AmountChange>* changes) {
  return AmountChangeCursor(changes, bill.escalation_rate.has_value(), bill.raise_month.value_or(1),
                            bill.escalation_rate.value_or(0.0));
}

AmountChangeCursor stream_change_cursor(const IncomeStream& stream, const std::vector<AmountChange>* changes) {
  return AmountChangeCursor(changes, stream.escalation_rate.has_value(), stream.raise_month.value_or(1),
                            stream.escalation_rate.value_or(0.0));
}

std::optional<double> stream_amount_for_month(const IncomeStream& stream, const Month& month,
                                              const AmountChanges& income_changes) {
  return stream_amount_from(stream, month, amount_changes_of(income_changes, stream.id));
}

}  // namespace tillora
