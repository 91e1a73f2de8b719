// Which bill is an account's payment bill: the one rule every command, the
// bill list's mark and the Prune planner read. The bill's writes (the one made
// for an account without one, its amount and payer) are
// db-writer/payment_bill_writes.h.
#pragma once

#include <cstdint>
#include <optional>

#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::payment_bill {

// Which bill is the account's payment bill, decided here and nowhere else
// (the Prune planner writes its plan into it, the mode switch clears and sets
// it, the bill list marks it for the page, a delete refuses it): for a credit
// card or a line of credit, of the live bills paying into it, its own (the account their parent; the
// lowest id first), else the active, user-made one with the largest amount
// (the lowest id on ties). None when neither exists.
WriteResult<std::optional<std::int64_t>> find_payment_bill(const sqlite::Connection& db, std::int64_t account_id);

// The account whose payment bill the bill is, by the rule above; none when
// it is no account's (a what-if bill, a bill into no account, or one the
// rule passes by).
WriteResult<std::optional<std::int64_t>> payment_bill_owner(const sqlite::Connection& db, std::int64_t bill_id);

}  // namespace tillora::payment_bill
