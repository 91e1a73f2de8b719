#include "db-loader/projection_json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tillora {

namespace {

using nlohmann::json;

// A key whose order is the byte order of the id's decimal text, so the members
// of an id-keyed object can be put in order without comparing texts. '-'
// sorts before every digit, so negative ids come first. Then the digits of the
// magnitude (at most 19), padded with zeros to 19 places, compare as the texts
// do, except that a text and its extensions by zeros ("1", "10", "100") pad
// alike: the shorter, a prefix of the others, sorts first, hence the digit
// count last.
struct TextOrder {
  bool non_negative;
  std::uint64_t padded;
  unsigned digits;
  auto operator<=>(const TextOrder&) const = default;
};

TextOrder text_order(Id id) {
  static constexpr auto pow10 = [] {
    std::array<std::uint64_t, 20> p{};
    std::uint64_t v = 1;
    for (std::uint64_t& x : p) {
      x = v;
      v *= 10;
    }
    return p;
  }();
  const std::uint64_t magnitude = id < 0 ? 0 - std::uint64_t(id) : std::uint64_t(id);
  unsigned digits = 1;
  while (digits < 19 && magnitude >= pow10[digits]) ++digits;
  return {id >= 0, magnitude * pow10[19 - digits], digits};
}

// The member keys of id-keyed objects in the objects' own order, kept from one
// object to the next: a month lists the same accounts, and often the same
// streams and bills, as the month before, so the key texts are written and
// ordered once per change of ids instead of once per object.
class IdKeys {
 public:
  // Adds one member per (id, value) of `items` (unique ascending ids, random
  // access) to the empty `o`, in key order so each goes in at the end.
  template <typename Items, typename ToJson>
  void add(json::object_t& o, const Items& items, ToJson to_json) {
    if (!same_ids(items)) remember(items);
    const auto first = items.begin();
    for (const auto& [text, index] : order_) o.emplace_hint(o.end(), text, to_json(first[index].second));
  }

 private:
  template <typename Items>
  bool same_ids(const Items& items) const {
    return std::equal(ids_.begin(), ids_.end(), items.begin(), items.end(),
                      [](Id id, const auto& item) { return id == item.first; });
  }

  template <typename Items>
  void remember(const Items& items) {
    ids_.clear();
    for (const auto& item : items) ids_.push_back(item.first);
    by_text_.clear();
    for (std::size_t i = 0; i < ids_.size(); ++i) by_text_.emplace_back(text_order(ids_[i]), i);
    std::sort(by_text_.begin(), by_text_.end());
    order_.clear();
    for (const auto& [text_order, index] : by_text_) order_.emplace_back(std::to_string(ids_[index]), index);
  }

  std::vector<Id> ids_;                                       // ascending, as last seen
  std::vector<std::pair<std::string, std::size_t>> order_;  // key text and index into ids_, in key order
  std::vector<std::pair<TextOrder, std::size_t>> by_text_;    // working space of remember()
};

json amounts_object(const IdAmounts& amounts, IdKeys& keys) {
  json::object_t o;
  keys.add(o, amounts, [](double amount) { return money_to_json(amount); });
  return o;
}

template <typename T>
json optional_value(const std::optional<T>& v) {
  return v ? json(*v) : json(nullptr);
}

// Each item object lists its keys in byte order, so every member goes in at the end.
json item_object(const OneTimeIncome& item) {
  json::object_t o;
  o.emplace_hint(o.end(), "amount", money_to_json(item.amount));
  o.emplace_hint(o.end(), "deposit_account_id", optional_value(item.deposit_account_id));
  o.emplace_hint(o.end(), "id", item.id);
  o.emplace_hint(o.end(), "label", optional_value(item.label));
  o.emplace_hint(o.end(), "planned_month", month_key(item.planned_month));
  return o;
}

json item_object(const OneTimeExpense& item) {
  json::object_t o;
  o.emplace_hint(o.end(), "amount", money_to_json(item.amount));
  o.emplace_hint(o.end(), "id", item.id);
  o.emplace_hint(o.end(), "label", optional_value(item.label));
  o.emplace_hint(o.end(), "pay_from_account_id", optional_value(item.pay_from_account_id));
  o.emplace_hint(o.end(), "planned_month", month_key(item.planned_month));
  return o;
}

json item_object(const OneTimeTransfer& item) {
  json::object_t o;
  o.emplace_hint(o.end(), "amount", money_to_json(item.amount));
  o.emplace_hint(o.end(), "from_account_id", optional_value(item.from_account_id));
  o.emplace_hint(o.end(), "id", item.id);
  o.emplace_hint(o.end(), "label", optional_value(item.label));
  o.emplace_hint(o.end(), "planned_month", month_key(item.planned_month));
  o.emplace_hint(o.end(), "to_account_id", optional_value(item.to_account_id));
  return o;
}

template <typename Item>
json item_array(const std::vector<Item>& items) {
  json::array_t a;
  a.reserve(items.size());
  for (const Item& item : items) a.push_back(item_object(item));
  return a;
}

// One key memory per id-keyed member of the month objects.
struct MonthKeys {
  IdKeys accounts, bills, streams;
};

json month_object(const MonthProjection& mp, const std::string& key, MonthKeys& keys) {
  // Members in byte order, so each insertion lands at the end of the map.
  json::object_t o;
  auto add = [&o](const char* key, json value) { o.emplace_hint(o.end(), key, std::move(value)); };
  add("account_balances", amounts_object(mp.account_balances, keys.accounts));
  add("active_scenario_id", optional_value(mp.active_scenario_id));
  add("active_scenario_name", mp.active_scenario_name);
  add("bills_applied", amounts_object(mp.bills_applied, keys.bills));
  add("income_applied", amounts_object(mp.income_applied, keys.streams));
  add("month", key);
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

json amount_map_to_json(const IdAmounts& amounts) {
  IdKeys keys;
  return amounts_object(amounts, keys);
}

json id_name_map_to_json(const std::map<Id, std::string>& names) {
  std::vector<std::pair<Id, const std::string*>> items;
  items.reserve(names.size());
  for (const auto& [id, name] : names) items.emplace_back(id, &name);
  json::object_t o;
  IdKeys keys;
  keys.add(o, items, [](const std::string* name) { return json(*name); });
  return o;
}

json projection_to_json(const ProjectionResult& result) {
  json::object_t months;
  MonthKeys keys;
  // Month texts sort in calendar order, so each goes in at the end.
  for (const auto& [month, mp] : result.months) {
    std::string key = month_key(month);
    json value = month_object(mp, key, keys);
    months.emplace_hint(months.end(), std::move(key), std::move(value));
  }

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
