// Saved chart commands. A chart's series are read in full before anything
// else, and every type is checked before the transaction begins, so a refused
// create leaves neither the chart nor any series. Setting the default flag
// (create: any non-zero value; update: exactly 1) clears it on every chart
// first, in the same transaction.
#include "app/command_table.h"
#include "app/record_commands.h"
#include "db-writer/charts.h"
#include "db-writer/enum_check.h"

#include <vector>

namespace tillora {
namespace {

constexpr std::string_view kChartExists = "SELECT id FROM chart_configurations WHERE id = ?1";
constexpr std::string_view kClearDefaults = "UPDATE chart_configurations SET is_default = 0";

// One series of a request; "series_type required" unless it is an object
// with a text `series_type`.
std::expected<charts::NewChartSeries, ApiError> parse_chart_series(const nlohmann::json& v) {
  auto type = require_text(v, "series_type");
  if (!type) return std::unexpected(type.error());
  return charts::NewChartSeries{std::move(*type),
                                body_integer(v, "source_id"),
                                body_text(v, "label_override"),
                                body_text(v, "color_hex"),
                                body_integer(v, "show_sandbox_overlay").value_or(0),
                                body_integer(v, "sort_order").value_or(0)};
}

// The `series` list of a create body; absent or not an array is no series.
std::expected<std::vector<charts::NewChartSeries>, ApiError> read_series_list(const nlohmann::json& body) {
  std::vector<charts::NewChartSeries> out;
  const nlohmann::json* list = body_value(body, "series");
  if (list == nullptr || !list->is_array()) return out;
  for (const auto& element : *list) {
    auto s = parse_chart_series(element);
    if (!s) return std::unexpected(s.error());
    out.push_back(std::move(*s));
  }
  return out;
}

CommandResult create_chart(const CommandContext& ctx, const Args& args) {
  constexpr std::string_view kName = "create_chart";
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto series = read_series_list(body);
  if (!series) return std::unexpected(series.error());
  auto label = require_text(body, "label");
  if (!label) return std::unexpected(label.error());
  const std::string chart_type = body_text(body, "chart_type").value_or("line");
  auto range = body_integer(body, "date_range_months");
  const std::int64_t is_default = body_integer(body, "is_default").value_or(0);
  auto sandbox = body_integer(body, "sandbox_session_id");
  auto notes = body_text(body, "notes");

  auto fail = [&](const WriteError& e) { return std::unexpected(command_error(kName, e)); };
  if (auto v = charts::validate_chart_type(chart_type); !v) return fail(v.error());
  for (const auto& s : *series)
    if (auto v = charts::validate_series_type(s.series_type); !v) return fail(v.error());

  auto tx = Transaction::begin(*db);
  if (!tx) return fail(tx.error());
  if (is_default != 0) {
    if (auto r = run(*db, kClearDefaults); !r) return fail(r.error());
  }
  if (auto r = run(*db,
                   "INSERT INTO chart_configurations (label, chart_type, date_range_months, is_default, "
                   "sandbox_session_id, notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                   {*label, chart_type, nullable(range), is_default, nullable(sandbox), nullable(notes)});
      !r)
    return fail(r.error());
  const std::int64_t chart_id = db->last_insert_rowid();
  for (const auto& s : *series) {
    if (auto r = run(*db,
                     "INSERT INTO chart_series (chart_id, series_type, source_id, label_override, color_hex, "
                     "show_sandbox_overlay, sort_order) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                     {chart_id, s.series_type, nullable(s.source_id), nullable(s.label_override),
                      nullable(s.color_hex), s.show_sandbox_overlay, s.sort_order});
        !r)
      return fail(r.error());
  }
  auto row = charts::get_chart(*db, chart_id);
  if (!row) return fail(row.error());
  if (auto c = tx->commit(); !c) return fail(c.error());
  return std::move(*row);
}

CommandResult update_chart(const CommandContext& ctx, const Args& args) {
  constexpr std::string_view kName = "update_chart";
  const std::int64_t id = args.integer("chartId");
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto label = body_text(body, "label");
  auto chart_type = body_text(body, "chart_type");
  auto range = body_integer(body, "date_range_months");
  auto is_default = body_integer(body, "is_default");
  auto sandbox = body_integer(body, "sandbox_session_id");
  auto notes = body_text(body, "notes");
  if (chart_type) {
    if (auto v = charts::validate_chart_type(*chart_type); !v) return std::unexpected(command_error(kName, v.error()));
  }

  return change_existing(
      *db, kName, id, kChartExists, "chart",
      [&]() -> WriteResult<void> {
        if (is_default == 1) {
          if (auto r = run(*db, kClearDefaults); !r) return r;
        }
        return run(*db,
                   "UPDATE chart_configurations SET label = COALESCE(?1, label), "
                   "chart_type = COALESCE(?2, chart_type), date_range_months = COALESCE(?3, date_range_months), "
                   "is_default = COALESCE(?4, is_default), sandbox_session_id = COALESCE(?5, sandbox_session_id), "
                   "notes = COALESCE(?6, notes) WHERE id = ?7",
                   {nullable(label), nullable(chart_type), nullable(range), nullable(is_default), nullable(sandbox),
                    nullable(notes), id});
      },
      [&] { return charts::get_chart(*db, id); });
}

CommandResult add_chart_series(const CommandContext& ctx, const Args& args) {
  const std::int64_t chart_id = args.integer("chartId");
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto series = parse_chart_series(body);
  if (!series) return std::unexpected(series.error());
  return command_answer("add_chart_series", charts::insert_series(*db, chart_id, *series));
}

CommandResult delete_chart_series(const CommandContext& ctx, const Args& args) {
  constexpr std::string_view kName = "delete_chart_series";
  const std::int64_t chart_id = args.integer("chartId");
  const std::int64_t series_id = args.integer("seriesId");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto fail = [&](const WriteError& e) { return std::unexpected(command_error(kName, e)); };
  auto tx = Transaction::begin(*db);
  if (!tx) return fail(tx.error());
  // A series of another chart, or none at all, deletes nothing.
  if (auto r = run(*db, "DELETE FROM chart_series WHERE id = ?1 AND chart_id = ?2", {series_id, chart_id}); !r)
    return fail(r.error());
  if (auto c = tx->commit(); !c) return fail(c.error());
  return nullptr;
}

}  // namespace

void register_charts_commands(CommandTable& table) {
  table.add("create_chart", {arg::json("body")}, create_chart, HttpForm{"POST", "/charts", "body"});
  table.add("update_chart", {arg::integer("chartId"), arg::json("body")}, update_chart, HttpForm{"PATCH", "/charts/{chartId}", "body"});
  table.add("delete_chart", {arg::integer("chartId")}, [](const CommandContext& ctx, const Args& args) {
    // Its series go with it (foreign key).
    return delete_existing(ctx, "delete_chart", args.integer("chartId"), kChartExists, "chart",
                           "DELETE FROM chart_configurations WHERE id = ?1");
  }, HttpForm{"DELETE", "/charts/{chartId}"});
  table.add("add_chart_series", {arg::integer("chartId"), arg::json("body")}, add_chart_series, HttpForm{"POST", "/charts/{chartId}/series", "body"});
  table.add("delete_chart_series", {arg::integer("chartId"), arg::integer("seriesId")}, delete_chart_series, HttpForm{"DELETE", "/charts/{chartId}/series/{seriesId}"});
}

}  // namespace tillora
