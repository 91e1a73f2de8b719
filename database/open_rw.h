// The read-write opening: the only way to a connection that may write.
//
// In this order, stopping at the first failure (the connection is then
// closed and never handed out half-prepared):
//   1. open the existing file read-write (never created here; the path is a
//      plain file name), foreign keys on;
//   2. refuse a file whose user_version is above SCHEMA_VERSION, untouched;
//   3. below SCHEMA_VERSION, refuse a file that cannot be written (SQLite
//      would have opened it for reading only), then take the upgrade hold
//      (database/upgrade_hold.h: one program at a time, kept until step 4 has
//      committed) and read the version again: a file another program
//      upgraded meanwhile is current, with no backup of its own; below
//      SCHEMA_VERSION still, save a byte-for-byte copy
//      first (database/backup.h: verified before it takes the backup's name,
//      earlier backups kept); no change happens without it, and a file that
//      does not read as a database, or is not one of Tillora's, is refused,
//      untouched, with no copy;
//      at SCHEMA_VERSION, when the caller asks for the whole file to be
//      checked (the start-up), refuse a file that does not read whole or is
//      not Tillora's, untouched;
//   4. below SCHEMA_VERSION, migrate::run with the additive repairs of
//      ensure_schema (database/schema_repair.h) first, all in one transaction: the file is either as
//      its backup holds it or fully migrated, whenever a crash comes;
//   5. ensure_schema on its own, which only a current file can still need.
// `today` is the caller's date: the month from which a migration starts or
// ends what it writes.
#pragma once

#include <string>

#include "database/backup.h"
#include "sqlite/sqlite.h"
#include "errors/sqlite_error.h"
#include "engine/months.h"

namespace tillora {

// What kind of trouble an opening met, for a caller that must tell one that
// lasts (the file stays as it is until someone acts) from one that passes.
enum class OpeningProblem {
  other,                // anything else (a failed repair or migration, a missing file)
  busy,                 // another connection held the file past the busy timeout: passes
  newer_file,           // written by a newer version of the program
  damaged_file,         // the file does not read as a database
  blank_file,           // a database with nothing in it (an empty file): nothing to lose
  foreign_file,         // a database, but not one of Tillora's
  not_writable,         // an older file that can be read but not written, so is not migrated
  backup_not_writable,  // an older file that cannot be backed up, so is not migrated
};

// How much of a current file an opening reads before anything writes into it.
enum class FileCheck {
  header,      // its version (an older file is checked whole by its backup)
  whole_file,  // every page, and whether it is Tillora's: once per start, not per command
};

struct OpeningError {
  OpeningProblem problem = OpeningProblem::other;
  Error error;
  std::string cause;  // the short reason (the system's or SQLite's text), for a caller's own words
};

// A read-write connection at SCHEMA_VERSION, or the first error met.
std::expected<sqlite::Connection, Error> open_rw(const std::string& path, const Date& today);
// The same, with the kind of the trouble.
std::expected<sqlite::Connection, OpeningError> open_rw_classified(const std::string& path, const Date& today,
                                                                   FileCheck check = FileCheck::header);

// The kind of a database error met while opening.
OpeningProblem opening_problem_of(const sqlite::Error& e);

}  // namespace tillora
