// The reads the upgrade steps share (database/migrate_v*.cpp): statements run
// as one step's SQL, rows read to their end before any of them is acted on,
// and whether an older file has a table or a column at all.
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "errors/sqlite_error.h"
#include "rows/row_reader.h"
#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::migrate {

using Result = std::expected<void, Error>;

Result exec(const sqlite::Connection& db, std::string_view sql);

// Reads every row of `sql` (with `params`) through `read`, before anything acts on them.
template <class T, class ReadRow>
WriteResult<std::vector<T>> read_all(const sqlite::Connection& db, std::string_view sql,
                                     const std::vector<sqlite::Value>& params, ReadRow read) {
  std::vector<T> rows;
  auto ok = each_row(db, sql, params, [&](Cols& c) { rows.push_back(read(c)); });
  if (!ok) return std::unexpected(database_error(ok.error()));
  return rows;
}

WriteResult<std::vector<std::int64_t>> read_ids(const sqlite::Connection& db, std::string_view sql);

WriteResult<bool> query_flag(const sqlite::Connection& db, std::string_view sql,
                             std::initializer_list<sqlite::Value> params);

WriteResult<bool> table_exists(const sqlite::Connection& db, std::string_view table);
WriteResult<bool> both_tables_exist(const sqlite::Connection& db, std::string_view a, std::string_view b);
WriteResult<bool> column_exists(const sqlite::Connection& db, std::string_view table, std::string_view column);

}  // namespace tillora::migrate
