#include "db-writer/sandboxes.h"

#include <map>
#include <vector>

#include <fmt/format.h>

#include "db-writer/enum_check.h"
#include "db-writer/present_fields.h"
#include "db-writer/recurring_rules.h"
#include "db-writer/row_steps.h"
#include "db-writer/stored_month.h"
#include "rows/transaction.h"
#include "rows/row_reader.h"
#include "engine/model.h"
#include "engine/vocabulary.h"

namespace tillora::sandboxes {

namespace {

// What the live bills refuse, a sandbox bill refuses too, before the
// schema's own check would answer in its terms.
WriteResult<void> check_bill(const SandboxBillInput& in) {
  return recurring::validate_bill_frequency(in.frequency);
}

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

// Requires a row for (?1 = item id, ?2 = sandbox id); any failure reads as the
// item's not-found text.
WriteResult<void> require_item(const sqlite::Connection& db, std::string_view sql, std::int64_t item_id,
                               std::int64_t sandbox_id, std::string_view entity) {
  auto found = query_optional_int64(db, sql, {item_id, sandbox_id});
  if (!found || !*found) return std::unexpected(not_found(entity, item_id));
  return {};
}

// The sandbox check, `write`, the read-back and the commit, in one transaction.
template <class Write, class ReadBack>
WriteResult<nlohmann::json> in_sandbox(const sqlite::Connection& db, std::int64_t sandbox_id, Write write,
                                       ReadBack read_back) {
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  if (auto s = get_sandbox(db, sandbox_id); !s) return std::unexpected(s.error());
  if (auto w = write(); !w) return std::unexpected(w.error());
  auto row = read_back();
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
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

// The integer columns of every row of a query that takes one id as ?1.
WriteResult<std::vector<std::vector<std::int64_t>>> integer_rows(const sqlite::Connection& db, std::string_view sql,
                                                                 std::int64_t id) {
  std::vector<std::vector<std::int64_t>> rows;
  auto ok = each_row(db, sql, {id}, [&](Cols& c) {
    std::vector<std::int64_t> values;
    for (int i = 0; i < c.size() && !c.error(); ++i) values.push_back(c.integer(i));
    rows.push_back(std::move(values));
  });
  if (!ok) return std::unexpected(database_error(ok.error()));
  return rows;
}

using IdMap = std::map<std::int64_t, std::int64_t>;

// A column name as SQL names it, quoted.
std::string column_sql(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// The columns a copy of a row of `table` carries, as a list for SQL: every
// stored column but the row's id, its layer, its timestamps (a copy is a new
// row) and `owner` (which the caller sets). Read from the file, so a column
// the schema gains later is carried too and the copy stays a copy.
WriteResult<std::string> carried_columns(const sqlite::Connection& db, std::string_view table,
                                         std::string_view owner = {}) {
  std::string list;
  auto ok = each_row(db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid", {std::string(table)}, [&](Cols& c) {
    const std::string name = c.text(0);
    if (name == "id" || name == "sandbox_session_id" || name == "created_at" || name == "updated_at" ||
        name == owner)
      return;
    if (!list.empty()) list += ", ";
    list += column_sql(name);
  });
  if (!ok) return std::unexpected(database_error(ok.error()));
  return list;
}

// Copies every row of `table` in the source's layer into the new sandbox, one
// by one, and answers the map from each source row's id to its copy's.
WriteResult<IdMap> copy_layer_rows(const sqlite::Connection& db, std::string_view table, std::int64_t new_id,
                                   std::int64_t source_id) {
  auto columns = carried_columns(db, table);
  if (!columns) return std::unexpected(columns.error());
  auto ids = integer_rows(db, fmt::format("SELECT id FROM {} WHERE sandbox_session_id = ?1 ORDER BY id", table),
                          source_id);
  if (!ids) return std::unexpected(ids.error());
  const std::string copy = fmt::format(
      "INSERT INTO {0} ({1}, sandbox_session_id) SELECT {1}, ?1 FROM {0} WHERE id = ?2", table, *columns);
  IdMap copies;
  for (const auto& row : *ids) {
    if (auto r = run(db, copy, {new_id, row[0]}); !r) return std::unexpected(r.error());
    copies.emplace(row[0], db.last_insert_rowid());
  }
  return copies;
}

// Copies the rows of `table` that belong to one of the source's items through
// their `owner` column (a bill's month overrides, its spending) onto the
// item's copy.
WriteResult<void> copy_owned_rows(const sqlite::Connection& db, std::string_view table, std::string_view owner,
                                  const IdMap& items) {
  auto columns = carried_columns(db, table, owner);
  if (!columns) return std::unexpected(columns.error());
  const std::string copy = fmt::format("INSERT INTO {0} ({1}, {2}) SELECT ?1, {2} FROM {0} WHERE {1} = ?2 ORDER BY id",
                                       table, owner, *columns);
  for (const auto& [from, to] : items)
    if (auto r = run(db, copy, {to, from}); !r) return r;
  return {};
}

// Copies the source's amount changes of one item type; an item id found in
// `items` (the source's own items) is replaced by its copy's id.
WriteResult<void> copy_changes(const sqlite::Connection& db, std::string_view item_type, const IdMap& items,
                               std::int64_t new_id, std::int64_t source_id) {
  auto changes = integer_rows(db,
                              fmt::format("SELECT id, item_id FROM amount_changes WHERE sandbox_session_id = ?1 "
                                          "AND item_type = '{}' ORDER BY id",
                                          item_type),
                              source_id);
  if (!changes) return std::unexpected(changes.error());
  for (const auto& row : *changes) {
    auto copy = items.find(row[1]);
    const std::int64_t item_id = copy == items.end() ? row[1] : copy->second;
    if (auto r = run(db,
                     "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, one_month, "
                     "source, label, sandbox_session_id) SELECT item_type, ?3, effective_month, kind, value, "
                     "one_month, source, label, ?1 FROM amount_changes WHERE id = ?2",
                     {new_id, row[0], item_id});
        !r)
      return r;
  }
  return {};
}

// The ticks of the source's items, carried to their copies: a ticked item
// stays out of the copy's months as it stays out of the source's. A tick the
// copy already has (none can, its ids being new) is kept.
WriteResult<void> copy_completions(const sqlite::Connection& db, std::string_view event_type, const IdMap& items) {
  for (const auto& [from, to] : items)
    if (auto r = run(db,
                     "INSERT OR IGNORE INTO event_completions (event_type, event_id, month, completed_at) "
                     "SELECT event_type, ?1, month, completed_at FROM event_completions "
                     "WHERE event_type = ?2 AND event_id = ?3 ORDER BY id",
                     {to, std::string(event_type), from});
        !r)
      return r;
  return {};
}

// A stream's paychecks are ticked under ids of their own, derived from the
// stream's: at most five in a month (a weekly stream's Fridays).
constexpr int kMostPaychecksInAMonth = 5;
IdMap paycheck_ids(const IdMap& streams) {
  IdMap out;
  for (const auto& [from, to] : streams)
    for (int n = 1; n <= kMostPaychecksInAMonth; ++n) out.emplace(paycheck_event_id(from, n), paycheck_event_id(to, n));
  return out;
}

// Every row of the source's layer, copied into the new sandbox: its streams
// and bills first (with everything that belongs to them), so that the amount
// changes of the source's own items can follow their copies, while a change
// of a live item keeps its id; then its one-time items, switches and
// milestones. The copy's projection is thereby the source's, month by month.
WriteResult<void> copy_layer(const sqlite::Connection& db, std::int64_t new_id, std::int64_t source_id) {
  auto streams = copy_layer_rows(db, "income_streams", new_id, source_id);
  if (!streams) return std::unexpected(streams.error());
  auto bills = copy_layer_rows(db, "bills", new_id, source_id);
  if (!bills) return std::unexpected(bills.error());
  if (auto r = copy_changes(db, item_type::income, *streams, new_id, source_id); !r) return r;
  if (auto r = copy_changes(db, item_type::bill, *bills, new_id, source_id); !r) return r;
  if (auto r = copy_owned_rows(db, "monthly_overrides", "bill_id", *bills); !r) return r;
  if (auto r = copy_owned_rows(db, "spending_entries", "bill_id", *bills); !r) return r;
  if (auto r = copy_completions(db, event_type::income, *streams); !r) return r;
  if (auto r = copy_completions(db, event_type::paycheck, paycheck_ids(*streams)); !r) return r;
  if (auto r = copy_completions(db, event_type::bill, *bills); !r) return r;

  struct OneTime {
    const char* table;
    const char* event_type;
  };
  for (const OneTime& kind : {OneTime{"one_time_income", event_type::one_time_income},
                              OneTime{"one_time_expenses", event_type::one_time_expense},
                              OneTime{"one_time_transfers", event_type::one_time_transfer}}) {
    auto items = copy_layer_rows(db, kind.table, new_id, source_id);
    if (!items) return std::unexpected(items.error());
    if (auto r = copy_completions(db, kind.event_type, *items); !r) return r;
  }
  for (const char* table : {"scenario_switches", "milestones"})
    if (auto r = copy_layer_rows(db, table, new_id, source_id); !r) return std::unexpected(r.error());
  return {};
}

}  // namespace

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

WriteResult<nlohmann::json> set_cutoff(const sqlite::Connection& db, std::int64_t sandbox_id,
                                       std::int64_t stream_id, std::string_view month) {
  return set_stop(db, kCutoff, sandbox_id, stream_id, month);
}

WriteResult<nlohmann::json> set_bill_stop(const sqlite::Connection& db, std::int64_t sandbox_id,
                                          std::int64_t bill_id, std::string_view month) {
  return set_stop(db, kBillStop, sandbox_id, bill_id, month);
}

WriteResult<void> require_own_stream(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t stream_id) {
  return require_item(db, "SELECT id FROM income_streams WHERE id = ?1 AND sandbox_session_id = ?2", stream_id,
                      sandbox_id, "income_stream");
}

WriteResult<void> require_own_bill(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t bill_id) {
  return require_item(db, "SELECT id FROM bills WHERE id = ?1 AND sandbox_session_id = ?2", bill_id, sandbox_id,
                      "bill");
}

WriteResult<void> remove_cutoff(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t stream_id) {
  return in_transaction(db, [&] { return remove_stop(db, kCutoff, sandbox_id, stream_id); });
}

WriteResult<void> remove_bill_stop(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t bill_id) {
  return in_transaction(db, [&] { return remove_stop(db, kBillStop, sandbox_id, bill_id); });
}

WriteResult<nlohmann::json> duplicate_sandbox(const sqlite::Connection& db, std::int64_t source_id,
                                              const SandboxInput& in) {
  std::int64_t new_id = 0;
  return in_sandbox(
      db, source_id,
      [&]() -> WriteResult<void> {
        if (auto r = run(db, "INSERT INTO sandbox_sessions (label, notes, color) VALUES (?1, ?2, ?3)",
                         {in.label, nullable(in.notes), nullable(in.color)});
            !r)
          return r;
        new_id = db.last_insert_rowid();
        return copy_layer(db, new_id, source_id);
      },
      [&] { return get_sandbox(db, new_id); });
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
