// The month-by-month projection: every active account's balance at the end of
// each month from a start month to an end month, with what was paid in and out.
//
// `run_projection` is pure: it reads the inputs, never changes them, keeps
// nothing between calls and cannot fail. A month runs its steps in a fixed
// order (scenario, income, one-time income, bills, one-time expenses,
// transfers, month-end growth and interest, record), each step seeing the
// balances the earlier ones left. Debt accounts (cards and credit lines) hold
// negative balances while money is owed. Balances stay unrounded except where
// a step rounds them (payment amounts, caps, growth and interest); the month
// totals and net worth are rounded to cents.
#pragma once

#include "engine/model.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tillora {

// How a bill into a debt account computes its amount from the owed balance.
enum class PaymentMode {
  InterestOnly,  // a line of credit with loc_payment_type "interest_only"
  Minimum,       // a credit card with cc_payment_type "minimum"
  Full,          // a credit card with cc_payment_type "full"
};

// The account's payment mode; none for every other account or payment type
// (a card in "fixed" or without a type, a credit line in "fixed", ...).
std::optional<PaymentMode> payment_mode_of_account(const Account& account);

// The card minimum payment, rounded to cents: 1 % of `owed` but at least 25,
// plus `interest`, never more than `owed` plus `interest`.
double minimum_payment(double owed, double interest);

struct MonthProjection {
  Month month;
  std::map<Id, double> account_balances;  // month-end balances, after interest
  std::map<Id, double> income_applied;    // stream id -> amount deposited
  std::map<Id, double> bills_applied;     // bill id -> amount taken, after any refund
  std::vector<OneTimeIncome> one_time_income;
  std::vector<OneTimeExpense> one_time_expenses;
  std::vector<OneTimeTransfer> one_time_transfers;
  double total_income = 0.0;
  double total_expenses = 0.0;
  double net_worth = 0.0;
  std::optional<Id> active_scenario_id;
  std::string active_scenario_name;
};

struct ProjectionResult {
  Month start_month;
  Month end_month;
  std::optional<Id> sandbox_id;
  std::map<Id, std::string> accounts;
  std::map<Id, std::string> scenarios;
  std::map<Month, MonthProjection> months;  // start..end inclusive; empty when end < start
};

// Projects `inputs` over the months of `start` to `end` (both moved to the
// first of their month). `sandbox_id` is copied into the result unchanged.
ProjectionResult run_projection(const ProjectionInputs& inputs, const Date& start, const Date& end,
                                std::optional<Id> sandbox_id);

}  // namespace tillora
