#include "db-loader/kept_figures.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "database/open_rw.h"
#include "db-loader/readers.h"
#include "db-loader/testdata/model_dump.h"
#include "schema/testdata/fixtures.h"

namespace tillora {
namespace {

using testdata::make_fixture;
using testdata::TempDir;

std::string ticks_figures(const std::string& path) {
  auto conn = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
  if (!conn) return "no file";
  auto ticks = load_ticks(*conn, testdata::kEveryMonth);
  if (!ticks) return error_detail(ticks.error());
  std::string out;
  for (const auto& [key, figure] : ticks->figures)
    out += fmt::format("{} {} {}\n", key.first, testdata::dump_date(key.second), figure);
  return out;
}

// A file from before ticks kept their figures on their own rows gives each
// tick, read as it stands, the figure its upgrade gives it. Bill 2 pays the
// card, bill 1 (the rent) does not; April's kept amount is stored on the
// 15th, and pairs with the tick on the month's first day.
TEST(FiguresKeptBeforeUpgrade, AreTheUpgradesOwn) {
  struct Case {
    int version;
    const char* kept_rows;  // (id, bill, month, value, source, label)
    const char* figures;
  };
  const Case cases[] = {
      // Version 7's page kept a card payment's figure as the person's "Paid
      // when ticked"; on the rent, or unlabelled, it is the person's amount.
      {7,
       "(70, 2, '2027-03-01', 61, 'user', 'Paid when ticked'), (71, 1, '2027-03-01', 9, 'user', 'Paid when ticked'),"
       " (72, 2, '2027-04-15', 55, 'user', 'Paid when ticked'), (73, 2, '2027-05-01', 8, 'user', NULL)",
       "2 2027-03-01 61\n2 2027-04-01 55\n"},
      // Version 8 kept each as the tick's own schedule row, whatever the bill.
      {8,
       "(70, 2, '2027-03-01', 61, 'tick', NULL), (71, 1, '2027-03-01', 9, 'tick', NULL),"
       " (72, 2, '2027-04-15', 55, 'tick', NULL), (73, 2, '2027-05-01', 8, 'user', NULL)",
       "1 2027-03-01 9\n2 2027-03-01 61\n2 2027-04-01 55\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TempDir dir;
    const std::string path = make_fixture(dir.path(), c.version).string();
    {
      auto w = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
      ASSERT_TRUE(w && w->exec("INSERT INTO event_completions (id, event_type, event_id, month) VALUES "
                               "(60, 'bill', 2, '2027-03-01'), (61, 'bill', 1, '2027-03-01'), "
                               "(62, 'bill', 2, '2027-04-01'), (63, 'bill', 2, '2027-05-01')"));
      ASSERT_TRUE(w->exec(fmt::format("INSERT INTO amount_changes (id, item_type, item_id, effective_month, kind, value, "
                                      "one_month, source, label) SELECT column1, 'bill', column2, column3, 'set', "
                                      "column4, 1, column5, column6 FROM (VALUES {})",
                                      c.kept_rows)));
    }
    const std::string before = ticks_figures(path);
    EXPECT_EQ(before, c.figures);
    ASSERT_EQ(testdata::stored_version(path), c.version);
    ASSERT_TRUE(open_rw(path, testdata::kToday));
    EXPECT_EQ(ticks_figures(path), before);
  }
}

}  // namespace
}  // namespace tillora
