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
#include <string_view>

#include <nlohmann/json.hpp>

#include "db-writer/present_fields.h"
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

// The switch's steps inside the caller's transaction, for the existing
// account of `type`: the mode checked against the type's modes (a refusal
// about `key`, the key the command was given), the payment bill's schedule
// cleared from `this_month` on (asked first), the mode and a fixed amount
// stored, and an applied plan naming the account dropped.
WriteResult<void> switch_payment_mode(const sqlite::Connection& db, std::int64_t account_id, std::string_view type,
                                      const ModeSwitch& in, const std::string& this_month,
                                      std::string_view key = "mode");

// Changes the given fields of the existing account (accounts::change_account)
// in one transaction and answers its row; a card's new payment mode (`cc_payment_type`
// other than the stored one) goes through the switch above first, with its
// checks and its question, its fixed amount the patch's `cc_fixed_amount`.
WriteResult<nlohmann::json> update_account(const sqlite::Connection& db, std::int64_t account_id, const RowPatch& patch,
                                           bool confirm_wipe_schedule, const std::string& this_month);

// Deletes the existing account (accounts::remove_account); an applied
// Prune plan naming it is dropped with it, as a switch of its mode drops it.
WriteResult<void> delete_account(const sqlite::Connection& db, std::int64_t account_id, const std::string& this_month);

// Whether the applied Prune plan names the account.
WriteResult<bool> plan_names(const sqlite::Connection& db, std::int64_t account_id);

// For a card paid in full automatically with a payment account: replaces its
// automatic bills by one payment bill (from `start_month`, "YYYY-MM-01",
// when it needs a new one) and answers that bill's id.
WriteResult<std::int64_t> setup_pay_in_full(const sqlite::Connection& db, std::int64_t account_id,
                                            const std::string& start_month);

// Flips the existing bill's lock and answers whether it is now locked.
WriteResult<bool> toggle_bill_lock(const sqlite::Connection& db, std::int64_t bill_id);

}  // namespace tillora::cards
