/*
 * Exercises the project and this_month commands through dispatch on a sample database file at
 * path_, with run_sql changing that file between calls. The tests cover how request keys fall back
 * to their defaults, how start and end months are parsed and compared, and which sandbox_id and
 * bills_applied values change the document. They also cover the step prefixes that read failures
 * carry, answers that travel as JSON text, and a file replaced or removed between commands. Last,
 * this_month's partial reads must give the same bytes as loading the whole schedule.
 */
#include "app/api_error.h"
#include "app/command_test_support.h"
#include "answers/this_month_json.h"
#include "database/open_readonly.h"
#include "db-loader/readers.h"
#include "db-loader/this_month_loader.h"
#include "engine/this_month.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace tillora {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::run_sql;
using testing::ScopedDbEnv;
using testing::this_month_key;

// project wraps the request under the req argument; this_month passes its arguments as they are.
class ProjectCommand : public testing::SampleFileTest {
 protected:
  Answer project(const json& req) { return dispatch("project", json{{"req", req}}); }
  Answer this_month(const json& args) { return dispatch("this_month", args); }

  // The months object iterates in key order, which for keys of the form YYYY-MM-DD is date order.
  static std::vector<std::string> month_keys(const json& answer) {
    std::vector<std::string> keys;
    for (const auto& [k, _] : answer["months"].items()) keys.push_back(k);
    return keys;
  }
};

// The horizon is set two years ahead, so a request without a usable end_month must end on January
// 1 of that year.
TEST_F(ProjectCommand, MissingOrIllTypedKeysTakeTheDefaults) {
  const int year = int(first_of_month(local_today()).year());
  run_sql(path_, fmt::format("UPDATE user_settings SET projection_end_year = {}", year + 2));
  const std::string end = fmt::format("{}-01-01", year + 2);
  std::size_t months = 0;
  // Counts first-of-month keys from the current month through the end month inclusive. The string
  // comparison works because keys are YYYY-MM-DD; a start in 2026-05 with an end of 2028-01-01
  // gives 21.
  for (Month m = first_of_month(local_today()); month_key(m) <= end; m = next_month(m)) ++months;

  // Bodies that are not objects, and keys of the wrong type, are all treated like an empty object:
  // each falls back to its default.
  for (const char* req : {R"({})", R"(null)", R"([])", R"("2026-05")", R"({"start_month": 202605})",
                          R"({"end_month": 5})", R"({"sandbox_id": "1"})"}) {
    Answer a = project(json::parse(req));
    ASSERT_TRUE(a.ok()) << req << " -> " << a.json().dump();
    EXPECT_EQ(a.json()["start_month"], this_month_key()) << req;
    EXPECT_EQ(a.json()["end_month"], end) << req;
    EXPECT_TRUE(a.json()["sandbox_id"].is_null()) << req;
    // Nothing in the document depends on the clock beyond the start month, and no chart series is
    // produced.
    EXPECT_TRUE(a.json()["generated_at"].is_null());
    EXPECT_EQ(a.json()["chart_series"], json::array());
    EXPECT_EQ(a.json()["months"].size(), months) << req;
  }
}

TEST_F(ProjectCommand, StartAndEndAreCheckedAsDates) {
  // With the horizon at 2029 the default end is 2029-01-01.
  run_sql(path_, "UPDATE user_settings SET projection_end_year = 2029");
  struct Case {
    const char* req;
    std::vector<std::string> months;  // empty: refused with `error`
    const char* error;
  };
  // The end must be a later date than the start, not a later month. Both 2026-05-01 to 2026-05-20
  // and 2026-11 to 2029-01-01 pass, and each lists its months from the start's month through the
  // end's, one month and three. A 13th month, February 30 or trailing text are parse errors named
  // after their key.
  const Case cases[] = {
      {R"({"start_month": "2030-01"})", {}, "end_month must be after start_month"},
      {R"({"start_month": "2026-05", "end_month": "2026-05"})", {}, "end_month must be after start_month"},
      {R"({"start_month": "2026-05-15", "end_month": "2026-05-15"})", {}, "end_month must be after start_month"},
      {R"({"start_month": "2026-06", "end_month": "2026-05-31"})", {}, "end_month must be after start_month"},
      {R"({"start_month": "2026-05-01", "end_month": "2026-05-20"})", {"2026-05-01"}, nullptr},
      {R"({"start_month": "2028-11"})", {"2028-11-01", "2028-12-01", "2029-01-01"}, nullptr},
      {R"({"start_month": "2026-13"})", {}, "bad start_month: input is out of range"},
      {R"({"start_month": "2026-02-30"})", {}, "bad start_month: input is out of range"},
      {R"({"start_month": "2026-05", "end_month": "May 2027"})", {}, "bad end_month: input contains invalid characters"},
      {R"({"end_month": "2027-01-01T00"})", {}, "bad end_month: trailing input"},
  };
  for (const auto& c : cases) {
    Answer a = project(json::parse(c.req));
    if (c.error == nullptr) {
      ASSERT_TRUE(a.ok()) << c.req << " -> " << a.json().dump();
      EXPECT_EQ(month_keys(a.json()), c.months) << c.req;
    } else {
      // A refused request is an api_error whose code is "error" and whose detail is the message
      // above.
      EXPECT_EQ(a.kind, Answer::Kind::api_error) << c.req;
      EXPECT_EQ(testing::code_and_detail(a.json()), json({{"code", "error"}, {"detail", c.error}})) << c.req;
    }
  }
}

// Stream 3 contributing in February shows that the sandbox's rows were added.
TEST_F(ProjectCommand, OnlyAnIntegerSandboxIdAddsThatSandboxsRows) {
  // Stream 3 lives only in sandbox 1.
  auto sandbox_income = [](const Answer& a) {
    return a.json()["months"]["2026-02-01"]["income_applied"].contains("3");
  };
  Answer with_sandbox = project(json::parse(R"({"start_month": "2026-01", "end_month": "2026-03", "sandbox_id": 1})"));
  ASSERT_TRUE(with_sandbox.ok()) << with_sandbox.json().dump();
  EXPECT_EQ(with_sandbox.json()["sandbox_id"], 1);
  EXPECT_TRUE(sandbox_income(with_sandbox));

  // A number that is no integer is refused, never taken as the live data.
  for (const auto& [id, rule] : {std::pair{"1.0", ErrorRule::not_whole_number}, {"1.5", ErrorRule::not_whole_number},
                                  {"9223372036854775808", ErrorRule::out_of_range}}) {
    json req = json::parse(R"({"start_month": "2026-01", "end_month": "2026-03"})");
    req["sandbox_id"] = json::parse(id);
    EXPECT_EQ(project(req).error.rule, rule) << id;
  }
  // A string, null or boolean sandbox_id is ignored, giving the live document with sandbox_id
  // null.
  for (const char* id : {"\"1\"", "null", "true"}) {
    json req = json::parse(R"({"start_month": "2026-01", "end_month": "2026-03"})");
    req["sandbox_id"] = json::parse(id);
    Answer live = project(req);
    ASSERT_TRUE(live.ok()) << id;
    EXPECT_TRUE(live.json()["sandbox_id"].is_null()) << id;
    EXPECT_FALSE(sandbox_income(live)) << id;
  }
}

// `bills_applied` chooses which bills each month lists; every other member
// of the document, and the whole text when the key is absent or "all", stays
// as it is. Bill 2 pays the Visa card and bill 12 the credit line; the other
// bills these months charge pay no debt: 1, 3 and 8, and those paying into an
// account of every other type (9 the brokerage, 10 savings, 11 another).
TEST_F(ProjectCommand, BillsAppliedListsTheBillsAsked) {
  // Adds a savings and an other account, and bills 9 to 12 paying into accounts 5, 6, 7 and 4, so
  // every account type receives a bill.
  run_sql(path_, "INSERT INTO accounts (id, name, type, current_balance) VALUES (6, 'Rainy day', 'savings', 0),"
                 " (7, 'Escrow', 'other', 0);"
                 "INSERT INTO bills (id, label, default_amount, frequency, start_month, pay_from_account_id, "
                 "pay_to_account_id) VALUES (9, 'Invest', 100, 'monthly', '2024-01-01', 1, 5),"
                 " (10, 'Save', 50, 'monthly', '2024-01-01', 1, 6), (11, 'Escrow', 20, 'monthly', '2024-01-01', 1, 7),"
                 " (12, 'Line', 75, 'monthly', '2024-01-01', 1, 4)");
  const json range = json::parse(R"({"start_month": "2026-01", "end_month": "2026-06"})");
  auto with = [&](const json& form) {
    json req = range;
    req["bills_applied"] = form;
    return project(req);
  };
  auto without_bills = [](json doc) {
    for (auto& [_, month] : doc["months"].items()) month.erase("bills_applied");
    return doc;
  };
  auto bill_ids = [](const json& doc) {
    std::set<std::string> ids;
    for (const auto& [_, month] : doc["months"].items())
      for (const auto& [id, _amount] : month["bills_applied"].items()) ids.insert(id);
    return ids;
  };
  const Answer whole = project(range);
  ASSERT_TRUE(whole.ok()) << whole.json().dump();
  EXPECT_EQ(bill_ids(whole.json()), (std::set<std::string>{"1", "2", "3", "8", "9", "10", "11", "12"}));
  // "all", null and a number all give text byte-identical to omitting the key: any value that is
  // not text falls back to all.
  for (const json& same : {json("all"), json(nullptr), json(1)}) {
    const Answer a = with(same);
    ASSERT_TRUE(a.ok()) << same;
    EXPECT_EQ(a.json_text(), whole.json_text()) << same;
  }

  const Answer debts = with("debt_payments");
  ASSERT_TRUE(debts.ok()) << debts.json().dump();
  // debt_payments keeps only bills 2 and 12, with the same amounts the full document gives them.
  EXPECT_EQ(bill_ids(debts.json()), (std::set<std::string>{"2", "12"}));
  // json() parses the answer's text anew: the loops walk a document they hold.
  const json whole_doc = whole.json();
  const json debts_doc = debts.json();
  for (const auto& [key, month] : debts_doc["months"].items())
    for (const char* id : {"2", "12"})
      EXPECT_EQ(month["bills_applied"].value(id, json()), whole_doc["months"][key]["bills_applied"].value(id, json()))
          << key << " bill " << id;
  // Removing bills_applied from every month leaves the two documents equal, so the choice changes
  // nothing else.
  EXPECT_EQ(without_bills(debts.json()), without_bills(whole.json()));

  const Answer none = with("none");
  ASSERT_TRUE(none.ok()) << none.json().dump();
  const json none_doc = none.json();
  // "none" keeps each month's bills_applied member as an empty object rather than removing it.
  for (const auto& [key, month] : none_doc["months"].items()) EXPECT_EQ(month["bills_applied"], json::object()) << key;
  EXPECT_EQ(without_bills(none.json()), without_bills(whole.json()));

  // The forms are matched case-sensitively, and an empty string is refused too, naming the field
  // and the allowed forms.
  for (const char* wrong : {"some", "All", ""}) {
    const Answer refused = with(wrong);
    EXPECT_EQ(refused.error.rule, ErrorRule::not_one_of) << wrong;
    EXPECT_EQ(refused.error.field, "bills_applied") << wrong;
    EXPECT_THAT(refused.message(), HasSubstr(R"(bills_applied must be one of ["all", "debt_payments", "none"])")) << wrong;
  }
}

// The page draws a forecast's first months from a short request while the
// whole horizon is on its way: the months the two share are the same months.
TEST_F(ProjectCommand, AShortSpanIsTheStartOfTheLongOne) {
  const Answer whole = project(json::parse(R"({"start_month": "2026-01", "end_month": "2040-01"})"));
  const Answer first = project(json::parse(R"({"start_month": "2026-01", "end_month": "2028-01"})"));
  ASSERT_TRUE(whole.ok() && first.ok()) << whole.json().dump() << first.json().dump();
  const json first_doc = first.json();
  const json whole_doc = whole.json();
  // From 2026-01 through 2028-01 inclusive is 25 months, each equal to the same month of the
  // longer run.
  ASSERT_EQ(first_doc["months"].size(), 25u);
  for (const auto& [key, month] : first_doc["months"].items()) EXPECT_EQ(month, whole_doc["months"][key]) << key;
}

TEST_F(ProjectCommand, SettingsAndLoadingFailuresCarryTheirPrefixes) {
  // With no settings row the horizon read gives 2069, so the end is 2069-01-01.
  run_sql(path_, "DELETE FROM user_settings");
  Answer no_row = project(json::object());
  ASSERT_TRUE(no_row.ok()) << no_row.json().dump();
  EXPECT_EQ(no_row.json()["end_month"], "2069-01-01");

  // 40000 is outside the range of std::chrono::year, so it is refused with no step prefix because
  // the check runs after the read succeeded.
  run_sql(path_, "INSERT INTO user_settings (projection_end_year) VALUES (40000)");
  EXPECT_EQ(project(json::object()).message(), "invalid end year: 40000");

  // With no baseline scenario the load fails, and its message carries the "load projection" step.
  run_sql(path_, "UPDATE scenarios SET is_baseline = 0");
  EXPECT_EQ(project(json::parse(R"({"start_month": "2026-01", "end_month": "2026-03"})")).message(),
            "load projection: no baseline scenario found (set is_baseline = 1 on one scenario)");

  // A file with a newer schema fails at the first read, the settings step, with the too-new text.
  const auto v7 = testdata::make_fixture(dir_.path(), SCHEMA_VERSION + 1);
  ScopedDbEnv newer(v7.string());
  EXPECT_EQ(project(json::object()).message(),
            "settings: " + testdata::too_new_text());
}

TEST_F(ProjectCommand, AFileThatCannotBeOpenedFailsAtTheFirstStepThatReadsIt) {
  // A missing file is reported only by a step that reads it.
  ScopedDbEnv missing((dir_.path() / "missing.db").string());
  // A bad end is found before the settings would be read.
  EXPECT_EQ(project(json::parse(R"({"end_month": "2026-99"})")).message(), "bad end_month: input is out of range");
  // With no end_month the settings read comes first; with one, the settings are skipped and the
  // load is the first read.
  EXPECT_THAT(project(json::object()).message(), StartsWith("settings: sqlite: "));
  EXPECT_THAT(project(json::parse(R"({"end_month": "2030-01"})")).message(), StartsWith("load projection: sqlite: "));
  EXPECT_THAT(this_month(json::object()).message(), StartsWith("load this_month: sqlite: "));
  // Neither command creates the missing file.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "missing.db")) << "a read never creates the file";
}

// The documents go out as the text they were written as, and commands keep
// their connections between calls: yet the next command sees the file that is
// at the path now (one moved into place over it, or none), and a read still
// never migrates an older file.
TEST_F(ProjectCommand, AnswersAreTextAndTheNextCommandSeesTheFileOnDisk) {
  // The document is carried as text, with value left null; json() parses that text.
  Answer a = project(json::parse(R"({"start_month": "2026-01", "end_month": "2026-03"})"));
  ASSERT_TRUE(a.ok()) << a.message();
  ASSERT_TRUE(a.text);
  EXPECT_TRUE(a.value.is_null());
  EXPECT_EQ(a.json_text(), *a.text);
  EXPECT_EQ(a.json()["months"].size(), 3u);
  ASSERT_TRUE(this_month(json::object()).text);

  // This call leaves a connection in use that the next commands could reuse.
  ASSERT_GT(dispatch("list_accounts", json::object()).json().size(), 0u);
  // An older file without accounts moved into place: read as it stands, and
  // migrated only by the next write.
  std::filesystem::rename(testdata::make_fixture(dir_.path(), 4, testdata::Rows::seed_only, "older.db"), path_);
  ASSERT_EQ(testing::query_int(path_, "SELECT COUNT(*) FROM accounts"), 0);
  EXPECT_EQ(dispatch("list_accounts", json::object()).json().size(), 0u);
  EXPECT_TRUE(project(json::object()).json()["accounts"].empty());
  // Reading the older file leaves its user_version at 4; only the update_settings write brings it
  // to SCHEMA_VERSION.
  EXPECT_EQ(testing::query_int(path_, "PRAGMA user_version"), 4);
  EXPECT_TRUE(dispatch("update_settings", json{{"body", json::object()}}).ok());
  EXPECT_EQ(testing::query_int(path_, "PRAGMA user_version"), SCHEMA_VERSION);
  EXPECT_TRUE(project(json::object()).ok());

  // Once the file is removed, list and update fail while opening and project at its settings step,
  // and none of them recreates the file.
  std::filesystem::remove(path_);
  EXPECT_THAT(dispatch("list_accounts", json::object()).message(), StartsWith("open db: sqlite: unable to open"));
  EXPECT_THAT(dispatch("update_settings", json{{"body", json::object()}}).message(),
              StartsWith("open db: sqlite: unable to open"));
  EXPECT_THAT(project(json::object()).message(), StartsWith("settings: sqlite: unable to open"));
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(ProjectCommand, PathFailureReadsAppDataDir) {
  // With all three variables unset no database path can be formed, so every command fails with the
  // app_data_dir prefix. The arguments carry both req and body so each command gets past argument
  // checking.
  testing::ScopedEnv db("TILLORA_DB", std::nullopt), xdg("XDG_DATA_HOME", std::nullopt), home("HOME", std::nullopt);
  for (const char* name : {"project", "this_month", "get_settings", "update_settings"}) {
    Answer a = dispatch(name, json{{"req", json::object()}, {"body", json::object()}});
    EXPECT_EQ(a.kind, Answer::Kind::api_error) << name;
    EXPECT_THAT(a.message(), StartsWith("app_data_dir: ")) << name;
  }
}

TEST_F(ProjectCommand, ThisMonthSelectsTheMonthAndRefusesBadOnes) {
  Answer current = this_month(json::object());
  ASSERT_TRUE(current.ok()) << current.json().dump();
  EXPECT_EQ(current.json()["month"], this_month_key());
  for (const char* key : {"bills", "income_streams", "one_time_income", "one_time_expenses", "one_time_transfers"})
    EXPECT_TRUE(current.json()[key].is_array()) << key;
  // A null month is treated like an absent one and selects the current month.
  EXPECT_EQ(this_month(json{{"month", nullptr}}).json()["month"], this_month_key());

  const Month after_next = next_month(next_month(first_of_month(local_today())));
  // A month given as YYYY-MM selects that month, answered as its first day.
  Answer future = this_month(json{{"month", month_key(after_next).substr(0, 7)}});
  ASSERT_TRUE(future.ok()) << future.json().dump();
  EXPECT_EQ(future.json()["month"], month_key(after_next));

  Answer past = this_month(json{{"month", "2020-01"}});
  ASSERT_TRUE(past.ok()) << past.json().dump();
  EXPECT_EQ(past.json()["month"], "2020-01-01");

  // A day within the month is accepted.
  EXPECT_TRUE(this_month(json{{"month", "2031-07-15"}}).ok());
  // Month 13 is refused as out of range.
  EXPECT_EQ(this_month(json{{"month", "2026-13"}}).message(), "bad month: input is out of range");
  // A number is refused as an invalid argument, before the command itself runs.
  EXPECT_EQ(this_month(json{{"month", 202601}}).kind, Answer::Kind::invalid_args);
}

// The month's checklist reads amount changes only up to the last month it
// forecasts, and one-time items only within the months it forecasts or
// shows: every month, before, at and after the current one, must show what
// the whole model gives, to the byte.
TEST_F(ProjectCommand, ThisMonthShowsWhatTheWholeScheduleGives) {
  const Month now = first_of_month(local_today());
  std::vector<Month> ahead{now};
  while (ahead.size() < 6) ahead.push_back(next_month(ahead.back()));
  // Amount changes on bills 1, 3 and 8 and income 1 across the first four months ahead: one-month
  // and lasting sets, percents and an end. These make the checklist's limit on what it reads
  // matter.
  run_sql(path_, fmt::format("INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, one_month) "
                             "VALUES ('bill', 1, '{0}', 'set', 1811.11, 1), ('bill', 1, '{1}', 'set', 1922.22, 0), "
                             "('bill', 1, '{2}', 'percent', 10, 0), ('bill', 1, '{3}', 'ends', NULL, 0), "
                             "('bill', 3, '{1}', 'set', 450, 0), ('bill', 8, '{2}', 'set', 75, 1), "
                             "('income', 1, '{1}', 'set', 2700, 0), ('income', 1, '{2}', 'percent', -5, 0)",
                             month_key(ahead[0]), month_key(ahead[1]), month_key(ahead[2]), month_key(ahead[3])));
  // One-time items before, at and after the months shown.
  for (const char* table : {"one_time_income", "one_time_expenses"})
    run_sql(path_, fmt::format("INSERT INTO {} (label, amount, planned_month) VALUES ('old', 10, '2020-01-01'), "
                               "('older', 11, '2019-12-01'), ('now', 12, '{}'), ('soon', 13, '{}'), "
                               "('later', 14, '{}'), ('far', 15, '2090-01-01')",
                               table, month_key(ahead[0]), month_key(ahead[2]), month_key(ahead[5])));
  run_sql(path_, fmt::format("INSERT INTO one_time_transfers (label, amount, planned_month, from_account_id, "
                             "to_account_id) VALUES ('move', 16, '{}', 1, 5), ('back', 17, '2020-01-01', 5, 1)",
                             month_key(ahead[1])));
  // The reference: loads the inputs for the checklist's months with their completion ids plus
  // every spending entry, then writes the document the way this_month does.
  auto whole_schedule = [&](const Month& month) {
    auto conn = open_readonly(path_);
    if (!conn) return conn.error().message;
    ThisMonthInputs checklist;
    const ChecklistReads reads{std::nullopt, checklist.completion_ids};
    auto live = load_inputs(*conn, now, checklist_months(month, now), std::nullopt, &reads);
    auto entries = load_spending_entries(*conn);
    if (!live || !entries) return std::string("unreadable");
    checklist.spending_entries = std::move(*entries);
    return this_month_json_text(month_checklist(checklist, std::move(*live), month, now));
  };
  // At ahead[1] the lasting set of 1922.22 applies, since the 1811.11 set was for ahead[0] only.
  EXPECT_THAT(whole_schedule(ahead[1]), HasSubstr(R"("display_amount":1922.22)"));

  // Checks a month well in the past, then the current month and the five after it.
  std::vector<Month> months{Date{std::chrono::year{2020}, std::chrono::January, std::chrono::day{1}}};
  months.insert(months.end(), ahead.begin(), ahead.end());
  for (const Month& month : months) {
    Answer a = this_month(json{{"month", month_key(month)}});
    ASSERT_TRUE(a.ok()) << a.json().dump();
    // The command's text must equal the reference byte for byte.
    EXPECT_EQ(std::move(a).json_text(), whole_schedule(month)) << month_key(month);
  }
}

TEST(ProjectionCommands, NamesAreMatchedWhole) {
  // Names must match exactly: case, trailing spaces, prefixes and hyphens all give "not found".
  for (const char* name : {"Project", "project ", "projec", "this-month"})
    EXPECT_EQ(dispatch(name, json::object()).value, json(fmt::format("Command {} not found", name)));
  // The exact name with no req key is refused at argument checking.
  EXPECT_EQ(dispatch("project", json::object()).value,
            json("invalid args `req` for command `project`: command project missing required key req"));
}

}  // namespace
}  // namespace tillora
