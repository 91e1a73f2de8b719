// The months a plan names as not paid a card's share, and the rows it writes
// where its first projection misses: each named month carries the reason
// the stored rows give, a month it can mend is mended for that month alone,
// and rows it did not write this run (an earlier apply's, a what-if layer's)
// bind nothing.
#include "prune/strategy.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db-loader/readers.h"
#include "rows/transaction.h"
#include "prune/strategy_test_db.h"
#include "prune/strategy_test_shares.h"

namespace tillora {
namespace {

using namespace std::chrono;
using namespace strategy;
using nlohmann::json;
using testing::add_entry;
using testing::insert;

class PlanReasons : public ::testing::Test {
 protected:
  testing::TempDir dir;
  sqlite::Connection db = testing::fresh_db(dir.file("reasons.db"));
  std::int64_t checking = insert(db, "accounts", "name, type, current_balance", "'Checking', 'checking', 100000");
  const Month m0{2027y, March, 1d};

  testing::TestCard card(std::string_view name, double balance, double rate, double bill_amount) {
    return testing::add_card(db, checking, name, balance, rate, "fixed", bill_amount);
  }

  std::string month(int offset) const {
    return month_key(year_month_day{(year_month{m0.year(), m0.month()} + months{offset}) / 1d});
  }

  std::int64_t bill_into(std::int64_t acct, double amount) {
    return insert(db, "bills", "label, default_amount, start_month, pay_from_account_id, pay_to_account_id",
                  fmt::format("'Into card', {}, '2020-01-01', {}, {}", amount, checking, acct));
  }

  void tick(std::int64_t bill, const std::string& when) {
    insert(db, "event_completions", "event_type, event_id, month", fmt::format("'bill', {}, '{}'", bill, when));
  }

  // Plans and stores (as an apply does), then checks every card's share in
  // every month of the projection of what was stored.
  StrategyPlan apply(std::initializer_list<testing::TestCard> order, double budget,
                     const std::set<std::string>& unsettled = {}) {
    std::vector<std::int64_t> ids;
    for (const auto& c : order) ids.push_back(c.acct);
    auto tx = Transaction::begin(db);
    if (!tx) throw std::runtime_error("no transaction");
    auto loaded = load_cards(db, ids);
    if (!loaded) throw std::runtime_error("cards not eligible");
    auto plan = run_strategy(db, *loaded, budget, m0);
    if (!plan) throw std::runtime_error(error_detail(plan.error()));
    if (!tx->commit()) throw std::runtime_error("no commit");
    const Month end{2057y, January, 1d};
    auto inputs = load_inputs(db, m0, {m0, end}, std::nullopt);
    if (!inputs) throw std::runtime_error(error_detail(inputs.error()));
    const ProjectionResult after = run_projection(*inputs, m0, end, std::nullopt);
    testing::expect_each_card_paid_its_share(db, *plan, *inputs, after, m0, unsettled);
    return *plan;
  }

  std::string live_rows() { return testing::live_schedule(db); }

  // The months named for the card within the first year, by reason code.
  std::map<std::string, std::vector<std::string>> named_first_year(const StrategyPlan& plan, std::int64_t acct) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& gap : plan.gaps) {
      if (gap.acct_id != acct) continue;
      auto& months = out[std::string(gap_reason_code(gap.reason))];
      for (const auto& m : gap.months) {
        if (m < month(12)) months.push_back(m);
      }
    }
    return out;
  }

  static json entry(std::int64_t bill, const std::string& month, double amount, const std::string& label,
                    bool one_month = false) {
    return {{"amount", amount}, {"bill_id", bill}, {"effective_month", month}, {"label", label}, {"one_month", one_month}};
  }
};

// Alpha (9000 at 18 %, its payment bill fixed 200) on a $400 plan, with one
// thing on its payment bill that keeps a month from paying the share. Each
// month is named for its own reason and no other month is named; a month
// set a few dollars off the share is named as well.
TEST_F(PlanReasons, EachMonthThePaymentBillCannotCarryIsNamedForItsReason) {
  const struct {
    const char* what;
    std::function<void(const testing::TestCard&)> make;
    const char* reason;
    std::vector<int> months;  // within the first year
  } cases[] = {
      {"the bill ends in May",
       [&](const testing::TestCard& c) {
         testing::exec(db, fmt::format("UPDATE bills SET end_month = '{}' WHERE id = {}", month(2), c.bill));
       },
       "ended", {3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"the person stops the bill from July", [&](const testing::TestCard& c) { add_entry(db, c.bill, month(4), "ends", "NULL"); },
       "ended", {4, 5, 6, 7, 8, 9, 10, 11}},
      {"this month's payment is ticked off", [&](const testing::TestCard& c) { tick(c.bill, month(0)); },
       "already_paid", {0}},
      {"the envelope is spent this month",
       [&](const testing::TestCard& c) {
         testing::exec(db, fmt::format("UPDATE bills SET is_envelope = 1 WHERE id = {}", c.bill));
         insert(db, "spending_entries", "bill_id, month, amount", fmt::format("{}, '{}', 450", c.bill, month(0)));
       },
       "envelope_spent", {0}},
      // Spending comes off whatever the month's amount is, so no entry can
      // make the envelope pay the share: it is spent down, not unsettled.
      {"part of the envelope is spent this month",
       [&](const testing::TestCard& c) {
         testing::exec(db, fmt::format("UPDATE bills SET is_envelope = 1 WHERE id = {}", c.bill));
         insert(db, "spending_entries", "bill_id, month, amount", fmt::format("{}, '{}', 120", c.bill, month(0)));
       },
       "envelope_spent", {0}},
      {"the person set April at $2 below the share",
       [&](const testing::TestCard& c) { add_entry(db, c.bill, month(1), "set", "398", "user", 1); },
       "set_by_you", {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::exec(db, "DELETE FROM amount_changes; DELETE FROM event_completions; DELETE FROM spending_entries; "
                      "DELETE FROM bills; DELETE FROM accounts WHERE type = 'credit_card'");
    testing::TestCard alpha = card("Alpha", 9000, 0.18, 200);
    c.make(alpha);
    const StrategyPlan plan = apply({alpha}, 400);
    std::vector<std::string> expected;
    for (int k : c.months) expected.push_back(month(k));
    EXPECT_EQ(named_first_year(plan, alpha.acct), (std::map<std::string, std::vector<std::string>>{{c.reason, expected}}));
    ASSERT_FALSE(plan.gaps.empty());
    EXPECT_EQ(plan_to_json(plan)["off_budget"][0]["reason"], std::string(c.reason));
  }
}

// Spending comes off this month's envelope only: Alpha's envelope, due every
// other month and spent down in March, leaves March named spent and the
// months it is not due named for that, never spent.
TEST_F(PlanReasons, AnEnvelopeIsSpentInThisMonthAlone) {
  testing::TestCard alpha = card("Alpha", 9000, 0.18, 200);
  testing::exec(db, fmt::format("UPDATE bills SET is_envelope = 1, frequency = 'bimonthly' WHERE id = {}", alpha.bill));
  insert(db, "spending_entries", "bill_id, month, amount", fmt::format("{}, '{}', 450", alpha.bill, month(0)));
  const StrategyPlan plan = apply({alpha}, 400);
  EXPECT_EQ(named_first_year(plan, alpha.acct),
            (std::map<std::string, std::vector<std::string>>{
                {"envelope_spent", {month(0)}},
                {"not_due", {month(1), month(3), month(5), month(7), month(9), month(11)}}}));
}

// Five's other bill, $40, is ticked off in March, so the plan's first
// projection pays Five $100 of its $140 then and shows it paid off in May;
// the check mends March (Five's payment bill pays $140 for that month alone)
// and Five is paid off in April. Its money moves onto Four from May, the
// month after the payoff the plan shows, and every month pays its shares.
TEST_F(PlanReasons, ACascadeStartsTheMonthAfterAPayoffTheCheckBroughtForward) {
  testing::TestCard four = card("Four", 6000, 0.2, 150);
  testing::TestCard six = card("Six", 3000, 0.15, 80);
  testing::TestCard five = card("Five", 270, 0, 100);
  tick(bill_into(five.acct, 40), month(0));
  const StrategyPlan plan = apply({four, six, five}, 600);
  EXPECT_EQ(plan.payoff_months.at(five.acct), month(1));
  EXPECT_TRUE(plan.gaps.empty());
  std::vector<std::string> cascades;
  for (const auto& e : plan.schedule_entries) {
    if (e.label == "Cascade: Five paid off") cascades.push_back(e.effective_month);
  }
  EXPECT_EQ(cascades, std::vector<std::string>{month(2)});
}

// Alpha, the attack card (430, no interest), takes 220 of the $300: its
// payment bill 180 and another bill 40, ticked off in March. The plan's
// projection pays Alpha 180 in March and shows it paid off in May; the check
// mends March and Alpha is paid off in April. Placing the attack payment
// again each round gives way to that mend, so every round places Alpha's
// cascade from June and finds it late. Once the rounds are spent, Bravo's
// May, where its cascade should have started, is named unsettled and no
// other month is named.
TEST_F(PlanReasons, ACascadeTheRoundsCannotBringForwardLeavesItsMonthsUnsettled) {
  testing::TestCard alpha = card("Alpha", 430, 0, 100);
  testing::TestCard bravo = card("Bravo", 3000, 0.15, 80);
  tick(bill_into(alpha.acct, 40), month(0));
  const StrategyPlan plan = apply({alpha, bravo}, 300, {fmt::format("{} {}", bravo.acct, month(2))});
  EXPECT_EQ(plan.payoff_months.at(alpha.acct), month(1));
  std::vector<std::string> cascades;
  for (const auto& e : plan.schedule_entries) {
    if (e.label == "Cascade: Alpha paid off") cascades.push_back(e.effective_month);
  }
  EXPECT_EQ(cascades, std::vector<std::string>{month(3)});
  EXPECT_EQ(plan_to_json(plan)["off_budget"],
            (json{{{"acct_id", bravo.acct}, {"months", {month(2)}}, {"name", "Bravo"}, {"reason", "unsettled"}}}));
}

// Both cards have months named: Alpha's quarterly payment bill is not due
// in March, May, June, ...; Bravo's April is the person's own $25. Each line
// of the answer names its own card.
TEST_F(PlanReasons, EachOffBudgetLineNamesItsOwnCard) {
  testing::TestCard alpha = card("Alpha", 6000, 0.2, 150);
  testing::TestCard bravo = card("Bravo", 2500, 0.1, 60);
  testing::exec(db, fmt::format("UPDATE bills SET frequency = 'quarterly', start_month = '2027-01-01' WHERE id = {}",
                                alpha.bill));
  add_entry(db, bravo.bill, month(1), "set", "25", "user", 1);
  const StrategyPlan plan = apply({alpha, bravo}, 500);
  const json lines = plan_to_json(plan)["off_budget"];
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["acct_id"], alpha.acct);
  EXPECT_EQ(lines[0]["name"], "Alpha");
  EXPECT_EQ(lines[0]["reason"], "not_due");
  EXPECT_EQ(lines[0]["months"][0], month(0));
  EXPECT_EQ(lines[0]["months"][1], month(2));
  EXPECT_EQ(lines[1], (json{{"acct_id", bravo.acct}, {"months", {month(1)}}, {"name", "Bravo"}, {"reason", "set_by_you"}}));
}

// Alpha's payment bill (fixed 50) and two more bills into it, 40 and 30; the
// 40 is ticked off this month, so the first projection pays the card 360 of
// its 400 in March. The plan mends March alone: 370 for that month beside
// its 330 from March on, and the card is paid 400 every month.
TEST_F(PlanReasons, AMonthTheFirstProjectionMissesIsMendedForThatMonthAlone) {
  testing::TestCard alpha = card("Alpha", 7000, 0.15, 50);
  const std::int64_t gym = bill_into(alpha.acct, 40);
  bill_into(alpha.acct, 30);
  tick(gym, month(0));
  const StrategyPlan plan = apply({alpha}, 400);
  EXPECT_TRUE(plan.gaps.empty());
  EXPECT_EQ(plan_to_json(plan)["schedule_entries"],
            (json{entry(alpha.bill, month(0), 330, "Prune: attack payment"),
                  entry(alpha.bill, month(0), 370, "Prune: attack payment", true)}));
  EXPECT_EQ(live_rows(), fmt::format("{0} 2027-03-01 set 330.0 prune Prune: attack payment\n"
                                     "{0} 2027-03-01 set 370.0 prune Prune: attack payment\n",
                                     alpha.bill));
}

// A refund into the card early in May leaves it owing nothing when its bills
// fall due, so they pay nothing, and a purchase later that month puts it in
// debt again: no entry of the plan can pay May, and nothing on the payment
// bill says why, so May is named unsettled; every other month pays the $400.
TEST_F(PlanReasons, AMonthNoEntryCanMendIsNamedUnsettled) {
  testing::TestCard alpha = card("Alpha", 3000, 0.2, 100);
  insert(db, "one_time_income", "label, amount, planned_month, deposit_account_id",
         fmt::format("'Refund', 5000, '{}', {}", month(2), alpha.acct));
  insert(db, "one_time_expenses", "label, amount, planned_month, pay_from_account_id",
         fmt::format("'Sofa', 4500, '{}', {}", month(2), alpha.acct));
  const StrategyPlan plan = apply({alpha}, 400, {fmt::format("{} {}", alpha.acct, month(2))});
  ASSERT_EQ(plan.gaps.size(), 1u);
  EXPECT_EQ(plan.gaps[0].reason, GapReason::unsettled);
  EXPECT_EQ(plan.gaps[0].months, std::vector<std::string>{month(2)});
}

// Applying again replaces what the last apply wrote: its rows are the plan's
// own, not the person's, so each plan is stored as if it were the first (no
// entry for one month only beside the last apply's rows, no month named as
// the person's), whether the budget changes or not.
TEST_F(PlanReasons, ApplyingAgainReplacesTheLastApplysRows) {
  testing::TestCard alpha = card("Alpha", 2000, 0.12, 50);
  testing::TestCard bravo = card("Bravo", 300, 0, 100);
  const StrategyPlan first = apply({alpha, bravo}, 450);
  const std::string stored = live_rows();
  const json answered = plan_to_json(first);
  EXPECT_EQ(answered["schedule_entries"], (json{entry(alpha.bill, month(0), 350, "Prune: attack payment"),
                                                entry(alpha.bill, month(3), 450, "Cascade: Bravo paid off")}));
  const StrategyPlan same = apply({alpha, bravo}, 450);
  EXPECT_EQ(plan_to_json(same), answered);
  EXPECT_EQ(live_rows(), stored);
  const StrategyPlan lower = apply({alpha, bravo}, 400);
  EXPECT_EQ(plan_to_json(lower)["schedule_entries"], (json{entry(alpha.bill, month(0), 300, "Prune: attack payment"),
                                                           entry(alpha.bill, month(3), 400, "Cascade: Bravo paid off")}));
  EXPECT_TRUE(lower.gaps.empty());
}

// A what-if layer's rows on the payment bill (a change from this month, an
// amount for April alone, a stop from June) are the layer's: the live plan is
// what it is without them, and they stay as they were.
TEST_F(PlanReasons, AWhatIfLayersRowsDoNotBindTheLivePlan) {
  testing::TestCard alpha = card("Alpha", 2000, 0.12, 50);
  testing::TestCard bravo = card("Bravo", 300, 0, 100);
  const json without = plan_to_json(apply({alpha, bravo}, 400));
  const std::string live = live_rows();
  ASSERT_TRUE(clear_plan(db, month(0)));

  const std::int64_t layer = insert(db, "sandbox_sessions", "label", "'What if'");
  for (const auto& [when, kind, value, one_month] :
       {std::tuple{month(0), "set", "75", 0}, {month(0), "set", "20", 1}, {month(1), "set", "10", 1},
        {month(3), "ends", "NULL", 0}}) {
    insert(db, "amount_changes", "item_type, item_id, effective_month, kind, value, one_month, sandbox_session_id",
           fmt::format("'bill', {}, '{}', '{}', {}, {}, {}", alpha.bill, when, kind, value, one_month, layer));
  }
  const auto layer_rows = [&] {
    return testing::lines(db, "SELECT item_id || ' ' || effective_month || ' ' || kind || ' ' || IFNULL(value, '-') "
                              "|| ' ' || one_month FROM amount_changes WHERE sandbox_session_id IS NOT NULL ORDER BY id");
  };
  const std::string layer_before = layer_rows();
  EXPECT_EQ(plan_to_json(apply({alpha, bravo}, 400)), without);
  EXPECT_EQ(live_rows(), live);
  EXPECT_EQ(layer_rows(), layer_before);
}

}  // namespace
}  // namespace tillora
