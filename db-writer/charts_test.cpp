/*
 * Tests of the chart store: exact-text checks of series and chart types, reading a chart with its
 * series, the order the series come back in, and what `insert_series` stores or refuses, and in
 * which order it checks.
 */
#include "db-writer/charts.h"

#include <gtest/gtest.h>

#include "db-writer/bills_test_db.h"

namespace tillora {
namespace {

using testing::insert;
using testing::scalar;

// Fixture for the tests that read the seeded chart 1 and its single series 1.
class ChartStore : public testing::FreshDbTest {};

TEST(ChartTypes, AreComparedExactlyAndListedInFull) {
  EXPECT_TRUE(charts::validate_series_type("net_worth"));
  EXPECT_TRUE(charts::validate_chart_type("stacked_area"));
  // Each bad text misses by case, by a leading blank or by not being listed at all, and each gets
  // the same refusal naming the full list in order.
  for (const char* bad : {"NET_WORTH", " net_worth", "pie"}) {
    EXPECT_EQ(error_detail(charts::validate_series_type(bad).error()),
              "invalid: series_type must be one of [\"account\", \"income_stream\", \"bill\", \"net_worth\", "
              "\"total_income\", \"total_expenses\"]");
    EXPECT_EQ(error_detail(charts::validate_chart_type(bad).error()),
              "invalid: chart_type must be one of [\"line\", \"bar\", \"stacked_area\"]");
  }
}

TEST_F(ChartStore, GetChartReadsTheSeededChart) {
  auto chart = charts::get_chart(db, 1);
  ASSERT_TRUE(chart) << error_detail(chart.error());
  EXPECT_EQ((*chart)["label"], "Net worth overview");
  EXPECT_EQ((*chart)["chart_type"], "line");
  EXPECT_TRUE((*chart)["date_range_months"].is_null());
  EXPECT_EQ((*chart)["is_default"], 1);
  EXPECT_TRUE((*chart)["sandbox_session_id"].is_null());
  EXPECT_TRUE((*chart)["notes"].is_null());
  ASSERT_EQ((*chart)["series"].size(), 1u);
  EXPECT_EQ((*chart)["series"][0],
            (nlohmann::json{{"id", 1}, {"chart_id", 1}, {"series_type", "net_worth"}, {"source_id", nullptr},
                            {"label_override", "Net worth"}, {"color_hex", nullptr}, {"show_sandbox_overlay", 0},
                            {"sort_order", 1}}));
  // The seeded data holds no chart 5, so the lookup fails with the record and id in the detail.
  EXPECT_EQ(error_detail(charts::get_chart(db, 5).error()), "invalid: chart 5 not found");
}

TEST_F(ChartStore, SeriesComeBySortOrderThenId) {
  auto chart = insert(db, "chart_configurations", "label", "'Mix'");
  // A chart with no series reads back with an empty array, not a null.
  EXPECT_EQ((*charts::get_chart(db, chart))["series"], nlohmann::json::array());
  for (int order : {2, 1, 1})
    insert(db, "chart_series", "chart_id, series_type, sort_order", fmt::format("{}, 'bill', {}", chart, order));
  auto read = charts::get_chart(db, chart);
  ASSERT_TRUE(read);
  std::vector<std::int64_t> ids;
  for (const auto& s : (*read)["series"]) ids.push_back(s["id"].get<std::int64_t>());
  // Seeded series 1 belongs to chart 1, so the three inserts get ids 2 (order 2), 3 (order 1) and
  // 4 (order 1); sorting by sort_order and then by id gives 3, 4, 2.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 4, 2}));
}

TEST_F(ChartStore, InsertSeriesStoresDefaultsAndChecksTypeBeforeChart) {
  // The arguments follow the stored columns: type, source, label, colour, overlay flag, sort
  // order. The empty ones come back as null, and the new row takes id 2 after the seeded series.
  auto row = charts::insert_series(db, 1, {"bill", {}, {}, {}, 0, 0});
  ASSERT_TRUE(row) << error_detail(row.error());
  EXPECT_EQ(*row, (nlohmann::json{{"id", 2}, {"chart_id", 1}, {"series_type", "bill"}, {"source_id", nullptr},
                                  {"label_override", nullptr}, {"color_hex", nullptr}, {"show_sandbox_overlay", 0},
                                  {"sort_order", 0}}));
  // The source id names nothing and is stored all the same.
  auto any_source = charts::insert_series(db, 1, {"account", 9999, "Mine", "#00ff00", 1, 4});
  ASSERT_TRUE(any_source);
  EXPECT_EQ((*any_source)["source_id"], 9999);

  EXPECT_EQ(error_detail(charts::insert_series(db, 999, {"bill", {}, {}, {}, 0, 0}).error()),
            "invalid: chart 999 not found");
  // Chart 999 is missing and "Bill" is invalid, yet the type refusal is the one returned, so the
  // type is checked before the chart is looked up.
  EXPECT_EQ(error_detail(charts::insert_series(db, 999, {"Bill", {}, {}, {}, 0, 0}).error()),
            "invalid: series_type must be one of [\"account\", \"income_stream\", \"bill\", \"net_worth\", "
            "\"total_income\", \"total_expenses\"]");
  // One seeded row plus the two accepted inserts; neither refused call wrote a row.
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM chart_series"), 3);
}

}  // namespace
}  // namespace tillora
