// The realistic forecast model the benchmarks and the answers tests share, built in memory: 12
// accounts (3 cards, a credit line), 60 bills, 8 income streams (weekly and
// biweekly among them), 300 amount changes, 100 one-time items and 4 scenario
// switches, times a scale factor, starting in January 2026. A fixed seed makes
// every run measure the same model.
#pragma once

#include "engine/model.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tillora::bench {

// A small deterministic generator so every run measures the same model.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    s_ = s_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return s_ >> 33;
  }
  int below(int n) { return int(next() % std::uint64_t(n)); }
  double amount(double lo, double hi) { return lo + (hi - lo) * double(next() % 100000) / 100000.0; }

 private:
  std::uint64_t s_;
};

inline const Month kStart{std::chrono::year{2026}, std::chrono::January, std::chrono::day{1}};

inline Month month_at(int offset) {
  std::chrono::year_month ym = std::chrono::year_month{kStart.year(), kStart.month()} + std::chrono::months{offset};
  return Month{ym.year(), ym.month(), std::chrono::day{1}};
}

inline ProjectionInputs build_model(int scale, int span) {
  Rng rng(42);
  ProjectionInputs in;
  in.scenarios[1] = Scenario{"Current job", true};
  in.scenarios[2] = Scenario{"New job", false};
  in.scenarios[3] = Scenario{"Sabbatical", false};
  in.baseline_scenario_id = 1;

  // Per group of 12 accounts: 5 checking, 2 savings, 1 investment, 3 cards, 1 credit line.
  std::vector<Id> cash, debts;
  Id next_account = 1;
  for (int g = 0; g < scale; ++g) {
    auto add = [&](const char* type, double balance, std::optional<double> rate) {
      Account a;
      a.name = std::string(type) + " " + std::to_string(next_account);
      a.type = type;
      a.current_balance = balance;
      a.interest_rate = rate;
      in.accounts[next_account] = a;
      return next_account++;
    };
    for (int i = 0; i < 5; ++i) cash.push_back(add("checking", rng.amount(500, 8000), std::nullopt));
    for (int i = 0; i < 2; ++i) cash.push_back(add("savings", rng.amount(1000, 30000), 0.04));
    cash.push_back(add("investment", rng.amount(10000, 90000), 0.06));
    const char* card_modes[] = {"minimum", "full", "fixed"};
    for (const char* mode : card_modes) {
      Id id = add("credit_card", rng.amount(300, 6000), 0.22);
      in.accounts[id].cc_payment_type = mode;
      debts.push_back(id);
    }
    Id loc = add("line_of_credit", rng.amount(1000, 15000), 0.09);
    in.accounts[loc].loc_payment_type = "interest_only";
    debts.push_back(loc);
  }
  in.default_account_id = 1;

  const char* bill_freqs[] = {"monthly", "monthly", "monthly", "quarterly", "annual", "semiannual", "bimonthly"};
  for (int i = 0; i < 60 * scale; ++i) {
    Bill b;
    b.id = i + 1;
    b.label = "Bill " + std::to_string(b.id);
    b.default_amount = rng.amount(10, 1500);
    b.frequency = bill_freqs[rng.below(7)];
    b.start_month = month_at(-rng.below(24));
    if (rng.below(5) == 0) b.end_month = month_at(rng.below(span));
    b.pay_from_account_id = cash[std::size_t(rng.below(int(cash.size())))];
    if (i % 10 == 0) b.pay_to_account_id = debts[std::size_t(rng.below(int(debts.size())))];
    if (i % 7 == 0) b.escalation_rate = 0.03;
    if (i % 9 == 0) b.raise_month = std::uint32_t(1 + rng.below(12));
    if (i % 11 == 0) {
      b.is_seasonal = true;
      in.monthly_overrides[b.id] = {{12, b.default_amount * 2}, {7, b.default_amount / 2}};
    }
    if (i % 13 == 0) {
      b.is_envelope = true;
      in.spending_totals[b.id] = rng.amount(0, b.default_amount);
    }
    in.bills.push_back(b);
  }

  const char* stream_freqs[] = {"weekly", "biweekly", "monthly", "monthly", "quarterly", "annual", "monthly", "weekly"};
  for (int i = 0; i < 8 * scale; ++i) {
    IncomeStream s;
    s.id = i + 1;
    s.scenario_id = 1 + (i % 8 == 5 ? 1 : i % 8 == 6 ? 2 : 0);
    s.amount = rng.amount(200, 4000);
    s.frequency = stream_freqs[i % 8];
    s.start_month = month_at(-rng.below(12));
    s.deposit_account_id = cash[std::size_t(rng.below(int(cash.size())))];
    s.escalation_rate = 0.02;
    in.income_streams.push_back(s);
  }

  // Amount changes: three quarters on bills, the rest on streams, each item's
  // list ascending by month.
  const AmountChangeKind kinds[] = {AmountChangeKind::set, AmountChangeKind::percent, AmountChangeKind::percent,
                                    AmountChangeKind::set, AmountChangeKind::resume};
  for (int i = 0; i < 300 * scale; ++i) {
    AmountChange c{month_at(rng.below(span)), kinds[rng.below(5)], rng.amount(-5, 400), rng.below(6) == 0};
    if (c.kind == AmountChangeKind::percent) c.value = rng.amount(-10, 10);
    auto& list = i % 4 == 3 ? in.income_changes[1 + rng.below(8 * scale)] : in.bill_changes[1 + rng.below(60 * scale)];
    list.push_back(c);
  }
  for (auto* changes : {&in.bill_changes, &in.income_changes})
    for (auto& [id, list] : *changes)
      std::stable_sort(list.begin(), list.end(), [](const AmountChange& a, const AmountChange& b) {
        return a.effective_month < b.effective_month;
      });

  for (int i = 0; i < 100 * scale; ++i) {
    Id id = i / 3 + 1;
    Month when = month_at(rng.below(std::min(span, 120)));
    Id from = cash[std::size_t(rng.below(int(cash.size())))];
    switch (i % 3) {
      case 0: in.one_time_income.push_back({id, "Bonus", rng.amount(100, 5000), when, from}); break;
      case 1: in.one_time_expenses.push_back({id, "Repair", rng.amount(50, 3000), when, from}); break;
      default:
        in.one_time_transfers.push_back(
            {id, "Pay down", rng.amount(100, 2000), when, from, debts[std::size_t(rng.below(int(debts.size())))]});
    }
  }

  for (int i = 0; i < 4 * scale; ++i)
    in.scenario_switches.push_back({std::nullopt, Id(1 + i % 3), month_at(12 + i * span / (4 * scale + 1))});

  for (int i = 0; i < 20 * scale; ++i)
    in.completions.insert({"bill", 1 + rng.below(60 * scale), month_at(rng.below(3))});
  in.completions.insert({"paycheck", 11, kStart});  // paycheck 1 of the weekly stream 1
  return in;
}

// The month checklist's model over the same rows: completions numbered in
// order, a few spending entries on each envelope bill in the first month, and
// every fifth bill locked.
inline ThisMonthInputs build_checklist_model(const ProjectionInputs& in) {
  ThisMonthInputs out;
  static_cast<ProjectionInputs&>(out) = in;
  for (Bill& b : out.bills) b.is_locked = b.id % 5 == 0;
  Id next = 1;
  for (const EventCompletion& c : in.completions) out.completion_ids[c] = next++;
  for (const Bill& b : in.bills) {
    if (!b.is_envelope) continue;
    auto& entries = out.spending_entries[{b.id, kStart}];
    for (int i = 0; i < 3; ++i) entries.push_back({next++, 12.5 * (i + 1), i == 1 ? std::nullopt : std::optional<std::string>("Market")});
  }
  return out;
}

}  // namespace tillora::bench
