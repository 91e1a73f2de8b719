// One statement (of the record store, the migrations, Prune): prepared with
// its parameters, run, or read as one integer; every failure is the
// database's own error.
#pragma once

#include "errors/sqlite_error.h"
#include "sqlite/sqlite.h"

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

namespace tillora {

template <class T>
using WriteResult = std::expected<T, Error>;

// Prepares `sql` and binds the parameters (?1, ?2, ...), ready to step.
WriteResult<sqlite::Statement> prepare_statement(const sqlite::Connection& db, std::string_view sql,
                                                 std::span<const sqlite::Value> params);
WriteResult<sqlite::Statement> prepare_statement(const sqlite::Connection& db, std::string_view sql,
                                                 std::initializer_list<sqlite::Value> params = {});

// Runs one statement to its end with the given parameters (?1, ?2, ...).
WriteResult<void> run(const sqlite::Connection& db, std::string_view sql, std::span<const sqlite::Value> params);
WriteResult<void> run(const sqlite::Connection& db, std::string_view sql,
                      std::initializer_list<sqlite::Value> params = {});

// Runs a query that must yield a row and returns its first column as an
// integer; no row is the database error "Query returned no rows".
WriteResult<std::int64_t> query_int64(const sqlite::Connection& db, std::string_view sql,
                                      std::initializer_list<sqlite::Value> params = {});

// Like query_int64, but no row is a result (none), not an error.
WriteResult<std::optional<std::int64_t>> query_optional_int64(const sqlite::Connection& db, std::string_view sql,
                                                              std::initializer_list<sqlite::Value> params = {});

}  // namespace tillora
