/*
 * Writes and reads saved charts and their series, checking chart and series types against the
 * vocabulary lists before anything is written. Reads build JSON objects from column tables
 * (kChartKeys, kSeriesKeys) that follow their SELECTs. insert_series, update_chart and
 * delete_chart go through row helpers that probe kChartExists first. insert_chart opens its own
 * transaction, and delete_series runs a single statement. Clearing the default flag on every chart
 * always comes before the new flag is written.
 */
#include "db-writer/charts.h"

#include "db-writer/enum_check.h"
#include "db-writer/present_fields.h"
#include "db-writer/row_steps.h"
#include "rows/transaction.h"

namespace tillora::charts {

namespace {

// One series row of chart `chart_id`.
WriteResult<void> write_series(const sqlite::Connection& db, std::int64_t chart_id, const NewChartSeries& s) {
  // Optional fields go through nullable so an absent value binds as NULL; the overlay flag and
  // sort order bind as plain integers.
  return run(db,
             "INSERT INTO chart_series (chart_id, series_type, source_id, label_override, color_hex, "
             "show_sandbox_overlay, sort_order) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             {chart_id, s.series_type, nullable(s.source_id), nullable(s.label_override), nullable(s.color_hex),
              s.show_sandbox_overlay, s.sort_order});
}

// Ends with a space, so a WHERE or ORDER BY clause can be appended directly.
constexpr std::string_view kSeriesColumns =
    "SELECT id, chart_id, series_type, source_id, label_override, color_hex, show_sandbox_overlay, sort_order "
    "FROM chart_series ";

// Listed in the same order as the columns of kSeriesColumns.
constexpr KeyColumn kSeriesKeys[] = {
    {"id", ColumnKind::integer},
    {"chart_id", ColumnKind::integer},
    {"series_type", ColumnKind::text},
    {"source_id", ColumnKind::optional_integer},
    {"label_override", ColumnKind::optional_text},
    {"color_hex", ColumnKind::optional_text},
    {"show_sandbox_overlay", ColumnKind::integer},
    {"sort_order", ColumnKind::integer},
};

// A chart's fields, and what an update may change.
constexpr KeyColumn kChartKeys[] = {
    {"id", ColumnKind::integer},
    {"label", ColumnKind::text, Edit::update},
    {"chart_type", ColumnKind::text, Edit::update},
    {"date_range_months", ColumnKind::optional_integer, Edit::update},
    {"is_default", ColumnKind::integer, Edit::update},
    {"sandbox_session_id", ColumnKind::optional_integer, Edit::update},
    {"notes", ColumnKind::optional_text, Edit::update},
    {"created_at", ColumnKind::text},
    {"updated_at", ColumnKind::text},
};

// Runs a series query bound to one id and collects its rows in order.
WriteResult<nlohmann::json> query_series(const sqlite::Connection& db, std::string_view where, std::int64_t id) {
  // `where` is appended to the column list, and each caller binds its single id as ?1.
  return rows_by_keys(db, std::string(kSeriesColumns) + std::string(where), {id}, kSeriesKeys);
}

// The existence probe the row helpers run before changing or deleting a chart, so an unknown id is
// reported as the chart not being found.
constexpr std::string_view kChartExists = "SELECT id FROM chart_configurations WHERE id = ?1";

}  // namespace

WriteResult<void> validate_chart_type(std::string_view chart_type) {
  // The refusal from check_one_of names the field chart_type.
  return check_one_of("chart_type", chart_type, kChartTypes);
}

WriteResult<void> validate_series_type(std::string_view series_type) {
  return check_one_of("series_type", series_type, kSeriesTypes);
}

WriteResult<nlohmann::json> insert_series(const sqlite::Connection& db, std::int64_t chart_id,
                                          const NewChartSeries& in) {
  // The series type is checked before the chart's existence is probed.
  if (auto v = validate_series_type(in.series_type); !v) return std::unexpected(v.error());
  return change_existing_row(
      db, chart_id, kChartExists, "chart", [&] { return write_series(db, chart_id, in); },
      [&]() -> WriteResult<nlohmann::json> {
        // The read goes by last_insert_rowid, so nothing may insert between the write and this
        // read; an empty result becomes the database error "Query returned no rows".
        auto rows = query_series(db, "WHERE id = ?1", db.last_insert_rowid());
        if (!rows) return rows;
        if (rows->empty()) return std::unexpected(database_error("Query returned no rows"));
        return std::move((*rows)[0]);
      });
}

WriteResult<nlohmann::json> get_chart(const sqlite::Connection& db, std::int64_t chart_id) {
  auto chart = get_row(db,
                       "SELECT id, label, chart_type, date_range_months, is_default, sandbox_session_id, notes, "
                       "created_at, updated_at FROM chart_configurations WHERE id = ?1",
                       chart_id, kChartKeys, "chart");
  // A missing chart returns get_row's error and skips the series query.
  if (!chart) return chart;
  // ORDER BY sort_order walks idx_chart_series_chart, so equal orders come by id;
  // the id is named as well so the order never depends on the plan.
  auto series = query_series(db, "WHERE chart_id = ?1 ORDER BY sort_order, id", chart_id);
  if (!series) return series;
  (*chart)["series"] = std::move(*series);
  return chart;
}

namespace {
// There is no WHERE, so this clears the flag on every chart, including the one being written,
// before its new value is stored.
constexpr std::string_view kClearDefaults = "UPDATE chart_configurations SET is_default = 0";
}  // namespace

WriteResult<nlohmann::json> insert_chart(const sqlite::Connection& db, const NewChart& in) {
  // All types are checked before the transaction begins, so one bad series type refuses the whole
  // create with nothing written.
  if (auto v = validate_chart_type(in.chart_type); !v) return std::unexpected(v.error());
  for (const auto& s : in.series)
    if (auto v = validate_series_type(s.series_type); !v) return std::unexpected(v.error());

  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  // Any non-zero is_default clears the others, and the value is stored as given, so 2 stays 2.
  if (in.is_default != 0) {
    if (auto r = run(db, kClearDefaults); !r) return std::unexpected(r.error());
  }
  if (auto r = run(db,
                   "INSERT INTO chart_configurations (label, chart_type, date_range_months, is_default, "
                   "sandbox_session_id, notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                   {in.label, in.chart_type, nullable(in.date_range_months), in.is_default,
                    nullable(in.sandbox_session_id), nullable(in.notes)});
      !r)
    return std::unexpected(r.error());
  // Series are written in input order; listing order still comes from sort_order, then id.
  const std::int64_t chart_id = db.last_insert_rowid();
  for (const auto& s : in.series) {
    if (auto r = write_series(db, chart_id, s); !r) return std::unexpected(r.error());
  }
  // The read comes before commit, and a failed read returns without committing, so the create
  // leaves nothing.
  auto row = get_chart(db, chart_id);
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

WriteResult<nlohmann::json> update_chart(const sqlite::Connection& db, std::int64_t id, const ChartPatch& patch) {
  // An absent chart_type is not checked; a present one is refused before the chart's existence is
  // probed.
  if (patch.chart_type) {
    if (auto v = validate_chart_type(*patch.chart_type); !v) return std::unexpected(v.error());
  }
  return change_existing_row(
      db, id, kChartExists, "chart",
      [&]() -> WriteResult<void> {
        // Only exactly 1 clears the other defaults; is_default 0 or 2 is written without touching
        // other charts.
        if (patch.is_default == 1) {
          if (auto r = run(db, kClearDefaults); !r) return r;
        }
        // A chart's update only ever changes what it is given.
        RowPatch fields;
        fields.put_given("label", patch.label);
        fields.put_given("chart_type", patch.chart_type);
        // Clearable fields are written whenever given, and bound_value lets an emptied one store
        // NULL. The plain optional fields can only set a value.
        if (patch.date_range_months.given()) fields.put("date_range_months", bound_value(patch.date_range_months));
        fields.put_given("is_default", patch.is_default);
        if (patch.sandbox_session_id.given()) fields.put("sandbox_session_id", bound_value(patch.sandbox_session_id));
        if (patch.notes.given()) fields.put("notes", bound_value(patch.notes));
        // Only columns marked Edit::update in kChartKeys are meant to be written here.
        return update_patch_fields(db, "chart_configurations", kChartKeys, fields, id);
      },
      [&] { return get_chart(db, id); });
}

WriteResult<void> delete_chart(const sqlite::Connection& db, std::int64_t id) {
  // The existence probe runs first, so an unknown id is reported as the chart not being found.
  return delete_existing_row(db, id, kChartExists, "chart", "DELETE FROM chart_configurations WHERE id = ?1");
}

WriteResult<void> delete_series(const sqlite::Connection& db, std::int64_t chart_id, std::int64_t series_id) {
  // There is no existence check: an unknown series id, or one belonging to another chart, deletes
  // zero rows without an error.
  return run_in_transaction(db, "DELETE FROM chart_series WHERE id = ?1 AND chart_id = ?2", {series_id, chart_id});
}

}  // namespace tillora::charts
