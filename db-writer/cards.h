// How a card or credit line is paid: switching its payment mode (clearing
// its payment bill's schedule from the current month on, and dropping an
// applied Prune plan that names it), setting a card up to be paid in full
// by one payment bill, and a bill's lock.
//
// A card's modes are "minimum", "fixed" and "full"; a credit line's are
// "fixed" and "interest_only". Each entry point is one transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::cards {

struct ModeSwitch {
  std::string mode;
  std::optional<double> fixed_amount;  // for "fixed": the account's and its payment bill's amount
  bool confirm_wipe_schedule = false;
};

// Switches the existing account's payment mode and answers its row. A
// switch that would remove scheduled payment amounts from `this_month`
// ("YYYY-MM-01") on is refused with confirm_required until confirmed.
WriteResult<nlohmann::json> set_payment_mode(const sqlite::Connection& db, std::int64_t account_id,
                                             const ModeSwitch& in, const std::string& this_month);

// For a card paid in full automatically with a payment account: replaces its
// automatic bills by one payment bill (from `start_month`, "YYYY-MM-01",
// when it needs a new one) and answers that bill's id.
WriteResult<std::int64_t> setup_pay_in_full(const sqlite::Connection& db, std::int64_t account_id,
                                            const std::string& start_month);

// Flips the existing bill's lock and answers whether it is now locked.
WriteResult<bool> toggle_bill_lock(const sqlite::Connection& db, std::int64_t bill_id);

}  // namespace tillora::cards
