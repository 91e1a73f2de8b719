// The plan's check of itself: each card's payments in the plan's own
// projection against its share, month by month until its payoff. A month the
// payment bill can be made to pay the share gets an entry for that month
// alone; a month it cannot is kept with the reason, which the answer names.
// The reasons are tried in a fixed order, the most particular first: a tick
// before the person's own amount for the month, both before the bill's
// calendar.
#include "prune/plan_book.h"

#include <algorithm>
#include <cmath>

#include "engine/vocabulary.h"

namespace tillora::strategy {

bool PlanBook::settle(const std::vector<StrategyCard>& cards, const ProjectionResult& result,
            const std::map<std::int64_t, std::string>& payoffs, bool may_correct) {
  gaps_.clear();
  bool corrected = false;
  for (const auto& card : cards) {
    auto shares = share_.find(card.acct_id);
    const Bill* payment = bill(card.bill_id);
    if (shares == share_.end() || payment == nullptr) continue;
    int end = months_;
    if (auto it = payoffs.find(card.acct_id); it != payoffs.end()) end = months_between(current_, month_of(it->second));
    for (const auto& [month, mp] : result.months) {
      const int k = months_between(current_, month);
      if (k < 0) continue;
      if (k >= end) break;
      const std::optional<Share>& share = shares->second[k];
      if (!share) continue;
      double paid = 0.0;
      for (Id b : bills_into(card.acct_id)) paid += paid_by(mp, b);
      if (std::fabs(paid - share->amount) < 0.005) continue;
      std::optional<GapReason> reason = why_not_paid(*payment, month, mp);
      const double own = paid_by(mp, card.bill_id);
      const double wanted = round_cents_even(std::max(0.0, own + share->amount - paid));
      if (!reason && own < 0.005 && wanted < 0.005) reason = GapReason::others_pay_more;
      if (!reason && !may_correct) reason = GapReason::unsettled;
      if (reason) {
        gaps_[card.acct_id][*reason].push_back(month_key(month));
        continue;
      }
      add(PlanEntry{month_key(month), entry_label(share->label, wanted), card.bill_id, wanted, true});
      corrected = true;
    }
  }
  return corrected;
}

void PlanBook::name_months(const StrategyCard& card, Month from, Month to, GapReason reason,
                           const std::map<std::int64_t, std::string>& payoffs) {
  if (auto it = payoffs.find(card.acct_id); it != payoffs.end()) to = std::min(to, month_of(it->second));
  auto& named = gaps_[card.acct_id];
  for (Month month = std::max(from, current_); month < to && month < horizon_end_; month = next_month(month)) {
    const std::string key = month_key(month);
    const bool already = std::ranges::any_of(named, [&](const auto& by_reason) {
      return std::ranges::find(by_reason.second, key) != by_reason.second.end();
    });
    if (already) continue;
    auto& months = named[reason];
    months.insert(std::ranges::upper_bound(months, key), key);
  }
}

std::vector<PlanGap> PlanBook::gaps(const std::vector<StrategyCard>& cards) const {
  std::vector<PlanGap> out;
  for (const auto& card : cards) {
    auto it = gaps_.find(card.acct_id);
    if (it == gaps_.end()) continue;
    for (const auto& [reason, months] : it->second) out.push_back(PlanGap{card.acct_id, reason, months});
  }
  return out;
}

std::optional<GapReason> PlanBook::why_not_paid(const Bill& payment, Month month, const MonthProjection& mp) const {
  // A ticked month's amount is what its tick kept, never the person's own change.
  const bool ticked = inputs_.completions.contains(EventCompletion{std::string(event_type::bill), payment.id, month});
  if (ticked && foreign_.contains({payment.id, month_key(month), true})) return GapReason::already_paid;
  if (foreign_.contains({payment.id, month_key(month), true})) return GapReason::set_by_you;
  // Spending recorded this month comes off whatever amount the month has, so no entry makes it pay the share.
  if (payment.is_envelope && month == current_ && inputs_.spending_totals.contains(payment.id))
    return GapReason::envelope_spent;
  if (mp.bills_applied.contains(payment.id)) return std::nullopt;
  if (payment.start_month > month) return GapReason::not_started;
  if (payment.end_month && *payment.end_month < month) return GapReason::ended;
  if (bill_amount_for_month(payment, month, inputs_.monthly_overrides, inputs_.bill_changes).status ==
      BillAmountStatus::Stopped)
    return GapReason::ended;
  if (!bill_occurs_in_month(payment, month)) return GapReason::not_due;
  if (ticked) return GapReason::already_paid;
  if (payment.is_envelope && month == current_) return GapReason::envelope_spent;
  return std::nullopt;
}

}  // namespace tillora::strategy
