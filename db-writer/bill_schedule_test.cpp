#include "db-writer/bill_schedule.h"

#include <gtest/gtest.h>

#include "db-writer/bills_test_db.h"

namespace tillora {
namespace {

using namespace bill_schedule;
using testing::add_bill;
using testing::add_entry;
using testing::scalar;

class ScheduleTest : public testing::FreshDbTest {
 protected:
  std::int64_t bill = add_bill(db);

  // The bill's live entries of one flag, by month.
  std::string schedule(int one_month = 0) {
    return testing::schedule_lines(db, bill, fmt::format("sandbox_session_id IS NULL AND one_month = {}", one_month));
  }
};

TEST_F(ScheduleTest, InsertEntryUpsertsTheUsersBaseEntry) {
  auto first = insert_entry(db, {bill, "2025-03", 120.0, "Rate rise"});
  ASSERT_TRUE(first) << error_detail(first.error());
  EXPECT_EQ(*first, (nlohmann::json{{"id", (*first)["id"]},
                                    {"bill_id", bill},
                                    {"effective_month", "2025-03-01"},
                                    {"amount", 120.0},
                                    {"label", "Rate rise"},
                                    {"created_at", (*first)["created_at"]},
                                    {"one_month", 0}}));

  // The same bill and month replaces the row, a Prune row included.
  testing::exec(db, "UPDATE amount_changes SET source = 'prune', created_at = '2020-01-01'");
  auto second = insert_entry(db, {bill, "2025-03-15", 130.0, std::nullopt});
  ASSERT_TRUE(second) << error_detail(second.error());
  EXPECT_EQ((*second)["id"], (*first)["id"]);
  EXPECT_EQ((*second)["created_at"], "2020-01-01");
  EXPECT_EQ((*second)["amount"], 130.0);
  EXPECT_TRUE((*second)["label"].is_null());
  EXPECT_EQ(schedule(), "2025-03-01 set 130.0 user 0\n");

  // No amount: a terminator, and the label that came with it is dropped.
  auto stop = insert_entry(db, {bill, "2025-07", std::nullopt, "ignored"});
  ASSERT_TRUE(stop) << error_detail(stop.error());
  EXPECT_TRUE((*stop)["amount"].is_null());
  EXPECT_TRUE((*stop)["label"].is_null());
  EXPECT_EQ(schedule(), "2025-03-01 set 130.0 user 0\n2025-07-01 resume - user 0\n");
}

TEST_F(ScheduleTest, WritersRefuseBadMonthsAndMissingBills) {
  auto bad = insert_entry(db, {bill, "2025-7", 1.0, std::nullopt});
  ASSERT_FALSE(bad);
  EXPECT_EQ(error_detail(bad.error()), "invalid: bad month: 2025-7");

  // An orphan entry would attach itself to the next bill created.
  auto orphan = insert_entry(db, {bill + 1, "2025-07", 1.0, std::nullopt});
  ASSERT_FALSE(orphan);
  EXPECT_EQ(error_detail(orphan.error()), fmt::format("invalid: bill {} not found", bill + 1));
  auto orphan_override = set_month_override(db, {bill + 1, "2025-07", 1.0, std::nullopt});
  ASSERT_FALSE(orphan_override);
  EXPECT_EQ(error_detail(orphan_override.error()), fmt::format("invalid: bill {} not found", bill + 1));
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM amount_changes"), 0);
}

TEST_F(ScheduleTest, MonthOverrideStandsBesideTheBaseEntry) {
  ASSERT_TRUE(insert_entry(db, {bill, "2025-03", 120.0, std::nullopt}));
  auto o = set_month_override(db, {bill, "2025-03", 80.0, "March only"});
  ASSERT_TRUE(o) << error_detail(o.error());
  EXPECT_EQ((*o)["one_month"], 1);
  EXPECT_EQ((*o)["label"], "March only");
  EXPECT_EQ(schedule(0), "2025-03-01 set 120.0 user 0\n");
  EXPECT_EQ(schedule(1), "2025-03-01 set 80.0 user 1\n");
}

TEST_F(ScheduleTest, UpsertOfAResumeOverASetClearsValueAndLabel) {
  ASSERT_TRUE(upsert_entry(db, bill, "2025-03-01", 50.0, "note", ScheduleSource::Prune, false));
  ASSERT_TRUE(upsert_entry(db, bill, "2025-03-01", std::nullopt, std::nullopt, ScheduleSource::Statement, false));
  EXPECT_EQ(schedule(), "2025-03-01 resume - statement 0\n");
  EXPECT_EQ(scalar(db, "SELECT label IS NULL FROM amount_changes"), 1);
}

TEST_F(ScheduleTest, BaseEntryLookupsSeeOnlyLiveBaseEntries) {
  auto sandbox = testing::insert(db, "sandbox_sessions", "label", "'S'");
  add_entry(db, bill, "2025-01-01", "set", "100");
  add_entry(db, bill, "2025-02-01", "set", "999", "user", 1);  // month override
  testing::insert(db, "amount_changes", "item_type, item_id, effective_month, kind, value, sandbox_session_id",
                  fmt::format("'bill', {}, '2025-02-01', 'set', 555, {}", bill, sandbox));
  add_entry(db, bill, "2025-04-01", "resume", "NULL", "system");

  auto feb = base_entry_at(db, bill, "2025-02-01");
  ASSERT_TRUE(feb && *feb);
  EXPECT_FALSE((*feb)->is_resume);
  EXPECT_EQ((*feb)->value, 100.0);
  EXPECT_EQ((*feb)->source, "user");
  auto may = base_entry_at(db, bill, "2025-05-01");
  ASSERT_TRUE(may && *may);
  EXPECT_TRUE((*may)->is_resume);
  EXPECT_FALSE((*may)->value);
  auto before = base_entry_at(db, bill, "2024-12-01");
  ASSERT_TRUE(before);
  EXPECT_FALSE(*before);

  EXPECT_EQ(base_entry_exists(db, bill, "2025-04-01"), true);
  EXPECT_EQ(base_entry_exists(db, bill, "2025-02-01"), false);  // only an override and a sandbox row there
}

// A wipe from April removes the person's, the statement's and the plan's
// rows from April on, and counts exactly those; the past, the system's own
// markers and the other bill stay, and nothing is written in their place, so
// January's 100 governs on.
TEST_F(ScheduleTest, WipeFromRemovesWhatItCountsAndWritesNothing) {
  auto other = add_bill(db, "Power");
  add_entry(db, bill, "2025-01-01", "set", "100");
  add_entry(db, bill, "2025-04-01", "resume", "NULL", "system");
  add_entry(db, bill, "2025-05-01", "set", "150");
  add_entry(db, bill, "2025-06-01", "set", "90", "user", 1);
  add_entry(db, bill, "2025-07-01", "resume", "NULL");
  add_entry(db, bill, "2025-04-01", "set", "80", "statement", 1);
  add_entry(db, bill, "2025-08-01", "set", "300", "prune");
  add_entry(db, other, "2025-05-01", "set", "10");

  auto all = count_wipe_from(db, bill, "2025-04-01", false);
  auto without_plan = count_wipe_from(db, bill, "2025-04-01", true);
  ASSERT_TRUE(all && without_plan);
  EXPECT_EQ(*all, 5);
  EXPECT_EQ(*without_plan, 4);

  ASSERT_TRUE(wipe_from(db, bill, "2025-04-01"));
  EXPECT_EQ(schedule(0), "2025-01-01 set 100.0 user 0\n2025-04-01 resume - system 0\n");
  EXPECT_EQ(schedule(1), "");
  EXPECT_EQ(scalar(db, fmt::format("SELECT COUNT(*) FROM amount_changes WHERE item_id = {}", other)), 1);
  auto left = count_wipe_from(db, bill, "2025-04-01", false);
  ASSERT_TRUE(left);
  EXPECT_EQ(*left, 0);
}

// A plan removed in May leaves each bill to the rows it stood in front of,
// and its earlier rows keep what they paid in the months they governed.
TEST_F(ScheduleTest, ClearPruneEntriesGivesTheBillBackToTheRowsBeforeThePlan) {
  add_entry(db, bill, "2025-01-01", "set", "100", "user");
  add_entry(db, bill, "2025-03-01", "set", "200", "prune");
  add_entry(db, bill, "2025-04-01", "set", "90", "user", 1);
  add_entry(db, bill, "2025-06-01", "set", "300", "prune");
  add_entry(db, bill, "2025-06-01", "set", "310", "prune", 1);
  // Another card's bill: the person's change from April ends the plan's row there.
  auto other = add_bill(db, "Card");
  add_entry(db, other, "2025-02-01", "set", "50", "prune");
  add_entry(db, other, "2025-04-01", "set", "60", "user");
  add_entry(db, other, "2025-07-01", "set", "70", "prune");
  // A third whose plan row stands at the month itself: nothing of it stays.
  auto third = add_bill(db, "Store");
  add_entry(db, third, "2025-05-01", "set", "20", "prune");
  add_entry(db, third, "2025-05-01", "set", "25", "statement", 1);

  ASSERT_TRUE(clear_prune_entries_from(db, "2025-05-01"));
  EXPECT_EQ(testing::schedule_lines(db, bill),
            "2025-01-01 set 100.0 user 0\n2025-03-01 set 200.0 prune 1\n2025-04-01 set 90.0 user 1\n");
  EXPECT_EQ(testing::schedule_lines(db, other),
            "2025-02-01 set 50.0 prune 1\n2025-03-01 set 50.0 prune 1\n2025-04-01 set 60.0 user 0\n");
  EXPECT_EQ(testing::schedule_lines(db, third), "2025-05-01 set 25.0 statement 1\n");

  // A second clear, later, finds only history and leaves it.
  ASSERT_TRUE(clear_prune_entries_from(db, "2025-08-01"));
  EXPECT_EQ(testing::schedule_lines(db, other),
            "2025-02-01 set 50.0 prune 1\n2025-03-01 set 50.0 prune 1\n2025-04-01 set 60.0 user 0\n");
}

// The months a plan's row governed keep its amount through the person's
// one-month row (it sets one month and hands the next back to the plan), and
// stop at a row that gives the bill back its own amount.
TEST_F(ScheduleTest, ClearPruneEntriesKeepsTheHistoryUpToTheRowThatEndedIt) {
  add_entry(db, bill, "2025-01-01", "set", "700", "prune");
  add_entry(db, bill, "2025-02-01", "set", "450", "user", 1);
  auto resumed = add_bill(db, "Card");
  add_entry(db, resumed, "2025-01-01", "set", "700", "prune");
  add_entry(db, resumed, "2025-03-01", "resume", "NULL", "user");

  ASSERT_TRUE(clear_prune_entries_from(db, "2025-05-01"));
  EXPECT_EQ(testing::schedule_lines(db, bill),
            "2025-01-01 set 700.0 prune 1\n2025-02-01 set 450.0 user 1\n2025-03-01 set 700.0 prune 1\n"
            "2025-04-01 set 700.0 prune 1\n");
  EXPECT_EQ(testing::schedule_lines(db, resumed),
            "2025-01-01 set 700.0 prune 1\n2025-02-01 set 700.0 prune 1\n2025-03-01 resume - user 0\n");
}

TEST_F(ScheduleTest, GetEntryFindsOnlyBillEntries) {
  auto stream = testing::insert(db, "income_streams", "scenario_id, label, amount, start_month",
                                "1, 'Pay', 1000, '2025-01-01'");
  auto income_change = testing::insert(db, "amount_changes", "item_type, item_id, effective_month, kind, value",
                                       fmt::format("'income', {}, '2025-01-01', 'set', 1", stream));
  auto e = get_entry(db, income_change);
  ASSERT_FALSE(e);
  EXPECT_EQ(error_detail(e.error()), fmt::format("invalid: bill schedule entry {} not found", income_change));
}

}  // namespace
}  // namespace tillora
