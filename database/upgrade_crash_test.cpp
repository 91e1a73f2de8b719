// An upgrade stopped at every moment: a child process opens an older file
// read-write (backup, rotation, repairs, migration) and ends itself with
// _exit, as a kill would end it, right after the k-th statement that writes
// (a repair, a migration step) or right before the k-th rename, for every k
// the opening has.
// The start after it is stopped at the same moment once more, then a normal
// start runs. Every backup slot must then hold what it held before plus the
// original file's copy: nothing pushed out, nothing half-updated kept.
#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "database/backup.h"
#include "database/open_rw.h"
#include "rows/testdata/test_db.h"
#include "schema/schema.h"
#include "schema/testdata/files.h"
#include "schema/testdata/fixtures.h"

namespace {

// Moments left before the process ends itself; 0 never.
std::atomic<long> upgrade_moments_left{0};
constexpr int kStoppedExit = 77;

void upgrade_moment() {
  if (upgrade_moments_left.load() > 0 && --upgrade_moments_left == 0) ::_exit(kStoppedExit);
}

}  // namespace

// Every rename of this program passes here first (the backup's rotation
// calls the C library's); the real one follows unless the moment has come.
extern "C" int rename(const char* from, const char* to) noexcept {
  upgrade_moment();
  using Rename = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
  return real(from, to);
}

namespace tillora {
namespace {

namespace fs = std::filesystem;
using testdata::file_bytes;
using testdata::put_bytes;

// A statement that only reads changes nothing on the disk: a stop after it
// leaves what a stop at the next moment leaves.
int upgrade_statement_done(unsigned, void*, void* statement, void*) {
  if (!sqlite3_stmt_readonly(static_cast<sqlite3_stmt*>(statement))) upgrade_moment();
  return 0;
}

int upgrade_trace_connection(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &upgrade_statement_done, nullptr);
  return SQLITE_OK;
}

enum class Start { stopped, finished };

// One start of the program on `path` in a child process, stopped at moment
// `k` (1 is the first).
Start start_stopped_at(const std::string& path, long k) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    upgrade_moments_left = k;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&upgrade_trace_connection));
    auto db = open_rw(path, testdata::kToday);
    ::_exit(db ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    throw std::runtime_error("the start did not end by itself");
  if (WEXITSTATUS(status) == kStoppedExit) return Start::stopped;
  if (WEXITSTATUS(status) != 0) throw std::runtime_error("the start failed");
  return Start::finished;
}

std::string slot_bytes(const std::string& path, int n) {
  const auto name = backup_slot_path(path, n);
  return fs::exists(name) ? file_bytes(name) : "none";
}

std::int64_t count_in(const std::string& path, const std::string& sql) {
  auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
  if (!c) throw std::runtime_error(c.error().message);
  return testing::scalar(*c, sql);
}

TEST(UpgradeCrash, NoStopAtAnyMomentOfAnUpgradeLosesABackup) {
  testing::TempDir fixtures;
  // A version-1 file lacks three of the repaired columns and the
  // strategy_config table, so every repair runs.
  const std::string original = file_bytes(testdata::make_fixture(fixtures.path(), 1).string());
  const std::string newest = file_bytes(testdata::make_fixture(fixtures.path(), 3).string());
  const std::string older = file_bytes(testdata::make_fixture(fixtures.path(), 4).string());
  const std::vector<std::string> expected_slots{original, newest, older};
  const std::string bills_sql = "SELECT count(*) FROM bills";
  // What the upgrade makes of the file when nothing stops it.
  const std::string reference = fixtures.file("reference.db");
  put_bytes(reference, original);
  ASSERT_TRUE(open_rw(reference, testdata::kToday).has_value());
  const std::int64_t bills = count_in(reference, bills_sql);

  long moment = 1;
  for (;; ++moment) {
    ASSERT_LT(moment, 5000) << "the upgrade never finished";
    SCOPED_TRACE(moment);
    testing::TempDir dir;
    const std::string path = dir.file("tillora.db");
    put_bytes(path, original);
    put_bytes(backup_slot_path(path, 0), newest);
    put_bytes(backup_slot_path(path, 1), older);

    const Start first = start_stopped_at(path, moment);
    if (first == Start::stopped) start_stopped_at(path, moment);
    auto db = open_rw(path, testdata::kToday);
    ASSERT_TRUE(db.has_value()) << error_detail(db.error());
    db = std::unexpected(invalid_error("closed"));

    for (int n = 0; n <= kOlderBackupsKept; ++n)
      EXPECT_TRUE(slot_bytes(path, n) == expected_slots[std::size_t(n)]) << "backup slot " << n << " lost its copy";
    EXPECT_FALSE(fs::exists(backup_slot_path(path, 0) + ".partial"));
    EXPECT_EQ(testdata::stored_version(path), SCHEMA_VERSION);
    EXPECT_EQ(count_in(path, bills_sql), bills);
    if (::testing::Test::HasFailure() || first == Start::finished) break;
  }
  // Stops after the repairs and between the renames were all among them.
  EXPECT_GT(moment, 20);
}

}  // namespace
}  // namespace tillora
