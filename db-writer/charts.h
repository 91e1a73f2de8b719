// Saved charts (chart_configurations) and their series (chart_series).
//
// A chart's series are always listed by sort_order, equal orders by id. A
// series' source_id is not checked against any table. The chart commands
// write the charts themselves; this module checks the two enumerations,
// inserts one series into an existing chart and reads a chart back whole.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db-writer/clearable.h"
#include "rows/statements.h"
#include "engine/vocabulary.h"
#include "sqlite/sqlite.h"

namespace tillora::charts {

inline constexpr std::span<const std::string_view> kChartTypes = vocabulary::kChartTypes;
inline constexpr std::span<const std::string_view> kSeriesTypes = vocabulary::kSeriesTypes;

struct NewChartSeries {
  std::string series_type;
  std::optional<std::int64_t> source_id;
  std::optional<std::string> label_override;
  std::optional<std::string> color_hex;
  std::int64_t show_sandbox_overlay = 0;
  std::int64_t sort_order = 0;
};

// "chart_type must be one of [...]" / "series_type must be one of [...]".
WriteResult<void> validate_chart_type(std::string_view chart_type);
WriteResult<void> validate_series_type(std::string_view series_type);

// Inserts one series into chart `chart_id` ("chart {id} not found" when it
// does not exist) and answers the series object.
WriteResult<nlohmann::json> insert_series(const sqlite::Connection& db, std::int64_t chart_id,
                                          const NewChartSeries& in);

// The chart with its `series`; "chart {id} not found" when the chart row is
// missing or unreadable, the database error when its series cannot be read.
WriteResult<nlohmann::json> get_chart(const sqlite::Connection& db, std::int64_t chart_id);

// Setting the default flag (create: any non-zero value; update: exactly 1)
// clears it on every chart first, in the same transaction.
struct NewChart {
  std::string label;
  std::string chart_type = "line";
  std::optional<std::int64_t> date_range_months;
  std::int64_t is_default = 0;
  std::optional<std::int64_t> sandbox_session_id;
  std::optional<std::string> notes;
  std::vector<NewChartSeries> series;
};

// Checks the chart type and every series type before anything is written,
// then creates the chart with its series in one transaction, so a refused
// create leaves neither; answers the chart as get_chart reads it.
WriteResult<nlohmann::json> insert_chart(const sqlite::Connection& db, const NewChart& in);

// What an update changes: each field that is present; the fields a chart
// may lack (a range, a sandbox, notes) can also be emptied.
struct ChartPatch {
  std::optional<std::string> label;
  std::optional<std::string> chart_type;
  Clearable<std::int64_t> date_range_months;
  std::optional<std::int64_t> is_default;
  Clearable<std::int64_t> sandbox_session_id;
  Clearable<std::string> notes;
};
WriteResult<nlohmann::json> update_chart(const sqlite::Connection& db, std::int64_t id, const ChartPatch& patch);

// Deletes the existing chart; its series go with it (foreign key).
WriteResult<void> delete_chart(const sqlite::Connection& db, std::int64_t id);

// Deletes the chart's series; a series of another chart, or none, deletes nothing.
WriteResult<void> delete_series(const sqlite::Connection& db, std::int64_t chart_id, std::int64_t series_id);

}  // namespace tillora::charts
