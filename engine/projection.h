// The month-by-month projection: every active account's balance at the end of
// each month from a start month to an end month, with what was paid in and out.
//
// `run_projection` is pure: it reads the inputs, never changes them, keeps
// nothing between calls and cannot fail. A month runs its steps in a fixed
// order (scenario, income, one-time income, bills, one-time expenses,
// transfers, month-end growth and interest, record), each step seeing the
// balances the earlier ones left. Debt accounts (cards and credit lines) hold
// negative balances while money is owed. Balances stay unrounded except where
// a step rounds them (payment amounts, caps, growth and interest); the month
// totals and net worth are rounded to cents.
#pragma once

#include "engine/debt_payment.h"
#include "engine/model.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tillora {

// The account's payment mode; none for every other account or payment type
// (a card in "fixed" or without a type, a credit line in "fixed", ...).
std::optional<PaymentMode> payment_mode_of_account(const Account& account);

// The account that pays or receives for an item without an account of its
// own (and pays a bill set to be paid from a card): the default account when
// it is active, else the lowest-id checking account, else the lowest-id
// account of any type; none without accounts.
std::optional<Id> fallback_account(const ProjectionInputs& inputs);

// Every account in the order that rule takes them: the first is the fallback
// account, and without any one account the fallback is the next after it.
// The forecast's answer carries it, so the page names the account that pays
// for an item without one, and the one that would once an account is gone,
// without a copy of the rule.
std::vector<Id> fallback_order(const ProjectionInputs& inputs);


// Amounts by id, unique ids in ascending order, read like a std::map<Id, double>.
//
// A projection holds three of these per month over hundreds of months; keeping
// each in one contiguous block instead of one tree node per id is what makes a
// long projection cheap to build, read and free.
class IdAmounts {
 public:
  using key_type = Id;
  using mapped_type = double;
  using value_type = std::pair<Id, double>;
  using size_type = std::size_t;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  IdAmounts() = default;
  // Like a map built from the list: ids sorted, the first of repeated ids kept.
  IdAmounts(std::initializer_list<value_type> items) : items_(items) {
    std::stable_sort(items_.begin(), items_.end(), key_less);
    items_.erase(std::unique(items_.begin(), items_.end(), [](const value_type& a, const value_type& b) {
      return a.first == b.first;
    }), items_.end());
  }

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  size_type size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }
  void reserve(size_type n) { items_.reserve(n); }

  iterator find(Id id) {
    auto it = lower_bound(id);
    return it != end() && it->first == id ? it : end();
  }
  const_iterator find(Id id) const {
    auto it = lower_bound(id);
    return it != end() && it->first == id ? it : end();
  }
  bool contains(Id id) const { return find(id) != end(); }
  double& at(Id id) {
    auto it = find(id);
    if (it == end()) throw std::out_of_range("IdAmounts::at");
    return it->second;
  }
  double at(Id id) const {
    auto it = find(id);
    if (it == end()) throw std::out_of_range("IdAmounts::at");
    return it->second;
  }
  double& operator[](Id id) { return emplace_at(lower_bound(id), id, 0.0, false)->second; }

  // Sets the id's amount; appending in ascending id order costs no search.
  iterator insert_or_assign(Id id, double amount) {
    if (items_.empty() || items_.back().first < id) {
      items_.emplace_back(id, amount);
      return end() - 1;
    }
    return emplace_at(lower_bound(id), id, amount, true);
  }
  size_type erase(Id id) {
    auto it = find(id);
    if (it == end()) return 0;
    items_.erase(it);
    return 1;
  }

  friend bool operator==(const IdAmounts&, const IdAmounts&) = default;
  friend bool operator==(const IdAmounts& a, const std::map<Id, double>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const value_type& x, const auto& y) { return x.first == y.first && x.second == y.second; });
  }

 private:
  static bool key_less(const value_type& a, const value_type& b) { return a.first < b.first; }
  iterator lower_bound(Id id) {
    return std::lower_bound(items_.begin(), items_.end(), id, [](const value_type& v, Id k) { return v.first < k; });
  }
  const_iterator lower_bound(Id id) const {
    return std::lower_bound(items_.begin(), items_.end(), id, [](const value_type& v, Id k) { return v.first < k; });
  }
  iterator emplace_at(iterator pos, Id id, double amount, bool assign) {
    if (pos != end() && pos->first == id) {
      if (assign) pos->second = amount;
      return pos;
    }
    return items_.emplace(pos, id, amount);
  }

  std::vector<value_type> items_;
};

struct MonthProjection {
  Month month;
  IdAmounts account_balances;  // month-end balances, after interest
  IdAmounts income_applied;    // stream id -> amount deposited
  IdAmounts bills_applied;     // bill id -> amount taken, after any refund
  IdAmounts interest_charged;  // debt account id -> interest added at month end (negative: more owed)
  std::vector<OneTimeIncome> one_time_income;
  std::vector<OneTimeExpense> one_time_expenses;
  std::vector<OneTimeTransfer> one_time_transfers;
  double total_income = 0.0;
  double total_expenses = 0.0;
  double net_worth = 0.0;
  std::optional<Id> active_scenario_id;
  std::string active_scenario_name;
};

struct ProjectionResult {
  Month start_month;
  Month end_month;
  std::optional<Id> sandbox_id;
  std::map<Id, std::string> accounts;
  std::vector<Id> fallback_accounts;  // fallback_order of the inputs
  std::map<Id, std::string> scenarios;
  std::map<Month, MonthProjection> months;  // start..end inclusive; empty when end < start
};

// Which bills each month's `bills_applied` lists: every bill the month
// charged, or only those of `only` (ids in ascending order). The months are
// worked out with every bill either way; this chooses what the result keeps.
struct ListedBills {
  std::optional<std::vector<Id>> only;
};

// Projects `inputs` over the months of `start` to `end` (both moved to the
// first of their month). `sandbox_id` is copied into the result unchanged.
ProjectionResult run_projection(const ProjectionInputs& inputs, const Date& start, const Date& end,
                                std::optional<Id> sandbox_id, const ListedBills& listed = {});

}  // namespace tillora
