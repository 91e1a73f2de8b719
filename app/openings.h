// A command's database: the path from the call's context (app/context.h) and
// the command's own connection.
//
// A connection belongs to one command at a time, and is kept for the next
// ones when it is done.
#pragma once

#include "app/api_error.h"
#include "app/context.h"
#include "database/connection_pool.h"
#include "errors/error.h"

#include <expected>
#include <string>

namespace tillora {

// The database path of the call's context, or "app_data_dir: <reason>".
std::expected<std::string, Error> command_db_path(const CommandContext& ctx);

// The command's own connection; a failure is the opening's error at the step
// "open db". The read-write opening brings an older file up to date first;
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
// A read-only connection comes in a read transaction of its own: everything
// the command reads is one snapshot, and the transaction ends when the
// connection goes back.
std::expected<PooledConnection, Error> open_rw_db(const std::string& path, const Date& today);
std::expected<PooledConnection, Error> open_readonly_db(const std::string& path);
// The same with the opening's own error, for callers that word it themselves.
std::expected<PooledConnection, Error> kept_rw_connection(const std::string& path, const Date& today);
std::expected<PooledConnection, Error> kept_readonly_connection(const std::string& path);

}  // namespace tillora
