/*
 * Prepares the query, steps once, and reads the first row into JSON by the key list. A step error,
 * no row or a column error each becomes a database error.
 */
#include "db-writer/read_back.h"

namespace tillora {

WriteResult<nlohmann::json> read_back(const sqlite::Connection& db, std::string_view sql,
                                      std::initializer_list<sqlite::Value> params, std::span<const KeyColumn> keys) {
  auto st = prepare_statement(db, sql, params);
  if (!st) return std::unexpected(st.error());
  auto row = st->step();
  if (!row) return std::unexpected(database_error(row.error()));
  if (!*row) return std::unexpected(database_error("Query returned no rows"));
  auto obj = read_columns(*st, keys);
  if (!obj) return std::unexpected(database_error(obj.error()));
  return std::move(*obj);
}

}  // namespace tillora
