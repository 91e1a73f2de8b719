// Several programs starting on the same older file at the same moment: each
// is a process of its own, released together, each opening the file for
// writing as a server or a window does at its start.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/backup.h"
#include "database/open_rw.h"
#include "database/upgrade_hold.h"
#include "rows/testdata/test_db.h"
#include "schema/schema.h"
#include "schema/testdata/files.h"
#include "schema/testdata/fixtures.h"

namespace tillora {
namespace {

namespace fs = std::filesystem;
using testdata::file_bytes;
using testdata::put_bytes;

constexpr int kPrograms = 8;
constexpr int kRounds = 6;

// Starts `kPrograms` processes that wait for one signal, then all open
// `path`; answers how many of them failed to open it (each says why on its
// standard error).
int open_all_at_once(const std::string& path) {
  int go[2];
  if (::pipe(go) != 0) throw std::runtime_error("pipe");
  std::vector<pid_t> children;
  for (int i = 0; i < kPrograms; ++i) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
      ::close(go[1]);
      char byte;
      (void)::read(go[0], &byte, 1);  // returns when the parent closes its end
      auto db = open_rw_classified(path, testdata::kToday);
      if (!db) std::fprintf(stderr, "program %d: %s\n", i, db.error().error.message.c_str());
      ::_exit(db ? 0 : 1);
    }
    children.push_back(child);
  }
  ::close(go[0]);
  ::close(go[1]);
  int failed = 0;
  for (pid_t child : children) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  return failed;
}

std::string slot_bytes(const std::string& path, int n) {
  const auto name = backup_slot_path(path, n);
  return fs::exists(name) ? file_bytes(name) : "none";
}

struct StartCase {
  const char* name;
  std::int64_t release;  // the release whose file is opened
  bool write_ahead;      // the file switched to write-ahead mode first
};

// With two backups already beside the file, every start succeeds, the file
// is upgraded once (its one backup in the newest slot, the two earlier ones
// each one slot older), and nothing of the backup or the hold stays behind.
TEST(UpgradeAtOnce, ProgramsStartingTogetherUpgradeOnceAndKeepEveryBackup) {
  const StartCase cases[] = {
      {"version 8", 8, false},
      {"version 6 in write-ahead mode", 6, true},
  };
  const std::string backup_a = file_bytes(testdata::release_file(7));
  const std::string backup_b = "an older backup kept as it is";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < kRounds && !::testing::Test::HasFailure(); ++round) {
      SCOPED_TRACE(round);
      testing::TempDir dir;
      const std::string path = dir.file("tillora.db");
      put_bytes(path, file_bytes(testdata::release_file(c.release)));
      if (c.write_ahead) {
        auto db = testing::make_db(path, "PRAGMA journal_mode = WAL");
      }
      const std::string original = file_bytes(path);
      put_bytes(backup_slot_path(path, 0), backup_a);
      put_bytes(backup_slot_path(path, 1), backup_b);

      EXPECT_EQ(open_all_at_once(path), 0);

      EXPECT_EQ(testdata::stored_version(path), SCHEMA_VERSION);
      EXPECT_TRUE(slot_bytes(path, 0) == original) << "the newest slot does not hold the file as it was";
      EXPECT_TRUE(slot_bytes(path, 1) == backup_a) << "backup A was not kept one slot older";
      EXPECT_TRUE(slot_bytes(path, 2) == backup_b) << "backup B was not kept one slot older";
      const std::string partial = backup_slot_path(path, 0) + ".partial";
      for (const std::string& stray : {partial, partial + "-wal", partial + "-shm", upgrade_lock_path(path)})
        EXPECT_FALSE(fs::exists(stray)) << stray << " was left behind";
    }
  }
}

// A program that finds the lock file of a holder that was killed takes the
// hold (the kernel let the lock go with the process) and upgrades the file.
TEST(UpgradeAtOnce, ALockFileLeftByAKilledHolderHoldsNothing) {
  testing::TempDir dir;
  const std::string path = dir.file("tillora.db");
  put_bytes(path, file_bytes(testdata::release_file(8)));
  put_bytes(upgrade_lock_path(path), "");
  EXPECT_EQ(open_all_at_once(path), 0);
  EXPECT_EQ(testdata::stored_version(path), SCHEMA_VERSION);
  EXPECT_FALSE(fs::exists(upgrade_lock_path(path)));
}

}  // namespace
}  // namespace tillora
