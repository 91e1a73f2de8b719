#include "db-writer/completions.h"

#include "db-writer/transaction.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

namespace tillora::completions {

WriteResult<void> validate_event_type(std::string_view event_type) {
  if (std::ranges::find(kEventTypes, event_type) != kEventTypes.end()) return {};
  return std::unexpected(WriteError::invalid(fmt::format("Invalid event_type: {}", event_type)));
}

namespace {

// The stored row; not a getter, so a failure keeps its database error.
WriteResult<nlohmann::json> read_completion(const sqlite::Connection& db, std::string_view event_type,
                                            std::int64_t event_id, std::string_view month) {
  auto st = db.prepare(
      "SELECT id, event_type, event_id, month, completed_at FROM event_completions "
      "WHERE event_type = ?1 AND event_id = ?2 AND month = ?3");
  if (!st) return std::unexpected(WriteError::sqlite(st.error()));
  for (auto b : {st->bind(1, event_type), st->bind(2, event_id), st->bind(3, month)})
    if (!b) return std::unexpected(WriteError::sqlite(b.error()));
  auto row = st->step();
  if (!row) return std::unexpected(WriteError::sqlite(row.error()));
  if (!*row) return std::unexpected(WriteError::sqlite("Query returned no rows"));
  auto id = st->column_int64(0);
  if (!id) return std::unexpected(WriteError::sqlite(id.error()));
  auto type = st->column_text(1);
  if (!type) return std::unexpected(WriteError::sqlite(type.error()));
  auto eid = st->column_int64(2);
  if (!eid) return std::unexpected(WriteError::sqlite(eid.error()));
  auto m = st->column_text(3);
  if (!m) return std::unexpected(WriteError::sqlite(m.error()));
  auto at = st->column_text(4);
  if (!at) return std::unexpected(WriteError::sqlite(at.error()));
  return nlohmann::json{{"id", *id}, {"event_type", *type}, {"event_id", *eid}, {"month", *m}, {"completed_at", *at}};
}

}  // namespace

WriteResult<nlohmann::json> mark_complete(const sqlite::Connection& db, std::string_view event_type,
                                          std::int64_t event_id, std::string_view month) {
  if (auto v = validate_event_type(event_type); !v) return std::unexpected(v.error());
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  if (auto r = run(db, "INSERT OR IGNORE INTO event_completions (event_type, event_id, month) VALUES (?1, ?2, ?3)",
                   {std::string(event_type), event_id, std::string(month)});
      !r)
    return std::unexpected(r.error());
  auto row = read_completion(db, event_type, event_id, month);
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

WriteResult<void> mark_incomplete(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                  std::string_view month) {
  if (auto v = validate_event_type(event_type); !v) return std::unexpected(v.error());
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  if (auto r = run(db, "DELETE FROM event_completions WHERE event_type = ?1 AND event_id = ?2 AND month = ?3",
                   {std::string(event_type), event_id, std::string(month)});
      !r)
    return std::unexpected(r.error());
  return tx->commit();
}

}  // namespace tillora::completions
