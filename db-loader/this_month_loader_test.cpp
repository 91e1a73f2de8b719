#include "db-loader/this_month_loader.h"
#include "engine/vocabulary.h"

#include <gtest/gtest.h>

#include "database/open_readonly.h"
#include "db-loader/readers.h"
#include "engine/this_month.h"
#include "schema/testdata/fixtures.h"
#include "db-loader/testdata/model_dump.h"

namespace tillora {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using testdata::make_fixture;
using testdata::Rows;
using testdata::TempDir;

const Month kLoadedMay = year{2025} / month{5} / day{1};

// The checklist's inputs as `this_month` reads them, over every month: the
// live model of a projection from May 2025 read with the locks and the
// ticks' row ids, then the spending entries, the model moved in.
std::expected<ThisMonthInputs, Error> load_this_month_inputs(const std::string& path) {
  auto conn = open_readonly(path);
  if (!conn) return std::unexpected(conn.error());
  ThisMonthInputs in;
  const ChecklistReads reads{std::nullopt, in.completion_ids};
  auto live = load_inputs(*conn, kLoadedMay, testdata::kEveryMonth, std::nullopt, &reads);
  if (!live) return std::unexpected(live.error());
  auto entries = load_spending_entries(*conn);
  if (!entries) return std::unexpected(entries.error());
  in.spending_entries = std::move(*entries);
  take_live_model(in, std::move(*live));
  return in;
}

// The checklist's share of the forecast's model: all of it but the locks,
// which only the checklist reads.
ProjectionInputs forecast_part(const ThisMonthInputs& in) {
  ProjectionInputs p = in;
  for (Bill& b : p.bills) b.is_locked = false;
  return p;
}

std::string dump_checklist_maps(const ThisMonthInputs& in) {
  std::string out;
  for (const Bill& b : in.bills) out += fmt::format("lock {} {}\n", b.id, b.is_locked);
  for (const auto& [key, id] : in.completion_ids)
    out += fmt::format("done {} {} {} -> {}\n", key.event_type, key.event_id, testdata::dump_date(key.month), id);
  for (const auto& [key, entries] : in.spending_entries)
    for (const auto& e : entries)
      out += fmt::format("spent {} {} #{} {} {}\n", key.first, testdata::dump_date(key.second), e.id, e.amount,
                         testdata::dump_opt(e.label));
  return out;
}

TEST(LoadThisMonthInputs, LiveDataWithLocksCompletionsAndEntries) {
  TempDir dir;
  auto path = make_fixture(dir.path(), SCHEMA_VERSION).string();
  auto in = load_this_month_inputs(path);
  ASSERT_TRUE(in) << error_detail(in.error());
  // Inactive bills and every sandbox bill have no lock; is_locked 2 counts as
  // locked; completions keep their stored day; entries stand in id order, not
  // in the order they were recorded.
  EXPECT_EQ(dump_checklist_maps(*in),
            "lock 1 false\nlock 2 false\nlock 3 true\nlock 5 false\nlock 8 true\n"
            "done bill 1 2025-01-01 -> 1\ndone bill 2 2025-01-15 -> 4\ndone one_time_transfer 1 2025-02-01 -> 3\n"
            "done paycheck 11 2025-01-01 -> 2\n"
            "spent 3 2025-05-01 #1 120.25 Market\nspent 3 2025-05-01 #3 80 -\nspent 3 2025-06-01 #2 50 -\n");
  // Everything else is the live data, exactly as the projection reads it.
  auto live = load_projection_inputs(path, kLoadedMay, testdata::kEveryMonth, std::nullopt);
  ASSERT_TRUE(live);
  EXPECT_TRUE(forecast_part(*in) == *live) << testdata::dump(forecast_part(*in)) << "\nagainst\n"
                                           << testdata::dump(*live);
}

// The checklist `this_month` shows is built on the very model its forecast
// ran on, every field of it (a ticked payment's kept figure among them), and
// the rows only the checklist reads.
TEST(LoadThisMonthInputs, TheChecklistTakesTheWholeForecastModel) {
  TempDir dir;
  auto path = make_fixture(dir.path(), SCHEMA_VERSION).string();
  {
    auto w = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
    ASSERT_TRUE(w && w->exec("UPDATE event_completions SET paid_amount = 42.5 WHERE event_type = 'bill'"));
  }
  auto conn = open_readonly(path);
  ASSERT_TRUE(conn);
  ThisMonthInputs checklist;
  // January, whose bills were ticked, seen from May: the months read run
  // from the one to the other.
  const Month january = year{2025} / month{1} / day{1};
  auto forecast = load_month_model(*conn, checklist, january, kLoadedMay);
  ASSERT_TRUE(forecast) << error_detail(forecast.error());
  ASSERT_FALSE(forecast->tick_figures.empty());
  const ProjectionInputs read = *forecast;
  month_checklist(checklist, std::move(*forecast), january, kLoadedMay);
  EXPECT_TRUE(static_cast<const ProjectionInputs&>(checklist) == read)
      << testdata::dump(checklist) << "\nagainst\n" << testdata::dump(read);
  EXPECT_FALSE(checklist.completion_ids.empty());
  EXPECT_FALSE(checklist.spending_entries.empty());
}

// A file not yet migrated keyed a paycheck's tick as an "income" row; it
// reads as both ticks, as before, with the row's id on each.
TEST(LoadThisMonthInputs, AFileBeforePaycheckTicksReadsAnIncomeRowAsBoth) {
  TempDir dir;
  auto in = load_this_month_inputs(make_fixture(dir.path(), 6).string());
  ASSERT_TRUE(in) << error_detail(in.error());
  const Month january = year{2025} / month{1} / day{1};
  EXPECT_EQ(in->completion_ids.at(EventCompletion{event_type::paycheck, 11, january}), 2);
  EXPECT_EQ(in->completion_ids.at(EventCompletion{event_type::income, 11, january}), 2);
}

TEST(LoadThisMonthInputs, OlderFileLoads) {
  TempDir dir;
  auto in = load_this_month_inputs(make_fixture(dir.path(), 3).string());
  ASSERT_TRUE(in) << error_detail(in.error());
  EXPECT_EQ(in->bill_changes.at(1).size(), 2u);  // from the older bill schedule
  EXPECT_FALSE(in->completion_ids.contains(EventCompletion{"one_time_transfer", 1, year{2025} / month{2} / day{1}}));
}

// The lock is read with the bills only for the checklist: a forecast never
// reads the column, so a lock it cannot read refuses the checklist alone.
TEST(LoadThisMonthInputs, OnlyTheChecklistReadsTheLocks) {
  TempDir dir;
  auto path = make_fixture(dir.path(), SCHEMA_VERSION).string();
  {
    auto w = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
    ASSERT_TRUE(w && w->exec("UPDATE bills SET is_locked = 'yes' WHERE id = 8"));
  }
  auto forecast = load_projection_inputs(path, year{2025} / month{5} / day{1}, testdata::kEveryMonth, std::nullopt);
  ASSERT_TRUE(forecast) << error_detail(forecast.error());
  for (const Bill& b : forecast->bills) EXPECT_FALSE(b.is_locked) << b.id;
  EXPECT_FALSE(load_this_month_inputs(path));
}

// The ticks are read once for the forecast, the figures and the row ids. A
// key stored twice (its month written in two forms, whatever order the rows
// were added in) keeps the row id of the later text and the figure of the
// earlier, as when each was read apart.
TEST(LoadThisMonthInputs, ATickStoredTwiceKeepsTheLaterRowAndTheEarlierFigure) {
  TempDir dir;
  auto path = make_fixture(dir.path(), SCHEMA_VERSION).string();
  {
    auto w = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
    ASSERT_TRUE(w && w->exec("INSERT INTO event_completions (id, event_type, event_id, month, paid_amount) VALUES "
                             "(40, 'bill', 5, '2025-3-01', 300), (41, 'bill', 5, '2025-03-01', 310), "
                             "(42, 'income', 1, '2025-03-01', 7)"));
  }
  auto in = load_this_month_inputs(path);
  ASSERT_TRUE(in) << error_detail(in.error());
  const Month march = year{2025} / month{3} / day{1};
  EXPECT_EQ(in->completion_ids.at(EventCompletion{event_type::bill, 5, march}), 40);
  EXPECT_EQ(in->tick_figures.at({5, march}), 310);
  // Only a bill's tick keeps a figure.
  EXPECT_EQ(in->completion_ids.at(EventCompletion{event_type::income, 1, march}), 42);
  EXPECT_FALSE(in->tick_figures.contains({1, march}));
}

TEST(LoadThisMonthInputs, Failures) {
  struct Case {
    std::string sql;
    std::string message;
  };
  const Case cases[] = {
      {"UPDATE scenarios SET is_baseline = 0; UPDATE bills SET start_month = 'bad' WHERE id = 1",
       "no baseline scenario found (set is_baseline = 1 on one scenario)"},
      {"INSERT INTO spending_entries (bill_id, month, amount) VALUES (3, '2024-05', 1)",
       "month parse: premature end of input"},
      {"UPDATE spending_entries SET amount = 'some' WHERE id = 2",
       "sqlite: Invalid column type Text at index: 3, name: amount"},
      {"UPDATE bills SET is_locked = 'yes' WHERE id = 8", "sqlite: Invalid column type Text at index: 20, name: is_locked"},
      {"UPDATE event_completions SET month = '2025-02-30' WHERE id = 2", "month parse: input is out of range"},
      {"PRAGMA user_version = " + std::to_string(SCHEMA_VERSION + 1), testdata::too_new_text()},
  };
  TempDir dir;
  for (const auto& c : cases) {
    auto path = make_fixture(dir.path(), SCHEMA_VERSION, Rows::sample, "case.db").string();
    {
      auto w = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
      ASSERT_TRUE(w);
      ASSERT_TRUE(w->exec(c.sql)) << c.sql;
    }
    auto in = load_this_month_inputs(path);
    ASSERT_FALSE(in) << c.sql;
    EXPECT_EQ(error_detail(in.error()), c.message) << c.sql;
  }
}

}  // namespace
}  // namespace tillora
