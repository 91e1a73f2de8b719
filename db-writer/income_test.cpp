/*
 * Tests for the income writer. The IncomeStore fixture builds a monthly stream in scenario 1,
 * which the fixture's database must already hold, and builds adjustments that all fall in 2032-01.
 * The cases cover exact frequency matching, month normalising on insert, and refusals that leave
 * no row behind. They also check that a month's second adjustment overwrites the first, that the
 * live layer, a sandbox and a one-month row each keep their own row, and that a sandbox's cut-off
 * refuses only its own layer and month.
 */
#include "db-writer/income.h"
#include "db-writer/recurring_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "db-writer/bills_test_db.h"

namespace tillora {
namespace {

using testing::exec;
using testing::insert;
using testing::scalar;

// This is the exact refusal text for frequencies. The validator test and the insert refusal case
// compare whole strings against it, so any change to the allowed list or its wording must be made
// here too.
constexpr const char* kFrequencyList =
    "frequency must be one of [\"weekly\", \"biweekly\", \"monthly\", \"bimonthly\", \"quarterly\", "
    "\"semiannual\", \"annual\"]";

class IncomeStore : public testing::FreshDbTest {
 protected:

  // The default start is a request month, so the insert must normalise it; "2031-07" is stored as
  // "2031-07-01".
  income::NewIncomeStream stream(std::string start = "2031-07") {
    income::NewIncomeStream s;
    s.scenario_id = 1;
    s.label = "Salary";
    s.amount = 2500;
    s.frequency = "monthly";
    s.start_month = std::move(start);
    return s;
  }
  // value() throws if the insert failed, so a broken insert stops the test here instead of
  // yielding a bogus id.
  std::int64_t add_stream() { return income::insert_income_stream(db, stream()).value()["id"].get<std::int64_t>(); }
  // Each adjustment is dated 2032-01, so repeated calls for one stream land in the same month; the
  // overwrite and layer tests rely on that collision. No sandbox means the live layer.
  income::NewIncomeAdjustment adjustment(std::int64_t stream_id, double amount, std::optional<std::string> label = {},
                                         std::optional<std::int64_t> sandbox = {}) {
    return {stream_id, "2032-01", amount, std::move(label), sandbox};
  }
};

// Case, a leading space, an empty string and an unlisted word are each refused with the same full
// list, so no trimming or case folding happens.
TEST_F(IncomeStore, FrequencyIsComparedExactly) {
  EXPECT_TRUE(recurring::validate_income_frequency("monthly"));
  for (const char* bad : {"Monthly", " monthly", "", "fortnightly"}) {
    auto r = recurring::validate_income_frequency(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(error_detail(r.error()), std::string("invalid: ") + kFrequencyList) << bad;
  }
}

// A day inside the month is dropped: "2031-07-15" becomes "2031-07-01", and an absent end month
// answers null.
TEST_F(IncomeStore, InsertStreamNormalisesMonthsAndAnswersTheRow) {
  auto s = stream("2031-07-15");
  s.notes = "day job";
  auto row = income::insert_income_stream(db, s);
  ASSERT_TRUE(row) << error_detail(row.error());
  EXPECT_EQ((*row)["start_month"], "2031-07-01");
  EXPECT_TRUE((*row)["end_month"].is_null());
  EXPECT_TRUE((*row)["deposit_account_id"].is_null());
  EXPECT_EQ((*row)["notes"], "day job");
  EXPECT_EQ((*row)["scenario_id"], 1);
  EXPECT_EQ((*row)["amount"], 2500.0);
  // Ten keys, one for each entry of kStreamFields; the count query then checks that the stored row
  // is live and has no escalation.
  EXPECT_EQ(row->size(), 10u);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM income_streams WHERE sandbox_session_id IS NULL "
                       "AND escalation_rate IS NULL AND raise_month IS NULL"),
            1);
}

// Each case changes one field of the default stream. An unknown scenario gets its own "scenario 99
// not found" message, while an unknown deposit account is left to SQLite's foreign key.
TEST_F(IncomeStore, InsertStreamRefusalsLeaveNoRow) {
  struct Case {
    std::function<void(income::NewIncomeStream&)> change;
    std::string message;
  } cases[] = {
      {[](auto& s) { s.frequency = "Monthly"; }, std::string("invalid: ") + kFrequencyList},
      {[](auto& s) { s.start_month = "2031-7"; }, "invalid: bad month: 2031-7"},
      {[](auto& s) { s.end_month = "soon"; }, "invalid: bad month: soon"},
      {[](auto& s) { s.scenario_id = 99; }, "invalid: scenario 99 not found"},
      {[](auto& s) { s.deposit_account_id = 42; }, "sqlite: FOREIGN KEY constraint failed"},
  };
  for (const auto& c : cases) {
    auto s = stream();
    c.change(s);
    auto r = income::insert_income_stream(db, s);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(error_detail(r.error()), c.message);
  }
  // The count is taken once after every case, which proves that no refusal, including the
  // foreign-key failure, left a partial row.
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM income_streams"), 0);
}

TEST_F(IncomeStore, SecondAdjustmentOfAMonthOverwritesTheFirst) {
  auto id = add_stream();
  auto first = income::insert_adjustment(db, adjustment(id, 2600, "Raise"));
  ASSERT_TRUE(first) << error_detail(first.error());
  EXPECT_EQ((*first)["effective_month"], "2032-01-01");
  EXPECT_EQ((*first)["income_stream_id"], id);

  // An adjustment with no label overwrites the same row (same id) but keeps the earlier "Raise"
  // label, so an absent label does not clear one.
  auto keeps_label = income::insert_adjustment(db, adjustment(id, 2700));
  ASSERT_TRUE(keeps_label);
  EXPECT_EQ((*keeps_label)["id"], (*first)["id"]);
  EXPECT_EQ((*keeps_label)["new_amount"], 2700.0);
  EXPECT_EQ((*keeps_label)["label"], "Raise");

  auto new_label = income::insert_adjustment(db, adjustment(id, 2800, "Promotion"));
  ASSERT_TRUE(new_label);
  EXPECT_EQ((*new_label)["id"], (*first)["id"]);
  EXPECT_EQ((*new_label)["label"], "Promotion");
  // After three writes to one month only one amount_changes row exists.
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM amount_changes"), 1);
}

// A live and a sandbox adjustment in the same month get separate ids. The pre-inserted one_month
// row keeps its value of 1, so the total of 3 is that row plus one per layer.
TEST_F(IncomeStore, LayersAndOneMonthRowsKeepTheirOwnRows) {
  auto id = add_stream();
  insert(db, "sandbox_sessions", "label", "'What if'");
  // A one-month row in the same month is never the one overwritten.
  insert(db, "amount_changes", "item_type, item_id, effective_month, kind, value, one_month",
         fmt::format("'income', {}, '2032-01-01', 'set', 1, 1", id));
  auto live = income::insert_adjustment(db, adjustment(id, 2600));
  auto sandbox = income::insert_adjustment(db, adjustment(id, 3000, {}, 1));
  ASSERT_TRUE(live && sandbox);
  EXPECT_NE((*live)["id"], (*sandbox)["id"]);
  EXPECT_TRUE((*live)["sandbox_session_id"].is_null());
  EXPECT_EQ((*sandbox)["sandbox_session_id"], 1);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM amount_changes WHERE one_month = 1 AND value = 1"), 1);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM amount_changes"), 3);
}

// The sandbox 1 cut-off at "2032-01-01" refuses a sandbox 1 adjustment in that month only. A
// cut-off stored as "2032-03" does not match the normalised "2032-03-01", so the March adjustment
// passes.
TEST_F(IncomeStore, CutoffOfALayerRefusesAdjustmentsOfThatLayerAndMonthOnly) {
  auto id = add_stream();
  insert(db, "sandbox_sessions", "label", "'What if'");
  auto cutoff = insert(db, "amount_changes", "item_type, item_id, effective_month, kind, value, sandbox_session_id",
                       fmt::format("'income', {}, '2032-01-01', 'ends', NULL, 1", id));
  // A cut-off stored in another month form does not match.
  insert(db, "amount_changes", "item_type, item_id, effective_month, kind, value, sandbox_session_id",
         fmt::format("'income', {}, '2032-03', 'ends', NULL, 1", id));

  auto refused = income::insert_adjustment(db, adjustment(id, 1, {}, 1));
  ASSERT_FALSE(refused);
  EXPECT_EQ(error_detail(refused.error()), "invalid: this scenario ends the income that month; remove the end first");
  // The same month in the live layer is accepted despite the sandbox's cut-off.
  EXPECT_TRUE(income::insert_adjustment(db, adjustment(id, 1)));  // live layer
  auto other_month = adjustment(id, 1, {}, 1);
  other_month.effective_month = "2032-03";
  EXPECT_TRUE(income::insert_adjustment(db, other_month));

  // The cut-off's row has no value: it is not an adjustment.
  auto got = income::get_adjustment(db, cutoff);
  // get_adjustment does not answer the 'ends' row, whose value is NULL.
  ASSERT_FALSE(got);
  EXPECT_EQ(error_detail(got.error()), fmt::format("invalid: income_adjustment {} not found", cutoff));
}

// Each refusal is checked against the count taken before. A bill's 'set' change in the same month
// is not read as an income adjustment, since get_adjustment reports it as not found.
TEST_F(IncomeStore, AdjustmentRefusals) {
  auto id = add_stream();
  auto bill = insert(db, "bills", "label, default_amount, start_month", "'Rent', 900, '2025-01-01'");
  auto bill_change = insert(db, "amount_changes", "item_type, item_id, effective_month, kind, value",
                            fmt::format("'bill', {}, '2032-01-01', 'set', 950", bill));
  const auto before = scalar(db, "SELECT COUNT(*) FROM amount_changes");

  auto missing = income::insert_adjustment(db, adjustment(77, 1));
  ASSERT_FALSE(missing);
  EXPECT_EQ(error_detail(missing.error()), "invalid: income_stream 77 not found");

  auto bad_month = adjustment(id, 1);
  bad_month.effective_month = "2032/01";
  EXPECT_EQ(error_detail(income::insert_adjustment(db, bad_month).error()), "invalid: bad month: 2032/01");

  // Sandbox 9 does not exist, so the write reaches SQLite and fails the foreign key.
  auto no_sandbox = income::insert_adjustment(db, adjustment(id, 1, {}, 9));
  ASSERT_FALSE(no_sandbox);
  EXPECT_EQ(error_detail(no_sandbox.error()), "sqlite: FOREIGN KEY constraint failed");

  EXPECT_EQ(error_detail(income::get_adjustment(db, bill_change).error()),
            fmt::format("invalid: income_adjustment {} not found", bill_change));
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM amount_changes"), before);
}

}  // namespace
}  // namespace tillora
