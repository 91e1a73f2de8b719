/*
 * Checks file_content against a table of schemas: each case builds its SQL into a new database in
 * a temporary directory of its own, opens it read-only and compares the content it is judged to
 * hold.
 */
#include "database/file_checks.h"

#include <gtest/gtest.h>

#include "rows/testdata/test_db.h"

namespace tillora {
namespace {

// A data file is told by Tillora's two oldest tables; anything else of those
// names (a view, an index) does not make a database Tillora's.
TEST(FileChecks, OnlyTheAccountsAndBillsTablesMakeAFileTillorasOwn) {
  // One schema: the SQL that builds it and the content file_content must report for it.
  struct Case {
    const char* name;
    const char* sql;
    FileContent content;
  } cases[] = {
      {"nothing at all", "CREATE TABLE t (x); DROP TABLE t;", FileContent::blank},
      {"both tables", "CREATE TABLE accounts (id INTEGER); CREATE TABLE bills (id INTEGER);", FileContent::tillora},
      {"views named accounts and bills", "CREATE VIEW accounts AS SELECT 1 AS id; CREATE VIEW bills AS SELECT 1 AS id;",
       FileContent::foreign},
      {"a table and a view", "CREATE TABLE accounts (id INTEGER); CREATE VIEW bills AS SELECT 1 AS id;",
       FileContent::foreign},
      {"indexes of those names",
       "CREATE TABLE t (x); CREATE INDEX accounts ON t (x); CREATE INDEX bills ON t (x);", FileContent::foreign},
      {"accounts alone", "CREATE TABLE accounts (id INTEGER);", FileContent::foreign},
      {"another program's", "CREATE TABLE recipes (name TEXT);", FileContent::foreign},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory each pass, so no case's tables carry into the next.
    testing::TempDir dir;
    const auto path = dir.file("x.db");
    testing::make_db(path, c.sql);
    auto db = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
    ASSERT_TRUE(db.has_value());
    // For "nothing at all", the created and dropped table leaves sqlite_master empty, so the entry
    // count is 0 and the answer is blank; the views and indexes are entries but not of type
    // 'table', so they give foreign.
    auto content = file_content(*db);
    ASSERT_TRUE(content.has_value()) << content.error().message;
    EXPECT_EQ(*content, c.content);
  }
}

}  // namespace
}  // namespace tillora
