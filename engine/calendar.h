// Calendar and amount rules: does a recurring item fall due in a month, and
// what does it amount to there.
//
// The projection and the month checklist both call these functions with the
// same arguments, so an item is due, and costs, the same in both. Every
// function is pure and deterministic. Rounding happens only where the rules
// below say so (a changed, escalated or factored amount); an amount taken as
// stored stays unrounded, which is why a factor of exactly 1.0 or an absent or
// zero escalation rate never rounds. Escalation factors are computed with an
// integer square-and-multiply so the result does not depend on the platform's
// pow().
#pragma once

#include "engine/model.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace tillora {

// What an item's amount changes make of its amount in one month.
struct ResolvedAmount {
  enum class Kind {
    Relative,  // the item's own amount times `value` (a factor; 1.0 = unchanged)
    Absolute,  // `value` is an amount fixed by a "set" change, carried forward
    Stopped,   // the item does not occur this month; `value` has no meaning
  };
  Kind kind = Kind::Relative;
  double value = 1.0;

  static ResolvedAmount relative(double factor) { return {Kind::Relative, factor}; }
  static ResolvedAmount absolute(double amount) { return {Kind::Absolute, amount}; }
  static ResolvedAmount stopped() { return {Kind::Stopped, 0.0}; }
  bool operator==(const ResolvedAmount&) const = default;
};

enum class BillAmountStatus {
  Normal,   // the amount comes from the bill itself (default or seasonal, factor, escalation)
  Set,      // an amount change fixed the amount; no card or credit-line payment is computed
  Stopped,  // the bill is skipped this month
};

struct BillAmount {
  BillAmountStatus status = BillAmountStatus::Normal;
  double amount = 0.0;  // no meaning when Stopped
};

// (12 * year(b) + month(b)) - (12 * year(a) + month(a)); days play no part.
int months_between(const Month& a, const Month& b);

// "bimonthly" 2, "quarterly" 3, "semiannual" 6, "annual" 12, anything else 1.
int frequency_interval_months(std::string_view frequency);

// Whether the item falls due in `month`. Neither looks at the item's start or
// end month being around `month`: callers check that range first.
bool bill_occurs_in_month(const Bill& bill, const Month& month);

// The bill rule above with the bill's frequency text read once, for callers
// that ask month after month: every month whatever the start, or every
// `months` months counted from the start month.
struct BillDue {
  bool every_month = true;
  int months = 1;
};
BillDue bill_due(const Bill& bill);
bool bill_due_in_month(const BillDue& due, const Month& start_month, const Month& month);
bool stream_occurs_in_month(const IncomeStream& stream, const Month& month);

// Number of Fridays (4 or 5) in the given month 1-12.
int fridays_in_month(int year, unsigned month);

// The paychecks a stream of `frequency` pays in `month`: a weekly one every
// Friday of the month (4 or 5), a biweekly one twice; 0 for any other
// frequency, which pays once in each month it falls due. Each paycheck pays
// the stream's amount, and each is ticked off on its own.
int paychecks_in_month(std::string_view frequency, const Month& month);

// How many raise months lie after `base` up to and including `month`. A raise
// month of 0 counts as January, one above 12 as December.
int anniversaries_between(const Month& base, const Month& month, std::uint32_t raise_month);

// Applies an item's amount changes (ascending by effective month, ties in row
// order) to `month`. `changes` may be null (the item has none). The escalation
// counts only when `escalate` is set and `rate` is not 0 (NaN counts as not 0).
ResolvedAmount resolve_amount_changes(const std::vector<AmountChange>* changes, const Month& month, bool escalate,
                                      std::uint32_t raise_month, double rate);

// resolve_amount_changes for one item asked month after month, each month
// after the one before: the changes already passed are folded once, not again
// every month. Its answers are resolve_amount_changes' own. A list that is
// not in ascending order is read again whole each month, as that function
// reads it.
class AmountChangeCursor {
 public:
  AmountChangeCursor(const std::vector<AmountChange>* changes, bool escalate, std::uint32_t raise_month, double rate);
  ResolvedAmount at(const Month& month);

 private:
  const std::vector<AmountChange>* changes_;
  bool escalate_;
  std::uint32_t raise_;
  double rate_;
  bool ascending_ = true;
  std::size_t folded_ = 0;   // changes before this one are in the state below
  std::size_t passed_ = 0;   // changes before this one are of months already asked
  double factor_ = 1.0;      // the state resolve_amount_changes builds
  bool absolute_ = false;
  Month base_{};
  bool stopped_ = false;
};

BillAmount bill_amount_for_month(const Bill& bill, const Month& month, const MonthlyOverrides& monthly_overrides,
                                 const AmountChanges& bill_changes);

// The stream's amount in `month` (one paycheck's amount for weekly and
// biweekly streams); none when an amount change stopped it.
std::optional<double> stream_amount_for_month(const IncomeStream& stream, const Month& month,
                                              const AmountChanges& income_changes);

// An item's own entries of the model's maps; null when it has none.
const std::vector<AmountChange>* amount_changes_of(const AmountChanges& all, Id id);
const std::map<std::uint32_t, double>* monthly_overrides_of(const MonthlyOverrides& all, Id bill_id);

// The two rules above with the item's own entries already looked up (null
// when it has none), for callers that ask month after month.
BillAmount bill_amount_from(const Bill& bill, const Month& month, const std::map<std::uint32_t, double>* overrides,
                            const std::vector<AmountChange>* changes);
std::optional<double> stream_amount_from(const IncomeStream& stream, const Month& month,
                                         const std::vector<AmountChange>* changes);

// The two rules above with the item's changes already resolved for `month`
// (by resolve_amount_changes or an AmountChangeCursor built with the item's
// escalation: set or not, its rate or 0, its raise month or 1).
BillAmount bill_amount_resolved(const Bill& bill, const Month& month, const std::map<std::uint32_t, double>* overrides,
                                const ResolvedAmount& resolved);
std::optional<double> stream_amount_resolved(const IncomeStream& stream, const Month& month,
                                             const ResolvedAmount& resolved);

// The cursor those callers keep for an item.
AmountChangeCursor bill_change_cursor(const Bill& bill, const std::vector<AmountChange>* changes);
AmountChangeCursor stream_change_cursor(const IncomeStream& stream, const std::vector<AmountChange>* changes);

}  // namespace tillora
