#include "prune/strategy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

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
using testing::fresh_db;
using testing::insert;
using testing::TempDir;

TEST(RoundCentsEven, ExactHalvesGoToTheEvenCent) {
  const struct {
    double in, out;
  } cases[] = {
      {10.125, 10.12}, {0.375, 0.38}, {-10.125, -10.12}, {0.125, 0.12},
      {1.234, 1.23},   {1.236, 1.24}, {65.0, 65.0},
  };
  for (const auto& c : cases) EXPECT_EQ(round_cents_even(c.in), c.out) << c.in;
  EXPECT_TRUE(std::isnan(round_cents_even(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(std::isinf(round_cents_even(std::numeric_limits<double>::infinity())));
}

TEST(AttackOrder, RefusesAnEmptyOrRepeatedList) {
  EXPECT_EQ(attack_order_problem(std::vector<std::int64_t>{}), "attack_order must list at least one card");
  EXPECT_EQ(attack_order_problem(std::vector<std::int64_t>{4, 7, 4}), "attack_order lists account 4 twice");
  EXPECT_EQ(attack_order_problem(std::vector<std::int64_t>{4, 7}), std::nullopt);
}

TEST(PayoffMonths, FirstMonthAtOrAboveZeroPerAccount) {
  ProjectionResult r;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Month jan{2027y, January, 1d}, feb{2027y, February, 1d}, mar{2027y, March, 1d};
  r.months[jan].account_balances = {{1, -5.0}, {2, nan}, {3, -1.0}};
  r.months[feb].account_balances = {{1, 0.0}, {2, nan}, {3, 4.0}, {4, -1e-12}, {5, -0.005}};
  r.months[mar].account_balances = {{1, -3.0}, {2, 0.0}, {3, -2.0}, {5, -0.004}};  // a later debt does not undo a payoff
  const std::vector<std::int64_t> ids{3, 2, 1, 9, 4, 5};
  // A binary remainder under half a cent is paid off; half a cent is still owed.
  EXPECT_EQ(payoff_months(ids, r), (std::map<std::int64_t, std::string>{{1, "2027-02-01"},
                                                                        {2, "2027-03-01"},
                                                                        {3, "2027-02-01"},
                                                                        {4, "2027-02-01"},
                                                                        {5, "2027-03-01"}}));
  EXPECT_TRUE(payoff_months(std::vector<std::int64_t>{}, r).empty());
}

class Planner : public ::testing::Test {
 protected:
  using Card = testing::TestCard;

  TempDir dir;
  sqlite::Connection db = fresh_db(dir.file("plan.db"));
  std::int64_t checking = insert(db, "accounts", "name, type, current_balance", "'Checking', 'checking', 100000");
  const Month m0{2027y, March, 1d};

  Card card(std::string_view name, double balance, double rate, std::string_view mode, double bill_amount) {
    return testing::add_card(db, checking, name, balance, rate, mode, bill_amount);
  }

  std::string month(int offset) const {
    return month_key(year_month_day{(year_month{m0.year(), m0.month()} + months{offset}) / 1d});
  }

  std::vector<StrategyCard> cards(std::initializer_list<Card> order) {
    std::vector<std::int64_t> ids;
    for (const auto& c : order) ids.push_back(c.acct);
    auto loaded = load_cards(db, ids);
    if (!loaded) throw std::runtime_error("cards not eligible");
    return *loaded;
  }

  std::string schedule() { return testing::live_schedule(db); }

  static double paid_in(const MonthProjection& mp, std::int64_t bill) {
    return mp.bills_applied.contains(bill) ? mp.bills_applied.at(bill) : 0.0;
  }

  std::int64_t bill_into(std::int64_t acct, double amount, std::string_view extra_columns = "",
                         std::string_view extra_values = "") {
    return insert(db, "bills",
                  fmt::format("label, default_amount, start_month, pay_from_account_id, pay_to_account_id{}",
                              extra_columns),
                  fmt::format("'Into card', {}, '2020-01-01', {}, {}{}", amount, checking, acct, extra_values));
  }

  // A projection of what was stored, as every view reads it after Apply:
  // every month until the last card is paid off, what every bill paying into
  // the plan's cards pays adds up to the budget, to the cent, but in the months
  // the plan answers as not paid through a payment bill (`off_budget`), which
  // differ; only a month in which a card is paid off may pay less. Card by
  // card, each is paid its own share to the cent but in its own named months,
  // each named for the reason the stored rows give (strategy_test_shares.h). No stored
  // plan payment is negative, and no attack or cascade payment is $0.00. The
  // plan's interest is what the stored plan's projection charges over the
  // horizon. Answers the months checked.
  int expect_budget_paid_each_month(const StrategyPlan& plan) {
    const Month end{2057y, January, 1d};
    auto inputs = load_inputs(db, m0, {m0, end}, std::nullopt);
    if (!inputs) {
      ADD_FAILURE() << error_detail(inputs.error());
      return 0;
    }
    const ProjectionResult after = run_projection(*inputs, m0, end, std::nullopt);
    // Each card, each month: its share, or a named month for the reason the stored rows give.
    testing::expect_each_card_paid_its_share(db, plan, *inputs, after, m0);
    std::set<std::int64_t> cards;
    for (const auto& card : plan.cards) cards.insert(card.acct_id);
    EXPECT_EQ(plan.payoff_months, payoff_months(std::vector<std::int64_t>(cards.begin(), cards.end()), after));
    std::set<std::string> payoffs;
    for (const auto& [acct, when] : plan.payoff_months) payoffs.insert(when);
    std::set<std::string> off_budget;
    for (const auto& gap : plan.gaps) off_budget.insert(gap.months.begin(), gap.months.end());
    const std::string last = debt_free_month(plan).value_or("9999-12-01");
    int checked = 0;
    for (const auto& [month, mp] : after.months) {
      const std::string key = month_key(month);
      if (key >= last) break;
      if (payoffs.contains(key)) continue;
      double paid = 0.0;
      for (const Bill& bill : inputs->bills) {
        if (bill.pay_to_account_id && cards.contains(*bill.pay_to_account_id) && mp.bills_applied.contains(bill.id)) {
          paid += mp.bills_applied.at(bill.id);
        }
      }
      if (off_budget.contains(key)) {
        EXPECT_GE(std::fabs(paid - plan.monthly_budget), 0.005) << key << " is said not to pay the budget";
        continue;
      }
      EXPECT_NEAR(paid, plan.monthly_budget, 0.001) << key;
      ++checked;
    }
    EXPECT_EQ(testing::lines(db, "SELECT COUNT(*) FROM amount_changes WHERE source = 'prune' AND (value < 0 OR "
                                 "(value < 0.005 AND (label LIKE 'Prune: attack%' OR label LIKE 'Cascade:%')))"),
              "0\n");
    for (const auto& e : plan.schedule_entries) EXPECT_GE(e.amount, 0.0) << e.effective_month;
    if (one_time_into_cards == 0) {
      // Over the horizon a card's debt moves by its interest, its charges and its payments, nothing else.
      double interest = 0.0;
      for (std::int64_t acct : cards) {
        double paid = 0.0, charged = 0.0;
        for (const auto& [month, mp] : after.months) {
          for (const Bill& bill : inputs->bills) {
            if (bill.pay_to_account_id == acct && mp.bills_applied.contains(bill.id)) paid += mp.bills_applied.at(bill.id);
          }
          for (const auto& e : mp.one_time_expenses) {
            if (e.pay_from_account_id == acct) charged += e.amount;
          }
        }
        const double owed_at_end = std::max(0.0, -after.months.rbegin()->second.account_balances.at(acct));
        const double owed_now = std::fabs(inputs->accounts.at(acct).current_balance);
        interest += std::max(0.0, owed_at_end + paid - owed_now - charged);
      }
      EXPECT_NEAR(plan.total_interest, interest, 0.011);
    }
    return checked;
  }

  // Each card of the plan is paid its own share every month until its payoff,
  // by what every bill into it pays: the first card not yet paid off the
  // budget less the other unpaid cards' minimums, every other card its
  // minimum, as `minimum` (the caller's own figures) says; but in the months
  // the plan names for that card in off_budget, and in its payoff month.
  // Answers the card-months checked.
  int expect_each_card_paid_its_share(const StrategyPlan& plan, const std::map<std::int64_t, double>& minimum) {
    const Month end{2057y, January, 1d};
    auto inputs = load_inputs(db, m0, {m0, end}, std::nullopt);
    if (!inputs) {
      ADD_FAILURE() << error_detail(inputs.error());
      return 0;
    }
    const ProjectionResult after = run_projection(*inputs, m0, end, std::nullopt);
    std::map<std::int64_t, std::set<std::string>> named;
    for (const auto& gap : plan.gaps) named[gap.acct_id].insert(gap.months.begin(), gap.months.end());
    int checked = 0;
    for (const auto& [month, mp] : after.months) {
      const std::string key = month_key(month);
      std::vector<const StrategyCard*> unpaid;
      for (const auto& card : plan.cards) {
        auto payoff = plan.payoff_months.find(card.acct_id);
        if (payoff == plan.payoff_months.end() || payoff->second >= key) unpaid.push_back(&card);
      }
      if (unpaid.empty()) break;
      double others = 0.0;
      for (std::size_t i = 1; i < unpaid.size(); ++i) others += minimum.at(unpaid[i]->acct_id);
      for (std::size_t i = 0; i < unpaid.size(); ++i) {
        const StrategyCard& card = *unpaid[i];
        auto payoff = plan.payoff_months.find(card.acct_id);
        if (payoff != plan.payoff_months.end() && payoff->second == key) continue;
        if (named[card.acct_id].contains(key)) continue;
        double paid = 0.0;
        for (const Bill& bill : inputs->bills) {
          if (bill.pay_to_account_id == card.acct_id) paid += paid_in(mp, bill.id);
        }
        const double share = i == 0 ? plan.monthly_budget - others : minimum.at(card.acct_id);
        EXPECT_NEAR(paid, share, 0.001) << card.name << " in " << key;
        ++checked;
      }
    }
    return checked;
  }

  // Every live and what-if row of the schedules, every column as stored.
  std::string rows() {
    return testing::lines(db, "SELECT quote(id) || '|' || quote(item_type) || '|' || quote(item_id) || '|' || "
                              "quote(effective_month) || '|' || quote(kind) || '|' || quote(value) || '|' || "
                              "quote(one_month) || '|' || quote(source) || '|' || quote(label) || '|' || "
                              "quote(sandbox_session_id) || '|' || quote(created_at) FROM amount_changes ORDER BY id");
  }

  // What each bill pays each month of the next two years, as projected.
  std::string bills_paid() {
    const Month end{2029y, March, 1d};
    auto inputs = load_inputs(db, m0, {m0, end}, std::nullopt);
    if (!inputs) throw std::runtime_error(error_detail(inputs.error()));
    std::string out;
    for (const auto& [month, mp] : run_projection(*inputs, m0, end, std::nullopt).months) {
      for (const auto& [bill, amount] : mp.bills_applied) out += fmt::format("{} {} {:.2f}\n", month_key(month), bill, amount);
    }
    return out;
  }

  // One-time items moving a card's balance (set by a test that adds them, so
  // the interest check above, which counts only expenses, knows).
  int one_time_into_cards = 0;

  // Plans and stores (as an apply does) inside a transaction it commits.
  StrategyPlan apply(std::initializer_list<Card> order, std::optional<double> budget) {
    auto tx = Transaction::begin(db);
    if (!tx) throw std::runtime_error("no transaction");
    auto plan = run_strategy(db, cards(order), budget, m0);
    if (!plan) throw std::runtime_error(error_detail(plan.error()));
    if (!tx->commit()) throw std::runtime_error("no commit");
    return *plan;
  }

  static json entry(std::int64_t bill, const std::string& month, double amount, const std::string& label,
                    bool one_month = false) {
    return {{"amount", amount}, {"bill_id", bill}, {"effective_month", month}, {"label", label}, {"one_month", one_month}};
  }
};

TEST_F(Planner, LoadCardsTakesEligibleCardsOnly) {
  Card visa = card("Visa", 2000, 0.24, "minimum", 0);
  Card zero = card("Zero", 0, 0.24, "minimum", 35);
  Card amex = card("Amex", 900, 0.2, "fixed", 60);
  insert(db, "bills", "label, default_amount, start_month, pay_to_account_id",
         fmt::format("'Extra', 45, '2020-01-01', {}", amex.acct));
  // A larger what-if bill into the card must not carry the live plan.
  insert(db, "sandbox_sessions", "label", "'What if'");
  insert(db, "bills", "label, default_amount, start_month, pay_to_account_id, sandbox_session_id",
         fmt::format("'Layer', 500, '2020-01-01', {}, 1", amex.acct));

  auto loaded = load_cards(db, std::vector<std::int64_t>{amex.acct, visa.acct, zero.acct});
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->size(), 3u);
  const auto& a = (*loaded)[0];
  EXPECT_EQ(std::tie(a.name, a.acct_id, a.balance, a.rate, a.min_payment, a.bill_id),
            std::make_tuple(std::string("Amex"), amex.acct, 900.0, 0.2, 60.0, amex.bill));
  // Minimum mode: max(1 % of 2000, 25) + 40 interest, below 2040.
  EXPECT_EQ((*loaded)[1].min_payment, 65.0);
  EXPECT_EQ((*loaded)[1].bill_id, visa.bill);
  EXPECT_EQ((*loaded)[2].min_payment, 0.0);

  Card full = card("Full", 500, 0.2, "full", 50);
  Card closed = card("Closed", 500, 0.2, "minimum", 50);
  testing::exec(db, fmt::format("UPDATE accounts SET is_active = 0 WHERE id = {}", closed.acct));
  Card auto_only = card("Auto", 500, 0.2, "fixed", 50);
  testing::exec(db, fmt::format("UPDATE bills SET is_auto_generated = 1 WHERE id = {}", auto_only.bill));
  Card paused = card("Paused", 500, 0.2, "fixed", 50);
  testing::exec(db, fmt::format("UPDATE bills SET is_active = 0 WHERE id = {}", paused.bill));
  Card layer_only = card("Layer only", 500, 0.2, "fixed", 50);
  testing::exec(db, fmt::format("UPDATE bills SET sandbox_session_id = 1 WHERE id = {}", layer_only.bill));
  for (std::int64_t bad : {checking, full.acct, closed.acct, auto_only.acct, paused.acct, layer_only.acct, 999L}) {
    EXPECT_FALSE(load_cards(db, std::vector<std::int64_t>{visa.acct, bad})) << bad;
  }
  EXPECT_EQ(load_cards(db, std::vector<std::int64_t>{})->size(), 0u);
}

// Alpha (2000 owed at 12 %, fixed 50) is attacked with 400 - 100 = 300 a month;
// Bravo (300 owed, no interest, fixed 100) keeps its own 100 (no entry).
// Month-end balances (interest on the balance before the payment, rounded to
// cents):
//   Alpha: -1720, -1437.20, -1151.57 | with 400 from June: -763.09, -370.72,
//          then the cap 374.43 clears it in August (1.01 * -370.72 + 374.43 >= 0)
//   Bravo: -200, -100, 0 in May -> the cascade gives Alpha all 400 from June.
// Without the cascade Alpha would pay 300 until September.
// Interest: Alpha paid 3 * 300 + 2 * 400 + 374.43 = 2074.43 on 2000 owed.
TEST_F(Planner, TwoCardPlanCascadesTheFreedMinimum) {
  Card alpha = card("Alpha", 2000, 0.12, "fixed", 50);
  Card bravo = card("Bravo", 300, 0, "fixed", 100);

  auto tx = Transaction::begin(db);
  ASSERT_TRUE(tx);
  auto order = cards({alpha, bravo});
  auto plan = run_strategy(db, order, 400.0, m0);
  ASSERT_TRUE(plan) << error_detail(plan.error());

  EXPECT_EQ(plan_to_json(*plan),
            (json{{"attack_order",
                   {{{"acct_id", alpha.acct}, {"apr", 0.12}, {"balance", 2000.0}, {"min_payment", 50.0},
                     {"name", "Alpha"}, {"payoff_month", month(5)}},
                    {{"acct_id", bravo.acct}, {"apr", 0.0}, {"balance", 300.0}, {"min_payment", 100.0},
                     {"name", "Bravo"}, {"payoff_month", month(2)}}}},
                  {"debt_free_month", month(5)},
                  {"monthly_budget", 400.0},
                  {"off_budget", json::array()},
                  {"schedule_entries",
                   {entry(alpha.bill, month(0), 300, "Prune: attack payment"),
                    entry(alpha.bill, month(3), 400, "Cascade: Bravo paid off")}},
                  {"total_interest", 74.43}}));
  EXPECT_EQ(schedule(), fmt::format("{0} 2027-03-01 set 300.0 prune Prune: attack payment\n"
                                    "{0} 2027-06-01 set 400.0 prune Cascade: Bravo paid off\n",
                                    alpha.bill));
}

// The person's own rows on the payment bills stay as they are, through Apply
// and Clear. Bravo's $150 from January still governs: it is Bravo's minimum
// and the plan leaves it be. On Alpha's bill the person raised the payment
// to $90 from September and set $20 for November alone: the plan pays its
// 250 in September for that month only and from October again; Bravo is paid
// off in October, so from November Alpha takes the whole 400, but November
// pays the person's $20 (the one month the plan does not pay its budget), as
// February 2028 pays the $30 they set for it.
TEST_F(Planner, ThePersonsOwnRowsOnAPaymentBillStay) {
  Card alpha = card("Alpha", 4000, 0.12, "fixed", 50);
  Card bravo = card("Bravo", 1200, 0, "fixed", 100);
  add_entry(db, bravo.bill, "2027-01-01", "set", "150");
  add_entry(db, alpha.bill, "2027-09-01", "set", "90");
  insert(db, "amount_changes", "item_type, item_id, effective_month, kind, value, source, one_month",
         fmt::format("'bill', {}, '2027-11-01', 'set', 20, 'user', 1", alpha.bill));
  // February 2028: a change from then on and that month's own amount, both theirs.
  add_entry(db, alpha.bill, "2028-02-01", "set", "95");
  insert(db, "amount_changes", "item_type, item_id, effective_month, kind, value, source, one_month",
         fmt::format("'bill', {}, '2028-02-01', 'set', 30, 'user', 1", alpha.bill));
  const std::string own = schedule();

  const StrategyPlan plan = apply({alpha, bravo}, 400);
  EXPECT_EQ(plan.cards[1].min_payment, 150.0);
  json doc = plan_to_json(plan);
  EXPECT_EQ(doc["schedule_entries"][0], entry(alpha.bill, month(0), 250, "Prune: attack payment"));
  EXPECT_EQ(doc["schedule_entries"][1], entry(alpha.bill, month(6), 250, "Prune: attack payment", true));  // September
  EXPECT_EQ(doc["schedule_entries"][2], entry(alpha.bill, month(7), 250, "Prune: attack payment"));  // October on
  EXPECT_EQ(testing::lines(db, fmt::format("SELECT one_month FROM amount_changes WHERE item_id = {} AND "
                                           "effective_month = '2027-09-01' AND source = 'prune'", alpha.bill)),
            "1\n");
  EXPECT_EQ(testing::lines(db, "SELECT COUNT(*) FROM amount_changes WHERE source <> 'prune'"), "5\n");

  const Month end{2029y, January, 1d};
  auto inputs = load_inputs(db, m0, {m0, end}, std::nullopt);
  ASSERT_TRUE(inputs);
  const ProjectionResult after = run_projection(*inputs, m0, end, std::nullopt);
  auto paid = [&](const std::string& key) {
    const MonthProjection& mp = after.months.at(*parse_ymd(key));
    return paid_in(mp, alpha.bill) + paid_in(mp, bravo.bill);
  };
  EXPECT_EQ(paid("2027-09-01"), 400.0);
  EXPECT_EQ(paid("2027-10-01"), 400.0);
  EXPECT_EQ(plan.payoff_months.at(bravo.acct), month(7));
  EXPECT_EQ(paid("2027-11-01"), 20.0);
  EXPECT_EQ(paid("2027-12-01"), 400.0);
  EXPECT_EQ(paid("2028-02-01"), 30.0);
  EXPECT_EQ(paid("2028-03-01"), 400.0);

  ASSERT_TRUE(clear_plan(db, month(0)));
  EXPECT_EQ(schedule(), own);
}

// Alpha (1200, no interest, fixed 40), Bravo (2000 at 24 %, minimum mode:
// 25 + 40 = 65) and Charlie (400, no interest, fixed 100); budget 505, so the
// attack payment is 505 - 65 - 100 = 340.
// Pass 1: Alpha -860, -520, -180, 0 in June; Charlie -300 ... 0 in June too:
//   the tie goes to Alpha (earlier in the order); Bravo, now first, gets
//   505 - 100 = 405 from July.
// Pass 2: Charlie still clears in June, before Bravo: Bravo gets 505 from July,
//   the same bill and month, so that entry replaces the first (the plan lists
//   what is stored).
// Bravo's minimum is computed from its balance, so the plan holds it at
// March's 65 (it would fall to 64.5, 64, ... and leave the budget unspent).
// Final: Bravo pays 65 four times (balances -1975, -1949.5, -1923.49,
//   -1896.96), then 505: -1429.90, -953.50, -467.57, and the cap 476.92
//   clears it in October. Interest 4 * 65 + 3 * 505 + 476.92 - 2000 = 251.92.
TEST_F(Planner, ThreeCardPlanBreaksATieByAttackOrder) {
  Card alpha = card("Alpha", 1200, 0, "fixed", 40);
  Card bravo = card("Bravo", 2000, 0.24, "minimum", 0);
  Card charlie = card("Charlie", 400, 0, "fixed", 100);

  auto tx = Transaction::begin(db);
  ASSERT_TRUE(tx);
  auto order = cards({alpha, bravo, charlie});
  auto plan = run_strategy(db, order, 505, m0);
  ASSERT_TRUE(plan) << error_detail(plan.error());

  json doc = plan_to_json(*plan);
  EXPECT_EQ(doc["schedule_entries"], (json{entry(alpha.bill, month(0), 340, "Prune: attack payment"),
                                           entry(bravo.bill, month(0), 65, "Prune: minimum payment held"),
                                           entry(bravo.bill, month(4), 505, "Cascade: Charlie paid off")}));
  EXPECT_EQ(plan->payoff_months, (std::map<std::int64_t, std::string>{
                                     {alpha.acct, month(3)}, {bravo.acct, month(7)}, {charlie.acct, month(3)}}));
  EXPECT_EQ(doc["attack_order"][1]["min_payment"], 65.0);
  EXPECT_EQ(doc["debt_free_month"], month(7));
  EXPECT_EQ(doc["total_interest"], 251.92);
  EXPECT_EQ(schedule(), fmt::format("{0} 2027-03-01 set 340.0 prune Prune: attack payment\n"
                                    "{1} 2027-03-01 set 65.0 prune Prune: minimum payment held\n"
                                    "{1} 2027-07-01 set 505.0 prune Cascade: Charlie paid off\n",
                                    alpha.bill, bravo.bill));
}

TEST_F(Planner, DebtFreeOnlyWhenEveryCardIsPaidOff) {
  // 10000 at 24 % accrues 200 a month: a payment of 150 never catches up.
  Card small = card("Small", 100, 0, "fixed", 50);
  Card deep = card("Deep", 10000, 0.24, "fixed", 100);
  Card deeper = card("Deeper", 5000, 0.24, "fixed", 50);

  auto tx = Transaction::begin(db);
  ASSERT_TRUE(tx);
  auto order = cards({small, deep});
  auto plan = run_strategy(db, order, 150, m0);
  ASSERT_TRUE(plan) << error_detail(plan.error());
  json doc = plan_to_json(*plan);
  EXPECT_EQ(doc["attack_order"][0]["payoff_month"], month(1));
  EXPECT_TRUE(doc["attack_order"][1]["payoff_month"].is_null());
  EXPECT_TRUE(doc["debt_free_month"].is_null());
  EXPECT_EQ(doc["schedule_entries"], (json{entry(small.bill, month(0), 50, "Prune: attack payment"),
                                           entry(deep.bill, month(2), 150, "Cascade: Small paid off")}));
  EXPECT_GT(plan->total_interest, 0.0);

  // No card pays off: the loop stops after one projection and keeps the attack entry.
  auto hopeless = cards({deep, deeper});
  auto stuck = run_strategy(db, hopeless, 150, m0);
  ASSERT_TRUE(stuck) << error_detail(stuck.error());
  EXPECT_TRUE(stuck->payoff_months.empty());
  EXPECT_EQ(plan_to_json(*stuck)["schedule_entries"],
            json{entry(deep.bill, month(0), 100, "Prune: attack payment")});
  EXPECT_EQ(debt_free_month(*stuck), std::nullopt);
}

TEST_F(Planner, BudgetBelowTheMinimumsIsRefusedAndRolledBack) {
  Card small = card("Small", 100, 0, "fixed", 50);
  Card deep = card("Deep", 10000, 0.24, "fixed", 100);
  add_entry(db, deep.bill, "2027-05-01", "set", "120");
  const std::string before = schedule();
  {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx);
    auto refused = run_strategy(db, cards({small, deep}), 100, m0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), (Error{ErrorCode::budget_below_minimum,
                                      "monthly budget $100.00 is below the cards' combined minimum "
                                      "payments $150.00"}));
  }
  EXPECT_EQ(schedule(), before);
  // A dollar or a cent short is short.
  for (double budget : {149.0, 149.99}) {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx);
    auto refused = run_strategy(db, cards({small, deep}), budget, m0);
    ASSERT_FALSE(refused) << budget;
    EXPECT_EQ(refused.error().code, ErrorCode::budget_below_minimum) << budget;
  }

  // Equal to the minimums (or short by less than 1e-9): the attack card pays its own minimum.
  for (double budget : {150.0, 150.0 - 5e-10}) {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx);
    auto plan = run_strategy(db, cards({small, deep}), budget, m0);
    ASSERT_TRUE(plan) << budget << ": " << error_detail(plan.error());
    EXPECT_EQ(plan->schedule_entries.front().amount, 50.0);
  }
}

// Alpha (3000 owed at 12 %) is paid by its payment bill (fixed 50) and two
// more bills (30 and 20 a month), Bravo (300, no interest) by its own (fixed
// 100). Alpha's minimum is all three, 100; the payment bill carries the rest
// of the budget after the other bills: 500 - 100 - 50 = 350, and 450 once
// Bravo is paid off in May.
TEST_F(Planner, EveryBillPayingIntoACardCountsInTheMinimumsAndThePlan) {
  Card alpha = card("Alpha", 3000, 0.12, "fixed", 50);
  Card bravo = card("Bravo", 300, 0, "fixed", 100);
  auto extra = [&](double amount) {
    return insert(db, "bills", "label, default_amount, start_month, pay_from_account_id, pay_to_account_id",
                  fmt::format("'Extra', {}, '2020-01-01', {}, {}", amount, checking, alpha.acct));
  };
  const std::map<std::int64_t, std::vector<std::int64_t>> paying{{alpha.acct, {alpha.bill, extra(30), extra(20)}},
                                                                  {bravo.acct, {bravo.bill}}};
  auto tx = Transaction::begin(db);
  ASSERT_TRUE(tx);

  // Without a budget the plan pays what the cards are paid now.
  auto by_default = run_strategy(db, cards({alpha, bravo}), std::nullopt, m0);
  ASSERT_TRUE(by_default) << error_detail(by_default.error());
  EXPECT_EQ(by_default->monthly_budget, 200.0);
  EXPECT_EQ(by_default->schedule_entries.front().amount, 50.0);

  auto plan = run_strategy(db, cards({alpha, bravo}), 500, m0);
  ASSERT_TRUE(plan) << error_detail(plan.error());
  json doc = plan_to_json(*plan);
  EXPECT_EQ(doc["attack_order"][0]["min_payment"], 100.0);
  EXPECT_EQ(doc["attack_order"][1]["min_payment"], 100.0);
  EXPECT_EQ(doc["schedule_entries"], (json{entry(alpha.bill, month(0), 350, "Prune: attack payment"),
                                           entry(alpha.bill, month(3), 450, "Cascade: Bravo paid off")}));

  // The projection of what was stored, as every view reads it after Apply.
  const Month end{2057y, January, 1d};
  auto inputs = load_inputs(db, m0, {m0, end}, std::nullopt);
  ASSERT_TRUE(inputs);
  const ProjectionResult after = run_projection(*inputs, m0, end, std::nullopt);
  const std::string last_payoff = *debt_free_month(*plan);
  std::map<std::int64_t, double> owed{{alpha.acct, 3000.0}, {bravo.acct, 300.0}};
  double interest = 0.0;
  int months_at_budget = 0;
  for (const auto& [month, mp] : after.months) {
    double paid_this_month = 0.0;
    for (const auto& [acct, bills] : paying) {
      double paid = 0.0;
      for (std::int64_t bill : bills) paid += mp.bills_applied.contains(bill) ? mp.bills_applied.at(bill) : 0.0;
      const double now = std::max(0.0, -mp.account_balances.at(acct));
      interest += now - (owed[acct] - paid);
      owed[acct] = now;
      paid_this_month += paid;
    }
    // Until the last card's final (capped) payment the plan pays the budget, no more.
    if (month_key(month) < last_payoff) {
      EXPECT_NEAR(paid_this_month, 500.0, 1e-9) << month_key(month);
      ++months_at_budget;
    }
  }
  EXPECT_GT(months_at_budget, 4);
  EXPECT_EQ(plan->total_interest, round_cents_even(interest));
  EXPECT_EQ(plan->payoff_months, payoff_months(std::vector<std::int64_t>{alpha.acct, bravo.acct}, after));
}

// A card takes at most what it owes plus a month's interest and then owes
// nothing: that month's interest is in the payment, whichever of its bills
// makes it. Solo owes 100 at 12 %; its older bill of 150 pays first and is
// cut to 101; the payment bill (200, the larger) then has nothing to pay.
TEST_F(Planner, InterestInTheLastPaymentCountsWhicheverBillMakesIt) {
  const std::int64_t solo = insert(db, "accounts", "name, type, current_balance, interest_rate, cc_payment_type",
                                   "'Solo', 'credit_card', 100, 0.12, 'fixed'");
  auto pay_in = [&](double amount) {
    return insert(db, "bills", "label, default_amount, start_month, pay_from_account_id, pay_to_account_id",
                  fmt::format("'Into Solo', {}, '2020-01-01', {}, {}", amount, checking, solo));
  };
  pay_in(150);
  const std::int64_t payment = pay_in(200);
  auto tx = Transaction::begin(db);
  ASSERT_TRUE(tx);
  auto loaded = load_cards(db, std::vector<std::int64_t>{solo});
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->front().bill_id, payment);
  auto plan = run_strategy(db, *loaded, std::nullopt, m0);
  ASSERT_TRUE(plan) << error_detail(plan.error());
  EXPECT_EQ(plan->cards.front().min_payment, 101.0);
  EXPECT_EQ(plan->payoff_months.at(solo), month(0));
  EXPECT_EQ(plan->total_interest, 1.0);
}

// A payment ticked off this month is still what the card is paid each month.
TEST_F(Planner, ATickedPaymentStillCountsInTheMinimum) {
  Card alpha = card("Alpha", 1000, 0.12, "fixed", 50);
  insert(db, "event_completions", "event_type, event_id, month", fmt::format("'bill', {}, '{}'", alpha.bill, month(0)));
  auto tx = Transaction::begin(db);
  ASSERT_TRUE(tx);
  auto plan = run_strategy(db, cards({alpha}), std::nullopt, m0);
  ASSERT_TRUE(plan) << error_detail(plan.error());
  EXPECT_EQ(plan->monthly_budget, 50.0);
  EXPECT_EQ(plan->schedule_entries.front().amount, 50.0);
}

TEST_F(Planner, RepeatedOrEmptyOrderIsRefusedBeforeAnyWrite) {
  Card small = card("Small", 100, 0, "fixed", 50);
  add_entry(db, small.bill, "2027-04-01", "set", "80", "prune");
  const std::string before = schedule();
  auto twice = run_strategy(db, cards({small, small}), 500, m0);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), invalid_error(fmt::format("attack_order lists account {} twice", small.acct)));
  auto none = run_strategy(db, {}, 500, m0);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), invalid_error("attack_order must list at least one card"));
  EXPECT_EQ(schedule(), before);
}

TEST_F(Planner, AModelThatCannotLoadRefusesThePlan) {
  Card alpha = card("Alpha", 300, 0, "fixed", 50);
  Card bravo = card("Bravo", 300, 0, "fixed", 50);
  testing::exec(db, "UPDATE scenarios SET is_baseline = 0");
  auto tx = Transaction::begin(db);
  ASSERT_TRUE(tx);
  auto refused = run_strategy(db, cards({alpha, bravo}), 200, m0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), invalid_error("projection load: no baseline scenario found (set is_baseline = 1 "
                                           "on one scenario)"));
}

// The card owes $8,570.30 at 24.99 % in minimum mode: its own payment bill
// pays the computed minimum (85.70 + 178.48 = 264.18); a quarterly bill the
// person added pays into it too (January, April, ...), larger by its own
// figure than the payment bill's 0. The plan's money goes on the card's own
// bill, and the quarterly bill, which the mode would work out from a falling
// balance, is held at the minimum now: $600 reaches the card every month,
// 335.82 + 264.18 in a quarter's month and 600 in the others.
TEST_F(Planner, AQuarterlyBillIntoTheCardStillLeavesTheBudgetPaidEveryMonth) {
  Card store = card("Store", 8570.30, 0.2499, "minimum", 0);
  const std::int64_t quarterly = bill_into(store.acct, 191.21, ", frequency", ", 'quarterly'");

  auto loaded = cards({store});
  EXPECT_EQ(loaded.front().bill_id, store.bill);
  const StrategyPlan plan = apply({store}, 600);
  EXPECT_EQ(plan.cards.front().min_payment, 264.18);
  json doc = plan_to_json(plan);
  EXPECT_EQ(doc["schedule_entries"][0], entry(quarterly, month(0), 264.18, "Prune: minimum payment held"));
  EXPECT_EQ(doc["schedule_entries"][1], entry(store.bill, month(0), 600, "Prune: attack payment"));
  EXPECT_EQ(doc["schedule_entries"][2], entry(store.bill, month(1), 335.82, "Prune: attack payment"));
  EXPECT_EQ(doc["schedule_entries"][3], entry(store.bill, month(2), 600, "Prune: attack payment"));
  for (const auto& e : doc["schedule_entries"]) EXPECT_NE(e["bill_id"] == quarterly, e["label"] == "Prune: attack payment");
  EXPECT_GT(expect_budget_paid_each_month(plan), 12);
}

// A seasonal bill into the second card (40 a month, 120 in December, 10 in
// July): that card keeps its minimum (its 100 and the season's March 40)
// every month, its own bill making up what the season does not pay.
TEST_F(Planner, ASeasonalBillIntoACardKeepsItsMinimumWhole) {
  Card alpha = card("Alpha", 4000, 0.18, "fixed", 50);
  Card bravo = card("Bravo", 3000, 0.12, "fixed", 100);
  const std::int64_t seasonal = bill_into(bravo.acct, 40, ", is_seasonal", ", 1");
  insert(db, "monthly_overrides", "bill_id, month_number, amount", fmt::format("{}, 12, 120", seasonal));
  insert(db, "monthly_overrides", "bill_id, month_number, amount", fmt::format("{}, 7, 10", seasonal));

  const StrategyPlan plan = apply({alpha, bravo}, 400);
  EXPECT_EQ(plan.cards[1].min_payment, 140.0);
  json doc = plan_to_json(plan);
  EXPECT_EQ(doc["schedule_entries"][0], entry(alpha.bill, month(0), 260, "Prune: attack payment"));
  EXPECT_EQ(doc["schedule_entries"][1], entry(bravo.bill, month(4), 130, "Prune: minimum payment held"));  // July
  EXPECT_EQ(doc["schedule_entries"][2], entry(bravo.bill, month(5), 100, "Prune: minimum payment held"));
  EXPECT_GT(expect_budget_paid_each_month(plan), 12);
  EXPECT_EQ(testing::lines(db, fmt::format("SELECT COUNT(*) FROM amount_changes WHERE item_id = {}", seasonal)), "0\n");
}

// A bill into the card of $100 escalating 5 % each June: on a $700 plan the
// card's own bill pays 600, then 595 from the first raise (the card would
// otherwise be paid $705 from there on), 589.75 and 584.24 from the next.
TEST_F(Planner, AnEscalatingBillIntoTheCardDoesNotRaiseThePlan) {
  Card alpha = card("Alpha", 20000, 0.18, "fixed", 600);
  insert(db, "bills",
         "label, default_amount, start_month, pay_from_account_id, pay_to_account_id, escalation_rate, raise_month",
         fmt::format("'Rising', 100, '2026-06-01', {}, {}, 0.05, 6", checking, alpha.acct));
  const StrategyPlan planned = apply({alpha}, 700);
  json doc = plan_to_json(planned);
  EXPECT_EQ(doc["schedule_entries"], (json{entry(alpha.bill, month(0), 600, "Prune: attack payment"),
                                           entry(alpha.bill, month(3), 595, "Prune: attack payment"),
                                           entry(alpha.bill, month(15), 589.75, "Prune: attack payment"),
                                           entry(alpha.bill, month(27), 584.24, "Prune: attack payment")}));
  EXPECT_GT(expect_budget_paid_each_month(planned), 24);
}

// Two more bills into the card: one the person raises from June by a
// scheduled change, one that ends in August. The plan pays its $450 every
// month all the same, and the person's own entry stays as they wrote it.
TEST_F(Planner, AScheduledChangeOrAnEndingBillIntoTheCardLeavesThePlanWhole) {
  Card alpha = card("Alpha", 9000, 0.2, "fixed", 200);
  const std::int64_t raised = bill_into(alpha.acct, 60);
  add_entry(db, raised, "2027-06-01", "set", "90");
  bill_into(alpha.acct, 40, ", end_month", ", '2027-08-01'");
  const std::string own = schedule();
  const StrategyPlan plan = apply({alpha}, 450);
  EXPECT_EQ(plan_to_json(plan)["schedule_entries"],
            (json{entry(alpha.bill, month(0), 350, "Prune: attack payment"),
                  entry(alpha.bill, month(3), 320, "Prune: attack payment"),     // June: 90 + 40 from the others
                  entry(alpha.bill, month(6), 360, "Prune: attack payment")}));  // September: 90 alone
  EXPECT_GT(expect_budget_paid_each_month(plan), 12);
  EXPECT_NE(schedule(), own);
  // Clear removes exactly what the plan wrote: the schedules are as they were.
  ASSERT_TRUE(clear_plan(db, month(0)));
  EXPECT_EQ(schedule(), own);
}

// The same for a card in minimum mode, whose other bill the plan held.
TEST_F(Planner, ClearLeavesTheSchedulesAsTheyWereBeforeThePlan) {
  Card store = card("Store", 8570.30, 0.2499, "minimum", 0);
  const std::int64_t quarterly = bill_into(store.acct, 191.21, ", frequency", ", 'quarterly'");
  add_entry(db, quarterly, "2027-10-01", "set", "200");
  const std::string own = schedule();
  apply({store}, 600);
  ASSERT_TRUE(clear_plan(db, month(0)));
  EXPECT_EQ(schedule(), own);
}

// The planner projects only what moves the cards' balances; on a household
// with more besides (bills and income elsewhere, a transfer into one card,
// income deposited into the other, a one-time item on neither) its payoff
// months, and the budget paid each month, are those of the whole household's
// projection of what was stored.
TEST_F(Planner, WhatMovesTheCardsIsAllThePlanNeeds) {
  Card alpha = card("Alpha", 3000, 0.2, "fixed", 60);
  Card bravo = card("Bravo", 1800, 0.15, "fixed", 40);
  const std::int64_t savings = insert(db, "accounts", "name, type, current_balance, interest_rate",
                                      "'Savings', 'savings', 5000, 0.04");
  insert(db, "bills", "label, default_amount, start_month, pay_from_account_id",
         fmt::format("'Rent', 1400, '2020-01-01', {}", checking));
  insert(db, "income_streams", "scenario_id, label, amount, start_month, deposit_account_id",
         fmt::format("1, 'Pay', 3200, '2020-01-01', {}", checking));
  insert(db, "income_streams", "scenario_id, label, amount, start_month, deposit_account_id",
         fmt::format("1, 'Cashback', 15, '2020-01-01', {}", bravo.acct));
  insert(db, "one_time_transfers", "label, amount, planned_month, from_account_id, to_account_id",
         fmt::format("'Bonus to Alpha', 900, '2027-06-01', {}, {}", savings, alpha.acct));
  insert(db, "one_time_expenses", "label, amount, planned_month, pay_from_account_id",
         fmt::format("'Car', 2500, '2027-05-01', {}", checking));
  one_time_into_cards = 1;  // the transfer, and the cashback income
  const StrategyPlan plan = apply({alpha, bravo}, 400);
  ASSERT_EQ(plan.payoff_months.size(), 2u);
  EXPECT_GT(expect_budget_paid_each_month(plan), 6);
}

// Households made from a fixed seed: two or three cards in minimum or fixed
// mode, each with other bills into it that run quarterly, follow the seasons,
// escalate, change by a scheduled entry, end, go back to the mode's figure by
// a terminator of the person's (from a later month or this one), or pay more
// than the card's share for a while, or fall due this month once a year;
// payment bills that run quarterly, every other month or from a later month,
// and rows that are not the plan's on them this month (the person's change
// from this month, or for this month alone: skipped, raised, the terminator a
// mode switch leaves), on a budget above the minimums. Each card's minimum is
// its mode's where nothing else pays it, and each card is paid its share. Every
// month until the last payoff the plan pays the budget but in the months it
// answers as not paid through a payment bill; Clear gives every row back as
// it was and every bill pays what it paid before.
TEST_F(Planner, GeneratedHouseholdsPayTheBudgetEveryMonth) {
  std::uint32_t seed = 46;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % std::uint32_t(n));
  };
  std::map<GapReason, int> seen;
  int months_checked = 0;
  for (int round = 0; round < 40; ++round) {
    testing::exec(db, "DELETE FROM amount_changes; DELETE FROM monthly_overrides; DELETE FROM bills; "
                      "DELETE FROM accounts WHERE type = 'credit_card'");
    std::vector<Card> planned;
    std::map<std::int64_t, double> known_minimums;
    const int n = 2 + next(2);
    for (int i = 0; i < n; ++i) {
      const bool minimum = next(2) == 0;
      const int own = 80 + next(100);
      const double balance = 1500 + next(6000), rate = (10 + next(20)) / 100.0;
      Card c = card(fmt::format("Card {}", i), balance, rate, minimum ? "minimum" : "fixed", minimum ? 0 : own);
      // The card's minimum as its mode sets it, where nothing but its payment
      // bill pays it every month: the mode's figure as the forecast pays it
      // (a half cent goes up, as in every payment the forecast works out), or
      // the fixed payment.
      const double interest = rate / 12 * balance;
      std::optional<double> expected_minimum =
          minimum ? round_cents(std::min(std::max(balance * 0.01, 25.0) + interest, balance + interest)) : own;
      const int what = next(13);
      if (what < 6 || what == 9) expected_minimum.reset();  // other bills into the card: the planner's own figure
      switch (what) {
        case 0: bill_into(c.acct, 20 + next(40), ", frequency", ", 'quarterly'"); break;
        case 1: {
          const std::int64_t b = bill_into(c.acct, 30, ", is_seasonal", ", 1");
          insert(db, "monthly_overrides", "bill_id, month_number, amount", fmt::format("{}, {}, {}", b, 1 + next(12), 10 + next(50)));
          break;
        }
        case 2: bill_into(c.acct, 30 + next(30), ", escalation_rate, raise_month", fmt::format(", 0.05, {}", 1 + next(12))); break;
        case 3: add_entry(db, bill_into(c.acct, 40), fmt::format("2027-{:02}-01", 4 + next(8)), "set", "55"); break;
        case 4: add_entry(db, bill_into(c.acct, 40), month(next(2) == 0 ? 0 : next(6)), "resume", "NULL"); break;
        case 5: {
          // For a while another bill pays more than any share the card gets.
          const std::int64_t b = bill_into(c.acct, 20);
          add_entry(db, b, month(1 + next(4)), "set", "3000");
          add_entry(db, b, month(6 + next(4)), "set", "20");
          break;
        }
        case 6: {
          const char* changes[] = {"frequency = 'quarterly'", "frequency = 'bimonthly'", "start_month = '2027-07-01'"};
          testing::exec(db, fmt::format("UPDATE bills SET {} WHERE id = {}", changes[next(3)], c.bill));
          break;
        }
        case 7:
          add_entry(db, c.bill, "2026-06-01", "set", std::to_string(own + 20));
          add_entry(db, c.bill, month(0), "resume", "NULL", "system");
          break;
        case 8: {
          const int one_month = next(2);
          add_entry(db, c.bill, month(0), "set", std::to_string(own + 10), "user", one_month);
          if (one_month == 0) expected_minimum = own + 10;
          break;
        }
        // The person's month: skipped, or raised, for this month alone; or an
        // annual bill into the card falling due this month. None is a minimum.
        case 10: add_entry(db, c.bill, month(0), "set", "0", "user", 1); break;
        case 11: add_entry(db, c.bill, month(0), "set", std::to_string(own + 300 + next(200)), "user", 1); break;
        case 12: {
          const std::int64_t b = bill_into(c.acct, 600 + next(900), ", frequency", ", 'annual'");
          testing::exec(db, fmt::format("UPDATE bills SET start_month = '2026-03-01' WHERE id = {}", b));
          break;
        }
        default: bill_into(c.acct, 35, ", end_month", fmt::format(", '2027-{:02}-01'", 3 + next(9))); break;
      }
      planned.push_back(c);
      if (expected_minimum) known_minimums[c.acct] = *expected_minimum;
    }
    SCOPED_TRACE(fmt::format("round {}", round));
    const std::string before = rows();
    const std::string paid_before = bills_paid();
    std::vector<std::int64_t> ids;
    for (const Card& c : planned) ids.push_back(c.acct);
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx);
    auto loaded = load_cards(db, ids);
    ASSERT_TRUE(loaded);
    auto at_minimums = run_strategy(db, *loaded, std::nullopt, m0);
    ASSERT_TRUE(at_minimums) << error_detail(at_minimums.error());
    auto plan = run_strategy(db, *loaded, at_minimums->monthly_budget + 100 + next(400), m0);
    ASSERT_TRUE(plan) << error_detail(plan.error());
    ASSERT_TRUE(tx->commit());
    // A household whose other bills pay the cards off within a few named
    // months leaves no month to check; the rounds together must leave many.
    months_checked += expect_budget_paid_each_month(*plan);
    std::map<std::int64_t, double> minimums;
    for (const auto& card : plan->cards) {
      minimums[card.acct_id] = card.min_payment;
      if (known_minimums.contains(card.acct_id)) {
        EXPECT_EQ(card.min_payment, known_minimums.at(card.acct_id)) << card.name;
      }
    }
    EXPECT_GT(expect_each_card_paid_its_share(*plan, minimums), 0);
    for (const auto& gap : plan->gaps) ++seen[gap.reason];
    ASSERT_TRUE(clear_plan(db, month(0)));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(bills_paid(), paid_before);
  }
  EXPECT_GT(months_checked, 40 * 6);
  // The households reach the months a payment bill cannot pay.
  for (GapReason r : {GapReason::not_due, GapReason::not_started, GapReason::set_by_you, GapReason::others_pay_more}) {
    EXPECT_TRUE(seen.contains(r)) << gap_reason_code(r);
  }
}

// A card's minimum is what its payment mode asks every month, whatever the
// person did this month: Alpha ($5,000 at 24.99 %, fixed $150, attacked first)
// and Bravo ($3,000 at 19.99 %, fixed $100) need $250 together when Bravo's
// payment this month is skipped ($0 for this month alone), raised to $400 for
// this month alone, or joined by an annual $1,200 bill into Bravo falling due
// this month. That month is Bravo's own, named in off_budget; every other
// month Bravo is paid $100 and Alpha the rest, at the least budget and above.
TEST_F(Planner, APersonsMonthIsThatMonthsOwnNotTheCardsMinimum) {
  const struct {
    const char* what;
    GapReason reason;
  } months[] = {{"nothing this month", GapReason::not_due},
                {"skipped this month", GapReason::set_by_you},
                {"raised to $400 this month", GapReason::set_by_you},
                {"an annual bill due this month", GapReason::others_pay_more}};
  for (const auto& c : months) {
    for (double budget : {250.0, 251.0, 600.0}) {
      SCOPED_TRACE(fmt::format("{}, budget {}", c.what, budget));
      testing::exec(db, "DELETE FROM amount_changes; DELETE FROM bills; DELETE FROM accounts WHERE type = 'credit_card'");
      Card alpha = card("Alpha", 5000, 0.2499, "fixed", 150);
      Card bravo = card("Bravo", 3000, 0.1999, "fixed", 100);
      const std::string_view what = c.what;
      std::optional<std::int64_t> annual;
      if (what.starts_with("skipped")) add_entry(db, bravo.bill, month(0), "set", "0", "user", 1);
      if (what.starts_with("raised")) add_entry(db, bravo.bill, month(0), "set", "400", "user", 1);
      if (what.starts_with("an annual"))
        annual = bill_into(bravo.acct, 1200, ", frequency", fmt::format(", 'annual'"));
      if (annual) testing::exec(db, fmt::format("UPDATE bills SET start_month = '2026-03-01' WHERE id = {}", *annual));
      {
        auto tx = Transaction::begin(db);
        ASSERT_TRUE(tx);
        auto refused = run_strategy(db, cards({alpha, bravo}), 249.99, m0);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message,
                  "monthly budget $249.99 is below the cards' combined minimum payments $250.00");
      }
      const StrategyPlan plan = apply({alpha, bravo}, budget);
      EXPECT_EQ(plan.cards[0].min_payment, 150.0);
      EXPECT_EQ(plan.cards[1].min_payment, 100.0);
      if (c.reason == GapReason::not_due) {
        EXPECT_TRUE(plan.gaps.empty());
      } else {
        ASSERT_FALSE(plan.gaps.empty());
        EXPECT_EQ(plan.gaps[0].acct_id, bravo.acct);
        EXPECT_EQ(plan.gaps[0].reason, c.reason);
        ASSERT_FALSE(plan.gaps[0].months.empty());
        EXPECT_EQ(plan.gaps[0].months[0], month(0));
        // The month is Bravo's alone: a second year's annual bill is the only other.
        for (const auto& gap : plan.gaps) {
          EXPECT_EQ(gap.acct_id, bravo.acct);
          for (const auto& m : gap.months) EXPECT_TRUE(m == month(0) || (annual && m.substr(5, 2) == "03")) << m;
        }
      }
      EXPECT_GT(expect_each_card_paid_its_share(plan, {{alpha.acct, 150.0}, {bravo.acct, 100.0}}), 12);
      expect_budget_paid_each_month(plan);
      ASSERT_TRUE(clear_plan(db, month(0)));
    }
  }
}

// A card in minimum mode attacked first: its own bill carries the attack
// payment, which no held minimum may replace; the second card keeps its own.
TEST_F(Planner, AMinimumModeCardFirstTakesTheWholeAttackPayment) {
  Card visa = card("Visa", 2000, 0.24, "minimum", 0);
  Card amex = card("Amex", 1500, 0.12, "fixed", 80);
  const StrategyPlan plan = apply({visa, amex}, 500);
  json doc = plan_to_json(plan);
  EXPECT_EQ(doc["schedule_entries"][0], entry(visa.bill, month(0), 420, "Prune: attack payment"));
  EXPECT_EQ(testing::lines(db, fmt::format("SELECT value FROM amount_changes WHERE item_id = {} AND "
                                           "effective_month = '{}'", visa.bill, month(0))),
            "420.0\n");
  EXPECT_GT(expect_budget_paid_each_month(plan), 3);
}

// A minimum-mode card with a second bill into it, whose own schedule returns
// it to the mode's figure (a terminator, or a percentage, from a later month
// or this very month). Both bills would work their payment out from the
// balance; the plan holds the second one at its figure now, beside the
// person's row where one stands, so the card is paid the budget every month
// (not an attack payment of $0.00 and then whatever the mode computes), and
// Clear gives every row back as it was.
TEST_F(Planner, ATerminatorIntoAMinimumModeCardKeepsTheBudgetPaid) {
  const struct {
    int month;
    const char* kind;
    const char* value;
  } cases[] = {{3, "resume", "NULL"}, {0, "resume", "NULL"}, {0, "percent", "5"}, {2, "percent", "5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}", c.kind, month(c.month)));
    testing::exec(db, "DELETE FROM amount_changes; DELETE FROM bills; DELETE FROM accounts WHERE type = 'credit_card'");
    Card store = card("Store", 6000, 0.2, "minimum", 0);
    const std::int64_t gym = bill_into(store.acct, 40);
    add_entry(db, gym, month(c.month), c.kind, c.value);
    const std::string before = rows();
    const std::string paid_before = bills_paid();

    const StrategyPlan plan = apply({store}, 600);
    EXPECT_TRUE(plan.gaps.empty());
    ASSERT_TRUE(plan.payoff_months.contains(store.acct));
    EXPECT_LT(plan.payoff_months.at(store.acct), "2028-06-01");
    EXPECT_GT(expect_budget_paid_each_month(plan), 8);
    // The person's row is where it was, as it was.
    EXPECT_EQ(testing::lines(db, fmt::format("SELECT source || ' ' || kind FROM amount_changes WHERE item_id = {} "
                                             "AND effective_month = '{}' AND one_month = 0", gym, month(c.month))),
              fmt::format("user {}\n", c.kind));

    ASSERT_TRUE(clear_plan(db, month(0)));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(bills_paid(), paid_before);
  }
}

// A payment bill that does not run every month cannot carry the share in the
// months it does not run: the plan says which months and why, and every other
// month is paid the budget.
TEST_F(Planner, APaymentBillThatDoesNotRunEveryMonthIsAnsweredWithItsMonths) {
  const struct {
    const char* change;
    GapReason reason;
    std::vector<int> months;  // the months not paid, within the first year
  } cases[] = {
      {"frequency = 'quarterly'", GapReason::not_due, {0, 2, 3, 5, 6, 8, 9, 11}},  // due January, April, ...
      {"frequency = 'bimonthly'", GapReason::not_due, {1, 3, 5, 7, 9, 11}},        // due January, March, ...
      {"start_month = '2027-06-01'", GapReason::not_started, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    testing::exec(db, "DELETE FROM amount_changes; DELETE FROM bills; DELETE FROM accounts WHERE type = 'credit_card'");
    Card alpha = card("Alpha", 9000, 0.18, "fixed", 200);
    testing::exec(db, fmt::format("UPDATE bills SET {} WHERE id = {}", c.change, alpha.bill));
    const std::string before = rows();
    const StrategyPlan plan = apply({alpha}, 400);
    ASSERT_EQ(plan.gaps.size(), 1u);
    EXPECT_EQ(plan.gaps[0].acct_id, alpha.acct);
    EXPECT_EQ(plan.gaps[0].reason, c.reason);
    std::vector<std::string> first_year;
    for (const auto& m : plan.gaps[0].months) {
      if (m < month(12)) first_year.push_back(m);
    }
    std::vector<std::string> expected;
    for (int k : c.months) expected.push_back(month(k));
    EXPECT_EQ(first_year, expected);
    EXPECT_GT(expect_budget_paid_each_month(plan), 3);
    const json doc = plan_to_json(plan)["off_budget"][0];
    EXPECT_EQ(doc["name"], "Alpha");
    EXPECT_EQ(doc["reason"], gap_reason_code(c.reason));
    EXPECT_EQ(doc["months"][0], month(c.months[0]));
    ASSERT_TRUE(clear_plan(db, month(0)));
    EXPECT_EQ(rows(), before);
  }
}

// The rows the plan did not write stay exactly as they were, whatever their
// source and month, this month's included; Clear gives every row back byte
// for byte, and each bill pays what it paid before. The system's terminator
// is the one a confirmed mode switch leaves when the person had a change of
// their own from an earlier month (their $120 would come back if the plan
// took the terminator's place and Clear removed it).
TEST_F(Planner, RowsThePlanDidNotWriteStayThroughApplyAndClear) {
  const struct {
    const char* what;
    const char* month;
    const char* kind;
    const char* value;
    const char* source;
    int one_month;
    bool month_is_theirs;  // that month's payment is theirs: the plan cannot pay it
  } cases[] = {
      {"the switch's terminator this month", "2027-03-01", "resume", "NULL", "system", 0, false},
      {"their change from this month", "2027-03-01", "set", "90", "user", 0, false},
      {"their amount for this month alone", "2027-03-01", "set", "30", "user", 1, true},
      {"a statement amount this month", "2027-03-01", "set", "75", "statement", 1, true},
      {"their terminator next month", "2027-04-01", "resume", "NULL", "user", 0, false},
      {"a statement amount next month", "2027-04-01", "set", "60", "statement", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::exec(db, "DELETE FROM amount_changes; DELETE FROM bills; DELETE FROM accounts WHERE type = 'credit_card'");
    Card alpha = card("Alpha", 3000, 0.2, "fixed", 150);
    Card bravo = card("Bravo", 800, 0.1, "fixed", 60);
    add_entry(db, alpha.bill, "2026-06-01", "set", "120");
    add_entry(db, alpha.bill, c.month, c.kind, c.value, c.source, c.one_month);
    const std::string before = rows();
    const std::string paid_before = bills_paid();

    const StrategyPlan plan = apply({alpha, bravo}, 400);
    EXPECT_GT(expect_budget_paid_each_month(plan), 3);
    if (c.month_is_theirs) {
      ASSERT_EQ(plan.gaps.size(), 1u);
      EXPECT_EQ(plan.gaps[0].reason, GapReason::set_by_you);
      EXPECT_EQ(plan.gaps[0].months, std::vector<std::string>{c.month});
    } else {
      EXPECT_TRUE(plan.gaps.empty());
    }
    // Not one of the rows there before Apply has changed.
    const std::string after_apply = rows();
    EXPECT_EQ(after_apply.substr(0, before.size()), before);

    ASSERT_TRUE(clear_plan(db, month(0)));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(bills_paid(), paid_before);
  }
}

// Another bill into the card pays more than the card's share from June: the
// payment bill then pays nothing (never a negative amount, and not as an
// attack payment of $0.00), and the plan says those months pay more.
TEST_F(Planner, AnotherBillPayingMoreThanTheShareIsAnswered) {
  Card alpha = card("Alpha", 20000, 0.15, "fixed", 100);
  const std::int64_t other = bill_into(alpha.acct, 50);
  add_entry(db, other, month(3), "set", "500");
  add_entry(db, other, month(6), "set", "80");
  const StrategyPlan plan = apply({alpha}, 300);
  ASSERT_EQ(plan.gaps.size(), 1u);
  EXPECT_EQ(plan.gaps[0].reason, GapReason::others_pay_more);
  EXPECT_EQ(plan.gaps[0].months, (std::vector<std::string>{month(3), month(4), month(5)}));
  EXPECT_EQ(plan_to_json(plan)["schedule_entries"],
            (json{entry(alpha.bill, month(0), 250, "Prune: attack payment"),
                  entry(alpha.bill, month(3), 0, "Prune: other bills pay the share"),
                  entry(alpha.bill, month(6), 220, "Prune: attack payment")}));
  EXPECT_GT(expect_budget_paid_each_month(plan), 24);
}

// Interest counts to the horizon: a charge on the card long after the plan
// has paid it off is paid down, with its interest, by the bill's own amount.
TEST_F(Planner, InterestCountsAChargeAfterThePayoff) {
  Card alpha = card("Alpha", 1000, 0.2, "fixed", 50);
  Card bravo = card("Bravo", 300, 0, "fixed", 50);
  insert(db, "one_time_expenses", "label, amount, planned_month, pay_from_account_id",
         fmt::format("'Repairs', 1500, '2031-05-01', {}", alpha.acct));
  const StrategyPlan plan = apply({alpha, bravo}, 400);
  EXPECT_EQ(plan.payoff_months.at(alpha.acct), month(2));
  EXPECT_EQ(plan.payoff_months.at(bravo.acct), month(3));
  EXPECT_GT(plan.total_interest, 100.0);
  expect_budget_paid_each_month(plan);
}

}  // namespace
}  // namespace tillora
