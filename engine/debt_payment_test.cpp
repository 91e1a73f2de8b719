#include "engine/debt_payment.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string_view>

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

// What a card or credit line owes, one reading: a stored balance's size
// whatever its sign, a working balance's minus while below 0; and the month's
// interest and cap on it.
TEST(Owed, AStoredBalanceOwesItsSizeAndAWorkingOneItsMinus) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double stored, opening, owed;
  };
  for (const Case& c : {Case{50, -50, 50}, Case{-50, -50, 50}, Case{0, 0, 0}}) {
    EXPECT_EQ(debt_opening_balance(c.stored), c.opening) << c.stored;
    EXPECT_EQ(stored_owed(c.stored), c.owed) << c.stored;
    EXPECT_EQ(owed_of(c.opening), c.owed) << c.stored;
  }
  EXPECT_EQ(owed_of(30), 0);  // a working balance above 0 owes nothing
  EXPECT_EQ(stored_owed(nan), 0);
  EXPECT_EQ(owed_of(nan), 0);

  EXPECT_DOUBLE_EQ(month_interest(0.24, 50), 1.0);
  EXPECT_EQ(month_interest(std::nullopt, 50), 0);
  EXPECT_DOUBLE_EQ(owed_with_interest(0.24, 50), 51.0);
  EXPECT_DOUBLE_EQ(owed_with_interest(0.2, 0.125), 0.13);
  EXPECT_EQ(owed_with_interest(std::nullopt, 50), 50);
  EXPECT_DOUBLE_EQ(mode_payment_on(PaymentMode::Minimum, 0.24, stored_owed(-50)), 26.0);
  EXPECT_DOUBLE_EQ(mode_payment_on(PaymentMode::InterestOnly, 0.12, 1000), 10.0);
}

// The one rule the projection, the month checklist and the bill list share:
// only the stored type's own column counts, and only its computed modes.
TEST(PaymentModeOf, TheTypesOwnColumnDecides) {
  using M = std::optional<PaymentMode>;
  struct Case {
    const char* type;
    std::optional<std::string_view> cc, loc;
    M mode;
  };
  const Case cases[] = {
      {"credit_card", "minimum", std::nullopt, PaymentMode::Minimum},
      {"credit_card", "full", "interest_only", PaymentMode::Full},
      {"credit_card", "fixed", std::nullopt, std::nullopt},
      {"credit_card", std::nullopt, "interest_only", std::nullopt},  // a credit line's column on a card
      {"line_of_credit", "full", "interest_only", PaymentMode::InterestOnly},
      {"line_of_credit", "minimum", "fixed", std::nullopt},           // a card's column on a credit line
      {"line_of_credit", "full", std::nullopt, std::nullopt},
      {"line_of_credit", std::nullopt, "Interest_only", std::nullopt},  // compared byte for byte
      {"checking", "full", "interest_only", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(payment_mode_of(c.type, c.cc, c.loc), c.mode)
        << c.type << " " << c.cc.value_or("-") << " " << c.loc.value_or("-");
}

TEST(ModePayment, EachModeRoundsToCents) {
  EXPECT_DOUBLE_EQ(mode_payment(PaymentMode::InterestOnly, 1000, 0.125), 0.13);  // the interest alone
  EXPECT_DOUBLE_EQ(mode_payment(PaymentMode::Full, 100.125, 10), 100.13);        // everything owed
  EXPECT_DOUBLE_EQ(mode_payment(PaymentMode::Minimum, 3000, 20), 50);
}

}  // namespace
}  // namespace tillora
