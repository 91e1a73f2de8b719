/*
 * Tests of open_rw and open_rw_classified against fixture databases made at a chosen user_version
 * in a temporary folder. A test that needs a flawed file damages it through its own connection,
 * which is closed at the end of its scope before open_rw runs. Each test then checks what the
 * opening returned, the stored versions, whether a pre-migration backup was made, and, for a
 * refusal, that the file's bytes are unchanged.
 */
#include "database/open_rw.h"
#include "database/schema_repair.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "schema/testdata/files.h"
#include "rows/row_reader.h"
#include "rows/testdata/test_db.h"
#include "schema/testdata/fixtures.h"
#include "schema/schema.h"

#include <fmt/format.h>

namespace tillora {
namespace {

namespace fs = std::filesystem;
using testing::scalar;
using testdata::file_bytes;

using testdata::stored_version;

// Each test gets a fresh temporary folder, so fixtures and backups from one test never meet
// another's.
class OpenRw : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // Builds a fixture at `version` inside this test's folder and returns its path; sample rows
  // unless the test asks for the seed alone.
  std::string fixture(std::int64_t version, testdata::Rows rows = testdata::Rows::sample) {
    return testdata::make_fixture(dir.path(), version, rows).string();
  }
};

// A file already at SCHEMA_VERSION must open with foreign keys on, make no backup and leave every
// byte as it was.
TEST_F(OpenRw, CurrentFileOpensWithoutBackupOrChange) {
  const auto path = fixture(SCHEMA_VERSION);
  const auto before = file_bytes(path);
  auto db = open_rw(path, testdata::kToday);
  ASSERT_TRUE(db.has_value()) << error_detail(db.error());
  EXPECT_EQ(scalar(*db, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(scalar(*db, "PRAGMA user_version"), SCHEMA_VERSION);
  EXPECT_FALSE(fs::exists(pre_migration_backup_path(path)));
  // Replacing the connection with an error destroys it, so the byte comparison below sees the file
  // only after the connection is closed.
  db = std::unexpected(invalid_error("closed"));
  EXPECT_EQ(file_bytes(path), before);
}

// One version above the program's is refused with the invalid code and the too-new text, and
// nothing is copied or written.
TEST_F(OpenRw, NewerFileIsRefusedUntouched) {
  const auto path = fixture(SCHEMA_VERSION + 1);
  const auto before = file_bytes(path);
  auto db = open_rw(path, testdata::kToday);
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(error_detail(db.error()),
            "invalid: " + testdata::too_new_text());
  EXPECT_FALSE(fs::exists(pre_migration_backup_path(path)));
  EXPECT_EQ(file_bytes(path), before);
}

// A missing path gives SQLite's open error naming the path, and nothing appears there afterwards.
TEST_F(OpenRw, MissingFileIsNotCreated) {
  const auto path = dir.file("nothing.db");
  auto db = open_rw(path, testdata::kToday);
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(error_detail(db.error()), "sqlite: unable to open database file: " + path);
  EXPECT_FALSE(fs::exists(path));
}

// Migrating a version-3 file replaces the older backup with a full, readable copy that still
// reports version 3; the sample rows hold 8 bills.
TEST_F(OpenRw, BackupIsACompleteCopyReplacingAnOldOne) {
  const auto path = fixture(3);
  const auto backup = pre_migration_backup_path(path);
  EXPECT_EQ(backup, path + ".pre-migration.bak");
  { std::ofstream(backup) << "an older backup"; }
  ASSERT_TRUE(open_rw(path, testdata::kToday).has_value());
  EXPECT_EQ(stored_version(path), SCHEMA_VERSION);
  EXPECT_EQ(stored_version(backup), 3);
  auto copy = sqlite::Connection::open(backup, sqlite::OpenMode::read_only);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(testing::text(*copy, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(scalar(*copy, "SELECT count(*) FROM bills"), 8);
  // After a successful backup, nothing is left at the temporary ".partial" name.
  EXPECT_FALSE(fs::exists(backup + ".partial"));
}

// Any user_version below SCHEMA_VERSION is treated as old, negatives included: -3 is migrated, and
// its backup keeps -3.
TEST_F(OpenRw, NegativeVersionCountsAsOld) {
  const auto path = fixture(0);
  {
    auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
    ASSERT_TRUE(c->exec("PRAGMA user_version = -3"));
  }
  ASSERT_TRUE(open_rw(path, testdata::kToday).has_value());
  EXPECT_EQ(stored_version(path), SCHEMA_VERSION);
  EXPECT_EQ(stored_version(pre_migration_backup_path(path)), -3);
}

TEST_F(OpenRw, NoBackupNoChange) {
  // The copy cannot be moved into place (a folder holds the backup's name),
  // or cannot even be written (a folder holds the temporary name, and an
  // earlier backup must then survive untouched).
  struct Case {
    const char* name;
    const char* blocked_suffix;
    bool earlier_backup;
  } cases[] = {
      {"backup name taken by a folder", ".pre-migration.bak", false},
      {"temporary name taken by a folder", ".pre-migration.bak.partial", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir local;
    const auto path = testdata::make_fixture(local.path(), 4).string();
    const auto backup = pre_migration_backup_path(path);
    // The blocking folder holds an entry, so a non-empty folder stands at that name.
    fs::create_directories(fs::path(path + c.blocked_suffix) / "keep");
    if (c.earlier_backup) std::ofstream(backup) << "earlier backup";
    const auto before = file_bytes(path);

    auto db = open_rw(path, testdata::kToday);
    ASSERT_FALSE(db.has_value());
    EXPECT_TRUE(db.error().code == ErrorCode::invalid);
    // rfind from position 0 returning 0 checks that the message starts with this text; the
    // system's reason follows in the parentheses, and the advice after them is checked on its own.
    EXPECT_EQ(db.error().message.rfind("could not write the pre-migration backup to " + backup + " (", 0), 0u)
        << db.error().message;
    EXPECT_NE(db.error().message.find("). Tillora needs to update this database's format and will not do that "
                                      "without saving a copy first — free up disk space or fix permissions on that "
                                      "folder, then reopen."),
              std::string::npos);
    EXPECT_EQ(file_bytes(path), before);
    if (c.earlier_backup) {
      EXPECT_EQ(file_bytes(backup), "earlier backup");
    }
  }
}

// A version-5 file lacking a column and a table is repaired before its migration; seed rows only,
// so the two amount changes inserted here are the only ones.
TEST_F(OpenRw, RepairsAddWhatOlderFilesLack) {
  const auto path = fixture(5, testdata::Rows::seed_only);
  {
    auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
    // Two "set" changes of the same value, five months apart, for the same bill.
    ASSERT_TRUE(c->exec("ALTER TABLE bills DROP COLUMN escalation_rate; DROP TABLE strategy_config;"
                        "INSERT INTO bills (id, label, default_amount, start_month) VALUES (1, 'Rent', 900, '2024-01-01');"
                        "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value) VALUES"
                        " ('bill', 1, '2024-01-01', 'set', 100), ('bill', 1, '2024-06-01', 'set', 100);"));
  }
  auto db = open_rw(path, testdata::kToday);
  ASSERT_TRUE(db.has_value()) << error_detail(db.error());
  EXPECT_EQ(table_has_column(*db, "bills", "escalation_rate").value(), true);
  // The dropped table is back after the repair.
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM sqlite_master WHERE name = 'strategy_config'"), 1);
  // Without an escalation rate the repeated amount is dropped.
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM amount_changes"), 1);
}

// A file made before the list indexes gets them when it is opened for
// writing: a sandbox's own bills and streams, a card's payment bill, the
// live amount changes up to a month, the live one-time items and the ticks within some
// months (each range of the indexes by month) are then found through them, and the live rows, nearly all of them, are still
// read whole rather than looked up one by one.
TEST_F(OpenRw, RepairAddsTheIndexesTheListsFilterThrough) {
  // The file is already current, so the indexes can only come back through ensure_schema, the last
  // step of the opening.
  const auto path = fixture(SCHEMA_VERSION, testdata::Rows::seed_only);
  {
    auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
    ASSERT_TRUE(c->exec("DROP INDEX idx_bills_sandbox; DROP INDEX idx_income_streams_sandbox; DROP INDEX idx_bills_pay_to; "
                        "DROP INDEX idx_ac_live_month; DROP INDEX idx_one_time_transfers_live_month; "
                        "DROP INDEX idx_event_completions_month_text;"));
  }
  auto db = open_rw(path, testdata::kToday);
  ASSERT_TRUE(db.has_value()) << error_detail(db.error());
  auto plan = [&](const std::string& query) {
    std::string out;
    // Column 3 of EXPLAIN QUERY PLAN is the detail text; the rows of one plan are joined with ";
    // ".
    auto ok = each_row(*db, "EXPLAIN QUERY PLAN " + query, {}, [&](Cols& c) { out += c.text(3) + "; "; });
    EXPECT_TRUE(ok) << query;
    return out;
  };
  const struct {
    const char* query;
    const char* plan;
  } cases[] = {
      {"SELECT * FROM bills WHERE sandbox_session_id = ?1", "SEARCH bills USING INDEX idx_bills_sandbox"},
      {"SELECT * FROM income_streams WHERE sandbox_session_id = ?1", "SEARCH income_streams USING INDEX idx_income_streams_sandbox"},
      {"SELECT id FROM bills WHERE pay_to_account_id = ?1 AND sandbox_session_id IS NULL", "SEARCH bills USING INDEX idx_bills_pay_to"},
      {"SELECT * FROM bills WHERE sandbox_session_id IS NULL OR sandbox_session_id = ?1 ORDER BY id", "SCAN bills"},
      {"SELECT * FROM income_streams WHERE sandbox_session_id IS NULL ORDER BY id", "SCAN income_streams"},
      {"SELECT * FROM amount_changes WHERE item_type = ?1 AND sandbox_session_id IS NULL AND "
       "length(effective_month) = 10 AND effective_month <= ?2",
       "SEARCH amount_changes USING INDEX idx_ac_live_month (item_type=? AND <expr>=? AND effective_month<?)"},
      {"SELECT * FROM amount_changes WHERE item_type = ?1 AND sandbox_session_id IS NULL AND "
       "length(effective_month) > 10",
       "SEARCH amount_changes USING INDEX idx_ac_live_month (item_type=? AND <expr>>?)"},
      {"SELECT * FROM one_time_transfers WHERE sandbox_session_id IS NULL AND length(planned_month) = 10 AND "
       "planned_month <= ?1 AND planned_month >= ?2",
       "SEARCH one_time_transfers USING INDEX idx_one_time_transfers_live_month (<expr>=? AND planned_month>? AND planned_month<?)"},
      {"SELECT * FROM event_completions WHERE unlikely(length(month) < 10)",
       "SEARCH event_completions USING INDEX idx_event_completions_month_text (<expr><?)"},
  };
  // The second plan() call sits in the failure message, which gtest evaluates only when the check
  // fails.
  for (const auto& c : cases) EXPECT_NE(plan(c.query).find(c.plan), std::string::npos) << c.query << ": " << plan(c.query);
}

// table_has_column matches names exactly, by case and in full, and answers false rather than an
// error for a table that does not exist.
TEST_F(OpenRw, TableHasColumnIsExact) {
  const auto path = fixture(SCHEMA_VERSION, testdata::Rows::seed_only);
  auto db = open_rw(path, testdata::kToday);
  ASSERT_TRUE(db.has_value());
  struct Case {
    const char* table;
    const char* column;
    bool expected;
  } cases[] = {
      {"bills", "parent_account_id", true},
      {"bills", "Parent_Account_Id", false},
      {"bills", "parent_account", false},
      {"no_such_table", "id", false},
  };
  for (const auto& c : cases) EXPECT_EQ(table_has_column(*db, c.table, c.column).value(), c.expected) << c.column;
}

// A current file damaged so that its repair fails must surface as ErrorCode::database, with
// SQLite's text kept in the message.
TEST_F(OpenRw, RepairFailuresAreDatabaseErrors) {
  struct Case {
    const char* name;
    const char* damage;
    const char* message_part;
  } cases[] = {
      {"no bills table", "PRAGMA foreign_keys = OFF; DROP TABLE bills;", "no such table"},
      {"a column named in another case", "ALTER TABLE bill_amount_schedule RENAME COLUMN source TO Source;",
       "duplicate column"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir local;
    const auto path = testdata::make_fixture(local.path(), SCHEMA_VERSION, testdata::Rows::seed_only).string();
    {
      auto conn = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
      ASSERT_TRUE(conn->exec(c.damage));
    }
    auto db = open_rw(path, testdata::kToday);
    ASSERT_FALSE(db.has_value());
    EXPECT_TRUE(db.error().code == ErrorCode::database);
    EXPECT_NE(db.error().message.find(c.message_part), std::string::npos) << db.error().message;
  }
}

// The working directory is switched so the relative name resolves inside the test's folder.
TEST_F(OpenRw, PathIsAPlainFileName) {
  // A name that would read as a URI still names the file in the folder.
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir.path());
  testdata::make_fixture(dir.path(), 2, testdata::Rows::seed_only, "file:x.db?mode=memory");
  auto db = open_rw("file:x.db?mode=memory", testdata::kToday);
  // The directory is restored before the ASSERT below, which would otherwise return early and
  // leave the process in the temporary folder.
  fs::current_path(old_cwd);
  ASSERT_TRUE(db.has_value()) << error_detail(db.error());
  // A version-2 file is migrated, and its backup sits beside it under the same literal name plus
  // the backup suffix.
  EXPECT_TRUE(fs::exists(dir.path() / "file:x.db?mode=memory.pre-migration.bak"));
  EXPECT_EQ(stored_version((dir.path() / "file:x.db?mode=memory").string()), SCHEMA_VERSION);
}


// Overwrites the page at which `object` (a table or an index) begins.
void overwrite_first_page_of(const std::string& path, const std::string& object) {
  // The root page and the page size come from a read-only connection that closes before the raw
  // bytes are rewritten.
  std::int64_t page = 0, size = 0;
  {
    auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
    page = scalar(*c, "SELECT rootpage FROM sqlite_master WHERE name = '" + object + "'");
    size = scalar(*c, "PRAGMA page_size");
  }
  std::string bytes = file_bytes(path);
  // Page 1 holds the file header and the schema table, so the object must begin on a later page.
  ASSERT_GT(page, 1);
  ASSERT_LE(std::size_t(page * size), bytes.size());
  // Pages are numbered from 1: page 3 at a 4096-byte page size covers bytes 8192 to 12287, and all
  // of them are set to the same byte.
  bytes.replace(std::size_t((page - 1) * size), std::size_t(size), std::size_t(size), '\x5a');
  testdata::put_bytes(path, bytes);
}

// The start-up reads a current file whole before anything writes into it: a
// damaged page anywhere, or a file that is not Tillora's, is refused with the
// file untouched. A command's own opening reads only what it needs.
TEST_F(OpenRw, TheWholeFileCheckFindsWhatACurrentFileHides) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> spoil;
    OpeningProblem problem;
  } cases[] = {
      {"a page of the bills table", [](const std::string& p) { overwrite_first_page_of(p, "bills"); },
       OpeningProblem::damaged_file},
      {"a page of an index",
       [](const std::string& p) { overwrite_first_page_of(p, "idx_bills_active"); },
       OpeningProblem::damaged_file},
      {"a page of the accounts table", [](const std::string& p) { overwrite_first_page_of(p, "accounts"); },
       OpeningProblem::damaged_file},
      {"a database of something else",
       [](const std::string& p) {
         // The replacement is at SCHEMA_VERSION, so a header check alone would accept it; only the
         // whole-file check can tell it is not Tillora's.
         fs::remove(p);
         testing::make_db(p, fmt::format("CREATE TABLE recipes (name TEXT); PRAGMA user_version = {};", SCHEMA_VERSION));
       },
       OpeningProblem::foreign_file},
      {"nothing in it",
       [](const std::string& p) {
         fs::remove(p);
         // A database holding nothing but a version number is reported as blank rather than
         // foreign.
         testing::make_db(p, fmt::format("PRAGMA user_version = {};", SCHEMA_VERSION));
       },
       OpeningProblem::blank_file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir local;
    // Each case spoils its own fresh fixture, so damage from one case cannot reach the next.
    const auto path = testdata::make_fixture(local.path(), SCHEMA_VERSION).string();
    c.spoil(path);
    // The bytes are read after the spoiling, so the check below compares against the damaged file.
    const auto before = file_bytes(path);
    auto db = open_rw_classified(path, testdata::kToday, FileCheck::whole_file);
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error().problem, c.problem) << error_detail(db.error().error);
    // Every refusal carries a short cause for the caller's own wording.
    EXPECT_FALSE(db.error().cause.empty());
    EXPECT_TRUE(file_bytes(path) == before) << "the file was written to";
    EXPECT_FALSE(fs::exists(pre_migration_backup_path(path)));
  }

  // An undamaged current file passes the same whole-file check.
  const auto sound = fixture(SCHEMA_VERSION);
  auto db = open_rw_classified(sound, testdata::kToday, FileCheck::whole_file);
  ASSERT_TRUE(db.has_value()) << error_detail(db.error().error);
}

}  // namespace
}  // namespace tillora
