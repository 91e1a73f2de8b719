#include "db-writer/read_back.h"

#include <cmath>
#include <type_traits>

namespace tillora {

namespace {

nlohmann::json real_or_null(double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr); }

template <class T>
WriteResult<nlohmann::json> as_json(sqlite::Result<T> r) {
  if (!r) return std::unexpected(WriteError::sqlite(r.error()));
  if constexpr (std::is_same_v<T, double>) {
    return real_or_null(*r);
  } else if constexpr (std::is_same_v<T, std::optional<double>>) {
    return *r ? real_or_null(**r) : nlohmann::json(nullptr);
  } else if constexpr (std::is_same_v<T, std::optional<std::int64_t>> || std::is_same_v<T, std::optional<std::string>>) {
    return *r ? nlohmann::json(**r) : nlohmann::json(nullptr);
  } else {
    return nlohmann::json(std::move(*r));
  }
}

}  // namespace

WriteResult<nlohmann::json> read_back(const sqlite::Connection& db, std::string_view sql,
                                      std::initializer_list<sqlite::Value> params, std::span<const KeyColumn> keys) {
  auto st = prepare_statement(db, sql, params);
  if (!st) return std::unexpected(st.error());
  auto row = st->step();
  if (!row) return std::unexpected(WriteError::sqlite(row.error()));
  if (!*row) return std::unexpected(WriteError::sqlite("Query returned no rows"));
  nlohmann::json obj = nlohmann::json::object();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const int c = static_cast<int>(i);
    WriteResult<nlohmann::json> v;
    switch (keys[i].kind) {
      case ColumnKind::integer: v = as_json(st->column_int64(c)); break;
      case ColumnKind::real: v = as_json(st->column_double(c)); break;
      case ColumnKind::text: v = as_json(st->column_text(c)); break;
      case ColumnKind::optional_integer: v = as_json(st->column_optional_int64(c)); break;
      case ColumnKind::optional_real: v = as_json(st->column_optional_double(c)); break;
      case ColumnKind::optional_text: v = as_json(st->column_optional_text(c)); break;
    }
    if (!v) return std::unexpected(v.error());
    obj[keys[i].key] = std::move(*v);
  }
  return obj;
}

}  // namespace tillora
