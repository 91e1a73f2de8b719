#include "engine/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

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

// The same result, bit for bit, as rounding the product with std::round: on
// every half-cent boundary near zero, whole and near-whole products, values
// past 2^52 cents, products that overflow, and a seeded sweep of every scale.
TEST(RoundCentsTest, SameBitsAsRoundingTheProductWithStdRound) {
  auto reference = [](double x) { return std::isfinite(x) ? std::round(x * 100.0) / 100.0 : x; };
  std::vector<double> xs = {0.0, -0.0, 0.005, -0.005, 0.0049999999999999, 1e-320, -1e-320, 4.5e13, 4.503599627370496e13,
                            -4.503599627370497e13, 1e300, -1e300, std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::lowest(), std::numeric_limits<double>::infinity()};
  for (int c = -100000; c <= 100000; ++c) xs.insert(xs.end(), {(c + 0.5) / 100.0, std::nextafter(c / 100.0 + 0.005, 0.0)});
  std::mt19937_64 rng(11);
  for (int i = 0; i < 1000000; ++i) {
    const double mantissa = std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
    xs.push_back(std::ldexp(mantissa, int(rng() % 120) - 40));
  }
  for (double x : xs) {
    const double got = round_cents(x), want = reference(x);
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << std::hexfloat << x << " gave " << got << " not " << want;
  }
}

TEST(AccountRefTest, ZeroCountsAsAbsent) {
  EXPECT_FALSE(account_ref_set(std::nullopt));
  EXPECT_FALSE(account_ref_set(Id{0}));
  EXPECT_TRUE(account_ref_set(Id{7}));
}
