// Preparing the database once at start-up.
//
// When a file is at the path it is opened read-write, which brings an older
// file up to the current schema (SCHEMA_VERSION) after saving a backup, and
// a current one is first read whole, so a damaged file is found before
// anything is written into it; otherwise a fresh database is built under
// "<db>.creating" and moved into place only when complete, never over a file
// that appeared meanwhile. A file with nothing in it (0 bytes, or a database
// with nothing in its schema) is set up the same way, in its place. The data
// folders are made 0700 and the new file 0600.
//
// Nothing here stops the start-up: each problem is one line on standard
// error saying what happened, and the outcome says whether it lasts
// (app/startup_gate.h). Nothing is made or changed for what is not a data
// file: a symbolic link to nothing, a folder or other non-file, a database
// that is not Tillora's.
#pragma once

#include <expected>
#include <ostream>
#include <string>

#include "app/context.h"
#include "app/startup_gate.h"
#include "errors/error.h"

namespace tillora {

// Prepares the database in process_context() (the path from db_path(), today
// from the clock); reports to std::cerr.
StartupOutcome bootstrap_database();

// The same in the caller's context (the path resolver's result and today, the
// date an older file's migration counts from), reporting to `err`.
StartupOutcome bootstrap_database(const CommandContext& ctx, std::ostream& err);

// "<db>.creating": where a fresh database is built.
std::string creating_path(const std::string& db_path);

}  // namespace tillora
