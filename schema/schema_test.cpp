/*
 * Checks the schema texts that first-run creation runs by building an in-memory database from them
 * and querying it. The helper fresh runs the four texts in the same order make_fixture does.
 * query_text turns any result into one string, so each check compares a single value. The tests
 * pin object counts, the exact stored CHECK text and its length, the seed rows, the per-layer keys
 * of amount changes, what deletes take with them, and the updated_at triggers and CHECK refusals.
 */
#include "schema/schema.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "rows/row_reader.h"
#include "sqlite/sqlite.h"

namespace tillora {
namespace {

// A fresh database in memory, built the way first-run creation does.
sqlite::Connection fresh() {
  // ":memory:" gives each call its own empty database, so no test sees another's rows.
  auto conn = sqlite::Connection::open(":memory:", sqlite::OpenMode::create);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions returning
  // void.
  EXPECT_TRUE(conn);
  // Each text must succeed for the later counts to mean anything; a failure is reported with
  // SQLite's message.
  for (auto sql : {FRESH_SCHEMA_SQL, AMOUNT_CHANGES_SQL, AMOUNT_CHANGES_TRIGGERS_SQL, MONTH_INDEXES_SQL}) {
    auto r = conn->exec(sql);
    EXPECT_TRUE(r) << r.error().message;
  }
  return std::move(*conn);
}

std::string query_text(const sqlite::Connection& c, const std::string& sql) {
  std::string out;
  // The callback runs once per row, with no bound parameters.
  auto ok = each_row(c, sql, {}, [&](Cols& k) {
    // Rows are joined with ";" and columns with "|", so two rows (1, NULL) and (2, 3) read
    // "1|NULL;2|3".
    if (!out.empty()) out += ";";
    for (int i = 0; i < k.size(); ++i) {
      if (i) out += "|";
      // A NULL column has no stored bytes and is written as the word NULL.
      out += k.stored_bytes(i).value_or("NULL");
    }
  });
  // A failing query becomes text, so the comparison fails and shows the message instead of the
  // test stopping.
  if (!ok) return "query: " + ok.error().message;
  return out;
}

TEST(Schema, FreshFileShape) {
  auto c = fresh();
  // sqlite_sequence is left out because SQLite makes it itself for AUTOINCREMENT tables.
  EXPECT_EQ(query_text(c, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'"),
            "22");
  // Indexes SQLite makes for UNIQUE and PRIMARY KEY constraints have NULL sql, so only declared
  // indexes are counted.
  EXPECT_EQ(query_text(c, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"), "28");
  EXPECT_EQ(query_text(c, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), "9");
  EXPECT_EQ(query_text(c, "SELECT count(*) FROM pragma_table_info('bills')"), "30");
  // The names and their order are compared, not only the count.
  EXPECT_EQ(query_text(c, "SELECT group_concat(name, ',') FROM pragma_table_info('sandbox_sessions')"),
            "id,label,notes,is_archived,created_at,updated_at,color");
  // The migrations to versions 4 and 7 recognise the current completions table by these words.
  for (const char* word : {"'one_time_transfer'", "'paycheck'"})
    EXPECT_NE(query_text(c, "SELECT sql FROM sqlite_master WHERE name = 'event_completions'").find(word),
              std::string::npos) << word;
}

// The CHECK lists are written from the vocabularies; the text must stay what
// files already hold in sqlite_master, line breaks and blanks included.
TEST(Schema, CheckListsFromTheVocabulariesAreTheStoredText) {
  // Each string takes in text on both sides of the CHECK list, so the indent, the wrap position
  // and the column that follows are all pinned.
  for (std::string_view stored : {
           "\n                            CHECK (frequency IN ('monthly', 'bimonthly', 'quarterly', 'semiannual', "
           "'annual')),\n    start_month ",
           "\n                            CHECK (frequency IN ('weekly', 'biweekly', 'monthly', 'bimonthly', "
           "'quarterly',\n                                                 'semiannual', 'annual')),\n    start_month ",
           "\n                          CHECK (type IN ('checking', 'savings', 'credit_card', 'investment', 'other',\n"
           "                                          'line_of_credit')),\n    current_balance ",
           "\n    cc_payment_type       TEXT    NOT NULL DEFAULT 'full' CHECK (cc_payment_type IN ('full', 'fixed', "
           "'minimum')),\n    cc_fixed_amount ",
           "\n    chart_type         TEXT    NOT NULL DEFAULT 'line' CHECK (chart_type IN ('line', 'bar', "
           "'stacked_area')),\n    date_range_months ",
           "\n    series_type          TEXT    NOT NULL CHECK (series_type IN ('account', 'income_stream', 'bill', "
           "'net_worth',\n                                                                 'total_income', "
           "'total_expenses')),\n    source_id ",
           "\n    event_type   TEXT    NOT NULL CHECK (event_type IN ('bill', 'income', 'one_time_income', "
           "'one_time_expense',\n                                                        'one_time_transfer', "
           "'paycheck')),\n    event_id ",
       })
    EXPECT_NE(FRESH_SCHEMA_SQL.find(stored), std::string_view::npos) << stored;
  // The length catches a change anywhere in the text, including outside the lists checked above.
  EXPECT_EQ(FRESH_SCHEMA_SQL.size(), 16064u) << "the fresh schema's text changed length";
  for (std::string_view stored : {
           "\n    item_type          TEXT    NOT NULL CHECK (item_type IN ('income', 'bill')),\n    item_id ",
           "\n    kind               TEXT    NOT NULL CHECK (kind IN ('set', 'percent', 'ends', 'resume')),\n"
           "    value ",
       })
    EXPECT_NE(AMOUNT_CHANGES_SQL.find(stored), std::string_view::npos) << stored;
  // Same length pin for the amount changes text.
  EXPECT_EQ(AMOUNT_CHANGES_SQL.size(), 1317u) << "the amount changes' text changed length";
}

TEST(Schema, SeedRows) {
  auto c = fresh();
  EXPECT_EQ(query_text(c, "SELECT id, name, description, is_baseline FROM scenarios"),
            "1|Current|My current income and employment|1");
  // The end year is compared with the current year plus 40 inside the query, so the result reads 1
  // whatever year the test runs in.
  EXPECT_EQ(query_text(c, "SELECT id, birth_year, projection_end_year = CAST(strftime('%Y', 'now') AS INTEGER) + 40, "
                          "default_account_id FROM user_settings"),
            "1|NULL|1|NULL");
  EXPECT_EQ(query_text(c, "SELECT id, label, chart_type, date_range_months, is_default FROM chart_configurations"),
            "1|Net worth overview|line|NULL|1");
  EXPECT_EQ(query_text(c, "SELECT id, chart_id, series_type, source_id, label_override, sort_order FROM chart_series"),
            "1|1|net_worth|NULL|Net worth|1");
  // Every listed table starts empty, so their counts must add to zero.
  int other_rows = 0;
  for (const char* t : {"accounts", "bills", "income_streams", "amount_changes", "sandbox_sessions",
                        "event_completions", "strategy_config", "milestones", "spending_entries"})
    other_rows += std::stoi(query_text(c, std::string("SELECT count(*) FROM ") + t));
  EXPECT_EQ(other_rows, 0);
}

TEST(Schema, AmountChangeKeysPerLayer) {
  auto c = fresh();
  // Two sandboxes, so one change can be tried in several layers.
  ASSERT_TRUE(c.exec("INSERT INTO sandbox_sessions (id, label) VALUES (1, 'a'), (2, 'b');"));
  const char* insert =
      "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, one_month, sandbox_session_id) "
      "VALUES ('bill', 1, '2025-01-01', 'set', 1, ";
  struct Case {
    const char* tail;
    bool ok;
  };
  // The cases run in order on one database, so each outcome depends on the rows before it. The
  // third is refused although its sandbox_session_id is NULL, so the live layer counts as one
  // value in the key, and one_month set to 1 makes a separate key in the same month.
  const Case cases[] = {
      {"0, NULL)", true},   // live base change
      {"1, NULL)", true},   // live one-month change, same month
      {"0, NULL)", false},  // a second live base change
      {"0, 1)", true},      // the same in sandbox 1
      {"0, 2)", true},      // and in sandbox 2
      {"0, 1)", false},     // twice in one sandbox
  };
  // exec's result converts to true on success; the tail is printed on a mismatch.
  for (const auto& k : cases) EXPECT_EQ(bool(c.exec(std::string(insert) + k.tail)), k.ok) << k.tail;
}

TEST(Schema, DeletesCascadeAsDeclared) {
  auto c = fresh();
  // Bill 1 pays from account 1 into account 2 and has account 2 as parent. Bill 4 also pays into
  // 2. Bill 3 lives in sandbox 1. Bill 2 has an override, a spending entry and a snapshot.
  ASSERT_TRUE(c.exec(R"(
    INSERT INTO accounts (id, name, type) VALUES (1, 'Checking', 'checking'), (2, 'Visa', 'credit_card');
    INSERT INTO sandbox_sessions (id, label) VALUES (1, 'layer');
    INSERT INTO bills (id, label, default_amount, start_month, pay_from_account_id, pay_to_account_id, parent_account_id)
      VALUES (1, 'Visa payment', 0, '2025-01-01', 1, 2, 2), (2, 'Rent', 100, '2025-01-01', 1, NULL, NULL);
    INSERT INTO bills (id, label, default_amount, start_month, sandbox_session_id) VALUES (3, 'layer bill', 5, '2025-01-01', 1);
    INSERT INTO bills (id, label, default_amount, start_month, pay_to_account_id) VALUES (4, 'extra', 5, '2025-01-01', 2);
    INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value) VALUES ('bill', 1, '2025-02-01', 'set', 9);
    INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, sandbox_session_id)
      VALUES ('bill', 2, '2025-02-01', 'set', 9, 1);
    INSERT INTO monthly_overrides (bill_id, month_number, amount) VALUES (2, 3, 50);
    INSERT INTO spending_entries (bill_id, month, amount) VALUES (2, '2025-01-01', 5);
    INSERT INTO cc_cycle_snapshots (account_id, cycle_closing_date, sealed_balance, bill_id) VALUES (1, '2025-01-20', 1, 2);
    INSERT INTO user_settings (projection_end_year, default_account_id) VALUES (2060, 1);
  )"));
  // A remaining bill that pays into an account blocks the account's deletion ...
  EXPECT_FALSE(c.exec("DELETE FROM accounts WHERE id = 2"));
  // Once bill 4 no longer names account 2, the delete goes through. Bill 1 still pays into account
  // 2, so its removal comes through its parent account, not the pay-to reference.
  ASSERT_TRUE(c.exec("UPDATE bills SET pay_to_account_id = NULL WHERE id = 4; DELETE FROM accounts WHERE id = 2;"));
  // ... and the account takes its payment bill with it, and that bill's amount changes.
  EXPECT_EQ(query_text(c, "SELECT group_concat(id) FROM bills"), "2,3,4");
  // Item 1's only change belonged to bill 1.
  EXPECT_EQ(query_text(c, "SELECT count(*) FROM amount_changes WHERE item_id = 1"), "0");
  // Deleting a bill removes its dependants and clears the snapshot's reference.
  ASSERT_TRUE(c.exec("DELETE FROM bills WHERE id = 2"));
  // The four results are concatenated: three zero counts, then N from ifnull, because the
  // snapshot's bill_id became NULL while the row stayed.
  EXPECT_EQ(query_text(c, "SELECT (SELECT count(*) FROM amount_changes) || (SELECT count(*) FROM monthly_overrides) || "
                          "(SELECT count(*) FROM spending_entries) || (SELECT ifnull(bill_id, 'N') FROM cc_cycle_snapshots)"),
            "000N");
  // Deleting an account clears the references that name it.
  ASSERT_TRUE(c.exec("DELETE FROM accounts WHERE id = 1"));
  // The settings row stays and only its account reference is cleared.
  EXPECT_EQ(query_text(c, "SELECT default_account_id FROM user_settings WHERE projection_end_year = 2060"), "NULL");
  // The snapshot, which named account 1, goes with it.
  EXPECT_EQ(query_text(c, "SELECT count(*) FROM cc_cycle_snapshots"), "0");
  // Deleting a sandbox deletes its rows.
  ASSERT_TRUE(c.exec("DELETE FROM sandbox_sessions WHERE id = 1"));
  // Bill 3 belonged to sandbox 1 and bill 2 was deleted earlier, so only bill 4 remains.
  EXPECT_EQ(query_text(c, "SELECT group_concat(id) FROM bills"), "4");
}

TEST(Schema, UpdatedAtTriggersAndChecks) {
  auto c = fresh();
  // The update writes an old date; the check below shows it did not stay.
  ASSERT_TRUE(c.exec("INSERT INTO accounts (id, name) VALUES (1, 'A'); UPDATE accounts SET updated_at = '2000-01-01';"));
  // The trigger sets the date again after the update itself.
  EXPECT_EQ(query_text(c, "SELECT updated_at = date('now') FROM accounts"), "1");
  // Each is refused by a constraint. Bills accept no 'weekly' frequency. 13 is outside the month
  // numbers. Value matching is case-sensitive, so 'SET' fails. strategy_config takes no id but 1.
  const char* refused[] = {
      "INSERT INTO accounts (name, type) VALUES ('x', 'wallet')",
      "INSERT INTO accounts (name, cc_payment_type) VALUES ('x', 'some')",
      "INSERT INTO bills (label, default_amount, start_month, frequency) VALUES ('x', 1, '2025-01-01', 'weekly')",
      "INSERT INTO monthly_overrides (bill_id, month_number, amount) VALUES (1, 13, 1)",
      "INSERT INTO event_completions (event_type, event_id, month) VALUES ('milestone', 1, '2025-01-01')",
      "INSERT INTO amount_changes (item_type, item_id, effective_month, kind) VALUES ('bill', 1, '2025-01-01', 'SET')",
      "INSERT INTO chart_configurations (label, chart_type) VALUES ('x', 'pie')",
      "INSERT INTO strategy_config (id, attack_order, applied_at) VALUES (2, '[]', '2025-01-01')",
  };
  for (const char* sql : refused) EXPECT_FALSE(c.exec(sql)) << sql;
  // Id 1 is accepted once.
  ASSERT_TRUE(c.exec("INSERT INTO strategy_config (id, attack_order, applied_at) VALUES (1, '[]', '2025-01-01')"));
  // A second row with id 1 is refused.
  EXPECT_FALSE(c.exec("INSERT INTO strategy_config (id, attack_order, applied_at) VALUES (1, '[]', '2025-01-01')"));
}

}  // namespace
}  // namespace tillora
