#include "errors/error.h"
#include "errors/sqlite_error.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace tillora {
namespace {

// The detail is the text callers have always read; each row is one way a
// failure is worded today.
TEST(ErrorDetail, IsBuiltFromWhereCodeAndMessage) {
  struct Case {
    Error error;
    std::string detail;
    std::string_view answered;
  };
  const Case cases[] = {
      {{ErrorCode::refused, "label required", "create_bill"}, "label required", "error"},
      {{ErrorCode::refused, "mode is required", "cc_set_mode", "cc_set_mode"}, "cc_set_mode: mode is required", "error"},
      {{ErrorCode::invalid, "amount must be non-negative", "create_bill"},
       "create_bill: invalid: amount must be non-negative", "error"},
      {{ErrorCode::database, "FOREIGN KEY constraint failed", "update_bill"},
       "update_bill: sqlite: FOREIGN KEY constraint failed", "error"},
      {{ErrorCode::database, "disk I/O error", "update_bill", "open db"}, "open db: sqlite: disk I/O error", "error"},
      {{ErrorCode::month_parse, "2026-13", "project", "load projection"}, "load projection: month parse: 2026-13",
       "error"},
      {{ErrorCode::bad_stored_row, "bill 3 2026-01-01: amount change of unknown kind 'grow'", "project",
        "load projection"},
       "load projection: stored row: bill 3 2026-01-01: amount change of unknown kind 'grow'", "error"},
      {{ErrorCode::confirm_required, "confirm_required: 3 rows", "cc_set_mode"},
       "cc_set_mode: invalid: confirm_required: 3 rows", "confirm_required"},
      {{ErrorCode::budget_below_minimum, "budget too low", "calculate_strategy"},
       "calculate_strategy: invalid: budget too low", "budget_below_minimum"},
      {{ErrorCode::no_data_dir, "app_data_dir: HOME is not set", "list_bills"}, "app_data_dir: HOME is not set",
       "error"},
      {{ErrorCode::internal, "boom", "list_bills"}, "list_bills: boom", "error"},
      {{ErrorCode::invalid, "bill 7 not found"}, "invalid: bill 7 not found", "error"},
      {{ErrorCode::data_file_newer, "Update Tillora.", "list_bills"}, "Update Tillora.", "data_file_newer"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_detail(c.error), c.detail);
    EXPECT_EQ(answered_code(c.error.code), c.answered) << c.detail;
  }
}

// What the start-up found is answered under its own name (the page picks its
// title by it) and in its own words, with no prefix, whichever command met it;
// no other code is a start-up problem.
TEST(ErrorDetail, StartUpProblemsKeepTheirNameAndWords) {
  const std::pair<ErrorCode, std::string_view> startup[] = {
      {ErrorCode::data_path_unknown, "data_path_unknown"},   {ErrorCode::data_file_newer, "data_file_newer"},
      {ErrorCode::data_file_damaged, "data_file_damaged"},   {ErrorCode::data_not_writable, "data_not_writable"},
      {ErrorCode::backup_not_writable, "backup_not_writable"}, {ErrorCode::data_file_missing, "data_file_missing"},
      {ErrorCode::data_file_foreign, "data_file_foreign"},
  };
  for (const auto& [code, name] : startup) {
    EXPECT_TRUE(is_startup_problem(code)) << name;
    EXPECT_EQ(answered_code(code), name);
    EXPECT_EQ(error_detail(Error{code, "Quit Tillora, then copy the backup back.", "create_bill"}),
              "Quit Tillora, then copy the backup back.")
        << name;
  }
  for (int c = 0; c <= int(ErrorCode::data_file_foreign); ++c) {
    const auto code = ErrorCode(c);
    const bool listed = std::any_of(std::begin(startup), std::end(startup), [&](auto& s) { return s.first == code; });
    EXPECT_EQ(is_startup_problem(code), listed) << error_code_name(code);
  }
}

// SQLite's refusals are told apart by their extended code, never by their
// text; the message stays SQLite's own.
TEST(SqliteError, RuleComesFromTheExtendedCode) {
  auto db = sqlite::Connection::open(":memory:", sqlite::OpenMode::create);
  ASSERT_TRUE(db) << db.error().message;
  ASSERT_TRUE(db->exec("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                       "CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent(id),"
                       " kind TEXT CHECK (kind IN ('a', 'b')));"
                       "INSERT INTO parent VALUES (1); INSERT INTO child VALUES (1, 1, 'a');"));
  struct Case {
    const char* sql;
    ErrorRule rule;
  };
  const Case cases[] = {
      {"INSERT INTO child VALUES (2, 99, 'a')", ErrorRule::missing_reference},
      {"INSERT INTO child VALUES (2, 1, 'c')", ErrorRule::not_allowed},
      {"INSERT INTO child VALUES (1, 1, 'a')", ErrorRule::none},  // a UNIQUE refusal has no rule of its own
      {"SELECT nothing FROM nowhere", ErrorRule::none},
  };
  for (const Case& c : cases) {
    auto r = db->exec(c.sql);
    ASSERT_FALSE(r) << c.sql;
    const Error e = database_error(r.error());
    EXPECT_EQ(e.code, ErrorCode::database) << c.sql;
    EXPECT_EQ(e.rule, c.rule) << c.sql << ": " << r.error().message;
    EXPECT_EQ(e.message, r.error().message);
    EXPECT_TRUE(e.field.empty());
  }

  // A table in use by an unfinished read on the same connection is locked.
  auto reading = db->prepare("SELECT id FROM child");
  ASSERT_TRUE(reading && reading->step().value());
  auto drop = db->exec("DROP TABLE child");
  ASSERT_FALSE(drop);
  EXPECT_EQ(database_error(drop.error()).rule, ErrorRule::busy) << drop.error().message;

  // Every busy or locked variant is busy.
  for (int code : {SQLITE_BUSY, SQLITE_BUSY_SNAPSHOT, SQLITE_BUSY_TIMEOUT, SQLITE_LOCKED, SQLITE_LOCKED_SHAREDCACHE})
    EXPECT_EQ(sqlite_rule(code), ErrorRule::busy) << code;
  EXPECT_EQ(sqlite_rule(SQLITE_CONSTRAINT), ErrorRule::none);
}

// The rule travels beside the message: the detail a log reads is unchanged.
TEST(ErrorDetail, ARuleLeavesTheTextAsItWas) {
  Error e = out_of_range_error(ErrorCode::refused, "amount", -5, 5, "amount must be between -5 and 5");
  e.command = "create_bill";
  EXPECT_EQ(error_detail(e), "amount must be between -5 and 5");
  Error gone = not_found_error("bill schedule entry", 4);
  gone.command = "delete_bill_schedule";
  EXPECT_EQ(error_detail(gone), "delete_bill_schedule: invalid: bill schedule entry 4 not found");
  EXPECT_EQ(gone.field, "bill_schedule_entry");
  EXPECT_EQ(gone.rule, ErrorRule::not_found);
}

}  // namespace
}  // namespace tillora
