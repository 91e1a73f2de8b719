// The transaction of one entry point that writes (of the record store, the
// migration, Prune).
//
// One transaction per entry point: `Transaction::begin` runs "BEGIN
// IMMEDIATE"; its destructor rolls back unless `commit` succeeded, so no entry
// point ever returns with a transaction open. Helpers called in the middle of
// an operation never begin, commit or roll back.
// Every such transaction writes, so it takes the write lock at its start: a
// deferred one that read first would have to upgrade its lock later, and when
// two connections upgrade at once SQLite refuses one at once with
// SQLITE_BUSY, which the busy timeout cannot wait out. Taken at the start, the
// lock is waited for (within the busy timeout) like any other.
//
// An entry point of the record store, with its getter (db-writer/row_steps.h):
//   auto tx = Transaction::begin(db);
//   if (!tx) return std::unexpected(tx.error());
//   ... statements, each failure returned at once (the guard rolls back) ...
//   auto row = get_row(db, kSelectBill, id, kBillKeys, "bill");
//   if (!row) return row;
//   if (auto c = tx->commit(); !c) return std::unexpected(c.error());
//   return row;
#pragma once

#include "rows/statements.h"

#include <functional>

namespace tillora {

class Transaction {
 public:
  // Runs "BEGIN IMMEDIATE"; its failure (after the busy timeout) is a database error.
  static WriteResult<Transaction> begin(const sqlite::Connection& db);

  Transaction(Transaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // Rolls back when the connection is still inside a transaction; a failing
  // rollback is ignored.
  ~Transaction();

  // Runs "COMMIT"; after a failure the destructor still rolls back.
  WriteResult<void> commit();

 private:
  explicit Transaction(const sqlite::Connection* db) : db_(db) {}
  const sqlite::Connection* db_;
};

// "ROLLBACK" when the connection is not in autocommit mode; failures ignored.
void rollback_if_open(const sqlite::Connection& db);

// Runs `step` in a transaction of its own: committed when it succeeds,
// rolled back otherwise.
WriteResult<void> in_transaction(const sqlite::Connection& db, const std::function<WriteResult<void>()>& step);

// Runs one statement in a transaction of its own (a delete that may match no
// row, which is no error).
WriteResult<void> run_in_transaction(const sqlite::Connection& db, std::string_view sql,
                                     std::initializer_list<sqlite::Value> params = {});

}  // namespace tillora
