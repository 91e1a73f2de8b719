/*
 * Holds the one-row steps the record modules build on: a SELECT built from a key list, a column
 * reader, a getter and an existence check that turn every failure into not_found, and insert and
 * change/delete wrappers that run in a transaction. read_columns and rows_by_keys both go through
 * object_by_keys, which maps column i to key i. get_row and require_row prepare the SQL with the
 * id as ?1 and step once. insert_row and change_existing_row open a Transaction first and commit
 * only after the read back succeeds, so any early return never reaches the commit.
 */
#include "db-writer/row_steps.h"

#include "rows/transaction.h"

#include <fmt/format.h>

namespace tillora {

Error not_found(std::string_view entity, std::int64_t id) { return not_found_error(entity, id); }

// The column_name() values are joined with ", " in key order, so column i of the result feeds key
// i. For example, keys id and name with column "label" on name, and table t, give "SELECT id,
// label FROM t WHERE id = ?1". and_where is appended right after ?1 with nothing between, so it
// must bring its own leading space, as in " AND x = 1".
std::string select_by_id(std::string_view table, std::span<const KeyColumn> keys, std::string_view and_where) {
  std::string columns;
  for (const KeyColumn& k : keys) {
    if (!columns.empty()) columns += ", ";
    columns += k.column_name();
  }
  return fmt::format("SELECT {} FROM {} WHERE id = ?1{}", columns, table, and_where);
}

namespace {

// The row by the key list; a failed read is left in `cols`.
nlohmann::json object_by_keys(Cols& cols, std::span<const KeyColumn> keys) {
  nlohmann::json obj = nlohmann::json::object();
  // The loop stops at the first failed read, so the object holds only the keys read before it.
  // Callers must look at cols.error(), not at the object.
  for (std::size_t i = 0; i < keys.size() && !cols.error(); ++i)
    obj[keys[i].key] = cols.json(static_cast<int>(i), keys[i].kind);
  return obj;
}

}  // namespace

sqlite::Result<nlohmann::json> read_columns(const sqlite::Statement& st, std::span<const KeyColumn> keys) {
  Cols cols(st);
  nlohmann::json obj = object_by_keys(cols, keys);
  // The partial object is dropped, and only the first read error is returned.
  if (cols.error()) return std::unexpected(*cols.error());
  return obj;
}

WriteResult<nlohmann::json> rows_by_keys(const sqlite::Connection& db, std::string_view sql,
                                         const std::vector<sqlite::Value>& params, std::span<const KeyColumn> keys) {
  nlohmann::json rows = nlohmann::json::array();
  // Each row becomes one object, pushed in query order. Only a failure that each_row reports
  // becomes a database error.
  auto ok = each_row(db, sql, params, [&](Cols& c) { rows.push_back(object_by_keys(c, keys)); });
  if (!ok) return std::unexpected(database_error(ok.error()));
  return rows;
}

WriteResult<nlohmann::json> get_row(const sqlite::Connection& db, std::string_view sql, std::int64_t id,
                                    std::span<const KeyColumn> keys, std::string_view entity) {
  auto st = prepare_statement(db, sql, {id});
  // A failed prepare, a step error (!row) and an empty result (*row false) all give the same
  // not_found. Callers cannot tell a missing table from a missing id.
  if (!st) return std::unexpected(not_found(entity, id));
  auto row = st->step();
  if (!row || !*row) return std::unexpected(not_found(entity, id));
  auto obj = read_columns(*st, keys);
  // A column that cannot be read, such as NULL in a non-optional text column, also reads as
  // not_found.
  if (!obj) return std::unexpected(not_found(entity, id));
  return std::move(*obj);
}

// Like get_row, but only checks that a first row exists; which columns the SQL selects does not
// matter.
WriteResult<void> require_row(const sqlite::Connection& db, std::string_view sql, std::int64_t id,
                              std::string_view entity) {
  auto st = prepare_statement(db, sql, {id});
  if (!st) return std::unexpected(not_found(entity, id));
  auto row = st->step();
  if (!row || !*row) return std::unexpected(not_found(entity, id));
  return {};
}

WriteResult<nlohmann::json> insert_row(const sqlite::Connection& db, const std::function<WriteResult<void>()>& insert,
                                       RowGetter get) {
  // The transaction opens before insert, so the read back sees the uncommitted row.
  // last_insert_rowid is read right after insert returns, so insert's last INSERT must be the
  // record's own row.
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  if (auto r = insert(); !r) return std::unexpected(r.error());
  auto row = get(db, db.last_insert_rowid());
  // A failed read back returns before the commit, so the insert is not committed.
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

WriteResult<nlohmann::json> insert_row(const sqlite::Connection& db, std::string_view sql,
                                       std::initializer_list<sqlite::Value> params, RowGetter get) {
  // The lambda captures params by reference. That is fine because it runs inside this call, while
  // the initializer list is still alive.
  return insert_row(db, [&] { return run(db, sql, params); }, get);
}

WriteResult<nlohmann::json> change_existing_row(const sqlite::Connection& db, std::int64_t id,
                                                std::string_view exists_sql, std::string_view entity,
                                                const std::function<WriteResult<void>()>& write,
                                                const std::function<WriteResult<nlohmann::json>()>& read_back) {
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  // The existence check runs inside the transaction and before write, so write never runs for a
  // missing id.
  if (auto found = require_row(db, exists_sql, id, entity); !found) return std::unexpected(found.error());
  if (auto w = write(); !w) return std::unexpected(w.error());
  auto row = read_back();
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

WriteResult<void> delete_existing_row(const sqlite::Connection& db, std::int64_t id, std::string_view exists_sql,
                                      std::string_view entity, std::string_view delete_sql) {
  // read_back only returns JSON null, so the deletion commits once the existence check and the
  // DELETE succeed. The null is then discarded.
  auto done = change_existing_row(
      db, id, exists_sql, entity, [&] { return run(db, delete_sql, {id}); },
      []() -> WriteResult<nlohmann::json> { return nullptr; });
  if (!done) return std::unexpected(done.error());
  return {};
}

}  // namespace tillora
