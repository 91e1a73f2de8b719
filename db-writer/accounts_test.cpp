/*
 * Checks, against the CardDb fixture's accounts, that get_account answers all 20 keys of an
 * account's row with unset optionals as JSON null, and turns an unknown id into its not-found
 * error, while get_account_type passes the database error through.
 */
#include "db-writer/accounts.h"

#include <gtest/gtest.h>

#include "db-writer/card_test_db.h"

namespace tillora {
namespace {

using testing::CardDb;
using testing::scalar;
using testing::text;

TEST_F(CardDb, GetAccountReadsEveryKeyAndRefusesUnknownIds) {
  auto row = accounts::get_account(db, 2);
  ASSERT_TRUE(row.has_value()) << error_detail(row.error());
  EXPECT_EQ(row->size(), 20u);
  EXPECT_EQ((*row)["name"], "Visa");
  EXPECT_EQ((*row)["current_balance"], 50.0);
  EXPECT_EQ((*row)["cc_payment_account_id"], 1);
  EXPECT_EQ((*row)["cc_payment_type"], "full");
  for (const char* key : {"credit_limit", "notes", "interest_rate", "loc_payment_type", "cc_closing_day"})
    EXPECT_TRUE((*row)[key].is_null()) << key;
  EXPECT_TRUE((*accounts::get_account(db, 3))["cc_payment_account_id"].is_null());

  auto missing = accounts::get_account(db, 999);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(error_detail(missing.error()), "invalid: account 999 not found");

  EXPECT_EQ(accounts::get_account_type(db, 4).value(), "line_of_credit");
  // Unlike get_account, the type getter keeps the raw database error, prefixed "sqlite:", instead
  // of a not-found message.
  EXPECT_EQ(error_detail(accounts::get_account_type(db, 999).error()), "sqlite: Query returned no rows");
}

}  // namespace
}  // namespace tillora
