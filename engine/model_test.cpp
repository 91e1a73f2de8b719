#include "engine/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tillora;
using namespace std::chrono;

TEST(MonthTest, MonthKeyWritesFirstOfMonthWithPaddedYear) {
  struct Case { Date d; const char* want; };
  const Case cases[] = {
      {2024y / March / 15d, "2024-03-01"},
      {2024y / March / 1d, "2024-03-01"},
      {2024y / December / 1d, "2024-12-01"},
      {year{987} / January / 31d, "0987-01-01"},
  };
  for (const auto& c : cases) EXPECT_EQ(month_key(c.d), c.want);
}

TEST(MonthTest, NextMonthWrapsTheYearAndComparisonsUseTheDay) {
  EXPECT_EQ(next_month(2024y / December / 1d), 2025y / January / 1d);
  EXPECT_EQ(next_month(2024y / January / 1d), 2024y / February / 1d);
  // A start stored mid-month is after the first of its month, so it counts from the next.
  EXPECT_LT(Month{2024y / March / 1d}, Month{2024y / March / 15d});
  EXPECT_EQ(first_of_month(2024y / March / 15d), 2024y / March / 1d);
}

TEST(RoundCentsTest, HalvesAwayFromZeroOnTheComputedProduct) {
  struct Case { double in, want; };
  const Case cases[] = {
      {0.125, 0.13}, {-0.125, -0.13}, {2.675, 2.68}, {1.005, 1.0}, {10.0, 10.0}, {-3.14159, -3.14},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(round_cents(c.in), c.want) << c.in;
  EXPECT_TRUE(std::isnan(round_cents(std::nan(""))));
  EXPECT_TRUE(std::isinf(round_cents(std::numeric_limits<double>::infinity())));
}

TEST(AccountRefTest, ZeroCountsAsAbsent) {
  EXPECT_FALSE(account_ref_set(std::nullopt));
  EXPECT_FALSE(account_ref_set(Id{0}));
  EXPECT_TRUE(account_ref_set(Id{7}));
}
