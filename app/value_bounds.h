// The bounds of the values a command takes: the size of any number, the
// range of the keys that have one of their own, the length of a text. The
// call's check holds a body to them (app/call_check.h), and the page's fields
// hold the same (frontend/src/format/inputRules.ts).
#pragma once

#include <cstdint>
#include <string_view>

namespace tillora {

// The largest size of any number a record command takes, either way: an
// amount beyond it is a slip of the keyboard, and no double keeps cents there.
inline constexpr double kAmountLimit = 1e12;

// The highest annual rate a record stores, as a fraction: 10 is 1,000 %, the
// most the page's rate fields take.
inline constexpr double kRateLimit = 10;

// The range one body key's number must lie in, in whatever command declares
// it: a rate or a count outside it is refused with the rule `out_of_range`
// and both bounds ("<key> must be between <low> and <high>"), an amount below
// 0 with the rule `negative` ("<key> must be non-negative"). The page's
// fields hold the same ranges (frontend/src/format/inputRules.ts).
struct NumberBound {
  std::string_view key;
  double low;
  double high;
};
inline constexpr NumberBound kNumberBounds[] = {
    // Rates, as annual fractions.
    {"interest_rate", 0, kRateLimit},
    {"escalation_rate", 0, kRateLimit},
    {"loan_annual_rate", 0, kRateLimit},
    // A loan runs for at least a month.
    {"loan_term_months", 1, kAmountLimit},
    // Amounts that have no direction to give them a sign: what a card may
    // owe, what a loan was, the amount an adjustment sets, the monthly
    // budget of a payoff plan. (A bill's amount, a transfer's, a card's
    // payments and the statement amounts the store refuses below 0 itself.)
    {"credit_limit", 0, kAmountLimit},
    {"loan_original_principal", 0, kAmountLimit},
    {"new_amount", 0, kAmountLimit},
    {"monthly_budget", 0, kAmountLimit},
    // A flag: a scenario is the baseline (1) or not (0), and is read so
    // everywhere; another value would be read as one by some readers and as
    // the other by the rest.
    {"is_baseline", 0, 1},
};

// The longest text a record command takes, in characters: far beyond any
// label or note a person writes, far below what would bloat the data file.
inline constexpr std::int64_t kTextLimit = 4000;

}  // namespace tillora
