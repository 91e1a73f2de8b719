/*
 * Turns a debt account's stored type and payment columns into a payment mode, reads what it owes
 * from a balance, and derives the month's interest and the mode's payment on it. Every payment it
 * returns is rounded to cents through round_cents.
 */
#include "engine/debt_payment.h"

#include "engine/model.h"
#include "engine/vocabulary.h"

#include <cmath>

namespace tillora {

std::optional<PaymentMode> payment_mode_of(std::string_view type, std::optional<std::string_view> cc_mode,
                                           std::optional<std::string_view> loc_mode) {
  if (type == account_type::line_of_credit) {
    // Only the column matching the type is read; an absent column never equals a mode.
    if (loc_mode == loc_payment_type::interest_only) return PaymentMode::InterestOnly;
  } else if (type == account_type::credit_card) {
    if (cc_mode == cc_payment_type::minimum) return PaymentMode::Minimum;
    if (cc_mode == cc_payment_type::full) return PaymentMode::Full;
  }
  return std::nullopt;
}

double owed_of(double balance) {
  const double owed = -balance;
  // A NaN fails the comparison and so owes 0.
  return owed > 0.0 ? owed : 0.0;
}

// The sign is dropped, so a stored 50 or -50 both open at -50.
double debt_opening_balance(double stored_balance) { return -std::fabs(stored_balance); }

double stored_owed(double stored_balance) { return owed_of(debt_opening_balance(stored_balance)); }

double month_interest(std::optional<double> rate, double owed) { return (rate.value_or(0.0) / 12.0) * owed; }

double owed_with_interest(std::optional<double> rate, double owed) {
  // With rate 0.24 and owed 50: 50 * 1.02 = 51.
  return round_cents(rate ? owed * (*rate / 12.0 + 1.0) : owed);
}

double minimum_payment_unrounded(double owed, double interest) {
  // std::fmax ignores a NaN operand, so a NaN 1 % still leaves the floor of 25.
  const double floor_or_percent = std::fmax(owed * 0.01, 25.0);
  const double first = floor_or_percent + interest;
  const double cap = interest + owed;
  // With owed 10 and interest 0.5: first is 25.5 and cap is 10.5, so 10.5 is paid. A NaN cap fails
  // the comparison and leaves first.
  return cap < first ? cap : first;
}

double minimum_payment(double owed, double interest) { return round_cents(minimum_payment_unrounded(owed, interest)); }

double mode_payment(PaymentMode mode, double owed, double interest) {
  switch (mode) {
    case PaymentMode::InterestOnly: return round_cents(interest);
    case PaymentMode::Minimum: return minimum_payment(owed, interest);
    case PaymentMode::Full: break;
  }
  // Full leaves the switch and pays everything owed.
  return round_cents(owed);
}

double mode_payment_on(PaymentMode mode, std::optional<double> rate, double owed) {
  return mode_payment(mode, owed, month_interest(rate, owed));
}

}  // namespace tillora
