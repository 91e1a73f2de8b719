#include "db-writer/completions.h"

#include "rows/transaction.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "db-writer/read_back.h"

namespace tillora::completions {

WriteResult<void> validate_event_type(std::string_view event_type) {
  if (std::ranges::find(kEventTypes, event_type) != kEventTypes.end()) return {};
  return std::unexpected(rule_error(ErrorCode::invalid, ErrorRule::not_one_of, "event_type",
                                    fmt::format("Invalid event_type: {}", event_type)));
}

namespace {

constexpr KeyColumn kCompletionKeys[] = {
    {"id", ColumnKind::integer},   {"event_type", ColumnKind::text},   {"event_id", ColumnKind::integer},
    {"month", ColumnKind::text},   {"completed_at", ColumnKind::text},
};

}  // namespace

WriteResult<nlohmann::json> mark_complete(const sqlite::Connection& db, std::string_view event_type,
                                          std::int64_t event_id, std::string_view month) {
  if (auto v = validate_event_type(event_type); !v) return std::unexpected(v.error());
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  if (auto r = record_completion(db, event_type, event_id, month); !r) return std::unexpected(r.error());
  // The stored row; not a getter, so a failure keeps its database error.
  auto row = read_back(db,
                       "SELECT id, event_type, event_id, month, completed_at FROM event_completions "
                       "WHERE event_type = ?1 AND event_id = ?2 AND month = ?3",
                       {std::string(event_type), event_id, std::string(month)}, kCompletionKeys);
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

WriteResult<void> mark_incomplete(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                  std::string_view month) {
  if (auto v = validate_event_type(event_type); !v) return std::unexpected(v.error());
  return in_transaction(db, [&] { return remove_completion(db, event_type, event_id, month); });
}

WriteResult<void> record_completion(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                    std::string_view month) {
  return run(db, "INSERT OR IGNORE INTO event_completions (event_type, event_id, month) VALUES (?1, ?2, ?3)",
             {std::string(event_type), event_id, std::string(month)});
}

WriteResult<void> remove_completion(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                    std::string_view month) {
  return run(db, "DELETE FROM event_completions WHERE event_type = ?1 AND event_id = ?2 AND month = ?3",
             {std::string(event_type), event_id, std::string(month)});
}

}  // namespace tillora::completions
