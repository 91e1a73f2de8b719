// Test support for the Prune planner: what each card of a stored plan must be
// paid each month, and why a month the plan names may pay otherwise. Worked
// out from the stored rows and the projection of what was stored, not from
// the planner's own bookkeeping, so a plan that names a month for the wrong
// reason, or leaves a month a few dollars off unnamed, fails.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db-writer/bills_test_db.h"
#include "engine/calendar.h"
#include "engine/vocabulary.h"
#include "prune/strategy.h"

namespace tillora::testing {

// A card's share in `key` ("YYYY-MM-01"): the first card still owing takes
// the budget less the minimums of the other cards still owing; every other
// card its minimum. A card paid off in an earlier month no longer counts; in
// its payoff month it still does (its money moves on from the next month).
inline double share_of(const strategy::StrategyPlan& plan, std::size_t card, const std::string& key) {
  std::optional<std::size_t> first;
  double others = 0.0;
  for (std::size_t i = 0; i < plan.cards.size(); ++i) {
    auto paid_off = plan.payoff_months.find(plan.cards[i].acct_id);
    if (paid_off != plan.payoff_months.end() && paid_off->second < key) continue;
    if (!first) {
      first = i;
      continue;
    }
    if (i != card) others += plan.cards[i].min_payment;
  }
  if (first != card) return plan.cards[card].min_payment;
  return plan.monthly_budget - others;
}

// Why the card's payment bill cannot pay its share in the month, read from
// the stored rows and what the projection shows the bills paying; none when
// nothing stops it (the month should then be paid its share). A tick comes
// first: a ticked month is paid, whatever else was set for it.
inline std::optional<strategy::GapReason> expected_gap_reason(const sqlite::Connection& db,
                                                              const ProjectionInputs& inputs, const Bill& payment,
                                                              Month month, Month current, double paid_by_payment,
                                                              double paid_by_others, double share) {
  using strategy::GapReason;
  const std::string key = month_key(month);
  if (inputs.completions.contains(EventCompletion{std::string(event_type::bill), payment.id, month}))
    return GapReason::already_paid;
  if (lines(db, fmt::format("SELECT COUNT(*) FROM amount_changes WHERE item_type = 'bill' AND item_id = {} AND "
                            "effective_month = '{}' AND one_month = 1 AND source <> 'prune' AND "
                            "sandbox_session_id IS NULL",
                            payment.id, key)) != "0\n")
    return GapReason::set_by_you;
  if (payment.start_month > month) return GapReason::not_started;
  if ((payment.end_month && *payment.end_month < month) ||
      bill_amount_for_month(payment, month, inputs.monthly_overrides, inputs.bill_changes).status ==
          BillAmountStatus::Stopped)
    return GapReason::ended;
  if (!bill_occurs_in_month(payment, month)) return GapReason::not_due;
  if (payment.is_envelope && month == current && inputs.spending_totals.contains(payment.id))
    return GapReason::envelope_spent;
  if (paid_by_payment < 0.005 && paid_by_others > share - 0.005) return GapReason::others_pay_more;
  return std::nullopt;
}

// Checks the stored plan against the projection `after` of what was stored
// (from `current`): every month before a card's payoff the card is paid its
// share to the cent, except in the months the plan names for it; each named
// month is named for the reason the stored rows give and does differ from the
// share. A month no reason explains may be named `unsettled` only when the
// caller lists it in `unsettled` ("acct_id YYYY-MM-01"). Answers the months
// found paid their share.
inline int expect_each_card_paid_its_share(const sqlite::Connection& db, const strategy::StrategyPlan& plan,
                                           const ProjectionInputs& inputs, const ProjectionResult& after,
                                           Month current, const std::set<std::string>& unsettled = {}) {
  using strategy::GapReason;
  std::map<std::pair<std::int64_t, std::string>, GapReason> named;
  for (const auto& gap : plan.gaps) {
    for (const auto& m : gap.months) {
      EXPECT_TRUE(named.emplace(std::pair{gap.acct_id, m}, gap.reason).second) << gap.acct_id << " " << m << " twice";
    }
  }
  std::set<std::pair<std::int64_t, std::string>> seen;
  int paid_in_full = 0;
  for (std::size_t i = 0; i < plan.cards.size(); ++i) {
    const strategy::StrategyCard& card = plan.cards[i];
    const Bill* payment = nullptr;
    for (const Bill& b : inputs.bills) {
      if (b.id == card.bill_id) payment = &b;
    }
    if (payment == nullptr) {
      ADD_FAILURE() << "no payment bill " << card.bill_id;
      continue;
    }
    auto payoff = plan.payoff_months.find(card.acct_id);
    for (const auto& [month, mp] : after.months) {
      const std::string key = month_key(month);
      if (payoff != plan.payoff_months.end() && key >= payoff->second) break;
      double own = 0.0, others = 0.0;
      for (const Bill& b : inputs.bills) {
        if (b.pay_to_account_id != card.acct_id || !mp.bills_applied.contains(b.id)) continue;
        (b.id == card.bill_id ? own : others) += mp.bills_applied.at(b.id);
      }
      const double share = share_of(plan, i, key);
      const double paid = own + others;
      const std::string where = fmt::format("{} {}", card.name, key);
      auto it = named.find({card.acct_id, key});
      if (it == named.end()) {
        EXPECT_LT(std::fabs(paid - share), 0.005) << where << ": paid " << paid << ", its share " << share;
        ++paid_in_full;
        continue;
      }
      seen.insert(it->first);
      EXPECT_GE(std::fabs(paid - share), 0.005) << where << " is named but paid its share";
      const auto expected = expected_gap_reason(db, inputs, *payment, month, current, own, others, share);
      if (expected) {
        EXPECT_EQ(strategy::gap_reason_code(it->second), strategy::gap_reason_code(*expected)) << where;
      } else {
        EXPECT_EQ(strategy::gap_reason_code(it->second), "unsettled") << where;
        EXPECT_TRUE(unsettled.contains(fmt::format("{} {}", card.acct_id, key)))
            << where << " is named unsettled, where nothing stops its payment bill";
      }
    }
  }
  for (const auto& [at, reason] : named) {
    EXPECT_TRUE(seen.contains(at)) << at.first << " " << at.second << " is named outside the months before its payoff";
  }
  return paid_in_full;
}

}  // namespace tillora::testing
