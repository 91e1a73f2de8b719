/*
 * Checks that the current local month's key is a ten-character first-of-month string that
 * normalize_month accepts.
 */
#include "app/context.h"

#include <gtest/gtest.h>

#include "db-writer/stored_month.h"

namespace tillora {
namespace {

TEST(LocalToday, ItsMonthIsAStoredMonth) {
  const std::string now = month_key(current_month(local_today()));
  ASSERT_EQ(now.size(), 10u);
  EXPECT_EQ(now.substr(7), "-01");
  EXPECT_TRUE(normalize_month(now).has_value());
}

}  // namespace
}  // namespace tillora
