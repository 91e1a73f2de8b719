#include "database/open_rw.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "schema/testdata/files.h"
#include "db-writer/test_db.h"

namespace tillora {
namespace {

namespace fs = std::filesystem;
using testing::scalar;
using testdata::file_bytes;

std::int64_t stored_version(const std::string& path) {
  auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
  if (!c) throw std::runtime_error(c.error().message);
  return scalar(*c, "PRAGMA user_version");
}

class OpenRw : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::string fixture(std::int64_t version, testdata::Rows rows = testdata::Rows::sample) {
    return testdata::make_fixture(dir.path(), version, rows).string();
  }
};

TEST_F(OpenRw, CurrentFileOpensWithoutBackupOrChange) {
  const auto path = fixture(SCHEMA_VERSION);
  const auto before = file_bytes(path);
  auto db = open_rw(path, testdata::kToday);
  ASSERT_TRUE(db.has_value()) << error_detail(db.error());
  EXPECT_EQ(scalar(*db, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(scalar(*db, "PRAGMA user_version"), SCHEMA_VERSION);
  EXPECT_FALSE(fs::exists(pre_migration_backup_path(path)));
  db = std::unexpected(invalid_error("closed"));
  EXPECT_EQ(file_bytes(path), before);
}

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

TEST_F(OpenRw, MissingFileIsNotCreated) {
  const auto path = dir.file("nothing.db");
  auto db = open_rw(path, testdata::kToday);
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(error_detail(db.error()), "sqlite: unable to open database file: " + path);
  EXPECT_FALSE(fs::exists(path));
}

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
  EXPECT_FALSE(fs::exists(backup + ".partial"));
}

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
    fs::create_directories(fs::path(path + c.blocked_suffix) / "keep");
    if (c.earlier_backup) std::ofstream(backup) << "earlier backup";
    const auto before = file_bytes(path);

    auto db = open_rw(path, testdata::kToday);
    ASSERT_FALSE(db.has_value());
    EXPECT_TRUE(db.error().code == ErrorCode::invalid);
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

TEST_F(OpenRw, RepairsAddWhatOlderFilesLack) {
  const auto path = fixture(5, testdata::Rows::seed_only);
  {
    auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
    ASSERT_TRUE(c->exec("ALTER TABLE bills DROP COLUMN escalation_rate; DROP TABLE strategy_config;"
                        "INSERT INTO bills (id, label, default_amount, start_month) VALUES (1, 'Rent', 900, '2024-01-01');"
                        "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value) VALUES"
                        " ('bill', 1, '2024-01-01', 'set', 100), ('bill', 1, '2024-06-01', 'set', 100);"));
  }
  auto db = open_rw(path, testdata::kToday);
  ASSERT_TRUE(db.has_value()) << error_detail(db.error());
  EXPECT_EQ(table_has_column(*db, "bills", "escalation_rate").value(), true);
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM sqlite_master WHERE name = 'strategy_config'"), 1);
  // Without an escalation rate the repeated amount is dropped.
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM amount_changes"), 1);
}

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

TEST_F(OpenRw, PathIsAPlainFileName) {
  // A name that would read as a URI still names the file in the folder.
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir.path());
  testdata::make_fixture(dir.path(), 2, testdata::Rows::seed_only, "file:x.db?mode=memory");
  auto db = open_rw("file:x.db?mode=memory", testdata::kToday);
  fs::current_path(old_cwd);
  ASSERT_TRUE(db.has_value()) << error_detail(db.error());
  EXPECT_TRUE(fs::exists(dir.path() / "file:x.db?mode=memory.pre-migration.bak"));
  EXPECT_EQ(stored_version((dir.path() / "file:x.db?mode=memory").string()), SCHEMA_VERSION);
}

}  // namespace
}  // namespace tillora
