/*
 * Wraps single statements for writers and scalar reads, turning every SQLite failure into the
 * application's Error through database_error. prepare_statement prepares the statement and binds
 * the parameters to positions 1, 2, ... in order. run builds on it and runs the statement to its
 * end. query_optional_int64 reads through first_row, and query_int64 builds on that, making a
 * missing row an error. Each initializer_list overload forwards to its span form, and no parameter
 * count is compared here, unlike in rows_json.
 */
#include "rows/statements.h"

#include <vector>

#include "rows/row_reader.h"

namespace tillora {

WriteResult<sqlite::Statement> prepare_statement(const sqlite::Connection& db, std::string_view sql,
                                                 std::span<const sqlite::Value> params) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(database_error(st.error()));
  int index = 1;
  for (const auto& p : params) {
    // The first bind that fails ends preparation, and the prepared statement is dropped along with
    // it.
    if (auto b = st->bind(index++, p); !b) return std::unexpected(database_error(b.error()));
  }
  return std::move(*st);
}

WriteResult<sqlite::Statement> prepare_statement(const sqlite::Connection& db, std::string_view sql,
                                                 std::initializer_list<sqlite::Value> params) {
  return prepare_statement(db, sql, std::span<const sqlite::Value>(params));
}

WriteResult<void> run(const sqlite::Connection& db, std::string_view sql, std::span<const sqlite::Value> params) {
  auto st = prepare_statement(db, sql, params);
  if (!st) return std::unexpected(st.error());
  if (auto r = st->run(); !r) return std::unexpected(database_error(r.error()));
  return {};
}

WriteResult<void> run(const sqlite::Connection& db, std::string_view sql, std::initializer_list<sqlite::Value> params) {
  return run(db, sql, std::span<const sqlite::Value>(params));
}

WriteResult<std::optional<std::int64_t>> query_optional_int64(const sqlite::Connection& db, std::string_view sql,
                                                              std::initializer_list<sqlite::Value> params) {
  std::optional<std::int64_t> v;
  // Only the first row is stepped; a first column that is not an integer fails the call rather
  // than giving no value.
  auto ok = first_row(db, sql, std::vector<sqlite::Value>(params), [&](Cols& c) { v = c.integer(0); });
  if (!ok) return std::unexpected(database_error(ok.error()));
  return v;
}

WriteResult<std::int64_t> query_int64(const sqlite::Connection& db, std::string_view sql,
                                      std::initializer_list<sqlite::Value> params) {
  auto v = query_optional_int64(db, sql, params);
  if (!v) return std::unexpected(v.error());
  // The outer result holds a value here, so an empty optional means there was no row, for example
  // id = 9 in a table holding only id 1.
  if (!*v) return std::unexpected(database_error("Query returned no rows"));
  return **v;
}

}  // namespace tillora
