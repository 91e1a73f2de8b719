// Reading result rows column by column in the readers' ways (integer, real,
// text, their optional forms, flag, raise month), keeping the first failure.
//
//   auto ok = each_row(conn, "SELECT id, label FROM bills WHERE id = ?", {bill_id},
//                      [&](Cols& c) { rows.push_back({c.integer(0), c.text(1)}); });
//
// A column read that fails returns a default value and records the error; the
// row callback's results are discarded by the caller once each_row reports it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/load_error.h"
#include "sqlite/sqlite.h"

namespace tillora {

class Cols {
 public:
  explicit Cols(const sqlite::Statement& st) : st_(st) {}

  std::int64_t integer(int i) { return take(st_.column_int64(i), std::int64_t{0}); }
  double real(int i) { return take(st_.column_double(i), 0.0); }
  std::string text(int i) { return take(st_.column_text(i), std::string()); }
  std::optional<std::int64_t> opt_integer(int i) { return take(st_.column_optional_int64(i), std::optional<std::int64_t>{}); }
  std::optional<double> opt_real(int i) { return take(st_.column_optional_double(i), std::optional<double>{}); }
  std::optional<std::string> opt_text(int i) { return take(st_.column_optional_text(i), std::optional<std::string>{}); }
  // An INTEGER, true when not 0.
  bool flag(int i) { return integer(i) != 0; }
  // NULL or an INTEGER; only 1 to 12 count as a month of the year.
  std::optional<std::uint32_t> raise_month(int i) {
    auto v = opt_integer(i);
    if (v && *v >= 1 && *v <= 12) return static_cast<std::uint32_t>(*v);
    return std::nullopt;
  }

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

// The sandbox parameter: the id, or NULL (which matches no row) when absent.
inline sqlite::Value sandbox_param(std::optional<std::int64_t> sandbox_id) {
  if (sandbox_id) return *sandbox_id;
  return nullptr;
}

// Moves a reader's result into `field`, or gives back its error.
template <class T>
std::optional<LoadError> take_into(T& field, std::expected<T, LoadError>&& r) {
  if (!r) return std::move(r.error());
  field = std::move(*r);
  return std::nullopt;
}

// Prepares `sql`, binds `params` to ?1, ?2, ..., and calls `on_row` for every
// row; the first failure (prepare, bind, step or a column read) ends it.
std::expected<void, LoadError> each_row(const sqlite::Connection& conn, std::string_view sql,
                                        const std::vector<sqlite::Value>& params,
                                        const std::function<void(Cols&)>& on_row);

}  // namespace tillora
