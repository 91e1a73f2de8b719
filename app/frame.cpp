/*
 * Implements the frame commands run in: it turns messages and lower-layer errors into ApiError
 * values, resolves request months, reads the context's database path, hands out connections kept
 * in one process-wide pool, and reads required body keys. Each opening first takes a kept
 * connection of the same path and mode and checks its schema version; if the check fails, it drops
 * that connection and opens a new one, which is then lent from the pool. The require_* readers
 * wrap the optional body readers, so an absent key or one of another kind becomes "<key>
 * required".
 */
#include "app/frame.h"

#include "database/open_readonly.h"
#include "database/schema.h"
#include "database/open_rw.h"

#include <fmt/format.h>


namespace tillora {

ApiError to_api_error(std::string message, ErrorCode code) {
  // The code is the text of the ErrorCode; the message is kept whole as the detail.
  return ApiError{std::string(error_code_text(code)), std::move(message)};
}

ApiError api_error(std::string_view text) { return to_api_error(std::string(text)); }

nlohmann::json error_to_value(ApiError error) {
  return nlohmann::json{{"code", std::move(error.code)}, {"detail", std::move(error.detail)}};
}

ApiError command_error(std::string_view command, const WriteError& error) {
  // Keeps the WriteError's code, while the LoadError overload below always answers code "error".
  return to_api_error(fmt::format("{}: {}", command, write_error_display(error)), error.code);
}

ApiError command_error(std::string_view command, const LoadError& error) {
  return to_api_error(fmt::format("{}: {}", command, load_error_display(error)));
}

// ---- Months ---------------------------------------------------------------

std::expected<std::string, ApiError> resolve_month_arg(const std::optional<std::string>& month,
                                                       Date current_month) {
  // Without a month argument the context's month is used as it is; with one, a parse failure ends
  // the call with "bad month: <reason>".
  Date d = current_month;
  if (month) {
    auto parsed = parse_request_month(*month);
    if (!parsed) return std::unexpected(to_api_error(fmt::format("bad month: {}", parsed.error())));
    d = *parsed;
  }
  return date_text(d);
}

// ---- Path and openings ----------------------------------------------------

std::expected<std::string, ApiError> command_db_path(const CommandContext& ctx) {
  if (!ctx.db_path) return std::unexpected(to_api_error(ctx.db_path.error()));
  return *ctx.db_path;
}

namespace {
ConnectionPool& kept_connections() {
  // A function-local static, built on first use and shared by every command in the process.
  static ConnectionPool pool;
  return pool;
}
}  // namespace

std::expected<PooledConnection, WriteError> kept_rw_connection(const std::string& path, const Date& today) {
  if (auto kept = kept_connections().take(path, PoolMode::read_write)) {
    // A kept read-write connection is reused only at exactly SCHEMA_VERSION; any other version, or
    // a failed read, drops it, so that open_rw can migrate the file.
    if (auto version = read_schema_version(*kept); version && *version == SCHEMA_VERSION) return std::move(*kept);
    kept->forget();
  }
  // The file's identity is read before opening and handed to the pool with the new connection.
  const auto before = file_identity(path);
  auto conn = open_rw(path, today);
  if (!conn) return std::unexpected(conn.error());
  return kept_connections().lend(std::move(*conn), path, PoolMode::read_write, before);
}

std::expected<PooledConnection, LoadError> kept_readonly_connection(const std::string& path) {
  if (auto kept = kept_connections().take(path, PoolMode::read_only)) {
    // The read-only check is check_schema_version, not an exact match, because this path never
    // migrates.
    if (check_schema_version(*kept)) return std::move(*kept);
    kept->forget();
  }
  const auto before = file_identity(path);
  auto conn = open_readonly(path);
  if (!conn) return std::unexpected(conn.error());
  return kept_connections().lend(std::move(*conn), path, PoolMode::read_only, before);
}

std::expected<PooledConnection, ApiError> open_rw_db(const std::string& path, const Date& today) {
  auto conn = kept_rw_connection(path, today);
  if (!conn) return std::unexpected(to_api_error(fmt::format("open db: {}", write_error_display(conn.error()))));
  return std::move(*conn);
}

std::expected<PooledConnection, ApiError> open_readonly_db(const std::string& path) {
  auto conn = kept_readonly_connection(path);
  if (!conn) return std::unexpected(to_api_error(fmt::format("open db: {}", load_error_display(conn.error()))));
  return std::move(*conn);
}

// ---- Required body keys ---------------------------------------------------

namespace {
template <class T>
std::expected<T, ApiError> required(std::optional<T> v, std::string_view key) {
  // An absent value, meaning missing or of another kind, becomes "<key> required" with no command
  // prefix, e.g. "label required".
  if (!v) return std::unexpected(api_error(fmt::format("{} required", key)));
  return std::move(*v);
}
}  // namespace

std::expected<std::int64_t, ApiError> require_integer(const nlohmann::json& body, std::string_view key) {
  return required(body_integer(body, key), key);
}
std::expected<double, ApiError> require_number(const nlohmann::json& body, std::string_view key) {
  return required(body_number(body, key), key);
}
std::expected<std::string, ApiError> require_text(const nlohmann::json& body, std::string_view key) {
  return required(body_text(body, key), key);
}
std::expected<bool, ApiError> require_bool(const nlohmann::json& body, std::string_view key) {
  return required(body_bool(body, key), key);
}

}  // namespace tillora
