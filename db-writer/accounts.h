// Accounts: reading one back as a RowObject, creating one with the payment
// bill of a card or an interest-only credit line, changing one (keeping its
// payment bill in step), deleting one with everything that hangs on it, and
// recording a new balance.
//
// An account's type never changes after creation; which bill is a card's or
// credit line's payment bill is db-writer/payment_bill.h's rule alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db-writer/present_fields.h"
#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::accounts {

// An account's fields: the getter's key list, and what an update may change
// (the type only to itself).
inline constexpr KeyColumn kAccountFields[] = {
    {"id", ColumnKind::integer},
    {"name", ColumnKind::text, Edit::update},
    {"type", ColumnKind::text, Edit::update},
    {"current_balance", ColumnKind::real, Edit::update},
    {"credit_limit", ColumnKind::optional_real, Edit::update},
    {"interest_rate", ColumnKind::optional_real, Edit::update},
    {"cc_monthly_payment", ColumnKind::optional_real, Edit::update},
    {"is_active", ColumnKind::integer, Edit::update},
    {"sort_order", ColumnKind::integer, Edit::update},
    {"notes", ColumnKind::optional_text, Edit::update},
    {"cc_closing_day", ColumnKind::optional_integer, Edit::update},
    {"cc_payment_day", ColumnKind::optional_integer, Edit::update},
    {"cc_payment_account_id", ColumnKind::optional_integer, Edit::update},
    {"cc_is_autopay", ColumnKind::integer, Edit::update},
    {"cc_payment_type", ColumnKind::text, Edit::update},
    {"cc_fixed_amount", ColumnKind::optional_real, Edit::update},
    {"loc_payment_type", ColumnKind::optional_text, Edit::update},
    {"balance_updated_at", ColumnKind::text},
    {"created_at", ColumnKind::text},
    {"updated_at", ColumnKind::text},
};

// A rate is an annual fraction (0.199 for 19.9 %, 2.5 for 250 %), stored
// exactly as given; its range is the command layer's, with every rate's
// (app/value_bounds.h kNumberBounds), as is that of the fixed and monthly
// payments. A create and an update alike refuse a statement closing or
// payment day outside 1..31 ("cc_closing_day must be between 1 and 31").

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
// `today` ("YYYY-MM-DD", the local date) is its creation and balance date.
WriteResult<nlohmann::json> insert_account(const sqlite::Connection& db, const NewAccount& in,
                                           const std::string& start_month, const std::string& today);

// Changes the given fields of kAccountFields of the existing account of
// `stored_type`, inside the caller's transaction (cards::update_account, the
// one command path, opens it and answers the row). A type other than the
// stored one is refused. A new payer or fixed amount goes to the payment bill
// as well; a card or credit line without one gets a payment bill of the fixed
// amount from `start_month` ("YYYY-MM-01"). A credit line's interest-only
// payment follows its setting: set, the line gets its payment bill (of amount
// 0) when it has none; emptied, the bill of its interest-only payment goes.
WriteResult<void> change_account(const sqlite::Connection& db, std::int64_t id, std::string_view stored_type,
                                 const RowPatch& patch, const std::string& start_month);

// Deletes the existing account ("account <id> not found" otherwise) with its
// automatic and own bills (and their amount changes); every other reference
// to it is emptied. Inside the caller's transaction (cards::delete_account).
WriteResult<void> remove_account(const sqlite::Connection& db, std::int64_t id);

// Records `balance` as the existing account's balance on `date` ("YYYY-MM-DD")
// with a history row, then answers the account's row.
WriteResult<nlohmann::json> record_balance(const sqlite::Connection& db, std::int64_t id, double balance,
                                           const std::string& date);

}  // namespace tillora::accounts
