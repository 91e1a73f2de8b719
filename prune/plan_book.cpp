/*
 * Builds Prune's schedule entries as amount changes written into a working copy of the projection
 * inputs, so each later projection sees the plan so far. The free helpers map accounts to the
 * bills paying into them and step through months. count_minimums projects the current month to set
 * each card's minimum and keeps that month in month0_, which hold_computed_payments reads.
 * measure_charges fills others_ and own_, which pay_share reads with at(), so it has to run before
 * pay_share. add and drop_from keep entries_, sequence_ and inputs_.bill_changes in step with one
 * another.
 */
#include "prune/plan_book.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/vocabulary.h"

namespace tillora::strategy {

namespace {

// A lasting empty list, so bills_into can return a reference for an account that no bill pays
// into.
const std::vector<std::int64_t> kNoPlanBills;

}  // namespace

// Bills keep the order of inputs.bills; a bill without a pay-to account is left out.
std::map<std::int64_t, std::vector<Id>> bills_paying_into(const ProjectionInputs& inputs) {
  std::map<std::int64_t, std::vector<Id>> into;
  for (const Bill& bill : inputs.bills) {
    if (account_ref_set(bill.pay_to_account_id)) into[*bill.pay_to_account_id].push_back(bill.id);
  }
  return into;
}

// A bill the month did not apply counts as 0.
double paid_by(const MonthProjection& mp, Id bill) {
  auto it = mp.bills_applied.find(bill);
  return it == mp.bills_applied.end() ? 0.0 : it->second;
}

// The result is always the first of the month, whatever m's day. For example, 2026-11 plus 3 is
// 2027-02-01, and a negative n steps back.
Month plus_months(Month m, int n) {
  return std::chrono::year_month_day{(std::chrono::year_month{m.year(), m.month()} + std::chrono::months{n}) /
                                     std::chrono::day{1}};
}

const std::vector<std::int64_t>& PlanBook::bills_into(std::int64_t acct) const {
  auto it = into_.find(acct);
  return it == into_.end() ? kNoPlanBills : it->second;
}

// The minimum is what the bills paying into the card pay in the current month alone, with ticks
// cleared. For example, a payment bill of 35 plus a fee bill of 4.5 gives 39.5.
void PlanBook::count_minimums(std::vector<StrategyCard>& cards) {
  month0_ = first_month_without_ticks(current_);
  ProjectionInputs regular = inputs_;
  regular.completions.clear();
  std::set<Id> payment_bills;
  for (const StrategyCard& card : cards) payment_bills.insert(card.bill_id);
  std::set<Id> planned_into;
  for (const StrategyCard& card : cards) {
    for (Id bill : bills_into(card.acct_id)) planned_into.insert(bill);
  }
  // The predicate also edits the bills it keeps. A bill paying into a card that is not a payment
  // bill is dropped unless it is monthly.
  std::erase_if(regular.bills, [&](Bill& b) {
    if (!planned_into.contains(b.id)) return false;
    if (auto it = regular.bill_changes.find(b.id); it != regular.bill_changes.end())
      std::erase_if(it->second, [&](const AmountChange& c) { return c.one_month && c.effective_month == current_; });
    if (!payment_bills.contains(b.id)) return b.frequency != frequency::monthly;
    // The payment bill's amount is the card's whether or not it falls due now.
    b.frequency = std::string(frequency::monthly);
    b.start_month = std::min(b.start_month, current_);
    return false;
  });
  ProjectionResult result = run_projection(regular, current_, current_, std::nullopt);
  // An empty projection leaves a blank month, in which every bill pays 0, so every minimum is 0.
  const MonthProjection month0 = result.months.empty() ? MonthProjection{} : std::move(result.months.begin()->second);
  for (StrategyCard& card : cards) {
    double all = 0.0;
    for (Id bill : bills_into(card.acct_id)) all += paid_by(month0, bill);
    card.min_payment = round_cents_even(all);
  }
}

// For cards whose payment is computed, each other non-payment bill paying into the card gets an
// entry in each month it follows its mode. The amount is the bill's current-month amount when it
// follows its mode now and was applied in month0_, and otherwise the card's mode_minimum.
void PlanBook::hold_computed_payments(const std::vector<StrategyCard>& cards) {
  std::set<std::int64_t> payment_bills;
  for (const auto& card : cards) payment_bills.insert(card.bill_id);
  for (const auto& card : cards) {
    if (!card.payment_computed) continue;
    for (Id bill_id : bills_into(card.acct_id)) {
      const Bill* b = bill(bill_id);
      if (b == nullptr || payment_bills.contains(bill_id)) continue;
      const double amount = follows_mode(*b, current_) && month0_.bills_applied.contains(bill_id)
                                ? round_cents_even(paid_by(month0_, bill_id))
                                : card.mode_minimum;
      for (int k = 0; k < months_; ++k) {
        const Month month = plus_months(current_, k);
        // Months after the bill's end month are never held.
        if (b->end_month && *b->end_month < month) break;
        if (!follows_mode(*b, month)) continue;
        const std::string key = month_key(month);
        // When an entry already sits at this bill and month without the one-month flag, the plan's
        // entry goes beside it as one-month; when both kinds are there, nothing is added.
        const bool beside = foreign_.contains({bill_id, key, false});
        if (beside && foreign_.contains({bill_id, key, true})) continue;
        add(PlanEntry{key, "Prune: minimum payment held", bill_id, amount, beside});
      }
    }
  }
}

// Projects only the bills paying into the cards, with income, one-off items and ticks removed and
// every card's balance set to 1e15. What each bill charges per month from current_ is then kept by
// offset.
void PlanBook::measure_charges(const std::vector<StrategyCard>& cards) {
  std::set<Id> into_cards;
  for (const auto& card : cards) {
    for (Id bill : bills_into(card.acct_id)) into_cards.insert(bill);
  }
  ProjectionInputs model = inputs_;
  std::erase_if(model.bills, [&](const Bill& b) { return !into_cards.contains(b.id); });
  model.income_streams.clear();
  model.one_time_income.clear();
  model.one_time_expenses.clear();
  model.one_time_transfers.clear();
  model.completions.clear();
  for (const auto& card : cards) model.accounts.at(card.acct_id).current_balance = 1e15;
  const ProjectionResult charges = run_projection(model, current_, horizon_end_, std::nullopt);

  for (const auto& card : cards) {
    auto& others = others_[card.acct_id];
    auto& own = own_[card.bill_id];
    others.assign(months_, 0.0);
    own.assign(months_, std::nullopt);
    for (const auto& [month, mp] : charges.months) {
      // k counts months from current_; the vectors hold months_ slots.
      const int k = months_between(current_, month);
      for (Id bill : bills_into(card.acct_id)) {
        if (bill != card.bill_id) others[k] += paid_by(mp, bill);
      }
      // own[k] stays empty in any month the payment bill is not applied, and pay_share writes
      // nothing for those months.
      if (mp.bills_applied.contains(card.bill_id)) own[k] = paid_by(mp, card.bill_id);
    }
  }
}

// Replaces the card's entries from `from` on. In each month the payment bill runs, it pays the
// share minus what the other bills into the card pay, never below 0; for example, a share of 200
// with others at 45.5 pays 154.5.
void PlanBook::pay_share(const StrategyCard& card, Month from, double share, const std::string& label, bool marked) {
  drop_from(card.bill_id, from);
  // A `from` before current_ starts at offset 0.
  const int first = std::max(0, months_between(current_, from));
  auto& shares = share_[card.acct_id];
  shares.resize(months_);
  for (int k = first; k < months_; ++k) shares[k] = Share{share, label};
  const Bill* payment = bill(card.bill_id);
  if (payment == nullptr) return;
  const auto& others = others_.at(card.acct_id);
  const auto& runs = own_.at(card.bill_id);
  for (int k = first; k < months_; ++k) {
    if (!runs[k]) continue;
    const Month month = plus_months(current_, k);
    const double amount = round_cents_even(std::max(0.0, share - others[k]));
    const BillAmount now = bill_amount_for_month(*payment, month, inputs_.monthly_overrides, inputs_.bill_changes);
    const bool computed = now.status == BillAmountStatus::Normal && card.payment_computed;
    // Amounts are compared in whole cents. A month already at that amount is skipped unless the
    // payment is computed or it is the first month of a marked share.
    const bool unchanged = !computed && now.status != BillAmountStatus::Stopped &&
                           std::llround(now.amount * 100.0) == std::llround(amount * 100.0);
    if (unchanged && !(marked && k == first)) continue;
    const std::string key = month_key(month);
    const bool beside = foreign_.contains({card.bill_id, key, false});
    if (beside && foreign_.contains({card.bill_id, key, true})) continue;
    add(PlanEntry{key, entry_label(label, amount), card.bill_id, amount, beside});
  }
}

// The payoff month keeps its entry; only the months after it are dropped.
void PlanBook::trim_after(const StrategyCard& card, const std::string& payoff) {
  const Month after = next_month(month_of(payoff));
  drop_from(card.bill_id, after);
}

// Ordered by month key; within a month, by when each entry was last added.
std::vector<PlanEntry> PlanBook::entries() const {
  std::vector<PlanEntry> out;
  for (const auto& [bill, list] : entries_) out.insert(out.end(), list.begin(), list.end());
  std::stable_sort(out.begin(), out.end(), [&](const PlanEntry& a, const PlanEntry& b) {
    if (a.effective_month != b.effective_month) return a.effective_month < b.effective_month;
    return sequence_.at(key(a)) < sequence_.at(key(b));
  });
  return out;
}

// An amount below half a cent is labelled as covered by the other bills.
std::string PlanBook::entry_label(const std::string& label, double amount) {
  return amount < 0.005 ? std::string("Prune: other bills pay the share") : label;
}

// The ticks are cleared only for this projection and put back afterwards, so inputs_ keeps them.
MonthProjection PlanBook::first_month_without_ticks(Month month) {
  auto ticks = std::exchange(inputs_.completions, {});
  ProjectionResult result = run_projection(inputs_, month, month, std::nullopt);
  inputs_.completions = std::move(ticks);
  return result.months.empty() ? MonthProjection{} : std::move(result.months.begin()->second);
}

// A linear search; the pointer points into inputs_.bills, or is null for an unknown id.
const Bill* PlanBook::bill(Id id) const {
  for (const Bill& b : inputs_.bills) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

bool PlanBook::follows_mode(const Bill& b, Month month) const {
  return bill_amount_for_month(b, month, inputs_.monthly_overrides, inputs_.bill_changes).status ==
         BillAmountStatus::Normal;
}

// Skipped when an entry of that key already exists outside the book. Otherwise an amount change of
// the same month and one-month flag is replaced, or a new one is inserted after any changes of the
// same month, keeping the list in month order. A re-added key takes a fresh sequence number, so it
// sorts last within its month.
void PlanBook::add(PlanEntry entry) {
  if (foreign_.contains(key(entry))) return;
  const Month month = month_of(entry.effective_month);
  auto& changes = inputs_.bill_changes[entry.bill_id];
  const AmountChange change{month, AmountChangeKind::set, entry.amount, entry.one_month};
  auto same = std::ranges::find_if(changes, [&](const AmountChange& c) {
    return c.one_month == entry.one_month && c.effective_month == month;
  });
  if (same != changes.end()) {
    *same = change;
  } else {
    auto at = std::ranges::upper_bound(changes, month, {}, &AmountChange::effective_month);
    changes.insert(at, change);
  }
  auto& list = entries_[entry.bill_id];
  std::erase_if(list, [&](const PlanEntry& e) { return key(e) == key(entry); });
  sequence_.insert_or_assign(key(entry), next_sequence_++);
  list.push_back(std::move(entry));
}

// Month keys are compared as text. Any amount change at a dropped entry's month and one-month flag
// is removed, and a bill with no changes gets an empty list.
void PlanBook::drop_from(std::int64_t bill, Month month) {
  auto it = entries_.find(bill);
  if (it == entries_.end()) return;
  const std::string from = month_key(month);
  std::set<std::pair<Month, bool>> dropped;
  std::erase_if(it->second, [&](const PlanEntry& e) {
    if (e.effective_month < from) return false;
    dropped.emplace(month_of(e.effective_month), e.one_month);
    sequence_.erase(key(e));
    return true;
  });
  std::erase_if(inputs_.bill_changes[bill], [&](const AmountChange& c) {
    return dropped.contains({c.effective_month, c.one_month});
  });
}

}  // namespace tillora::strategy
