/*
 * Wraps single SQL statements for the writers. prepare_statement binds values to numbered slots,
 * run executes a statement that returns no rows, and query_optional_int64 and query_int64 read the
 * first column of the first row. Any SQLite failure while preparing, binding, stepping or reading
 * becomes a WriteError::sqlite. The initializer_list overloads only turn their list into a span
 * and forward it.
 */
#include "db-writer/statements.h"

namespace tillora {

WriteResult<sqlite::Statement> prepare_statement(const sqlite::Connection& db, std::string_view sql,
                                                 std::span<const sqlite::Value> params) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(WriteError::sqlite(st.error()));
  // SQLite parameters start at 1, so the first value binds to ?1, the next to ?2, in list order.
  int index = 1;
  for (const auto& p : params) {
    if (auto b = st->bind(index++, p); !b) return std::unexpected(WriteError::sqlite(b.error()));
  }
  // The prepared statement is moved out of the expected, so the caller owns it from here on.
  return std::move(*st);
}

WriteResult<sqlite::Statement> prepare_statement(const sqlite::Connection& db, std::string_view sql,
                                                 std::initializer_list<sqlite::Value> params) {
  return prepare_statement(db, sql, std::span<const sqlite::Value>(params));
}

WriteResult<void> run(const sqlite::Connection& db, std::string_view sql, std::span<const sqlite::Value> params) {
  auto st = prepare_statement(db, sql, params);
  if (!st) return std::unexpected(st.error());
  if (auto r = st->run(); !r) return std::unexpected(WriteError::sqlite(r.error()));
  return {};
}

WriteResult<void> run(const sqlite::Connection& db, std::string_view sql, std::initializer_list<sqlite::Value> params) {
  return run(db, sql, std::span<const sqlite::Value>(params));
}

WriteResult<std::optional<std::int64_t>> query_optional_int64(const sqlite::Connection& db, std::string_view sql,
                                                              std::initializer_list<sqlite::Value> params) {
  auto st = prepare_statement(db, sql, params);
  if (!st) return std::unexpected(st.error());
  auto row = st->step();
  if (!row) return std::unexpected(WriteError::sqlite(row.error()));
  // No row is not an error here: the empty optional tells the caller that nothing matched.
  if (!*row) return std::optional<std::int64_t>{};
  // Only column 0 of the first row is read; any further rows are never stepped.
  auto v = st->column_int64(0);
  if (!v) return std::unexpected(WriteError::sqlite(v.error()));
  return std::optional<std::int64_t>{*v};
}

WriteResult<std::int64_t> query_int64(const sqlite::Connection& db, std::string_view sql,
                                      std::initializer_list<sqlite::Value> params) {
  auto v = query_optional_int64(db, sql, params);
  if (!v) return std::unexpected(v.error());
  // No row becomes a database-kind error with a fixed text; for example, an absent id 9 displays
  // as "sqlite: Query returned no rows".
  if (!*v) return std::unexpected(WriteError::sqlite("Query returned no rows"));
  return **v;
}

}  // namespace tillora
