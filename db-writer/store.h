// The record-store frame shared by every record module.
//
// - Transactions: db-writer/transaction.h.
// - Getters, existence checks, inserts and changes of one row: db-writer/row_steps.h.
// - Single statements: db-writer/statements.h.
// - Month texts: db-writer/stored_month.h.
//
// Usage of the frame in an entry point:
//   auto tx = Transaction::begin(db);
//   if (!tx) return std::unexpected(tx.error());
//   ... statements, each failure returned at once (the guard rolls back) ...
//   auto row = get_row(db, kSelectBill, id, kBillKeys, "bill");
//   if (!row) return row;
//   if (auto c = tx->commit(); !c) return std::unexpected(c.error());
//   return row;
#pragma once

#include "db-writer/row_steps.h"
#include "db-writer/statements.h"
#include "db-writer/stored_month.h"
#include "db-writer/transaction.h"
