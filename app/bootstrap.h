// Preparing the database once at start-up.
//
// When a file is at the path it is opened read-write, which brings an older
// file up to the current schema; otherwise a fresh database is built under
// "<db>.creating" and moved into place only when complete, never over a file
// that appeared meanwhile. Nothing here stops the start-up: each problem is
// one line on standard error.
#pragma once

#include <expected>
#include <ostream>
#include <string>

#include "app/context.h"
#include "db-writer/write_error.h"

namespace tillora {

// Prepares the database in process_context() (the path from db_path(), today
// from the clock); reports to std::cerr.
void bootstrap_database();

// The same in the caller's context (the path resolver's result and today, the
// date an older file's migration counts from), reporting to `err`.
void bootstrap_database(const CommandContext& ctx, std::ostream& err);

// Creates a fresh database at schema version 6 with its seed rows at `path`
// (folders included), unless something is already there.
std::expected<void, WriteError> create_fresh_db(const std::string& path);

// "<db>.creating": where a fresh database is built.
std::string creating_path(const std::string& db_path);

}  // namespace tillora
