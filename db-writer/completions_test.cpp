#include "db-writer/completions.h"

#include <gtest/gtest.h>

#include <iterator>
#include <tuple>

#include "db-writer/bills_test_db.h"

namespace tillora {
namespace {

using testing::exec;
using testing::scalar;

class CompletionStore : public testing::FreshDbTest {
 protected:
  // Bills 1 and 7, the streams 3 and 31, and one-time items 1 of each kind:
  // the items the ticks below name.
  void SetUp() override {
    exec(db,
         "INSERT INTO bills (id, label, default_amount, start_month) VALUES (1, 'Rent', 900, '2025-01-01'), "
         "(7, 'Gym', 30, '2025-01-01');"
         "INSERT INTO income_streams (id, scenario_id, label, amount, frequency, start_month) VALUES "
         "(3, 1, 'Wages', 500, 'weekly', '2025-01-01'), (31, 1, 'Pension', 800, 'monthly', '2025-01-01');"
         "INSERT INTO one_time_income (id, label, amount, planned_month) VALUES (1, 'Gift', 50, '2025-03-01');"
         "INSERT INTO one_time_expenses (id, label, amount, planned_month) VALUES (1, 'Roof', 90, '2025-03-01');"
         "INSERT INTO one_time_transfers (id, label, amount, planned_month) VALUES (1, 'Save', 70, '2025-03-01');");
  }
  std::int64_t count() { return scalar(db, "SELECT COUNT(*) FROM event_completions"); }
};

TEST_F(CompletionStore, MarkingTwiceAnswersTheFirstRow) {
  auto first = completions::mark_complete(db, "bill", 7, "2025-03-01");
  ASSERT_TRUE(first) << error_detail(first.error());
  EXPECT_EQ((*first)["event_type"], "bill");
  EXPECT_EQ((*first)["event_id"], 7);
  EXPECT_EQ((*first)["month"], "2025-03-01");
  // Make the stored time recognisable, so a rewrite would show.
  exec(db, "UPDATE event_completions SET completed_at = '2025-03-02 08:00:00'");
  auto second = completions::mark_complete(db, "bill", 7, "2025-03-01");
  ASSERT_TRUE(second);
  EXPECT_EQ((*second)["id"], (*first)["id"]);
  EXPECT_EQ((*second)["completed_at"], "2025-03-02 08:00:00");
  EXPECT_EQ(count(), 1);
}

TEST_F(CompletionStore, UnmarkRemovesExactlyTheTriple) {
  // Paychecks 1 and 2 of stream 3, and the whole of stream 31: the same id under another type.
  for (auto [type, id, month] : {std::tuple{"paycheck", 31, "2025-03-01"}, {"paycheck", 32, "2025-03-01"},
                                 {"paycheck", 31, "2025-04-01"}, {"income", 31, "2025-03-01"}})
    ASSERT_TRUE(completions::mark_complete(db, type, id, month));
  // The month is kept as given, so another day is another row.
  ASSERT_TRUE(completions::mark_complete(db, "paycheck", 31, "2025-03-15"));

  ASSERT_TRUE(completions::mark_incomplete(db, "paycheck", 31, "2025-03-01"));
  EXPECT_EQ(count(), 4);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM event_completions WHERE event_id = 31 AND month = '2025-03-01'"), 1);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM event_completions WHERE event_type = 'income'"), 1);
  // Unmarking what was never marked succeeds and changes nothing.
  ASSERT_TRUE(completions::mark_incomplete(db, "bill", 1, "2025-03-01"));
  EXPECT_EQ(count(), 4);
}

TEST_F(CompletionStore, UnknownEventTypesAreRefusedBeforeAnyWrite) {
  for (const char* bad : {"Bill", " bill", "loan", ""}) {
    auto marked = completions::mark_complete(db, bad, 1, "2025-03-01");
    ASSERT_FALSE(marked);
    EXPECT_EQ(error_detail(marked.error()), std::string("invalid: Invalid event_type: ") + bad);
    auto unmarked = completions::mark_incomplete(db, bad, 1, "2025-03-01");
    ASSERT_FALSE(unmarked);
    EXPECT_EQ(error_detail(unmarked.error()), std::string("invalid: Invalid event_type: ") + bad);
  }
  EXPECT_EQ(count(), 0);
  for (auto type : completions::kEventTypes) {
    const std::int64_t id = type == std::string_view("paycheck") || type == std::string_view("income") ? 31 : 1;
    EXPECT_TRUE(completions::mark_complete(db, type, id, "2025-03-01")) << type;
  }
  EXPECT_EQ(count(), std::ssize(completions::kEventTypes));
}

// A tick names an item that exists, as its kind's own not-found refusal
// names it, and stores nothing otherwise; the next item given that id is not
// born ticked. An untick of nothing is refused alike.
TEST_F(CompletionStore, TicksOfItemsThatDoNotExistAreRefusedAndStoreNothing) {
  struct Case {
    const char* type;
    std::int64_t id;
    const char* detail;
  };
  const Case cases[] = {
      {"bill", 2, "invalid: bill 2 not found"},
      {"income", 4, "invalid: income_stream 4 not found"},
      {"one_time_income", 2, "invalid: one_time_income 2 not found"},
      {"one_time_expense", 2, "invalid: one_time_expenses 2 not found"},
      {"one_time_transfer", 2, "invalid: one_time_transfers 2 not found"},
      // A paycheck is its stream's id times ten plus its number, 1 to 5.
      {"paycheck", 41, "invalid: paycheck 41 not found"},
      {"paycheck", 30, "invalid: paycheck 30 not found"},
      {"paycheck", 36, "invalid: paycheck 36 not found"},
      {"paycheck", -31, "invalid: paycheck -31 not found"},
      {"bill", -1, "invalid: bill -1 not found"},
  };
  for (const Case& c : cases) {
    auto marked = completions::mark_complete(db, c.type, c.id, "2025-03-01");
    ASSERT_FALSE(marked) << c.type << " " << c.id;
    EXPECT_EQ(error_detail(marked.error()), c.detail);
    EXPECT_EQ(marked.error().rule, ErrorRule::not_found);
    auto unmarked = completions::mark_incomplete(db, c.type, c.id, "2025-03-01");
    ASSERT_FALSE(unmarked) << c.type << " " << c.id;
    EXPECT_EQ(error_detail(unmarked.error()), c.detail);
  }
  EXPECT_EQ(count(), 0);
  // Paychecks 1 and 5 of stream 3 are there to tick.
  EXPECT_TRUE(completions::mark_complete(db, "paycheck", 35, "2025-03-01"));
  EXPECT_TRUE(completions::mark_complete(db, "paycheck", 31, "2025-03-01"));
  exec(db, "INSERT INTO bills (id, label, default_amount, start_month) VALUES (2, 'New', 4000, '2025-01-01')");
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM event_completions WHERE event_type = 'bill'"), 0);
}

}  // namespace
}  // namespace tillora
