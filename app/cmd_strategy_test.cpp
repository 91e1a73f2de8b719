/*
 * Exercises the strategy commands through the dispatch against a fresh database that holds a
 * checking account and two cards, Alpha and Bravo. Each test seeds schedule rows with add_entry,
 * calls a command with ok or call, and checks the answer JSON, the live schedule text, row counts
 * or the file's raw bytes. Preview answers a plan and writes nothing. Apply stores one
 * strategy_config row and prune-sourced amount_changes, and clear removes both. Refused bodies and
 * budgets below the minimums leave the schedule and config untouched, and reading the config
 * passes through whatever JSON the row holds, with unparsable text read as null.
 */
#include "app/cmd_test_db.h"
#include "prune/strategy_test_db.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// Its own namespace: the folder's test files are compiled together.
namespace tillora::strategy_commands {
namespace {

using nlohmann::json;
using testing::add_entry;
using testing::insert;
using testing::live_schedule;

// The file's bytes, to show that a command left it as it was.
std::string file_bytes(const std::string& path) {
  // Binary mode keeps newline translation out of the comparison, and streaming rdbuf copies the
  // whole file in one step.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// "YYYY-MM-01" of the current local month moved by `offset` months.
std::string month_from_now(int offset) {
  // Only one loop runs for a given sign, and an offset of 0 runs neither. For example, January
  // with offset -1 becomes December of the year before.
  Month m = first_of_month(local_today());
  for (int i = 0; i < offset; ++i) m = next_month(m);
  for (int i = 0; i > offset; --i) {
    // year_month arithmetic carries across the year boundary, which next_month is only used for
    // going forward.
    auto ym = std::chrono::year_month{m.year(), m.month()} - std::chrono::months{1};
    m = Month{ym.year(), ym.month(), std::chrono::day{1}};
  }
  return month_key(m);
}

// Members initialise in declaration order, so checking exists before either card names it as its
// payment account.
class StrategyCommands : public testing::CommandDbTest {
 protected:
  // insert returns the new row id, which both cards use as their paying account.
  std::int64_t checking = insert(db, "accounts", "name, type, current_balance", "'Checking', 'checking', 100000");
  // Alpha: 2000 at 12 %, fixed 50; Bravo: 300, no interest, fixed 100. With
  // 400 a month Bravo clears in two months and Alpha, from then on with all
  // 400, in five.
  testing::TestCard alpha = testing::add_card(db, checking, "Alpha", 2000, 0.12, "fixed", 50);
  testing::TestCard bravo = testing::add_card(db, checking, "Bravo", 300, 0, "fixed", 100);

  // Commands take their payload under a "body" key.
  static json body(const json& b) { return json{{"body", b}}; }
  // The live schedule as text, one line per entry, compared whole to show that nothing changed.
  std::string schedule() { return live_schedule(db); }
};

// Bravo's bill pays the person's 150 from this month (which the plan keeps):
// Alpha is attacked with 400 - 150 = 250, Bravo clears in two months.
TEST_F(StrategyCommands, PreviewAnswersThePlanAndLeavesTheFileUnchanged) {
  // A user-sourced row, so the plan keeps it as Bravo's payment.
  add_entry(db, bravo.bill, month_from_now(0), "set", "150");
  // An older prune row on Alpha; the preview's answer lists only its own two entries, not this 90.
  add_entry(db, alpha.bill, month_from_now(2), "set", "90", "prune");
  const std::string before = file_bytes(path);

  // Alpha is attacked first, and Bravo is paid only its 150.
  json plan = ok("strategy_preview", body({{"attack_order", {alpha.acct, bravo.acct}}, {"monthly_budget", 400}}));
  EXPECT_EQ(plan["monthly_budget"], 400.0);
  // Bravo's payoff in month +1 frees its payment, so the cascade raises Alpha to the whole 400
  // from month +2.
  EXPECT_EQ(plan["schedule_entries"],
            (json{{{"amount", 250.0}, {"bill_id", alpha.bill}, {"effective_month", month_from_now(0)},
                   {"label", "Prune: attack payment"}, {"one_month", false}},
                  {{"amount", 400.0}, {"bill_id", alpha.bill}, {"effective_month", month_from_now(2)},
                   {"label", "Cascade: Bravo paid off"}, {"one_month", false}}}));
  EXPECT_EQ(plan["attack_order"][0]["payoff_month"], month_from_now(5));
  EXPECT_EQ(plan["attack_order"][1]["payoff_month"], month_from_now(1));
  EXPECT_EQ(plan["debt_free_month"], month_from_now(5));
  EXPECT_EQ(plan["total_interest"], 75.98);

  // Comparing the raw bytes catches any write at all, and the count shows no config row was made.
  EXPECT_EQ(file_bytes(path), before);
  EXPECT_EQ(count("strategy_config"), 0);
}

TEST_F(StrategyCommands, ApplyKeepsThePlanAndClearForgetsIt) {
  // Bravo first: Alpha keeps its fixed 50, so Bravo gets 350, and its 300 clears at once.
  json plan = ok("strategy_apply", body({{"attack_order", {bravo.acct, alpha.acct}}, {"monthly_budget", 400}}));
  // Bravo is attacked with 400 - 50 = 350 and clears in the first month.
  EXPECT_EQ(plan["schedule_entries"][0]["amount"], 350.0);
  EXPECT_EQ(plan["schedule_entries"][1]["label"], "Cascade: Bravo paid off");
  // Only the type is checked here; the value is reused below as what the stored config must echo.
  ASSERT_TRUE(plan["debt_free_month"].is_string());

  // applied_at is expected to be today's local date as YYYY-MM-DD.
  const Date today = local_today();
  EXPECT_EQ(ok("get_strategy_config"),
            (json{{"attack_order", {bravo.acct, alpha.acct}},
                  {"monthly_budget", 400.0},
                  {"applied_at", fmt::format("{:04}-{:02}-{:02}", int(today.year()), unsigned(today.month()),
                                             unsigned(today.day()))},
                  {"debt_free_month", plan["debt_free_month"]}}));
  // The order is stored as compact JSON array text in the column.
  EXPECT_EQ(testing::text(db, "SELECT attack_order FROM strategy_config"),
            fmt::format("[{},{}]", bravo.acct, alpha.acct));
  // One prune row for each of the two schedule entries the plan answered.
  EXPECT_EQ(count("amount_changes", "source = 'prune'"), 2);

  // Clear answers null and removes the config row and the prune rows that run from this month on.
  EXPECT_EQ(ok("strategy_clear"), json(nullptr));
  EXPECT_EQ(ok("get_strategy_config"), json(nullptr));
  EXPECT_EQ(count("amount_changes", "source = 'prune'"), 0);
  EXPECT_EQ(count("strategy_config"), 0);
}

TEST_F(StrategyCommands, ClearWithoutAPlanStillClearsPruneRowsFromThisMonth) {
  // A prune row from last month, which clear keeps.
  add_entry(db, alpha.bill, month_from_now(-1), "set", "70", "prune");
  // A prune row from next month, which clear deletes.
  add_entry(db, alpha.bill, month_from_now(1), "set", "80", "prune");
  // A user row, which clear leaves alone whatever its month.
  add_entry(db, bravo.bill, month_from_now(1), "set", "60", "user");
  EXPECT_EQ(ok("strategy_clear"), json(nullptr));
  // Last month keeps the plan's 70 as its own; from this month the bill is its own again.
  EXPECT_EQ(schedule(), fmt::format("{0} {1} set 70.0 prune -\n"
                                    "{2} {3} set 60.0 user -\n",
                                    alpha.bill, month_from_now(-1), bravo.bill, month_from_now(1)));
  // The kept past prune row is turned into a one-month entry rather than left running on.
  EXPECT_EQ(count("amount_changes", "source = 'prune' AND one_month = 1"), 1);
}

TEST_F(StrategyCommands, RefusedBodiesWriteNothing) {
  // A real card made ineligible only by being deactivated.
  auto inactive = testing::add_card(db, checking, "Closed", 500, 0.2, "fixed", 40);
  testing::exec(db, fmt::format("UPDATE accounts SET is_active = 0 WHERE id = {}", inactive.acct));
  // A live prune row, which a refusal must not clear.
  add_entry(db, alpha.bill, month_from_now(0), "set", "90", "prune");
  const std::string not_eligible =
      "invalid: One or more account IDs are not valid Prune-eligible CCs (active, minimum/fixed mode \u2014 not "
      "pay-in-full \u2014 with a payment bill)";
  const auto a = alpha.acct, b = bravo.acct;
  // The body as raw JSON text and the expected detail. The "{}" in the eligibility cases becomes
  // the command's name.
  const struct {
    std::string body;
    std::string detail;
  } cases[] = {
      {R"(null)", "attack_order required"},
      {R"([1, 2])", "attack_order required"},
      {R"({"monthly_budget": 100})", "attack_order required"},
      {R"({"attack_order": 2})", "attack_order required"},
      {R"({"attack_order": {"0": 2}})", "attack_order required"},
      {R"({"attack_order": null})", "attack_order required"},
      {R"({"attack_order": [2, 2.5]})", "attack_order must be integers"},
      {R"({"attack_order": [2, "3"]})", "attack_order must be integers"},
      {R"({"attack_order": [true]})", "attack_order must be integers"},
      {R"({"attack_order": [1e3]})", "attack_order must be integers"},
      {R"({"attack_order": [9223372036854775808]})", "attack_order must be integers"},
      {R"({"attack_order": []})", "attack_order must list at least one card"},
      {fmt::format(R"({{"attack_order": [{}, {}, {}]}})", a, b, a),
       fmt::format("attack_order lists account {} twice", a)},
      {fmt::format(R"({{"attack_order": [{}, {}]}})", a, checking), "{}: " + not_eligible},
      {fmt::format(R"({{"attack_order": [{}, {}]}})", a, inactive.acct), "{}: " + not_eligible},
  };
  const std::string before = schedule();
  for (const char* command : {"strategy_preview", "strategy_apply"}) {
    for (const auto& c : cases) {
      // json::parse keeps nlohmann's own types: 1e3 stays a float, and 9223372036854775808, one
      // past the int64 maximum, becomes unsigned. Both are refused as non-integers.
      Answer answer = call(command, body(json::parse(c.body)));
      // fmt::runtime is needed because the detail is not a compile-time format string. Details
      // without "{}" pass through unchanged.
      EXPECT_EQ(testing::code_and_detail(answer.value), (json{{"code", "error"}, {"detail", fmt::format(fmt::runtime(c.detail), command)}}))
          << command << " " << c.body;
    }
  }
  // Fourteen refusals from each of the two commands left the schedule and the config table as they
  // were.
  EXPECT_EQ(schedule(), before);
  EXPECT_EQ(count("strategy_config"), 0);
}

// Bravo's bill pays the person's 150 from this month, which the plan leaves
// in place: the minimums are Alpha's 50 and that 150.
TEST_F(StrategyCommands, BudgetDefaultsToTheMinimumsAndIsRefusedBelowThem) {
  // The combined minimum becomes Alpha's fixed 50 plus this 150, which is 200.
  add_entry(db, bravo.bill, month_from_now(0), "set", "150");
  const std::string before = schedule();
  // An explicit 0 is refused with its own code rather than replaced by the minimum.
  Answer refused = call("strategy_apply", body({{"attack_order", {alpha.acct, bravo.acct}}, {"monthly_budget", 0}}));
  EXPECT_EQ(testing::code_and_detail(refused.value),
            (json{{"code", "budget_below_minimum"},
                  {"detail", "strategy_apply: invalid: monthly budget $0.00 is below the cards' combined minimum "
                             "payments $200.00"}}));
  EXPECT_EQ(schedule(), before);
  EXPECT_EQ(count("strategy_config"), 0);

  // Both null and the string "300" fall back to the minimum of 200. The string is not read as a
  // number.
  for (const json& budget : {json(nullptr), json("300")}) {
    json plan = ok("strategy_apply", body({{"attack_order", {alpha.acct, bravo.acct}}, {"monthly_budget", budget}}));
    EXPECT_EQ(plan["monthly_budget"], 200.0) << budget;
    // With a budget of 200 and Bravo's 150 kept, Alpha's attack payment is 200 - 150 = 50.
    EXPECT_EQ(plan["schedule_entries"][0]["amount"], 50.0) << budget;
    EXPECT_EQ(ok("get_strategy_config")["monthly_budget"], 200.0) << budget;
    // The user's 150 row survives apply.
    EXPECT_NE(schedule().find(" set 150.0 user"), std::string::npos) << budget;
  }
  // Leaving the key out also defaults to the minimums.
  json plan = ok("strategy_preview", body({{"attack_order", {alpha.acct, bravo.acct}}}));
  EXPECT_EQ(plan["monthly_budget"], 200.0);
}

TEST_F(StrategyCommands, ConfigReadsWhateverTheRowHolds) {
  EXPECT_EQ(ok("get_strategy_config"), json(nullptr));
  // Written directly, with unparsable attack_order text and a NULL budget, to show that reading
  // does not fail on them.
  testing::exec(db, "INSERT INTO strategy_config (id, attack_order, monthly_budget, applied_at) "
                    "VALUES (1, '[3, 1', NULL, '2026-01-05')");
  EXPECT_EQ(ok("get_strategy_config"), (json{{"attack_order", nullptr},
                                             {"monthly_budget", nullptr},
                                             {"applied_at", "2026-01-05"},
                                             {"debt_free_month", nullptr}}));
  // Any parsable JSON is returned as stored, even an object where a list is expected.
  testing::exec(db, "UPDATE strategy_config SET attack_order = '{\"a\": 1}', debt_free_month = '2029-04-01'");
  json config = ok("get_strategy_config");
  EXPECT_EQ(config["attack_order"], (json{{"a", 1}}));
  EXPECT_EQ(config["debt_free_month"], "2029-04-01");
}

TEST(StrategyConfigCommand, AFileWithoutTheTableHasNoPlan) {
  testdata::TempDir dir;
  // The fixture file is built without strategy_config, and ScopedDbEnv points the dispatch at it
  // for the test's lifetime.
  auto path = testdata::make_fixture(dir.path(), 0).string();
  testing::ScopedDbEnv env(path);
  Answer a = dispatch("get_strategy_config", json::object());
  ASSERT_TRUE(a.ok()) << a.message();
  // A missing table reads as no plan, not as an error.
  EXPECT_EQ(a.value, json(nullptr));
}

}  // namespace
}  // namespace tillora::strategy_commands
