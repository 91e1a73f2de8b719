// Test support for the tests of accounts, payment bills and the statement
// window: a current file with a checking account and three revolving ones.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "db-writer/stored_month.h"
#include "rows/testdata/test_db.h"
#include "schema/schema.h"
#include "schema/testdata/fixtures.h"

namespace tillora::testing {

// A current file with a checking account (1), a card Visa paid from it (2),
// a card without a paying account (3) and a credit line (4).
class CardDb : public ::testing::Test {
 protected:
  TempDir dir;
  sqlite::Connection db = make_db(
      testdata::make_fixture(dir.path(), SCHEMA_VERSION, testdata::Rows::seed_only).string(),
      "PRAGMA foreign_keys = ON;"
      "INSERT INTO accounts (id, name, type, current_balance, cc_payment_account_id) VALUES"
      " (1, 'Checking', 'checking', 100, NULL), (2, 'Visa', 'credit_card', 50, 1),"
      " (3, 'Amex', 'credit_card', 0, NULL), (4, 'HELOC', 'line_of_credit', 0, NULL);");

  // The month a payment bill starts in, as its caller passes it.
  const std::string month = month_key(testdata::kToday);

  std::int64_t count(const std::string& where) { return scalar(db, "SELECT count(*) FROM bills WHERE " + where); }
};

}  // namespace tillora::testing
