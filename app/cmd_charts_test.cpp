/*
 * Exercises the chart commands create_chart, update_chart, add_chart_series, delete_chart_series
 * and delete_chart through the command table. ok answers a successful command's JSON and fails
 * answers its refusal text. The seeded database, as the counts show, starts with one chart flagged
 * default that has one series. Each test runs commands and then checks both the answers and raw
 * row counts, which proves that a refusal leaves every table as it was and shows whether the
 * default flag moves or stays.
 */
#include "app/record_command_test.h"

namespace tillora {
namespace {

using nlohmann::json;

// The allowed series_type values in the order the refusal message lists them. create_chart and
// add_chart_series are held to the same text, and matching is exact, so "Bill" is refused.
constexpr const char* kSeriesTypes =
    "[\"account\", \"income_stream\", \"bill\", \"net_worth\", \"total_income\", \"total_expenses\"]";

class ChartCommands : public testing::RecordCommandTest {
 protected:
  json create(const json& body) { return ok("create_chart", {{"body", body}}); }
  // Any nonzero flag counts as a default here, so a chart stored with is_default 2 counts just as
  // one with 1 does.
  std::int64_t defaults() { return count("SELECT COUNT(*) FROM chart_configurations WHERE is_default != 0"); }
  std::int64_t charts() { return count("SELECT COUNT(*) FROM chart_configurations"); }
  std::int64_t series() { return count("SELECT COUNT(*) FROM chart_series"); }
};

// Refusals with no command prefix come from reading the body, "create_chart: invalid:" ones from
// checking values, and "sqlite:" ones from the database. A series entry that is not an object,
// like 5, lacks series_type. A series value that is not an array, or a body that is an array,
// falls through to the label check.
TEST_F(ChartCommands, CreateRefusalsWriteNothing) {
  const std::pair<json, std::string> cases[] = {
      // The series are read first, before the label.
      {{{"series", {{{"series_type", "bill"}}, {{"source_id", 1}}}}}, "series_type required"},
      {{{"series", {5}}, {"label", "x"}}, "series_type required"},
      {{{"series", "none"}}, "label required"},
      {json::array(), "label required"},
      {{{"label", "x"}, {"chart_type", "pie"}},
       "create_chart: invalid: chart_type must be one of [\"line\", \"bar\", \"stacked_area\"]"},
      {{{"label", "x"}, {"series", {{{"series_type", "bill"}}, {{"series_type", "Bill"}}}}},
       std::string("create_chart: invalid: series_type must be one of ") + kSeriesTypes},
      {{{"label", "x"}, {"is_default", 1}, {"sandbox_session_id", 9}, {"series", {{{"series_type", "bill"}}}}},
       "create_chart: sqlite: FOREIGN KEY constraint failed"},
  };
  for (const auto& [body, message] : cases) EXPECT_EQ(fails("create_chart", {{"body", body}}), message) << body.dump();
  EXPECT_EQ(charts(), 1);
  EXPECT_EQ(series(), 1);
  EXPECT_EQ(defaults(), 1);  // the failed default was rolled back with the rest
}

// A chart given only a label gets chart_type "line", no default flag, no series, a null date range
// and exactly ten keys. Series come back ordered by sort_order, not by the order sent: account
// (1), total_income (2), bill (3).
TEST_F(ChartCommands, CreateWithDefaultsAndOrderedSeries) {
  json bare = create({{"label", "Plain"}});
  EXPECT_EQ(bare["chart_type"], "line");
  EXPECT_EQ(bare["is_default"], 0);
  EXPECT_EQ(bare["series"], json::array());
  EXPECT_TRUE(bare["date_range_months"].is_null());
  EXPECT_EQ(bare.size(), 10u);

  json made = create({{"label", "Mix"}, {"chart_type", "bar"}, {"date_range_months", 24}, {"is_default", 2},
                      {"series",
                       {{{"series_type", "bill"}, {"sort_order", 3}, {"source_id", 8}},
                        {{"series_type", "account"}, {"sort_order", 1}, {"show_sandbox_overlay", true}},
                        {{"series_type", "total_income"}, {"sort_order", 2}, {"color_hex", "#112233"}}}}});
  EXPECT_EQ(made["is_default"], 2);
  EXPECT_EQ(defaults(), 1);  // the seeded chart lost its flag
  ASSERT_EQ(made["series"].size(), 3u);
  EXPECT_EQ(made["series"][0]["series_type"], "account");
  // show_sandbox_overlay was sent as true, yet the stored series shows 0.
  EXPECT_EQ(made["series"][0]["show_sandbox_overlay"], 0);
  EXPECT_EQ(made["series"][1]["color_hex"], "#112233");
  EXPECT_EQ(made["series"][2]["source_id"], 8);
  EXPECT_EQ(made["series"][2]["chart_id"], made["id"]);
  // Every chart the clearing touched carries today's UTC date.
  EXPECT_EQ(count("SELECT COUNT(*) FROM chart_configurations WHERE updated_at != date('now')"), 0);
}

// is_default 2 leaves other defaults alone, so two charts end up flagged. Only 1 clears the rest,
// after which the seeded chart 1 reads 0.
TEST_F(ChartCommands, UpdateChangesGivenColumnsAndMovesTheDefaultOnlyFor1) {
  json chart = create({{"label", "Bars"}, {"chart_type", "bar"}});
  const std::int64_t id = chart["id"];
  auto update = [&](const json& body) { return ok("update_chart", {{"chartId", id}, {"body", body}}); };
  // An empty series array changes no column, so the answer still shows the values given at
  // creation.
  json same = update({{"series", json::array()}});
  EXPECT_EQ(same["chart_type"], "bar");
  EXPECT_EQ(same["label"], "Bars");

  EXPECT_EQ(update({{"is_default", 2}})["is_default"], 2);
  EXPECT_EQ(defaults(), 2);  // only exactly 1 clears the others
  EXPECT_EQ(update({{"is_default", 1}, {"notes", "n"}, {"date_range_months", 12}})["notes"], "n");
  EXPECT_EQ(count("SELECT is_default FROM chart_configurations WHERE id = 1"), 0);

  // Chart 99 does not exist, yet the bad chart_type is what gets reported: values are checked
  // before the chart is looked up.
  EXPECT_EQ(fails("update_chart", {{"chartId", 99}, {"body", {{"chart_type", "pie"}}}}),
            "update_chart: invalid: chart_type must be one of [\"line\", \"bar\", \"stacked_area\"]");
  EXPECT_EQ(fails("update_chart", {{"chartId", 99}, {"body", json::object()}}),
            "update_chart: invalid: chart 99 not found");
  // The foreign key fails on chart 1. The check below shows this chart's default survived, so the
  // clearing step was undone with the failed write.
  EXPECT_EQ(fails("update_chart", {{"chartId", 1}, {"body", {{"is_default", 1}, {"sandbox_session_id", 9}}}}),
            "update_chart: sqlite: FOREIGN KEY constraint failed");
  EXPECT_EQ(count(fmt::format("SELECT is_default FROM chart_configurations WHERE id = {}", id)), 1);
}

// The update holds a label to create's rule, and null empties exactly the
// keys the operation table says take it: those a chart may lack.
TEST_F(ChartCommands, UpdateRefusesABlankLabelAndNullEmptiesWhatMayBeEmpty) {
  // Notes and a date range are set here so the last update can show null emptying them.
  json chart = create({{"label", "Bars"}, {"notes", "n"}, {"date_range_months", 12}});
  const std::int64_t id = chart["id"];
  struct Refused {
    json body;
    std::string detail;
  };
  // A label of only spaces, or of invisible no-break, zero-width or filler code points, counts as
  // blank. Null is refused for the label, chart_type and is_default.
  const Refused refused[] = {
      {{{"label", ""}}, "label required"},
      {{{"label", "   "}}, "label required"},
      {{{"label", "\u00a0\u200b"}}, "label required"},
      {{{"label", "\u3164\ufe0f"}}, "label required"},
      {{{"label", nullptr}}, "label required"},
      {{{"chart_type", nullptr}}, "chart_type required"},
      {{{"is_default", nullptr}}, "is_default required"},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(fails("update_chart", {{"chartId", id}, {"body", r.body}}), r.detail) << r.body.dump();
    EXPECT_EQ(count(fmt::format("SELECT COUNT(*) FROM chart_configurations WHERE id = {} AND label = 'Bars'", id)), 1)
        << r.body.dump();
  }
  json emptied = ok("update_chart", {{"chartId", id}, {"body", {{"notes", nullptr}, {"date_range_months", nullptr}}}});
  EXPECT_TRUE(emptied["notes"].is_null()) << emptied.dump();
  EXPECT_TRUE(emptied["date_range_months"].is_null()) << emptied.dump();
  EXPECT_EQ(emptied["label"], "Bars");
}

// add_chart_series answers the new row with eight keys. A missing series_type is reported without
// a prefix, and a bad series_type on the absent chart 9 is reported before the missing chart.
TEST_F(ChartCommands, SeriesAddAndDelete) {
  json added = ok("add_chart_series", {{"chartId", 1}, {"body", {{"series_type", "bill"}, {"show_sandbox_overlay", true}}}});
  EXPECT_EQ(added["chart_id"], 1);
  EXPECT_EQ(added["show_sandbox_overlay"], 0);
  EXPECT_EQ(added.size(), 8u);
  const std::pair<json, std::string> refused[] = {
      {{{"chartId", 1}, {"body", json::object()}}, "series_type required"},
      {{{"chartId", 9}, {"body", {{"series_type", "bill"}}}}, "add_chart_series: invalid: chart 9 not found"},
      {{{"chartId", 9}, {"body", {{"series_type", "pie"}}}},
       std::string("add_chart_series: invalid: series_type must be one of ") + kSeriesTypes},
  };
  for (const auto& [args, message] : refused) EXPECT_EQ(fails("add_chart_series", args), message);

  json other = create({{"label", "Other"}, {"series", {{{"series_type", "net_worth"}}}}});
  const std::int64_t other_series = other["series"][0]["id"];
  // A series of another chart, or none, deletes nothing and answers null.
  EXPECT_TRUE(ok("delete_chart_series", {{"chartId", 1}, {"seriesId", other_series}}).is_null());
  EXPECT_TRUE(ok("delete_chart_series", {{"chartId", 1}, {"seriesId", 77}}).is_null());
  // The one seeded series, the one added above and the other chart's series make three.
  EXPECT_EQ(series(), 3);
  EXPECT_TRUE(ok("delete_chart_series", {{"chartId", 1}, {"seriesId", added["id"]}}).is_null());
  EXPECT_EQ(series(), 2);
}

// Deleting a chart removes all three of its series, and a second delete reports it not found.
// Deleting the seeded default chart 1 leaves no chart flagged, because no other chart takes its
// place.
TEST_F(ChartCommands, DeleteTakesTheSeriesAlong) {
  json chart = create({{"label", "Three"},
                       {"series", {{{"series_type", "bill"}}, {{"series_type", "bill"}}, {{"series_type", "bill"}}}}});
  const std::int64_t id = chart["id"];
  EXPECT_TRUE(ok("delete_chart", {{"chartId", id}}).is_null());
  EXPECT_EQ(count(fmt::format("SELECT COUNT(*) FROM chart_series WHERE chart_id = {}", id)), 0);
  EXPECT_EQ(fails("delete_chart", {{"chartId", id}}), fmt::format("delete_chart: invalid: chart {} not found", id));
  EXPECT_TRUE(ok("delete_chart", {{"chartId", 1}}).is_null());
  EXPECT_EQ(defaults(), 0);
}

}  // namespace
}  // namespace tillora
