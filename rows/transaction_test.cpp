/*
 * Checks that a guard left uncommitted undoes even its successful statements, that a committed
 * guard keeps them, and that beginning inside an open transaction is a database error.
 */
#include "rows/transaction.h"

#include <gtest/gtest.h>

#include "rows/testdata/steps_test_db.h"

namespace tillora {
namespace {

using testing::FrameDb;
using testing::scalar;

TEST_F(FrameDb, TransactionCommitsOrLeavesNoTrace) {
  {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(run(db, "INSERT INTO t (id, name) VALUES (?1, ?2)", {std::int64_t{2}, std::string("two")}));
    // Parent 99 matches no row, so this insert fails its foreign key.
    auto bad = run(db, "INSERT INTO t (id, parent) VALUES (3, 99)");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(error_detail(bad.error()), "sqlite: FOREIGN KEY constraint failed");
  }  // guard rolls back
  // One row both before and after: the uncommitted guard rolled back the insert of id 2.
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM t"), 1);

  {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(run(db, "INSERT INTO t (id, name) VALUES (2, 'two')"));
    ASSERT_TRUE(tx->commit().has_value());
  }
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM t"), 2);
}

TEST_F(FrameDb, FailingBeginIsADatabaseError) {
  // A plain BEGIN leaves a transaction open, so the guard's BEGIN IMMEDIATE must fail.
  ASSERT_TRUE(db.exec("BEGIN"));
  auto tx = Transaction::begin(db);
  ASSERT_FALSE(tx.has_value());
  EXPECT_TRUE(tx.error().code == ErrorCode::database);
  EXPECT_NE(tx.error().message.find("within a transaction"), std::string::npos) << tx.error().message;
  ASSERT_TRUE(db.exec("ROLLBACK"));
}

}  // namespace
}  // namespace tillora
