// Stored rows as JSON objects (RowObject) and the list queries built on them.
//
// A value follows its stored storage class, not the declared column type:
// INTEGER -> integer, REAL -> number (NaN and infinities -> null), TEXT ->
// string (bytes that are not UTF-8 become U+FFFD), NULL and BLOB -> null.
// Object keys are the result's column names, held in ascending byte order;
// a name selected twice keeps the later column's value.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "schema/load_error.h"
#include "sqlite/sqlite.h"

namespace tillora {

// Column i of the current row as a JSON value, by its storage class.
nlohmann::json column_to_json(const sqlite::Statement& st, int i);

// Text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The statement's column names, in column order.
std::vector<std::string> column_names(const sqlite::Statement& st);

// The current row as a RowObject under `names`; a name past the row's last
// column is an error.
sqlite::Result<nlohmann::json> row_to_json(const sqlite::Statement& st, const std::vector<std::string>& names);
// The current row under the statement's own column names.
nlohmann::json row_to_json(const sqlite::Statement& st);

// Steps the query: the next row's RowObject, nullopt at the end, or the error.
sqlite::Result<std::optional<nlohmann::json>> collect_rows_json(sqlite::Statement& st,
                                                                const std::vector<std::string>& names);

// Runs `sql` with `params` bound to ?1, ?2, ... and returns a JSON array of its
// rows in the query's order. The number of parameters must match the
// statement's; any failure is LoadError::Sqlite and returns no partial list.
std::expected<nlohmann::json, LoadError> query_rows_json(const sqlite::Connection& conn, std::string_view sql,
                                                         const std::vector<sqlite::Value>& params = {});

}  // namespace tillora
