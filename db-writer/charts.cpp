#include "db-writer/charts.h"

#include "db-writer/enum_check.h"

namespace tillora::charts {

namespace {

constexpr std::string_view kSeriesColumns =
    "SELECT id, chart_id, series_type, source_id, label_override, color_hex, show_sandbox_overlay, sort_order "
    "FROM chart_series ";

constexpr KeyColumn kChartKeys[] = {
    {"id", ColumnKind::integer},
    {"label", ColumnKind::text},
    {"chart_type", ColumnKind::text},
    {"date_range_months", ColumnKind::optional_integer},
    {"is_default", ColumnKind::integer},
    {"sandbox_session_id", ColumnKind::optional_integer},
    {"notes", ColumnKind::optional_text},
    {"created_at", ColumnKind::text},
    {"updated_at", ColumnKind::text},
};

template <class T>
WriteResult<nlohmann::json> json_of(sqlite::Result<T> r) {
  if (!r) return std::unexpected(WriteError::sqlite(r.error()));
  if constexpr (std::is_same_v<T, std::optional<std::int64_t>> || std::is_same_v<T, std::optional<std::string>>) {
    if (!*r) return nlohmann::json(nullptr);
    return nlohmann::json(**r);
  } else {
    return nlohmann::json(*r);
  }
}

// Runs a series query bound to one id and collects its rows in order.
WriteResult<nlohmann::json> query_series(const sqlite::Connection& db, std::string_view where, std::int64_t id) {
  auto st = db.prepare(std::string(kSeriesColumns) + std::string(where));
  if (!st) return std::unexpected(WriteError::sqlite(st.error()));
  if (auto b = st->bind(1, id); !b) return std::unexpected(WriteError::sqlite(b.error()));
  nlohmann::json rows = nlohmann::json::array();
  while (true) {
    auto more = st->step();
    if (!more) return std::unexpected(WriteError::sqlite(more.error()));
    if (!*more) break;
    auto row = series_row_to_json(*st);
    if (!row) return row;
    rows.push_back(std::move(*row));
  }
  return rows;
}

}  // namespace

WriteResult<void> validate_chart_type(std::string_view chart_type) {
  return check_one_of("chart_type", chart_type, kChartTypes);
}

WriteResult<void> validate_series_type(std::string_view series_type) {
  return check_one_of("series_type", series_type, kSeriesTypes);
}

WriteResult<nlohmann::json> series_row_to_json(const sqlite::Statement& row) {
  nlohmann::json obj = nlohmann::json::object();
  const std::pair<const char*, WriteResult<nlohmann::json>> columns[] = {
      {"id", json_of(row.column_int64(0))},
      {"chart_id", json_of(row.column_int64(1))},
      {"series_type", json_of(row.column_text(2))},
      {"source_id", json_of(row.column_optional_int64(3))},
      {"label_override", json_of(row.column_optional_text(4))},
      {"color_hex", json_of(row.column_optional_text(5))},
      {"show_sandbox_overlay", json_of(row.column_int64(6))},
      {"sort_order", json_of(row.column_int64(7))},
  };
  for (const auto& [key, value] : columns) {
    if (!value) return std::unexpected(value.error());
    obj[key] = *value;
  }
  return obj;
}

WriteResult<nlohmann::json> insert_series(const sqlite::Connection& db, std::int64_t chart_id,
                                          const NewChartSeries& in) {
  if (auto v = validate_series_type(in.series_type); !v) return std::unexpected(v.error());
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  if (auto c = require_row(db, "SELECT id FROM chart_configurations WHERE id = ?1", chart_id, "chart"); !c)
    return std::unexpected(c.error());
  if (auto r = run(db,
                   "INSERT INTO chart_series (chart_id, series_type, source_id, label_override, color_hex, "
                   "show_sandbox_overlay, sort_order) VALUES (?1,?2,?3,?4,?5,?6,?7)",
                   {chart_id, in.series_type, nullable(in.source_id), nullable(in.label_override),
                    nullable(in.color_hex), in.show_sandbox_overlay, in.sort_order});
      !r)
    return std::unexpected(r.error());
  auto rows = query_series(db, "WHERE id = ?1", db.last_insert_rowid());
  if (!rows) return rows;
  if (rows->empty()) return std::unexpected(WriteError::sqlite("Query returned no rows"));
  nlohmann::json row = std::move((*rows)[0]);
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

WriteResult<nlohmann::json> get_chart(const sqlite::Connection& db, std::int64_t chart_id) {
  auto chart = get_row(db,
                       "SELECT id, label, chart_type, date_range_months, is_default, sandbox_session_id, notes, "
                       "created_at, updated_at FROM chart_configurations WHERE id = ?1",
                       chart_id, kChartKeys, "chart");
  if (!chart) return chart;
  // ORDER BY sort_order walks idx_chart_series_chart, so equal orders come by id;
  // the id is named as well so the order never depends on the plan.
  auto series = query_series(db, "WHERE chart_id = ?1 ORDER BY sort_order, id", chart_id);
  if (!series) return series;
  (*chart)["series"] = std::move(*series);
  return chart;
}

}  // namespace tillora::charts
