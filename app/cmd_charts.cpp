// Saved chart commands. A chart's series are read in full before anything
// else; the writes and their rules are the store's (db-writer/charts.h).
#include "app/api_error.h"
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/record_commands.h"
#include "db-writer/charts.h"

#include <vector>

namespace tillora {
namespace {

// The keys of one series: the body of add_chart_series and each element of
// a new chart's `series`.
std::vector<BodyKey> series_keys() {
  // One list serves two checks, add_chart_series's body and each element of create_chart's series,
  // so a change here changes both. series_type is the only key built with the two extra flags.
  return {BodyKey{"series_type", BodyKind::text, true, false}, BodyKey{"source_id", BodyKind::integer},
          BodyKey{"label_override", BodyKind::text}, BodyKey{"color_hex", BodyKind::text},
          BodyKey{"show_sandbox_overlay", BodyKind::integer}, BodyKey{"sort_order", BodyKind::integer}};
}

// One series of a request, held to series_keys() by the call's check (as
// the body of add_chart_series, or as an element of a new chart's `series`).
charts::NewChartSeries parse_chart_series(const nlohmann::json& v) {
  // series_type goes through required_text. The optional id and texts pass on as given.
  // show_sandbox_overlay and sort_order become 0 when absent.
  return charts::NewChartSeries{required_text(v, "series_type"),
                                body_integer(v, "source_id"),
                                body_text(v, "label_override"),
                                body_text(v, "color_hex"),
                                body_integer(v, "show_sandbox_overlay").value_or(0),
                                body_integer(v, "sort_order").value_or(0)};
}

// The `series` list of a create body; absent or not an array is no series.
std::vector<charts::NewChartSeries> read_series_list(const nlohmann::json& body) {
  // Elements keep their request order, so insert_chart receives the series in the order sent.
  std::vector<charts::NewChartSeries> out;
  const nlohmann::json* list = body_value(body, "series");
  if (list == nullptr || !list->is_array()) return out;
  // Each element is parsed the same way as an add_chart_series body.
  for (const auto& element : *list) out.push_back(parse_chart_series(element));
  return out;
}

// The series list and the required label are read before the database opens. This keeps the file's
// rule that series are read in full first, and means a body that fails to parse never opens a
// writable database.
CommandResult create_chart(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto series = read_series_list(body);
  std::string label = required_text(body, "label");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  // Absent values become defaults here: chart_type "line" and is_default 0. The other fields pass
  // on as optional.
  return command_answer(charts::insert_chart(*db, {std::move(label), body_text(body, "chart_type").value_or("line"),
                                                   body_integer(body, "date_range_months"),
                                                   body_integer(body, "is_default").value_or(0),
                                                   body_integer(body, "sandbox_session_id"), body_text(body, "notes"),
                                                   std::move(series)}));
}

// Only keys present in the body are passed as changes. date_range_months, sandbox_session_id and
// notes use clearable readers. They are the PATCH route's three keys built without the two extra
// flags.
CommandResult update_chart(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(charts::update_chart(*db, args.integer("chartId"),
                                             {body_text(body, "label"), body_text(body, "chart_type"),
                                              body_clearable_integer(body, "date_range_months"),
                                              body_integer(body, "is_default"),
                                              body_clearable_integer(body, "sandbox_session_id"),
                                              body_clearable_text(body, "notes")}));
}

CommandResult add_chart_series(const CommandContext& ctx, const Args& args) {
  const std::int64_t chart_id = args.integer("chartId");
  const nlohmann::json& body = args.json("body");
  // Parsed before the database opens, as in create_chart.
  const charts::NewChartSeries series = parse_chart_series(body);
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(charts::insert_series(*db, chart_id, series));
}

CommandResult delete_chart_series(const CommandContext& ctx, const Args& args) {
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  // Both ids go to delete_series, so a series is addressed under its chart.
  return command_done(charts::delete_series(*db, args.integer("chartId"), args.integer("seriesId")));
}

}  // namespace

void register_charts_commands(CommandTable& table) {
  // series is a list key whose elements are checked against series_keys(); label is the body's
  // other required key.
  table.add("create_chart", {arg::json("body")}, create_chart, HttpForm{"POST", "/charts", "body", {}, {BodyKey{"series", BodyKind::list, false, true, {}, series_keys()}, BodyKey{"label", BodyKind::text, true, false}, BodyKey{"chart_type", BodyKind::text}, BodyKey{"date_range_months", BodyKind::integer}, BodyKey{"is_default", BodyKind::integer}, BodyKey{"sandbox_session_id", BodyKind::integer}, BodyKey{"notes", BodyKind::text}}});
  table.add("update_chart", {arg::integer("chartId"), arg::json("body")}, update_chart, HttpForm{"PATCH", "/charts/{chartId}", "body", {}, {BodyKey{"label", BodyKind::text, false, false}, BodyKey{"chart_type", BodyKind::text, false, false}, BodyKey{"date_range_months", BodyKind::integer}, BodyKey{"is_default", BodyKind::integer, false, false}, BodyKey{"sandbox_session_id", BodyKind::integer}, BodyKey{"notes", BodyKind::text}}});
  // delete_chart is registered through the shared by-id helper instead of a handler in this file.
  add_delete_by_id(table, "delete_chart", "chartId", charts::delete_chart, HttpForm{"DELETE", "/charts/{chartId}"});
  table.add("add_chart_series", {arg::integer("chartId"), arg::json("body")}, add_chart_series, HttpForm{"POST", "/charts/{chartId}/series", "body", {}, series_keys()});
  table.add("delete_chart_series", {arg::integer("chartId"), arg::integer("seriesId")}, delete_chart_series, HttpForm{"DELETE", "/charts/{chartId}/series/{seriesId}"});
}

}  // namespace tillora
