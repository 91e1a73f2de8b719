/*
 * Exercises the payment-bill rule and its writes against the CardDb fixture's accounts. The tests
 * cover four things: the row insert_payment_bill makes, ensure_payment_bill removing live
 * automatic bills and reusing an existing bill, the order in which find_payment_bill prefers bills
 * (with payment_bill_owner as its inverse), and sandbox rows being left out. Each test sets up its
 * bills with raw SQL, calls the functions, then checks rows with count, scalar or text queries.
 * The expected column values therefore also state what a made bill must look like.
 */
#include "db-writer/payment_bill.h"

#include <gtest/gtest.h>

#include "db-writer/card_test_db.h"
#include "db-writer/payment_bill_writes.h"

namespace tillora {
namespace {

using testing::CardDb;
using testing::scalar;
using testing::text;

TEST_F(CardDb, InsertPaymentBillWritesTheModelRow) {
  // Account 2 has a payment account, so its id (1) lands in pay_from_account_id. The label is the
  // account's name followed by " payment".
  auto id = payment_bill::insert_payment_bill(db, 2, 0.0, month);
  ASSERT_TRUE(id.has_value()) << error_detail(id.error());
  const std::string where = "id = " + std::to_string(*id);
  EXPECT_EQ(count(where +
                  " AND label = 'Visa payment' AND default_amount = 0 AND frequency = 'monthly'"
                  " AND pay_from_account_id = 1 AND pay_to_account_id = 2 AND is_auto_generated = 0"
                  " AND auto_source_account_id = 2 AND parent_account_id = 2 AND is_active = 1"
                  " AND sandbox_session_id IS NULL AND end_month IS NULL"),
            1);
  EXPECT_EQ(text(db, "SELECT start_month FROM bills WHERE " + where), month);

  // Account 3 has no payment account, so the payer is bound as NULL, and the amount given is
  // stored as it is.
  auto amex = payment_bill::insert_payment_bill(db, 3, 42.5, month);
  ASSERT_TRUE(amex.has_value());
  EXPECT_EQ(count("id = " + std::to_string(*amex) + " AND pay_from_account_id IS NULL AND default_amount = 42.5"), 1);

  // A missing account fails at the lookup, before any INSERT is prepared, so the table still holds
  // only the two bills made above.
  auto missing = payment_bill::insert_payment_bill(db, 999, 0.0, month);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(error_detail(missing.error()), "sqlite: Query returned no rows");
  EXPECT_EQ(count("1"), 2);
}

TEST_F(CardDb, EnsurePaymentBillReplacesAutomaticBillsOnce) {
  // A legacy automatic bill of the card, with an amount change and a live
  // bill of another card: only the first goes.
  ASSERT_TRUE(db.exec(
      "INSERT INTO bills (id, label, default_amount, start_month, is_auto_generated, auto_source_account_id)"
      " VALUES (10, 'Auto: Visa', 25, '2024-01-01', 1, 2), (11, 'Other', 5, '2024-01-01', 1, 3);"
      "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value) VALUES"
      " ('bill', 10, '2024-02-01', 'set', 30);"));
  // Bill 10 is live, automatic and sourced from account 2, so the delete removes it; bill 11 is
  // sourced from account 3 and stays. The test expects bill 10's amount change to disappear along
  // with it.
  auto id = payment_bill::ensure_payment_bill(db, 2, month);
  ASSERT_TRUE(id.has_value()) << error_detail(id.error());
  EXPECT_EQ(count("id = 10"), 0);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM amount_changes"), 0);
  EXPECT_EQ(count("id = 11"), 1);
  EXPECT_EQ(count("id = " + std::to_string(*id) + " AND label = 'Visa payment' AND parent_account_id = 2"), 1);

  // The second call finds the bill the first one made (parent 2, so it is the account's own) and
  // returns its id, so no second bill pays into account 2.
  auto again = payment_bill::ensure_payment_bill(db, 2, month);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *id);
  EXPECT_EQ(count("pay_to_account_id = 2"), 1);
}

TEST_F(CardDb, EnsurePaymentBillKeepsAnyLiveBillIntoTheAccount) {
  ASSERT_TRUE(db.exec(
      "INSERT INTO bills (id, label, default_amount, start_month, pay_to_account_id) VALUES"
      " (20, 'Manual HELOC payment', 100, '2024-01-01', 4);"));
  // Bill 20 has no parent but is live and pays into account 4. Given the column defaults it meets
  // the rule's second branch, so it is returned and nothing is inserted.
  EXPECT_EQ(payment_bill::ensure_payment_bill(db, 4, month).value(), 20);
  EXPECT_EQ(count("1"), 1);
}

// The one rule for an account's payment bill: its own (the lowest id),
// whatever else pays into it; without one, the largest active bill of the
// person's paying into it (the lowest id on ties); a what-if copy never.
TEST_F(CardDb, FindPaymentBillTakesTheAccountsOwnElseTheLargestOfThePersons) {
  auto found = [&] { return payment_bill::find_payment_bill(db, 2).value(); };
  ASSERT_TRUE(db.exec(
      "INSERT INTO sandbox_sessions (id, label) VALUES (1, 'Layer');"
      "INSERT INTO bills (id, label, default_amount, start_month, pay_to_account_id, parent_account_id,"
      " sandbox_session_id, is_active, is_auto_generated) VALUES"
      " (32, 'sandbox copy', 900, '2024-01-01', 2, 2, 1, 1, 0),"
      " (33, 'paused', 800, '2024-01-01', 2, NULL, NULL, 0, 0),"
      " (34, 'automatic', 700, '2024-01-01', 2, NULL, NULL, 1, 1),"
      " (35, 'into another', 600, '2024-01-01', 3, NULL, NULL, 1, 0);"));
  // None of these bills qualifies: 32 is a sandbox copy, 33 is paused, 34 is automatic and 35 pays
  // into account 3.
  EXPECT_EQ(found(), std::nullopt);
  ASSERT_TRUE(db.exec(
      "INSERT INTO bills (id, label, default_amount, start_month, pay_to_account_id, parent_account_id) VALUES"
      " (30, 'pays in, no parent', 1, '2024-01-01', 2, NULL), (36, 'larger', 5, '2024-01-01', 2, 3),"
      " (37, 'as large, later', 5, '2024-01-01', 2, NULL);"));
  // With no bill of its own, the largest active user-made bill into account 2 wins. Bills 36 and
  // 37 both have amount 5, and 36 has the lower id; its parent being account 3 does not matter in
  // this branch.
  EXPECT_EQ(found(), 36);
  ASSERT_TRUE(db.exec(
      "INSERT INTO bills (id, label, default_amount, start_month, pay_to_account_id, parent_account_id, is_active) VALUES"
      " (41, 'second', 1, '2024-01-01', 2, 2, 1), (40, 'first, paused', 0, '2024-01-01', 2, 2, 0);"));
  // An own bill (parent 2) beats any amount, even paused and at 0. Bills 40 and 41 are both own
  // bills, and 40 has the lower id.
  EXPECT_EQ(found(), 40);
  // payment_bill_owner gives back 2 only for the bill the rule picks. Bill 41 is passed over, and
  // bill 32 belongs to a sandbox.
  EXPECT_EQ(payment_bill::payment_bill_owner(db, 40).value(), 2);
  EXPECT_EQ(payment_bill::payment_bill_owner(db, 41).value(), std::nullopt);
  EXPECT_EQ(payment_bill::payment_bill_owner(db, 32).value(), std::nullopt);  // a what-if copy
  // Only a card or a line of credit has one: a bill into checking is no payment bill.
  ASSERT_TRUE(db.exec("INSERT INTO bills (id, label, default_amount, start_month, pay_to_account_id, parent_account_id)"
                      " VALUES (50, 'to checking', 9, '2024-01-01', 1, 1), (51, 'saving', 90, '2024-01-01', 1, NULL);"));
  // A bill of its own (50) and a larger one (51) still give account 1 no payment bill.
  EXPECT_EQ(payment_bill::find_payment_bill(db, 1).value(), std::nullopt);
  EXPECT_EQ(payment_bill::payment_bill_owner(db, 50).value(), std::nullopt);
}

// A what-if sandbox's rows are never the card's live payment bill and never
// removed with the live automatic bills.
TEST_F(CardDb, PaymentBillStepsLeaveSandboxRowsAlone) {
  ASSERT_TRUE(db.exec(
      "INSERT INTO sandbox_sessions (id, label) VALUES (1, 'Layer');"
      "INSERT INTO bills (id, label, default_amount, start_month, pay_to_account_id, is_auto_generated,"
      " auto_source_account_id, sandbox_session_id) VALUES"
      " (60, 'sandbox payment', 1, '2024-01-01', 2, 0, NULL, 1),"
      " (61, 'sandbox automatic', 1, '2024-01-01', NULL, 1, 2, 1);"
      "INSERT INTO bills (id, label, default_amount, start_month) VALUES (62, 'Visa payment', 0, '2024-01-01');"
      "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, one_month, sandbox_session_id)"
      " VALUES ('bill', 62, '2025-03-01', 'set', 120, 0, NULL), ('bill', 62, '2025-03-01', 'set', 80, 1, 1),"
      " ('bill', 62, '2025-04-01', 'set', 90, 0, 1);"));
  // No live bill pays into account 2: bill 60 is a sandbox row and bill 62 pays into no account.
  // So a fresh row is inserted, with an id above 62.
  auto id = payment_bill::ensure_payment_bill(db, 2, month);
  ASSERT_TRUE(id.has_value()) << error_detail(id.error());
  EXPECT_GT(*id, 62) << "a new live bill, not the sandbox's";
  EXPECT_EQ(count("id = " + std::to_string(*id) + " AND sandbox_session_id IS NULL AND pay_to_account_id = 2"), 1);
  // Bill 61 is automatic and sourced from account 2, but the delete only removes rows whose
  // sandbox_session_id is NULL, so it survives.
  EXPECT_EQ(count("id IN (60, 61) AND sandbox_session_id = 1"), 2);

}

}  // namespace
}  // namespace tillora
