#include "db-writer/sandbox_copy.h"

#include <map>
#include <vector>

#include <fmt/format.h>

#include "db-writer/enum_check.h"
#include "db-writer/row_steps.h"
#include "db-writer/sandbox_steps.h"
#include "engine/model.h"
#include "engine/vocabulary.h"
#include "rows/row_reader.h"

namespace tillora::sandboxes {

namespace {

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
                     "INSERT OR IGNORE INTO event_completions (event_type, event_id, month, completed_at, paid_amount) "
                     "SELECT event_type, ?1, month, completed_at, paid_amount FROM event_completions "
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

}  // namespace tillora::sandboxes
