/*
 * Runs the bill schedule commands through the CommandDbTest helpers against a fresh database, with
 * one bill added for each test. ok returns the answer's JSON, error returns the message text, and
 * count counts table rows, so each check reads the stored rows after a call. The cases cover which
 * body key is reported first, how create and set_month_override write base and one-month entries,
 * what the list keeps and in what order, which rows update may change, and how a delete also
 * removes a terminator left with nothing to end.
 */
#include <gtest/gtest.h>

#include "app/cmd_test_db.h"

namespace tillora {
namespace {

using nlohmann::json;
using testing::add_entry;

class ScheduleCommands : public testing::CommandDbTest {
 protected:
  // This initializer runs after the base fixture has opened db, so every test starts with this one
  // bill and no schedule rows.
  std::int64_t bill = testing::add_bill(db);

  // The bill's live base entries, by month.
  std::string base_entries() {
    // Leaves out sandbox rows and one-month overrides. Each line reads "month kind value source
    // one_month", with "-" for a null value, as the expected strings below show.
    return testing::schedule_lines(db, bill, "sandbox_session_id IS NULL AND one_month = 0");
  }
};

TEST_F(ScheduleCommands, BodyKeysAreCheckedInOrder) {
  struct Case {
    const char* command;
    json body;
    const char* error;
  } cases[] = {
      {"create_bill_schedule", json::array(), "amount required (null = terminator)"},
      {"create_bill_schedule", {{"bill_id", 1}, {"effective_month", "2025-07"}}, "amount required (null = terminator)"},
      {"create_bill_schedule", {{"amount", "50"}}, "amount must be a number or null"},
      {"create_bill_schedule", {{"amount", 50}, {"bill_id", 3.0}}, "bill_id must be a whole number"},
      {"create_bill_schedule", {{"amount", 50}, {"bill_id", 3}}, "effective_month required"},
      {"set_month_override", "x", "bill_id required"},
      {"set_month_override", {{"bill_id", 1}}, "effective_month required"},
      {"set_month_override", {{"bill_id", 1}, {"effective_month", "2025-07"}, {"amount", nullptr}},
       "amount must be a number"},
  };
  // The body dump is printed on a failure so the case that failed can be identified.
  for (const auto& c : cases) EXPECT_EQ(error(c.command, {{"body", c.body}}), c.error) << c.body.dump();
}

TEST_F(ScheduleCommands, CreateAndOverrideWriteTheUsersEntries) {
  json set = ok("create_bill_schedule",
                {{"body", {{"bill_id", bill}, {"effective_month", "2025-03"}, {"amount", 120}, {"label", "Rise"}}}});
  EXPECT_EQ(set["amount"], 120.0);
  EXPECT_EQ(set["effective_month"], "2025-03-01");
  EXPECT_EQ(set["one_month"], 0);
  // Creating again for the same month, this time written as a full date, gives back the same id.
  // The existing base entry takes the new amount of 130 instead of a second row being added.
  json again = ok("create_bill_schedule",
                  {{"body", {{"bill_id", bill}, {"effective_month", "2025-03-01"}, {"amount", 130}}}});
  EXPECT_EQ(again["id"], set["id"]);
  json stop = ok("create_bill_schedule",
                 {{"body", {{"bill_id", bill}, {"effective_month", "2025-07"}, {"amount", nullptr}, {"label", "x"}}}});
  EXPECT_TRUE(stop["amount"].is_null());
  EXPECT_TRUE(stop["label"].is_null());
  json once = ok("set_month_override", {{"body", {{"bill_id", bill}, {"effective_month", "2025-03"}, {"amount", 80}}}});
  EXPECT_EQ(once["one_month"], 1);
  // The override does not change the base entries: the 2025-03 base stays at 130, and the
  // terminator appears with kind "resume".
  EXPECT_EQ(base_entries(), "2025-03-01 set 130.0 user 0\n2025-07-01 resume - user 0\n");

  EXPECT_EQ(error("create_bill_schedule", {{"body", {{"bill_id", bill}, {"effective_month", "2025-7"}, {"amount", 1}}}}),
            "create_bill_schedule: invalid: bad month: 2025-7");
  EXPECT_EQ(error("create_bill_schedule", {{"body", {{"bill_id", 99}, {"effective_month", "2025-07"}, {"amount", 1}}}}),
            "create_bill_schedule: invalid: bill 99 not found");
  EXPECT_EQ(error("set_month_override", {{"body", {{"bill_id", 99}, {"effective_month", "2025-07"}, {"amount", 1}}}}),
            "set_month_override: invalid: bill 99 not found");
  // The three rows are the 2025-03 base entry (updated in place), the 2025-07 terminator and the
  // override. None of the failed calls added a row.
  EXPECT_EQ(count("amount_changes"), 3);
}

// "From this month on" over a month with its own one-month amount: with the
// flag the month takes the new amount too; without it the one-month entry
// keeps the month, as before.
TEST_F(ScheduleCommands, CreateCanReplaceTheMonthsOneMonthEntry) {
  // Two one-month entries are set up, in March and in May.
  for (const char* month : {"2027-03", "2027-05"})
    ok("set_month_override", {{"body", {{"bill_id", bill}, {"effective_month", month}, {"amount", 1700}}}});
  ok("create_bill_schedule", {{"body", {{"bill_id", bill}, {"effective_month", "2027-05"}, {"amount", 1800}}}});
  // Without the flag, the May base entry leaves May's one-month entry alone, so both overrides
  // remain.
  EXPECT_EQ(count("amount_changes", "one_month = 1"), 2);
  json set = ok("create_bill_schedule", {{"body", {{"bill_id", bill}, {"effective_month", "2027-03"}, {"amount", 1800},
                                                   {"replace_month_override", true}}}});
  EXPECT_EQ(set["one_month"], 0);
  EXPECT_EQ(set["amount"], 1800.0);
  // With the flag, only March's one-month entry goes. The flag acts on the created entry's own
  // month, so May keeps its override.
  EXPECT_EQ(count("amount_changes", "one_month = 1 AND effective_month = '2027-03-01'"), 0);
  EXPECT_EQ(count("amount_changes", "one_month = 1 AND effective_month = '2027-05-01'"), 1);
}

TEST_F(ScheduleCommands, ListShowsLiveEntriesInOrder) {
  // Rows are set up as a system terminator, a March override, a March base entry, a sandbox row in
  // April and an 'ends' row in August. They are inserted out of order so that the list's ordering
  // is what the test checks.
  auto sandbox = testing::insert(db, "sandbox_sessions", "label", "'S'");
  add_entry(db, bill, "2025-06-01", "resume", "NULL", "system");
  add_entry(db, bill, "2025-03-01", "set", "80", "user", 1);
  add_entry(db, bill, "2025-03-01", "set", "120");
  testing::insert(db, "amount_changes", "item_type, item_id, effective_month, kind, value, sandbox_session_id",
                  fmt::format("'bill', {}, '2025-04-01', 'set', 1, {}", bill, sandbox));
  add_entry(db, bill, "2025-08-01", "ends", "NULL");

  json rows = ok("get_all_bill_schedules");
  // The sandbox row and the 'ends' row are dropped, which leaves 3 rows. In March the base entry
  // comes before the override.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["one_month"], 0);
  EXPECT_EQ(rows[1]["one_month"], 1);
  // A terminator is listed with amount 0.0 and is_terminator 1. Its source stays "system", and the
  // object holds exactly these keys.
  EXPECT_EQ(rows[2], (json{{"id", rows[2]["id"]}, {"bill_id", bill}, {"effective_month", "2025-06-01"},
                           {"amount", 0.0}, {"label", nullptr}, {"created_at", rows[2]["created_at"]},
                           {"sandbox_session_id", nullptr}, {"is_terminator", 1}, {"source", "system"},
                           {"one_month", 0}}));
}

TEST_F(ScheduleCommands, UpdateChangesOnlyLiveBaseEntries) {
  auto stop = add_entry(db, bill, "2025-06-01", "resume", "NULL", "system");
  // The tests show that an amount given to a system terminator sets that amount and turns the
  // entry's source to "user".
  json now_set = ok("update_bill_schedule", {{"entryId", stop}, {"body", {{"amount", 75}}}});
  EXPECT_EQ(now_set["amount"], 75.0);
  EXPECT_EQ(testing::text(db, fmt::format("SELECT source FROM amount_changes WHERE id = {}", stop)), "user");

  auto other_stop = add_entry(db, bill, "2025-09-01", "resume", "NULL", "system");
  // Changing only the label leaves the amount null, so the entry stays a terminator.
  json labelled = ok("update_bill_schedule", {{"entryId", other_stop}, {"body", {{"label", "pause"}}}});
  EXPECT_TRUE(labelled["amount"].is_null());
  EXPECT_EQ(labelled["label"], "pause");
  // The day in "2025-10-15" is dropped to the month's start, and the earlier label is kept.
  json moved = ok("update_bill_schedule", {{"entryId", other_stop}, {"body", {{"effective_month", "2025-10-15"}}}});
  EXPECT_EQ(moved["effective_month"], "2025-10-01");
  EXPECT_EQ(moved["label"], "pause");

  // Anything but a live base 'set' or 'resume' is not found and stays as it was.
  auto override_id = add_entry(db, bill, "2025-03-01", "set", "80", "user", 1);
  auto ends = add_entry(db, bill, "2025-12-01", "ends", "NULL");
  auto sandbox = testing::insert(db, "sandbox_sessions", "label", "'S'");
  auto sandbox_row = testing::insert(db, "amount_changes",
                                     "item_type, item_id, effective_month, kind, value, sandbox_session_id",
                                     fmt::format("'bill', {}, '2025-04-01', 'set', 1, {}", bill, sandbox));
  // A one-month override, an 'ends' row, a sandbox row and the unknown id 999 each answer "not
  // found". Only live base entries can be updated.
  for (auto id : {override_id, ends, sandbox_row, std::int64_t{999}})
    EXPECT_EQ(error("update_bill_schedule", {{"entryId", id}, {"body", {{"amount", 5}}}}),
              fmt::format("update_bill_schedule: invalid: bill schedule entry {} not found", id));
  // The failed updates wrote nothing, and the 'ends' row is still there.
  EXPECT_EQ(count("amount_changes", "value = 5"), 0);
  EXPECT_EQ(count("amount_changes", "kind = 'ends'"), 1);

  // The entry at "stop" is moved onto 2025-10, which other_stop already holds, so the move is
  // refused for the duplicate month.
  EXPECT_EQ(error("update_bill_schedule", {{"entryId", stop}, {"body", {{"effective_month", "2025-10"}}}}),
            fmt::format("update_bill_schedule: invalid: bill {} already has a schedule entry for 2025-10-01", bill));
}

TEST_F(ScheduleCommands, DeleteRemovesATerminatorLeftWithNothingToEnd) {
  struct Case {
    const char* what;
    std::vector<std::tuple<const char*, const char*, const char*>> entries;  // month, kind, value
    const char* deleted;                                                     // month of the base entry to delete
    // This is the expected base_entries text after the delete; an empty string means no base
    // entries are left.
    const char* after;
  } cases[] = {
      {"lone set", {{"2025-01-01", "set", "100"}, {"2025-06-01", "resume", "NULL"}}, "2025-01-01", ""},
      {"earlier set runs on",
       {{"2024-10-01", "set", "80"}, {"2025-01-01", "set", "100"}, {"2025-06-01", "resume", "NULL"}},
       "2025-01-01", "2024-10-01 set 80.0 user 0\n2025-06-01 resume - user 0\n"},
      {"next is a set",
       {{"2025-01-01", "set", "100"}, {"2025-04-01", "set", "120"}, {"2025-06-01", "resume", "NULL"}},
       "2025-01-01", "2025-04-01 set 120.0 user 0\n2025-06-01 resume - user 0\n"},
      {"terminator itself", {{"2025-01-01", "set", "100"}, {"2025-06-01", "resume", "NULL"}}, "2025-06-01",
       "2025-01-01 set 100.0 user 0\n"},
  };
  for (const auto& c : cases) {
    // The bill is shared across cases, so the table is emptied before each case.
    testing::exec(db, "DELETE FROM amount_changes");
    std::int64_t target = 0;
    for (const auto& [month, kind, value] : c.entries) {
      auto id = add_entry(db, bill, month, kind, value);
      // Months are unique within a case, so the month alone picks the row to delete.
      if (std::string_view(month) == c.deleted) target = id;
    }
    EXPECT_TRUE(ok("delete_bill_schedule", {{"entryId", target}}).is_null()) << c.what;
    EXPECT_EQ(base_entries(), c.after) << c.what;
  }

  // A month override goes alone; an unknown id answers null and changes nothing.
  testing::exec(db, "DELETE FROM amount_changes");
  add_entry(db, bill, "2025-03-01", "set", "100");
  add_entry(db, bill, "2025-06-01", "resume", "NULL");
  auto once = add_entry(db, bill, "2025-03-01", "set", "80", "user", 1);
  // Deleting a one-month override leaves the base entries and their terminator as they were.
  EXPECT_TRUE(ok("delete_bill_schedule", {{"entryId", once}}).is_null());
  // Unlike update, an unknown id here answers null instead of an error.
  EXPECT_TRUE(ok("delete_bill_schedule", {{"entryId", 999}}).is_null());
  EXPECT_EQ(base_entries(), "2025-03-01 set 100.0 user 0\n2025-06-01 resume - user 0\n");
  // Only the two base rows remain, so neither delete touched any other row.
  EXPECT_EQ(count("amount_changes"), 2);
}

}  // namespace
}  // namespace tillora
