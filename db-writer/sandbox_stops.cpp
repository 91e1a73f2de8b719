#include "db-writer/sandbox_stops.h"

#include "db-writer/sandbox_steps.h"
#include "db-writer/stored_month.h"
#include "rows/transaction.h"

namespace tillora::sandboxes {

namespace {

// The two item kinds a sandbox can stop: what differs between a cutoff and a
// bill stop.
struct StopKind {
  const char* item_type;      // amount_changes.item_type
  const char* entity;         // the not-found word
  const char* owned_sql;      // ?1 item id, ?2 sandbox id: a live item or one of the sandbox
  const char* label;          // the marker's label
  const char* item_key;       // answer keys
  const char* month_key;
};

constexpr StopKind kCutoff{"income", "income_stream",
                           "SELECT id FROM income_streams WHERE id = ?1 "
                           "AND (sandbox_session_id IS NULL OR sandbox_session_id = ?2)",
                           "Harvest: income ends", "income_stream_id", "cutoff_month"};
constexpr StopKind kBillStop{"bill", "bill",
                             "SELECT id FROM bills WHERE id = ?1 "
                             "AND (sandbox_session_id IS NULL OR sandbox_session_id = ?2)",
                             "Harvest: expense ends", "bill_id", "stop_month"};

WriteResult<void> remove_stop(const sqlite::Connection& db, const StopKind& kind, std::int64_t sandbox_id,
                              std::int64_t item_id) {
  return run(db,
             "DELETE FROM amount_changes WHERE item_type = ?1 AND item_id = ?2 AND sandbox_session_id = ?3 "
             "AND kind = 'ends'",
             {kind.item_type, item_id, sandbox_id});
}

WriteResult<nlohmann::json> set_stop(const sqlite::Connection& db, const StopKind& kind, std::int64_t sandbox_id,
                                     std::int64_t item_id, std::string_view month_text) {
  auto month = normalize_month(month_text);
  if (!month) return std::unexpected(month.error());
  return in_sandbox(
      db, sandbox_id,
      [&]() -> WriteResult<void> {
        // Ids are handed out in sequence: a marker for an id that names no
        // item would stop whatever item gets that id next.
        if (auto i = require_item(db, kind.owned_sql, item_id, sandbox_id, kind.entity); !i) return i;
        if (auto r = remove_stop(db, kind, sandbox_id, item_id); !r) return r;
        // A change of the same item, month and layer (an adjustment, say)
        // becomes the marker: the layer holds one base row per month.
        return run(db,
                   "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, label, "
                   "sandbox_session_id) VALUES (?1, ?2, ?3, 'ends', NULL, ?4, ?5) "
                   "ON CONFLICT DO UPDATE SET kind = 'ends', value = NULL, label = excluded.label",
                   {kind.item_type, item_id, *month, kind.label, sandbox_id});
      },
      [&]() -> WriteResult<nlohmann::json> {
        nlohmann::json out = nlohmann::json::object();
        out[kind.item_key] = item_id;
        out[kind.month_key] = *month;
        out["sandbox_session_id"] = sandbox_id;
        return out;
      });
}

}  // namespace

WriteResult<nlohmann::json> set_cutoff(const sqlite::Connection& db, std::int64_t sandbox_id,
                                       std::int64_t stream_id, std::string_view month) {
  return set_stop(db, kCutoff, sandbox_id, stream_id, month);
}

WriteResult<nlohmann::json> set_bill_stop(const sqlite::Connection& db, std::int64_t sandbox_id,
                                          std::int64_t bill_id, std::string_view month) {
  return set_stop(db, kBillStop, sandbox_id, bill_id, month);
}

WriteResult<void> remove_cutoff(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t stream_id) {
  return in_transaction(db, [&] { return remove_stop(db, kCutoff, sandbox_id, stream_id); });
}

WriteResult<void> remove_bill_stop(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t bill_id) {
  return in_transaction(db, [&] { return remove_stop(db, kBillStop, sandbox_id, bill_id); });
}

}  // namespace tillora::sandboxes
