#include "answers/projection_json.h"

#include "engine/testdata/realistic_model.h"
#include "answers/document_values_test_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace tillora;
using namespace std::chrono;
using nlohmann::json;

namespace {

Month m(int y, unsigned mo) { return Month{year{y}, month{mo}, day{1}}; }

json document(const ProjectionResult& r) { return json::parse(projection_json_text(r)); }

}  // namespace

// A small model projected over two months, checked as text: values, rounding
// of money, key order and the fixed members together.
TEST(ProjectionJsonTest, WholeDocument) {
  ProjectionInputs in;
  in.scenarios[1] = Scenario{"Base", true};
  in.baseline_scenario_id = 1;
  Account main;
  main.name = "Main";
  main.type = "checking";
  main.current_balance = 1000;
  Account visa;
  visa.name = "Visa";
  visa.type = "credit_card";
  visa.current_balance = 500;
  visa.interest_rate = 0.12;
  visa.cc_payment_type = "minimum";
  in.accounts = {{2, main}, {10, visa}};

  IncomeStream pay;
  pay.id = 3;
  pay.scenario_id = 1;
  pay.amount = 2000;
  pay.frequency = "monthly";
  pay.start_month = m(2025, 1);
  pay.deposit_account_id = 2;
  in.income_streams = {pay};

  Bill rent;
  rent.id = 7;
  rent.label = "Rent";
  rent.default_amount = 1200.5;
  rent.frequency = "monthly";
  rent.start_month = m(2025, 1);
  rent.pay_from_account_id = 2;
  Bill card = rent;
  card.id = 8;
  card.label = "Visa payment";
  card.default_amount = 0;
  card.pay_to_account_id = 10;
  in.bills = {rent, card};

  in.one_time_expenses.push_back({4, std::nullopt, 0.125, m(2025, 3), std::nullopt});
  in.one_time_transfers.push_back({5, "Top up", 300, m(2025, 4), Id{2}, Id{10}});

  // March: 1000 + 2000 - 1200.5 - 30 (minimum: 25 + 5 interest) - 0.125; the
  // card goes -500 -> -470 -> 1.01 * (-470 - 30) + 30 = -475.
  // April: minimum 25 + 4.75; transfer 300 into the card; 1.01 * (-175) + 29.75 = -147.
  const std::string want =
      R"({"accounts":{"10":"Visa","2":"Main"},"chart_series":[],"end_month":"2025-04-01",)"
      R"("fallback_account_ids":[2,10],"generated_at":null,)"
      R"("months":{"2025-03-01":{"account_balances":{"10":-475.0,"2":1769.38},"active_scenario_id":1,)"
      R"("active_scenario_name":"Base","bills_applied":{"7":1200.5,"8":30.0},"income_applied":{"3":2000.0},)"
      R"("month":"2025-03-01","net_worth":1294.38,"one_time_expenses":[{"amount":0.13,"id":4,"label":null,)"
      R"("pay_from_account_id":null,"planned_month":"2025-03-01"}],"one_time_income":[],"one_time_transfers":[],)"
      R"("total_expenses":1230.63,"total_income":2000.0},)"
      R"("2025-04-01":{"account_balances":{"10":-147.0,"2":2239.13},"active_scenario_id":1,)"
      R"("active_scenario_name":"Base","bills_applied":{"7":1200.5,"8":29.75},"income_applied":{"3":2000.0},)"
      R"("month":"2025-04-01","net_worth":2092.13,"one_time_expenses":[],"one_time_income":[],)"
      R"("one_time_transfers":[{"amount":300.0,"from_account_id":2,"id":5,"label":"Top up",)"
      R"("planned_month":"2025-04-01","to_account_id":10}],"total_expenses":1230.25,"total_income":2000.0}},)"
      R"("sandbox_id":9,"scenarios":{"1":"Base"},"start_month":"2025-03-01"})";
  EXPECT_EQ(projection_json_text(run_projection(in, m(2025, 3), m(2025, 4), 9)), want);
}

TEST(ProjectionJsonTest, MonthsAndOptionalMembers) {
  ProjectionResult r;
  r.start_month = m(2025, 3);
  r.end_month = m(2025, 5);
  for (Month month : {m(2025, 5), m(2025, 3), m(2025, 4)}) {
    MonthProjection mp;
    mp.month = month;
    r.months[month] = mp;
  }
  MonthProjection& may = r.months[m(2025, 5)];
  may.active_scenario_id = 4;  // names no scenario: the name stays empty
  may.total_income = std::nan("");
  may.one_time_income.push_back({1, std::nullopt, 5, m(2025, 5), Id{0}});
  may.one_time_transfers.push_back({2, "x", 5, m(2025, 5), std::nullopt, std::nullopt});

  json doc = document(r);
  EXPECT_TRUE(doc.at("sandbox_id").is_null());
  EXPECT_TRUE(doc.at("generated_at").is_null());
  EXPECT_EQ(doc.at("chart_series"), json::array());
  std::vector<std::string> keys;
  for (const auto& [key, value] : doc.at("months").items()) {
    keys.push_back(key);
    EXPECT_EQ(value.at("month"), key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"2025-03-01", "2025-04-01", "2025-05-01"}));
  EXPECT_TRUE(doc["months"]["2025-03-01"]["active_scenario_id"].is_null());
  const json& mj = doc["months"]["2025-05-01"];
  EXPECT_EQ(mj["active_scenario_id"], 4);
  EXPECT_EQ(mj["active_scenario_name"], "");
  EXPECT_TRUE(mj["total_income"].is_null());
  EXPECT_EQ(mj["one_time_income"].dump(),
            R"([{"amount":5.0,"deposit_account_id":0,"id":1,"label":null,"planned_month":"2025-05-01"}])");
  EXPECT_EQ(mj["one_time_transfers"].dump(),
            R"([{"amount":5.0,"from_account_id":null,"id":2,"label":"x","planned_month":"2025-05-01",)"
            R"("to_account_id":null}])");

  ProjectionResult empty;
  empty.start_month = m(2025, 3);
  empty.end_month = m(2025, 1);
  EXPECT_EQ(document(empty)["months"], json::object());
}

// Ids of every length and sign: each key is the id's decimal text and holds
// that id's own amount, in the keys' byte order.
TEST(ProjectionJsonTest, IdKeysOfEveryLengthAndSign) {
  const std::vector<Id> ids = {std::numeric_limits<Id>::min(), -100, -11, -10, -9, -1, 0, 1, 2, 9, 10, 11, 19, 20,
                               99, 100, 101, 1000000000000000000, std::numeric_limits<Id>::max()};
  ProjectionResult r;
  r.start_month = r.end_month = m(2025, 1);
  MonthProjection& mp = r.months[m(2025, 1)];
  mp.month = m(2025, 1);
  json want = json::object();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    mp.account_balances.insert_or_assign(ids[i], double(i));
    r.accounts[ids[i]] = std::to_string(i);
    want[std::to_string(ids[i])] = double(i);
  }
  const std::string text = projection_json_text(r);
  EXPECT_EQ(json::parse(text)["months"]["2025-01-01"]["account_balances"], want);
  EXPECT_EQ(text, reference::dump(reference::projection_value(r)));
}

// The id-keyed members of consecutive months, whose ids change from one month
// to the next (same count, other ids; fewer; more; none) and come back after
// many other sets (more of them than the writer keeps orders for), each match
// their own month.
TEST(ProjectionJsonTest, MonthsWithChangingIds) {
  const std::vector<IdAmounts> sets = {
      {{1, 1.0}, {2, 2.0}}, {{1, 3.0}, {2, 4.0}}, {{1, 5.0}, {3, 6.0}}, {{10, 7.0}}, {{2, 8.0}, {10, 9.0}, {100, 1.5}}, {},
  };
  ProjectionResult r;
  r.start_month = m(2020, 1);
  r.end_month = m(2029, 12);
  for (int i = 0; i < 120; ++i) {
    const Month month = m(2020 + i / 12, unsigned(i % 12 + 1));
    MonthProjection& mp = r.months[month];
    mp.month = month;
    mp.account_balances = sets[std::size_t(i) % sets.size()];
    // 40 sets of bills (1..k for k = 1..40), met again after the other 39.
    for (int id = 1; id <= i % 40 + 1; ++id) mp.bills_applied.insert_or_assign(id * 3, id + i / 100.0);
  }
  const json doc = document(r);
  for (const auto& [month, mp] : r.months) {
    json want_bills = json::object(), want_balances = json::object();
    for (const auto& [id, amount] : mp.bills_applied) want_bills[std::to_string(id)] = round_cents(amount);
    for (const auto& [id, amount] : mp.account_balances) want_balances[std::to_string(id)] = amount;
    const json& got = doc["months"][month_key(month)];
    EXPECT_EQ(got["bills_applied"], want_bills) << month_key(month);
    EXPECT_EQ(got["account_balances"], want_balances) << month_key(month);
  }
  EXPECT_EQ(projection_json_text(r), reference::dump(reference::projection_value(r)));
}

// The text is the value model's text of the same document, byte for byte, on
// the realistic model (two sizes, live and sandbox) and on a model of awkward
// values: amounts that are not finite or round to -0.0, huge and negative
// ids, labels with quotes, control characters, non-ASCII and invalid UTF-8.
TEST(ProjectionJsonTest, SameTextAsTheValueModel) {
  for (int scale : {1, 3}) {
    const ProjectionInputs in = bench::build_model(scale, 480);
    for (std::optional<Id> sandbox : {std::optional<Id>(), std::optional<Id>(7)}) {
      const ProjectionResult r = run_projection(in, bench::kStart, bench::month_at(479), sandbox);
      EXPECT_EQ(projection_json_text(r), reference::dump(reference::projection_value(r))) << scale;
    }
  }

  const double inf = std::numeric_limits<double>::infinity();
  const Id big = std::numeric_limits<Id>::max(), small = std::numeric_limits<Id>::min();
  ProjectionResult r;
  r.start_month = m(2025, 11);
  r.end_month = m(2026, 2);
  r.sandbox_id = big;
  r.accounts = {{big, "Caf\xc3\xa9 \xf0\x9f\x8c\xb8"}, {small, "say \"hi\"\\"}, {0, ""}, {10, "tab\there"}};
  r.scenarios = {{1, "\x01\x1f\x7f"}, {2, "bad \xff\xc0"}};
  for (Month month : {m(2025, 11), m(2025, 12), m(2026, 1), m(2026, 2)}) {
    MonthProjection& mp = r.months[month];
    mp.month = month;
    mp.account_balances = {{small, -0.0}, {0, -0.001}, {10, 1e21}, {big, inf}};
    mp.total_income = std::nan("");
    mp.total_expenses = -inf;
    mp.net_worth = 1e-7;
  }
  // One month without any id-keyed member, one with other ids than the rest.
  r.months[m(2025, 12)].account_balances = {};
  r.months[m(2026, 1)].bills_applied = {{-5, 0.005}, {3, 1234567.891}};
  r.months[m(2026, 1)].income_applied = {{big, 0.125}};
  MonthProjection& feb = r.months[m(2026, 2)];
  feb.active_scenario_id = small;
  feb.active_scenario_name = "\xe2\x82\xac nine";
  feb.one_time_income.push_back({big, "line\nbreak", -0.125, m(2026, 2), small});
  feb.one_time_expenses.push_back({small, std::nullopt, inf, m(2026, 2), std::nullopt});
  feb.one_time_transfers.push_back({0, "\xe6\x97\xa5\xe6\x9c\xac", 2.5, m(2026, 2), Id{-1}, std::nullopt});
  EXPECT_EQ(projection_json_text(r), reference::dump(reference::projection_value(r)));

  ProjectionResult empty;
  empty.start_month = m(2025, 3);
  empty.end_month = m(2025, 1);
  EXPECT_EQ(projection_json_text(empty), reference::dump(reference::projection_value(empty)));
}
