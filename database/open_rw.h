// The read-write opening: the only way to a connection that may write.
//
// In this order, stopping at the first failure (the connection is then
// closed and never handed out half-prepared):
//   1. open the existing file read-write (never created here; the path is a
//      plain file name), foreign keys on;
//   2. refuse a file whose user_version is above SCHEMA_VERSION, untouched;
//   3. below SCHEMA_VERSION, save a consistent copy to "<db>.pre-migration.bak"
//      first (written under a temporary name, renamed over the backup only
//      when complete); no change happens without it;
//   4. the additive repairs of ensure_schema, each statement on its own;
//   5. migrate::run, one transaction of its own.
// `today` is the caller's date: the month from which a migration starts or
// ends what it writes.
#pragma once

#include <string>
#include <string_view>

#include "sqlite/sqlite.h"
#include "db-writer/write_error.h"
#include "engine/months.h"

namespace tillora {

// A read-write connection at schema version 6, or the first error met.
std::expected<sqlite::Connection, WriteError> open_rw(const std::string& path, const Date& today);

// "<db>.pre-migration.bak": the backup written before a migration.
std::string pre_migration_backup_path(const std::string& db_path);

// Adds what older files may lack: bills.parent_account_id,
// bills.escalation_rate, bill_amount_schedule.is_terminator and .source, and
// the strategy_config table.
std::expected<void, WriteError> ensure_schema(const sqlite::Connection& db);

// Whether `table` has a column named exactly `column` (a missing table has
// none). `table` must be one of the program's own fixed names.
std::expected<bool, WriteError> table_has_column(const sqlite::Connection& db, std::string_view table,
                                                 std::string_view column);

}  // namespace tillora
