#include "database/backup.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <fstream>
#include <iterator>

#include "database/open_rw.h"
#include "schema/testdata/files.h"
#include "rows/testdata/test_db.h"
#include "schema/testdata/fixtures.h"
#include "schema/schema.h"

namespace tillora {
namespace {

namespace fs = std::filesystem;
using testdata::file_bytes;
using testdata::mode_of;
using testdata::NoCreationMask;
using testdata::put_bytes;

// The bytes of a database made by `sql` (its user_version left at 0).
std::string other_database(const std::string& sql) {
  testing::TempDir other;
  const auto name = (other.path() / "other.db").string();
  testing::make_db(name, sql);
  return file_bytes(name);
}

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
      const auto name = backup_slot_path(path, n);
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

// A newest backup that starts with the file's bytes but runs on past them
// (a copy of a later state of a file that has since shrunk, or one with
// bytes appended) is not the file's copy: a fresh one is taken and the
// longer one moves one place older, whole.
TEST_F(Backup, ABackupLongerThanTheFileIsNotCountedAsKept) {
  const std::string path = dir.file("tillora.db");
  const std::string bytes = old_file_bytes(4);
  const std::string longer = bytes + std::string(4096, '\0');
  put_bytes(path, bytes);
  put_bytes(backup_slot_path(path, 0), longer);
  ASSERT_TRUE(open_rw(path, testdata::kToday).has_value());
  EXPECT_TRUE(file_bytes(backup_slot_path(path, 0)) == bytes) << "the newest backup is not the file as it was";
  EXPECT_TRUE(file_bytes(backup_slot_path(path, 1)) == longer) << "the longer backup was not kept";
}

// Something other than a file under a backup's name (a link, a folder) is
// not Tillora's to move or replace, the oldest slot's included, where a
// rotation would rename over it: the update is refused and every slot left
// as it was.
TEST_F(Backup, AForeignEntryInAnySlotIsRefusedAndNothingMoves) {
  const std::string older[] = {old_file_bytes(3), old_file_bytes(2)};
  for (int foreign = 0; foreign <= kOlderBackupsKept; ++foreign) {
    for (const bool folder : {false, true}) {
      SCOPED_TRACE(fmt::format("slot {}, {}", foreign, folder ? "a folder" : "a link"));
      testing::TempDir local;
      const std::string path = local.file("tillora.db");
      const std::string bytes = old_file_bytes(4);
      put_bytes(path, bytes);
      for (int n = 0; n < foreign; ++n) put_bytes(backup_slot_path(path, n), older[n]);
      const std::string elsewhere = local.file("someone-elses.db");
      put_bytes(elsewhere, "not a backup");
      if (folder) fs::create_directory(backup_slot_path(path, foreign));
      else fs::create_symlink(elsewhere, backup_slot_path(path, foreign));

      auto db = open_rw_classified(path, testdata::kToday);
      ASSERT_FALSE(db.has_value()) << "updated past a foreign entry";
      EXPECT_EQ(db.error().problem, OpeningProblem::backup_not_writable) << error_detail(db.error().error);
      for (int n = 0; n < foreign; ++n)
        EXPECT_TRUE(file_bytes(backup_slot_path(path, n)) == older[n]) << "backup slot " << n << " moved";
      const auto status = fs::symlink_status(backup_slot_path(path, foreign));
      EXPECT_TRUE(folder ? fs::is_directory(status) : fs::is_symlink(status)) << "the foreign entry was replaced";
      EXPECT_EQ(file_bytes(elsewhere), "not a backup");
      EXPECT_FALSE(fs::exists(backup_slot_path(path, 0) + ".partial"));
      EXPECT_TRUE(file_bytes(path) == bytes) << "migrated without its backup";
    }
  }
}

// Backups written by an earlier version with wider permissions are narrowed
// as they move one place older.
TEST_F(Backup, OlderBackupsAreMadePrivateAsTheyMove) {
  const std::string path = dir.file("tillora.db");
  put_bytes(path, old_file_bytes(4));
  put_bytes(backup_slot_path(path, 0), old_file_bytes(3));
  put_bytes(backup_slot_path(path, 1), old_file_bytes(2));
  ::chmod(backup_slot_path(path, 0).c_str(), 0644);
  ::chmod(backup_slot_path(path, 1).c_str(), 0666);
  ASSERT_TRUE(open_rw(path, testdata::kToday).has_value());
  for (int n = 0; n <= kOlderBackupsKept; ++n) EXPECT_EQ(mode_of(backup_slot_path(path, n)), 0600u) << n;
  EXPECT_EQ(testdata::stored_version(backup_slot_path(path, 1)), 3);
  EXPECT_EQ(testdata::stored_version(backup_slot_path(path, 2)), 2);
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
  const std::string blank = other_database("CREATE TABLE t (x); DROP TABLE t;");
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
      {"a database of something else", other_database("CREATE TABLE recipes (name TEXT); INSERT INTO recipes "
                                                      "VALUES ('bread');"),
       OpeningProblem::foreign_file},
      {"a database holding only a view", other_database("CREATE VIEW answer AS SELECT 42;"),
       OpeningProblem::foreign_file},
      {"a database with accounts but no bills",
       other_database("CREATE TABLE accounts (id INTEGER PRIMARY KEY, name TEXT);"), OpeningProblem::foreign_file},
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
    // Tried again (each command that writes opens it): still no copy.
    ASSERT_FALSE(open_rw_classified(path, testdata::kToday).has_value());
    EXPECT_FALSE(fs::exists(older_backup_path(path, 1)));
  }
}


// A migration tried again after it failed (the disk was full, say) finds its
// backup already kept: no second copy is even begun, so a disk with no room
// for one does not stop it. A folder in the copy's place stands for that disk.
TEST_F(Backup, AnIdenticalBackupAlreadyKeptIsNotCopiedAgain) {
  const auto path = testdata::make_fixture(dir.path(), 4).string();
  const auto backup = pre_migration_backup_path(path);
  put_bytes(backup, file_bytes(path));
  fs::create_directories(fs::path(backup + ".partial") / "no-room");

  auto db = open_rw_classified(path, testdata::kToday);
  ASSERT_TRUE(db.has_value()) << error_detail(db.error().error);
  EXPECT_EQ(testing::scalar(*db, "PRAGMA user_version"), SCHEMA_VERSION);
  EXPECT_EQ(testing::scalar(*db, "SELECT count(*) FROM bills"), 8) << "migrated with its rows";
  EXPECT_EQ(testdata::stored_version(backup), 4);
  EXPECT_FALSE(fs::exists(older_backup_path(path, 1)));

  // A backup that differs by a byte is no such copy: the new one must be
  // written, and here it cannot be.
  testing::TempDir local;
  const auto other = testdata::make_fixture(local.path(), 4).string();
  std::string nearly = file_bytes(other);
  // The last byte of the first page (the schema's, always in use), not of
  // the file, whose last page may be a free one.
  const std::size_t page_size = (std::size_t(std::uint8_t(nearly[16])) << 8) | std::uint8_t(nearly[17]);
  nearly[page_size - 1] ^= 1;
  put_bytes(pre_migration_backup_path(other), nearly);
  fs::create_directories(fs::path(pre_migration_backup_path(other) + ".partial") / "no-room");
  auto refused = open_rw_classified(other, testdata::kToday);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().problem, OpeningProblem::backup_not_writable) << error_detail(refused.error().error);
}

// Whether the file's copy is kept is decided by the file's database: a
// backup that differs from the file only in a page of the free list (whose
// bytes a journal's playback does not restore) is that copy; one that
// differs in a page in use is not.
TEST_F(Backup, ABackupThatDiffersOnlyInAFreePageIsAlreadyKept) {
  const auto big_endian = [](const std::string& b, std::size_t at) {
    return std::uint32_t(static_cast<unsigned char>(b[at])) << 24 | std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 16 |
           std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 8 | static_cast<unsigned char>(b[at + 3]);
  };
  const std::string original = old_file_bytes(1);
  const std::size_t page_size = (std::size_t(static_cast<unsigned char>(original[16])) << 8) | static_cast<unsigned char>(original[17]);
  const std::uint32_t trunk = big_endian(original, 32);
  ASSERT_NE(trunk, 0u) << "the fixture has no free page";
  const std::size_t trunk_at = (trunk - 1) * page_size;
  ASSERT_GT(big_endian(original, trunk_at + 4), 0u) << "the free list has no leaf";
  const std::uint32_t leaf = big_endian(original, trunk_at + 8);
  auto scribbled = [&](std::uint32_t page) {
    std::string bytes = original;
    bytes.replace((page - 1) * page_size, page_size, page_size, '\xa5');
    return bytes;
  };
  std::uint32_t in_use = 0;  // the accounts table's root page
  {
    testing::TempDir local;
    const std::string copy = local.file("copy.db");
    put_bytes(copy, original);
    auto db = sqlite::Connection::open(copy, sqlite::OpenMode::read_only);
    ASSERT_TRUE(db);
    in_use = std::uint32_t(testing::scalar(*db, "SELECT rootpage FROM sqlite_master WHERE name = 'accounts'"));
  }
  struct Case {
    const char* name;
    std::string backup;
    bool kept;
  } cases[] = {
      {"a free leaf differs", scribbled(leaf), true},
      {"a page in use differs", scribbled(in_use), false},
      {"the free list's trunk differs", scribbled(trunk), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir local;
    const std::string path = local.file("tillora.db");
    put_bytes(path, original);
    put_bytes(backup_slot_path(path, 0), c.backup);
    ASSERT_TRUE(open_rw(path, testdata::kToday).has_value());
    if (c.kept) {
      EXPECT_TRUE(file_bytes(backup_slot_path(path, 0)) == c.backup) << "the kept backup was replaced";
      EXPECT_FALSE(fs::exists(backup_slot_path(path, 1))) << "a second copy was made";
    } else {
      EXPECT_TRUE(file_bytes(backup_slot_path(path, 0)) == original) << "no copy of the file was made";
      EXPECT_TRUE(file_bytes(backup_slot_path(path, 1)) == c.backup);
    }
  }
}

// The version the opening read is the version the copy is of: a file that
// another program migrated in between is not copied as the old one.
TEST_F(Backup, AFileWhoseVersionChangedMeanwhileIsNotCopied) {
  const auto path = testdata::make_fixture(dir.path(), 4).string();
  auto db = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
  ASSERT_TRUE(db);
  auto saved = write_pre_migration_backup(*db, path, 3);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().kind, BackupFailure::Kind::busy) << saved.error().reason;
  EXPECT_FALSE(fs::exists(pre_migration_backup_path(path)));
  EXPECT_TRUE(write_pre_migration_backup(*db, path, 4).has_value());
  EXPECT_EQ(testdata::stored_version(pre_migration_backup_path(path)), 4);
}

// In write-ahead mode a reader that began before the latest change keeps it
// out of the file itself; the copy would lack it, so none is taken.
TEST_F(Backup, AWriteAheadLogThatCannotBeEmptiedIsNotCopiedWithout) {
  const auto path = testdata::make_fixture(dir.path(), 4).string();
  auto writer = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
  auto reader = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
  ASSERT_TRUE(writer && reader);
  ASSERT_TRUE(writer->exec("PRAGMA journal_mode = WAL"));
  ASSERT_TRUE(reader->exec("BEGIN"));
  ASSERT_GT(testing::scalar(*reader, "SELECT count(*) FROM accounts"), 0);  // its snapshot begins
  ASSERT_TRUE(writer->exec("INSERT INTO accounts (name, type, current_balance) VALUES ('Late', 'checking', 1)"));

  auto db = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
  ASSERT_TRUE(db);
  sqlite3_busy_timeout(db->handle(), 0);  // the reader stays: no need to wait for it
  auto saved = write_pre_migration_backup(*db, path, 4);
  ASSERT_FALSE(saved.has_value()) << "copied without the latest change";
  EXPECT_EQ(saved.error().kind, BackupFailure::Kind::busy) << saved.error().reason;
  EXPECT_FALSE(fs::exists(pre_migration_backup_path(path)));

  // Once the reader is done the change goes into the file, and into the copy.
  ASSERT_TRUE(reader->exec("COMMIT"));
  ASSERT_TRUE(write_pre_migration_backup(*db, path, 4).has_value());
  auto copy = sqlite::Connection::open(pre_migration_backup_path(path), sqlite::OpenMode::read_only);
  ASSERT_TRUE(copy);
  EXPECT_EQ(testing::scalar(*copy, "SELECT count(*) FROM accounts WHERE name = 'Late'"), 1);
}

// A file-system layer over the default one that hands back one wrong byte
// (in the stored version) from reads of more than a page at once, which only
// the backup's copy makes: the copy then differs from its source although
// SQLite itself reads the source and the copy correctly.
class MisreadingFiles {
 public:
  MisreadingFiles() : base_(sqlite3_vfs_find(nullptr)) {
    self() = this;
    vfs_ = *base_;
    vfs_.zName = "misreading";
    vfs_.szOsFile = int(sizeof(File)) + base_->szOsFile;
    vfs_.xOpen = &open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~MisreadingFiles() {
    sqlite3_vfs_register(base_, 1);
    sqlite3_vfs_unregister(&vfs_);
    self() = nullptr;
  }
  MisreadingFiles(const MisreadingFiles&) = delete;
  MisreadingFiles& operator=(const MisreadingFiles&) = delete;

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  static MisreadingFiles*& self() {
    static MisreadingFiles* current = nullptr;
    return current;
  }
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    auto* f = reinterpret_cast<File*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    sqlite3_vfs* base = self()->base_;
    const int rc = base->xOpen(base, name, f->real, flags, out_flags);
    f->base.pMethods = f->real->pMethods ? &kMethods : nullptr;
    return rc;
  }
  static int read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    const int rc = real(f)->pMethods->xRead(real(f), out, amount, offset);
    if (rc == SQLITE_OK && offset == 0 && amount > 4096) static_cast<unsigned char*>(out)[63] ^= 1;
    return rc;
  }
  // Everything else is the default layer's own (no shared memory or
  // memory mapping: these files are not in write-ahead mode).
  static constexpr sqlite3_io_methods kMethods = {
      1,
      [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
      &read,
      [](sqlite3_file* f, const void* in, int n, sqlite3_int64 at) { return real(f)->pMethods->xWrite(real(f), in, n, at); },
      [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
      [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
      [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
      [](sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); },
      [](sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); },
      [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
      [](sqlite3_file* f, int op, void* arg) {
        // The backup asks for the file it reads: it must get this layer's.
        if (op == SQLITE_FCNTL_FILE_POINTER) {
          *static_cast<sqlite3_file**>(arg) = f;
          return SQLITE_OK;
        }
        return real(f)->pMethods->xFileControl(real(f), op, arg);
      },
      [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
      [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
      nullptr,  // xShmMap
      nullptr,  // xShmLock
      nullptr,  // xShmBarrier
      nullptr,  // xShmUnmap
      nullptr,  // xFetch
      nullptr,  // xUnfetch
  };

  sqlite3_vfs* base_;
  sqlite3_vfs vfs_{};
};

TEST_F(Backup, ACopyThatDoesNotReadBackAsItsSourceTakesNoBackupsName) {
  const auto path = testdata::make_fixture(dir.path(), 4).string();
  const auto backup = pre_migration_backup_path(path);
  const std::string earlier = old_file_bytes(3);
  put_bytes(backup, earlier);
  const auto before = file_bytes(path);
  {
    MisreadingFiles misreading;
    auto db = open_rw_classified(path, testdata::kToday);
    ASSERT_FALSE(db.has_value()) << "a copy that reads back as another version was kept";
    EXPECT_EQ(db.error().problem, OpeningProblem::backup_not_writable) << error_detail(db.error().error);
  }
  EXPECT_TRUE(file_bytes(backup) == earlier) << "the good backup was moved or replaced";
  EXPECT_FALSE(fs::exists(older_backup_path(path, 1)));
  EXPECT_FALSE(fs::exists(backup + ".partial"));
  EXPECT_TRUE(file_bytes(path) == before) << "migrated without a backup";
}

// A file that can be read but not written (SQLite opens it for reading only)
// could never be migrated: it gets no backup for it.
TEST_F(Backup, AnOlderFileThatCannotBeWrittenGetsNoBackup) {
  fs::permissions(dir.path(), fs::perms::all);  // a folder anyone may write
  const auto path = testdata::make_fixture(dir.path(), 4).string();
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string problem = testdata::as_unprivileged([&] {
    auto db = open_rw_classified(path, testdata::kToday);
    return db ? std::string("opened") : std::to_string(int(db.error().problem)) + " " + error_detail(db.error().error);
  });
  EXPECT_EQ(problem, std::to_string(int(OpeningProblem::not_writable)) + " sqlite: attempt to write a readonly database");
  EXPECT_FALSE(fs::exists(pre_migration_backup_path(path)));
  EXPECT_EQ(testdata::stored_version(path), 4);
}

}  // namespace
}  // namespace tillora
