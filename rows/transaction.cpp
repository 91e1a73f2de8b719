/*
 * Guards one write with an immediate SQLite transaction. begin opens it and hands back a
 * Transaction, and commit ends it. The destructor rolls back whatever is still open, which is how
 * in_transaction undoes a failed step.
 */
#include "rows/transaction.h"

#include <sqlite3.h>

namespace tillora {

WriteResult<Transaction> Transaction::begin(const sqlite::Connection& db) {
  if (auto r = db.exec("BEGIN IMMEDIATE"); !r) return std::unexpected(database_error(r.error()));
  return Transaction(&db);
}

Transaction::~Transaction() {
  // db_ is null only in a moved-from guard; after a successful commit the autocommit check makes
  // this rollback do nothing.
  if (db_ != nullptr) rollback_if_open(*db_);
}

WriteResult<void> Transaction::commit() {
  if (auto r = db_->exec("COMMIT"); !r) return std::unexpected(database_error(r.error()));
  return {};
}

void rollback_if_open(const sqlite::Connection& db) {
  if (db.handle() != nullptr && sqlite3_get_autocommit(db.handle()) == 0) (void)db.exec("ROLLBACK");
}

WriteResult<void> in_transaction(const sqlite::Connection& db, const std::function<WriteResult<void>()>& step) {
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  if (auto r = step(); !r) return r;
  return tx->commit();
}

WriteResult<void> run_in_transaction(const sqlite::Connection& db, std::string_view sql,
                                     std::initializer_list<sqlite::Value> params) {
  return in_transaction(db, [&] { return run(db, sql, params); });
}

}  // namespace tillora
