// The record-store frame shared by every record module.
//
// - One transaction per entry point: `Transaction::begin` runs
//   "BEGIN IMMEDIATE"; its destructor rolls back unless `commit` succeeded, so
//   no entry point ever returns with a transaction open. Helpers called in
//   the middle of an operation never begin, commit or roll back.
//   Every such transaction writes, so it takes the write lock at its start:
//   a deferred one that read first would have to upgrade its lock later, and
//   when two connections upgrade at once SQLite refuses one at once with
//   SQLITE_BUSY, which the busy timeout cannot wait out. Taken at the start,
//   the lock is waited for (within the busy timeout) like any other.
// - Getters read one row by id into a RowObject (a JSON object) from a fixed
//   key list; every failure of a getter or of an existence check reads as
//   "<entity> <id> not found" (WriteError::Invalid), never as a database error.
// - Month texts: stored months are "YYYY-MM-01".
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

#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sqlite/sqlite.h"
#include "db-writer/write_error.h"
#include "engine/months.h"

namespace tillora {

template <class T>
using WriteResult = std::expected<T, WriteError>;

// The transaction of one record-store entry point.
class Transaction {
 public:
  // Runs "BEGIN IMMEDIATE"; its failure (after the busy timeout) is a Sqlite error.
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

// How a getter reads one column and writes it into the RowObject.
enum class ColumnKind { integer, real, text, optional_integer, optional_real, optional_text };

struct KeyColumn {
  const char* key;  // the RowObject key (usually the column name)
  ColumnKind kind;
};

// "<entity> <id> not found" as an Invalid error.
WriteError not_found(std::string_view entity, std::int64_t id);

// A getter: runs `sql` (which selects the key list's columns in order and
// takes the id as ?1), reads the first row by the key list and returns it as
// a JSON object. Any failure gives not_found(entity, id). A non-finite real
// becomes null.
WriteResult<nlohmann::json> get_row(const sqlite::Connection& db, std::string_view sql, std::int64_t id,
                                    std::span<const KeyColumn> keys, std::string_view entity);

// An existence check: runs `sql` with the id as ?1 and requires a row; any
// failure gives not_found(entity, id).
WriteResult<void> require_row(const sqlite::Connection& db, std::string_view sql, std::int64_t id,
                              std::string_view entity);

// Reads one row back by id (a module's getter).
using RowGetter = WriteResult<nlohmann::json> (*)(const sqlite::Connection&, std::int64_t);

// A record's creation in one transaction: `insert`, then the new row read
// back by `get` from the last inserted rowid, then "COMMIT". A failure
// anywhere rolls back and is returned.
WriteResult<nlohmann::json> insert_row(const sqlite::Connection& db, const std::function<WriteResult<void>()>& insert,
                                       RowGetter get);
// The same with one INSERT statement and its parameters.
WriteResult<nlohmann::json> insert_row(const sqlite::Connection& db, std::string_view sql,
                                       std::initializer_list<sqlite::Value> params, RowGetter get);

// The change or deletion of one existing row, in one transaction: the
// existence check `exists_sql` with the id as ?1 (any failure reads "<entity>
// <id> not found"), then `write`, then `read_back`, then "COMMIT". A failure
// anywhere rolls back and is returned.
WriteResult<nlohmann::json> change_existing_row(const sqlite::Connection& db, std::int64_t id,
                                                std::string_view exists_sql, std::string_view entity,
                                                const std::function<WriteResult<void>()>& write,
                                                const std::function<WriteResult<nlohmann::json>()>& read_back);

// An update of an existing row through change_existing_row: `update_sql`
// with its parameters, then the row read back by `get`.
WriteResult<nlohmann::json> update_existing_row(const sqlite::Connection& db, std::int64_t id,
                                                std::string_view exists_sql, std::string_view entity,
                                                std::string_view update_sql,
                                                std::initializer_list<sqlite::Value> params, RowGetter get);

// A deletion by id through change_existing_row: `delete_sql` takes the id as ?1.
WriteResult<void> delete_existing_row(const sqlite::Connection& db, std::int64_t id, std::string_view exists_sql,
                                      std::string_view entity, std::string_view delete_sql);

// Runs `step` in a transaction of its own: committed when it succeeds,
// rolled back otherwise.
WriteResult<void> in_transaction(const sqlite::Connection& db, const std::function<WriteResult<void>()>& step);

// Runs one statement in a transaction of its own (a delete that may match no
// row, which is no error).
WriteResult<void> run_in_transaction(const sqlite::Connection& db, std::string_view sql,
                                     std::initializer_list<sqlite::Value> params = {});

// Prepares `sql` and binds the parameters (?1, ?2, ...), ready to step.
WriteResult<sqlite::Statement> prepare_statement(const sqlite::Connection& db, std::string_view sql,
                                                 std::initializer_list<sqlite::Value> params = {});

// Runs one statement to its end with the given parameters (?1, ?2, ...).
WriteResult<void> run(const sqlite::Connection& db, std::string_view sql,
                      std::initializer_list<sqlite::Value> params = {});

// Runs a query that must yield a row and returns its first column as an
// integer; no row is the Sqlite error "Query returned no rows".
WriteResult<std::int64_t> query_int64(const sqlite::Connection& db, std::string_view sql,
                                      std::initializer_list<sqlite::Value> params = {});

// Like query_int64, but no row is a result (none), not an error.
WriteResult<std::optional<std::int64_t>> query_optional_int64(const sqlite::Connection& db, std::string_view sql,
                                                              std::initializer_list<sqlite::Value> params = {});

// The stored month text of a request month: trimmed, four digits, "-", a month
// 01..12, and anything after a second "-" dropped; the result is "YYYY-MM-01".
// Anything else is Invalid "bad month: <trimmed text>".
WriteResult<std::string> normalize_month(std::string_view text);
// Absent stays absent; a present text goes through normalize_month.
WriteResult<std::optional<std::string>> normalize_optional_month(const std::optional<std::string>& text);

// The stored months of a start month and an optional end month, the start
// checked first.
struct MonthSpan {
  std::string start;
  std::optional<std::string> end;
};
WriteResult<MonthSpan> normalize_span(const std::string& start, const std::optional<std::string>& end);

// The first day of the current month of the local clock, read anew per call:
// the month from which a migration ends an old card plan. Commands take the
// month from their context instead.
std::string current_month_text();


}  // namespace tillora
