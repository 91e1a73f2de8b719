/*
 * Checks the scalar queries against FrameDb's one-row table: a missing row is an error from
 * query_int64 but an empty value from query_optional_int64, and count(*) reads as 1.
 */
#include "rows/statements.h"

#include <gtest/gtest.h>

#include "rows/testdata/steps_test_db.h"

namespace tillora {
namespace {

using testing::FrameDb;

TEST_F(FrameDb, ScalarQueries) {
  auto none = query_int64(db, "SELECT id FROM t WHERE id = ?1", {std::int64_t{9}});
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(error_detail(none.error()), "sqlite: Query returned no rows");
  auto opt = query_optional_int64(db, "SELECT id FROM t WHERE id = ?1", {std::int64_t{9}});
  ASSERT_TRUE(opt.has_value());
  EXPECT_FALSE(opt->has_value());
  EXPECT_EQ(query_int64(db, "SELECT count(*) FROM t").value(), 1);
}

}  // namespace
}  // namespace tillora
