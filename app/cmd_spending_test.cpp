/*
 * Tests the spending and month-override commands through the command fixture: each test calls a
 * command with ok() or error() and checks the JSON answer and the row counts left in the test
 * database. The fixture adds one bill, "Groceries", and every call uses its id. Spending entries
 * are created, listed by month and deleted per bill. Overrides are upserted, listed and deleted by
 * a month number from 1 to 12. Each refusal is checked for its exact message and for leaving the
 * table empty.
 */
#include <gtest/gtest.h>

#include "app/cmd_test_db.h"

namespace tillora {
namespace {

using nlohmann::json;

class SpendingCommands : public testing::CommandDbTest {
 protected:
  // Initialized after the base fixture, so `db` already exists when the bill is added; each test
  // gets a fresh bill id.
  std::int64_t bill = testing::add_bill(db, "Groceries");
};

TEST_F(SpendingCommands, SpendingIsStoredByMonthListedAndDeleted) {
  json entry = ok("create_spending", {{"billId", bill}, {"body", {{"month", "2025-03-01"}, {"amount", 42.5}}}});
  EXPECT_EQ(entry["month"], "2025-03-01");
  // A label left out of the body comes back as JSON null. recorded_at is filled in by the command,
  // not taken from the body.
  EXPECT_TRUE(entry["label"].is_null());
  EXPECT_TRUE(entry["recorded_at"].is_string());
  // A "YYYY-MM" month is stored as the month's first day, so the checklist
  // counts it and the list finds it to delete it.
  json typed = ok("create_spending",
                  {{"billId", bill}, {"body", {{"month", "2025-03"}, {"amount", -5}, {"label", "refund"}}}});
  EXPECT_EQ(typed["month"], "2025-03-01");
  // A negative amount is accepted, and the integer -5 comes back as the floating value -5.0.
  EXPECT_EQ(typed["amount"], -5.0);

  // The list reads its month as the create writes it: every form of March
  // finds both entries, another month or another bill none.
  for (const char* month : {"2025-03-01", "2025-03", "2025-03-31", " 2025-03 "}) {
    json listed = ok("list_spending", {{"billId", bill}, {"month", month}});
    ASSERT_EQ(listed.size(), 2u) << month;
    // The entry created first is expected first in every list, whatever form of the month is asked
    // for.
    EXPECT_EQ(listed[0]["id"], entry["id"]) << month;
  }
  EXPECT_EQ(ok("list_spending", {{"billId", bill}, {"month", "2025-04"}}), json::array());
  // An unknown bill id lists as an empty array, not as a refusal.
  EXPECT_EQ(ok("list_spending", {{"billId", 99}, {"month", "2025-03-01"}}), json::array());

  // An entry id of another bill deletes nothing.
  auto other = testing::add_bill(db, "Fuel");
  // Delete answers null even when nothing matched, so only the row count shows whether a row went.
  EXPECT_TRUE(ok("delete_spending", {{"billId", other}, {"entryId", entry["id"]}}).is_null());
  EXPECT_EQ(count("spending_entries"), 2);
  EXPECT_TRUE(ok("delete_spending", {{"billId", bill}, {"entryId", entry["id"]}}).is_null());
  EXPECT_EQ(count("spending_entries"), 1);
}

TEST_F(SpendingCommands, SpendingRefusals) {
  struct Case {
    std::int64_t bill;
    json body;
    std::string error;
  } cases[] = {
      {bill, json::object(), "month required"},
      {bill, {{"amount", 1}}, "month required"},
      {bill, {{"month", "2025-03-01"}, {"amount", "42"}}, "amount required"},
      {bill, {{"month", "2025/03"}, {"amount", 1}}, "create_spending: invalid: bad month: 2025/03"},
      {77, {{"month", "2025-03-01"}, {"amount", 1}}, "create_spending: invalid: bill 77 not found"},
  };
  // The order of the cases shows the checks: month before amount, and both before the bill lookup.
  // An amount given as the string "42" counts as missing. Body-key refusals carry no command
  // prefix; refusals after parsing start with "create_spending: invalid:".
  for (const auto& c : cases) EXPECT_EQ(error("create_spending", {{"billId", c.bill}, {"body", c.body}}), c.error);
  // A non-string month is refused by argument checking before the command runs, so only the start
  // of the message is fixed.
  EXPECT_EQ(error("list_spending", {{"billId", bill}, {"month", 3}}).find("invalid args `month`"), 0u);
  // A month the create refuses, the list refuses in the same words.
  EXPECT_EQ(error("list_spending", {{"billId", bill}, {"month", "2025/03"}}), "list_spending: invalid: bad month: 2025/03");
  // None of the refused calls wrote a row.
  EXPECT_EQ(count("spending_entries"), 0);
}

TEST_F(SpendingCommands, OverridesAreOnePerMonthNumber) {
  json first = ok("upsert_bill_override",
                  {{"billId", bill}, {"monthNumber", 12}, {"body", {{"amount", 300}, {"notes", "Holidays"}}}});
  json second = ok("upsert_bill_override",
                   {{"billId", bill}, {"monthNumber", 12}, {"body", {{"amount", 0}, {"monthNumber", 5}}}});
  // The second upsert for the same bill and month number keeps the row's id. Its body replaces the
  // whole row: notes not given become null, an amount of 0 is kept, and the body's monthNumber 5
  // is ignored in favour of the argument.
  EXPECT_EQ(second["id"], first["id"]);
  EXPECT_EQ(second["amount"], 0.0);
  EXPECT_TRUE(second["notes"].is_null());
  ok("upsert_bill_override", {{"billId", bill}, {"monthNumber", 1}, {"body", {{"amount", 50}}}});

  json listed = ok("list_overrides", {{"billId", bill}});
  ASSERT_EQ(listed.size(), 2u);
  // The list is ordered by month_number, even though 12 was written before 1.
  EXPECT_EQ(listed[0]["month_number"], 1);
  EXPECT_EQ(listed[1]["month_number"], 12);

  // The range is checked before the bill exists: bill 99 is missing, yet the range message comes
  // first.
  for (std::int64_t n : {0, 13})
    EXPECT_EQ(error("upsert_bill_override", {{"billId", 99}, {"monthNumber", n}, {"body", {{"amount", 1}}}}),
              "upsert_bill_override: invalid: month_number must be 1\u201312");
  EXPECT_EQ(error("upsert_bill_override", {{"billId", 99}, {"monthNumber", 12}, {"body", {{"amount", 1}}}}),
            "upsert_bill_override: invalid: bill 99 not found");
  EXPECT_EQ(error("upsert_bill_override", {{"billId", bill}, {"monthNumber", 3}, {"body", {{"notes", "x"}}}}),
            "amount required");

  // Deleting month 7, which has no override, still answers null; only the delete of month 12
  // removes a row, leaving month 1.
  EXPECT_TRUE(ok("delete_bill_override", {{"billId", bill}, {"monthNumber", 7}}).is_null());
  EXPECT_TRUE(ok("delete_bill_override", {{"billId", bill}, {"monthNumber", 12}}).is_null());
  EXPECT_EQ(count("monthly_overrides"), 1);
}

}  // namespace
}  // namespace tillora
