#include "database/backup.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "database/open_rw.h"
#include "schema/testdata/files.h"
#include "db-writer/test_db.h"

namespace tillora {
namespace {

namespace fs = std::filesystem;
using testdata::file_bytes;
using testdata::mode_of;
using testdata::put_bytes;

// Files made while it lives get exactly the permissions their maker asks
// for: a private file has to be made private on purpose.
class NoCreationMask {
 public:
  NoCreationMask() : saved_(::umask(0)) {}
  ~NoCreationMask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

class Backup : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // The bytes of an older file, made in a folder of its own.
  std::string old_file_bytes(int version, testdata::Rows rows = testdata::Rows::sample) {
    testing::TempDir other;
    return file_bytes(testdata::make_fixture(other.path(), version, rows).string());
  }
};

TEST_F(Backup, IsTheFileByteForByteAndPrivate) {
  NoCreationMask mask;
  for (int version : {5, 4, 0}) {
    SCOPED_TRACE(version);
    testing::TempDir local;
    const auto path = testdata::make_fixture(local.path(), version).string();
    const auto before = file_bytes(path);
    ASSERT_TRUE(open_rw(path, testdata::kToday).has_value());
    const auto backup = pre_migration_backup_path(path);
    EXPECT_TRUE(file_bytes(backup) == before) << "the backup differs from the file it was taken of";
    EXPECT_EQ(mode_of(backup), 0600u);
    EXPECT_FALSE(fs::exists(backup + ".partial"));
  }
}

TEST_F(Backup, EarlierBackupsAreKeptNewestFirstAndARetryAddsNone) {
  const std::string path = dir.file("tillora.db");
  const std::string files[] = {old_file_bytes(4), old_file_bytes(2, testdata::Rows::seed_only), old_file_bytes(3),
                               old_file_bytes(0)};
  auto backups = [&] {
    std::vector<std::string> found;
    for (int n = 0; n <= kOlderBackupsKept + 1; ++n) {
      const auto name = n == 0 ? pre_migration_backup_path(path) : older_backup_path(path, n);
      found.push_back(fs::exists(name) ? file_bytes(name) : "none");
    }
    return found;
  };
  // Each start finds an older file at the path again (a copy put back by hand).
  for (const auto& bytes : files) {
    put_bytes(path, bytes);
    ASSERT_TRUE(open_rw(path, testdata::kToday).has_value());
  }
  EXPECT_TRUE(backups() == (std::vector<std::string>{files[3], files[2], files[1], "none"}));
  EXPECT_EQ(older_backup_path(path, 2), path + ".pre-migration.bak.2");

  // The same file once more (a migration that failed and is tried again).
  put_bytes(path, files[3]);
  ASSERT_TRUE(open_rw(path, testdata::kToday).has_value());
  EXPECT_TRUE(backups() == (std::vector<std::string>{files[3], files[2], files[1], "none"}));
}

// A file in write-ahead mode keeps its latest changes beside it, in the
// -wal file, while another connection has it open: the copy must hold them.
TEST_F(Backup, AFileInWriteAheadModeIsCopiedWithItsLatestChanges) {
  const auto path = testdata::make_fixture(dir.path(), 4).string();
  auto other = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->exec("PRAGMA journal_mode = WAL; CREATE TABLE late (x); INSERT INTO late VALUES ('kept');"));
  ASSERT_GT(fs::file_size(path + "-wal"), 0u);

  auto db = open_rw(path, testdata::kToday);
  ASSERT_TRUE(db.has_value()) << error_detail(db.error());
  auto backup = sqlite::Connection::open(pre_migration_backup_path(path), sqlite::OpenMode::read_write);
  ASSERT_TRUE(backup);
  EXPECT_EQ(testing::text(*backup, "SELECT x FROM late"), "kept");
  EXPECT_EQ(testing::scalar(*backup, "PRAGMA user_version"), 4);
}

TEST_F(Backup, AFileThatDoesNotReadAsADatabaseIsNeverBackedUp) {
  const std::string good = old_file_bytes(4);
  std::string damaged_header = good;
  damaged_header.replace(16, 84, std::string(84, '\0'));
  std::string damaged_page = good;
  damaged_page.replace(4096, 4096, std::string(4096, '\xff'));
  std::string blank;
  {
    testing::TempDir other;
    const auto name = (other.path() / "blank.db").string();
    testing::make_db(name, "CREATE TABLE t (x); DROP TABLE t;");
    blank = file_bytes(name);
  }
  ASSERT_GT(blank.size(), 0u);

  struct Case {
    const char* name;
    std::string bytes;
    OpeningProblem problem;
  } cases[] = {
      {"0 bytes", "", OpeningProblem::blank_file},
      {"a database without tables", blank, OpeningProblem::blank_file},
      {"the first 50 bytes of a database", good.substr(0, 50), OpeningProblem::damaged_file},
      {"a damaged header", damaged_header, OpeningProblem::damaged_file},
      {"a damaged page", damaged_page, OpeningProblem::damaged_file},
      {"not a database at all", "household budget, 2024\n", OpeningProblem::damaged_file},
  };
  const std::string earlier = old_file_bytes(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir local;
    const auto path = (local.path() / "tillora.db").string();
    put_bytes(path, c.bytes);
    put_bytes(pre_migration_backup_path(path), earlier);

    auto db = open_rw_classified(path, testdata::kToday);
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error().problem, c.problem) << error_detail(db.error().error);
    EXPECT_TRUE(file_bytes(pre_migration_backup_path(path)) == earlier) << "the good backup was replaced";
    EXPECT_FALSE(fs::exists(older_backup_path(path, 1)));
    EXPECT_FALSE(fs::exists(pre_migration_backup_path(path) + ".partial"));
    EXPECT_TRUE(file_bytes(path) == c.bytes) << "the file was changed";
  }
}

}  // namespace
}  // namespace tillora
