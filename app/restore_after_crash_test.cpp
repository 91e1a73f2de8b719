// Going back to a backup after a crash, as the damaged-file words say: a
// writer killed mid-transaction leaves its journal beside the data file, with
// some of its pages already written into the file. The person then puts the
// backup in the data file's place. The journal belongs to the file it
// replaced; played back into the copy, it would damage it.
#include "app/bootstrap.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>

#include "database/backup.h"
#include "rows/testdata/test_db.h"
#include "schema/schema.h"
#include "schema/testdata/files.h"
#include "schema/testdata/fixtures.h"

namespace tillora {
namespace {

namespace fs = std::filesystem;
using testdata::file_bytes;
using testdata::put_bytes;

StartupOutcome start_at(const std::string& path) {
  std::ostringstream err;
  return bootstrap_database(CommandContext{path, testdata::kToday}, err);
}

// Read through a connection that may write, which a file needs whose
// journal is to be played back first.
std::string text_in(const std::string& path, const std::string& sql) {
  auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
  if (!c) throw std::runtime_error(c.error().message);
  return testing::text(*c, sql);
}

const std::string kAccountsSql = "SELECT count(*) || ' ' || group_concat(name, ',') FROM accounts";

// A writer that adds many rows in one transaction with a cache of a few
// pages, so pages spill into the file before the commit, and is killed
// before it commits.
void crash_mid_write(const std::string& path) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    auto db = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
    if (!db || !db->exec("PRAGMA cache_size = 8; BEGIN;")) ::_exit(2);
    for (int i = 0; i < 400; ++i)
      if (!db->exec("INSERT INTO accounts (name, type, current_balance, notes) "
                    "VALUES ('crashed ' || hex(randomblob(8)), 'checking', 1, hex(randomblob(400)))"))
        ::_exit(3);
    ::_exit(0);  // as killed: no commit, no rollback, nothing closed
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the writer did not get to its crash");
}

class RestoreAfterCrash : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::string path = dir.file("tillora.db");
  std::string journal = path + "-journal";
  std::string backup;

  void SetUp() override {
    // An upgrade keeps the older file's backup; the file lives on after it.
    testdata::make_fixture(dir.path(), 4, testdata::Rows::sample, "tillora.db");
    ASSERT_EQ(start_at(path).problem, StartupProblem::none);
    backup = backup_slot_path(path, 0);
    ASSERT_TRUE(fs::exists(backup));
  }

  // Kills a writer mid-transaction and checks that the crash left what makes
  // a restore dangerous: a journal, and pages of the unfinished write in the
  // file.
  void crash() {
    const std::string before = file_bytes(path);
    crash_mid_write(path);
    ASSERT_GT(fs::file_size(journal), 0u) << "no journal was left";
    ASSERT_FALSE(file_bytes(path) == before) << "no page of the unfinished write reached the file";
  }

  // What the window says to do with a damaged data file at this path, with
  // these backups beside it.
  std::string damaged_file_words() {
    const std::string sound = file_bytes(path);
    put_bytes(path, "household budget, 2024\n");
    const StartupOutcome outcome = start_at(path);
    put_bytes(path, sound);
    EXPECT_EQ(outcome.problem, StartupProblem::damaged_file);
    return outcome.message;
  }
};

TEST_F(RestoreAfterCrash, TheDamagedFileWordsLeadToAHealthyStartWithTheBackupsRows) {
  const std::string words = damaged_file_words();
  const std::string backup_accounts = text_in(backup, kAccountsSql);
  crash();

  // The words, done as they say.
  const std::string move_away = "move the damaged file elsewhere together with " + journal + " if it is there";
  const std::string copy_back = "copy " + backup + " in its place under the name tillora.db";
  ASSERT_NE(words.find(move_away), std::string::npos) << words;
  ASSERT_NE(words.find(copy_back), std::string::npos) << words;
  ASSERT_LT(words.find(move_away), words.find(copy_back)) << words;
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directory(elsewhere);
  fs::rename(path, elsewhere / "tillora.db");
  fs::rename(journal, elsewhere / "tillora.db-journal");
  fs::copy_file(backup, path);

  const StartupOutcome outcome = start_at(path);
  ASSERT_EQ(outcome.problem, StartupProblem::none) << outcome.message;
  EXPECT_EQ(text_in(path, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(text_in(path, "PRAGMA user_version"), std::to_string(SCHEMA_VERSION));
  EXPECT_EQ(text_in(path, kAccountsSql), backup_accounts);

  // The file moved aside, with its journal beside it again, is the file as it
  // stood before the crash.
  const std::string kept = (elsewhere / "tillora.db").string();
  EXPECT_EQ(text_in(kept, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(text_in(kept, "SELECT count(*) FROM accounts WHERE name LIKE 'crashed %'"), "0");
}

// Why the words name the journal: copied over the file with the journal left
// beside it, the backup is not what the next start reads.
TEST_F(RestoreAfterCrash, ALeftJournalIsPlayedIntoTheCopy) {
  const std::string backup_accounts = text_in(backup, kAccountsSql);
  crash();
  fs::remove(path);
  fs::copy_file(backup, path);
  const StartupOutcome outcome = start_at(path);
  const bool healthy = outcome.problem == StartupProblem::none &&
                       text_in(path, "PRAGMA integrity_check") == "ok" &&
                       text_in(path, kAccountsSql) == backup_accounts;
  EXPECT_FALSE(healthy) << "the journal left beside the copy did no harm: the crash above shows nothing";
}

// The start-afresh words followed halfway: the data file moved away, its
// journal left (or the file emptied, the journal beside it). A new file made
// there would take the journal's pages, and an empty one would have SQLite
// delete the journal: the start makes nothing, names the journal to move,
// and leaves it as it is; once it is moved, the start makes a sound file.
TEST_F(RestoreAfterCrash, AJournalBesideAMissingOrEmptyDataFileStopsTheStart) {
  crash();
  const std::string journal_bytes = file_bytes(journal);
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directory(elsewhere);
  fs::rename(path, elsewhere / "tillora.db");
  for (const std::string state : {"is missing", "is empty"}) {
    SCOPED_TRACE(state);
    if (state == "is empty") put_bytes(path, "");
    const StartupOutcome outcome = start_at(path);
    EXPECT_EQ(outcome.problem, StartupProblem::stray_journal) << outcome.message;
    EXPECT_TRUE(outcome.lasting());
    // Answered as a file that cannot be found, not as a damaged one: the
    // words to follow are to move the journal (or put its file back), and
    // copying a backup over the file, a damaged file's remedy, is the harm.
    EXPECT_EQ(startup_error_code(outcome.problem), ErrorCode::data_file_missing);
    EXPECT_NE(outcome.message.find("The data file " + path + " " + state + ", but its journal " + journal),
              std::string::npos)
        << outcome.message;
    EXPECT_NE(outcome.message.find("to start afresh, move " + journal + " elsewhere"), std::string::npos)
        << outcome.message;
    ASSERT_TRUE(fs::exists(journal)) << "the journal was deleted";
    EXPECT_TRUE(file_bytes(journal) == journal_bytes) << "the journal was changed";
    if (state == "is missing") {
      EXPECT_FALSE(fs::exists(path)) << "a file was made over the journal";
    } else {
      EXPECT_EQ(fs::file_size(path), 0u);
    }
    EXPECT_FALSE(fs::exists(creating_path(path)));
  }

  // The journal moved to its file: a start afresh, and sound.
  fs::rename(journal, elsewhere / "tillora.db-journal");
  const StartupOutcome outcome = start_at(path);
  ASSERT_EQ(outcome.problem, StartupProblem::none) << outcome.message;
  EXPECT_EQ(text_in(path, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(text_in(path, "SELECT count(*) FROM accounts WHERE name LIKE 'crashed %'"), "0");
  // And the file moved aside mends with it, as the words say.
  const std::string kept = (elsewhere / "tillora.db").string();
  EXPECT_EQ(text_in(kept, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace tillora
