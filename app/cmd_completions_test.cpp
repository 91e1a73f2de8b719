#include "app/record_command_test.h"

namespace tillora {
namespace {

using nlohmann::json;
using ::testing::StartsWith;

class CompletionCommands : public testing::RecordCommandTest {
 protected:
  json mark(const json& args) { return ok("mark_complete", args); }
  std::int64_t rows() { return count("SELECT COUNT(*) FROM event_completions"); }
};

TEST_F(CompletionCommands, MonthIsResolvedAndStoredWithItsDay) {
  const std::pair<json, std::string> cases[] = {
      {json(nullptr), testing::this_month_key()},
      {json("2030-07"), "2030-07-01"},
      {json("2030-07-15"), "2030-07-15"},
  };
  for (const auto& [month, stored] : cases) {
    json args = {{"eventType", "bill"}, {"eventId", 5}};
    if (!month.is_null()) args["month"] = month;
    json row = mark(args);
    EXPECT_EQ(row["month"], stored);
    EXPECT_EQ(row["event_type"], "bill");
    EXPECT_EQ(row["event_id"], 5);
    EXPECT_EQ(row.size(), 5u);
  }
  // No row names the item: completions are not tied to it.
  EXPECT_EQ(mark({{"eventType", "one_time_expense"}, {"eventId", 999}, {"month", "2030-07"}})["event_id"], 999);
}

TEST_F(CompletionCommands, MarkTwiceKeepsTheFirstRowAndUnmarkRemovesOne) {
  json first = mark({{"eventType", "income"}, {"eventId", 31}, {"month", "2030-07"}});
  sql(fmt::format("UPDATE event_completions SET completed_at = '2030-07-02 09:00:00' WHERE id = {}",
                  first["id"].get<std::int64_t>()));
  json again = mark({{"eventType", "income"}, {"eventId", 31}, {"month", "2030-07-01"}});
  EXPECT_EQ(again["id"], first["id"]);
  EXPECT_EQ(again["completed_at"], "2030-07-02 09:00:00");
  mark({{"eventType", "income"}, {"eventId", 32}, {"month", "2030-07"}});
  const auto before = rows();

  EXPECT_TRUE(ok("mark_incomplete", {{"eventType", "income"}, {"eventId", 31}, {"month", "2030-07"}}).is_null());
  EXPECT_EQ(rows(), before - 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM event_completions WHERE event_id = 32"), 1);
  // Never marked: still null, nothing changes.
  EXPECT_TRUE(ok("mark_incomplete", {{"eventType", "bill"}, {"eventId", 77}}).is_null());
  EXPECT_EQ(rows(), before - 1);
}

TEST_F(CompletionCommands, RefusalsInTheirOrder) {
  const auto before = rows();
  for (const char* command : {"mark_complete", "mark_incomplete"}) {
    for (const char* type : {"Bill", "paycheck"})
      EXPECT_EQ(fails(command, {{"eventType", type}, {"eventId", 1}}),
                fmt::format("{}: invalid: Invalid event_type: {}", command, type));
    // The month comes before the event type, and before the opening.
    EXPECT_THAT(fails(command, {{"eventType", "loan"}, {"eventId", 1}, {"month", "2030-13"}}),
                StartsWith("bad month: "));
    testing::ScopedDbEnv missing(dir_.path() / "missing.db");
    EXPECT_THAT(fails(command, {{"eventType", "bill"}, {"eventId", 1}, {"month", "July"}}), StartsWith("bad month: "));
    EXPECT_THAT(fails(command, {{"eventType", "bill"}, {"eventId", 1}}), StartsWith("open db: "));
  }
  EXPECT_EQ(rows(), before);
}

}  // namespace
}  // namespace tillora
