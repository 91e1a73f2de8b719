// An upgrade stopped at every moment: a child process opens an older file
// read-write (backup, rotation, repairs, migration) and ends itself with
// _exit, as a kill would end it, right after the k-th statement that writes
// (a repair, a migration step), right before the k-th rename, or inside a
// commit: right before the k-th write into the data file, the k-th
// truncation of a file or the k-th unlink (the journal's, once the commit's
// pages are in the file), for every k the opening has.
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
#include <cstring>
#include <functional>
#include <optional>
#include <map>
#include <string_view>

#include "database/backup.h"
#include "database/open_rw.h"
#include "rows/testdata/test_db.h"
#include "schema/schema.h"
#include "schema/testdata/files.h"
#include "schema/testdata/fixtures.h"

namespace {

// Moments left before the process ends itself; 0 never.
std::atomic<long> upgrade_moments_left{0};
// What the process was about to do when it ended itself: its exit status
// is kStoppedExit plus this.
enum class Moment { statement_or_rename, data_file_write, truncation, journal_unlink, other_unlink };
constexpr int kStoppedExit = 70;

void upgrade_moment(Moment kind = Moment::statement_or_rename) {
  if (upgrade_moments_left.load() > 0 && --upgrade_moments_left == 0) ::_exit(kStoppedExit + int(kind));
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

// The file system calls a commit makes, through SQLite's own table of them:
// each is a moment before the real call. A write is one only into the data
// file itself: the journal's writes come before any page of the file
// changes, where a stop leaves what the stop after the statement leaves.
sqlite3_vfs* default_files() { return sqlite3_vfs_find(nullptr); }

template <typename Call>
Call real_call(const char* name) {
  static_assert(sizeof(Call) == sizeof(sqlite3_syscall_ptr));
  sqlite3_syscall_ptr p = default_files()->xGetSystemCall(default_files(), name);
  Call call;
  std::memcpy(&call, &p, sizeof call);
  return call;
}

bool writes_data_file(int fd) {
  char target[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
  return n > 0 && std::string_view(target, std::size_t(n)).ends_with("tillora.db");
}

using Unlink = int (*)(const char*);
using Ftruncate = int (*)(int, off_t);
using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
using Write = ssize_t (*)(int, const void*, size_t);
Unlink real_unlink;
Ftruncate real_ftruncate;
Pwrite real_pwrite;
Pwrite real_pwrite64;
Write real_write;

int stopping_unlink(const char* path) {
  upgrade_moment(std::string_view(path).ends_with("-journal") ? Moment::journal_unlink : Moment::other_unlink);
  return real_unlink(path);
}
int stopping_ftruncate(int fd, off_t size) {
  upgrade_moment(Moment::truncation);
  return real_ftruncate(fd, size);
}
ssize_t stopping_pwrite(int fd, const void* data, size_t n, off_t at) {
  if (writes_data_file(fd)) upgrade_moment(Moment::data_file_write);
  return real_pwrite(fd, data, n, at);
}
ssize_t stopping_pwrite64(int fd, const void* data, size_t n, off_t at) {
  if (writes_data_file(fd)) upgrade_moment(Moment::data_file_write);
  return real_pwrite64(fd, data, n, at);
}
ssize_t stopping_write(int fd, const void* data, size_t n) {
  if (writes_data_file(fd)) upgrade_moment(Moment::data_file_write);
  return real_write(fd, data, n);
}

template <typename Call>
void stop_before(const char* name, Call& real, Call stopping) {
  real = real_call<Call>(name);
  if (real == nullptr) return;  // a call this build of SQLite does not make
  sqlite3_syscall_ptr p;
  std::memcpy(&p, &stopping, sizeof p);
  if (default_files()->xSetSystemCall(default_files(), name, p) != SQLITE_OK)
    throw std::runtime_error(std::string("cannot stand in for ") + name);
}

void stop_inside_commits() {
  stop_before("unlink", real_unlink, &stopping_unlink);
  stop_before("ftruncate", real_ftruncate, &stopping_ftruncate);
  stop_before("pwrite", real_pwrite, &stopping_pwrite);
  stop_before("pwrite64", real_pwrite64, &stopping_pwrite64);
  stop_before("write", real_write, &stopping_write);
}

// How a start ended: finished, or stopped before the moment it names.
using Start = std::optional<Moment>;

// One start of the program on `path` in a child process, stopped at moment
// `k` (1 is the first).
Start start_stopped_at(const std::string& path, long k) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    upgrade_moments_left = k;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&upgrade_trace_connection));
    stop_inside_commits();
    auto db = open_rw(path, testdata::kToday);
    ::_exit(db ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    throw std::runtime_error("the start did not end by itself");
  const int code = WEXITSTATUS(status);
  if (code >= kStoppedExit && code <= kStoppedExit + int(Moment::other_unlink)) return Moment(code - kStoppedExit);
  if (code != 0) throw std::runtime_error("the start failed");
  return std::nullopt;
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

// Starts the program on `original` (with two older backups beside it),
// stopped at every moment of its upgrade in turn, twice, then once more
// without a stop: every backup slot keeps its copy, and the file is upgraded
// as the reference start (never stopped) upgraded it, by `same`.
using Compare = std::function<void(const std::string& path, const std::string& reference)>;
long stop_at_every_moment(const std::string& original, const std::string& newest, const std::string& older,
                          const Compare& same, std::map<Moment, int>& stops) {
  testing::TempDir fixtures;
  const std::vector<std::string> expected_slots{original, newest, older};
  // What the upgrade makes of the file when nothing stops it.
  const std::string reference = fixtures.file("reference.db");
  put_bytes(reference, original);
  EXPECT_TRUE(open_rw(reference, testdata::kToday).has_value());

  long moment = 1;
  for (;; ++moment) {
    EXPECT_LT(moment, 5000) << "the upgrade never finished";
    if (moment >= 5000) break;
    SCOPED_TRACE(moment);
    testing::TempDir dir;
    const std::string path = dir.file("tillora.db");
    put_bytes(path, original);
    put_bytes(backup_slot_path(path, 0), newest);
    put_bytes(backup_slot_path(path, 1), older);

    const Start first = start_stopped_at(path, moment);
    if (first) {
      ++stops[*first];
      start_stopped_at(path, moment);
    }
    auto db = open_rw(path, testdata::kToday);
    EXPECT_TRUE(db.has_value()) << error_detail(db.error());
    if (!db) break;
    db = std::unexpected(invalid_error("closed"));

    for (int n = 0; n <= kOlderBackupsKept; ++n)
      EXPECT_TRUE(slot_bytes(path, n) == expected_slots[std::size_t(n)]) << "backup slot " << n << " lost its copy";
    EXPECT_FALSE(fs::exists(backup_slot_path(path, 0) + ".partial"));
    EXPECT_EQ(testdata::stored_version(path), SCHEMA_VERSION);
    same(path, reference);
    if (::testing::Test::HasFailure() || !first) break;
  }
  return moment;
}

TEST(UpgradeCrash, NoStopAtAnyMomentOfAnUpgradeLosesABackup) {
  testing::TempDir fixtures;
  // A version-1 file lacks three of the repaired columns and the
  // strategy_config table, so every repair runs.
  const std::string original = file_bytes(testdata::make_fixture(fixtures.path(), 1).string());
  const std::string newest = file_bytes(testdata::make_fixture(fixtures.path(), 3).string());
  const std::string older = file_bytes(testdata::make_fixture(fixtures.path(), 4).string());
  const std::string bills_sql = "SELECT count(*) FROM bills";
  std::map<Moment, int> stops;
  const long moment = stop_at_every_moment(
      original, newest, older,
      [&](const std::string& path, const std::string& reference) {
        EXPECT_EQ(count_in(path, bills_sql), count_in(reference, bills_sql));
      },
      stops);
  // Stops after the repairs, between the renames and inside the commit (its
  // pages in the file, its journal not yet deleted) were all among them.
  EXPECT_GT(moment, 20);
  EXPECT_TRUE(stops.contains(Moment::statement_or_rename));
  EXPECT_TRUE(stops.contains(Moment::data_file_write));
  EXPECT_TRUE(stops.contains(Moment::journal_unlink));
  std::printf("stops: %d after statements or before renames, %d before writes into the file, %d before truncations, "
              "%d before the journal's unlink, %d before other unlinks\n",
              stops[Moment::statement_or_rename], stops[Moment::data_file_write], stops[Moment::truncation],
              stops[Moment::journal_unlink], stops[Moment::other_unlink]);
}

// The file an earlier release made with its ticks' figures in the bills'
// schedule: stopped anywhere, the figures are on the ticks, each once, and
// the schedule holds no row of a tick, or the file is as it was.
TEST(UpgradeCrash, TicksFiguresMoveWholeWhereverTheUpgradeStops) {
  const std::string original = file_bytes(testdata::release_file(8));
  const std::string newest = file_bytes(testdata::release_file(7));
  const std::string older = file_bytes(testdata::release_file(6));
  const std::string ticks_sql =
      "SELECT group_concat(event_id || ' ' || month || ' ' || quote(paid_amount), '; ') FROM "
      "(SELECT * FROM event_completions ORDER BY id)";
  const std::string schedule_sql =
      "SELECT group_concat(id || ' ' || source || ' ' || value, '; ') FROM (SELECT * FROM amount_changes ORDER BY id)";
  auto text_in = [](const std::string& path, const std::string& sql) {
    auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
    if (!c) throw std::runtime_error(c.error().message);
    return testing::text(*c, sql);
  };
  std::map<Moment, int> stops;
  stop_at_every_moment(
      original, newest, older,
      [&](const std::string& path, const std::string& reference) {
        EXPECT_EQ(text_in(path, ticks_sql), text_in(reference, ticks_sql));
        EXPECT_EQ(text_in(path, schedule_sql), text_in(reference, schedule_sql));
        EXPECT_EQ(count_in(path, "SELECT count(*) FROM amount_changes WHERE source = 'tick'"), 0);
      },
      stops);
  EXPECT_TRUE(stops.contains(Moment::data_file_write));
}

}  // namespace
}  // namespace tillora
