/*
 * Tests the record-store frame: month normalisation, next_month_key, month_text and the two error
 * displays. Against a small table t whose parent column refers back to t, it also tests the
 * transaction guard, the row getters and the scalar queries.
 */
#include "db-writer/store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "db-writer/test_db.h"

namespace tillora {
namespace {

using testing::make_db;
using testing::scalar;
using testing::TempDir;

// Each input is trimmed, including non-ASCII spaces, and cut to the first of its month. This test
// also expects text after a valid month, such as "-extra" or "-xx", to be accepted and dropped.
TEST(NormalizeMonth, AcceptsAndCutsToTheMonth) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"2024-05", "2024-05-01"},
      {"  2024-05 \t", "2024-05-01"},
      {"2024-05-17", "2024-05-01"},
      {"2024-05-17-extra", "2024-05-01"},
      {"2024-12-xx", "2024-12-01"},
      {"\xC2\xA0" "2024-01" "\xE3\x80\x80", "2024-01-01"},  // NBSP before, ideographic space after
  };
  for (const auto& c : cases) {
    auto r = normalize_month(c.in);
    ASSERT_TRUE(r.has_value()) << c.in << ": " << r.error().display();
    EXPECT_EQ(*r, c.out) << c.in;
  }
}

// The refusal carries the trimmed input, so an input of only whitespace leaves nothing after "bad
// month: ".
TEST(NormalizeMonth, RefusesWithTheTrimmedText) {
  struct Case {
    const char* in;
    const char* message;
  } cases[] = {
      {"2024-5", "bad month: 2024-5"},
      {"2024/05", "bad month: 2024/05"},
      {"24-05", "bad month: 24-05"},
      {"", "bad month: "},
      {"   ", "bad month: "},
      {"  2024-5  ", "bad month: 2024-5"},
      // Only real months and digits: these used to pass a length-only test.
      {"2025-13", "bad month: 2025-13"},
      {"2025-00", "bad month: 2025-00"},
      {"20x4-05", "bad month: 20x4-05"},
      {"2024-+5", "bad month: 2024-+5"},
      {"-202-05", "bad month: -202-05"},
      {"2024-05x", "bad month: 2024-05x"},
  };
  for (const auto& c : cases) {
    auto r = normalize_month(c.in);
    ASSERT_FALSE(r.has_value()) << c.in;
    EXPECT_TRUE(r.error().is_invalid()) << c.in;
    EXPECT_EQ(r.error().display(), std::string("invalid: ") + c.message) << c.in;
  }
}

TEST(NormalizeMonth, OptionalForm) {
  auto none = normalize_optional_month(std::nullopt);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  auto some = normalize_optional_month(std::string("2030-02-09"));
  ASSERT_TRUE(some.has_value());
  EXPECT_EQ(some->value(), "2030-02-01");

  auto empty = normalize_optional_month(std::string(""));
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().display(), "invalid: bad month: ");
}

// next_month_key does no validation, and the table pins what it does with odd input. For example,
// "2024-13-01" gives "2025-01-01", "2024-00-01" gives "2024-01-01", and "9999-12-01" grows to the
// five-digit "10000-01-01".
TEST(NextMonth, Table) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"2024-05-01", "2024-06-01"}, {"2024-12-01", "2025-01-01"}, {"2024-11", "2024-12-01"},
      {"2024-13-01", "2025-01-01"}, {"2024-00-01", "2024-01-01"}, {"0999-12-15", "1000-01-01"},
      {"abcd-05-01", "0000-06-01"}, {"2024-xx", "2024-02-01"},    {"+999-+3", "0999-04-01"},
      {"9999-12-01", "10000-01-01"}, {"2024", "2024-02-01"},     {"", "0000-02-01"},
  };
  for (const auto& c : cases) EXPECT_EQ(next_month_key(c.in), c.out) << c.in;
}

// Years below 1000 are padded to four digits; for example, 987 and 11 give "0987-11-01".
TEST(MonthText, PadsYearAndMonth) {
  EXPECT_EQ(month_text(2025, 3), "2025-03-01");
  EXPECT_EQ(month_text(987, 11), "0987-11-01");
}

// display puts the error kind in front of the message, as "invalid: " or "sqlite: ".
TEST(WriteErrorText, BothForms) {
  EXPECT_EQ(WriteError::invalid("x").display(), "invalid: x");
  EXPECT_EQ(write_error_display(WriteError::sqlite("FOREIGN KEY constraint failed")),
            "sqlite: FOREIGN KEY constraint failed");
}

class FrameDb : public ::testing::Test {
 protected:
  TempDir dir;
  // Foreign keys are switched on for this connection, so a parent id with no row in t fails its
  // insert, which the transaction test relies on.
  sqlite::Connection db = make_db(dir.file("t.db"),
                                  "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount REAL,"
                                  " note TEXT, parent INTEGER REFERENCES t(id));"
                                  "INSERT INTO t VALUES (1, 'one', 1.5, NULL, NULL);"
                                  "PRAGMA foreign_keys = ON;");
};

TEST_F(FrameDb, TransactionCommitsOrLeavesNoTrace) {
  {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(run(db, "INSERT INTO t (id, name) VALUES (?1, ?2)", {std::int64_t{2}, std::string("two")}));
    // Parent 99 does not exist, so this insert fails while the transaction that already holds row
    // 2 is open.
    auto bad = run(db, "INSERT INTO t (id, parent) VALUES (3, 99)");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().display(), "sqlite: FOREIGN KEY constraint failed");
  }  // guard rolls back
  // Only the seeded row remains, because row 2 was never committed and the guard's destructor
  // rolled it back.
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM t"), 1);

  {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(run(db, "INSERT INTO t (id, name) VALUES (2, 'two')"));
    ASSERT_TRUE(tx->commit().has_value());
  }
  // After the commit, the destructor finds no open transaction, so row 2 stays.
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM t"), 2);
}

TEST_F(FrameDb, FailingBeginIsADatabaseError) {
  // A plain BEGIN opens a transaction first, so the BEGIN IMMEDIATE inside Transaction::begin
  // fails with SQLite's nested-transaction message.
  ASSERT_TRUE(db.exec("BEGIN"));
  auto tx = Transaction::begin(db);
  ASSERT_FALSE(tx.has_value());
  EXPECT_TRUE(tx.error().is_sqlite());
  EXPECT_NE(tx.error().message.find("within a transaction"), std::string::npos) << tx.error().message;
  // The outer transaction is closed by hand because no guard owns it.
  ASSERT_TRUE(db.exec("ROLLBACK"));
}

// The key order must match the column order of kSelect, because column i fills key i.
constexpr KeyColumn kKeys[] = {
    {"id", ColumnKind::integer},
    {"name", ColumnKind::text},
    {"amount", ColumnKind::real},
    {"note", ColumnKind::optional_text},
};
constexpr const char* kSelect = "SELECT id, name, amount, note FROM t WHERE id = ?1";

TEST_F(FrameDb, GetterReadsTheKeyListInOrderOfNames) {
  auto row = get_row(db, kSelect, 1, kKeys, "thing");
  ASSERT_TRUE(row.has_value()) << row.error().display();
  // The dump lists the keys alphabetically, not in key-list order, because the JSON object sorts
  // its keys.
  EXPECT_EQ(row->dump(), R"({"amount":1.5,"id":1,"name":"one","note":null})");

  // Infinity is bound and stored, and the getter then reads it back as JSON null.
  ASSERT_TRUE(run(db, "UPDATE t SET amount = ?1 WHERE id = 1", {std::numeric_limits<double>::infinity()}));
  row = get_row(db, kSelect, 1, kKeys, "thing");
  ASSERT_TRUE(row.has_value());
  EXPECT_TRUE((*row)["amount"].is_null());
}

TEST_F(FrameDb, EveryGetterFailureReadsNotFound) {
  // Row 5 has a NULL name, which the plain text column kind cannot read.
  ASSERT_TRUE(run(db, "INSERT INTO t (id, name, amount) VALUES (5, NULL, 2.0)"));
  struct Case {
    const char* sql;
    std::int64_t id;
  } cases[] = {
      {kSelect, 42},                                         // no row
      {kSelect, 5},                                          // NULL in a non-null text column
      {"SELECT id, name, amount, note FROM missing WHERE id = ?1", 1},  // cannot prepare
  };
  for (const auto& c : cases) {
    auto row = get_row(db, c.sql, c.id, kKeys, "bill");
    ASSERT_FALSE(row.has_value());
    // Each of the three failures, whether no row, a NULL or an unpreparable statement, produces
    // the same invalid error naming the entity and the id.
    EXPECT_EQ(row.error(), WriteError::invalid("bill " + std::to_string(c.id) + " not found"));
  }
  EXPECT_EQ(require_row(db, "SELECT id FROM t WHERE id = ?1", 7, "account").error().display(),
            "invalid: account 7 not found");
  EXPECT_TRUE(require_row(db, "SELECT id FROM t WHERE id = ?1", 1, "account").has_value());
}

TEST_F(FrameDb, ScalarQueries) {
  // Id 9 is absent: query_int64 treats that as an error, while query_optional_int64 returns an
  // empty optional.
  auto none = query_int64(db, "SELECT id FROM t WHERE id = ?1", {std::int64_t{9}});
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().display(), "sqlite: Query returned no rows");
  auto opt = query_optional_int64(db, "SELECT id FROM t WHERE id = ?1", {std::int64_t{9}});
  ASSERT_TRUE(opt.has_value());
  EXPECT_FALSE(opt->has_value());
  // count(*) yields exactly one row; here its value is 1, for the seeded row.
  EXPECT_EQ(query_int64(db, "SELECT count(*) FROM t").value(), 1);
}

}  // namespace
}  // namespace tillora
