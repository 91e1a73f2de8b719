// The plan as the preview and apply commands answer it: each card's payoff
// month, the debt-free month, the entries and the months a card is not paid
// its share, with the reason's word.
#include <cmath>

#include "prune/strategy.h"

namespace tillora::strategy {

namespace {

// An infinite or NaN amount, rate or total is answered as JSON null rather than as a number.
nlohmann::json number_or_null(double x) { return std::isfinite(x) ? nlohmann::json(x) : nlohmann::json(nullptr); }

}  // namespace

// Reached through the trailing return only for a value outside the enum, which reads as
// "unsettled".
std::string_view gap_reason_code(GapReason reason) {
  switch (reason) {
    case GapReason::not_due: return "not_due";
    case GapReason::not_started: return "not_started";
    case GapReason::ended: return "ended";
    case GapReason::set_by_you: return "set_by_you";
    case GapReason::already_paid: return "already_paid";
    case GapReason::envelope_spent: return "envelope_spent";
    case GapReason::others_pay_more: return "others_pay_more";
    case GapReason::unsettled: return "unsettled";
  }
  return "unsettled";
}

// Walks the projected months in the map's ascending order and gives each id the first month its
// balance rises above -0.005. For example, a balance of -0.004 in a month counts as paid off in
// that month. An id that never gets there is absent from the result. A repeated id is handled
// once, because the set keeps one copy and emplace keeps the first month.
std::map<std::int64_t, std::string> payoff_months(std::span<const std::int64_t> ids, const ProjectionResult& result) {
  std::map<std::int64_t, std::string> out;
  std::set<std::int64_t> unpaid(ids.begin(), ids.end());
  for (const auto& [month, mp] : result.months) {
    // Stops scanning once every card has a month, so later months are never read.
    if (unpaid.empty()) break;
    const std::string text = month_key(month);
    for (std::int64_t id : ids) {
      if (!unpaid.contains(id)) continue;
      auto it = mp.account_balances.find(id);
      // Owing less than half a cent is owing nothing, as the page shows it. NaN is not paid.
      if (it != mp.account_balances.end() && it->second > -0.005) {
        out.emplace(id, text);
        unpaid.erase(id);
      }
    }
  }
  return out;
}

// With no cards, or with any card lacking a payoff month, there is no debt-free month. Otherwise
// the latest payoff month wins, compared as text.
std::optional<std::string> debt_free_month(const StrategyPlan& plan) {
  std::optional<std::string> latest;
  for (const auto& card : plan.cards) {
    auto it = plan.payoff_months.find(card.acct_id);
    if (it == plan.payoff_months.end()) return std::nullopt;
    if (!latest || it->second > *latest) latest = it->second;
  }
  return latest;
}

nlohmann::json plan_to_json(const StrategyPlan& plan) {
  nlohmann::json order = nlohmann::json::array();
  for (const auto& card : plan.cards) {
    auto payoff = plan.payoff_months.find(card.acct_id);
    order.push_back({{"acct_id", card.acct_id},
                     {"apr", number_or_null(card.rate)},
                     {"balance", number_or_null(card.balance)},
                     {"min_payment", number_or_null(card.min_payment)},
                     {"name", card.name},
                     {"payoff_month", payoff == plan.payoff_months.end() ? nlohmann::json(nullptr)
                                                                         : nlohmann::json(payoff->second)}});
  }
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& e : plan.schedule_entries) {
    entries.push_back({{"amount", number_or_null(e.amount)},
                       {"bill_id", e.bill_id},
                       {"effective_month", e.effective_month},
                       {"label", e.label},
                       {"one_month", e.one_month}});
  }
  nlohmann::json gaps = nlohmann::json::array();
  for (const auto& g : plan.gaps) {
    std::string name;
    // The last card with a matching id gives the name; a gap whose card is not in the plan gets an
    // empty name.
    for (const auto& card : plan.cards) {
      if (card.acct_id == g.acct_id) name = card.name;
    }
    gaps.push_back({{"acct_id", g.acct_id}, {"months", g.months}, {"name", name}, {"reason", gap_reason_code(g.reason)}});
  }
  auto last = debt_free_month(plan);
  return {{"attack_order", std::move(order)},
          {"off_budget", std::move(gaps)},
          {"debt_free_month", last ? nlohmann::json(*last) : nlohmann::json(nullptr)},
          {"monthly_budget", number_or_null(plan.monthly_budget)},
          {"schedule_entries", std::move(entries)},
          {"total_interest", number_or_null(plan.total_interest)}};
}

}  // namespace tillora::strategy
