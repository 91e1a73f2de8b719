#include "app/openings.h"

#include "database/open_readonly.h"
#include "schema/schema.h"
#include "database/open_rw.h"
#include "errors/sqlite_error.h"


namespace tillora {

std::expected<std::string, Error> command_db_path(const CommandContext& ctx) {
  if (!ctx.db_path) return std::unexpected(Error{ErrorCode::no_data_dir, ctx.db_path.error()});
  return *ctx.db_path;
}

namespace {
Error at_opening(Error e) {
  e.step = "open db";
  return e;
}

ConnectionPool& kept_connections() {
  static ConnectionPool pool;
  return pool;
}
}  // namespace

std::expected<PooledConnection, Error> kept_rw_connection(const std::string& path, const Date& today) {
  if (auto kept = kept_connections().take(path, PoolMode::read_write)) {
    if (auto version = read_schema_version(*kept); version && *version == SCHEMA_VERSION) return std::move(*kept);
    kept->forget();
  }
  const auto before = file_identity(path);
  auto conn = open_rw(path, today);
  if (!conn) return std::unexpected(conn.error());
  return kept_connections().lend(std::move(*conn), path, PoolMode::read_write, before);
}

// A read-only command reads in one transaction, begun here: the version
// check and every statement after it see one snapshot of the file, and
// SQLite takes the file's lock once instead of once per statement (the
// locking and the journal check are most of what a small read costs). The
// transaction ends when the connection goes back to the pool.
std::expected<PooledConnection, Error> kept_readonly_connection(const std::string& path) {
  if (auto kept = kept_connections().take(path, PoolMode::read_only)) {
    if (kept->exec("BEGIN") && check_schema_version(*kept)) return std::move(*kept);
    kept->forget();
  }
  const auto before = file_identity(path);
  auto conn = open_readonly(path);
  if (!conn) return std::unexpected(conn.error());
  auto lent = kept_connections().lend(std::move(*conn), path, PoolMode::read_only, before);
  if (auto begun = lent.exec("BEGIN"); !begun) {
    lent.forget();
    return std::unexpected(database_error(begun.error()));
  }
  return lent;
}

std::expected<PooledConnection, Error> open_rw_db(const std::string& path, const Date& today) {
  auto conn = kept_rw_connection(path, today);
  if (!conn) return std::unexpected(at_opening(conn.error()));
  return std::move(*conn);
}

std::expected<PooledConnection, Error> open_readonly_db(const std::string& path) {
  auto conn = kept_readonly_connection(path);
  if (!conn) return std::unexpected(at_opening(conn.error()));
  return std::move(*conn);
}

}  // namespace tillora
