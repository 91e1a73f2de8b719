// Accounts: reading one back as a RowObject, creating one with the payment
// bill of a card or an interest-only credit line, changing one (keeping its
// payment bill in step), deleting one with everything that hangs on it, and
// recording a new balance.
//
// An account's type never changes after creation; a card's or credit line's
// payment bill is the lowest-id live bill that both pays into the account
// and belongs to it (cc_logic).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db-writer/statements.h"
#include "sqlite/sqlite.h"
#include "db-writer/clearable.h"

namespace tillora::accounts {

// The account's row (active or not); any failure is "account <id> not found".
WriteResult<nlohmann::json> get_account(const sqlite::Connection& db, std::int64_t id);

// The account's type text; the database error passes through
// ("Query returned no rows" for a missing account).
WriteResult<std::string> get_account_type(const sqlite::Connection& db, std::int64_t id);

struct NewAccount {
  std::string name;
  std::string type = "checking";
  double current_balance = 0;
  std::optional<double> credit_limit;
  std::int64_t is_active = 1;
  std::int64_t sort_order = 0;
  std::optional<std::string> notes;
  std::optional<double> interest_rate;  // a fraction
  std::optional<double> cc_monthly_payment;
  std::optional<std::int64_t> cc_closing_day;
  std::optional<std::int64_t> cc_payment_day;
  std::optional<std::int64_t> cc_payment_account_id;
  std::int64_t cc_is_autopay = 0;
  std::string cc_payment_type = "full";
  std::optional<double> cc_fixed_amount;
  std::optional<std::string> loc_payment_type;
};

// Checks the type and the card payment type, then creates the account and,
// for a card or an interest-only credit line, its payment bill from
// `start_month` ("YYYY-MM-01"), in one transaction; answers the account's row.
WriteResult<nlohmann::json> insert_account(const sqlite::Connection& db, const NewAccount& in,
                                           const std::string& start_month);

// The fields an account update may change; an absent one keeps its value.
struct AccountPatch {
  std::optional<std::string> name;
  std::optional<std::string> type;  // must be the stored type
  std::optional<double> current_balance;
  std::optional<double> credit_limit;
  std::optional<double> interest_rate;
  std::optional<double> cc_monthly_payment;
  std::optional<std::int64_t> is_active;
  std::optional<std::int64_t> sort_order;
  std::optional<std::string> notes;
  std::optional<std::int64_t> cc_closing_day;
  std::optional<std::int64_t> cc_payment_day;
  Clearable<std::int64_t> cc_payment_account_id;
  std::optional<std::int64_t> cc_is_autopay;
  std::optional<std::string> cc_payment_type;
  std::optional<double> cc_fixed_amount;
  std::optional<std::string> loc_payment_type;
};

// Changes the existing account ("account <id> not found" otherwise) in one
// transaction and answers its row. A type other than the stored one is
// refused. A new payer or fixed amount goes to the payment bill as well; a
// card or credit line without one gets a payment bill of the fixed amount
// from `start_month` ("YYYY-MM-01").
WriteResult<nlohmann::json> update_account(const sqlite::Connection& db, std::int64_t id, const AccountPatch& patch,
                                           const std::string& start_month);

// Deletes the existing account with its automatic and own bills (and their
// amount changes); every other reference to it is emptied.
WriteResult<void> delete_account(const sqlite::Connection& db, std::int64_t id);

// Records `balance` as the existing account's balance on `date` ("YYYY-MM-DD")
// with a history row, then answers the account's row.
WriteResult<nlohmann::json> record_balance(const sqlite::Connection& db, std::int64_t id, double balance,
                                           const std::string& date);

}  // namespace tillora::accounts
