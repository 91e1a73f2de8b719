// Test support for the bill and account tests: a fresh database file of the
// current schema (the creation scripts and the version mark, no migration) and a few
// row builders that write straight SQL, so a test states only what it needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "schema/schema.h"
#include "rows/testdata/test_db.h"

namespace tillora::testing {

// Creates a fresh database at `path` with its seed rows; foreign keys on.
inline sqlite::Connection fresh_db(const std::string& path) {
  auto c = make_db(path);
  // One transaction: a file sync per CREATE would make every test slow.
  const std::string version = "PRAGMA user_version = " + std::to_string(SCHEMA_VERSION) + "; COMMIT;";
  for (std::string_view sql : {std::string_view("BEGIN"), FRESH_SCHEMA_SQL, AMOUNT_CHANGES_SQL,
                               AMOUNT_CHANGES_TRIGGERS_SQL, MONTH_INDEXES_SQL, std::string_view(version),
                               std::string_view("PRAGMA foreign_keys = ON;")}) {
    if (auto r = c.exec(sql); !r) throw std::runtime_error("schema: " + r.error().message);
  }
  return c;
}

// The fixture of a store test: a fresh database file of its own, `db`.
class FreshDbTest : public ::testing::Test {
 protected:
  TempDir dir;
  sqlite::Connection db = fresh_db(dir.file("t.db"));
};

inline void exec(const sqlite::Connection& c, const std::string& sql) {
  if (auto r = c.exec(sql); !r) throw std::runtime_error("exec: " + r.error().message + " in " + sql);
}

// Inserts a row with the given column list and values (SQL literals) and returns its id.
inline std::int64_t insert(const sqlite::Connection& c, std::string_view table, std::string_view columns,
                           std::string_view values) {
  exec(c, fmt::format("INSERT INTO {} ({}) VALUES ({})", table, columns, values));
  return c.last_insert_rowid();
}

inline std::int64_t add_bill(const sqlite::Connection& c, std::string_view label = "Rent", double amount = 100) {
  return insert(c, "bills", "label, default_amount, start_month", fmt::format("'{}', {}, '2025-01-01'", label, amount));
}

// A base or one-month amount change of a bill (value NULL for a 'resume').
inline std::int64_t add_entry(const sqlite::Connection& c, std::int64_t bill, std::string_view month,
                              std::string_view kind, std::string_view value, std::string_view source = "user",
                              int one_month = 0) {
  return insert(c, "amount_changes", "item_type, item_id, effective_month, kind, value, source, one_month",
                fmt::format("'bill', {}, '{}', '{}', {}, '{}', {}", bill, month, kind, value, source, one_month));
}

// The bill's live and sandbox amount changes matching `where`, one line each,
// "month kind value source one_month" ("-" for a NULL value), by month and flag.
inline std::string schedule_lines(const sqlite::Connection& c, std::int64_t bill, std::string_view where = "1") {
  return lines(
      c,
      fmt::format(
          "SELECT effective_month || ' ' || kind || ' ' || IFNULL(value, '-') || ' ' || source || ' ' || one_month "
          "FROM amount_changes WHERE item_type = 'bill' AND item_id = ?1 AND ({}) ORDER BY effective_month, one_month",
          where),
      {bill});
}

}  // namespace tillora::testing
