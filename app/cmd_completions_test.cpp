/*
 * Exercises mark_complete and mark_incomplete through the command table. The tests check how the
 * month argument is resolved and stored, that marking twice keeps one row, and that unmarking
 * removes only its own row. A tick of one stream's paycheck must leave another stream with the
 * same event id untouched, both in the month's checklist and in the forecast. The last test checks
 * the order in which refusals are reported. rows counts event_completions so refusals can be shown
 * to write nothing.
 */
#include "app/record_command_test.h"

#include <string>
#include <vector>

namespace tillora {
namespace {

using nlohmann::json;
using ::testing::StartsWith;

class CompletionCommands : public testing::RecordCommandTest {
 protected:
  json mark(const json& args) { return ok("mark_complete", args); }
  std::int64_t rows() { return count("SELECT COUNT(*) FROM event_completions"); }
};

// No month stores the current month's key, a bare month stores its first day, and a full date
// keeps its day. Every answer holds five keys.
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
  // A tick names an item that exists, and stores nothing otherwise.
  const auto stored = rows();
  // The refusal names the table, one_time_expenses, for the event type one_time_expense.
  EXPECT_EQ(fails("mark_complete", {{"eventType", "one_time_expense"}, {"eventId", 999}, {"month", "2030-07"}}),
            "mark_complete: invalid: one_time_expenses 999 not found");
  EXPECT_EQ(rows(), stored);
}

TEST_F(CompletionCommands, MarkTwiceKeepsTheFirstRowAndUnmarkRemovesOne) {
  json first = mark({{"eventType", "paycheck"}, {"eventId", 31}, {"month", "2030-07"}});
  // completed_at is set to a known value so the second mark can be shown to keep the first row
  // rather than restamp it.
  sql(fmt::format("UPDATE event_completions SET completed_at = '2030-07-02 09:00:00' WHERE id = {}",
                  first["id"].get<std::int64_t>()));
  // "2030-07-01" stores the same month as "2030-07" did, so this mark finds the same row.
  json again = mark({{"eventType", "paycheck"}, {"eventId", 31}, {"month", "2030-07-01"}});
  EXPECT_EQ(again["id"], first["id"]);
  EXPECT_EQ(again["completed_at"], "2030-07-02 09:00:00");
  // A second event is ticked so the unmark below can be seen removing only event 31's row.
  mark({{"eventType", "paycheck"}, {"eventId", 32}, {"month", "2030-07"}});
  const auto before = rows();

  EXPECT_TRUE(ok("mark_incomplete", {{"eventType", "paycheck"}, {"eventId", 31}, {"month", "2030-07"}}).is_null());
  EXPECT_EQ(rows(), before - 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM event_completions WHERE event_id = 32"), 1);
  // Never marked: still null, nothing changes.
  EXPECT_TRUE(ok("mark_incomplete", {{"eventType", "bill"}, {"eventId", 5}, {"month", "2030-08"}}).is_null());
  EXPECT_EQ(rows(), before - 1);
  // An item that does not exist is refused, as its tick is.
  EXPECT_EQ(fails("mark_incomplete", {{"eventType", "bill"}, {"eventId", 77}}), "mark_incomplete: invalid: bill 77 not found");
}

// Paycheck 2 of the twice-a-month stream 1 and the monthly stream 12 have the
// same event id: a tick of either leaves the other as it was, in the month's
// checklist and in the forecast.
TEST_F(CompletionCommands, TickingOneStreamNeverTicksAnother) {
  // Two streams: stream 1 pays 450 biweekly and stream 12 pays 1000 monthly, both starting
  // 2030-01.
  sql("DELETE FROM scenario_switches; DELETE FROM income_streams;"
      "INSERT INTO income_streams (id, scenario_id, label, amount, frequency, start_month, deposit_account_id) VALUES"
      " (1, 1, 'Salary', 450, 'biweekly', '2030-01-01', 1), (12, 1, 'Pension', 1000, 'monthly', '2030-01-01', 1);");
  // A ticked entry drops out of the forecast's income_applied. Ticking income 12 leaves stream 1's
  // two paychecks (2 × 450 = 900). Ticking paycheck 2 of stream 1 leaves it one paycheck (450),
  // while stream 12 keeps its 1000.
  struct Case {
    const char* type;
    std::vector<std::string> ticked;  // the checklist's income entries, ticked or not
    json applied;                     // the forecast's income by stream
  } cases[] = {
      {"income", {"Salary \u2014 Paycheck 1: no", "Salary \u2014 Paycheck 2: no", "Pension: yes"}, {{"1", 900.0}}},
      {"paycheck", {"Salary \u2014 Paycheck 1: no", "Salary \u2014 Paycheck 2: yes", "Pension: no"},
       {{"1", 450.0}, {"12", 1000.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const json tick = {{"eventType", c.type}, {"eventId", 12}, {"month", "2030-07"}};
    mark(tick);
    std::vector<std::string> ticked;
    const json checklist = ok("this_month", {{"month", "2030-07"}});
    for (const json& e : checklist["income_streams"])
      ticked.push_back(e["label"].get<std::string>() + (e["completed"].get<bool>() ? ": yes" : ": no"));
    EXPECT_EQ(ticked, c.ticked);
    json forecast = ok("project", {{"req", {{"start_month", "2030-07"}, {"end_month", "2030-08"}}}});
    EXPECT_EQ(forecast["months"]["2030-07-01"]["income_applied"], c.applied);
    // Each case is unticked so the next one starts from an unticked month.
    ok("mark_incomplete", tick);
  }
}

// Event types are matched exactly, so "Bill" is refused. A bad month is reported even alongside
// the invalid type "loan", and even with no database at all, so the month is resolved first. Only
// a good month reaches the opening.
TEST_F(CompletionCommands, RefusalsInTheirOrder) {
  const auto before = rows();
  for (const char* command : {"mark_complete", "mark_incomplete"}) {
    for (const char* type : {"Bill", "Paycheck"})
      EXPECT_EQ(fails(command, {{"eventType", type}, {"eventId", 1}}),
                fmt::format("{}: invalid: Invalid event_type: {}", command, type));
    // The month comes before the event type, and before the opening.
    for (const char* month : {"2030-13", "0000-01", "-0001-01-01"})
      EXPECT_THAT(fails(command, {{"eventType", "loan"}, {"eventId", 1}, {"month", month}}), StartsWith("bad month: "))
          << month;
    testing::ScopedDbEnv missing(dir_.path() / "missing.db");
    EXPECT_THAT(fails(command, {{"eventType", "bill"}, {"eventId", 1}, {"month", "July"}}), StartsWith("bad month: "));
    EXPECT_THAT(fails(command, {{"eventType", "bill"}, {"eventId", 1}}), StartsWith("open db: "));
  }
  EXPECT_EQ(rows(), before);
}

}  // namespace
}  // namespace tillora
