#include "database/open_rw.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "schema/load_error.h"
#include "schema/schema.h"
#include "database/file_checks.h"
#include "database/migrate.h"
#include "database/schema_repair.h"
#include "database/upgrade_hold.h"
#include "rows/row_reader.h"

namespace tillora {

OpeningProblem opening_problem_of(const sqlite::Error& e) {
  switch (e.code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return OpeningProblem::busy;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return OpeningProblem::damaged_file;
    default:
      return OpeningProblem::other;
  }
}

namespace {

std::unexpected<OpeningError> opening_failed(OpeningProblem problem, Error error, std::string cause = {}) {
  if (cause.empty()) cause = error.message;
  return std::unexpected(OpeningError{problem, std::move(error), std::move(cause)});
}

std::unexpected<OpeningError> opening_failed(const sqlite::Error& e) {
  return opening_failed(opening_problem_of(e), database_error(e));
}

std::unexpected<OpeningError> damaged(const std::string& path, const std::string& reason) {
  return opening_failed(
      OpeningProblem::damaged_file,
      invalid_error(fmt::format("the database file {} cannot be read as a database ({}); it was left as it is", path,
                                reason)),
      reason);
}

// A file that holds nothing, or is not Tillora's.
std::unexpected<OpeningError> not_a_data_file(const std::string& path, FileContent content) {
  const std::string reason(content_reason(content));
  if (content == FileContent::blank)
    return opening_failed(OpeningProblem::blank_file,
                          invalid_error(fmt::format("the database file {} holds nothing: it is empty", path)), reason);
  return opening_failed(
      OpeningProblem::foreign_file,
      invalid_error(fmt::format("the database file {} is not a Tillora data file ({}); it was left as it is", path,
                                reason)),
      reason);
}

std::expected<void, OpeningError> read_version(const sqlite::Connection& db, std::int64_t& version) {
  if (auto read = first_row(db, "PRAGMA user_version", {}, [&](Cols& c) { version = c.integer(0); }); !read)
    return opening_failed(read.error());
  return {};
}

// Saves the copy an older file's migration needs.
std::expected<void, OpeningError> back_up(const sqlite::Connection& db, const std::string& path, std::int64_t version) {
  auto saved = write_pre_migration_backup(db, path, version);
  if (saved) return {};
  const std::string& reason = saved.error().reason;
  switch (saved.error().kind) {
    case BackupFailure::Kind::unreadable_source: return damaged(path, reason);
    case BackupFailure::Kind::blank_source: return not_a_data_file(path, FileContent::blank);
    case BackupFailure::Kind::foreign_source: return not_a_data_file(path, FileContent::foreign);
    case BackupFailure::Kind::busy:
      return opening_failed(
          OpeningProblem::busy,
          database_error(fmt::format("could not back up the database before updating it: {}", reason)), reason);
    case BackupFailure::Kind::not_written: break;
  }
  return opening_failed(OpeningProblem::backup_not_writable,
                        invalid_error(fmt::format(
                            "could not write the pre-migration backup to {} ({}). Tillora needs to update this "
                            "database's format and will not do that without saving a copy first — free up disk space "
                            "or fix permissions on that folder, then reopen.",
                            pre_migration_backup_path(path), reason)),
                        reason);
}

// Holds an older file's backup and upgrade for this program alone, and
// reads the file's version again under the hold: another program may have
// upgraded it meanwhile, and then there is nothing to back up.
std::expected<UpgradeHold, OpeningError> hold_upgrade(const sqlite::Connection& db, const std::string& path,
                                                      std::int64_t& version) {
  // The hold would be for a migration that cannot be written.
  if (sqlite3_db_readonly(db.handle(), "main") == 1)
    return opening_failed(OpeningProblem::not_writable,
                          database_error(sqlite::Error{SQLITE_READONLY, sqlite3_errstr(SQLITE_READONLY)}),
                          std::strerror(EACCES));
  auto hold = UpgradeHold::take(path);
  if (!hold) {
    const std::string reason = hold.error().reason();
    return opening_failed(OpeningProblem::backup_not_writable,
                          invalid_error(fmt::format(
                              "could not take the upgrade lock {} ({}). Tillora updates this database's format one "
                              "program at a time and will not do it without that lock — fix permissions on that "
                              "folder, then reopen.",
                              hold.error().path, reason)),
                          reason);
  }
  if (auto read = read_version(db, version); !read) return std::unexpected(std::move(read.error()));
  return std::move(*hold);
}

// Reads a current file whole before anything writes into it.
std::expected<void, OpeningError> check_whole_file(const sqlite::Connection& db, const std::string& path) {
  if (auto whole = check_reads_whole(db); !whole) {
    if (opening_problem_of(whole.error()) == OpeningProblem::damaged_file) return damaged(path, whole.error().message);
    return opening_failed(whole.error());
  }
  auto content = file_content(db);
  if (!content) return opening_failed(content.error());
  if (*content != FileContent::tillora) return not_a_data_file(path, *content);
  return {};
}

}  // namespace

std::expected<sqlite::Connection, OpeningError> open_rw_classified(const std::string& path, const Date& today,
                                                                   FileCheck check) {
  auto db = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
  if (!db) return opening_failed(db.error());
  if (auto r = db->exec("PRAGMA foreign_keys = ON"); !r) return opening_failed(r.error());

  std::int64_t version = 0;
  // The first read of the file: where a damaged header or a lock shows.
  if (auto read = read_version(*db, version); !read) return std::unexpected(std::move(read.error()));
  // Kept until the upgrade has committed, or this opening has failed.
  std::optional<UpgradeHold> hold;
  if (version < SCHEMA_VERSION) {
    auto held = hold_upgrade(*db, path, version);
    if (!held) return std::unexpected(std::move(held.error()));
    hold.emplace(std::move(*held));
  }
  if (version > SCHEMA_VERSION)
    return opening_failed(OpeningProblem::newer_file, invalid_error(schema_too_new_text(version, SCHEMA_VERSION)));
  if (version < SCHEMA_VERSION) {
    if (auto saved = back_up(*db, path, version); !saved) return std::unexpected(std::move(saved.error()));
  } else if (check == FileCheck::whole_file) {
    if (auto sound = check_whole_file(*db, path); !sound) return std::unexpected(std::move(sound.error()));
  }
  // An older file's repairs run inside the migration's transaction: a crash
  // at any moment leaves the file as its backup holds it, never half
  // repaired, so the next start finds that backup already kept instead of
  // copying a changed file over the slots.
  if (auto r = migrate::run(*db, today, ensure_schema); !r) return opening_failed(OpeningProblem::other, r.error());
  // A current file (never backed up) gets what it may lack on its own.
  if (auto r = ensure_schema(*db); !r) return opening_failed(OpeningProblem::other, r.error());
  return std::move(*db);
}

std::expected<sqlite::Connection, Error> open_rw(const std::string& path, const Date& today) {
  auto db = open_rw_classified(path, today);
  if (!db) return std::unexpected(std::move(db.error().error));
  return std::move(*db);
}

}  // namespace tillora
