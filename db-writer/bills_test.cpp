/*
 * Tests the bill writers against a fresh database for each test. They check how inserts normalise
 * months and report refusals, that a refused or failing write leaves no row, how overrides replace
 * in place, and that a card's own payment bill cannot be deleted. Each case compares exact error
 * text and row counts.
 */
#include "db-writer/bills.h"

#include <gtest/gtest.h>

#include "db-writer/bills_test_db.h"

namespace tillora {
namespace {

using testing::scalar;
using testing::text;

class BillsTest : public testing::FreshDbTest {
 protected:

  // A minimal valid request; each test changes only the fields it is about.
  bills::NewBill rent() {
    bills::NewBill b;
    b.label = "Rent";
    b.default_amount = 1200;
    b.start_month = "2025-03";
    return b;
  }
};

TEST_F(BillsTest, InsertNormalisesMonthsAndAnswersTheFullRow) {
  auto b = rent();
  // Zero is a valid amount, so it must not be refused.
  b.default_amount = 0;  // zero is a valid amount
  b.end_month = "2025-12-31";
  b.frequency = "annual";
  b.loan_origination_date = "2024-02-29";
  auto row = bills::insert_bill(db, b);
  ASSERT_TRUE(row) << error_detail(row.error());
  // 26 is the number of keys in kBillFields.
  EXPECT_EQ(row->size(), 26u);
  EXPECT_EQ((*row)["start_month"], "2025-03-01");
  // An end month given as a full date is stored as its month's first day.
  EXPECT_EQ((*row)["end_month"], "2025-12-01");
  EXPECT_EQ((*row)["frequency"], "annual");
  EXPECT_EQ((*row)["loan_origination_date"], "2024-02-29");
  EXPECT_EQ((*row)["default_amount"], 0.0);
  EXPECT_EQ((*row)["is_active"], 1);
  for (const char* k : {"is_locked", "is_auto_generated", "is_user_edited", "is_seasonal", "is_envelope"})
    EXPECT_EQ((*row)[k], 0) << k;
  EXPECT_TRUE((*row)["auto_source_account_id"].is_null());
  EXPECT_TRUE((*row)["category"].is_null());
  // A new bill is live: it has no sandbox session.
  EXPECT_EQ(scalar(db, "SELECT sandbox_session_id IS NULL FROM bills"), 1);
}

TEST_F(BillsTest, InsertRefusesBadRequestsAndWritesNothing) {
  // Each case changes one field of rent() and names the exact message expected.
  struct Case {
    const char* what;
    void (*change)(bills::NewBill&);
    const char* error;
  } cases[] = {
      {"capital", [](bills::NewBill& b) { b.frequency = "Monthly"; },
       R"(invalid: bill frequency must be one of ["monthly", "bimonthly", "quarterly", "semiannual", "annual"])"},
      {"weekly", [](bills::NewBill& b) { b.frequency = "weekly"; },
       R"(invalid: bill frequency must be one of ["monthly", "bimonthly", "quarterly", "semiannual", "annual"])"},
      {"start", [](bills::NewBill& b) { b.start_month = "2025-3"; }, "invalid: bad month: 2025-3"},
      {"end", [](bills::NewBill& b) { b.end_month = ""; }, "invalid: bad month: "},
      {"no such day", [](bills::NewBill& b) { b.loan_origination_date = "2025-02-30"; },
       "invalid: bad month: 2025-02-30"},
      {"short", [](bills::NewBill& b) { b.loan_origination_date = "2025-3-01"; }, "invalid: bad month: 2025-3-01"},
      {"other form", [](bills::NewBill& b) { b.loan_origination_date = "03/01/2025"; },
       "invalid: bad month: 03/01/2025"},
      {"month only", [](bills::NewBill& b) { b.loan_origination_date = "2025-03"; }, "invalid: bad month: 2025-03"},
  };
  for (const auto& c : cases) {
    auto b = rent();
    c.change(b);
    auto row = bills::insert_bill(db, b);
    ASSERT_FALSE(row) << c.what;
    EXPECT_EQ(error_detail(row.error()), c.error) << c.what;
  }
  // After every refusal, no bill row was written.
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM bills"), 0);
}

TEST_F(BillsTest, UnknownAccountIsAForeignKeyErrorAndRollsBack) {
  auto b = rent();
  b.pay_from_account_id = 99;
  auto row = bills::insert_bill(db, b);
  ASSERT_FALSE(row);
  EXPECT_EQ(error_detail(row.error()), "sqlite: FOREIGN KEY constraint failed");
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM bills"), 0);
  // Foreign keys are still enforced after the rollback.
  EXPECT_EQ(scalar(db, "SELECT 1 FROM pragma_foreign_keys"), 1);
}

TEST_F(BillsTest, GetBillReadsEveryLayerAndReportsMissingAsNotFound) {
  auto missing = bills::get_bill(db, 42);
  ASSERT_FALSE(missing);
  EXPECT_EQ(error_detail(missing.error()), "invalid: bill 42 not found");

  auto sandbox = testing::insert(db, "sandbox_sessions", "label", "'What if'");
  // A sandbox bill is still found by get_bill.
  auto id = testing::insert(db, "bills", "label, default_amount, start_month, sandbox_session_id",
                            fmt::format("'Gym', 30, '2025-01-01', {}", sandbox));
  auto row = bills::get_bill(db, id);
  ASSERT_TRUE(row) << error_detail(row.error());
  EXPECT_EQ((*row)["label"], "Gym");
}

TEST_F(BillsTest, SpendingStoresTheMonthAsItsFirstDay) {
  auto bill = testing::add_bill(db);
  auto e = bills::insert_spending(db, bill, "2025-03", 42.5, std::nullopt);
  ASSERT_TRUE(e) << error_detail(e.error());
  EXPECT_EQ((*e)["month"], "2025-03-01");
  EXPECT_EQ((*e)["amount"], 42.5);
  EXPECT_TRUE((*e)["label"].is_null());
  EXPECT_TRUE((*e)["recorded_at"].is_string());
  EXPECT_EQ(text(db, "SELECT month FROM spending_entries"), "2025-03-01");

  auto bad = bills::insert_spending(db, bill, "March", 1, std::nullopt);
  ASSERT_FALSE(bad);
  EXPECT_EQ(error_detail(bad.error()), "invalid: bad month: March");

  auto missing = bills::insert_spending(db, 77, "2025-03-01", 1, std::string("x"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(error_detail(missing.error()), "invalid: bill 77 not found");
  // The refused inserts left only the first entry.
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM spending_entries"), 1);
}

TEST_F(BillsTest, OverrideChecksTheMonthNumberAndReplacesInPlace) {
  auto bill = testing::add_bill(db);
  // Both the value below the range and the value above it are refused.
  for (std::int64_t n : {0, 13}) {
    auto r = bills::upsert_override(db, bill, n, 10, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(error_detail(r.error()), "invalid: month_number must be 1\u201312");
  }
  auto missing = bills::upsert_override(db, 99, 12, 10, std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(error_detail(missing.error()), "invalid: bill 99 not found");

  auto first = bills::upsert_override(db, bill, 12, 80, std::string("Holidays"));
  ASSERT_TRUE(first) << error_detail(first.error());
  EXPECT_EQ((*first)["notes"], "Holidays");
  auto second = bills::upsert_override(db, bill, 12, 95.5, std::nullopt);
  ASSERT_TRUE(second) << error_detail(second.error());
  // The upsert kept the row's id and cleared its notes, since none were given.
  EXPECT_EQ((*second)["id"], (*first)["id"]);
  EXPECT_EQ((*second)["amount"], 95.5);
  EXPECT_EQ((*second)["month_number"], 12);
  EXPECT_TRUE((*second)["notes"].is_null());
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM monthly_overrides"), 1);
}

TEST_F(BillsTest, DeleteKeepsACardsOwnPaymentBillAndDeletesOthers) {
  using testing::insert;
  const auto card = insert(db, "accounts", "name, type", "'Visa', 'credit_card'");
  const auto own = insert(db, "bills", "label, default_amount, start_month, pay_to_account_id, parent_account_id",
                          fmt::format("'Visa payment', 0, '2027-03-01', {0}, {0}", card));
  const auto extra = insert(db, "bills", "label, default_amount, start_month, pay_to_account_id",
                            fmt::format("'Extra to Visa', 50, '2027-03-01', {}", card));
  testing::add_entry(db, own, "2027-03-01", "set", "500", "user", 1);

  auto refused = bills::delete_bill(db, own);
  ASSERT_FALSE(refused);
  EXPECT_EQ(
      error_detail(refused.error()),
      "invalid: \"Visa payment\" is the payment bill of Visa; it is managed from Visa on Accounts");
  EXPECT_EQ(scalar(db, fmt::format("SELECT COUNT(*) FROM bills WHERE id = {}", own)), 1);
  // The refused delete also kept the bill's schedule entry.
  EXPECT_EQ(testing::schedule_lines(db, own), "2027-03-01 set 500.0 user 1\n");

  EXPECT_TRUE(bills::delete_bill(db, extra));
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM bills"), 1);
  // A missing bill fails the existence check.
  EXPECT_FALSE(bills::delete_bill(db, 999));
}

}  // namespace
}  // namespace tillora
