#include "engine/projection.h"
#include "engine/testdata/realistic_model.h"
#include "engine/vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace tillora;
using namespace std::chrono;

// Its own namespace: the folder's test files are compiled together.
namespace projection_cases {

namespace {

Month m(int y, unsigned mo, unsigned d = 1) { return Month{year{y}, month{mo}, day{d}}; }

Account acct(std::string type, double balance, std::optional<double> rate = std::nullopt,
             std::optional<std::string> payment_type = std::nullopt) {
  Account a;
  a.name = type;
  a.type = type;
  a.current_balance = balance;
  a.interest_rate = rate;
  if (a.type == account_type::credit_card) a.cc_payment_type = payment_type;
  if (a.type == account_type::line_of_credit) a.loc_payment_type = payment_type;
  return a;
}

Bill bill(Id id, double amount, std::optional<Id> from, std::optional<Id> to = std::nullopt) {
  Bill b;
  b.id = id;
  b.label = "bill";
  b.default_amount = amount;
  b.frequency = "monthly";
  b.start_month = m(2024, 1);
  b.pay_from_account_id = from;
  b.pay_to_account_id = to;
  return b;
}

IncomeStream stream(Id id, double amount, std::string freq, std::optional<Id> deposit, Id scenario = 1) {
  IncomeStream s;
  s.id = id;
  s.scenario_id = scenario;
  s.amount = amount;
  s.frequency = std::move(freq);
  s.start_month = m(2024, 1);
  s.deposit_account_id = deposit;
  return s;
}

ProjectionInputs base_inputs() {
  ProjectionInputs in;
  in.scenarios[1] = Scenario{"Base", true};
  in.baseline_scenario_id = 1;
  return in;
}

// One month, January 2025.
MonthProjection one_month(const ProjectionInputs& in) {
  ProjectionResult r = run_projection(in, m(2025, 1), m(2025, 1), std::nullopt);
  EXPECT_EQ(r.months.size(), 1u);
  return r.months.begin()->second;
}

}  // namespace

TEST(ProjectionTest, MonthSpanAndNames) {
  ProjectionInputs in = base_inputs();
  in.accounts[2] = acct("checking", 10);

  ProjectionResult backwards = run_projection(in, m(2025, 3), m(2025, 1), 7);
  EXPECT_EQ(backwards.start_month, m(2025, 3));
  EXPECT_EQ(backwards.end_month, m(2025, 1));
  EXPECT_TRUE(backwards.months.empty());
  EXPECT_EQ(backwards.sandbox_id, 7);

  ProjectionResult same = run_projection(in, m(2025, 3, 20), m(2025, 3, 5), std::nullopt);
  EXPECT_EQ(same.start_month, m(2025, 3));
  EXPECT_EQ(same.end_month, m(2025, 3));
  ASSERT_EQ(same.months.size(), 1u);
  EXPECT_EQ(same.months.begin()->second.month, m(2025, 3));

  ProjectionResult span = run_projection(in, m(2024, 11), m(2025, 2), std::nullopt);
  std::vector<Month> months;
  for (const auto& [month, mp] : span.months) {
    EXPECT_EQ(mp.month, month);
    months.push_back(month);
  }
  EXPECT_EQ(months, (std::vector<Month>{m(2024, 11), m(2024, 12), m(2025, 1), m(2025, 2)}));
  EXPECT_EQ(span.accounts, (std::map<Id, std::string>{{2, "checking"}}));
  EXPECT_EQ(span.scenarios, (std::map<Id, std::string>{{1, "Base"}}));
}

TEST(ProjectionTest, OpeningBalancesAndNetWorth) {
  ProjectionInputs in = base_inputs();
  in.accounts[1] = acct("credit_card", 750);
  in.accounts[2] = acct("checking", -50);
  in.accounts[3] = acct("line_of_credit", -300);  // a stored negative debt counts as owed too
  in.accounts[4] = acct("other", 0.004);
  MonthProjection mp = one_month(in);
  EXPECT_EQ(mp.account_balances, (std::map<Id, double>{{1, -750}, {2, -50}, {3, -300}, {4, 0.004}}));
  EXPECT_DOUBLE_EQ(mp.net_worth, -1100);
  EXPECT_EQ(mp.total_income, 0.0);
  EXPECT_EQ(mp.total_expenses, 0.0);
}

TEST(ProjectionTest, FallbackAccount) {
  // Which account receives a one-time income that names no account.
  struct Case {
    const char* name;
    std::map<Id, Account> accounts;
    std::optional<Id> default_account;
    std::optional<Id> want;
    std::vector<Id> order;  // and without each account in turn, the next
  };
  const std::vector<Case> cases = {
      {"inactive default, checking wins", {{3, acct("savings", 0)}, {7, acct("checking", 0)}}, 99, 7, {7, 3}},
      {"active default wins", {{3, acct("savings", 0)}, {7, acct("checking", 0)}}, 3, 3, {3, 7}},
      {"no checking: lowest id", {{3, acct("savings", 0)}, {5, acct("credit_card", 0)}}, std::nullopt, 3, {3, 5}},
      {"lowest-id checking", {{4, acct("checking", 0)}, {6, acct("checking", 0)}}, 0, 4, {4, 6}},
      {"a checking default comes once, before the other checking accounts",
       {{2, acct("savings", 0)}, {4, acct("checking", 0)}, {6, acct("checking", 0)}, {8, acct("credit_card", 0)}},
       6, 6, {6, 4, 2, 8}},
      {"no accounts", {}, std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    ProjectionInputs in = base_inputs();
    in.accounts = c.accounts;
    in.default_account_id = c.default_account;
    in.one_time_income.push_back({1, "gift", 100, m(2025, 1), Id{0}});
    EXPECT_EQ(fallback_order(in), c.order) << c.name;
    // The order's next account is the one the rule picks once the first is gone.
    if (!c.order.empty()) {
      ProjectionInputs without = in;
      without.accounts.erase(c.order.front());
      const std::vector<Id> rest(c.order.begin() + 1, c.order.end());
      EXPECT_EQ(fallback_order(without), rest) << c.name;
    }
    MonthProjection mp = one_month(in);
    for (const auto& [id, balance] : mp.account_balances)
      EXPECT_DOUBLE_EQ(balance, c.want == id ? 100.0 : 0.0) << c.name << " account " << id;
    // Listed and counted whether or not an account received it.
    EXPECT_EQ(mp.one_time_income.size(), 1u) << c.name;
    EXPECT_DOUBLE_EQ(mp.total_income, 100) << c.name;
  }
}

TEST(ProjectionTest, ScenarioSwitchesChooseTheIncome) {
  ProjectionInputs in = base_inputs();
  in.scenarios[2] = Scenario{"Raise", false};
  in.accounts[1] = acct("checking", 0);
  in.scenario_switches = {{std::nullopt, 2, m(2025, 3)}, {1, 3, m(2025, 6)}};
  in.income_streams = {stream(1, 10, "monthly", 1, 1), stream(2, 20, "monthly", 1, 2), stream(3, 30, "monthly", 1, 3)};
  ProjectionResult r = run_projection(in, m(2025, 1), m(2025, 7), std::nullopt);
  struct Case { Month month; Id scenario; const char* name; Id stream; };
  const Case cases[] = {
      {m(2025, 1), 1, "Base", 1}, {m(2025, 2), 1, "Base", 1}, {m(2025, 3), 2, "Raise", 2},
      {m(2025, 5), 2, "Raise", 2}, {m(2025, 6), 3, "", 3},     {m(2025, 7), 3, "", 3},
  };
  for (const auto& c : cases) {
    const MonthProjection& mp = r.months.at(c.month);
    EXPECT_EQ(mp.active_scenario_id, c.scenario) << month_key(c.month);
    EXPECT_EQ(mp.active_scenario_name, c.name) << month_key(c.month);
    EXPECT_EQ(mp.income_applied.size(), 1u) << month_key(c.month);
    EXPECT_TRUE(mp.income_applied.contains(c.stream)) << month_key(c.month);
  }
  EXPECT_DOUBLE_EQ(r.months.at(m(2025, 7)).account_balances.at(1), 10 * 2 + 20 * 3 + 30 * 2);
}

TEST(ProjectionTest, PaychecksCountFridaysAndCompletions) {
  // March 2024 has five Fridays.
  ProjectionInputs in = base_inputs();
  in.accounts[1] = acct("checking", 0);
  in.income_streams = {stream(1, 200, "weekly", 1), stream(2, 450, "biweekly", 1), stream(3, 75, "monthly", 1)};
  auto done = [&](Id event_id, const char* type = event_type::paycheck) {
    in.completions.insert({type, event_id, m(2024, 3)});
  };
  done(11);
  done(13);
  done(1, event_type::income);  // the stream's own key plays no part for a weekly stream
  done(21);                     // biweekly paycheck 1
  done(3, event_type::income);  // the monthly stream is ticked off
  ProjectionResult r = run_projection(in, m(2024, 3), m(2024, 4), std::nullopt);
  const MonthProjection& march = r.months.at(m(2024, 3));
  EXPECT_EQ(march.income_applied, (std::map<Id, double>{{1, 600}, {2, 450}}));
  EXPECT_DOUBLE_EQ(march.total_income, 1050);
  // April: four Fridays, nothing ticked off.
  EXPECT_EQ(r.months.at(m(2024, 4)).income_applied, (std::map<Id, double>{{1, 800}, {2, 900}, {3, 75}}));

  for (Id k = 1; k <= 5; ++k) done(10 + k);
  const MonthProjection all_done = run_projection(in, m(2024, 3), m(2024, 3), std::nullopt).months.at(m(2024, 3));
  EXPECT_FALSE(all_done.income_applied.contains(1));
}

// Paycheck 2 of stream 1 and stream 12 have the same event id under their
// own event types: a tick of one never reaches the other.
TEST(ProjectionTest, ATickOfOneStreamNeverTicksAnother) {
  ProjectionInputs in = base_inputs();
  in.accounts[1] = acct("checking", 0);
  in.income_streams = {stream(1, 450, "biweekly", 1), stream(12, 1000, "monthly", 1)};
  struct Case {
    const char* name;
    EventCompletion tick;
    std::map<Id, double> applied;
  } cases[] = {
      {"stream 12 ticked", {event_type::income, 12, m(2025, 1)}, {{1, 900}}},
      {"paycheck 2 of stream 1 ticked", {event_type::paycheck, 12, m(2025, 1)}, {{1, 450}, {12, 1000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    in.completions = {c.tick};
    EXPECT_EQ(one_month(in).income_applied, c.applied);
  }
}

TEST(ProjectionTest, MissingAccountsOnIncome) {
  ProjectionInputs in = base_inputs();
  in.accounts[1] = acct("checking", 0);
  in.income_streams = {stream(1, 100, "monthly", 42)};  // names an inactive account
  in.one_time_income.push_back({5, std::nullopt, 30, m(2025, 1), Id{42}});
  in.one_time_income.push_back({6, std::nullopt, 999, m(2025, 1, 15), std::nullopt});  // mid-month: never projected
  MonthProjection mp = one_month(in);
  EXPECT_TRUE(mp.income_applied.empty());
  EXPECT_DOUBLE_EQ(mp.account_balances.at(1), 0);
  ASSERT_EQ(mp.one_time_income.size(), 1u);
  EXPECT_EQ(mp.one_time_income[0].id, 5);
  EXPECT_DOUBLE_EQ(mp.total_income, 30);
}

TEST(ProjectionTest, OneTimeExpensesAndCompletions) {
  ProjectionInputs in = base_inputs();
  in.accounts[1] = acct("checking", 1000);
  in.accounts[2] = acct("credit_card", 0);
  in.one_time_expenses.push_back({1, "done", 50, m(2025, 1), std::nullopt});
  in.one_time_expenses.push_back({2, "card", 20, m(2025, 1), Id{2}});
  in.one_time_expenses.push_back({3, "gone", 7.5, m(2025, 1), Id{99}});
  in.completions.insert({"one_time_expense", 1, m(2025, 1)});
  MonthProjection mp = one_month(in);
  EXPECT_DOUBLE_EQ(mp.account_balances.at(1), 1000);
  EXPECT_DOUBLE_EQ(mp.account_balances.at(2), -20);  // a card is charged like any account
  ASSERT_EQ(mp.one_time_expenses.size(), 2u);
  EXPECT_EQ(mp.one_time_expenses[0].id, 2);
  EXPECT_EQ(mp.one_time_expenses[1].pay_from_account_id, 99);  // the copy keeps its own reference
  EXPECT_DOUBLE_EQ(mp.total_expenses, 27.5);
}

TEST(ProjectionTest, EnvelopeSpendingInTheStartMonthOnly) {
  struct Case { double spent; std::optional<double> first; };
  const Case cases[] = {{150, 250}, {450, std::nullopt}, {400, std::nullopt}, {0, 400}};
  for (const auto& c : cases) {
    ProjectionInputs in = base_inputs();
    in.accounts[1] = acct("checking", 0);
    Bill b = bill(1, 400, 1);
    b.is_envelope = true;
    in.bills = {b};
    in.spending_totals[1] = c.spent;
    ProjectionResult r = run_projection(in, m(2025, 1), m(2025, 2), std::nullopt);
    const MonthProjection& first = r.months.at(m(2025, 1));
    if (c.first) {
      EXPECT_EQ(first.bills_applied, (std::map<Id, double>{{1, *c.first}})) << c.spent;
    } else {
      EXPECT_TRUE(first.bills_applied.empty()) << c.spent;
    }
    EXPECT_EQ(r.months.at(m(2025, 2)).bills_applied, (std::map<Id, double>{{1, 400}})) << c.spent;
  }
}

TEST(ProjectionTest, PaymentModes) {
  struct Case {
    const char* name;
    Account debt;
    double bill_amount;
    double applied;
    double after_month_end;
    double checking_after;
  };
  const std::vector<Case> cases = {
      // Interest 16 plus the floor of 25 (1 % of 800 is below it); -800 -> -759 -> -775.
      {"card minimum", acct("credit_card", 800, 0.24, "minimum"), 10, 41, -775, -41},
      // 1 % of 5000 is 50; interest 100.
      {"card minimum above the floor", acct("credit_card", 5000, 0.24, "minimum"), 10, 150, -4950, -150},
      // Owed below the floor: never more than owed plus interest.
      {"card minimum small debt", acct("credit_card", 10, 0.24, "minimum"), 10, 10.2, 0, -10.2},
      {"card full", acct("credit_card", 800, 0.24, "full"), 10, 800, 0, -800},
      // Interest 5; -500 -> -495 -> -500.
      {"line interest only", acct("line_of_credit", 500, 0.12, "interest_only"), 10, 5, -500, -5},
      // No mode: a fixed bill of 300 into a card owing 100 pays 100, 200 go back.
      {"card fixed, capped", acct("credit_card", 100, std::nullopt, "fixed"), 300, 100, 0, -100},
      // The card cap includes one month's interest: 100 * 1.02.
      {"card fixed, cap with interest", acct("credit_card", 100, 0.24, "fixed"), 300, 102, 0, -102},
      // A credit line's cap has no interest in it.
      {"line fixed, capped", acct("line_of_credit", 100, 0.24, "fixed"), 300, 100, 0, -100},
  };
  for (const auto& c : cases) {
    ProjectionInputs in = base_inputs();
    in.accounts[1] = acct("checking", 0);
    in.accounts[2] = c.debt;
    in.bills = {bill(1, c.bill_amount, 1, 2)};
    MonthProjection mp = one_month(in);
    EXPECT_EQ(mp.bills_applied, (std::map<Id, double>{{1, c.applied}})) << c.name;
    EXPECT_DOUBLE_EQ(mp.total_expenses, c.applied) << c.name;
    EXPECT_DOUBLE_EQ(mp.account_balances.at(2), c.after_month_end) << c.name;
    EXPECT_DOUBLE_EQ(mp.account_balances.at(1), c.checking_after) << c.name;
  }
}

TEST(ProjectionTest, CardMinimumCarriesIntoTheNextMonth) {
  // -800 at 24 %, minimum: the bill takes 41 and month-end interest accrues on
  // the balance before the payment.
  ProjectionInputs in = base_inputs();
  in.accounts[1] = acct("checking", 1000);
  in.accounts[2] = acct("credit_card", 800, 0.24, "minimum");
  in.bills = {bill(1, 10, 1, 2)};
  ProjectionResult r = run_projection(in, m(2025, 1), m(2025, 2), std::nullopt);
  EXPECT_DOUBLE_EQ(r.months.at(m(2025, 1)).account_balances.at(2), -775);
  // February: owed 775, interest 15.5, payment 40.5; 1.02 * (-734.5 - 40.5) + 40.5.
  EXPECT_EQ(r.months.at(m(2025, 2)).bills_applied, (std::map<Id, double>{{1, 40.5}}));
  EXPECT_DOUBLE_EQ(r.months.at(m(2025, 2)).account_balances.at(2), -750);
  EXPECT_DOUBLE_EQ(r.months.at(m(2025, 2)).account_balances.at(1), 1000 - 41 - 40.5);
}

TEST(ProjectionTest, BillsIntoDebtThatOwesNothing) {
  // A debt account at 0, or in credit after a one-time income into it, takes
  // nothing: the whole amount goes back and its balance stays.
  for (const char* type : {"credit_card", "line_of_credit"}) {
    for (double credit : {0.0, 50.0}) {
      ProjectionInputs in = base_inputs();
      in.accounts[1] = acct("checking", 500);
      in.accounts[2] = acct(type, 0, 0.24, "minimum");
      in.one_time_income.push_back({1, "refund", credit, m(2025, 1), Id{2}});
      in.bills = {bill(1, 120, 1, 2)};
      MonthProjection mp = one_month(in);
      EXPECT_TRUE(mp.bills_applied.empty()) << type << credit;
      EXPECT_DOUBLE_EQ(mp.total_expenses, 0) << type << credit;
      EXPECT_DOUBLE_EQ(mp.account_balances.at(1), 500) << type << credit;
      EXPECT_DOUBLE_EQ(mp.account_balances.at(2), credit) << type << credit;
    }
  }
}

TEST(ProjectionTest, BillSourcesAndPayTo) {
  ProjectionInputs in = base_inputs();
  in.accounts[1] = acct("checking", 1000);
  in.accounts[2] = acct("credit_card", 300, std::nullopt, "fixed");
  in.accounts[3] = acct("savings", 0);
  in.default_account_id = 3;
  in.bills = {
      bill(1, 40, 2),         // a card never pays: the fallback (3) does
      bill(2, 60, 99, 2),     // a missing source is charged nothing, the card still falls
      bill(3, 25, 1, 3),      // into any other account: it grows by the amount
      bill(4, 10, Id{0}),     // 0 means the fallback
      bill(5, 5, 1),          // ticked off
  };
  in.completions.insert({"bill", 5, m(2025, 1)});
  MonthProjection mp = one_month(in);
  EXPECT_EQ(mp.bills_applied, (std::map<Id, double>{{1, 40}, {3, 25}, {4, 10}}));
  EXPECT_DOUBLE_EQ(mp.total_expenses, 75);
  EXPECT_DOUBLE_EQ(mp.account_balances.at(1), 975);
  EXPECT_DOUBLE_EQ(mp.account_balances.at(2), -240);
  EXPECT_DOUBLE_EQ(mp.account_balances.at(3), -40 + 25 - 10);
}

// A run that leaves the ticks out (Prune counting a month as it stands)
// pays a ticked month what its tick kept, not what the mode asks now; with
// the tick in, the month pays it no second time.
TEST(ProjectionTest, ATickedPaymentCountsAsWhatItsTickKept) {
  ProjectionInputs in = base_inputs();
  in.accounts[1] = acct("checking", 0);
  in.accounts[2] = acct("credit_card", 5000, 0.24, "minimum");
  in.bills = {bill(1, 10, 1, 2)};
  in.tick_figures[{1, m(2025, 1)}] = 61;
  in.tick_figures[{1, m(2025, 2)}] = 99;  // another month's
  EXPECT_EQ(one_month(in).bills_applied, (std::map<Id, double>{{1, 61}}));
  in.completions.insert({"bill", 1, m(2025, 1)});
  EXPECT_TRUE(one_month(in).bills_applied.empty());

  // Over months, each left-out tick pays its own month's figure, a month
  // with none the bill's amount, and a tick that stands nothing.
  ProjectionInputs plain = base_inputs();
  plain.accounts[1] = acct("checking", 0);
  plain.bills = {bill(1, 10, 1)};
  plain.tick_figures[{1, m(2025, 1)}] = 61;
  plain.tick_figures[{1, m(2025, 3)}] = 99;
  plain.tick_figures[{1, m(2025, 4)}] = 70;
  plain.completions.insert({"bill", 1, m(2025, 4)});
  std::vector<double> paid;
  for (const auto& [month, mp] : run_projection(plain, m(2025, 1), m(2025, 5), std::nullopt).months)
    paid.push_back(mp.bills_applied.contains(1) ? mp.bills_applied.at(1) : 0.0);
  EXPECT_EQ(paid, (std::vector<double>{61, 10, 99, 0, 10}));
}

TEST(ProjectionTest, FixedAmountIntoAModeCardIsStillCapped) {
  ProjectionInputs in = base_inputs();
  in.accounts[1] = acct("checking", 0);
  in.accounts[2] = acct("credit_card", 100, 0.24, "minimum");
  in.bills = {bill(1, 50, 1, 2), bill(2, 30, 1, 2)};
  in.bill_changes[1] = {AmountChange{m(2024, 6), AmountChangeKind::set, 500, false}};
  in.bill_changes[2] = {AmountChange{m(2024, 6), AmountChangeKind::set, 30, false}};
  MonthProjection mp = one_month(in);
  // Bill 1 keeps its fixed 500 (no minimum), capped at 100 * 1.02; bill 2
  // then finds nothing owed and goes back whole.
  EXPECT_EQ(mp.bills_applied, (std::map<Id, double>{{1, 102}}));
  EXPECT_DOUBLE_EQ(mp.account_balances.at(1), -102);
  EXPECT_DOUBLE_EQ(mp.account_balances.at(2), 0);
}

TEST(ProjectionTest, MonthEndInterestAndGrowth) {
  ProjectionInputs in = base_inputs();
  in.accounts[1] = acct("checking", 5000);
  in.accounts[2] = acct("credit_card", 1000, 0.12, "fixed");  // two bills of 100 each
  in.accounts[3] = acct("credit_card", 1000, 0.24, "full");   // unpaid, still no interest
  in.accounts[4] = acct("savings", 900, 0.05);
  in.accounts[5] = acct("investment", -100, 0.12);            // grows when negative too
  in.accounts[6] = acct("line_of_credit", 400);               // no rate: untouched
  in.accounts[7] = acct("savings", 100, -0.05);               // a rate not above 0 does nothing
  in.bills = {bill(1, 100, 1, 2), bill(2, 100, 1, 2)};
  MonthProjection mp = one_month(in);
  // Only the largest payment counts: 1.01 * (-800 - 100) + 100.
  EXPECT_DOUBLE_EQ(mp.account_balances.at(2), -809);
  EXPECT_DOUBLE_EQ(mp.account_balances.at(3), -1000);
  EXPECT_DOUBLE_EQ(mp.account_balances.at(4), 903.75);
  EXPECT_DOUBLE_EQ(mp.account_balances.at(5), -101);
  EXPECT_DOUBLE_EQ(mp.account_balances.at(6), -400);
  EXPECT_DOUBLE_EQ(mp.account_balances.at(7), 100);
  EXPECT_DOUBLE_EQ(mp.net_worth, 4800 - 809 - 1000 + 903.75 - 101 - 400 + 100);
  // The interest each debt account was charged: a card in mode full and a line
  // without a rate are charged none; growth accounts are not debts.
  EXPECT_EQ(mp.interest_charged, (std::map<Id, double>{{2, -9.0}, {3, 0.0}}));
}

TEST(ProjectionTest, OneTimeTransfers) {
  struct Case {
    const char* name;
    Account dest;
    double dest_credit;  // one-time income into the destination first
    double amount;
    double source_after;
    double dest_after;
  };
  const std::vector<Case> cases = {
      {"into a line that owes 200", acct("line_of_credit", 200), 0, 500, 800, 0},
      {"into a line that owes more", acct("line_of_credit", 800), 0, 500, 500, -300},
      // A debt account that owes nothing takes nothing and keeps its credit.
      {"into a line in credit", acct("line_of_credit", 0), 50, 500, 1000, 50},
      {"into a card at 0", acct("credit_card", 0), 0, 500, 1000, 0},
      // No interest in a transfer's cap.
      {"into a card with interest", acct("credit_card", 100, 0.24), 0, 500, 900, 0},
      {"into savings", acct("savings", 10), 0, 500, 500, 510},
  };
  for (const auto& c : cases) {
    ProjectionInputs in = base_inputs();
    in.accounts[1] = acct("checking", 1000);
    in.accounts[2] = c.dest;
    if (c.dest_credit != 0) in.one_time_income.push_back({1, std::nullopt, c.dest_credit, m(2025, 1), Id{2}});
    in.one_time_transfers.push_back({1, "move", c.amount, m(2025, 1), Id{1}, Id{2}});
    MonthProjection mp = one_month(in);
    EXPECT_DOUBLE_EQ(mp.account_balances.at(1), c.source_after) << c.name;
    EXPECT_DOUBLE_EQ(mp.account_balances.at(2), c.dest_after) << c.name;
    ASSERT_EQ(mp.one_time_transfers.size(), 1u) << c.name;
    EXPECT_DOUBLE_EQ(mp.one_time_transfers[0].amount, c.amount) << c.name;
    EXPECT_DOUBLE_EQ(mp.total_expenses, 0) << c.name;
  }

  // No destination: the money only leaves; the destination never falls back.
  ProjectionInputs in = base_inputs();
  in.accounts[1] = acct("checking", 1000);
  in.one_time_transfers.push_back({1, std::nullopt, 300, m(2025, 1), std::nullopt, Id{0}});
  in.one_time_transfers.push_back({2, std::nullopt, 40, m(2025, 1), std::nullopt, Id{1}});
  in.one_time_transfers.push_back({3, std::nullopt, 99, m(2025, 1), Id{1}, Id{1}});
  in.completions.insert({"one_time_transfer", 3, m(2025, 1)});
  MonthProjection mp = one_month(in);
  EXPECT_DOUBLE_EQ(mp.account_balances.at(1), 700);
  EXPECT_EQ(mp.one_time_transfers.size(), 2u);
}

TEST(ProjectionTest, ItemDatesAndCompletionsPerMonth) {
  ProjectionInputs in = base_inputs();
  in.accounts[1] = acct("checking", 0);
  IncomeStream s = stream(1, 100, "monthly", 1);
  s.start_month = m(2025, 2, 15);  // counts from March
  s.end_month = m(2025, 4);
  Bill b = bill(1, 10, 1);
  b.start_month = m(2025, 2);
  b.end_month = m(2025, 3, 15);  // March is not included
  b.frequency = "bimonthly";
  in.income_streams = {s};
  in.bills = {b};
  in.completions.insert({"income", 1, m(2025, 4)});
  ProjectionResult r = run_projection(in, m(2025, 1), m(2025, 5), std::nullopt);
  std::vector<double> income, bills;
  for (const auto& [month, mp] : r.months) {
    income.push_back(mp.total_income);
    bills.push_back(mp.total_expenses);
  }
  EXPECT_EQ(income, (std::vector<double>{0, 0, 100, 0, 0}));
  EXPECT_EQ(bills, (std::vector<double>{0, 10, 0, 0, 0}));
}

TEST(ProjectionTest, TotalsAreRoundedButBalancesAreNot) {
  ProjectionInputs in = base_inputs();
  in.accounts[1] = acct("checking", 0);
  in.one_time_income.push_back({1, std::nullopt, 0.004, m(2025, 1), std::nullopt});
  in.one_time_income.push_back({2, std::nullopt, 0.002, m(2025, 1), std::nullopt});
  MonthProjection mp = one_month(in);
  EXPECT_DOUBLE_EQ(mp.account_balances.at(1), 0.006);
  EXPECT_DOUBLE_EQ(mp.total_income, 0.01);
  EXPECT_DOUBLE_EQ(mp.net_worth, 0.01);
}

TEST(ProjectionTest, EndsAtTheLastRepresentableMonth) {
  // The month after December of the calendar's last year does not exist; the
  // projection must stop there rather than wrap around.
  ProjectionInputs in = base_inputs();
  ProjectionResult r = run_projection(in, m(32767, 11), m(32767, 12), std::nullopt);
  EXPECT_EQ(r.months.size(), 2u);
}

// Listing only some bills keeps each month's amounts of those bills, and
// changes nothing else: the months are worked out with every bill.
TEST(ProjectionTest, ListedBillsKeepTheirAmountsAndChangeNothingElse) {
  const ProjectionInputs in = bench::build_model(1, 36);
  const Month end = bench::month_at(35);
  const ProjectionResult whole = run_projection(in, bench::kStart, end, std::nullopt);
  // Two bills that charge most months, one that is not in the model, and
  // the last bill's id.
  std::vector<Id> sorted{in.bills.front().id, in.bills[7].id, in.bills.back().id + 1000, in.bills.back().id};
  std::sort(sorted.begin(), sorted.end());
  for (const std::vector<Id>& listed : {sorted, std::vector<Id>{}}) {
    const ProjectionResult part = run_projection(in, bench::kStart, end, std::nullopt, ListedBills{listed});
    ASSERT_EQ(part.months.size(), whole.months.size());
    std::size_t kept = 0;
    for (const auto& [month, m] : whole.months) {
      const MonthProjection& p = part.months.at(month);
      IdAmounts expected;
      for (const auto& [id, amount] : m.bills_applied)
        if (std::binary_search(listed.begin(), listed.end(), id)) expected.insert_or_assign(id, amount);
      EXPECT_EQ(p.bills_applied, expected) << month_key(month);
      kept += p.bills_applied.size();
      EXPECT_EQ(p.account_balances, m.account_balances) << month_key(month);
      EXPECT_EQ(p.income_applied, m.income_applied) << month_key(month);
      EXPECT_EQ(p.interest_charged, m.interest_charged) << month_key(month);
      EXPECT_EQ(p.total_expenses, m.total_expenses) << month_key(month);
      EXPECT_EQ(p.net_worth, m.net_worth) << month_key(month);
    }
    if (!listed.empty()) {
      EXPECT_GT(kept, whole.months.size()) << "the listed bills charge most months";
    }
  }
  const ProjectionResult all = run_projection(in, bench::kStart, end, std::nullopt, ListedBills{});
  for (const auto& [month, m] : whole.months) EXPECT_EQ(all.months.at(month).bills_applied, m.bills_applied);
}

TEST(ProjectionTest, IdAmountsReadLikeAMap) {
  // Built from a list: ids sorted, the first of a repeated id kept.
  IdAmounts a{{5, 1.0}, {-2, 2.0}, {5, 9.0}, {3, 3.0}};
  std::map<Id, double> want{{5, 1.0}, {-2, 2.0}, {5, 9.0}, {3, 3.0}};
  EXPECT_EQ(a, want);

  // Every way in, out of id order, against a map given the same steps.
  a.insert_or_assign(4, 4.0);   // between two ids
  want.insert_or_assign(4, 4.0);
  a.insert_or_assign(-2, 7.0);  // an id already there
  want.insert_or_assign(-2, 7.0);
  a.insert_or_assign(9, 8.0);   // after the last
  want.insert_or_assign(9, 8.0);
  a[0] += 6.0;
  want[0] += 6.0;
  a[3] += 1.0;
  want[3] += 1.0;
  EXPECT_EQ(a.erase(4), 1u);
  EXPECT_EQ(a.erase(4), 0u);
  want.erase(4);
  EXPECT_EQ(a, want);
  EXPECT_EQ(std::vector<IdAmounts::value_type>(a.begin(), a.end()),
            (std::vector<IdAmounts::value_type>(want.begin(), want.end())));

  EXPECT_DOUBLE_EQ(a.at(3), 4.0);
  EXPECT_TRUE(a.contains(-2));
  EXPECT_FALSE(a.contains(4));
  EXPECT_EQ(a.find(1), a.end());
  EXPECT_THROW(std::as_const(a).at(1), std::out_of_range);
  EXPECT_FALSE(a == (std::map<Id, double>{{-2, 7.0}}));
}

TEST(ProjectionTest, AppliedAmountsAreByIdWhateverTheBillOrder) {
  // Bills listed in descending id order; the middle one pays into a card that
  // owes nothing, so it is applied and then taken back out.
  ProjectionInputs in = base_inputs();
  in.accounts[1] = acct("checking", 1000);
  in.accounts[2] = acct("credit_card", 0, 0.2);
  in.bills = {bill(30, 30, 1), bill(20, 20, 1, 2), bill(10, 10, 1)};
  MonthProjection mp = one_month(in);
  EXPECT_EQ(mp.bills_applied, (std::map<Id, double>{{10, 10}, {30, 30}}));
  EXPECT_DOUBLE_EQ(mp.account_balances.at(1), 960);
}

}  // namespace projection_cases
