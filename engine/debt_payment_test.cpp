#include "engine/debt_payment.h"

#include <gtest/gtest.h>

#include <limits>

namespace tillora {
namespace {

TEST(MinimumPayment, OnePercentWithAFloorPlusInterestCappedAtWhatIsOwed) {
  struct Case {
    double owed, interest, unrounded, rounded;
  };
  const Case cases[] = {
      {5000, 50, 100, 100},             // 1 % above the floor
      {1000, 10, 35, 35},               // the floor of 25
      {10, 0.5, 10.5, 10.5},            // never more than owed plus interest
      {0, 0, 0, 0},
      {1000, 0.125, 25.125, 25.13},     // the rounding of the usual callers: halves away from zero
      {1000, 0.375, 25.375, 25.38},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(minimum_payment_unrounded(c.owed, c.interest), c.unrounded) << c.owed << " " << c.interest;
    EXPECT_DOUBLE_EQ(minimum_payment(c.owed, c.interest), c.rounded) << c.owed << " " << c.interest;
    EXPECT_DOUBLE_EQ(mode_payment(PaymentMode::Minimum, c.owed, c.interest), c.rounded);
  }
  // A NaN owed: its 1 % leaves the floor, and the cap it makes undecided
  // leaves that first amount.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_DOUBLE_EQ(minimum_payment_unrounded(nan, 0), 25);
}

TEST(ModePayment, EachModeRoundsToCents) {
  EXPECT_DOUBLE_EQ(mode_payment(PaymentMode::InterestOnly, 1000, 0.125), 0.13);  // the interest alone
  EXPECT_DOUBLE_EQ(mode_payment(PaymentMode::Full, 100.125, 10), 100.13);        // everything owed
  EXPECT_DOUBLE_EQ(mode_payment(PaymentMode::Minimum, 3000, 20), 50);
}

}  // namespace
}  // namespace tillora
