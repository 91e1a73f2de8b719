// The projection and checklist documents built as values of the value model
// and written by its `dump`, as the answers were made before they were written
// straight to text: the reference the text writers are compared with, byte
// for byte. Deliberately plain (each id-keyed object is a map filled in any
// order), so it shares no ordering code with the writers.
#pragma once

#include "engine/projection.h"
#include "engine/this_month.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <string>

namespace tillora::reference {

using nlohmann::json;

inline std::string dump(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }

// Rounds once more through round_cents. The tests expect 0.125 to give 0.13 and the largest double
// to give null, because its rounding is not finite.
inline json money_to_json(double amount) {
  const double rounded = round_cents(amount);
  return std::isfinite(rounded) ? json(rounded) : json(nullptr);
}

// An absent optional becomes JSON null rather than an omitted member, so every key is always
// present.
template <typename T>
json optional_value(const std::optional<T>& v) {
  return v ? json(*v) : json(nullptr);
}

// Keys are the ids' decimal texts. The value model's object keeps its keys in byte order, so ids 2
// and 10 are dumped as "10" before "2", whatever order the map is walked in.
template <typename Map>
json amounts(const Map& m) {
  json o = json::object();
  for (const auto& [id, amount] : m) o[std::to_string(id)] = money_to_json(amount);
  return o;
}

// Same key form as amounts(), with text values that the dump escapes, or repairs if the bytes are
// invalid UTF-8.
inline json names(const std::map<Id, std::string>& m) {
  json o = json::object();
  for (const auto& [id, name] : m) o[std::to_string(id)] = name;
  return o;
}

// The member order written here does not matter: the object sorts its keys, and that sorted order
// is what the text writers must reproduce.
inline json item(const OneTimeIncome& i) {
  return {{"amount", money_to_json(i.amount)}, {"deposit_account_id", optional_value(i.deposit_account_id)},
          {"id", i.id}, {"label", optional_value(i.label)}, {"planned_month", month_key(i.planned_month)}};
}

inline json item(const OneTimeExpense& i) {
  return {{"amount", money_to_json(i.amount)}, {"pay_from_account_id", optional_value(i.pay_from_account_id)},
          {"id", i.id}, {"label", optional_value(i.label)}, {"planned_month", month_key(i.planned_month)}};
}

inline json item(const OneTimeTransfer& i) {
  return {{"amount", money_to_json(i.amount)}, {"from_account_id", optional_value(i.from_account_id)},
          {"to_account_id", optional_value(i.to_account_id)}, {"id", i.id}, {"label", optional_value(i.label)},
          {"planned_month", month_key(i.planned_month)}};
}

// Unlike the id-keyed objects, arrays keep the vector's order exactly.
template <typename Item>
json items(const std::vector<Item>& list) {
  json a = json::array();
  for (const Item& i : list) a.push_back(item(i));
  return a;
}

// Each month's object repeats its own month text under "month", alongside the same text used as
// its key.
inline json projection_value(const ProjectionResult& r) {
  json months = json::object();
  for (const auto& [month, mp] : r.months) {
    months[month_key(month)] = {
        {"month", month_key(month)},
        {"account_balances", amounts(mp.account_balances)},
        {"income_applied", amounts(mp.income_applied)},
        {"bills_applied", amounts(mp.bills_applied)},
        {"one_time_income", items(mp.one_time_income)},
        {"one_time_expenses", items(mp.one_time_expenses)},
        {"one_time_transfers", items(mp.one_time_transfers)},
        {"total_income", money_to_json(mp.total_income)},
        {"total_expenses", money_to_json(mp.total_expenses)},
        {"net_worth", money_to_json(mp.net_worth)},
        {"active_scenario_id", optional_value(mp.active_scenario_id)},
        {"active_scenario_name", mp.active_scenario_name},
    };
  }
  // generated_at is always null and chart_series always an empty array, so these two members never
  // vary with the result.
  return {{"start_month", month_key(r.start_month)}, {"end_month", month_key(r.end_month)},
          {"sandbox_id", optional_value(r.sandbox_id)}, {"generated_at", nullptr},
          {"fallback_account_ids", r.fallback_accounts},
          {"accounts", names(r.accounts)}, {"scenarios", names(r.scenarios)},
          {"months", std::move(months)}, {"chart_series", json::array()}};
}

// Gives the month's key text, or null when the month is absent.
inline json optional_month(const std::optional<Month>& m) { return m ? json(month_key(*m)) : json(nullptr); }

// Some flags are written as the integers 1 and 0 rather than booleans, while members such as
// "completed" stay JSON booleans.
inline json flag(bool b) { return b ? 1 : 0; }

// Money fields go through money_to_json. escalation_rate is written unrounded, and null when
// absent or not finite. amount_kept and completed are written as given.
inline json bill_object(const ThisMonthBill& b) {
  json o = {
      {"amount_kept", b.amount_kept},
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
  // The envelope members are added only for bills that have an envelope, so other bills lack these
  // keys entirely rather than carrying nulls.
  if (b.envelope) {
    json entries = json::array();
    // Each spending entry repeats its bill's id as bill_id.
    for (const SpendingEntry& e : b.envelope->spending_entries)
      entries.push_back({{"amount", money_to_json(e.amount)},
                         {"bill_id", b.id},
                         {"id", e.id},
                         {"label", optional_value(e.label)}});
    o["spending_entries"] = std::move(entries);
    o["spent_amount"] = money_to_json(b.envelope->spent_amount);
    o["remaining_amount"] = money_to_json(b.envelope->remaining_amount);
    o["budget_amount"] = money_to_json(b.envelope->budget_amount);
  }
  return o;
}

inline json income_object(const ThisMonthIncome& i) {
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
  // Unlike the nullable members above, these two are left out when absent instead of being written
  // as null.
  if (i.original_stream_id) o["original_stream_id"] = *i.original_stream_id;
  if (i.monthly_amount) o["monthly_amount"] = money_to_json(*i.monthly_amount);
  return o;
}

// account_key names the account member, so one shape serves expenses ("pay_from_account_id") and
// income ("deposit_account_id").
inline json one_time_object(const ThisMonthOneTime& t, const char* account_key) {
  return {
      {"amount", money_to_json(t.amount)},
      {"completed", t.completed},
      {"completion_id", optional_value(t.completion_id)},
      {"id", t.id},
      {"label", optional_value(t.label)},
      {account_key, optional_value(t.account_id)},
  };
}

inline json transfer_object(const ThisMonthTransfer& t) {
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

// Maps each item through to_json, keeping the vector's order.
template <typename Item, typename Fn>
json array_of(const std::vector<Item>& items, Fn to_json) {
  json a = json::array();
  for (const Item& item : items) a.push_back(to_json(item));
  return a;
}

// The lambdas bind the account key for each one-time list, since one_time_object takes two
// arguments and array_of passes only the item.
inline json this_month_value(const ThisMonthView& view) {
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

}  // namespace tillora::reference
