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
  for (auto type : completions::kEventTypes) EXPECT_TRUE(completions::mark_complete(db, type, 1, "2025-03-01"));
  EXPECT_EQ(count(), std::ssize(completions::kEventTypes));
}

}  // namespace
}  // namespace tillora
