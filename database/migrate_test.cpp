#include "database/migrate.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <vector>

#include "schema/schema.h"
#include "database/open_rw.h"
#include "rows/statements.h"
#include "rows/testdata/test_db.h"
#include "schema/testdata/fixtures.h"
#include "rows/row_reader.h"
#include "schema/testdata/files.h"
#include "database/migrate_reads.h"

namespace tillora {
namespace {

using testing::scalar;
using testing::text;

std::vector<std::string> strings(const sqlite::Connection& db, const std::string& sql) {
  std::vector<std::string> out;
  auto ok = each_row(db, sql, {}, [&](Cols& c) {
    std::string line;
    for (int i = 0; i < c.size(); ++i) line += (i ? "|" : "") + c.stored_bytes(i).value_or("");
    out.push_back(line);
  });
  if (!ok) throw std::runtime_error(ok.error().message + " in " + sql);
  return out;
}

std::string collapse_spaces(const std::string& s) {
  std::istringstream in(s);
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

// Every table with its columns (as a set: ALTER TABLE appends where a fresh
// file has them in the middle), foreign keys, indexes and triggers.
std::set<std::string> schema_shape(const sqlite::Connection& db) {
  std::set<std::string> shape;
  for (const auto& table : strings(db, "SELECT name FROM sqlite_master WHERE type = 'table' "
                                       "AND name NOT LIKE 'sqlite_%' ORDER BY name")) {
    for (const auto& c : strings(db, "SELECT name, type, \"notnull\", coalesce(dflt_value, '-'), pk FROM "
                                     "pragma_table_info('" + table + "')"))
      shape.insert("column " + table + "." + c);
    for (const auto& f : strings(db, "SELECT \"table\", \"from\", coalesce(\"to\", '-'), on_delete FROM "
                                     "pragma_foreign_key_list('" + table + "')"))
      shape.insert("fk " + table + " " + f);
  }
  for (const auto& s : strings(db, "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || sql FROM sqlite_master "
                                   "WHERE type IN ('index', 'trigger') AND sql IS NOT NULL"))
    shape.insert(collapse_spaces(s));
  return shape;
}

std::int64_t user_version(const sqlite::Connection& db) { return scalar(db, "PRAGMA user_version"); }

sqlite::Connection plain_open(const std::string& path) {
  auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
  if (!c) throw std::runtime_error(c.error().message);
  return std::move(*c);
}

// A file of `version` with its seed rows and `rows` written into it, then
// opened for writing (and so migrated) on testdata::kToday.
sqlite::Connection migrated(const testing::TempDir& dir, std::int64_t version, const std::string& rows) {
  const auto path = testdata::make_fixture(dir.path(), version, testdata::Rows::seed_only).string();
  if (auto r = plain_open(path).exec(rows); !r) throw std::runtime_error(r.error().message + " in " + rows);
  auto db = open_rw(path, testdata::kToday);
  if (!db) throw std::runtime_error(error_detail(db.error()));
  return std::move(*db);
}

TEST(MigrationLadder, EveryOlderVersionReachesTheFreshShapeWithItsRows) {
  testing::TempDir dir;
  const auto fresh_path = testdata::make_fixture(dir.path(), SCHEMA_VERSION, testdata::Rows::seed_only, "fresh.db");
  const auto fresh = schema_shape(plain_open(fresh_path.string()));

  for (std::int64_t version = 0; version < SCHEMA_VERSION; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    const auto path = testdata::make_fixture(dir.path(), version).string();
    std::vector<std::string> accounts, events;
    {
      auto before = plain_open(path);
      accounts = strings(before, "SELECT id, name, type, current_balance FROM accounts ORDER BY id");
      events = strings(before, "SELECT id, event_type, event_id, month FROM event_completions ORDER BY id");
    }
    auto db = open_rw(path, testdata::kToday);
    ASSERT_TRUE(db.has_value()) << error_detail(db.error());
    EXPECT_EQ(user_version(*db), SCHEMA_VERSION);

    const auto shape = schema_shape(*db);
    std::vector<std::string> missing, extra;
    for (const auto& s : fresh) if (!shape.count(s)) missing.push_back(s);
    for (const auto& s : shape) if (!fresh.count(s)) extra.push_back(s);
    EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
    EXPECT_TRUE(extra.empty()) << "extra: " << ::testing::PrintToString(extra);

    EXPECT_EQ(strings(*db, "SELECT id, name, type, current_balance FROM accounts ORDER BY id"), accounts);
    // The sample's one paycheck tick (paycheck 1 of the biweekly stream 1) was an "income" row before.
    for (auto& e : events)
      if (e == "2|income|11|2025-01-01") e = "2|paycheck|11|2025-01-01";
    EXPECT_EQ(strings(*db, "SELECT id, event_type, event_id, month FROM event_completions ORDER BY id"), events);
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM bills WHERE id BETWEEN 1 AND 8"), 8);
    // Every card and interest-only credit line has its payment bill.
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM accounts a WHERE a.type = 'credit_card' AND NOT EXISTS "
                          "(SELECT 1 FROM bills b WHERE b.pay_to_account_id = a.id AND b.parent_account_id = a.id)"),
              0);
    if (version <= 4) {
      // The live lasting rows of the legacy tables, now amount changes (files
      // below version 2 had no schedule terminators).
      std::vector<std::string> expected{"income|1|2025-01-01|set|2600.0|0|user", "bill|1|2025-01-01|set|1550.0|0|user"};
      if (version >= 2) expected.push_back("bill|1|2025-03-01|resume|-|0|system");
      EXPECT_EQ(strings(*db, "SELECT item_type, item_id, effective_month, kind, coalesce(value, '-'), one_month, "
                             "source FROM amount_changes WHERE sandbox_session_id IS NULL ORDER BY id"),
                expected);
    }

    auto backup = plain_open(pre_migration_backup_path(path));
    EXPECT_EQ(user_version(backup), version);
    EXPECT_EQ(strings(backup, "SELECT id, name, type, current_balance FROM accounts ORDER BY id"), accounts);
  }
}

// A version-0 file with cards and their legacy automatic bills.
class OldFile : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::string path = testdata::make_fixture(dir.path(), 0, testdata::Rows::seed_only).string();

  void seed(const std::string& sql) {
    auto db = plain_open(path);
    ASSERT_TRUE(db.exec(sql)) << sql;
  }
};

TEST_F(OldFile, AutomaticCardBillsBecomeThePaymentBillModel) {
  seed("INSERT INTO accounts (id, name, type, current_balance, cc_is_autopay, cc_payment_type) VALUES"
       " (1, 'Checking', 'checking', 0, 0, 'full'), (2, 'Visa', 'credit_card', 0, 0, 'minimum'),"
       " (3, 'Amex', 'credit_card', 0, 1, 'minimum');"
       "INSERT INTO bills (id, label, default_amount, start_month, is_auto_generated, auto_source_account_id,"
       " pay_to_account_id) VALUES (10, 'Auto: Visa', 30, '2024-01-01', 1, 2, 2),"
       " (11, 'Auto: Amex', 40, '2024-01-01', 1, 3, 3);");
  auto db = open_rw(path, testdata::kToday);
  ASSERT_TRUE(db.has_value()) << error_detail(db.error());
  // The non-autopay card keeps its bill as a user bill, tied to it.
  EXPECT_EQ(strings(*db, "SELECT label, is_auto_generated, parent_account_id FROM bills WHERE id = 10"),
            std::vector<std::string>{"Visa|0|2"});
  // The autopay card's automatic bill goes; a payment bill of 0 takes its
  // place, starting in the month of the opening's today (not the clock's).
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM bills WHERE id = 11"), 0);
  EXPECT_EQ(strings(*db, "SELECT label, default_amount, parent_account_id, start_month = '2021-06-01' "
                         "FROM bills WHERE pay_to_account_id = 3"),
            std::vector<std::string>{"Amex payment|0.0|3|1"});
  EXPECT_EQ(strings(*db, "SELECT cc_payment_type, cc_is_autopay FROM accounts WHERE id = 3"),
            std::vector<std::string>{"full|0"});
  EXPECT_EQ(strings(*db, "SELECT cc_payment_type FROM accounts WHERE id = 2"), std::vector<std::string>{"minimum"});
}

// The payment-bill step writes what it wrote when version 1 was made, whatever
// the record store's payment-bill rule has become since: every column of every
// bill, and the cards' payment settings.
TEST_F(OldFile, ThePaymentBillStepKeepsItsOwnRule) {
  seed("INSERT INTO accounts (id, name, type, current_balance, cc_is_autopay, cc_payment_type,"
       " cc_payment_account_id, loc_payment_type) VALUES"
       " (1, 'Checking', 'checking', 0, 0, 'full', NULL, NULL),"
       " (2, 'Visa', 'credit_card', 0, 0, 'minimum', NULL, NULL),"
       " (3, 'Amex', 'credit_card', 0, 1, 'minimum', 1, NULL),"
       " (4, 'Line', 'line_of_credit', 0, 0, 'full', 1, 'interest_only'),"
       " (5, 'Loan', 'line_of_credit', 0, 0, 'full', NULL, 'fixed'),"
       " (6, 'Disc', 'credit_card', 0, 0, 'full', NULL, NULL);"
       "INSERT INTO sandbox_sessions (id, label) VALUES (1, 'What if');"
       "INSERT INTO bills (id, label, default_amount, start_month, is_auto_generated, auto_source_account_id,"
       " pay_to_account_id, sandbox_session_id) VALUES (10, 'Auto: Visa', 30, '2024-01-01', 1, 2, 2, NULL),"
       " (11, 'Auto: Amex', 40, '2024-01-01', 1, 3, 3, NULL), (12, 'Sandbox', 5, '2024-01-01', 0, NULL, 6, 1);");
  auto db = open_rw(path, testdata::kToday);
  ASSERT_TRUE(db.has_value()) << error_detail(db.error());
  EXPECT_EQ(strings(*db, "SELECT id, label, default_amount, frequency, start_month, pay_from_account_id,"
                         " pay_to_account_id, is_auto_generated, auto_source_account_id, parent_account_id,"
                         " is_active, sandbox_session_id FROM bills ORDER BY id"),
            (std::vector<std::string>{"10|Visa|30.0|monthly|2024-01-01||2|0|2|2|1|",
                                      "12|Sandbox|5.0|monthly|2024-01-01||6|0|||1|1",
                                      "13|Amex payment|0.0|monthly|2021-06-01|1|3|0|3|3|1|",
                                      "14|Line payment|0.0|monthly|2021-06-01|1|4|0|4|4|1|",
                                      "15|Disc payment|0.0|monthly|2021-06-01||6|0|6|6|1|"}));
  EXPECT_EQ(strings(*db, "SELECT id, cc_payment_type, cc_is_autopay FROM accounts ORDER BY id"),
            (std::vector<std::string>{"1|full|0", "2|minimum|0", "3|full|0", "4|full|0", "5|full|0", "6|full|0"}));
}

TEST(MigrationLadder, PaymentBillsAreTiedToTheirCard) {
  testing::TempDir dir;
  const char* const rows =
      "INSERT INTO accounts (id, name, type, current_balance) VALUES (1, 'A', 'credit_card', 0),"
      " (2, 'B', 'credit_card', 0), (3, 'C', 'line_of_credit', 0), (4, 'Checking', 'checking', 0);"
      // Card 1: bill 7 was created by the card, bill 5 was not.
      "INSERT INTO bills (id, label, default_amount, start_month, pay_to_account_id, auto_source_account_id)"
      " VALUES (5, 'b5', 1, '2024-01-01', 1, NULL), (7, 'b7', 1, '2024-01-01', 1, 1),"
      // Card 2: neither was created by it, the lower id wins.
      " (9, 'b9', 1, '2024-01-01', 2, NULL), (8, 'b8', 1, '2024-01-01', 2, 4),"
      // Credit line 3: only a bill paying into the checking account.
      " (12, 'b12', 1, '2024-01-01', 4, 3);";
  auto db = migrated(dir, 1, rows);
  EXPECT_EQ(strings(db, "SELECT id || ':' || coalesce(parent_account_id, '-') FROM bills ORDER BY id"),
            (std::vector<std::string>{"5:-", "7:1", "8:2", "9:-", "12:-"}));
}

TEST(MigrationLadder, CardPruneAmountsEndThisMonth) {
  const std::string m = "2021-06-01";  // the month of the opening's today, testdata::kToday
  const std::string next = next_month_key(m);
  struct Case {
    const char* name;
    bool plan_applied;
    const char* payment_type;
    std::vector<std::string> schedule;  // effective_month|amount|is_terminator|label
    std::vector<std::string> expected;  // effective_month|amount|is_terminator|source
  } cases[] = {
      {"prune in effect, no plan", false, "minimum", {"2020-01-01|300|0|Prune: pay A"},
       {"2020-01-01|300.0|0|prune", m + "|0.0|1|system"}},
      {"plan applied, not pay-in-full", true, "minimum", {"2020-01-01|300|0|Prune: pay A"},
       {"2020-01-01|300.0|0|prune"}},
      {"plan applied, pay-in-full", true, "full", {"2020-01-01|300|0|Cascade: roll"},
       {"2020-01-01|300.0|0|prune", m + "|0.0|1|system"}},
      {"terminator already in effect", false, "full", {"2020-01-01|300|0|Prune: x", "2020-02-01|0|1|"},
       {"2020-01-01|300.0|0|prune", "2020-02-01|0.0|1|system"}},
      {"prune row this month becomes the terminator", false, "full", {m + "|300|0|Prune: x"},
       {m + "|0.0|1|system"}},
      {"a user amount in effect", false, "full", {"2020-01-01|300|0|raise"}, {"2020-01-01|300.0|0|user"}},
      {"only a future prune row", false, "full", {next + "|300|0|Prune: x"}, {next + "|300.0|0|prune"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    // Version 2: the schedule has no source yet; a version-4 file would copy it into amount_changes,
    // so the migrated file is read from the legacy table (kept as it is).
    const auto path = testdata::make_fixture(dir.path(), 2, testdata::Rows::seed_only).string();
    {
      auto db = plain_open(path);
      std::string sql =
          "INSERT INTO accounts (id, name, type, current_balance, cc_payment_type) VALUES (1, 'Visa', 'credit_card',"
          " 0, '" + std::string(c.payment_type) + "');"
          "INSERT INTO bills (id, label, default_amount, start_month, pay_to_account_id, parent_account_id)"
          " VALUES (5, 'Visa payment', 0, '2020-01-01', 1, 1);";
      if (c.plan_applied)
        sql += "INSERT INTO strategy_config (id, attack_order, applied_at) VALUES (1, '[1]', '2020-01-01');";
      for (const auto& row : c.schedule) {
        auto parts = std::vector<std::string>{};
        std::stringstream ss(row);
        std::string part;
        while (std::getline(ss, part, '|')) parts.push_back(part);
        if (parts.size() < 4) parts.push_back("");
        sql += "INSERT INTO bill_amount_schedule (bill_id, effective_month, amount, is_terminator, label) VALUES "
               "(5, '" + parts[0] + "', " + parts[1] + ", " + parts[2] + ", " +
               (parts[3].empty() ? "NULL" : "'" + parts[3] + "'") + ");";
      }
      ASSERT_TRUE(db.exec(sql)) << sql;
    }
    auto db = open_rw(path, testdata::kToday);
    ASSERT_TRUE(db.has_value()) << error_detail(db.error());
    EXPECT_EQ(strings(*db, "SELECT effective_month, amount, is_terminator, source FROM bill_amount_schedule "
                           "ORDER BY effective_month"),
              c.expected);
  }
}

TEST(MigrationLadder, EventCompletionsAdmitTransfersAndKeepIds) {
  testing::TempDir dir;
  const auto path = testdata::make_fixture(dir.path(), 3, testdata::Rows::seed_only).string();
  {
    auto db = plain_open(path);
    ASSERT_TRUE(db.exec("INSERT INTO event_completions (id, event_type, event_id, month) VALUES"
                        " (4, 'bill', 1, '2025-01-01'), (9, 'income', 11, '2025-02-01');"));
  }
  auto db = open_rw(path, testdata::kToday);
  ASSERT_TRUE(db.has_value()) << error_detail(db.error());
  EXPECT_EQ(strings(*db, "SELECT id, event_type FROM event_completions ORDER BY id"),
            (std::vector<std::string>{"4|bill", "9|income"}));
  EXPECT_TRUE(db->exec("INSERT INTO event_completions (event_type, event_id, month) "
                       "VALUES ('one_time_transfer', 1, '2025-03-01')"));
  EXPECT_EQ(scalar(*db, "SELECT max(id) FROM event_completions"), 10);
}

// A paycheck was ticked as ("income", stream id * 10 + n) until version 7,
// the key of a tick of stream id * 10 + n too. Each row is read against the
// streams: a paycheck's becomes a "paycheck" row, a stream's stays, and one
// that names both (it showed as both) is kept as both.
TEST(MigrationLadder, PaycheckTicksAreToldApartFromAStreamsOwn) {
  testing::TempDir dir;
  const char* const rows =
      "INSERT INTO income_streams (id, scenario_id, label, amount, frequency, start_month) VALUES"
      " (1, 1, 'Salary', 2000, 'biweekly', '2024-01-01'), (2, 1, 'Shifts', 300, 'weekly', '2024-01-01'),"
      " (3, 1, 'Rent in', 900, 'monthly', '2024-01-01'), (12, 1, 'Pension', 1000, 'monthly', '2024-01-01');"
      "INSERT INTO event_completions (id, event_type, event_id, month, completed_at) VALUES"
      " (1, 'income', 12, '2025-01-01', '2025-01-03 09:00:00'),"  // stream 12, or paycheck 2 of stream 1
      " (2, 'income', 11, '2025-01-01', '2025-01-04 09:00:00'),"  // paycheck 1 of stream 1
      " (3, 'income', 3, '2025-01-01', '2025-01-05 09:00:00'),"   // stream 3
      " (4, 'income', 25, '2025-05-01', '2025-05-30 09:00:00'),"  // paycheck 5 of weekly stream 2: May has five Fridays
      " (5, 'income', 25, '2025-04-01', '2025-04-30 09:00:00'),"  // April has four: no such paycheck
      " (6, 'income', 13, '2025-01-01', '2025-01-06 09:00:00'),"  // a biweekly stream has no paycheck 3
      " (7, 'income', 99, '2025-01-01', '2025-01-07 09:00:00'),"  // no such stream
      " (8, 'income', 21, '2025-01-15', '2025-01-08 09:00:00'),"  // another day of the month is still a paycheck's
      " (9, 'bill', 12, '2025-01-01', '2025-01-09 09:00:00');";
  auto db = migrated(dir, 6, rows);
  EXPECT_EQ(user_version(db), SCHEMA_VERSION);
  EXPECT_EQ(strings(db, "SELECT id, event_type, event_id, month, completed_at FROM event_completions ORDER BY id"),
            (std::vector<std::string>{
                "1|income|12|2025-01-01|2025-01-03 09:00:00",
                "2|paycheck|11|2025-01-01|2025-01-04 09:00:00",
                "3|income|3|2025-01-01|2025-01-05 09:00:00",
                "4|paycheck|25|2025-05-01|2025-05-30 09:00:00",
                "5|income|25|2025-04-01|2025-04-30 09:00:00",
                "6|income|13|2025-01-01|2025-01-06 09:00:00",
                "7|income|99|2025-01-01|2025-01-07 09:00:00",
                "8|paycheck|21|2025-01-15|2025-01-08 09:00:00",
                "9|bill|12|2025-01-01|2025-01-09 09:00:00",
                "10|paycheck|12|2025-01-01|2025-01-03 09:00:00",
            }));
}

// Until version 8 a schedule entry or adjustment of a sandbox's own item
// could be stored as a live row, and a baseline flag as any integer. Each
// such change moves into its item's layer unless that layer holds the same
// key already (then both stay, as both were read); flags become 0 or 1 as the
// projection read them.
TEST(MigrationLadder, ChangesOfASandboxsOwnItemsMoveIntoItsLayer) {
  testing::TempDir dir;
  const char* const rows =
      "INSERT INTO sandbox_sessions (id, label) VALUES (1, 'Layer');"
      "INSERT INTO bills (id, label, default_amount, start_month, sandbox_session_id) VALUES"
      " (1, 'Rent', 1000, '2025-01-01', NULL), (2, 'Layer bill', 75, '2025-01-01', 1);"
      "INSERT INTO income_streams (id, scenario_id, label, amount, start_month, sandbox_session_id) VALUES"
      " (1, 1, 'Salary', 2000, '2025-01-01', NULL), (2, 1, 'Side gig', 300, '2025-01-01', 1);"
      "INSERT INTO amount_changes (id, item_type, item_id, effective_month, kind, value, one_month,"
      " sandbox_session_id) VALUES"
      " (1, 'bill', 2, '2025-05-01', 'set', 80, 0, NULL),"    // the sandbox bill's entry, filed live
      " (2, 'bill', 2, '2025-05-01', 'set', 90, 1, NULL),"    // its month override, filed live
      " (3, 'bill', 2, '2025-08-01', 'set', 85, 0, NULL),"    // clashes with the stop below: stays
      " (4, 'bill', 2, '2025-08-01', 'ends', NULL, 0, 1),"
      " (5, 'bill', 1, '2025-05-01', 'set', 1100, 0, NULL),"  // a live bill's entry
      " (6, 'bill', 1, '2025-06-01', 'set', 1200, 0, 1),"     // the sandbox's change of a live bill
      " (7, 'income', 2, '2025-06-01', 'set', 350, 0, NULL)," // the sandbox stream's adjustment, filed live
      " (8, 'income', 1, '2025-06-01', 'set', 2100, 0, NULL);"
      "UPDATE scenarios SET is_baseline = 0 WHERE id = 1;"
      "INSERT INTO scenarios (id, name, is_baseline) VALUES (2, 'Seven', 7), (3, 'Minus', -1), (4, 'Off', 0);";
  auto db = migrated(dir, 7, rows);
  EXPECT_EQ(user_version(db), SCHEMA_VERSION);
  EXPECT_EQ(strings(db, "SELECT id, coalesce(sandbox_session_id, '-') FROM amount_changes ORDER BY id"),
            (std::vector<std::string>{"1|1", "2|1", "3|-", "4|1", "5|-", "6|1", "7|1", "8|-"}));
  EXPECT_EQ(strings(db, "SELECT id, is_baseline FROM scenarios ORDER BY id"),
            (std::vector<std::string>{"1|0", "2|1", "3|1", "4|0"}));
}

// Before version 8 the page kept a ticked card payment's figure as a
// one-month amount of the person's labelled "Paid when ticked". Where the tick
// stands it becomes the tick's figure and leaves the schedule; anything else
// stays the person's.
TEST(MigrationLadder, AnAmountAnEarlierTickKeptBecomesTheTicks) {
  testing::TempDir dir;
  const char* const rows =
      "INSERT INTO accounts (id, name, type) VALUES (11, 'Chk', 'checking'), (12, 'Card', 'credit_card'),"
      " (13, 'Line', 'line_of_credit');"
      "INSERT INTO bills (id, label, default_amount, start_month, pay_to_account_id) VALUES"
      " (11, 'Card payment', 0, '2027-01-01', 12), (12, 'Gym', 30, '2027-01-01', NULL),"
      " (13, 'Line payment', 0, '2027-01-01', 13);"
      "INSERT INTO amount_changes (id, item_type, item_id, effective_month, kind, value, one_month, source, label)"
      " VALUES"
      " (21, 'bill', 11, '2027-03-01', 'set', 61, 1, 'user', 'Paid when ticked'),"  // ticked: the tick's
      " (22, 'bill', 11, '2027-04-01', 'set', 70, 1, 'user', 'Paid when ticked'),"  // its tick never landed
      " (23, 'bill', 11, '2027-05-01', 'set', 80, 1, 'user', 'Extra'),"             // the person's own
      " (24, 'bill', 12, '2027-03-01', 'set', 30, 1, 'user', 'Paid when ticked'),"  // not a card's payment
      " (25, 'bill', 11, '2027-06-01', 'set', 90, 0, 'user', 'Paid when ticked'),"  // from a month on
      " (26, 'bill', 13, '2027-03-01', 'set', 45, 1, 'user', 'Paid when ticked');"  // a line's: the tick's
      "INSERT INTO event_completions (event_type, event_id, month) VALUES ('bill', 11, '2027-03-01'),"
      " ('bill', 11, '2027-05-01'), ('bill', 12, '2027-03-01'), ('bill', 11, '2027-06-01'), ('bill', 13, '2027-03-01');";
  auto db = migrated(dir, 7, rows);
  EXPECT_EQ(user_version(db), SCHEMA_VERSION);
  EXPECT_EQ(strings(db, "SELECT id, source, value FROM amount_changes WHERE id BETWEEN 21 AND 26 ORDER BY id"),
            (std::vector<std::string>{"22|user|70.0", "23|user|80.0", "24|user|30.0", "25|user|90.0"}));
  EXPECT_EQ(strings(db, "SELECT event_id, month, coalesce(paid_amount, '-') FROM event_completions ORDER BY id"),
            (std::vector<std::string>{"11|2027-03-01|61.0", "11|2027-05-01|-", "12|2027-03-01|-",
                                      "11|2027-06-01|-", "13|2027-03-01|45.0"}));
}

// A version-8 file keeps a tick's figure as a one-month amount of source
// 'tick'. It moves onto the tick of its month (the same text, else the
// month's first day); one that no tick takes stays in the schedule as the
// person's, and a tick with nothing kept stays without a figure.
TEST(MigrationLadder, ATicksKeptAmountMovesOntoTheTick) {
  testing::TempDir dir;
  const char* const rows =
      "INSERT INTO accounts (id, name, type) VALUES (12, 'Card', 'credit_card');"
      "INSERT INTO bills (id, label, default_amount, start_month, pay_to_account_id) VALUES"
      " (11, 'Card payment', 0, '2027-01-01', 12), (14, 'Gym on the card', 30, '2027-01-01', 12);"
      "INSERT INTO amount_changes (id, item_type, item_id, effective_month, kind, value, one_month, source, label)"
      " VALUES"
      " (31, 'bill', 11, '2027-03-01', 'set', 61, 1, 'tick', 'Paid when ticked'),"
      " (32, 'bill', 11, '2027-04-15', 'set', 62, 1, 'tick', 'Paid when ticked'),"  // on the month's first day
      " (33, 'bill', 11, '2027-05-01', 'set', 63, 1, 'tick', 'Paid when ticked'),"  // no tick takes it
      " (34, 'bill', 11, '2027-06-01', 'set', 64, 1, 'statement', NULL),"
      " (35, 'bill', 14, '2027-03-01', 'set', 25, 1, 'user', NULL);"
      "INSERT INTO event_completions (id, event_type, event_id, month) VALUES (1, 'bill', 11, '2027-03-01'),"
      " (2, 'bill', 11, '2027-04-01'), (3, 'bill', 11, '2027-06-01'), (4, 'bill', 14, '2027-03-01'),"
      " (5, 'income', 11, '2027-05-01');";
  auto db = migrated(dir, 8, rows);
  EXPECT_EQ(user_version(db), SCHEMA_VERSION);
  EXPECT_EQ(strings(db, "SELECT id, event_id, month, coalesce(paid_amount, '-') FROM event_completions ORDER BY id"),
            (std::vector<std::string>{"1|11|2027-03-01|61.0", "2|11|2027-04-01|62.0", "3|11|2027-06-01|-",
                                      "4|14|2027-03-01|-", "5|11|2027-05-01|-"}));
  EXPECT_EQ(strings(db, "SELECT id, source, value, coalesce(label, '-') FROM amount_changes WHERE id > 30 ORDER BY id"),
            (std::vector<std::string>{"33|user|63.0|Paid when ticked", "34|statement|64.0|-", "35|user|25.0|-"}));
}

// Files that the releases of versions 6, 7 and 8 made themselves, through
// their own server: on 10 March 2027 a minimum card (shown $61.00), a fixed
// card ($300.00) and an interest-only line ($30.00) ticked for March, and the
// fixed card ticked for April over the person's own $200.00. Version 6 kept
// no figure; the page of version 7 kept each as the person's "Paid when
// ticked" amount; version 8 kept each as the tick's schedule row.
TEST(MigrationLadder, TheEarlierReleasesFilesCarryTheirTicksOver) {
  const std::vector<std::string> kept{"1|2027-03-01|61.0", "2|2027-03-01|300.0", "3|2027-03-01|30.0",
                                      "2|2027-04-01|-"};
  const std::vector<std::string> none{"1|2027-03-01|-", "2|2027-03-01|-", "3|2027-03-01|-", "2|2027-04-01|-"};
  for (const auto& [version, figures] : {std::pair{6, none}, std::pair{7, kept}, std::pair{8, kept}}) {
    SCOPED_TRACE(version);
    testing::TempDir dir;
    const std::string path = dir.file("tillora.db");
    testdata::put_bytes(path, testdata::file_bytes(testdata::release_file(version)));
    EXPECT_EQ(testdata::stored_version(path), version);
    auto db = open_rw(path, testdata::kToday);
    ASSERT_TRUE(db.has_value()) << error_detail(db.error());
    EXPECT_EQ(user_version(*db), SCHEMA_VERSION);
    EXPECT_EQ(strings(*db, "SELECT event_id, month, coalesce(paid_amount, '-') FROM event_completions "
                           "WHERE event_type = 'bill' ORDER BY id"),
              figures);
    // The person's own amount stays theirs, and nothing else is scheduled.
    EXPECT_EQ(strings(*db, "SELECT item_id, effective_month, source, value, one_month FROM amount_changes "
                           "WHERE sandbox_session_id IS NULL ORDER BY id"),
              (std::vector<std::string>{"2|2027-04-01|user|200.0|1"}));
    EXPECT_EQ(strings(*db, "SELECT count(*) FROM bills"), (std::vector<std::string>{"3"}));
  }
}

TEST(MigrationLadder, LegacyAmountRowsAreCopiedWhereTheirOwnersStillExist) {
  testing::TempDir dir;
  const auto path = testdata::make_fixture(dir.path(), 4, testdata::Rows::seed_only).string();
  {
    auto db = plain_open(path);
    ASSERT_TRUE(db.exec(
        "PRAGMA foreign_keys = OFF;"
        "INSERT INTO sandbox_sessions (id, label) VALUES (1, 'Layer');"
        "INSERT INTO income_streams (id, scenario_id, label, amount, start_month) VALUES (1, 1, 'Pay', 100, '2024-01-01');"
        "INSERT INTO bills (id, label, default_amount, start_month) VALUES (1, 'Rent', 900, '2024-01-01');"
        "INSERT INTO income_adjustments (id, income_stream_id, effective_month, new_amount, label, sandbox_session_id)"
        " VALUES (1, 1, '2025-01-01', 110, 'COLA', NULL), (2, 1, '2025-01-01', 120, NULL, NULL),"
        " (3, 99, '2025-01-01', 1, 'deleted stream', NULL), (4, 1, '2025-01-01', 2, 'deleted layer', 7),"
        " (5, 1, '2025-01-01', 130, 'layer', 1);"
        "INSERT INTO bill_amount_schedule (id, bill_id, effective_month, amount, label, is_terminator, source)"
        " VALUES (1, 1, '2025-01-01', 950, 'raise', 0, 'user'), (2, 1, '2026-01-01', 0, NULL, 1, 'system'),"
        " (3, 42, '2025-01-01', 1, 'deleted bill', 0, 'user');"));
  }
  auto db = open_rw(path, testdata::kToday);
  ASSERT_TRUE(db.has_value()) << error_detail(db.error());
  EXPECT_EQ(strings(*db, "SELECT item_type, item_id, effective_month, kind, coalesce(value, '-'), "
                         "coalesce(label, '-'), source, coalesce(sandbox_session_id, '-') FROM amount_changes "
                         "ORDER BY item_type, sandbox_session_id, effective_month"),
            (std::vector<std::string>{
                "bill|1|2025-01-01|set|950.0|raise|user|-",
                "bill|1|2026-01-01|resume|-|-|system|-",
                // The later legacy row wins; its NULL label keeps the earlier one.
                "income|1|2025-01-01|set|120.0|COLA|user|-",
                "income|1|2025-01-01|set|130.0|layer|user|1",
            }));
  // Legacy rows stay where they were; the deleted-item triggers work.
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM income_adjustments"), 5);
  ASSERT_TRUE(db->exec("DELETE FROM bills WHERE id = 1"));
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM amount_changes WHERE item_type = 'bill'"), 0);
}

// A legacy row without a created_at of its own takes the opening's today
// (testdata::kToday), not the clock's.
TEST(MigrationLadder, LegacyRowsWithoutACreationDateTakeTheCallersToday) {
  testing::TempDir dir;
  const char* const rows =
      "ALTER TABLE income_adjustments DROP COLUMN created_at;"
      "INSERT INTO income_streams (id, scenario_id, label, amount, start_month)"
      " VALUES (1, 1, 'Pay', 100, '2024-01-01');"
      "INSERT INTO bills (id, label, default_amount, start_month) VALUES (1, 'Rent', 900, '2024-01-01');"
      "INSERT INTO income_adjustments (income_stream_id, effective_month, new_amount) VALUES (1, '2025-01-01', 110);"
      "INSERT INTO bill_amount_schedule (bill_id, effective_month, amount, created_at)"
      " VALUES (1, '2025-01-01', 950, '2020-02-02');";
  auto db = migrated(dir, 4, rows);
  EXPECT_EQ(strings(db, "SELECT item_type, created_at FROM amount_changes ORDER BY item_type"),
            (std::vector<std::string>{"bill|2020-02-02", "income|2021-06-15"}));
}

// The one-month pass over a bill's live base rows, on a version-5 file.
TEST(MigrationLadder, OneMonthPass) {
  struct Case {
    const char* name;
    bool escalation;
    std::vector<std::string> rows;      // month|kind|value|source
    std::vector<std::string> expected;  // month|kind|value|one_month
  } cases[] = {
      {"a return to the base", false,
       {"2024-01-01|set|100|user", "2024-03-01|set|200|user", "2024-04-01|set|100|user"},
       {"2024-01-01|set|100.0|0", "2024-03-01|set|200.0|1"}},
      {"a resume with no base", false, {"2024-03-01|set|200|user", "2024-04-01|resume|-|system"},
       {"2024-03-01|set|200.0|1"}},
      {"a resume ending the base", false,
       {"2024-01-01|set|100|user", "2024-03-01|set|200|user", "2024-04-01|resume|-|system"},
       {"2024-01-01|set|100.0|0", "2024-03-01|set|200.0|1", "2024-04-01|resume|-|0"}},
      {"two statement months", false, {"2024-03-01|set|200|statement", "2024-04-01|set|250|statement"},
       {"2024-03-01|set|200.0|1", "2024-04-01|set|250.0|0"}},
      {"a repeat of the base without escalation", false, {"2024-01-01|set|100|user", "2024-06-01|set|100|user"},
       {"2024-01-01|set|100.0|0"}},
      {"a repeat of the base restarts escalation", true, {"2024-01-01|set|100|user", "2024-06-01|set|100|user"},
       {"2024-01-01|set|100.0|0", "2024-06-01|set|100.0|0"}},
      {"a day other than the first is no follower", false,
       {"2024-01-01|set|100|user", "2024-02-01|set|200|user", "2024-03-15|set|100|user"},
       {"2024-01-01|set|100.0|0", "2024-02-01|set|200.0|0", "2024-03-15|set|100.0|0"}},
      {"a short month text has no follower", false, {"2024-1|set|200|statement", "2024-02-01|set|250|statement"},
       {"2024-02-01|set|250.0|0", "2024-1|set|200.0|0"}},
      {"December is followed by January", false, {"2024-12-01|set|200|user", "2025-01-01|resume|-|user"},
       {"2024-12-01|set|200.0|1"}},
      // Only a base in effect can be returned to: once a resume ended it, or
      // before any, a follower of the old value (or of 0) is a new base.
      {"a return to a base a resume ended", false,
       {"2024-01-01|set|100|user", "2024-03-01|resume|-|user", "2024-05-01|set|200|user", "2024-06-01|set|100|user"},
       {"2024-01-01|set|100.0|0", "2024-03-01|resume|-|0", "2024-05-01|set|200.0|0", "2024-06-01|set|100.0|0"}},
      {"a follower of 0 with no base", false, {"2024-05-01|set|200|user", "2024-06-01|set|0|user"},
       {"2024-05-01|set|200.0|0", "2024-06-01|set|0.0|0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const auto path = testdata::make_fixture(dir.path(), 5, testdata::Rows::seed_only).string();
    {
      auto db = plain_open(path);
      std::string sql = "INSERT INTO sandbox_sessions (id, label) VALUES (1, 'Layer');"
                        "INSERT INTO bills (id, label, default_amount, start_month, escalation_rate) VALUES "
                        "(1, 'Rent', 100, '2024-01-01', " + std::string(c.escalation ? "0.03" : "NULL") + ");";
      for (const auto& row : c.rows) {
        std::vector<std::string> p;
        std::stringstream ss(row);
        for (std::string part; std::getline(ss, part, '|');) p.push_back(part);
        sql += "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, source) VALUES "
               "('bill', 1, '" + p[0] + "', '" + p[1] + "', " + (p[2] == "-" ? "NULL" : p[2]) + ", '" + p[3] + "');";
      }
      // Sandbox rows are never part of the pass; a sandbox set of 0 becomes an 'ends'.
      sql += "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, sandbox_session_id) VALUES "
             "('bill', 1, '2024-03-01', 'set', 0, 1), ('bill', 1, '2024-04-01', 'set', 100, 1);";
      ASSERT_TRUE(db.exec(sql)) << sql;
    }
    auto db = open_rw(path, testdata::kToday);
    ASSERT_TRUE(db.has_value()) << error_detail(db.error());
    EXPECT_EQ(strings(*db, "SELECT effective_month, kind, coalesce(value, '-'), one_month FROM amount_changes "
                           "WHERE sandbox_session_id IS NULL ORDER BY effective_month"),
              c.expected);
    EXPECT_EQ(strings(*db, "SELECT effective_month, kind, coalesce(value, '-'), one_month FROM amount_changes "
                           "WHERE sandbox_session_id = 1 ORDER BY effective_month"),
              (std::vector<std::string>{"2024-03-01|ends|-|0", "2024-04-01|set|100.0|0"}));
  }
}

TEST_F(OldFile, AFailedMigrationLeavesTheOldVersionAndContent) {
  // A stray amount_changes table makes the step to version 5 fail after the
  // earlier steps have changed rows.
  seed("INSERT INTO accounts (id, name, type, current_balance, cc_is_autopay) VALUES (2, 'Visa', 'credit_card', 0, 0);"
       "INSERT INTO bills (id, label, default_amount, start_month, is_auto_generated, auto_source_account_id,"
       " pay_to_account_id) VALUES (10, 'Auto: Visa', 30, '2024-01-01', 1, 2, 2);"
       "CREATE TABLE amount_changes (x);");
  auto db = open_rw(path, testdata::kToday);
  ASSERT_FALSE(db.has_value());
  EXPECT_TRUE(db.error().code == ErrorCode::database);
  EXPECT_NE(db.error().message.find("already exists"), std::string::npos) << db.error().message;

  auto after = plain_open(path);
  EXPECT_EQ(user_version(after), 0);
  EXPECT_EQ(strings(after, "SELECT label, is_auto_generated FROM bills"), std::vector<std::string>{"Auto: Visa|1"});
  EXPECT_EQ(scalar(after, "SELECT count(*) FROM event_completions"), 0);
  // The repairs ran inside the migration and went with it: the file is
  // exactly what its backup holds.
  EXPECT_EQ(scalar(after, "SELECT count(*) FROM pragma_table_info('bills') WHERE name = 'parent_account_id'"), 0);
  EXPECT_TRUE(testdata::file_bytes(path) == testdata::file_bytes(pre_migration_backup_path(path)));
  // Reads still work on the old version; a read-write opening still fails the same way.
  EXPECT_FALSE(open_rw(path, testdata::kToday).has_value());
}

TEST(MigrationLadder, AtTheCurrentVersionNothingRuns) {
  testing::TempDir dir;
  const auto path = testdata::make_fixture(dir.path(), SCHEMA_VERSION).string();
  auto db = plain_open(path);
  const auto before = strings(db, "SELECT id, effective_month, kind, one_month FROM amount_changes ORDER BY id");
  // A transaction already open would make a migration's BEGIN fail: none is begun.
  ASSERT_TRUE(db.exec("BEGIN"));
  EXPECT_TRUE(migrate::run(db, testdata::kToday).has_value());
  ASSERT_TRUE(db.exec("COMMIT"));
  EXPECT_EQ(strings(db, "SELECT id, effective_month, kind, one_month FROM amount_changes ORDER BY id"), before);
}

// A step that needs two tables runs only when both are there, whichever is
// missing.
TEST(MigrationReads, BothTablesExistOnlyWhenBothDo) {
  testing::TempDir dir;
  auto db = testing::make_db(dir.file("t.db"), "CREATE TABLE a (x); CREATE TABLE b (x); CREATE VIEW v AS SELECT 1;");
  const struct {
    const char* first;
    const char* second;
    bool both;
  } cases[] = {{"a", "b", true}, {"a", "missing", false}, {"missing", "b", false}, {"a", "v", false}, {"b", "a", true}};
  for (const auto& c : cases)
    EXPECT_EQ(migrate::both_tables_exist(db, c.first, c.second).value(), c.both) << c.first << " " << c.second;
}

}  // namespace
}  // namespace tillora
