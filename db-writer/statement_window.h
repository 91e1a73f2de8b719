// The statement window of a pay-in-full card: the known statement payments
// of the current month (month 1) and the next (month 2), written as the
// payment bill's one-month "statement" amounts, and whether month 1's payment
// is already made (the bill's completion for month 1).
//
// After the window the bill returns to its computed amount: a base 'resume'
// is written at the follow-on month when a 'set' would still govern there.
// Month 1 is the caller's current month ("YYYY-MM-01").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db-writer/completions.h"
#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::statement_window {

struct Window {
  std::optional<std::int64_t> bill_id;  // none: the account has no payment bill
  bool paid_this_month = false;
  std::optional<double> m1_amount;
  std::optional<double> m2_amount;
};

// The account's window as stored; an account without a payment bill has an
// empty one.
WriteResult<Window> read_window(const sqlite::Connection& db, std::int64_t account_id, const std::string& m1);

struct WindowInput {
  bool paid_this_month = false;
  std::optional<double> m1_amount;  // ignored when month 1 is paid
  std::optional<double> m2_amount;
};

// One schedule entry the settlement wrote; no amount is a 'resume'.
struct WrittenEntry {
  std::string month;
  std::optional<double> amount;
};

struct Settlement {
  std::int64_t bill_id;
  std::vector<WrittenEntry> entries;
};

// Settles a pay-in-full card's window (the command refused negative amounts
// before): refuses other accounts and a card without a payment bill, then writes the amounts (in one
// transaction) and ticks or unticks month 1's payment as the checklist does:
// a new tick keeps month 1's amount when one is given, else what `paid`
// works out; an untick removes the amount its tick kept; a month 1 ticked
// before keeps what its tick kept, whatever amount comes with it.
WriteResult<Settlement> settle_window(const sqlite::Connection& db, std::int64_t account_id, const WindowInput& in,
                                      const std::string& m1, const completions::PaidFigure& paid = {});

}  // namespace tillora::statement_window
