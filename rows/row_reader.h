// Reading a result row's columns: the one way the model readers, the record
// store's getters, the record lists and the migrations read what a query
// returns. It knows SQLite only; each caller turns a failure into its own
// error type.
//
//   auto ok = each_row(conn, "SELECT id, label FROM bills WHERE id = ?1", {bill_id},
//                      [&](Cols& c) { rows.push_back({c.integer(0), c.text(1)}); });
//
// Columns are read either by the kind the caller expects (integer, real,
// text, their optional forms), checked against what is stored, or as JSON by
// what is stored (the record lists): INTEGER -> integer, REAL -> number
// (NaN and infinities -> null), TEXT -> string (bytes that are not UTF-8
// become U+FFFD), NULL and BLOB -> null.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The JSON forms are declared only: their callers hold the JSON library already,
// and the typed readers stay light for the many files that use only them.
#include <nlohmann/json_fwd.hpp>

#include "sqlite/sqlite.h"

namespace tillora {

// The kind a column is expected to hold.
enum class ColumnKind { integer, real, text, optional_integer, optional_real, optional_text };

// The current row of a statement. A read that fails returns a default value
// and records the first error; once each_row reports it, the caller discards
// what the row gave.
class Cols {
 public:
  explicit Cols(const sqlite::Statement& st) : st_(st) {}

  std::int64_t integer(int i) { return take(st_.column_int64(i), std::int64_t{0}); }
  double real(int i) { return take(st_.column_double(i), 0.0); }
  std::string text(int i) { return take(st_.column_text(i), std::string()); }
  std::optional<std::int64_t> opt_integer(int i) { return take(st_.column_optional_int64(i), std::optional<std::int64_t>{}); }
  std::optional<double> opt_real(int i) { return take(st_.column_optional_double(i), std::optional<double>{}); }
  std::optional<std::string> opt_text(int i) { return take(st_.column_optional_text(i), std::optional<std::string>{}); }
  // text and opt_text without the copy: the bytes in place, valid until the
  // next row, for a value parsed while its row is read.
  std::string_view text_view(int i) { return take(st_.column_text_view(i), std::string_view()); }
  std::optional<std::string_view> opt_text_view(int i) {
    return take(st_.column_optional_text_view(i), std::optional<std::string_view>{});
  }
  // An INTEGER, true when not 0.
  bool flag(int i) { return integer(i) != 0; }
  // NULL or an INTEGER; only 1 to 12 count as a month of the year.
  std::optional<std::uint32_t> raise_month(int i) {
    auto v = opt_integer(i);
    if (v && *v >= 1 && *v <= 12) return static_cast<std::uint32_t>(*v);
    return std::nullopt;
  }

  // Column i read as `kind`, as JSON; a non-finite real becomes null.
  nlohmann::json json(int i, ColumnKind kind);
  // Column i as JSON by what is stored; never fails.
  nlohmann::json stored_json(int i) const;
  // Column i as the bytes SQLite gives for what is stored (a number as its
  // text), unchecked, or no value for NULL; never fails. For comparing a file
  // with its copy and for dumps, not for a value the application works with.
  std::optional<std::string> stored_bytes(int i) const;

  // The number of columns in the row.
  int size() const { return st_.column_count(); }

  // For callers that write a row themselves as stored_json reads it: column
  // i's name in the result, its storage class, and what it holds (a text with
  // invalid UTF-8 replaced, as in stored_json; stored_text_view, the stored
  // bytes in place, or none when they are not valid UTF-8, valid until the
  // next row).
  std::string name(int i) const { return st_.column_name(i); }
  sqlite::StorageClass stored_class(int i) const { return st_.column_class(i); }
  std::int64_t stored_integer(int i) const { return st_.raw_int64(i); }
  double stored_real(int i) const { return st_.raw_double(i); }
  std::string stored_text(int i) const;
  std::optional<std::string_view> stored_text_view(int i) const;

  const std::optional<sqlite::Error>& error() const { return error_; }

 private:
  template <class T>
  T take(sqlite::Result<T> r, T fallback) {
    if (r) return std::move(*r);
    if (!error_) error_ = r.error();
    return fallback;
  }
  const sqlite::Statement& st_;
  std::optional<sqlite::Error> error_;
};

// Prepares `sql`, binds `params` to ?1, ?2, ..., and calls `on_row` for every
// row; the first failure (prepare, bind, step or a column read) ends it. The
// statement is finished when it returns, so the rows may then be acted on.
sqlite::Result<void> each_row(const sqlite::Connection& conn, std::string_view sql,
                              const std::vector<sqlite::Value>& params, const std::function<void(Cols&)>& on_row);

// each_row for the first row alone, the statement stepped once: true when
// there was a row.
sqlite::Result<bool> first_row(const sqlite::Connection& conn, std::string_view sql,
                               const std::vector<sqlite::Value>& params, const std::function<void(Cols&)>& on_row);

// The rows of `sql` as a JSON array of objects in the query's order: each
// column by what is stored (Cols::stored_json) under the result's column name,
// the names held in ascending byte order, a name selected twice keeping the
// later column. The number of parameters must match the statement's; a
// failure returns no partial list.
sqlite::Result<nlohmann::json> rows_json(const sqlite::Connection& conn, std::string_view sql,
                                         const std::vector<sqlite::Value>& params = {});

// Text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tillora
