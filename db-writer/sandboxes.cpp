#include "db-writer/sandboxes.h"

#include "db-writer/enum_check.h"
#include "db-writer/present_fields.h"
#include "db-writer/recurring_rules.h"
#include "db-writer/row_steps.h"
#include "db-writer/sandbox_steps.h"
#include "db-writer/stored_month.h"
#include "rows/transaction.h"

namespace tillora::sandboxes {

namespace {

// What the live bills refuse, a sandbox bill refuses too, before the
// schema's own check would answer in its terms.
WriteResult<void> check_bill(const SandboxBillInput& in) {
  return recurring::validate_bill_frequency(in.frequency);
}

WriteResult<void> require_own_stream(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t stream_id) {
  return require_item(db, "SELECT id FROM income_streams WHERE id = ?1 AND sandbox_session_id = ?2", stream_id,
                      sandbox_id, "income_stream");
}

WriteResult<void> require_own_bill(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t bill_id) {
  return require_item(db, "SELECT id FROM bills WHERE id = ?1 AND sandbox_session_id = ?2", bill_id, sandbox_id,
                      "bill");
}

// The update of an item of the sandbox by its patch: the patch checked as
// every recurring item's (its months read as first days), then, in one
// transaction, the sandbox and the item's owner checked, the given fields
// set, the span checked and the row read back.
WriteResult<nlohmann::json> update_own_item(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t item_id,
                                        recurring::Item item, std::string_view table,
                                        std::span<const KeyColumn> fields, RowPatch& patch,
                                        WriteResult<void> (*require_own)(const sqlite::Connection&, std::int64_t,
                                                                         std::int64_t),
                                        WriteResult<nlohmann::json> (*get)(const sqlite::Connection&, std::int64_t)) {
  // A sandbox's bill names its amount `amount`, as its create does.
  if (auto r = recurring::check_recurring_patch(patch, item); !r) return std::unexpected(r.error());
  return in_sandbox(
      db, sandbox_id,
      [&]() -> WriteResult<void> {
        if (auto i = require_own(db, sandbox_id, item_id); !i) return i;
        if (auto u = update_patch_fields(db, table, fields, patch, item_id); !u) return u;
        return check_stored_span(db, table, item_id);
      },
      [&] { return get(db, item_id); });
}

}  // namespace

WriteResult<void> require_item(const sqlite::Connection& db, std::string_view sql, std::int64_t item_id,
                               std::int64_t sandbox_id, std::string_view entity) {
  auto found = query_optional_int64(db, sql, {item_id, sandbox_id});
  if (!found || !*found) return std::unexpected(not_found(entity, item_id));
  return {};
}

WriteResult<nlohmann::json> get_sandbox(const sqlite::Connection& db, std::int64_t id) {
  static const std::string select = select_by_id("sandbox_sessions", kSandboxFields);
  return get_row(db, select, id, kSandboxFields, "sandbox_session");
}

WriteResult<nlohmann::json> get_bill(const sqlite::Connection& db, std::int64_t id) {
  static const std::string select = select_by_id("bills", kSandboxBillFields);
  return get_row(db, select, id, kSandboxBillFields, "bill");
}

WriteResult<nlohmann::json> get_stream(const sqlite::Connection& db, std::int64_t id) {
  static const std::string select = select_by_id("income_streams", kSandboxStreamFields);
  return get_row(db, select, id, kSandboxStreamFields, "income_stream");
}

WriteResult<nlohmann::json> insert_bill(const sqlite::Connection& db, std::int64_t sandbox_id,
                                        const SandboxBillInput& in) {
  if (auto r = check_bill(in); !r) return std::unexpected(r.error());
  auto months = normalize_span(in.start_month, in.end_month);
  if (!months) return std::unexpected(months.error());
  return in_sandbox(
      db, sandbox_id,
      [&] {
        return run(db,
                   "INSERT INTO bills (label, category, default_amount, frequency, start_month, end_month, "
                   "pay_from_account_id, is_active, sandbox_session_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, ?8)",
                   {in.label, nullable(in.category), in.amount, in.frequency, months->start, nullable(months->end),
                    nullable(in.pay_from_account_id), sandbox_id});
      },
      [&] { return get_bill(db, db.last_insert_rowid()); });
}

WriteResult<nlohmann::json> update_bill(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t bill_id,
                                        RowPatch patch) {
  return update_own_item(db, sandbox_id, bill_id, recurring::Item::bill, "bills", kSandboxBillFields, patch,
                         require_own_bill, get_bill);
}

WriteResult<nlohmann::json> insert_stream(const sqlite::Connection& db, std::int64_t sandbox_id,
                                          const SandboxStreamInput& in) {
  if (auto r = recurring::validate_income_frequency(in.frequency); !r) return std::unexpected(r.error());
  auto months = normalize_span(in.start_month, in.end_month);
  if (!months) return std::unexpected(months.error());
  return in_sandbox(
      db, sandbox_id,
      [&]() -> WriteResult<void> {
        // The baseline scenario keeps the stream counted whenever the
        // baseline is active; without one, scenario 1 (the schema's foreign
        // key refuses it when that is gone too). The flag is read as the
        // projection reads it, not 0, so the stream lands under the scenario
        // the projection counts as the baseline.
        auto baseline =
            query_optional_int64(db, "SELECT id FROM scenarios WHERE is_baseline != 0 ORDER BY id LIMIT 1");
        const std::int64_t scenario = baseline && *baseline ? **baseline : 1;
        return run(db,
                   "INSERT INTO income_streams (scenario_id, label, amount, frequency, start_month, end_month, "
                   "deposit_account_id, sandbox_session_id, escalation_rate) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                   {scenario, in.label, in.amount, in.frequency, months->start, nullable(months->end),
                    nullable(in.deposit_account_id), sandbox_id, nullable(in.escalation_rate)});
      },
      [&] { return get_stream(db, db.last_insert_rowid()); });
}

WriteResult<nlohmann::json> update_stream(const sqlite::Connection& db, std::int64_t sandbox_id,
                                          std::int64_t stream_id, RowPatch patch) {
  return update_own_item(db, sandbox_id, stream_id, recurring::Item::income_stream, "income_streams",
                         kSandboxStreamFields, patch, require_own_stream, get_stream);
}

namespace {

constexpr std::string_view kSandboxExists = "SELECT id FROM sandbox_sessions WHERE id = ?1";

// The layered tables whose rows a sandbox deletion removes, in this order:
// income streams and bills first so that the schema's triggers take every
// amount change of those items with them, in any layer.
constexpr std::string_view kLayerDeletes[] = {
    "DELETE FROM income_streams WHERE sandbox_session_id = ?1",
    "DELETE FROM amount_changes WHERE sandbox_session_id = ?1",
    "DELETE FROM bills WHERE sandbox_session_id = ?1",
    "DELETE FROM one_time_income WHERE sandbox_session_id = ?1",
    "DELETE FROM one_time_expenses WHERE sandbox_session_id = ?1",
    "DELETE FROM one_time_transfers WHERE sandbox_session_id = ?1",
    "DELETE FROM scenario_switches WHERE sandbox_session_id = ?1",
};

}  // namespace

WriteResult<nlohmann::json> insert_sandbox(const sqlite::Connection& db, const SandboxInput& in) {
  return insert_row(db, "INSERT INTO sandbox_sessions (label, notes, is_archived, color) VALUES (?1, ?2, ?3, ?4)",
                    {in.label, nullable(in.notes), in.is_archived, nullable(in.color)}, get_sandbox);
}

WriteResult<nlohmann::json> update_sandbox(const sqlite::Connection& db, std::int64_t id, const RowPatch& patch) {
  return update_patch_row(db, id, kSandboxExists, "sandbox_session", "sandbox_sessions", kSandboxFields, patch,
                          get_sandbox);
}

WriteResult<void> delete_sandbox(const sqlite::Connection& db, std::int64_t id) {
  // The sandbox row goes last: its cascades remove milestones and legacy
  // adjustments, and charts that named it fall back to the live data.
  auto done = change_existing_row(
      db, id, kSandboxExists, "sandbox_session",
      [&]() -> WriteResult<void> {
        for (std::string_view sql : kLayerDeletes) {
          if (auto r = run(db, sql, {id}); !r) return r;
        }
        return run(db, "DELETE FROM sandbox_sessions WHERE id = ?1", {id});
      },
      []() -> WriteResult<nlohmann::json> { return nullptr; });
  if (!done) return std::unexpected(done.error());
  return {};
}

namespace {

// A delete inside one sandbox: the sandbox must exist, then the item must be
// its own, then `delete_sql` (?1 = item, ?2 = sandbox).
WriteResult<void> delete_own_item(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t item_id,
                                  WriteResult<void> (*require_own)(const sqlite::Connection&, std::int64_t,
                                                                   std::int64_t),
                                  std::string_view delete_sql) {
  auto done = change_existing_row(
      db, sandbox_id, kSandboxExists, "sandbox_session",
      [&]() -> WriteResult<void> {
        if (auto c = require_own(db, sandbox_id, item_id); !c) return c;
        return run(db, delete_sql, {item_id, sandbox_id});
      },
      []() -> WriteResult<nlohmann::json> { return nullptr; });
  if (!done) return std::unexpected(done.error());
  return {};
}

}  // namespace

WriteResult<void> delete_stream(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t stream_id) {
  return delete_own_item(db, sandbox_id, stream_id, require_own_stream,
                         "DELETE FROM income_streams WHERE id = ?1 AND sandbox_session_id = ?2");
}

WriteResult<void> delete_bill(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t bill_id) {
  return delete_own_item(db, sandbox_id, bill_id, require_own_bill,
                         "DELETE FROM bills WHERE id = ?1 AND sandbox_session_id = ?2");
}

}  // namespace tillora::sandboxes
