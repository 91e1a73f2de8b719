// The plan's check naming the months a late cascade leaves off its shares,
// which no household of the planner's tests reaches: each month once, from
// the current month, before the card's payoff, in month order.
#include "prune/plan_book.h"

#include <gtest/gtest.h>

// Its own namespace: the folder's test files are compiled together.
namespace tillora::plan_check_test {
namespace {

using namespace std::chrono;
using namespace strategy;

TEST(PlanCheckNamedMonths, EachMonthOnceFromNowUntilThePayoff) {
  ProjectionInputs inputs;
  PlanBook book(inputs, Month{2027y, March, 1d}, Month{2028y, January, 1d}, {});
  StrategyCard card;
  card.acct_id = 4;
  const std::map<std::int64_t, std::string> payoffs{{4, "2027-07-01"}};
  book.name_months(card, Month{2027y, May, 1d}, Month{2027y, September, 1d}, GapReason::not_due, payoffs);
  book.name_months(card, Month{2027y, February, 1d}, Month{2027y, June, 1d}, GapReason::unsettled, payoffs);

  const std::vector<PlanGap> gaps = book.gaps({card});
  ASSERT_EQ(gaps.size(), 2u);
  EXPECT_EQ(gaps[0].reason, GapReason::not_due);
  EXPECT_EQ(gaps[0].months, (std::vector<std::string>{"2027-05-01", "2027-06-01"}));
  EXPECT_EQ(gaps[1].reason, GapReason::unsettled);
  EXPECT_EQ(gaps[1].months, (std::vector<std::string>{"2027-03-01", "2027-04-01"}));
}

}  // namespace
}  // namespace tillora::plan_check_test
