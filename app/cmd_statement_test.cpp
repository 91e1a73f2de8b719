/*
 * Tests the statement window commands on a pay-in-full card created for each test, whose payment
 * bill is found by its parent account. The months m1 to m3 follow from the local today, so the
 * expected rows move with the clock. schedule() renders the bill's live rows as text, built the
 * same way as line(). The tests cover refusals before any write, the rows and tick written for
 * given amounts, months left without an amount, and reading a window.
 */
#include <gtest/gtest.h>

#include "app/cmd_test_db.h"
#include "db-writer/stored_month.h"

namespace tillora {
namespace {

using nlohmann::json;
using testing::add_entry;

class StatementCommands : public testing::CommandDbTest {
 protected:
  // The key of today's month, expected to match the month the commands settle from the context's
  // today.
  const std::string m1 = month_key(local_today());
  const std::string m2 = next_month_key(m1);
  const std::string m3 = next_month_key(m2);
  const std::string earlier = "2020-01-01";

  std::int64_t card = ok("create_account", {{"body", {{"name", "Visa"}, {"type", "credit_card"}}}})["id"].get<std::int64_t>();
  // Creating a credit_card account is expected to add its payment bill; this query finds that
  // bill's id.
  std::int64_t bill = testing::scalar(db, fmt::format("SELECT id FROM bills WHERE parent_account_id = {}", card));

  json set(json body) { return ok("set_statement_window", {{"accountId", card}, {"body", body}}); }
  // Counts completion marks of this bill in m1 only.
  std::int64_t paid_marks() { return count("event_completions", fmt::format("event_id = {} AND month = '{}'", bill, m1)); }

  std::string schedule() { return testing::schedule_lines(db, bill); }
  std::string line(const std::string& month, std::string_view rest) { return month + " " + std::string(rest) + "\n"; }
};

TEST_F(StatementCommands, RefusalsComeBeforeAnyWrite) {
  const auto checking = ok("create_account", {{"body", {{"name", "C"}}}})["id"].get<std::int64_t>();
  // A card with the "minimum" payment type; the refusal below shows that only cards created
  // without one count as pay-in-full.
  const auto minimum = ok("create_account", {{"body", {{"name", "M"}, {"type", "credit_card"}, {"cc_payment_type", "minimum"}}}})["id"].get<std::int64_t>();
  const auto line_of_credit = ok("create_account", {{"body", {{"name", "L"}, {"type", "line_of_credit"}}}})["id"].get<std::int64_t>();
  const auto orphan = ok("create_account", {{"body", {{"name", "O"}, {"type", "credit_card"}}}})["id"].get<std::int64_t>();
  // Removes the orphan card's bill so that the no-payment-bill refusal can be reached.
  testing::exec(db, fmt::format("DELETE FROM bills WHERE parent_account_id = {}", orphan));
  struct Case {
    std::int64_t account;
    json body;
    std::string error;
  } cases[] = {
      {999, {{"m2_amount", -5}}, "m2_amount must be non-negative"},
      {card, {{"m1_amount", -5}, {"paid_this_month", true}}, "m1_amount must be non-negative"},
      {999, {{"m1_amount", 5}}, "set_statement_window: invalid: account 999 not found"},
      {checking, json::object(), "set_statement_window: invalid: statement settlement applies only to pay-in-full credit cards"},
      {minimum, json::object(), "set_statement_window: invalid: statement settlement applies only to pay-in-full credit cards"},
      {line_of_credit, json::object(), "set_statement_window: invalid: statement settlement applies only to pay-in-full credit cards"},
      {orphan, json::object(), fmt::format("set_statement_window: invalid: account {} has no payment bill", orphan)},
  };
  // The order of the cases shows the order of the checks: negative amounts first, even for the
  // missing account 999, then whether the account exists, its type and mode, and last its bill.
  for (const auto& c : cases)
    EXPECT_EQ(error("set_statement_window", {{"accountId", c.account}, {"body", c.body}}), c.error) << c.body.dump();
  // None of the refusals wrote a schedule row.
  EXPECT_EQ(count("amount_changes"), 0);
}

TEST_F(StatementCommands, WindowWritesOneMonthAmountsAndTheFollowOnResume) {
  // A mark set beforehand; a settlement with paid false removes it.
  testing::insert(db, "event_completions", "event_type, event_id, month", fmt::format("'bill', {}, '{}'", bill, m1));
  json answer = set({{"m1_amount", 420}, {"m2_amount", 180}});
  EXPECT_EQ(answer, (json{{"account_id", card}, {"bill_id", bill}, {"completed", false},
                          {"entries", {{{"month", m1}, {"amount", 420.0}}, {{"month", m2}, {"amount", 180.0}}}}}));
  // Each given amount becomes a one-month 'set' row with source statement.
  EXPECT_EQ(schedule(), line(m1, "set 420.0 statement 1") + line(m2, "set 180.0 statement 1"));
  EXPECT_EQ(paid_marks(), 0);
  EXPECT_EQ(ok("get_statement_window", {{"accountId", card}}),
            (json{{"bill_id", bill}, {"paid_this_month", false}, {"m1_amount", 420.0}, {"m2_amount", 180.0}}));

  // Paid: month 1 is ticked and the tick keeps its amount, month 1's row goes,
  // month 2's stays, the mark is set.
  json paid = set({{"m1_amount", 420}, {"m2_amount", 180}, {"paid_this_month", true}});
  EXPECT_EQ(paid["completed"], true);
  EXPECT_EQ(paid["entries"].size(), 1u);
  EXPECT_EQ(schedule(), line(m2, "set 180.0 statement 1"));
  EXPECT_EQ(paid_marks(), 1);
  // The tick keeps m1's 420, so reading the window after paying still shows it.
  EXPECT_EQ(testing::number(db, "SELECT paid_amount FROM event_completions"), 420.0);
  EXPECT_EQ(ok("get_statement_window", {{"accountId", card}}),
            (json{{"bill_id", bill}, {"paid_this_month", true}, {"m1_amount", 420.0}, {"m2_amount", 180.0}}));

  // An earlier Prune 'set' still governs: the window ends with a 'resume'.
  add_entry(db, bill, earlier, "set", "250", "prune");
  // The integer 1 is not a JSON boolean, so this call settles as unpaid: the mark goes and m1's
  // row comes back.
  json ended = set({{"m1_amount", 420}, {"m2_amount", 180}, {"paid_this_month", 1}});
  EXPECT_EQ(ended["entries"].back(), (json{{"month", m3}, {"amount", nullptr}}));
  EXPECT_EQ(schedule(), line(earlier, "set 250.0 prune 0") + line(m1, "set 420.0 statement 1") +
                            line(m2, "set 180.0 statement 1") + line(m3, "resume - statement 0"));
  EXPECT_EQ(paid_marks(), 0);  // 1 is no JSON boolean
  // Written again: the same rows, and the resume is already in place.
  json again = set({{"m1_amount", 420}, {"m2_amount", 180}});
  EXPECT_EQ(again["entries"].size(), 2u);
  // Four rows are expected: the earlier prune set, m1, m2 and m3's resume. Writing again adds no
  // duplicates.
  EXPECT_EQ(count("amount_changes"), 4);
}

TEST_F(StatementCommands, MonthsWithoutAnAmount) {
  // Nothing given on an empty schedule: nothing written, the mark removed.
  testing::insert(db, "event_completions", "event_type, event_id, month", fmt::format("'bill', {}, '{}'", bill, m1));
  // A null and a string amount both count as no amount.
  EXPECT_EQ(set({{"m1_amount", nullptr}, {"m2_amount", "5"}})["entries"], json::array());
  EXPECT_EQ(count("amount_changes"), 0);
  EXPECT_EQ(paid_marks(), 0);

  // Only month 1: month 2's old amount goes and month 2 follows on.
  add_entry(db, bill, earlier, "set", "250", "prune");
  // A one-month statement amount at m2, which the next call replaces because only m1 is given.
  add_entry(db, bill, m2, "set", "90", "statement", 1);
  json only_m1 = set({{"m1_amount", 300}});
  EXPECT_EQ(only_m1["entries"], (json{{{"month", m1}, {"amount", 300.0}}, {{"month", m2}, {"amount", nullptr}}}));
  EXPECT_EQ(schedule(), line(earlier, "set 250.0 prune 0") + line(m1, "set 300.0 statement 1") +
                            line(m2, "resume - statement 0"));

  // A base 'set' exactly at month 2 with no amount for it becomes a 'resume'.
  testing::exec(db, "DELETE FROM amount_changes");
  add_entry(db, bill, m2, "set", "75", "user");
  json base_at_m2 = set(json::object());
  // With no amounts, m1 gets no row and the answer lists only m2's resume.
  EXPECT_EQ(base_at_m2["entries"], (json{{{"month", m2}, {"amount", nullptr}}}));
  EXPECT_EQ(schedule(), line(m2, "resume - statement 0"));
}

TEST_F(StatementCommands, ReadingAWindowWithoutAPaymentBill) {
  const json empty = {{"bill_id", nullptr}, {"paid_this_month", false}, {"m1_amount", nullptr}, {"m2_amount", nullptr}};
  // An unknown account reads as the empty window, not as an error.
  EXPECT_EQ(ok("get_statement_window", {{"accountId", 999}}), empty);
  // Any live 'set' at the month is read, a one-month entry before a base one.
  add_entry(db, bill, m1, "set", "120", "user");
  add_entry(db, bill, m1, "set", "80", "prune", 1);
  // A resume has no amount, so m2 reads as null.
  add_entry(db, bill, m2, "resume", "NULL");
  EXPECT_EQ(ok("get_statement_window", {{"accountId", card}}),
            (json{{"bill_id", bill}, {"paid_this_month", false}, {"m1_amount", 80.0}, {"m2_amount", nullptr}}));
}

}  // namespace
}  // namespace tillora
