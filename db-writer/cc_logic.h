// The payment bill of a revolving account (a credit card, or a line of
// credit paid by a bill). Which bill that is: db-writer/payment_bill.h.
//
// The payment bill of account A is a live bill (sandbox_session_id NULL) with
// pay_to_account_id = A and parent_account_id = A; it is written monthly,
// labelled "<name> payment", from the current month, with
// is_auto_generated = 0. None of these functions begins, commits or rolls
// back: they run inside their caller's transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::cc_logic {

// Writes a new payment bill of `amount` for the account, starting in
// `start_month` ("YYYY-MM-01", the caller's current month), and returns its
// id. A missing account is the database error "Query returned no rows".
WriteResult<std::int64_t> insert_payment_bill(const sqlite::Connection& db, std::int64_t account_id, double amount,
                                              const std::string& start_month);

// Sets the payment bill's amount (a fixed payment's) or its paying account
// (the account's id, or NULL for none).
WriteResult<void> set_bill_amount(const sqlite::Connection& db, std::int64_t bill_id, double amount);
WriteResult<void> set_bill_payer(const sqlite::Connection& db, std::int64_t bill_id,
                                 const sqlite::Value& payer_account_id);

// Deletes the account's live automatic bills, then returns the account's
// payment bill (find_payment_bill), or a new one of amount 0 from `start_month`.
WriteResult<std::int64_t> ensure_payment_bill(const sqlite::Connection& db, std::int64_t account_id,
                                              const std::string& start_month);

// The live 'set' amount of the bill in exactly `month` (a "YYYY-MM-01"
// text), the one-month entry winning over the base one; none when there is none.
WriteResult<std::optional<double>> statement_amount_at(const sqlite::Connection& db, std::int64_t bill_id,
                                                       const std::string& month);

// The `message` of the pay-in-full setup answer.
nlohmann::json ccpif_setup_message();

}  // namespace tillora::cc_logic
