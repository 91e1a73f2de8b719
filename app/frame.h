// The frame every command runs in.
//
// A command, once the dispatch has read its named arguments, goes through the
// same steps in a fixed order; each failure ends it with one message, and
// that message becomes the `ApiError` the caller receives:
//   1. path      `command_db_path`      -> "app_data_dir: <reason>"
//   2. opening   `open_rw_db` / `open_readonly_db` -> "open db: <error text>"
//   3. body      `require_*` readers    -> "<key> required" (no prefix)
//   4. work      `command_error`        -> "<command>: <lower layer's text>"
// The projection commands open no connection of their own and use their own
// prefixes instead of step 2 and of the command name.
// The path comes from the call's context (app/context.h); a connection belongs to one
// command at a time, and is kept for the next ones when it is done (see the
// openings below).
#pragma once

#include "app/context.h"
#include "database/connection_pool.h"
#include "database/load_error.h"
#include "sqlite/sqlite.h"
#include "app/json_kinds.h"
#include "db-writer/write_error.h"
#include "engine/model.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tillora {

// The error answer: `code` is "confirm_required", "budget_below_minimum" or
// "error", taken from the error where it arose (never from the message);
// `detail` is the whole message.
struct ApiError {
  std::string code;
  std::string detail;

  bool operator==(const ApiError&) const = default;
};

// What every command answers: a JSON value (null for the commands that
// answer nothing) or the error.
using CommandResult = std::expected<nlohmann::json, ApiError>;
// The answer of a command that writes its large document as JSON text itself
// (the projection and the checklist), or the error.
using WrittenResult = std::expected<std::string, ApiError>;

// A message as an error with the given code ("error" unless the failure
// itself said otherwise).
ApiError to_api_error(std::string message, ErrorCode code = ErrorCode::error);
// A fixed text ("label required") as an error.
ApiError api_error(std::string_view text);
// The JSON object {"code", "detail"} the caller receives.
nlohmann::json error_to_value(ApiError error);

// A failure of a command's work: "<command>: <the lower layer's text>",
// keeping the lower layer's code.
ApiError command_error(std::string_view command, const WriteError& error);
ApiError command_error(std::string_view command, const LoadError& error);

// ---- Months of requests ---------------------------------------------------

// A month argument as "YYYY-MM-DD": none gives `current_month`; a text goes
// through `parse_request_month` ("bad month: <reason>").
std::expected<std::string, ApiError> resolve_month_arg(const std::optional<std::string>& month,
                                                       Date current_month);

// ---- Path and openings ----------------------------------------------------

// The database path of the call's context, or "app_data_dir: <reason>".
std::expected<std::string, ApiError> command_db_path(const CommandContext& ctx);

// The command's own connection; a failure reads "open db: " and the opening's
// error text. The read-write opening brings an older file up to date first;
// the read-only opening never migrates.
//
// A connection goes back, when the command is done with it, to those kept
// for the next commands (database/connection_pool.h), and an opening takes a
// kept one of the same path and mode when one is free, its file still the
// one at the path and at a version the opening would accept as it is (the
// current one for read-write, which would otherwise migrate; not above it for
// read-only). So a command opens, reads the schema and prepares its
// statements only when no earlier command left it a connection. `today` is
// the caller's date, which a migration of an older file counts from.
std::expected<PooledConnection, ApiError> open_rw_db(const std::string& path, const Date& today);
std::expected<PooledConnection, ApiError> open_readonly_db(const std::string& path);
// The same with the opening's own error, for callers that word it themselves.
std::expected<PooledConnection, WriteError> kept_rw_connection(const std::string& path, const Date& today);
std::expected<PooledConnection, LoadError> kept_readonly_connection(const std::string& path);

// ---- Required body keys ---------------------------------------------------
// The optional readers are those of app/json_kinds.h (`body_integer`,
// `body_number`, `body_text`, `body_bool`, `body_clearable_*`). A required key
// that is absent or of another kind fails with "<key> required".

std::expected<std::int64_t, ApiError> require_integer(const nlohmann::json& body, std::string_view key);
std::expected<double, ApiError> require_number(const nlohmann::json& body, std::string_view key);
std::expected<std::string, ApiError> require_text(const nlohmann::json& body, std::string_view key);
std::expected<bool, ApiError> require_bool(const nlohmann::json& body, std::string_view key);

}  // namespace tillora
