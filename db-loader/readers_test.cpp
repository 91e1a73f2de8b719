#include "db-loader/readers.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "database/open_readonly.h"
#include "errors/sqlite_error.h"
#include "database/open_rw.h"
#include "rows/row_reader.h"
#include "engine/vocabulary.h"
#include "schema/testdata/fixtures.h"
#include "db-loader/testdata/model_dump.h"

namespace tillora {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using testdata::dump;
using testdata::make_fixture;
using testdata::Rows;
using testdata::TempDir;

const Month kMay2025 = year{2025} / month{5} / day{1};

// The live rows of the sample file, as the readers must fill them.
const char* const kLiveV6 = R"(account 1 Checking checking 1000.5 limit=- close=- pay=- payer=- autopay=false ptype=full fixed=- rate=- monthly=- loc=-
account 2 Visa credit_card 250 limit=5000 close=20 pay=15 payer=1 autopay=true ptype=minimum fixed=- rate=0.199 monthly=35 loc=-
account 4 HELOC line_of_credit 1200 limit=20000 close=- pay=- payer=- autopay=false ptype=full fixed=- rate=0.08 monthly=- loc=interest_only
scenario 1 Current baseline=true
scenario 2 Retirement baseline=false
baseline 1
stream 1 scenario=1 Salary 2500 biweekly 2024-01-01..- deposit=1 esc=0.03 raise=4
stream 2 scenario=2 Pension 1800 monthly 2029-06-01..2049-12-01 deposit=1 esc=- raise=-
income_change 1 2025-01-01 set 2600
income_change 1 2026-01-01 percent 5
switch -->2 2029-06-01
bill 1 Rent cat=Housing 1500 monthly 2024-01-01..- seasonal=true from=1 loan=false principal=- rate=- term=- orig=- esc=0.02 auto=false auto_src=- to=- envelope=false raise=-
bill 2 Visa payment cat=- 0 monthly 2024-01-01..- seasonal=false from=1 loan=false principal=- rate=- term=- orig=- esc=- auto=false auto_src=2 to=2 envelope=false raise=-
bill 3 Groceries cat=Food 600 monthly 2024-01-01..- seasonal=false from=1 loan=false principal=- rate=- term=- orig=- esc=- auto=false auto_src=- to=- envelope=true raise=-
bill 5 Car loan cat=- 350 monthly 2023-04-01..2028-02-01 seasonal=false from=1 loan=true principal=20000 rate=0.0675 term=60 orig=2023-03-15 esc=- auto=false auto_src=- to=- envelope=false raise=7
bill 8 Insurance cat=Insurance 1200 annual 2024-03-01..- seasonal=false from=1 loan=false principal=- rate=- term=- orig=- esc=- auto=false auto_src=- to=- envelope=false raise=-
override 1 7 1450
override 1 12 1550.5
override 8 3 1250
bill_change 1 2025-01-01 set 1550
bill_change 1 2025-01-01 set 1700 one_month
bill_change 1 2025-03-01 resume -
bill_change 2 2025-02-01 set 200 one_month
bill_change 5 2026-01-01 ends -
completion bill 1 2025-01-01
completion bill 2 2025-01-15
completion one_time_transfer 1 2025-02-01
completion paycheck 11 2025-01-01
income_once 1 Bonus 5000 2025-03-01 deposit=1
expense_once 1 Trip 3000 2025-07-15 from=-
transfer_once 1 To brokerage 1000 2025-02-01 1->5
default_account 1
spent 3 200.25
)";

TEST(LoadProjectionInputs, LiveRowsOfAVersion6File) {
  TempDir dir;
  auto in = load_projection_inputs(make_fixture(dir.path(), SCHEMA_VERSION).string(), kMay2025, testdata::kEveryMonth, std::nullopt);
  ASSERT_TRUE(in) << error_detail(in.error());
  EXPECT_EQ(dump(*in), kLiveV6);
}

TEST(LoadProjectionInputs, SandboxRowsComeBesideTheLiveRows) {
  TempDir dir;
  auto path = make_fixture(dir.path(), SCHEMA_VERSION).string();
  auto live = load_projection_inputs(path, kMay2025, testdata::kEveryMonth, std::nullopt);
  auto layer = load_projection_inputs(path, kMay2025, testdata::kEveryMonth, Id{1});
  auto unknown = load_projection_inputs(path, kMay2025, testdata::kEveryMonth, Id{99});
  ASSERT_TRUE(live && layer && unknown);
  EXPECT_EQ(dump(*unknown), dump(*live));  // an unknown sandbox is the live data alone

  std::vector<Id> stream_ids, bill_ids;
  for (const auto& s : layer->income_streams) stream_ids.push_back(s.id);
  for (const auto& b : layer->bills) bill_ids.push_back(b.id);
  EXPECT_EQ(stream_ids, (std::vector<Id>{1, 2, 3}));
  EXPECT_EQ(bill_ids, (std::vector<Id>{1, 2, 3, 5, 6, 8}));  // one list, by id
  EXPECT_EQ(testdata::dump_changes("c", layer->income_changes),
            "c 1 2025-01-01 set 2600\nc 1 2026-01-01 percent 5\nc 3 2025-06-01 set 350\n");
  EXPECT_EQ(testdata::dump_changes("c", layer->bill_changes),
            "c 1 2025-01-01 set 1550\nc 1 2025-01-01 set 1700 one_month\nc 1 2025-03-01 resume -\n"
            "c 1 2025-06-01 set 1600\nc 2 2025-02-01 set 200 one_month\nc 5 2026-01-01 ends -\n"
            "c 6 2025-05-01 set 80\nc 6 2025-08-01 ends -\n");
  std::string switches;
  for (const auto& s : layer->scenario_switches) switches += testdata::dump_switch(s);
  EXPECT_EQ(switches, "switch 1->2 2028-01-01\nswitch -->2 2029-06-01\n");
  EXPECT_EQ(testdata::dump_one_time(*layer),
            "income_once 1 Bonus 5000 2025-03-01 deposit=1\n"
            "income_once 2 Layer windfall 700 2026-01-01 deposit=-\n"
            "expense_once 1 Trip 3000 2025-07-15 from=-\n"
            "transfer_once 1 To brokerage 1000 2025-02-01 1->5\n"
            "transfer_once 2 Layer transfer 50 2025-02-01 1->4\n");
  // Tables without layers read the same either way.
  EXPECT_EQ(layer->completions, live->completions);
  EXPECT_EQ(testdata::dump_overrides(layer->monthly_overrides), testdata::dump_overrides(live->monthly_overrides));
}

// What a file of an older version must read as, derived from the current
// model of the same sample: each step removes what that version added.
ProjectionInputs expected_at(ProjectionInputs in, int version, bool sandbox) {
  if (version <= 7 && !sandbox) {
    // The entry of sandbox bill 6 was filed live: the live data reads it,
    // and no live projection uses it (it loads no bill 6).
    in.bill_changes[6].push_back(AmountChange{kMay2025, AmountChangeKind::set, 80.0, false});
  }
  if (version <= 6) {
    // A paycheck's tick was an "income" row, which has always read as both
    // the paycheck's tick and the tick of the stream with that id.
    std::vector<EventCompletion> income;
    for (const auto& c : in.completions)
      if (c.event_type == event_type::paycheck) income.push_back({event_type::income, c.event_id, c.month});
    in.completions.insert(income.begin(), income.end());
  }
  auto keep_if = [](AmountChanges& changes, const std::function<bool(const AmountChange&)>& keep) {
    for (auto it = changes.begin(); it != changes.end();) {
      std::erase_if(it->second, [&](const AmountChange& c) { return !keep(c); });
      it = it->second.empty() ? changes.erase(it) : std::next(it);
    }
  };
  if (version <= 5) {
    for (auto& s : in.income_streams) s.raise_month.reset();
    for (auto& b : in.bills) b.raise_month.reset();
    keep_if(in.income_changes, [](const AmountChange& c) { return !c.one_month; });
    keep_if(in.bill_changes, [](const AmountChange& c) { return !c.one_month; });
    if (sandbox) {  // the sandbox "ends" of bill 6 was a set to 0 before version 6
      for (auto& c : in.bill_changes[6])
        if (c.kind == AmountChangeKind::ends) c = AmountChange{c.effective_month, AmountChangeKind::set, 0.0, false};
    }
  }
  if (version <= 4) {
    auto legacy = [](const AmountChange& c) {
      return c.kind == AmountChangeKind::set || c.kind == AmountChangeKind::resume;
    };
    keep_if(in.income_changes, legacy);
    keep_if(in.bill_changes, legacy);
  }
  if (version <= 3) std::erase_if(in.completions, [](const EventCompletion& c) { return c.event_type == "one_time_transfer"; });
  if (version <= 1) keep_if(in.bill_changes, [](const AmountChange& c) { return c.kind != AmountChangeKind::resume; });
  return in;
}

TEST(LoadProjectionInputs, OlderFilesReadThroughTheirOwnShape) {
  TempDir dir;
  auto current = make_fixture(dir.path(), SCHEMA_VERSION).string();
  for (bool sandbox : {false, true}) {
    std::optional<Id> layer = sandbox ? std::optional<Id>{1} : std::nullopt;
    auto base = load_projection_inputs(current, kMay2025, testdata::kEveryMonth, layer);
    ASSERT_TRUE(base);
    for (int version = SCHEMA_VERSION - 1; version >= 0; --version) {
      auto path = make_fixture(dir.path(), version).string();
      auto in = load_projection_inputs(path, kMay2025, testdata::kEveryMonth, layer);
      ASSERT_TRUE(in) << version << ": " << error_detail(in.error());
      EXPECT_EQ(dump(*in), dump(expected_at(*base, version, sandbox))) << "version " << version << " sandbox "
                                                                        << sandbox;
    }
  }
}

// A test connection on a file, for writing odd rows that the record store
// would never write.
void write(const std::string& path, const std::string& sql) {
  auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
  ASSERT_TRUE(c);
  auto r = c->exec("PRAGMA ignore_check_constraints = ON; " + sql);
  ASSERT_TRUE(r) << r.error().message;
}

TEST(LoadProjectionInputs, FailuresOfTheRows) {
  struct Case {
    const char* name;
    const char* sql;
    const char* message;
  };
  const Case cases[] = {
      {"no baseline, before any stream is read",
       "UPDATE scenarios SET is_baseline = 0; UPDATE income_streams SET start_month = 'bad'",
       "no baseline scenario found (set is_baseline = 1 on one scenario)"},
      {"set without a value",
       "INSERT INTO amount_changes (item_type, item_id, effective_month, kind) VALUES ('bill', 7, '2025-03-01', 'set')",
       "stored row: bill 7 2025-03-01: change 'set' with value None"},
      {"kind of another case",
       "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value) "
       "VALUES ('income', 2, '2025-03-01', 'SET', 100)",
       "stored row: income 2 2025-03-01: amount change of unknown kind 'SET'"},
      {"percent without a value",
       "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value) "
       "VALUES ('bill', 3, '2025-04-01', 'percent', NULL)",
       "stored row: bill 3 2025-04-01: change 'percent' with value None"},
      {"month without a day", "UPDATE income_streams SET end_month = '2024-05' WHERE id = 1",
       "month parse: premature end of input"},
      {"month 13", "UPDATE bills SET start_month = '2024-13-01' WHERE id = 1", "month parse: input is out of range"},
      {"text in a number column", "UPDATE bills SET default_amount = 'lots' WHERE id = 3",
       "sqlite: Invalid column type Text at index: 3, name: default_amount"},
      {"a column of the wrong kind is reported before a bad month of an earlier row",
       "UPDATE bills SET start_month = 'bad' WHERE id = 1; UPDATE bills SET is_envelope = 0.5 WHERE id = 8",
       "sqlite: Invalid column type Real at index: 18, name: is_envelope"},
      {"real raise month", "UPDATE bills SET raise_month = 2.5 WHERE id = 1",
       "sqlite: Invalid column type Real at index: 19, name: raise_month"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    auto path = make_fixture(dir.path(), SCHEMA_VERSION, Rows::sample, "case.db").string();
    auto w = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
    ASSERT_TRUE(w);
    auto written = w->exec(std::string("PRAGMA ignore_check_constraints = ON; ") + c.sql);
    ASSERT_TRUE(written) << c.name << ": " << written.error().message;
    auto in = load_projection_inputs(path, kMay2025, testdata::kEveryMonth, std::nullopt);
    ASSERT_FALSE(in) << c.name;
    EXPECT_EQ(error_detail(in.error()), c.message) << c.name;
  }
}

TEST(LoadProjectionInputs, StoredValuesReadByTheirWays) {
  TempDir dir;
  auto path = make_fixture(dir.path(), SCHEMA_VERSION).string();
  write(path,
        "UPDATE accounts SET cc_is_autopay = 0 WHERE id = 2;"
        "UPDATE scenarios SET is_baseline = 0 WHERE id = 1; UPDATE scenarios SET is_baseline = 2 WHERE id = 2;"
        "INSERT INTO scenarios (id, name, is_baseline) VALUES (3, 'Also', 1);"
        "UPDATE bills SET raise_month = 13 WHERE id = 5; UPDATE income_streams SET raise_month = -1 WHERE id = 1;"
        "UPDATE accounts SET is_active = 1 WHERE id = 5;"
        "INSERT INTO spending_entries (bill_id, month, amount) VALUES (3, '2025-05', 99), (3, '2025-05-02', 99),"
        "  (8, '2025-05-01', 7);"
        "DELETE FROM user_settings;");
  auto in = load_projection_inputs(path, kMay2025, testdata::kEveryMonth, std::nullopt);
  ASSERT_TRUE(in) << error_detail(in.error());
  EXPECT_FALSE(in->accounts.at(2).cc_is_autopay);
  EXPECT_TRUE(in->accounts.contains(5));
  EXPECT_EQ(in->baseline_scenario_id, 2);  // baseline 2 counts; the lowest id wins
  EXPECT_EQ(in->bills[3].id, 5);
  EXPECT_FALSE(in->bills[3].raise_month);
  EXPECT_FALSE(in->income_streams[0].raise_month);
  // Only entries stored under the month's exact key count; a bill without entries is absent.
  EXPECT_EQ(in->spending_totals, (std::map<Id, double>{{3, 200.25}, {8, 7.0}}));
  EXPECT_FALSE(in->default_account_id);
  auto june = load_projection_inputs(path, year{2025} / month{6} / day{20}, testdata::kEveryMonth, std::nullopt);
  ASSERT_TRUE(june);
  EXPECT_EQ(june->spending_totals, (std::map<Id, double>{{3, 50.0}}));
}

TEST(LoadProjectionInputs, OpeningAndGate) {
  TempDir dir;
  auto missing = load_projection_inputs((dir.path() / "none.db").string(), kMay2025, testdata::kEveryMonth, std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ErrorCode::database);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.db"));
  auto too_new = load_projection_inputs(make_fixture(dir.path(), SCHEMA_VERSION + 1).string(), kMay2025, testdata::kEveryMonth, std::nullopt);
  ASSERT_FALSE(too_new);
  EXPECT_EQ(too_new.error().code, ErrorCode::schema_too_new);
}

// A probe of the schema that fails (here: the file is locked at that moment)
// must fail the load. Reading the older tables instead would show stale
// amounts as a correct forecast.
TEST(Readers, FailedSchemaProbeIsAnErrorNotAFallback) {
  TempDir dir;
  auto path = make_fixture(dir.path(), SCHEMA_VERSION).string();
  struct Probe {
    const char* name;
    std::function<std::optional<Error>(const sqlite::Connection&)> run;
  };
  const Probe probes[] = {
      {"amount_changes table",
       [](const sqlite::Connection& c) -> std::optional<Error> {
         auto r = load_amount_changes(c, "bill", std::nullopt);
         if (r) return std::nullopt;
         return r.error();
       }},
      {"raise_month column",
       [](const sqlite::Connection& c) -> std::optional<Error> {
         auto r = load_bills(c, std::nullopt);
         if (r) return std::nullopt;
         return r.error();
       }},
  };
  for (const auto& probe : probes) {
    auto writer = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->exec("BEGIN EXCLUSIVE"));
    auto reader = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
    ASSERT_TRUE(reader);
    // The first time the reader meets the lock, the writer lets go and the
    // reader gives up: the lock is gone for every later statement.
    sqlite3_busy_handler(
        reader->handle(),
        [](void* w, int) -> int {
          (void)static_cast<sqlite::Connection*>(w)->exec("ROLLBACK");
          return 0;
        },
        &*writer);
    auto error = probe.run(*reader);
    ASSERT_TRUE(error) << probe.name;
    EXPECT_EQ(error->code, ErrorCode::data_file_busy) << probe.name;
    EXPECT_EQ(error->message, kDataFileBusy) << probe.name;
    // Once the lock is gone the same reader reads the current table.
    auto ok = load_amount_changes(*reader, "bill", std::nullopt);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->at(1).front().value, 1550.0) << probe.name;
  }
}

TEST(Readers, FallbackOnlyWhenTheTableOrColumnIsAbsent) {
  TempDir dir;
  auto path = make_fixture(dir.path(), 4).string();
  auto conn = open_readonly(path);
  ASSERT_TRUE(conn);
  EXPECT_EQ(raise_month_column(*conn, "bills").value(), "NULL");
  EXPECT_EQ(raise_month_column(*conn, "no_such_table").value(), "NULL");
  auto v6 = open_readonly(make_fixture(dir.path(), SCHEMA_VERSION).string());
  ASSERT_TRUE(v6);
  EXPECT_EQ(raise_month_column(*v6, "income_streams").value(), "raise_month");
  // The older schedule without a terminator column: every row is a set.
  auto v1 = open_readonly(make_fixture(dir.path(), 1).string());
  ASSERT_TRUE(v1);
  auto changes = load_amount_changes(*v1, "bill", Id{1});
  ASSERT_TRUE(changes);
  EXPECT_EQ(testdata::dump_changes("c", *changes),
            "c 1 2025-01-01 set 1550\nc 1 2025-06-01 set 1600\nc 6 2025-05-01 set 80\nc 6 2025-08-01 set 0\n");
}

// Read up to a month, the changes are the whole schedule's up to that month,
// in every layer and in the older tables alike; a month written in another
// form than "YYYY-MM-DD" is still read (and judged), as its text need not
// order as its date.
TEST(Readers, AmountChangesUpToAMonth) {
  TempDir dir;
  auto up_to = [](AmountChanges changes, const Month& through) {
    for (auto it = changes.begin(); it != changes.end();) {
      std::erase_if(it->second, [&](const AmountChange& c) { return c.effective_month > through; });
      it = it->second.empty() ? changes.erase(it) : std::next(it);
    }
    return changes;
  };
  for (std::int64_t version : {std::int64_t{1}, SCHEMA_VERSION}) {
    auto conn = open_readonly(make_fixture(dir.path(), version, Rows::sample, fmt::format("v{}.db", version)).string());
    ASSERT_TRUE(conn);
    for (const char* type : {"bill", "income"})
      for (std::optional<Id> sandbox : {std::optional<Id>{}, std::optional<Id>{1}, std::optional<Id>{2}})
        for (const Month through : {year{2024} / month{12} / day{1}, year{2025} / month{1} / day{1},
                                    year{2025} / month{5} / day{1}, year{2025} / month{6} / day{1}, year{2030} / month{5} / day{1}}) {
          auto whole = load_amount_changes(*conn, type, sandbox);
          auto bounded = load_amount_changes(*conn, type, sandbox, through);
          ASSERT_TRUE(whole && bounded);
          EXPECT_EQ(testdata::dump_changes("c", *bounded), testdata::dump_changes("c", up_to(*whole, through)))
              << "v" << version << " " << type << " sandbox " << sandbox.value_or(0) << " through "
              << month_key(through);
        }
  }

  // A bound inside a month keeps that month's changes up to its day.
  auto path = make_fixture(dir.path(), SCHEMA_VERSION, Rows::sample, "forms.db").string();
  write(path,
        "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value) VALUES "
        "('bill', 8, '2025-05-01', 'set', 1300), ('bill', 8, '2025-05-10', 'set', 1350), "
        "('bill', 8, '2025-05-20', 'set', 1380), ('bill', 8, '2025-06-01', 'set', 1400), "
        "('bill', 8, '2025-6-01', 'set', 1500), ('bill', 8, '2031-13-01', 'set', 1600)");
  auto conn = open_readonly(path);
  ASSERT_TRUE(conn);
  auto bounded = load_amount_changes(*conn, "bill", std::nullopt, year{2025} / month{5} / day{15});
  ASSERT_TRUE(bounded) << error_detail(bounded.error());
  EXPECT_EQ(testdata::dump_changes("c", {{8, bounded->at(8)}}),
            "c 8 2025-05-01 set 1300\nc 8 2025-05-10 set 1350\nc 8 2025-06-01 set 1500\n");
  // A month written shorter or longer than in full is read wherever its
  // text sorts, and refused when it names no month.
  const struct {
    const char* month;
    const char* message;
  } odd[] = {{"later", "month parse: input contains invalid characters"},
             {"2031-01-01 later", "month parse: trailing input"}};
  for (const auto& o : odd) {
    write(path, fmt::format("INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value) VALUES "
                            "('bill', 8, '{}', 'set', 1700)",
                            o.month));
    auto refused = load_amount_changes(*conn, "bill", std::nullopt, kMay2025);
    ASSERT_FALSE(refused) << o.month;
    EXPECT_EQ(error_detail(refused.error()), o.message) << o.month;
    write(path, fmt::format("DELETE FROM amount_changes WHERE effective_month = '{}'", o.month));
  }
}

// Read over a span of months, the one-time items are those planned within
// it, in every layer; an item planned in a month written in another form is
// still read, and one planned nowhere readable still refused.
TEST(Readers, OneTimeItemsWithinTheMonthsRead) {
  TempDir dir;
  auto path = make_fixture(dir.path(), SCHEMA_VERSION).string();
  write(path,
        "INSERT INTO one_time_income (label, amount, planned_month) VALUES ('a', 1, '2024-12-01'), "
        "('b', 2, '2025-02-20'), ('c', 3, '2025-3-01'), ('d', 4, '2030-01-01'), ('e', 5, '+2025-02-01'), "
        "('i', 9, '+2025-2-01'); "
        "INSERT INTO one_time_expenses (label, amount, planned_month) VALUES ('f', 6, '2025-06-01'); "
        "INSERT INTO one_time_transfers (label, amount, planned_month) VALUES ('g', 7, '2025-01-31')");
  auto conn = open_readonly(path);
  ASSERT_TRUE(conn);
  auto planned = [](const auto& items) {
    std::string out;
    for (const auto& item : items) out += fmt::format("{}:{} ", item.id, date_text(item.planned_month));
    return out;
  };
  auto within = [](auto items, const MonthRange& span) {
    std::erase_if(items, [&](const auto& i) { return i.planned_month < span.first || span.last < i.planned_month; });
    return items;
  };
  const MonthRange spans[] = {{year{2025} / month{1} / day{1}, year{2025} / month{2} / day{1}},
                             {year{2025} / month{2} / day{1}, year{2025} / month{7} / day{1}},
                             {year{2024} / month{12} / day{1}, year{2024} / month{12} / day{1}},
                             {year{2020} / month{1} / day{1}, year{2040} / month{1} / day{1}}};
  for (std::optional<Id> sandbox : {std::optional<Id>{}, std::optional<Id>{1}})
    for (const MonthRange& span : spans) {
      const std::string at = fmt::format("{}..{} sandbox {}", month_key(span.first), month_key(span.last),
                                         sandbox.value_or(0));
      auto income = load_one_time_income(*conn, sandbox, span);
      auto expenses = load_one_time_expenses(*conn, sandbox, span);
      auto transfers = load_one_time_transfers(*conn, sandbox, span);
      ASSERT_TRUE(income && expenses && transfers) << at;
      EXPECT_EQ(planned(within(*income, span)), planned(within(*load_one_time_income(*conn, sandbox), span))) << at;
      EXPECT_EQ(planned(within(*expenses, span)), planned(within(*load_one_time_expenses(*conn, sandbox), span)))
          << at;
      EXPECT_EQ(planned(within(*transfers, span)),
                planned(within(*load_one_time_transfers(*conn, sandbox), span)))
          << at;
    }
  // Of the live income only c, e and i, written in other forms (i as long as
  // the full form, but with a sign first), are read; a, b (after the span's
  // last day), d and the sample's March income are not.
  EXPECT_EQ(planned(*load_one_time_income(*conn, std::nullopt, spans[0])),
            planned(std::vector<OneTimeIncome>{
                {.id = 5, .label = {}, .amount = 0, .planned_month = year{2025} / month{3} / day{1}, .deposit_account_id = {}},
                {.id = 7, .label = {}, .amount = 0, .planned_month = year{2025} / month{2} / day{1}, .deposit_account_id = {}},
                {.id = 8, .label = {}, .amount = 0, .planned_month = year{2025} / month{2} / day{1}, .deposit_account_id = {}}}));

  write(path, "INSERT INTO one_time_income (label, amount, planned_month) VALUES ('h', 8, 'someday')");
  auto refused = load_one_time_income(*conn, std::nullopt, spans[0]);
  ASSERT_FALSE(refused);
  EXPECT_EQ(error_detail(refused.error()), "month parse: input contains invalid characters");
}

// Read over a span of months, the ticks, their figures and their row ids
// are those within it, in files of every tick shape; a tick stored in
// another form than "YYYY-MM-DD" is still read, and one naming no month
// still refused.
TEST(Readers, TicksWithinTheMonthsRead) {
  TempDir dir;
  const std::string ticks =
      "INSERT INTO event_completions (event_type, event_id, month) VALUES ('bill', 3, '2024-12-01'), "
      "('bill', 3, '2025-02-01'), ('bill', 3, '2025-3-01'), ('bill', 8, '2025-02-20'), ('bill', 8, '2030-01-01'), "
      "('income', 1, '2025-01-01'), ('one_time_transfer', 1, '+2025-02-01')";
  auto within = [](const StoredTicks& all, const std::map<EventCompletion, Id>& ids, const MonthRange& span) {
    auto in = [&](const Month& m) { return !(m < span.first) && !(span.last < m); };
    std::string out;
    for (const auto& c : all.completions)
      if (in(c.month)) out += fmt::format("{} {} {} #{}\n", c.event_type, c.event_id, date_text(c.month), ids.at(c));
    for (const auto& [key, figure] : all.figures)
      if (in(key.second)) out += fmt::format("paid {} {} {}\n", key.first, date_text(key.second), figure);
    return out;
  };
  const MonthRange spans[] = {{year{2025} / month{1} / day{1}, year{2025} / month{2} / day{1}},
                             {year{2025} / month{2} / day{1}, year{2025} / month{7} / day{1}},
                             {year{2024} / month{12} / day{1}, year{2024} / month{12} / day{1}},
                             {year{2020} / month{1} / day{1}, year{2040} / month{1} / day{1}}};
  for (std::int64_t version : {std::int64_t{6}, std::int64_t{8}, SCHEMA_VERSION}) {
    auto path = make_fixture(dir.path(), version, Rows::sample, fmt::format("v{}.db", version)).string();
    write(path, ticks);
    if (version == 8)
      write(path, "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, one_month, source) "
                  "VALUES ('bill', 3, '2025-02-01', 'set', 42, 1, 'tick'), ('bill', 8, '2030-01-01', 'set', 43, 1, 'tick')");
    else if (version == SCHEMA_VERSION)
      write(path, "UPDATE event_completions SET paid_amount = event_id * 10 WHERE event_type = 'bill'");
    auto conn = open_readonly(path);
    ASSERT_TRUE(conn);
    std::map<EventCompletion, Id> all_ids;
    auto all = load_ticks(*conn, testdata::kEveryMonth, &all_ids);
    ASSERT_TRUE(all) << error_detail(all.error());
    for (const MonthRange& span : spans) {
      const std::string at = fmt::format("v{} {}..{}", version, month_key(span.first), month_key(span.last));
      std::map<EventCompletion, Id> ids;
      auto bounded = load_ticks(*conn, span, &ids);
      ASSERT_TRUE(bounded) << at << ": " << error_detail(bounded.error());
      EXPECT_EQ(within(*bounded, ids, span), within(*all, all_ids, span)) << at;
    }
  }

  // Of the span January to February only the ticks written in full within
  // it and those in other forms (March's, and the transfer's with a sign)
  // are read; December's, those after the span's last day and 2030's are not.
  auto path = (dir.path() / fmt::format("v{}.db", SCHEMA_VERSION)).string();
  auto conn = open_readonly(path);
  ASSERT_TRUE(conn);
  auto read = load_ticks(*conn, spans[0]);
  ASSERT_TRUE(read);
  std::string months;
  for (const auto& c : read->completions) months += fmt::format("{} {} {}; ", c.event_type, c.event_id, date_text(c.month));
  EXPECT_EQ(months,
            "bill 1 2025-01-01; bill 2 2025-01-15; bill 3 2025-02-01; bill 3 2025-03-01; income 1 2025-01-01; "
            "one_time_transfer 1 2025-02-01; paycheck 11 2025-01-01; ");

  write(path, "INSERT INTO event_completions (event_type, event_id, month) VALUES ('bill', 5, 'someday')");
  auto refused = load_ticks(*conn, spans[0]);
  ASSERT_FALSE(refused);
  EXPECT_EQ(error_detail(refused.error()), "month parse: input contains invalid characters");
}

// The statements the bounded readers build find their rows through the
// month indexes, every arm of them: a table scanned for one arm (the lengths
// other than the full form's, say) would read every row the bound leaves out.
// Each statement is taken as SQLite ran it and its plan asked for.
TEST(Readers, BoundedReadsSearchTheMonthIndexes) {
  TempDir dir;
  auto conn = open_readonly(make_fixture(dir.path(), SCHEMA_VERSION).string());
  ASSERT_TRUE(conn);
  std::vector<std::string> ran;
  auto keep = [](unsigned, void* context, void* statement, void*) -> int {
    static_cast<std::vector<std::string>*>(context)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    return 0;
  };
  ASSERT_EQ(sqlite3_trace_v2(conn->handle(), SQLITE_TRACE_STMT, keep, &ran), SQLITE_OK);
  const MonthRange span{year{2025} / month{1} / day{1}, year{2025} / month{6} / day{1}};
  // Bounded reads are the checklist's, and it reads the live rows only,
  // which is what the indexes hold.
  ASSERT_TRUE(load_one_time_income(*conn, std::nullopt, span));
  ASSERT_TRUE(load_one_time_expenses(*conn, std::nullopt, span));
  ASSERT_TRUE(load_one_time_transfers(*conn, std::nullopt, span));
  ASSERT_TRUE(load_amount_changes(*conn, "bill", std::nullopt, span.last));
  sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr);

  const struct {
    const char* table;
    const char* index;
    std::size_t arms;  // the full form within the months, after them by sign, shorter, longer
  } bounded[] = {{"one_time_income", "idx_one_time_income_live_month", 4},
                 {"one_time_expenses", "idx_one_time_expenses_live_month", 4},
                 {"one_time_transfers", "idx_one_time_transfers_live_month", 4},
                 {"amount_changes", "idx_ac_live_month", 3}};
  for (const auto& b : bounded) {
    std::vector<std::string> statements;
    for (const std::string& sql : ran)
      if (sql.find(fmt::format("FROM {} WHERE", b.table)) != std::string::npos) statements.push_back(sql);
    ASSERT_EQ(statements.size(), 1u) << b.table;
    for (const std::string& sql : statements) {
      std::vector<std::string> steps;
      auto ok = each_row(*conn, "EXPLAIN QUERY PLAN " + sql, {}, [&](Cols& c) {
        const std::string step = c.text(3);
        if (step.find(b.table) != std::string::npos) steps.push_back(step);
      });
      ASSERT_TRUE(ok) << sql;
      EXPECT_EQ(steps.size(), b.arms) << sql;
      for (const std::string& step : steps)
        EXPECT_EQ(step.rfind(fmt::format("SEARCH {} USING INDEX {} ", b.table, b.index), 0), 0u) << step << "\n" << sql;
    }
  }
}

// A version-8 file kept what a bill's tick paid as that bill's one-month
// amount of source 'tick' at the tick's month. Read before its upgrade, the
// figure is that row's; the person's own amount for the month, a base row,
// a sandbox's row or a row with no tick standing keeps none. Upgraded, the
// file reads the same figures from the ticks' own rows.
TEST(Readers, TickFiguresOfAVersion8FileBeforeAndAfterItsUpgrade) {
  TempDir dir;
  const std::string path = make_fixture(dir.path(), 8).string();
  write(path,
        "INSERT INTO event_completions (event_type, event_id, month) VALUES ('bill', 3, '2025-04-01'), "
        "('bill', 5, '2025-04-01'), ('bill', 8, '2025-04-01'), ('bill', 6, '2025-04-01'), ('income', 1, '2025-04-01');"
        "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, source, one_month, "
        "sandbox_session_id) VALUES ('bill', 3, '2025-04-01', 'set', 610, 'tick', 1, NULL), "
        "('bill', 5, '2025-04-01', 'set', 355, 'user', 1, NULL), ('bill', 8, '2025-04-01', 'set', 1300, 'tick', 0, NULL), "
        "('bill', 6, '2025-04-01', 'set', 77, 'tick', 1, 1), ('bill', 1, '2025-05-01', 'set', 5, 'tick', 1, NULL), "
        "('income', 1, '2025-04-01', 'set', 2700, 'tick', 1, NULL)");
  const TickFigures kept = {{{3, year{2025} / month{4} / day{1}}, 610.0}};
  auto before = load_projection_inputs(path, kMay2025, testdata::kEveryMonth, Id{1});
  ASSERT_TRUE(before) << error_detail(before.error());
  EXPECT_EQ(before->tick_figures, kept);

  ASSERT_TRUE(open_rw(path, testdata::kToday));
  auto after = load_projection_inputs(path, kMay2025, testdata::kEveryMonth, Id{1});
  ASSERT_TRUE(after) << error_detail(after.error());
  EXPECT_EQ(after->tick_figures, kept);
  EXPECT_EQ(after->completions, before->completions);
}

TEST(Readers, ReadersOnlyRead) {
  TempDir dir;
  auto path = make_fixture(dir.path(), 2).string();
  auto before = std::filesystem::last_write_time(path);
  auto size = std::filesystem::file_size(path);
  ASSERT_TRUE(load_projection_inputs(path, kMay2025, testdata::kEveryMonth, Id{1}));
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
  EXPECT_EQ(std::filesystem::file_size(path), size);
  EXPECT_FALSE(std::filesystem::exists(path + ".pre-migration.bak"));
}

TEST(ReadProjectionEndYear, Table) {
  TempDir dir;
  struct Case {
    const char* sql;
    std::optional<std::int32_t> year;
    const char* error;
  };
  const Case cases[] = {
      {"", 2065, nullptr},
      {"DELETE FROM user_settings", 2069, nullptr},
      {"INSERT INTO user_settings (id, projection_end_year) VALUES (7, 2099)", 2065, nullptr},
      {"UPDATE user_settings SET projection_end_year = '2070'", 2070, nullptr},  // INTEGER affinity
      {"UPDATE user_settings SET projection_end_year = 2070.5", std::nullopt,
       "sqlite: Invalid column type Real at index: 0, name: projection_end_year"},
      {"UPDATE user_settings SET projection_end_year = 4294969361", std::nullopt,
       "sqlite: projection_end_year 4294969361 is out of range"},
  };
  for (const auto& c : cases) {
    auto path = make_fixture(dir.path(), SCHEMA_VERSION, Rows::sample, "year.db").string();
    if (*c.sql) write(path, c.sql);
    auto y = read_projection_end_year(path);
    if (c.year) {
      ASSERT_TRUE(y) << c.sql << ": " << error_detail(y.error());
      EXPECT_EQ(*y, *c.year) << c.sql;
    } else {
      ASSERT_FALSE(y) << c.sql;
      EXPECT_EQ(error_detail(y.error()), c.error);
    }
  }
  auto too_new = read_projection_end_year(make_fixture(dir.path(), SCHEMA_VERSION + 1).string());
  ASSERT_FALSE(too_new);
  EXPECT_EQ(too_new.error().code, ErrorCode::schema_too_new);
}

}  // namespace
}  // namespace tillora
