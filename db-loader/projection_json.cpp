#include "db-loader/projection_json.h"

#include <cmath>
#include <optional>
#include <utility>

namespace tillora {

namespace {

using nlohmann::json;

template <typename T>
json optional_value(const std::optional<T>& v) {
  return v ? json(*v) : json(nullptr);
}

json item_object(const OneTimeIncome& item) {
  json::object_t o;
  o.emplace("amount", money_to_json(item.amount));
  o.emplace("deposit_account_id", optional_value(item.deposit_account_id));
  o.emplace("id", item.id);
  o.emplace("label", optional_value(item.label));
  o.emplace("planned_month", month_key(item.planned_month));
  return o;
}

json item_object(const OneTimeExpense& item) {
  json::object_t o;
  o.emplace("amount", money_to_json(item.amount));
  o.emplace("id", item.id);
  o.emplace("label", optional_value(item.label));
  o.emplace("pay_from_account_id", optional_value(item.pay_from_account_id));
  o.emplace("planned_month", month_key(item.planned_month));
  return o;
}

json item_object(const OneTimeTransfer& item) {
  json::object_t o;
  o.emplace("amount", money_to_json(item.amount));
  o.emplace("from_account_id", optional_value(item.from_account_id));
  o.emplace("id", item.id);
  o.emplace("label", optional_value(item.label));
  o.emplace("planned_month", month_key(item.planned_month));
  o.emplace("to_account_id", optional_value(item.to_account_id));
  return o;
}

template <typename Item>
json item_array(const std::vector<Item>& items) {
  json::array_t a;
  a.reserve(items.size());
  for (const Item& item : items) a.push_back(item_object(item));
  return a;
}

json month_object(const MonthProjection& mp) {
  // Members in byte order, so each insertion lands at the end of the map.
  json::object_t o;
  auto add = [&o](const char* key, json value) { o.emplace_hint(o.end(), key, std::move(value)); };
  add("account_balances", amount_map_to_json(mp.account_balances));
  add("active_scenario_id", optional_value(mp.active_scenario_id));
  add("active_scenario_name", mp.active_scenario_name);
  add("bills_applied", amount_map_to_json(mp.bills_applied));
  add("income_applied", amount_map_to_json(mp.income_applied));
  add("month", month_key(mp.month));
  add("net_worth", money_to_json(mp.net_worth));
  add("one_time_expenses", item_array(mp.one_time_expenses));
  add("one_time_income", item_array(mp.one_time_income));
  add("one_time_transfers", item_array(mp.one_time_transfers));
  add("total_expenses", money_to_json(mp.total_expenses));
  add("total_income", money_to_json(mp.total_income));
  return o;
}

}  // namespace

json money_to_json(double amount) {
  const double rounded = round_cents(amount);
  return std::isfinite(rounded) ? json(rounded) : json(nullptr);
}

json amount_map_to_json(const std::map<Id, double>& amounts) {
  json::object_t o;
  for (const auto& [id, amount] : amounts) o.emplace(std::to_string(id), money_to_json(amount));
  return o;
}

json id_name_map_to_json(const std::map<Id, std::string>& names) {
  json::object_t o;
  for (const auto& [id, name] : names) o.emplace(std::to_string(id), name);
  return o;
}

json projection_to_json(const ProjectionResult& result) {
  json::object_t months;
  // Month texts sort in calendar order, so each goes in at the end.
  for (const auto& [month, mp] : result.months) months.emplace_hint(months.end(), month_key(month), month_object(mp));

  json::object_t doc;
  doc.emplace("start_month", month_key(result.start_month));
  doc.emplace("end_month", month_key(result.end_month));
  doc.emplace("sandbox_id", optional_value(result.sandbox_id));
  doc.emplace("generated_at", nullptr);
  doc.emplace("accounts", id_name_map_to_json(result.accounts));
  doc.emplace("scenarios", id_name_map_to_json(result.scenarios));
  doc.emplace("months", std::move(months));
  doc.emplace("chart_series", json::array());
  return doc;
}

}  // namespace tillora
