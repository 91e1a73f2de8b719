/*
 * Builds the JSON answer for one month's checklist from a ThisMonthView. Bills, income streams,
 * one-time items and transfers each become an object, gathered into arrays under fixed keys beside
 * the month. The helpers write absent optionals as null, months through month_key, money through
 * money_to_json and stored flags as 1 or 0. A bill with an envelope also gets its spending entries
 * and its spent and remaining totals.
 */
#include "db-loader/this_month_json.h"

#include "db-loader/projection_json.h"

#include <cmath>

namespace tillora {

namespace {

using nlohmann::json;

template <typename T>
json optional_value(const std::optional<T>& v) {
  // Absent becomes JSON null, not a missing key, so these objects keep the same keys whatever is
  // set.
  return v ? json(*v) : json(nullptr);
}

json optional_month(const std::optional<Month>& m) { return m ? json(month_key(*m)) : json(nullptr); }

// The is_* fields go out as integers 0 or 1, while completed stays a JSON boolean.
json flag(bool b) { return b ? 1 : 0; }

json bill_object(const ThisMonthBill& b) {
  // A non-finite escalation rate is written as null like an absent one, since JSON has no number
  // for NaN or infinity.
  json o = {
      {"category", optional_value(b.category)},
      {"completed", b.completed},
      {"completion_id", optional_value(b.completion_id)},
      {"default_amount", money_to_json(b.default_amount)},
      {"display_amount", money_to_json(b.display_amount)},
      {"end_month", optional_month(b.end_month)},
      {"escalation_rate", b.escalation_rate && std::isfinite(*b.escalation_rate) ? json(*b.escalation_rate)
                                                                                  : json(nullptr)},
      {"frequency", b.frequency},
      {"id", b.id},
      {"is_auto_generated", flag(b.is_auto_generated)},
      {"is_envelope", flag(b.is_envelope)},
      {"is_locked", flag(b.is_locked)},
      {"is_seasonal", flag(b.is_seasonal)},
      {"label", b.label},
      {"pay_from_account_id", optional_value(b.pay_from_account_id)},
      {"pay_to_account_id", optional_value(b.pay_to_account_id)},
      {"start_month", month_key(b.start_month)},
  };
  // Only envelope bills get these extra keys. Each entry repeats its bill's id as bill_id, so an
  // entry read on its own still names its bill.
  if (b.envelope) {
    json entries = json::array();
    for (const SpendingEntry& e : b.envelope->spending_entries)
      entries.push_back({{"amount", money_to_json(e.amount)},
                         {"bill_id", b.id},
                         {"id", e.id},
                         {"label", optional_value(e.label)}});
    o["spending_entries"] = std::move(entries);
    o["spent_amount"] = money_to_json(b.envelope->spent_amount);
    o["remaining_amount"] = money_to_json(b.envelope->remaining_amount);
  }
  return o;
}

json income_object(const ThisMonthIncome& i) {
  json o = {
      {"amount", money_to_json(i.amount)},
      {"completed", i.completed},
      {"completion_id", optional_value(i.completion_id)},
      {"deposit_account_id", optional_value(i.deposit_account_id)},
      {"frequency", i.frequency},
      {"id", i.id},
      {"label", i.label},
      {"start_month", month_key(i.start_month)},
  };
  // Unlike the null fields above, these two keys are left out entirely when absent.
  if (i.original_stream_id) o["original_stream_id"] = *i.original_stream_id;
  if (i.monthly_amount) o["monthly_amount"] = money_to_json(*i.monthly_amount);
  return o;
}

// Expenses and income share this shape and differ only in the account key the caller passes:
// pay_from_account_id for expenses, deposit_account_id for income.
json one_time_object(const ThisMonthOneTime& t, const char* account_key) {
  return {
      {"amount", money_to_json(t.amount)},
      {"completed", t.completed},
      {"completion_id", optional_value(t.completion_id)},
      {"id", t.id},
      {"label", optional_value(t.label)},
      {account_key, optional_value(t.account_id)},
  };
}

json transfer_object(const ThisMonthTransfer& t) {
  return {
      {"amount", money_to_json(t.amount)},
      {"completed", t.completed},
      {"completion_id", optional_value(t.completion_id)},
      {"from_account_id", optional_value(t.from_account_id)},
      {"id", t.id},
      {"label", optional_value(t.label)},
      {"to_account_id", optional_value(t.to_account_id)},
  };
}

// Keeps the input order, and an empty vector gives an empty array rather than null.
template <typename Item, typename Fn>
json array_of(const std::vector<Item>& items, Fn to_json) {
  json a = json::array();
  for (const Item& item : items) a.push_back(to_json(item));
  return a;
}

}  // namespace

json this_month_to_json(const ThisMonthView& view) {
  return {
      {"bills", array_of(view.bills, bill_object)},
      {"income_streams", array_of(view.income_streams, income_object)},
      {"month", month_key(view.month)},
      {"one_time_expenses",
       array_of(view.one_time_expenses, [](const ThisMonthOneTime& t) { return one_time_object(t, "pay_from_account_id"); })},
      {"one_time_income",
       array_of(view.one_time_income, [](const ThisMonthOneTime& t) { return one_time_object(t, "deposit_account_id"); })},
      {"one_time_transfers", array_of(view.one_time_transfers, transfer_object)},
  };
}

}  // namespace tillora
