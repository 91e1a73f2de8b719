#include "database/open_readonly.h"

#include <sqlite3.h>


namespace tillora {

std::expected<std::int64_t, LoadError> read_schema_version(const sqlite::Connection& conn) {
  auto st = conn.prepare("PRAGMA user_version");
  if (!st) return std::unexpected(LoadError::sqlite(st.error()));
  auto row = st->step();
  if (!row) return std::unexpected(LoadError::sqlite(row.error()));
  if (!*row) return std::unexpected(LoadError::sqlite({SQLITE_ERROR, "Query returned no rows"}));
  auto v = st->column_int64(0);
  if (!v) return std::unexpected(LoadError::sqlite(v.error()));
  return *v;
}

std::expected<void, LoadError> check_schema_version(const sqlite::Connection& conn) {
  auto v = read_schema_version(conn);
  if (!v) return std::unexpected(v.error());
  if (*v > SCHEMA_VERSION) return std::unexpected(LoadError::schema_too_new(*v, SCHEMA_VERSION));
  return {};
}

std::expected<sqlite::Connection, LoadError> open_readonly(const std::string& path) {
  auto conn = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
  if (!conn) return std::unexpected(LoadError::sqlite(conn.error()));
  if (auto ok = check_schema_version(*conn); !ok) return std::unexpected(ok.error());
  return std::move(*conn);
}

}  // namespace tillora
