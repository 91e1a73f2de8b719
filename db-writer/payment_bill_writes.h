// The writes of a revolving account's payment bill (a credit card's, or a line
// of credit's): the bill made for an account that has none, and the amount and
// paying account a payment-mode switch sets on it. Which bill is the payment
// bill is decided in db-writer/payment_bill.h alone; a bill made here is the
// account's own (its parent), so that rule finds it before any other.
//
// A bill made here is live, monthly, labelled "<name> payment", starts in the
// caller's current month, is paid from the account's payment account and is
// not automatic. None of these functions begins, commits or rolls back: they
// run inside their caller's transaction.
#pragma once

#include <cstdint>
#include <string>

#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::payment_bill {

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

}  // namespace tillora::payment_bill
