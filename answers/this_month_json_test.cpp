/*
 * Tests this_month_json_text on an empty view, on a full hand-built view checked against its exact
 * expected text, on non-finite amounts, and for byte-for-byte agreement with reference::dump of
 * reference::this_month_value. That last check runs on the realistic model's checklists and on a
 * view of awkward values. The helpers m and bill build the months and a base bill that the cases
 * then vary field by field.
 */
#include "answers/this_month_json.h"

#include "engine/testdata/realistic_model.h"
#include "answers/document_values_test_data.h"
#include "engine/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tillora;
using namespace std::chrono;
using nlohmann::json;

// Its own namespace: the folder's test files are compiled together.
namespace this_month_json_cases {

namespace {

// The day defaults to 1; cases pass other days to show that the written month always ends in -01,
// so 2025-03-15 becomes "2025-03-01".
Month m(int y, unsigned mo, unsigned d = 1) { return Month{year{y}, month{mo}, day{d}}; }

// A plain monthly bill that the cases copy and change; every field not set here keeps its default,
// so no envelope, no category and null account ids.
ThisMonthBill bill(Id id) {
  ThisMonthBill b;
  b.id = id;
  b.label = "Rent";
  b.default_amount = 1200;
  b.display_amount = 1200;
  b.frequency = "monthly";
  b.start_month = m(2024, 1);
  return b;
}

// Even with nothing due, all six keys appear and each list is written as [], not left out.
TEST(ThisMonthJsonTest, EmptyMonthGivesSixKeysWithDayOne) {
  ThisMonthView v;
  v.month = m(2025, 3, 15);
  EXPECT_EQ(this_month_json_text(v),
            R"({"bills":[],"income_streams":[],"month":"2025-03-01","one_time_expenses":[],)"
            R"("one_time_income":[],"one_time_transfers":[]})");
}

TEST(ThisMonthJsonTest, WholeDocument) {
  ThisMonthView v;
  v.month = m(2025, 3);

  // This bill checks rounding and months: display_amount 0.125 is written as 0.13, end_month day
  // 15 as "2026-12-01", and escalation_rate 0.035 unrounded, because it is a rate.
  ThisMonthBill ticked = bill(3);
  ticked.category = "Home";
  ticked.end_month = m(2026, 12, 15);
  ticked.is_seasonal = true;
  ticked.is_locked = true;
  ticked.escalation_rate = 0.035;
  ticked.completed = true;
  ticked.completion_id = 90;
  ticked.pay_from_account_id = 1;
  ticked.pay_to_account_id = 4;
  ticked.display_amount = 0.125;
  // A completed bill whose amount is not kept: amount_kept is false and the display amount 0 is
  // written as 0.0.
  ThisMonthBill unkept = bill(4);
  unkept.completed = true;
  unkept.completion_id = 91;
  unkept.display_amount = 0;
  unkept.amount_kept = false;

  ThisMonthBill empty_envelope = bill(5);
  empty_envelope.is_envelope = true;
  empty_envelope.is_auto_generated = true;
  empty_envelope.display_amount = 300;
  // The envelope's fields are given as entries, spent, remaining and budget, so this one writes
  // spent_amount 0.0, remaining_amount 300.0, budget_amount 300.0 and an empty spending_entries
  // array.
  empty_envelope.envelope = ThisMonthEnvelope{{}, 0.0, 300.0, 300.0};

  ThisMonthBill envelope = bill(6);
  envelope.is_envelope = true;
  envelope.display_amount = 240;
  // Both entries are written with bill_id 6, taken from this bill; the second entry's missing
  // label is written as null.
  envelope.envelope = ThisMonthEnvelope{{SpendingEntry{11, 40.25, "Market"}, SpendingEntry{12, 19.75, std::nullopt}},
                                        60.0, 240.0, 300.0};
  v.bills = {ticked, unkept, empty_envelope, envelope};

  ThisMonthIncome monthly;
  monthly.id = 2;
  monthly.label = "Rent in";
  monthly.amount = 800;
  monthly.frequency = "monthly";
  monthly.start_month = m(2024, 2);
  // The paycheck alone carries monthly_amount and original_stream_id, so the monthly stream's
  // object lacks both keys; its amount 450.125 is written as 450.13.
  ThisMonthIncome paycheck;
  paycheck.id = 71;
  paycheck.label = " \u2014 Paycheck 1";
  paycheck.amount = 450.125;
  paycheck.frequency = "biweekly";
  paycheck.start_month = m(2024, 1);
  paycheck.deposit_account_id = 1;
  paycheck.completed = true;
  paycheck.completion_id = 5;
  paycheck.original_stream_id = 7;
  paycheck.monthly_amount = 900.25;
  v.income_streams = {monthly, paycheck};

  // A ThisMonthOneTime is given as id, label, amount, account id, completed and completion id; the
  // same account id 6 becomes deposit_account_id here, while the expense's null becomes
  // pay_from_account_id.
  v.one_time_income = {ThisMonthOneTime{8, "Bonus", 1000, 6, false, std::nullopt}};
  v.one_time_expenses = {ThisMonthOneTime{9, std::nullopt, 250, std::nullopt, true, 33}};
  // A ThisMonthTransfer is given as id, label, amount, from account, to account, completed and
  // completion id.
  v.one_time_transfers = {ThisMonthTransfer{10, "Save", 200, 1, std::nullopt, false, std::nullopt}};

  // Parsing and dumping with nlohmann sorts the keys and writes 1200.0 for a double and 90 for an
  // integer, so the comparison checks key order and number kinds as well as values.
  const json want = json::parse(R"({
    "bills": [
      {"amount_kept": true, "category": "Home", "completed": true, "completion_id": 90, "default_amount": 1200.0,
       "display_amount": 0.13, "end_month": "2026-12-01", "escalation_rate": 0.035, "frequency": "monthly",
       "id": 3, "is_auto_generated": 0, "is_envelope": 0, "is_locked": 1, "is_seasonal": 1, "label": "Rent",
       "pay_from_account_id": 1, "pay_to_account_id": 4, "start_month": "2024-01-01"},
      {"amount_kept": false, "category": null, "completed": true, "completion_id": 91, "default_amount": 1200.0,
       "display_amount": 0.0, "end_month": null, "escalation_rate": null, "frequency": "monthly",
       "id": 4, "is_auto_generated": 0, "is_envelope": 0, "is_locked": 0, "is_seasonal": 0, "label": "Rent",
       "pay_from_account_id": null, "pay_to_account_id": null, "start_month": "2024-01-01"},
      {"amount_kept": true, "budget_amount": 300.0, "category": null, "completed": false, "completion_id": null, "default_amount": 1200.0,
       "display_amount": 300.0, "end_month": null, "escalation_rate": null, "frequency": "monthly",
       "id": 5, "is_auto_generated": 1, "is_envelope": 1, "is_locked": 0, "is_seasonal": 0, "label": "Rent",
       "pay_from_account_id": null, "pay_to_account_id": null, "remaining_amount": 300.0,
       "spending_entries": [], "spent_amount": 0.0, "start_month": "2024-01-01"},
      {"amount_kept": true, "budget_amount": 300.0, "category": null, "completed": false, "completion_id": null, "default_amount": 1200.0,
       "display_amount": 240.0, "end_month": null, "escalation_rate": null, "frequency": "monthly",
       "id": 6, "is_auto_generated": 0, "is_envelope": 1, "is_locked": 0, "is_seasonal": 0, "label": "Rent",
       "pay_from_account_id": null, "pay_to_account_id": null, "remaining_amount": 240.0,
       "spending_entries": [
         {"amount": 40.25, "bill_id": 6, "id": 11, "label": "Market"},
         {"amount": 19.75, "bill_id": 6, "id": 12, "label": null}],
       "spent_amount": 60.0, "start_month": "2024-01-01"}],
    "income_streams": [
      {"amount": 800.0, "completed": false, "completion_id": null, "deposit_account_id": null,
       "frequency": "monthly", "id": 2, "label": "Rent in", "start_month": "2024-02-01"},
      {"amount": 450.13, "completed": true, "completion_id": 5, "deposit_account_id": 1,
       "frequency": "biweekly", "id": 71, "label": " \u2014 Paycheck 1", "monthly_amount": 900.25,
       "original_stream_id": 7, "start_month": "2024-01-01"}],
    "month": "2025-03-01",
    "one_time_expenses": [
      {"amount": 250.0, "completed": true, "completion_id": 33, "id": 9, "label": null,
       "pay_from_account_id": null}],
    "one_time_income": [
      {"amount": 1000.0, "completed": false, "completion_id": null, "deposit_account_id": 6, "id": 8,
       "label": "Bonus"}],
    "one_time_transfers": [
      {"amount": 200.0, "completed": false, "completion_id": null, "from_account_id": 1, "id": 10,
       "label": "Save", "to_account_id": null}]
  })");
  // Compared as text, so a boolean written as 1 or an integer written as 1.0 fails.
  EXPECT_EQ(this_month_json_text(v), want.dump());
}

TEST(ThisMonthJsonTest, NonFiniteValuesBecomeNull) {
  const double inf = std::numeric_limits<double>::infinity();
  ThisMonthView v;
  v.month = m(2025, 3);
  ThisMonthBill b = bill(1);
  // NaN and infinity become null. -0.125 is expected as -0.13, and an infinite escalation_rate is
  // null even though rates are written unrounded.
  b.display_amount = std::nan("");
  b.default_amount = -0.125;
  b.escalation_rate = inf;
  // Every envelope value is non-finite here: entry amount inf, spent inf, remaining -inf and
  // budget inf, all expected as null.
  b.envelope = ThisMonthEnvelope{{SpendingEntry{1, inf, std::nullopt}}, inf, -inf, inf};
  v.bills = {b};
  ThisMonthIncome i;
  i.amount = inf;
  i.monthly_amount = std::nan("");
  v.income_streams = {i};

  const json doc = json::parse(this_month_json_text(v));
  const json& out = doc["bills"][0];
  EXPECT_TRUE(out["display_amount"].is_null());
  EXPECT_EQ(out["default_amount"], -0.13);
  EXPECT_TRUE(out["escalation_rate"].is_null());
  EXPECT_TRUE(out["spent_amount"].is_null());
  EXPECT_TRUE(out["remaining_amount"].is_null());
  EXPECT_TRUE(out["budget_amount"].is_null());
  EXPECT_TRUE(out["spending_entries"][0]["amount"].is_null());
  EXPECT_TRUE(doc["income_streams"][0]["amount"].is_null());
  EXPECT_TRUE(doc["income_streams"][0]["monthly_amount"].is_null());
  // A present monthly_amount that is NaN keeps its key with null, unlike an absent one, which
  // drops the key.
  EXPECT_TRUE(doc["income_streams"][0].contains("monthly_amount"));
}

// The text is the value model's text of the same document, byte for byte: the
// realistic model's checklists of the current month, a month ahead and a past
// month, and a view of awkward values.
TEST(ThisMonthJsonTest, SameTextAsTheValueModel) {
  const ProjectionInputs in = bench::build_model(2, 24);
  const ThisMonthInputs checklist = bench::build_checklist_model(in);
  // One forecast covers kStart through month_at(6); a checklist month missing from it passes
  // nullptr instead of a month projection.
  const ProjectionResult forecast = run_projection(in, bench::kStart, bench::month_at(6), std::nullopt);
  for (int offset : {0, 6, -2}) {
    const Month month = bench::month_at(offset);
    auto found = forecast.months.find(month);
    const ThisMonthView view = build_this_month(checklist, month, bench::kStart,
                                                found == forecast.months.end() ? nullptr : &found->second);
    // This guards the comparison below from passing trivially on a checklist with no bills.
    ASSERT_FALSE(view.bills.empty());
    EXPECT_EQ(this_month_json_text(view), reference::dump(reference::this_month_value(view))) << offset;
  }

  const double inf = std::numeric_limits<double>::infinity();
  const Id big = std::numeric_limits<Id>::max(), small = std::numeric_limits<Id>::min();
  ThisMonthView v;
  // Day 31 must still be written as "2025-03-01".
  v.month = m(2025, 3, 31);
  ThisMonthBill b = bill(big);
  // The label mixes a quote, a control character, a two-byte UTF-8 character and an invalid byte,
  // so escaping and replacement must match the value model's.
  b.label = "say \"hi\" \x01 \xc3\xa9 \xff";
  b.category = "\xe2\x82\xac";
  b.default_amount = -0.0;
  b.display_amount = -inf;
  b.escalation_rate = 1e-7;
  b.pay_to_account_id = small;
  // Only entries, spent and remaining are given; the budget keeps its default. The remaining NaN
  // and the 1e21 spent test null output and the large-number form.
  b.envelope = ThisMonthEnvelope{{SpendingEntry{small, 0.005, "tab\t"}}, 1e21, std::nan("")};
  // bill(-1) adds a plain bill with a negative id after the awkward one.
  v.bills = {b, bill(-1)};
  ThisMonthIncome i;
  i.id = small;
  i.label = " \u2014 Paycheck 1";
  i.amount = 0.125;
  i.monthly_amount = -0.001;
  i.original_stream_id = big;
  v.income_streams = {i};
  // The extreme ids appear as item ids, account ids and completion ids, next to an infinite amount
  // and a lone DEL byte as label.
  v.one_time_income = {ThisMonthOneTime{big, "\x7f", inf, small, true, big}};
  v.one_time_expenses = {ThisMonthOneTime{0, std::nullopt, -0.0, std::nullopt, false, std::nullopt}};
  // The transfer's label is a four-byte UTF-8 character, and completion_id 0 must be written as 0,
  // not null.
  v.one_time_transfers = {ThisMonthTransfer{small, "\xf0\x9f\x8c\xb8", 1e-5, big, small, true, 0}};
  EXPECT_EQ(this_month_json_text(v), reference::dump(reference::this_month_value(v)));
}

}  // namespace

}  // namespace this_month_json_cases
