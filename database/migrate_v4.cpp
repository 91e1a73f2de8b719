// Upgrade to version 4: transfers admitted as completed events, by a rebuild
// of event_completions under the current vocabulary's CHECK (which the
// paycheck ticks' step reuses).
#include "database/migrate_steps.h"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "engine/vocabulary.h"
#include "schema/sql_text.h"

namespace tillora::migrate {
namespace {

// The table as a fresh file has it, its CHECK written from the vocabulary.
constexpr std::string rebuild_event_completions() {
  std::string sql = R"sql(
CREATE TABLE event_completions_rebuilt (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    event_type   TEXT    NOT NULL CHECK (event_type IN ()sql";
  sql += sql_text::check_values(vocabulary::kEventTypes, 4, 56);
  sql += R"sql()),
    event_id     INTEGER NOT NULL,
    month        TEXT    NOT NULL,
    completed_at TEXT    NOT NULL DEFAULT (datetime('now')),
    UNIQUE (event_type, event_id, month)
);
INSERT INTO event_completions_rebuilt (id, event_type, event_id, month, completed_at)
    SELECT id, event_type, event_id, month, completed_at FROM event_completions;
DROP TABLE event_completions;
ALTER TABLE event_completions_rebuilt RENAME TO event_completions;
CREATE INDEX idx_event_completions_month ON event_completions (month);
CREATE INDEX idx_event_completions_lookup ON event_completions (event_type, event_id, month);
)sql";
  return sql;
}

constexpr auto kRebuildEventCompletionsText =
    sql_text::fixed<rebuild_event_completions().size()>(rebuild_event_completions);
constexpr std::string_view kRebuildEventCompletions{kRebuildEventCompletionsText.data(),
                                                    kRebuildEventCompletionsText.size()};

}  // namespace

// Rebuilds an event_completions table whose CHECK does not know `event_type`
// yet, keeping every row and id. The rebuilt CHECK admits every current type,
// so a later step's call finds its type already there.
Result admit_event_type(const sqlite::Connection& db, std::string_view event_type) {
  // Finished before the rebuild: a pending read of sqlite_master would lock the table.
  std::optional<std::optional<std::string>> found;
  auto ok = first_row(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'event_completions'", {},
                      [&](Cols& c) { found = c.opt_text(0); });
  if (!ok) return std::unexpected(database_error(ok.error()));
  if (!found) return {};
  const std::optional<std::string>& table_sql = *found;
  if (!table_sql || table_sql->find(fmt::format("'{}'", event_type)) != std::string::npos) return {};
  return exec(db, kRebuildEventCompletions);
}

// Admits transfers as completed events.
Result migrate_event_completions_check(const sqlite::Connection& db, const StepContext&) {
  return admit_event_type(db, event_type::one_time_transfer);
}

}  // namespace tillora::migrate
