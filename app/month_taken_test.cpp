// Every write that puts a row on a month a unique key of the file holds at
// most once: an amount change (a schedule entry, a month's amount, an
// adjustment, a stop) per item, month, one-month flag and layer; a month's
// tick per item; a bill's seasonal amount per month number. Each either
// replaces the row there or is refused in our own words with its rule, and
// never answers SQLite's "UNIQUE constraint failed".
#include "app/record_command_test.h"

namespace tillora {
namespace month_taken_test {
namespace {

using nlohmann::json;

// The sample file: live bill 1 has entries 5 (2025-01 set), 6 (its one-month
// amount of 2025-01) and 7 (2025-03 resume), and sandbox 1 holds change 12
// of it in 2025-06; live stream 1 has adjustments 1 (2025-01 set) and 2
// (2026-01 percent); sandbox 1's own stream 3 has adjustment 3 (2025-06).
class MonthTaken : public testing::RecordCommandTest {
 protected:
  std::string changes() {
    return testing::text(connection(),
                         "SELECT group_concat(id || ':' || item_type || item_id || '@' || effective_month || '/' || "
                         "one_month || '/' || kind || '/' || ifnull(value, '-') || '/' || "
                         "ifnull(sandbox_session_id, '-'), ' ') FROM (SELECT * FROM amount_changes ORDER BY id)");
  }
  sqlite::Connection connection() { return sqlite::Connection::open(path_, sqlite::OpenMode::read_only).value(); }
};

TEST_F(MonthTaken, AMoveOntoATakenMonthIsRefusedInOurWords) {
  struct Case {
    const char* name;
    const char* command;
    json args;
    const char* refusal;  // null: the move is made
  };
  const Case cases[] = {
      {"an entry onto the month of another entry", "update_bill_schedule",
       {{"entryId", 5}, {"body", {{"effective_month", "2025-03"}}}},
       "update_bill_schedule: invalid: bill 1 already has a schedule entry for 2025-03-01"},
      {"an entry onto that month in another form", "update_bill_schedule",
       {{"entryId", 7}, {"body", {{"effective_month", "2025-01-20"}, {"amount", 9}}}},
       "update_bill_schedule: invalid: bill 1 already has a schedule entry for 2025-01-01"},
      {"an adjustment onto the month of a raise", "update_income_adjustment",
       {{"adjId", 1}, {"body", {{"effective_month", "2026-01"}}}},
       "update_income_adjustment: invalid: income_stream 1 already has an adjustment for 2026-01-01"},
      // What is free: a month a sandbox holds a change of, a month that holds
      // only a one-month amount, the entry's own month.
      {"an entry onto a month only a sandbox holds", "update_bill_schedule",
       {{"entryId", 7}, {"body", {{"effective_month", "2025-06"}}}}, nullptr},
      {"an entry onto its own month", "update_bill_schedule",
       {{"entryId", 7}, {"body", {{"effective_month", "2025-06-15"}, {"label", "back"}}}}, nullptr},
      {"an entry onto a month of a one-month amount", "update_bill_schedule",
       {{"entryId", 7}, {"body", {{"effective_month", "2025-09"}}}}, nullptr},
      {"a sandbox's adjustment onto a month the live stream holds", "update_income_adjustment",
       {{"adjId", 3}, {"body", {{"effective_month", "2025-01"}}}}, nullptr},
  };
  ok("set_month_override", {{"body", {{"bill_id", 1}, {"effective_month", "2025-09"}, {"amount", 1800}}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = changes();
    Answer a = dispatch(c.command, c.args);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(a.ok()) << a.message();
      continue;
    }
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.message(), c.refusal);
    EXPECT_EQ(a.value["rule"], "month_taken");
    EXPECT_EQ(a.value["field"], "effective_month");
    EXPECT_EQ(changes(), before);
  }
}

// A write onto a taken month that replaces the row there answers that row.
TEST_F(MonthTaken, AWriteOntoATakenMonthReplacesTheRowThere) {
  struct Case {
    const char* name;
    const char* command;
    json args;
    const char* table;  // its row count stays
  };
  const Case cases[] = {
      {"an entry", "create_bill_schedule",
       {{"body", {{"bill_id", 1}, {"effective_month", "2025-03"}, {"amount", 1600}}}}, "amount_changes"},
      {"a month's amount", "set_month_override",
       {{"body", {{"bill_id", 1}, {"effective_month", "2025-01"}, {"amount", 1650}}}}, "amount_changes"},
      {"an adjustment over a raise", "create_income_adjustment",
       {{"body", {{"income_stream_id", 1}, {"effective_month", "2026-01"}, {"new_amount", 2700}}}}, "amount_changes"},
      {"a sandbox's cutoff over its adjustment", "create_sandbox_cutoff",
       {{"sandboxId", 1}, {"body", {{"income_stream_id", 3}, {"cutoff_month", "2025-06"}}}}, "amount_changes"},
      {"a tick", "mark_complete", {{"eventType", "bill"}, {"eventId", 1}, {"month", "2025-01"}}, "event_completions"},
      {"a seasonal amount", "upsert_bill_override", {{"billId", 1}, {"monthNumber", 7}, {"body", {{"amount", 1}}}},
       "monthly_overrides"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string rows = fmt::format("SELECT COUNT(*) FROM {}", c.table);
    const std::int64_t before = count(rows);
    Answer a = dispatch(c.command, c.args);
    EXPECT_TRUE(a.ok()) << a.message();
    EXPECT_EQ(count(rows), before);
  }
  // The adjustment took the raise's place as the month's amount.
  EXPECT_EQ(count("SELECT COUNT(*) FROM amount_changes WHERE id = 2 AND kind = 'set' AND value = 2700"), 1);
}

}  // namespace
}  // namespace month_taken_test
}  // namespace tillora
