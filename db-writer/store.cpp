/*
 * Holds the steps shared by every record writer: an immediate-transaction guard, getters that turn
 * one row into a JSON object from a list of keyed columns, single-statement helpers, insert,
 * update and delete wrappers, and month-text checks. Every write wrapper follows one order: begin,
 * check or write, read back, then commit. Any failure returns at once, and the Transaction
 * destructor rolls back what was started. A getter failure of any kind is reported as "<entity>
 * <id> not found".
 */
#include "db-writer/store.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>

#include <fmt/format.h>

namespace tillora {

// ---------------------------------------------------------------- transactions

WriteResult<Transaction> Transaction::begin(const sqlite::Connection& db) {
  // BEGIN IMMEDIATE takes the write lock at once, so a conflicting writer fails here rather than
  // part way through. Begin also fails when a transaction is already open, and the test expects a
  // "within a transaction" message.
  if (auto r = db.exec("BEGIN IMMEDIATE"); !r) return std::unexpected(WriteError::sqlite(r.error()));
  // The guard keeps a pointer to the connection, so the connection must outlive the guard.
  return Transaction(&db);
}

Transaction::~Transaction() {
  // Rolling back here means an early return anywhere after begin leaves no trace. After a
  // successful commit, the connection is back in autocommit, so nothing is rolled back.
  if (db_ != nullptr) rollback_if_open(*db_);
}

WriteResult<void> Transaction::commit() {
  // A failed COMMIT is returned to the caller; if the transaction is still open afterwards, the
  // destructor rolls it back.
  if (auto r = db_->exec("COMMIT"); !r) return std::unexpected(WriteError::sqlite(r.error()));
  return {};
}

void rollback_if_open(const sqlite::Connection& db) {
  // sqlite3_get_autocommit returns 0 only while a transaction is open, so ROLLBACK is sent only
  // then. Its result is discarded, so this function has no failure to report.
  if (db.handle() != nullptr && sqlite3_get_autocommit(db.handle()) == 0) (void)db.exec("ROLLBACK");
}

// ---------------------------------------------------------------- getters

WriteError not_found(std::string_view entity, std::int64_t id) {
  // For example, not_found("bill", 42) is the invalid error "bill 42 not found".
  return WriteError::invalid(fmt::format("{} {} not found", entity, id));
}

namespace {

// JSON has no form for NaN or infinity, so those values become null; the test stores infinity and
// reads the amount back as null.
nlohmann::json real_json(double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr); }
nlohmann::json to_json(std::int64_t v) { return v; }
nlohmann::json to_json(double v) { return real_json(v); }
nlohmann::json to_json(std::string v) { return nlohmann::json(std::move(v)); }
template <class T>
nlohmann::json to_json(std::optional<T> v) {
  // An absent optional column becomes JSON null; a present value goes through the matching
  // overload above.
  return v ? to_json(std::move(*v)) : nlohmann::json(nullptr);
}

template <class T>
std::expected<nlohmann::json, sqlite::Error> as_json(sqlite::Result<T> r) {
  // The SQLite error passes through unchanged, so the caller decides how to report it.
  if (!r) return std::unexpected(std::move(r.error()));
  return to_json(std::move(*r));
}

std::expected<nlohmann::json, sqlite::Error> read_column(const sqlite::Statement& st, int i, ColumnKind kind) {
  // Each ColumnKind picks a typed column reader. The optional kinds map NULL to JSON null, while a
  // NULL in a plain text column fails, as the getter test shows.
  switch (kind) {
    case ColumnKind::integer: return as_json(st.column_int64(i));
    case ColumnKind::real: return as_json(st.column_double(i));
    case ColumnKind::text: return as_json(st.column_text(i));
    case ColumnKind::optional_integer: return as_json(st.column_optional_int64(i));
    case ColumnKind::optional_real: return as_json(st.column_optional_double(i));
    case ColumnKind::optional_text: return as_json(st.column_optional_text(i));
  }
  // This is reached only when kind holds a value outside the enumerators, because every case above
  // returns.
  return std::unexpected(sqlite::Error{SQLITE_MISMATCH, "unknown column kind"});
}

}  // namespace

WriteResult<sqlite::Statement> prepare_statement(const sqlite::Connection& db, std::string_view sql,
                                                 std::initializer_list<sqlite::Value> params) {
  // Values bind to ?1, ?2 and so on in list order; a failure to prepare or to bind becomes a
  // database error.
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(WriteError::sqlite(st.error()));
  int index = 1;
  for (const auto& p : params) {
    if (auto b = st->bind(index++, p); !b) return std::unexpected(WriteError::sqlite(b.error()));
  }
  return std::move(*st);
}

WriteResult<nlohmann::json> get_row(const sqlite::Connection& db, std::string_view sql, std::int64_t id,
                                    std::span<const KeyColumn> keys, std::string_view entity) {
  // The id is the only value bound and goes to ?1, so sql must select its row through that
  // placeholder.
  auto st = prepare_statement(db, sql, {id});
  // A statement that cannot be prepared also reads as not found, so callers of a getter never see
  // SQLite's own text.
  if (!st) return std::unexpected(not_found(entity, id));
  auto row = st->step();
  if (!row || !*row) return std::unexpected(not_found(entity, id));
  nlohmann::json obj = nlohmann::json::object();
  // Column i of the result fills keys[i], so the SELECT list must match the key list in order. The
  // JSON object keeps its keys sorted, which is why the test's dump shows amount before id.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto v = read_column(*st, static_cast<int>(i), keys[i].kind);
    if (!v) return std::unexpected(not_found(entity, id));
    obj[keys[i].key] = std::move(*v);
  }
  return obj;
}

WriteResult<void> require_row(const sqlite::Connection& db, std::string_view sql, std::int64_t id,
                              std::string_view entity) {
  // Only whether a first row exists matters here; none of its columns are read.
  auto st = prepare_statement(db, sql, {id});
  if (!st) return std::unexpected(not_found(entity, id));
  auto row = st->step();
  if (!row || !*row) return std::unexpected(not_found(entity, id));
  return {};
}

WriteResult<void> run(const sqlite::Connection& db, std::string_view sql, std::initializer_list<sqlite::Value> params) {
  auto st = prepare_statement(db, sql, params);
  if (!st) return std::unexpected(st.error());
  if (auto r = st->run(); !r) return std::unexpected(WriteError::sqlite(r.error()));
  return {};
}

WriteResult<std::optional<std::int64_t>> query_optional_int64(const sqlite::Connection& db, std::string_view sql,
                                                              std::initializer_list<sqlite::Value> params) {
  auto st = prepare_statement(db, sql, params);
  if (!st) return std::unexpected(st.error());
  auto row = st->step();
  if (!row) return std::unexpected(WriteError::sqlite(row.error()));
  if (!*row) return std::optional<std::int64_t>{};
  auto v = st->column_int64(0);
  if (!v) return std::unexpected(WriteError::sqlite(v.error()));
  return std::optional<std::int64_t>{*v};
}

WriteResult<std::int64_t> query_int64(const sqlite::Connection& db, std::string_view sql,
                                      std::initializer_list<sqlite::Value> params) {
  auto v = query_optional_int64(db, sql, params);
  if (!v) return std::unexpected(v.error());
  if (!*v) return std::unexpected(WriteError::sqlite("Query returned no rows"));
  return **v;
}

// A failed step returns its error while tx is still open, so the destructor rolls back; only a
// step that succeeds reaches commit.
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

WriteResult<nlohmann::json> insert_row(const sqlite::Connection& db, const std::function<WriteResult<void>()>& insert,
                                       RowGetter get) {
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  if (auto r = insert(); !r) return std::unexpected(r.error());
  // The row id is read right after the insert and inside the same transaction, so it names the row
  // this insert created, and the read-back sees that row before commit.
  auto row = get(db, db.last_insert_rowid());
  // If the read-back fails, its error is returned and the guard undoes the insert.
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

WriteResult<nlohmann::json> insert_row(const sqlite::Connection& db, std::string_view sql,
                                       std::initializer_list<sqlite::Value> params, RowGetter get) {
  return insert_row(db, [&] { return run(db, sql, params); }, get);
}

WriteResult<nlohmann::json> change_existing_row(const sqlite::Connection& db, std::int64_t id,
                                                std::string_view exists_sql, std::string_view entity,
                                                const std::function<WriteResult<void>()>& write,
                                                const std::function<WriteResult<nlohmann::json>()>& read_back) {
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  // The existence check runs inside the immediate transaction, so no other writer can remove the
  // row between the check and the write. A missing row gives "<entity> <id> not found", and
  // nothing is written.
  if (auto found = require_row(db, exists_sql, id, entity); !found) return std::unexpected(found.error());
  if (auto w = write(); !w) return std::unexpected(w.error());
  auto row = read_back();
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

WriteResult<nlohmann::json> update_existing_row(const sqlite::Connection& db, std::int64_t id,
                                                std::string_view exists_sql, std::string_view entity,
                                                std::string_view update_sql,
                                                std::initializer_list<sqlite::Value> params, RowGetter get) {
  // update_sql receives only params, so the id it targets must be among them; the read-back calls
  // get with the same id.
  return change_existing_row(
      db, id, exists_sql, entity, [&] { return run(db, update_sql, params); }, [&] { return get(db, id); });
}

WriteResult<void> delete_existing_row(const sqlite::Connection& db, std::int64_t id, std::string_view exists_sql,
                                      std::string_view entity, std::string_view delete_sql) {
  // The delete binds the id as ?1. The read-back step returns JSON null because a deleted row has
  // nothing to read, and that value is dropped below.
  auto done = change_existing_row(
      db, id, exists_sql, entity, [&] { return run(db, delete_sql, {id}); },
      []() -> WriteResult<nlohmann::json> { return nullptr; });
  if (!done) return std::unexpected(done.error());
  return {};
}

// ---------------------------------------------------------------- month texts

WriteResult<std::string> normalize_month(std::string_view text) {
  auto m = normalize_month_text(text);
  // The month text's own message is kept and marked invalid; for example, "2024-5" gives "invalid:
  // bad month: 2024-5".
  if (!m) return std::unexpected(WriteError::invalid(m.error()));
  return std::move(*m);
}

WriteResult<std::optional<std::string>> normalize_optional_month(const std::optional<std::string>& text) {
  // An absent month stays absent and is not an error; an empty string counts as present and is
  // checked like any other text.
  if (!text) return std::optional<std::string>{};
  auto m = normalize_month(*text);
  if (!m) return std::unexpected(m.error());
  return std::optional<std::string>{std::move(*m)};
}

WriteResult<MonthSpan> normalize_span(const std::string& start, const std::optional<std::string>& end) {
  // The start month is checked first, so when both months are bad, the start's error is the one
  // returned.
  auto s = normalize_month(start);
  if (!s) return std::unexpected(s.error());
  auto e = normalize_optional_month(end);
  if (!e) return std::unexpected(e.error());
  return MonthSpan{std::move(*s), std::move(*e)};
}

}  // namespace tillora
