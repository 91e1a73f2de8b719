// The steps every record module shares for one row: the getter, the
// existence check, the insert read back, and the change or deletion of an
// existing row.
//
// Getters read one row by id into a RowObject (a JSON object) from a fixed
// key list; every failure of a getter or of an existence check reads as
// "<entity> <id> not found" (code invalid, rule not_found), never as a database error.
#pragma once

#include "rows/statements.h"
#include "rows/row_reader.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <ranges>
#include <string>
#include <string_view>
#include <span>
#include <vector>

namespace tillora {

// Whether an update may change the column. An updatable column of an
// optional kind can be emptied; one of any other kind is required and can
// only be set.
enum class Edit { fixed, update };

// One field of a record, declared once: the getter reads it, the select and
// the update statement name it, and the command layer reads it from a body.
struct KeyColumn {
  const char* key;  // the RowObject key, and the request body key unless `body` names another
  ColumnKind kind;  // how the getter reads the column
  Edit edit = Edit::fixed;
  const char* column = nullptr;  // the column when it is not named `key`
  const char* body = nullptr;    // the request body key when it is not `key`

  constexpr const char* column_name() const { return column != nullptr ? column : key; }
  constexpr const char* body_key() const { return body != nullptr ? body : key; }
  constexpr bool optional() const {
    return kind == ColumnKind::optional_integer || kind == ColumnKind::optional_real ||
           kind == ColumnKind::optional_text;
  }
};

// The fields an update may change, in their declared order: the one filter
// behind the update statement, the patch read from a body and the body keys
// an operation lists.
inline auto updatable(std::span<const KeyColumn> fields) {
  return fields | std::views::filter([](const KeyColumn& f) { return f.edit == Edit::update; });
}

// "SELECT <the columns in order> FROM <table> WHERE id = ?1<and_where>"; the
// program's own names only.
std::string select_by_id(std::string_view table, std::span<const KeyColumn> keys, std::string_view and_where = "");

// Reads the statement's current row by the key list (column i for key i,
// through Cols::json) into a JSON object; a non-finite real becomes null. The
// first column that cannot be read gives its error, which each caller maps
// its own way.
sqlite::Result<nlohmann::json> read_columns(const sqlite::Statement& st, std::span<const KeyColumn> keys);

// Every row of `sql` (which selects the key list's columns in order, with
// `params` bound to ?1, ?2, ...) read by the key list, as a JSON array in
// the query's order; any failure is the database error.
WriteResult<nlohmann::json> rows_by_keys(const sqlite::Connection& db, std::string_view sql,
                                         const std::vector<sqlite::Value>& params, std::span<const KeyColumn> keys);

// "<entity> <id> not found": code invalid, rule not_found, the entity as its field.
Error not_found(std::string_view entity, std::int64_t id);

// A getter: runs `sql` (which selects the key list's columns in order and
// takes the id as ?1), reads the first row by the key list and returns it as
// a JSON object. Any failure gives not_found(entity, id). A non-finite real
// becomes null.
WriteResult<nlohmann::json> get_row(const sqlite::Connection& db, std::string_view sql, std::int64_t id,
                                    std::span<const KeyColumn> keys, std::string_view entity);

// An existence check: runs `sql` with the id as ?1 and requires a row; any
// failure gives not_found(entity, id).
WriteResult<void> require_row(const sqlite::Connection& db, std::string_view sql, std::int64_t id,
                              std::string_view entity);

// Reads one row back by id (a module's getter).
using RowGetter = WriteResult<nlohmann::json> (*)(const sqlite::Connection&, std::int64_t);

// A record's creation in one transaction: `insert`, then the new row read
// back by `get` from the last inserted rowid, then "COMMIT". A failure
// anywhere rolls back and is returned.
WriteResult<nlohmann::json> insert_row(const sqlite::Connection& db, const std::function<WriteResult<void>()>& insert,
                                       RowGetter get);
// The same with one INSERT statement and its parameters.
WriteResult<nlohmann::json> insert_row(const sqlite::Connection& db, std::string_view sql,
                                       std::initializer_list<sqlite::Value> params, RowGetter get);

// The change or deletion of one existing row, in one transaction: the
// existence check `exists_sql` with the id as ?1 (any failure reads "<entity>
// <id> not found"), then `write`, then `read_back`, then "COMMIT". A failure
// anywhere rolls back and is returned.
WriteResult<nlohmann::json> change_existing_row(const sqlite::Connection& db, std::int64_t id,
                                                std::string_view exists_sql, std::string_view entity,
                                                const std::function<WriteResult<void>()>& write,
                                                const std::function<WriteResult<nlohmann::json>()>& read_back);

// A deletion by id through change_existing_row: `delete_sql` takes the id as ?1.
WriteResult<void> delete_existing_row(const sqlite::Connection& db, std::int64_t id, std::string_view exists_sql,
                                      std::string_view entity, std::string_view delete_sql);

}  // namespace tillora
