// The pieces a plan is made of (its cards, its entries, the months a card is
// not paid its share) and the planner's rounding: shared by the planner's
// files that build a plan (plan_book.h) and by its outer face (strategy.h),
// so neither needs the other's header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tillora::strategy {

// One card of a plan, in attack order.
struct StrategyCard {
  std::string name;
  std::int64_t acct_id = 0;
  double balance = 0.0;      // stored current_balance; positive is owed
  double rate = 0.0;         // annual fraction
  // load_cards: the payment bill's by the card's payment mode. run_strategy
  // adds what the card's other monthly bills pay, and reads the payment
  // bill's regular amount (its schedule from a month on, no month's own).
  double min_payment = 0.0;
  // The card's payment bill (payment_bill::find_payment_bill), active and
  // user-made; it carries the plan.
  std::int64_t bill_id = 0;
  // Minimum mode: the projection works each bill's payment out from the
  // balance. `mode_minimum` is that payment now, rounded.
  bool payment_computed = false;
  double mode_minimum = 0.0;
};

// One schedule entry the planner wrote, kept in writing order.
struct PlanEntry {
  std::string effective_month;  // "YYYY-MM-01"
  std::string label;
  std::int64_t bill_id = 0;
  double amount = 0.0;
  // For that month only: where the person's own change stands at the month,
  // the plan's amount overrides it there and leaves it in place.
  bool one_month = false;
};

// Why a card is not paid its share in a month, where its payment bill cannot
// carry it there.
enum class GapReason {
  not_due,          // the payment bill does not fall due that month (quarterly, bimonthly, ...)
  not_started,      // the payment bill starts later
  ended,            // the person ended the payment bill (its end month, or a stop in its schedule)
  set_by_you,       // the person set that month's payment for that month alone
  already_paid,     // that month's payment is ticked off
  envelope_spent,   // the payment bill is an envelope spent down this month
  others_pay_more,  // the card's other bills pay more than its share
  unsettled,        // the other bills' figures move with the plan's payments
};

// The answer's word for a reason ("not_due", ... as above).
std::string_view gap_reason_code(GapReason reason);

// The months ("YYYY-MM-01") in which a card of the plan is not paid its share
// of the budget, until its payoff, for one reason.
struct PlanGap {
  std::int64_t acct_id = 0;
  GapReason reason = GapReason::not_due;
  std::vector<std::string> months;
};

// x * 100 rounded to the nearest integer, exact halves to the even neighbour,
// divided by 100 (10.125 -> 10.12, 0.375 -> 0.38). Non-finite stays non-finite.
double round_cents_even(double x);

}  // namespace tillora::strategy
