#include "database/open_readonly.h"

#include <sqlite3.h>

#include <optional>

#include "rows/row_reader.h"
#include "schema/load_error.h"
#include "errors/sqlite_error.h"

namespace tillora {

std::expected<std::int64_t, Error> read_schema_version(const sqlite::Connection& conn) {
  std::optional<std::int64_t> v;
  auto ok = first_row(conn, "PRAGMA user_version", {}, [&](Cols& c) { v = c.integer(0); });
  if (!ok) return std::unexpected(database_error(ok.error()));
  if (!v) return std::unexpected(database_error({SQLITE_ERROR, "Query returned no rows"}));
  return *v;
}

std::expected<void, Error> check_schema_version(const sqlite::Connection& conn) {
  auto v = read_schema_version(conn);
  if (!v) return std::unexpected(v.error());
  if (*v > SCHEMA_VERSION) return std::unexpected(load_error::schema_too_new(*v, SCHEMA_VERSION));
  return {};
}

std::expected<sqlite::Connection, Error> open_readonly(const std::string& path) {
  auto conn = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
  if (!conn) return std::unexpected(database_error(conn.error()));
  if (auto ok = check_schema_version(*conn); !ok) return std::unexpected(ok.error());
  return std::move(*conn);
}

}  // namespace tillora
