// What a bill into a debt account pays in a month when its amount follows the
// account: the payment modes and the one rule for each, the card minimum
// among them.
//
// The rule is computed here once; rounding to cents is the caller's step
// where callers differ (the Prune planner rounds halves to even, everything
// else rounds them away from zero and uses `mode_payment`).
#pragma once

#include <optional>
#include <string_view>

namespace tillora {

// How a bill into a debt account computes its amount from the owed balance.
enum class PaymentMode {
  InterestOnly,  // a line of credit with loc_payment_type "interest_only"
  Minimum,       // a credit card with cc_payment_type "minimum"
  Full,          // a credit card with cc_payment_type "full"
};

// The mode of an account, from its stored type and payment types: a card in
// "minimum" or "full", a credit line in "interest_only". None for everything
// else (a card in "fixed" or with no type, a credit line in "fixed" or with
// another or no type, every other account): its payment bill pays its own
// amount.
std::optional<PaymentMode> payment_mode_of(std::string_view type, std::optional<std::string_view> cc_mode,
                                           std::optional<std::string_view> loc_mode);

// What a card or credit line owes, read one way everywhere. A balance as the
// projection carries it is negative while money is owed; a stored balance's
// size is what is owed whatever its sign (a debt is stored as a positive
// amount, and files that hold it negative read the same).
//
// What a working balance owes: max(-balance, 0), a NaN owing nothing.
double owed_of(double balance);
// The working balance a debt account opens at from its stored balance.
double debt_opening_balance(double stored_balance);
// What a stored debt balance owes: owed_of(debt_opening_balance(stored)).
double stored_owed(double stored_balance);
// One month's interest on `owed` at the annual `rate` (none: nothing).
double month_interest(std::optional<double> rate, double owed);
// What a debt account takes at most in a month: `owed` grown by one month's
// interest when it has a rate, rounded to cents.
double owed_with_interest(std::optional<double> rate, double owed);

// The card minimum payment, unrounded: 1 % of `owed` but at least 25, plus
// `interest`, never more than `owed` plus `interest`. A NaN 1 % still leaves
// the floor of 25; when the cap comparison is undecided (a NaN operand) the
// first amount stands.
double minimum_payment_unrounded(double owed, double interest);

// The card minimum payment rounded to cents, halves away from zero.
double minimum_payment(double owed, double interest);

// The mode's payment on `owed` with `interest` the month's interest on it,
// rounded to cents (halves away from zero): the interest alone, the card
// minimum, or everything owed.
double mode_payment(PaymentMode mode, double owed, double interest);

// The mode's payment on `owed` with the month's interest at `rate` on it.
double mode_payment_on(PaymentMode mode, std::optional<double> rate, double owed);

}  // namespace tillora
