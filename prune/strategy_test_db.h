// Test support for the Prune planner and its commands: a credit card with its
// payment bill, paid from a given account.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "db-writer/bills_test_db.h"

namespace tillora::testing {

struct TestCard {
  std::int64_t acct;
  std::int64_t bill;
};

// A card (balance owed, annual rate, payment mode) and its payment bill of
// `bill_amount` a month from `payer`, running since 2020.
inline TestCard add_card(const sqlite::Connection& c, std::int64_t payer, std::string_view name, double balance,
                         double rate, std::string_view mode, double bill_amount) {
  auto acct = insert(c, "accounts", "name, type, current_balance, interest_rate, cc_payment_type",
                     fmt::format("'{}', 'credit_card', {}, {}, '{}'", name, balance, rate, mode));
  auto bill = insert(c, "bills",
                     "label, default_amount, start_month, pay_from_account_id, pay_to_account_id, parent_account_id",
                     fmt::format("'{} payment', {}, '2020-01-01', {}, {}, {}", name, bill_amount, payer, acct, acct));
  return {acct, bill};
}

// Every live schedule row as "bill month kind value source label" lines, in
// bill and month order.
inline std::string live_schedule(const sqlite::Connection& c) {
  return lines(c,
               "SELECT item_id || ' ' || effective_month || ' ' || kind || ' ' || IFNULL(value, '-') || ' ' || source "
               "|| ' ' || IFNULL(label, '-') FROM amount_changes WHERE sandbox_session_id IS NULL "
               "ORDER BY item_id, effective_month, one_month");
}

}  // namespace tillora::testing
