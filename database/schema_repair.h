// The schema repair: the columns, the table and the indexes that earlier
// programs added without a version step of their own, so that a file may lack
// them whatever its user_version says. The opening adds them before the migration steps
// (which rely on them) and before any command reads the file.
//
// Invariants:
// - Additive only: a repair adds a column or a table the schema has and the
//   file lacks; it never drops, renames or rewrites, so a file that needs
//   nothing is left byte for byte as it was.
// - Each repair checks first (the column by its exact name, the table and
//   the indexes by IF NOT EXISTS), so running it twice changes nothing.
// - It begins no transaction of its own: for an older file it runs inside the
//   migration's (database/migrate.h, as its `Repair`), so a crash leaves the
//   file as its backup holds it; on a current file the opening runs it alone.
#pragma once

#include <expected>
#include <string_view>

#include "errors/sqlite_error.h"
#include "sqlite/sqlite.h"

namespace tillora {

// Adds what older files may lack: bills.parent_account_id,
// bills.escalation_rate, bill_amount_schedule.is_terminator and .source, the
// strategy_config table, the indexes of LIST_INDEXES_SQL and, on a file at
// kAmountChangesVersion or above, those of MONTH_INDEXES_SQL
// (schema/schema.h; an older file gets them from the repair after its
// migration).
std::expected<void, Error> ensure_schema(const sqlite::Connection& db);

// Whether `table` has a column named exactly `column` (a missing table has
// none). `table` must be one of the program's own fixed names.
std::expected<bool, Error> table_has_column(const sqlite::Connection& db, std::string_view table,
                                            std::string_view column);

}  // namespace tillora
