#include "answers/projection_json.h"

#include "answers/json_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tillora {

namespace {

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
// object to the next: the months list the same accounts, and the same few
// sets of streams and bills over and over (a quarterly bill joins every third
// month), so the key order of each set of ids met is worked out once and
// found again by the set's hash, and each id's text is made once.
class IdKeys {
 public:
  using Order = std::vector<std::pair<const std::string*, std::size_t>>;  // key text, index into the items

  // The key texts of `items` (unique ascending ids, random access) in key
  // order, each with its index into `items`.
  template <typename Items>
  const Order& order(const Items& items) {
    const std::uint64_t hash = hash_of(items);
    if (last_ < sets_.size() && sets_[last_].hash == hash && same_ids(sets_[last_].ids, items)) return sets_[last_].order;
    for (std::size_t i = 0; i < sets_.size(); ++i)
      if (sets_[i].hash == hash && same_ids(sets_[i].ids, items)) return sets_[last_ = i].order;
    if (sets_.size() < kMaxSets) {
      sets_.emplace_back();
      last_ = sets_.size() - 1;
    } else {
      last_ = (last_ + 1) % kMaxSets;  // replaces the sets in turn
    }
    remember(sets_[last_], hash, items);
    return sets_[last_].order;
  }

 private:
  static constexpr std::size_t kMaxSets = 32;

  struct Set {
    std::uint64_t hash = 0;
    std::vector<Id> ids;  // ascending
    Order order;
  };

  template <typename Items>
  static std::uint64_t hash_of(const Items& items) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const auto& item : items) h = (h ^ std::uint64_t(item.first)) * 1099511628211ULL;
    return h;
  }

  template <typename Items>
  static bool same_ids(const std::vector<Id>& ids, const Items& items) {
    return std::equal(ids.begin(), ids.end(), items.begin(), items.end(),
                      [](Id id, const auto& item) { return id == item.first; });
  }

  template <typename Items>
  void remember(Set& set, std::uint64_t hash, const Items& items) {
    set.hash = hash;
    set.ids.clear();
    for (const auto& item : items) set.ids.push_back(item.first);
    by_text_.clear();
    for (std::size_t i = 0; i < set.ids.size(); ++i) by_text_.emplace_back(text_order(set.ids[i]), i);
    std::sort(by_text_.begin(), by_text_.end());
    set.order.clear();
    for (const auto& [text_order, index] : by_text_) set.order.emplace_back(&text(set.ids[index]), index);
  }

  const std::string& text(Id id) {
    auto found = texts_.find(id);
    if (found == texts_.end()) found = texts_.emplace(id, std::to_string(id)).first;
    return found->second;
  }

  std::vector<Set> sets_;
  std::size_t last_ = 0;                                    // the set met last
  std::vector<std::pair<TextOrder, std::size_t>> by_text_;  // working space of remember()
  std::unordered_map<Id, std::string> texts_;               // each id's decimal text; nodes stay put
};

// Writes the object of id -> value of `items` (unique ascending ids, random
// access), in key order.
template <typename Items, typename WriteValue>
void write_id_object(JsonText& w, IdKeys& keys, const Items& items, WriteValue write_value) {
  w.begin_object();
  const auto first = items.begin();
  for (const auto& [text, index] : keys.order(items)) {
    w.key(*text);
    write_value(first[index].second);
  }
  w.end_object();
}

// The biggest part of the document, written as one token per object: its keys
// are decimal ids and its values numbers, neither needing an escape.
void write_amounts(JsonText& w, IdKeys& keys, const IdAmounts& amounts) {
  const auto& order = keys.order(amounts);
  constexpr std::size_t kMaxMember = 24 + JsonText::kMaxNumberText;  // ,"-9223372036854775808":
  w.raw(rapidjson::kObjectType, 2 + order.size() * kMaxMember, [&](char* p) {
    *p++ = '{';
    const auto first = amounts.begin();
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i != 0) *p++ = ',';
      const std::string& key = *order[i].first;
      *p++ = '"';
      p = std::copy(key.begin(), key.end(), p);
      *p++ = '"';
      *p++ = ':';
      p = JsonText::money_text(p, first[order[i].second].second);
    }
    *p++ = '}';
    return p;
  });
}

void write_names(JsonText& w, const std::map<Id, std::string>& names) {
  std::vector<std::pair<Id, const std::string*>> items;
  items.reserve(names.size());
  for (const auto& [id, name] : names) items.emplace_back(id, &name);
  IdKeys keys;
  write_id_object(w, keys, items, [&w](const std::string* name) { w.text(*name); });
}

// Each item object's members in byte order.
void write_item(JsonText& w, const OneTimeIncome& item) {
  w.begin_object();
  w.key("amount"); w.money(item.amount);
  w.key("deposit_account_id"); w.integer_or_null(item.deposit_account_id);
  w.key("id"); w.integer(item.id);
  w.key("label"); w.text_or_null(item.label);
  w.key("planned_month"); w.text(month_key(item.planned_month));
  w.end_object();
}

void write_item(JsonText& w, const OneTimeExpense& item) {
  w.begin_object();
  w.key("amount"); w.money(item.amount);
  w.key("id"); w.integer(item.id);
  w.key("label"); w.text_or_null(item.label);
  w.key("pay_from_account_id"); w.integer_or_null(item.pay_from_account_id);
  w.key("planned_month"); w.text(month_key(item.planned_month));
  w.end_object();
}

void write_item(JsonText& w, const OneTimeTransfer& item) {
  w.begin_object();
  w.key("amount"); w.money(item.amount);
  w.key("from_account_id"); w.integer_or_null(item.from_account_id);
  w.key("id"); w.integer(item.id);
  w.key("label"); w.text_or_null(item.label);
  w.key("planned_month"); w.text(month_key(item.planned_month));
  w.key("to_account_id"); w.integer_or_null(item.to_account_id);
  w.end_object();
}

template <typename Item>
void write_items(JsonText& w, const std::vector<Item>& items) {
  w.begin_array();
  for (const Item& item : items) write_item(w, item);
  w.end_array();
}

// One key memory per id-keyed member of the month objects.
struct MonthKeys {
  IdKeys accounts, bills, streams;
};

void write_month(JsonText& w, const MonthProjection& mp, const std::string& key, MonthKeys& keys) {
  w.begin_object();
  w.key("account_balances"); write_amounts(w, keys.accounts, mp.account_balances);
  w.key("active_scenario_id"); w.integer_or_null(mp.active_scenario_id);
  w.key("active_scenario_name"); w.text(mp.active_scenario_name);
  w.key("bills_applied"); write_amounts(w, keys.bills, mp.bills_applied);
  w.key("income_applied"); write_amounts(w, keys.streams, mp.income_applied);
  w.key("month"); w.text(key);
  w.key("net_worth"); w.money(mp.net_worth);
  w.key("one_time_expenses"); write_items(w, mp.one_time_expenses);
  w.key("one_time_income"); write_items(w, mp.one_time_income);
  w.key("one_time_transfers"); write_items(w, mp.one_time_transfers);
  w.key("total_expenses"); w.money(mp.total_expenses);
  w.key("total_income"); w.money(mp.total_income);
  w.end_object();
}

// A first guess at the text's size, so it is rarely copied while it grows:
// about 16 bytes per id-keyed amount of the first month and 400 per month
// besides.
std::size_t expected_size(const ProjectionResult& result) {
  if (result.months.empty()) return 256;
  const MonthProjection& first = result.months.begin()->second;
  const std::size_t amounts =
      first.account_balances.size() + first.bills_applied.size() + first.income_applied.size();
  return result.months.size() * (400 + 16 * amounts);
}

}  // namespace

std::string projection_json_text(const ProjectionResult& result) {
  JsonText w(expected_size(result));
  w.begin_object();
  w.key("accounts"); write_names(w, result.accounts);
  w.key("chart_series"); w.begin_array(); w.end_array();
  w.key("end_month"); w.text(month_key(result.end_month));
  w.key("fallback_account_ids");
  w.begin_array();
  for (Id id : result.fallback_accounts) w.integer(id);
  w.end_array();
  w.key("generated_at"); w.null();
  w.key("months");
  w.begin_object();
  MonthKeys keys;
  // Month texts sort in calendar order.
  for (const auto& [month, mp] : result.months) {
    const std::string key = month_key(month);
    w.key(key);
    write_month(w, mp, key, keys);
  }
  w.end_object();
  w.key("sandbox_id"); w.integer_or_null(result.sandbox_id);
  w.key("scenarios"); write_names(w, result.scenarios);
  w.key("start_month"); w.text(month_key(result.start_month));
  w.end_object();
  return w.take();
}

}  // namespace tillora
