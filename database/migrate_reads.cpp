/*
 * Small reads the upgrade steps share: each turns a database failure into the steps' Error, and
 * the existence checks reduce one EXISTS query to a bool.
 */
#include "database/migrate_reads.h"

#include <string>

namespace tillora::migrate {

Result exec(const sqlite::Connection& db, std::string_view sql) {
  if (auto r = db.exec(sql); !r) return std::unexpected(database_error(r.error()));
  return {};
}

WriteResult<std::vector<std::int64_t>> read_ids(const sqlite::Connection& db, std::string_view sql) {
  return read_all<std::int64_t>(db, sql, {}, [](Cols& c) { return c.integer(0); });
}

// Any nonzero integer counts as true; a failed query passes its error on.
WriteResult<bool> query_flag(const sqlite::Connection& db, std::string_view sql,
                             std::initializer_list<sqlite::Value> params) {
  auto v = query_int64(db, sql, params);
  if (!v) return std::unexpected(v.error());
  return *v != 0;
}

// Only rows of type 'table' count, so a view or index of that name gives false.
WriteResult<bool> table_exists(const sqlite::Connection& db, std::string_view table) {
  return query_flag(db, "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1)",
                    {std::string(table)});
}

// A missing first table, or an error, is returned as it is, and the second is not queried.
WriteResult<bool> both_tables_exist(const sqlite::Connection& db, std::string_view a, std::string_view b) {
  auto first = table_exists(db, a);
  if (!first || !*first) return first;
  return table_exists(db, b);
}

WriteResult<bool> column_exists(const sqlite::Connection& db, std::string_view table, std::string_view column) {
  return query_flag(db, "SELECT EXISTS(SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2)",
                    {std::string(table), std::string(column)});
}

}  // namespace tillora::migrate
