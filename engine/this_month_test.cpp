/*
 * Tests build_this_month, which turns ThisMonthInputs, a target month, the current month and an
 * optional MonthProjection into a ThisMonthView of bills, income streams and one-time items. It
 * also tests month_one_time_income, which steps through one-time income. Each test starts from
 * base_inputs, adds bills, streams, amount changes, completions, tick figures or spending entries,
 * and checks the rows the view returns. Months before the current one are judged from stored
 * balances and ignore any projection. From the current month on, the projection's bills_applied
 * and account_balances decide what a row shows. Completions are looked up by event type, item id
 * and month together, so the same id under another type never ticks a row.
 */
#include "engine/this_month.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tillora;
using namespace std::chrono;
using ::testing::ElementsAre;

// Its own namespace: the folder's test files are compiled together.
namespace this_month_cases {

namespace {

// The day defaults to 1. Tests pass day 15 to show that an item dated mid-month is not treated as
// due from that month's first day.
Month m(int y, unsigned mo, unsigned d = 1) { return Month{year{y}, month{mo}, day{d}}; }

// kCurrent is the third argument of every build_this_month call, so kPast and kFuture fall before
// and after it.
const Month kPast = m(2025, 3);
const Month kCurrent = m(2025, 6);
const Month kFuture = m(2025, 8);

// Pay-to accounts of every kind the display amount cares about.
enum : Id {
  // Every bill is paid from this account and every stream deposits into it, so it never appears as
  // a pay-to account.
  kChecking = 1,
  kFixedCard = 2,    // owes 300, 12 %, no payment mode
  kMinimumCard = 3,  // owes 1000, 24 %
  kFullCard = 4,     // owes 612.5
  kInterestLine = 5, // owes 500, 12 %, interest only
  kSavings = 6,      // holds 300, 6 %
  kFixedLine = 7,    // owes 80, no rate, no payment mode
};

// Both name and type are set to the type text. Rate and payment mode stay empty unless the caller
// sets them.
Account account(const char* type, double balance, std::optional<double> rate = std::nullopt) {
  Account a;
  a.name = type;
  a.type = type;
  a.current_balance = balance;
  a.interest_rate = rate;
  return a;
}

// Baseline scenario 1 matches the scenario that stream() gives by default, so streams show unless
// a switch moves away from 1.
ThisMonthInputs base_inputs() {
  ThisMonthInputs in;
  in.baseline_scenario_id = 1;
  in.accounts[kChecking] = account(account_type::checking, 1000);
  in.accounts[kFixedCard] = account(account_type::credit_card, 300, 0.12);
  in.accounts[kFixedCard].cc_payment_type = cc_payment_type::fixed;
  in.accounts[kMinimumCard] = account(account_type::credit_card, 1000, 0.24);
  in.accounts[kMinimumCard].cc_payment_type = cc_payment_type::minimum;
  in.accounts[kFullCard] = account(account_type::credit_card, 612.5);
  in.accounts[kFullCard].cc_payment_type = cc_payment_type::full;
  in.accounts[kInterestLine] = account(account_type::line_of_credit, 500, 0.12);
  in.accounts[kInterestLine].loc_payment_type = loc_payment_type::interest_only;
  in.accounts[kSavings] = account(account_type::savings, 300, 0.06);
  in.accounts[kFixedLine] = account(account_type::line_of_credit, 80);
  return in;
}

// A monthly bill starting in January 2024 with no end is due in every tested month. Tests change
// start, end or frequency to make it not due.
Bill bill(Id id, double amount, std::optional<Id> pay_to = std::nullopt) {
  Bill b;
  b.id = id;
  b.label = "Bill " + std::to_string(id);
  b.default_amount = amount;
  b.frequency = frequency::monthly;
  b.start_month = m(2024, 1);
  b.pay_from_account_id = kChecking;
  b.pay_to_account_id = pay_to;
  return b;
}

// The completion key is type, item id and month. The row id stored here is what a ticked view row
// reports as completion_id.
void complete(ThisMonthInputs& in, const char* type, Id id, Month month, Id row) {
  in.completion_ids[EventCompletion{type, id, month}] = row;
}

TEST(ThisMonthBillsTest, DisplayAmountForEveryPaymentCase) {
  struct Case {
    const char* name;
    Month month;
    std::optional<Id> pay_to;
    double amount;
    bool completed;
    std::optional<double> applied;         // the projection's bills_applied entry
    std::optional<double> pay_to_balance;  // the projection's month-end balance of the pay-to account
    std::optional<double> want;            // none: the bill is left out
  };
  // Worked numbers for the past cases below: the interest-only line shows 500 × 0.12 / 12 = 5. The
  // fixed card's cap of 303 is its 300 owed plus the same month's interest of 300 × 0.12 / 12 = 3.
  // The line without a rate is capped at its 80 owed. Savings is never capped, so its 500 stays.
  const Case cases[] = {
      // Past months work from stored balances.
      {"past, no pay-to", kPast, std::nullopt, 500, false, {}, {}, 500},
      {"past, pay-to id 0 counts as none", kPast, 0, 500, false, {}, {}, 500},
      {"past, pay-to names no active account", kPast, 99, 500, false, {}, {}, 500},
      {"past, minimum card", kPast, kMinimumCard, 500, false, {}, {}, 45},
      {"past, full card", kPast, kFullCard, 500, false, {}, {}, 612.5},
      {"past, interest-only line", kPast, kInterestLine, 500, false, {}, {}, 5},
      {"past, fixed card capped at owed plus interest", kPast, kFixedCard, 500, false, {}, {}, 303},
      {"past, fixed card below the cap", kPast, kFixedCard, 200, false, {}, {}, 200},
      {"past, fixed line without rate capped at owed", kPast, kFixedLine, 500, false, {}, {}, 80},
      {"past, savings is never capped by its balance", kPast, kSavings, 500, false, {}, {}, 500},
      {"past, completed into savings", kPast, kSavings, 500, true, {}, {}, 500},
      {"past, completed without pay-to", kPast, std::nullopt, 500, true, {}, {}, 500},
      {"future, completed into savings, whatever was applied", kFuture, kSavings, 500, true, 999, 10, 500},
      // A past month ignores a projection even when one is handed in.
      {"past, projection ignored", kPast, std::nullopt, 500, false, 999, {}, 500},
      // From the current month on, the projection decides.
      {"current, applied amount", kCurrent, std::nullopt, 500, false, 123.45, {}, 123.45},
      {"current, nothing applied", kCurrent, std::nullopt, 500, false, {}, {}, 0},
      {"current, nothing applied into a mode still owing", kCurrent, kMinimumCard, 500, false, {}, -10, 0},
      // A card or a credit line that closes the month without debt takes
      // nothing from a bill due 0: it is left out, whatever the account's
      // payment mode, a card paid in full apart.
      {"current, minimum card without debt takes nothing", kCurrent, kMinimumCard, 500, false, {}, 0, std::nullopt},
      {"future, minimum card without debt takes nothing", kFuture, kMinimumCard, 500, false, {}, 0, std::nullopt},
      {"future, interest-only line without debt", kFuture, kInterestLine, 500, false, {}, 0, std::nullopt},
      {"future, line without a mode and without debt", kFuture, kFixedLine, 500, false, {}, 0, std::nullopt},
      {"future, full card without debt stays", kFuture, kFullCard, 500, false, {}, 0, 0},
      {"future, savings with nothing applied stays", kFuture, kSavings, 500, false, {}, 0, 0},
      {"future, the payment that clears a minimum card stays", kFuture, kMinimumCard, 500, false, 45, 0, 45},
      {"future, the payment that clears a line stays", kFuture, kInterestLine, 500, false, 5, 0, 5},
      {"future, ticked minimum payment without a kept figure stays", kFuture, kMinimumCard, 0, true, {}, 0, 0},
      {"future, card without debt takes nothing", kFuture, kFixedCard, 500, false, {}, 0, std::nullopt},
      {"future, card in credit takes nothing", kFuture, kFixedCard, 500, false, {}, 25, std::nullopt},
      {"future, card still in debt", kFuture, kFixedCard, 500, false, 150, -40, 150},
      {"future, card without projected balance", kFuture, kFixedCard, 500, false, {}, {}, 0},
  };
  // Each case gets fresh inputs, so one case's bill, completion or projection entries never leak
  // into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThisMonthInputs in = base_inputs();
    in.bills.push_back(bill(10, c.amount, c.pay_to));
    // A ticked case always uses completion row 77, which the checks below expect back as
    // completion_id.
    if (c.completed) complete(in, event_type::bill, 10, c.month, 77);
    MonthProjection proj;
    proj.month = c.month;
    // The projection holds only what the case sets. An absent bills_applied entry is what makes
    // "nothing applied" show as 0 from the current month on.
    if (c.applied) proj.bills_applied[10] = *c.applied;
    // The balance is stored under the pay-to account. A zero or positive balance on a card or line
    // is what drops the bill in the "takes nothing" cases.
    if (c.pay_to_balance) proj.account_balances[*c.pay_to] = *c.pay_to_balance;

    ThisMonthView v = build_this_month(in, c.month, kCurrent, &proj);
    // An empty want means the bill must be left out of the view entirely, not listed with 0.
    if (!c.want) {
      EXPECT_TRUE(v.bills.empty());
      continue;
    }
    ASSERT_EQ(v.bills.size(), 1u);
    EXPECT_DOUBLE_EQ(v.bills[0].display_amount, *c.want);
    // Both the completion flag and the default amount must pass through unchanged, whatever amount
    // is displayed.
    EXPECT_EQ(v.bills[0].completed, c.completed);
    EXPECT_EQ(v.bills[0].completion_id, c.completed ? std::optional<Id>(77) : std::nullopt);
    EXPECT_DOUBLE_EQ(v.bills[0].default_amount, c.amount);
  }
}

TEST(ThisMonthBillsTest, NoProjectionForCurrentMonthUsesStoredBalances) {
  ThisMonthInputs in = base_inputs();
  in.bills.push_back(bill(10, 500, kMinimumCard));
  // With a null projection, even the current month falls back to stored balances. The minimum card
  // then shows the same 45 as in the past case.
  ThisMonthView v = build_this_month(in, kCurrent, kCurrent, nullptr);
  ASSERT_EQ(v.bills.size(), 1u);
  EXPECT_DOUBLE_EQ(v.bills[0].display_amount, 45);
}

TEST(ThisMonthBillsTest, AmountFixedByChangeIsPaidInsteadOfTheMode) {
  ThisMonthInputs in = base_inputs();
  in.bills.push_back(bill(10, 500, kMinimumCard));
  // A set change from January 2025 fixes the amount at 80. In March that replaces the 45 the
  // minimum mode would give. default_amount still reports the bill's own 500.
  in.bill_changes[10] = {AmountChange{m(2025, 1), AmountChangeKind::set, 80.0, false}};
  ThisMonthView v = build_this_month(in, kPast, kCurrent, nullptr);
  ASSERT_EQ(v.bills.size(), 1u);
  EXPECT_DOUBLE_EQ(v.bills[0].display_amount, 80);
  EXPECT_DOUBLE_EQ(v.bills[0].default_amount, 500);
}

// A ticked payment into a card or a credit line shows the figure its tick
// kept, whatever the month's amount, the account's mode, the balances or the
// projection say now; a tick that kept none (an earlier version's) says it
// has no figure, and is listed even where an open payment would not be.
TEST(ThisMonthBillsTest, TickedPaymentIntoDebtShowsWhatItsTickKept) {
  struct Case {
    const char* name;
    Month month;
    Id pay_to;
    double amount;
    std::optional<AmountChange> change;
    std::optional<double> figure;  // what the tick kept
    double balance;                // the projection's month-end balance of the pay-to account
    double want;
    bool kept;
  };
  // A set change dated in the ticked month, with 900 against the tick's 61. It shows that a kept
  // figure wins over any amount change.
  const AmountChange later_plan{kPast, AmountChangeKind::set, 900.0, true};
  const Case cases[] = {
      {"past, minimum card", kPast, kMinimumCard, 500, std::nullopt, 61, -900, 61, true},
      {"past, a plan's amount written after the tick", kPast, kMinimumCard, 500, later_plan, 61, -900, 61, true},
      {"past, fixed card over what it owes now", kPast, kFixedCard, 500, std::nullopt, 500, -900, 500, true},
      {"current, full card", kCurrent, kFullCard, 0, AmountChange{kCurrent, AmountChangeKind::set, 450.0, true}, 300, -900, 300, true},
      {"future, interest-only line", kFuture, kInterestLine, 0, std::nullopt, 30.25, -900, 30.25, true},
      {"future, fixed line, paid off since", kFuture, kFixedLine, 300, std::nullopt, 300, 0, 300, true},
      {"future, fixed card, capped at the debt now", kFuture, kFixedCard, 600, std::nullopt, 600, -100, 600, true},
      {"past, minimum card, nothing kept", kPast, kMinimumCard, 500, later_plan, std::nullopt, -900, 0, false},
      {"past, fixed card, nothing kept", kPast, kFixedCard, 500, std::nullopt, std::nullopt, -900, 0, false},
      {"future, fixed card without debt, nothing kept", kFuture, kFixedCard, 0, std::nullopt, std::nullopt, 0, 0, false},
      // What a tick kept counts, whatever the account is now.
      {"past, into savings", kPast, kSavings, 500, std::nullopt, 480, 10, 480, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThisMonthInputs in = base_inputs();
    in.bills.push_back(bill(10, c.amount, c.pay_to));
    if (c.change) in.bill_changes[10] = {*c.change};
    complete(in, event_type::bill, 10, c.month, 77);
    // Tick figures are keyed by bill id and month. A case without a figure leaves the key absent,
    // which is what amount_kept false reports.
    if (c.figure) in.tick_figures[{10, c.month}] = *c.figure;
    // Another month's figure is not this one's.
    in.tick_figures[{10, m(2024, 2)}] = 1234;
    MonthProjection proj;
    proj.month = c.month;
    // These balances and the applied 999 would give other amounts if they were used. A ticked
    // payment with a kept figure ignores them, and one without a figure shows 0.
    proj.account_balances[c.pay_to] = c.balance;
    proj.bills_applied[10] = 999;

    ThisMonthView v = build_this_month(in, c.month, kCurrent, &proj);
    ASSERT_EQ(v.bills.size(), 1u);
    EXPECT_DOUBLE_EQ(v.bills[0].display_amount, c.want);
    // amount_kept is false only for a ticked row whose tick kept no figure.
    EXPECT_EQ(v.bills[0].amount_kept, c.kept);
    EXPECT_TRUE(v.bills[0].completed);
  }
}

// An open row never shows a figure kept for it: the tick is what makes it
// the row's.
TEST(ThisMonthBillsTest, AFigureWithoutItsTickIsNotShown) {
  ThisMonthInputs in = base_inputs();
  in.bills.push_back(bill(10, 500, kMinimumCard));
  // The figure 61 exists but the bill is not ticked. The open row shows the minimum mode's 45, and
  // amount_kept stays true because an open row has nothing missing.
  in.tick_figures[{10, kPast}] = 61;
  ThisMonthView v = build_this_month(in, kPast, kCurrent, nullptr);
  ASSERT_EQ(v.bills.size(), 1u);
  EXPECT_DOUBLE_EQ(v.bills[0].display_amount, 45);
  EXPECT_TRUE(v.bills[0].amount_kept);
}

TEST(ThisMonthBillsTest, OnlyBillsDueInTheMonthAreListedInInputOrder) {
  ThisMonthInputs in = base_inputs();
  Bill later = bill(1, 10);
  // Starts in April, so it is not due in March.
  later.start_month = m(2025, 4);
  Bill ended = bill(2, 10);
  ended.end_month = m(2025, 2);
  Bill mid_month_start = bill(3, 10);
  // Starts on 15 March. The target month is 1 March, so this bill is not listed for March.
  mid_month_start.start_month = m(2025, 3, 15);
  Bill quarterly_off = bill(4, 10);
  quarterly_off.frequency = frequency::quarterly;
  // Quarterly from January falls in January and April, so it skips March.
  quarterly_off.start_month = m(2025, 1);
  Bill stopped = bill(5, 10);
  // An ends change dated March stops the bill from March itself.
  in.bill_changes[5] = {AmountChange{m(2025, 3), AmountChangeKind::ends, 0.0, true}};
  Bill quarterly_on = bill(6, 10);
  quarterly_on.frequency = frequency::quarterly;
  // Quarterly from December falls in December and March, so it is due.
  quarterly_on.start_month = m(2024, 12);
  Bill ends_this_month = bill(7, 10);
  // An end month equal to the target month still lists the bill.
  ends_this_month.end_month = kPast;
  Bill seasonal = bill(8, 50);
  seasonal.is_seasonal = true;
  // The override is indexed by bill id, then month number. Month 3 gives the seasonal bill 80 in
  // March while default_amount keeps 50.
  in.monthly_overrides[8][3] = 80;
  in.bills = {later, ended, mid_month_start, quarterly_off, stopped, quarterly_on, ends_this_month, seasonal};

  ThisMonthView v = build_this_month(in, kPast, kCurrent, nullptr);
  std::vector<Id> ids;
  for (const auto& b : v.bills) ids.push_back(b.id);
  // The view follows the order of in.bills, keeping only ids 6, 7 and 8.
  EXPECT_THAT(ids, ElementsAre(6, 7, 8));
  EXPECT_DOUBLE_EQ(v.bills[2].display_amount, 80);
  EXPECT_DOUBLE_EQ(v.bills[2].default_amount, 50);
}

TEST(ThisMonthBillsTest, CopiesTheBillsFieldsAndLock) {
  ThisMonthInputs in = base_inputs();
  Bill b = bill(10, 42.5, kSavings);
  b.category = "Home";
  b.end_month = m(2026, 1);
  b.is_seasonal = true;
  b.is_auto_generated = true;
  b.escalation_rate = 0.0;
  // A plain string equal to the vocabulary text is copied through as is.
  b.frequency = "annual";
  b.start_month = m(2024, 3);
  b.is_locked = true;
  // Bill 11 keeps every default, so its is_locked shows the flag's unset value.
  in.bills = {b, bill(11, 1)};

  ThisMonthView v = build_this_month(in, kPast, kCurrent, nullptr);
  ASSERT_EQ(v.bills.size(), 2u);
  const ThisMonthBill& out = v.bills[0];
  EXPECT_EQ(out.label, "Bill 10");
  EXPECT_EQ(out.category, "Home");
  EXPECT_EQ(out.frequency, "annual");
  EXPECT_EQ(out.start_month, m(2024, 3));
  EXPECT_EQ(out.end_month, m(2026, 1));
  EXPECT_EQ(out.pay_from_account_id, kChecking);
  EXPECT_EQ(out.pay_to_account_id, kSavings);
  EXPECT_TRUE(out.is_seasonal);
  EXPECT_TRUE(out.is_auto_generated);
  EXPECT_FALSE(out.is_envelope);
  EXPECT_TRUE(out.is_locked);
  EXPECT_EQ(out.escalation_rate, 0.0);
  EXPECT_FALSE(out.envelope.has_value());
  EXPECT_FALSE(v.bills[1].is_locked);
}

TEST(ThisMonthBillsTest, EnvelopeRemainingBudget) {
  struct Case {
    const char* name;
    Month month;
    bool completed;
    std::optional<double> applied;
    std::vector<double> spent;
    std::optional<Id> pay_to;
    double want_spent, want_remaining, want_budget;
  };
  // Worked numbers: past month 50.125 spent rounds to 50.13, and 300 − 50.13 = 249.87, with the
  // projection's 999 ignored. For the current month the applied 240 is already net of the 60
  // spent. In the future month the applied full 300 has the 100 spent taken off, leaving 200.
  const Case cases[] = {
      // The projection's first month applies the budget less that month's spending.
      {"current month", kCurrent, false, 240, {40.25, 19.75}, {}, 60, 240, 300},
      {"current month, ticked", kCurrent, true, {}, {40.25, 19.75}, {}, 60, 240, 300},
      {"current month, overspent", kCurrent, false, {}, {250, 100}, {}, 350, 0, 300},
      {"current month, no entries", kCurrent, false, 300, {}, {}, 0, 300, 300},
      // Later months apply the full amount, so spending must still count.
      {"future month", kFuture, false, 300, {100}, {}, 100, 200, 300},
      {"past month", kPast, false, 999, {50.125}, {}, 50.13, 249.87, 300},
      // Spending past the whole budget leaves nothing, never less than nothing.
      {"future month, overspent", kFuture, false, 300, {250, 100}, {}, 350, 0, 300},
      {"past month, overspent", kPast, true, {}, {300.01}, {}, 300.01, 0, 300},
      // Completion into a payment mode does not zero an envelope.
      {"ticked into a mode", kPast, true, {}, {20}, kMinimumCard, 20, 280, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThisMonthInputs in = base_inputs();
    Bill b = bill(10, 300, c.pay_to);
    b.is_envelope = true;
    in.bills.push_back(b);
    // Entry ids start at 1 for each case, in the order given, and their amounts sum to want_spent
    // before rounding.
    Id entry_id = 1;
    for (double s : c.spent) in.spending_entries[{10, c.month}].push_back(SpendingEntry{entry_id++, s, "x"});
    // Spending of another month or bill never counts.
    in.spending_entries[{10, next_month(c.month)}].push_back(SpendingEntry{50, 1000, std::nullopt});
    in.spending_entries[{11, c.month}].push_back(SpendingEntry{51, 1000, std::nullopt});
    // Completion row 5 is used here. Being ticked does not change the envelope's remaining amount.
    if (c.completed) complete(in, event_type::bill, 10, c.month, 5);
    MonthProjection proj;
    // proj.month is left unset here, and only bills_applied is filled when the case gives an
    // applied amount.
    if (c.applied) proj.bills_applied[10] = *c.applied;

    ThisMonthView v = build_this_month(in, c.month, kCurrent, &proj);
    ASSERT_EQ(v.bills.size(), 1u);
    const ThisMonthBill& out = v.bills[0];
    ASSERT_TRUE(out.envelope.has_value());
    EXPECT_EQ(out.envelope->spending_entries.size(), c.spent.size());
    EXPECT_DOUBLE_EQ(out.envelope->spent_amount, c.want_spent);
    EXPECT_DOUBLE_EQ(out.envelope->remaining_amount, c.want_remaining);
    // For an envelope the row's display amount is the remaining budget, never the bill's amount.
    EXPECT_DOUBLE_EQ(out.display_amount, c.want_remaining);
    EXPECT_DOUBLE_EQ(out.envelope->budget_amount, c.want_budget);
  }
}

// A scheduled change makes the month's budget 800 while the bill's usual
// amount is 600: spending is measured against the 800, overspent or not.
TEST(ThisMonthBillsTest, EnvelopeBudgetIsTheMonthsOwnAmount) {
  struct Case {
    double spent;
    std::optional<double> applied;  // the projection's amount, net of spending
    double want_remaining;
  };
  // Each applied figure is 800 less what was spent: 800 − 45.5 = 754.5 and 800 − 790 = 10. At 900
  // spent with nothing applied, the remainder is floored at 0.
  for (const Case& c : {Case{45.5, 754.5, 754.5}, Case{790, 10, 10}, Case{900, std::nullopt, 0}}) {
    SCOPED_TRACE(c.spent);
    ThisMonthInputs in = base_inputs();
    Bill b = bill(10, 600);
    b.is_envelope = true;
    in.bills.push_back(b);
    // A set change dated in the current month makes 800 the month's budget, while default_amount
    // keeps the bill's 600.
    in.bill_changes[10] = {AmountChange{kCurrent, AmountChangeKind::set, 800.0, false}};
    in.spending_entries[{10, kCurrent}].push_back(SpendingEntry{1, c.spent, std::nullopt});
    MonthProjection proj;
    if (c.applied) proj.bills_applied[10] = *c.applied;
    ThisMonthView v = build_this_month(in, kCurrent, kCurrent, &proj);
    ASSERT_EQ(v.bills.size(), 1u);
    EXPECT_DOUBLE_EQ(v.bills[0].envelope->budget_amount, 800);
    EXPECT_DOUBLE_EQ(v.bills[0].envelope->remaining_amount, c.want_remaining);
    EXPECT_DOUBLE_EQ(v.bills[0].default_amount, 600);
  }
}

TEST(ThisMonthBillsTest, EnvelopeListsItsEntriesInStoredOrder) {
  ThisMonthInputs in = base_inputs();
  Bill b = bill(10, 300);
  b.is_envelope = true;
  in.bills.push_back(b);
  // Ids 3 and 8 are not consecutive, and one label is empty. Entries must come back in stored
  // order with labels copied as given.
  in.spending_entries[{10, kPast}] = {SpendingEntry{3, 40.25, "groceries"}, SpendingEntry{8, 19.75, std::nullopt}};
  ThisMonthView v = build_this_month(in, kPast, kCurrent, nullptr);
  ASSERT_EQ(v.bills.size(), 1u);
  const auto& entries = v.bills[0].envelope->spending_entries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, 3);
  EXPECT_EQ(entries[0].label, "groceries");
  EXPECT_EQ(entries[1].id, 8);
  EXPECT_EQ(entries[1].label, std::nullopt);
}

// The scenario defaults to 1, the baseline set in base_inputs. The switch test passes other
// scenarios to hide streams.
IncomeStream stream(Id id, const char* freq, double amount, Id scenario = 1) {
  IncomeStream s;
  s.id = id;
  s.scenario_id = scenario;
  s.label = "Salary";
  s.amount = amount;
  s.frequency = freq;
  s.start_month = m(2024, 1);
  s.deposit_account_id = kChecking;
  return s;
}

TEST(ThisMonthIncomeTest, WeeklyAndBiweeklyStreamsSplitIntoPaychecks) {
  ThisMonthInputs in = base_inputs();
  in.income_streams = {stream(7, frequency::weekly, 500), stream(8, frequency::biweekly, 450.125)};
  in.income_streams[1].label.reset();
  const Month may = m(2025, 5);  // five Fridays
  // Paycheck id 72 is stream 7's second paycheck, so only paycheck 2 is ticked, with completion
  // row 900.
  complete(in, event_type::paycheck, 72, may, 900);
  complete(in, event_type::income, 7, may, 901);  // the stream's own key plays no part

  ThisMonthView v = build_this_month(in, may, kCurrent, nullptr);
  // Five weekly paychecks plus two biweekly ones make seven rows, weekly first, following the
  // order of the streams.
  ASSERT_EQ(v.income_streams.size(), 7u);
  for (int n = 1; n <= 5; ++n) {
    const ThisMonthIncome& e = v.income_streams[n - 1];
    SCOPED_TRACE(n);
    // A paycheck id is the stream id times 10 plus the paycheck number, e.g. 71 to 75 for stream
    // 7.
    EXPECT_EQ(e.id, 70 + n);
    EXPECT_EQ(e.label, "Salary \u2014 Paycheck " + std::to_string(n));
    EXPECT_DOUBLE_EQ(e.amount, 500);
    // monthly_amount is the paycheck amount times the paychecks in the month: 500 × 5 = 2500.
    EXPECT_EQ(e.monthly_amount, 2500.0);
    EXPECT_EQ(e.original_stream_id, 7);
    EXPECT_EQ(e.frequency, "weekly");
    EXPECT_EQ(e.deposit_account_id, kChecking);
    EXPECT_EQ(e.completed, n == 2);
    EXPECT_EQ(e.completion_id, n == 2 ? std::optional<Id>(900) : std::nullopt);
  }
  const ThisMonthIncome& first = v.income_streams[5];
  EXPECT_EQ(first.id, 81);
  EXPECT_EQ(first.label, " \u2014 Paycheck 1");
  EXPECT_DOUBLE_EQ(first.amount, 450.125);
  // Two biweekly paychecks of 450.125 give 900.25.
  EXPECT_EQ(first.monthly_amount, 900.25);
  EXPECT_EQ(v.income_streams[6].id, 82);

  // A four-Friday month gives four weekly paychecks; biweekly stays at two.
  v = build_this_month(in, kCurrent, kCurrent, nullptr);
  // Four weekly paychecks plus two biweekly ones make six rows. Row 3 is still weekly, with 4 ×
  // 500 = 2000.
  EXPECT_EQ(v.income_streams.size(), 6u);
  EXPECT_EQ(v.income_streams[3].monthly_amount, 2000.0);
}

// Paycheck 2 of stream 1 and stream 12 have the same id in the checklist; a
// tick of one never shows on the other.
TEST(ThisMonthIncomeTest, ATickOfOneStreamNeverTicksAnother) {
  ThisMonthInputs in = base_inputs();
  in.income_streams = {stream(1, frequency::biweekly, 450), stream(12, frequency::monthly, 1000)};
  struct Case {
    const char* name;
    const char* type;
    std::vector<bool> completed;  // paycheck 1, paycheck 2, stream 12
  } cases[] = {
      {"stream 12 ticked", event_type::income, {false, false, true}},
      {"paycheck 2 of stream 1 ticked", event_type::paycheck, {false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    in.completion_ids.clear();
    // The same id 12 is ticked under the case's event type. Only the row of matching type may show
    // it.
    complete(in, c.type, 12, kCurrent, 5);
    ThisMonthView v = build_this_month(in, kCurrent, kCurrent, nullptr);
    std::vector<Id> ids;
    std::vector<bool> completed;
    for (const auto& e : v.income_streams) {
      ids.push_back(e.id);
      completed.push_back(e.completed);
    }
    // Stream 1's paychecks are 11 and 12, and monthly stream 12 keeps its own id 12, so two rows
    // share an id.
    EXPECT_THAT(ids, ElementsAre(11, 12, 12));
    EXPECT_EQ(completed, c.completed);
  }
}

TEST(ThisMonthIncomeTest, OrdinaryStreamsFollowOccurrenceRangeAndChanges) {
  ThisMonthInputs in = base_inputs();
  IncomeStream monthly = stream(1, frequency::monthly, 3000);
  IncomeStream unlabeled = stream(2, frequency::monthly, 0);
  unlabeled.label.reset();
  IncomeStream quarterly_off = stream(3, frequency::quarterly, 100);
  quarterly_off.start_month = m(2025, 1);
  IncomeStream quarterly_on = stream(4, frequency::quarterly, 100);
  quarterly_on.start_month = m(2024, 12);
  IncomeStream not_started = stream(5, frequency::monthly, 100);
  not_started.start_month = m(2025, 3, 15);
  IncomeStream ended = stream(6, frequency::monthly, 100);
  ended.end_month = m(2025, 2);
  IncomeStream stopped = stream(8, frequency::weekly, 100);
  // An ends change from February removes the weekly stream in March altogether, with no paychecks
  // listed.
  in.income_changes[8] = {AmountChange{m(2025, 2), AmountChangeKind::ends, 0.0, false}};
  IncomeStream raised = stream(9, frequency::monthly, 100);
  in.income_changes[9] = {AmountChange{m(2025, 2), AmountChangeKind::percent, 10.0, false}};
  in.income_streams = {monthly, unlabeled, quarterly_off, quarterly_on, not_started, ended, stopped, raised};
  complete(in, event_type::income, 1, kPast, 44);

  ThisMonthView v = build_this_month(in, kPast, kCurrent, nullptr);
  std::vector<Id> ids;
  for (const auto& e : v.income_streams) ids.push_back(e.id);
  // Kept in input order: 3 is off-quarter, 5 starts on 15 March, 6 ended in February, and 8 has
  // ended.
  EXPECT_THAT(ids, ElementsAre(1, 2, 4, 9));
  EXPECT_TRUE(v.income_streams[0].completed);
  EXPECT_EQ(v.income_streams[0].completion_id, 44);
  EXPECT_EQ(v.income_streams[0].label, "Salary");
  EXPECT_FALSE(v.income_streams[0].original_stream_id.has_value());
  // Streams that are not split into paychecks have neither original_stream_id nor monthly_amount.
  EXPECT_FALSE(v.income_streams[0].monthly_amount.has_value());
  // A stream without a label shows an empty label, and a zero amount is still listed.
  EXPECT_EQ(v.income_streams[1].label, "");
  EXPECT_DOUBLE_EQ(v.income_streams[1].amount, 0);
  EXPECT_DOUBLE_EQ(v.income_streams[3].amount, 110);
}

TEST(ThisMonthIncomeTest, ScenarioSwitchesChooseTheStreams) {
  ThisMonthInputs in = base_inputs();
  in.income_streams = {stream(1, frequency::monthly, 10, 1), stream(2, frequency::monthly, 20, 2),
                       stream(3, frequency::monthly, 30, 3)};
  // The first two fields of a switch are left to the type. Tests only rely on which scenario's
  // stream shows from each dated month.
  in.scenario_switches = {ScenarioSwitch{std::nullopt, 2, m(2025, 3)}, ScenarioSwitch{1, 3, m(2025, 6)},
                          ScenarioSwitch{std::nullopt, 2, m(2025, 6)}};
  struct Case { Month month; Id want; };
  const Case cases[] = {
      {m(2025, 2), 1},  // before the first switch: baseline
      {m(2025, 3), 2},  // a switch dated in the month applies
      {m(2025, 5), 2},
      {m(2025, 6), 2},  // of two switches in one month the later in the list wins
      {m(2026, 1), 2},
  };
  for (const Case& c : cases) {
    ThisMonthView v = build_this_month(in, c.month, kCurrent, nullptr);
    ASSERT_EQ(v.income_streams.size(), 1u) << month_key(c.month);
    EXPECT_EQ(v.income_streams[0].id, c.want) << month_key(c.month);
  }
  // Without the last switch, the June switch to scenario 3 takes effect and stream 3 shows.
  in.scenario_switches.pop_back();
  ThisMonthView v = build_this_month(in, m(2025, 6), kCurrent, nullptr);
  ASSERT_EQ(v.income_streams.size(), 1u);
  EXPECT_EQ(v.income_streams[0].id, 3);
}

TEST(ThisMonthOneTimeTest, ItemsPlannedForExactlyTheMonthWithTheirState) {
  ThisMonthInputs in = base_inputs();
  // Income 2 is dated 15 March and so is not in the month of 1 March. Item 3 has no account and
  // must come back with none.
  in.one_time_income = {OneTimeIncome{1, "Bonus", 1000, kPast, kSavings},
                        OneTimeIncome{2, std::nullopt, 5, m(2025, 3, 15), kSavings},
                        OneTimeIncome{3, std::nullopt, 7, kPast, std::nullopt}};
  // Expense 4 falls in April and is left out.
  in.one_time_expenses = {OneTimeExpense{4, "Car", 250, m(2025, 4), kChecking},
                          OneTimeExpense{5, "Tyres", 300, kPast, kChecking}};
  in.one_time_transfers = {OneTimeTransfer{6, "Save", 200, kPast, kChecking, kSavings},
                           OneTimeTransfer{7, std::nullopt, 1, m(2025, 2), std::nullopt, std::nullopt}};
  // Completion row 31 ticks expense 5 under its own type, so it shows as completed.
  complete(in, event_type::one_time_expense, 5, kPast, 31);
  // The same id ticked as another kind of item does not count.
  complete(in, event_type::one_time_income, 6, kPast, 32);

  ThisMonthView v = build_this_month(in, kPast, kCurrent, nullptr);
  ASSERT_EQ(v.one_time_income.size(), 2u);
  EXPECT_EQ(v.one_time_income[0].id, 1);
  EXPECT_EQ(v.one_time_income[0].label, "Bonus");
  EXPECT_EQ(v.one_time_income[0].account_id, kSavings);
  EXPECT_FALSE(v.one_time_income[0].completed);
  EXPECT_EQ(v.one_time_income[1].id, 3);
  EXPECT_EQ(v.one_time_income[1].account_id, std::nullopt);

  ASSERT_EQ(v.one_time_expenses.size(), 1u);
  EXPECT_EQ(v.one_time_expenses[0].id, 5);
  EXPECT_DOUBLE_EQ(v.one_time_expenses[0].amount, 300);
  EXPECT_EQ(v.one_time_expenses[0].account_id, kChecking);
  EXPECT_TRUE(v.one_time_expenses[0].completed);
  EXPECT_EQ(v.one_time_expenses[0].completion_id, 31);

  ASSERT_EQ(v.one_time_transfers.size(), 1u);
  EXPECT_EQ(v.one_time_transfers[0].id, 6);
  EXPECT_EQ(v.one_time_transfers[0].from_account_id, kChecking);
  EXPECT_EQ(v.one_time_transfers[0].to_account_id, kSavings);
  EXPECT_FALSE(v.one_time_transfers[0].completed);
  EXPECT_EQ(v.one_time_transfers[0].completion_id, std::nullopt);
}

TEST(ThisMonthOneTimeTest, ItemStepResumesFromItsPosition) {
  // Empty inputs apart from the income list, since the step helper reads only one-time income.
  ThisMonthInputs in;
  in.one_time_income = {OneTimeIncome{1, {}, 1, kPast, {}}, OneTimeIncome{2, {}, 2, kCurrent, {}},
                        OneTimeIncome{3, {}, 3, kPast, {}}};
  // pos is the index the search resumes from. Each call advances it past the item it returned.
  std::size_t pos = 0;
  auto first = month_one_time_income(in, kPast, &pos);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id, 1);
  // Item 2 lies in the current month and is skipped, so the second call returns item 3.
  auto second = month_one_time_income(in, kPast, &pos);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, 3);
  EXPECT_FALSE(month_one_time_income(in, kPast, &pos));
  // Once the list is exhausted, further calls keep returning nothing.
  EXPECT_FALSE(month_one_time_income(in, kPast, &pos));
}

TEST(ThisMonthViewTest, EmptyMonthKeepsTheMonthAsGiven) {
  // With no inputs at all, the view is empty in every list and keeps the given month, day 15
  // included.
  ThisMonthView v = build_this_month(ThisMonthInputs{}, m(2025, 3, 15), kCurrent, nullptr);
  EXPECT_EQ(v.month, m(2025, 3, 15));
  EXPECT_TRUE(v.bills.empty());
  EXPECT_TRUE(v.income_streams.empty());
  EXPECT_TRUE(v.one_time_income.empty());
  EXPECT_TRUE(v.one_time_expenses.empty());
  EXPECT_TRUE(v.one_time_transfers.empty());
}

}  // namespace

}  // namespace this_month_cases
