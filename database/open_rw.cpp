#include "database/open_rw.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "database/load_error.h"
#include "database/schema.h"
#include "database/migrate.h"
#include "db-writer/statements.h"

namespace tillora {
namespace {

constexpr const char* kCreateStrategyConfig =
    "CREATE TABLE IF NOT EXISTS strategy_config ("
    " id INTEGER PRIMARY KEY CHECK (id = 1),"
    " attack_order TEXT NOT NULL,"
    " monthly_budget REAL NULL,"
    " applied_at TEXT NOT NULL,"
    " debt_free_month TEXT NULL)";

struct ColumnRepair {
  const char* table;
  const char* column;
  const char* statement;
};

// Columns that the schema has and older files may lack, in the order they are
// checked. bills.escalation_rate: the readers select it, so a file without it
// would migrate and then never project.
constexpr ColumnRepair kColumnRepairs[] = {
    {"bills", "parent_account_id",
     "ALTER TABLE bills ADD COLUMN parent_account_id INTEGER NULL REFERENCES accounts(id) ON DELETE CASCADE"},
    {"bills", "escalation_rate", "ALTER TABLE bills ADD COLUMN escalation_rate REAL NULL"},
    {"bill_amount_schedule", "is_terminator",
     "ALTER TABLE bill_amount_schedule ADD COLUMN is_terminator INTEGER NOT NULL DEFAULT 0"},
    {"bill_amount_schedule", "source", "ALTER TABLE bill_amount_schedule ADD COLUMN source TEXT NOT NULL DEFAULT 'user'"},
};

struct BackupDeleter {
  void operator()(sqlite3_backup* b) const { sqlite3_backup_finish(b); }
};

// Copies the open database into `target` through SQLite's online backup,
// which holds a read lock for the whole copy, so the copy is consistent. The
// copy is written under a temporary name and renamed over `target` only when
// complete: an interrupted backup never leaves a truncated file at `target`.
// Returns the failure's text, or nothing.
std::optional<std::string> write_backup(const sqlite::Connection& db, const std::string& target) {
  const std::string partial = target + ".partial";
  std::remove(partial.c_str());
  std::optional<std::string> failure;
  {
    auto dest = sqlite::Connection::open(partial, sqlite::OpenMode::create);
    if (!dest) {
      failure = dest.error().message;
    } else {
      std::unique_ptr<sqlite3_backup, BackupDeleter> backup(
          sqlite3_backup_init(dest->handle(), "main", db.handle(), "main"));
      if (!backup) {
        failure = sqlite3_errmsg(dest->handle());
      } else {
        const int rc = sqlite3_backup_step(backup.get(), -1);
        backup.reset();
        if (rc != SQLITE_DONE) failure = sqlite3_errstr(rc);
      }
    }
  }  // the copy is closed (and flushed) before it is moved into place
  if (!failure && std::rename(partial.c_str(), target.c_str()) != 0) failure = std::strerror(errno);
  if (failure) std::remove(partial.c_str());
  return failure;
}

}  // namespace

std::string pre_migration_backup_path(const std::string& db_path) { return db_path + ".pre-migration.bak"; }

std::expected<bool, WriteError> table_has_column(const sqlite::Connection& db, std::string_view table,
                                                 std::string_view column) {
  auto st = db.prepare("SELECT name FROM pragma_table_info(?1)");
  if (!st) return std::unexpected(WriteError::sqlite(st.error()));
  if (auto b = st->bind(1, table); !b) return std::unexpected(WriteError::sqlite(b.error()));
  while (true) {
    auto row = st->step();
    if (!row || !*row) return false;
    auto name = st->column_text(0);
    if (name && *name == column) return true;
  }
}

std::expected<void, WriteError> ensure_schema(const sqlite::Connection& db) {
  for (const auto& repair : kColumnRepairs) {
    auto has = table_has_column(db, repair.table, repair.column);
    if (!has) return std::unexpected(has.error());
    if (*has) continue;
    if (auto r = db.exec(repair.statement); !r) return std::unexpected(WriteError::sqlite(r.error()));
  }
  if (auto r = db.exec(kCreateStrategyConfig); !r) return std::unexpected(WriteError::sqlite(r.error()));
  return {};
}

std::expected<sqlite::Connection, WriteError> open_rw(const std::string& path, const Date& today) {
  auto db = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
  if (!db) return std::unexpected(WriteError::sqlite(db.error()));
  if (auto r = db->exec("PRAGMA foreign_keys = ON"); !r) return std::unexpected(WriteError::sqlite(r.error()));

  auto version = query_int64(*db, "PRAGMA user_version");
  if (!version) return std::unexpected(version.error());
  if (*version > SCHEMA_VERSION)
    return std::unexpected(WriteError::invalid(schema_too_new_text(*version, SCHEMA_VERSION)));
  if (*version < SCHEMA_VERSION) {
    const std::string backup = pre_migration_backup_path(path);
    if (auto failure = write_backup(*db, backup))
      return std::unexpected(WriteError::invalid(fmt::format(
          "could not write the pre-migration backup to {} ({}). Tillora needs to update this database's format "
          "and will not do that without saving a copy first — free up disk space or fix permissions on that "
          "folder, then reopen.",
          backup, *failure)));
  }
  if (auto r = ensure_schema(*db); !r) return std::unexpected(r.error());
  if (auto r = migrate::run(*db, today); !r) return std::unexpected(r.error());
  return std::move(*db);
}

}  // namespace tillora
