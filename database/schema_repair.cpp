#include "database/schema_repair.h"

#include "database/open_readonly.h"
#include "rows/row_reader.h"
#include "schema/schema.h"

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

}  // namespace

// A query that cannot be prepared is an error; a failure while the columns
// are read counts as "no such column", so the repair runs and reports what
// went wrong itself.
std::expected<bool, Error> table_has_column(const sqlite::Connection& db, std::string_view table,
                                            std::string_view column) {
  constexpr std::string_view kSql = "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2";
  // The connection keeps the statement, so the read below reuses it.
  if (auto st = db.prepare(kSql); !st) return std::unexpected(database_error(st.error()));
  auto found = first_row(db, kSql, {std::string(table), std::string(column)}, [](Cols&) {});
  return found.value_or(false);
}

std::expected<void, Error> ensure_schema(const sqlite::Connection& db) {
  for (const auto& repair : kColumnRepairs) {
    auto has = table_has_column(db, repair.table, repair.column);
    if (!has) return std::unexpected(has.error());
    if (*has) continue;
    if (auto r = db.exec(repair.statement); !r) return std::unexpected(database_error(r.error()));
  }
  if (auto r = db.exec(kCreateStrategyConfig); !r) return std::unexpected(database_error(r.error()));
  if (auto r = db.exec(LIST_INDEXES_SQL); !r) return std::unexpected(database_error(r.error()));
  auto version = read_schema_version(db);
  if (!version) return std::unexpected(version.error());
  if (*version >= kAmountChangesVersion)
    if (auto r = db.exec(MONTH_INDEXES_SQL); !r) return std::unexpected(database_error(r.error()));
  return {};
}

}  // namespace tillora
