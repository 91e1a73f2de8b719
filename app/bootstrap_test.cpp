/*
 * Tests of bootstrap_database, each built on a fresh temporary folder owned by the Bootstrap
 * fixture: a test lays out a file situation (nothing there, an older or newer fixture, a damaged,
 * empty or foreign file, a link or folder, locked permissions), runs the bootstrap through one of
 * the helpers, then inspects the database, file modes and the side paths creating_path,
 * pre_migration_backup_path and older_backup_path. run_bootstrap gives only what was logged,
 * outcome_at only the outcome, and expect_told checks a lasting problem end to end, including that
 * the bytes at the path are unchanged.
 */
#include "app/bootstrap.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "app/dispatch.h"
#include "schema/testdata/files.h"
#include "schema/testdata/fixtures.h"
#include "database/open_rw.h"

namespace tillora {
namespace {

namespace fs = std::filesystem;
using testdata::file_bytes;
using testdata::mode_of;
using testdata::put_bytes;

// Reads one value as text through a read-only connection; a file that cannot be opened throws with
// SQLite's message, so the test fails with that message.
std::string first_text(const std::string& path, const std::string& sql) {
  auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
  if (!c) throw std::runtime_error(c.error().message);
  return testing::text(*c, sql);
}

// Takes the path as std::expected so a case can pass an unresolved-path error in place of a path;
// the outcome is dropped and only the log is returned.
std::string run_bootstrap(const std::expected<std::string, std::string>& path) {
  std::ostringstream err;
  bootstrap_database(CommandContext{path, testdata::kToday}, err);
  return err.str();
}

StartupOutcome outcome_at(const std::string& path) {
  std::ostringstream err;
  return bootstrap_database(CommandContext{path, testdata::kToday}, err);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs the start-up on `path` and checks that it tells of a lasting problem:
// its kind, the code the page receives, the words a person reads, and the
// file (or whatever is there) left exactly as it was. Gives what it logged.
std::string expect_told(const std::expected<std::string, std::string>& path, StartupProblem problem,
                        std::string_view code, const std::vector<std::string>& words) {
  // Snapshot of what is at the path: the whole file when it is a regular file, otherwise a fixed
  // marker, so for links, folders and unresolved paths the comparison only proves nothing became a
  // regular file there.
  auto bytes_at = [&] {
    std::error_code ec;
    return path && fs::is_regular_file(*path, ec) ? file_bytes(*path) : "not a file";
  };
  const std::string before = bytes_at();
  std::ostringstream err;
  const StartupOutcome outcome = bootstrap_database(CommandContext{path, testdata::kToday}, err);
  EXPECT_EQ(outcome.problem, problem) << outcome.message;
  EXPECT_TRUE(outcome.lasting());
  // The outcome's problem must map to the code string the page receives, for example
  // StartupProblem::newer_file to "data_file_newer".
  EXPECT_EQ(answered_code(startup_error_code(outcome.problem)), code);
  for (const auto& w : words) EXPECT_TRUE(contains(outcome.message, w)) << w << "\n" << outcome.message;
  EXPECT_TRUE(bytes_at() == before) << "the file was changed";
  return err.str();
}

class Bootstrap : public ::testing::Test {
 protected:
  testdata::TempDir dir;
  // Builds an absolute path under the test's own temporary folder, so cases cannot see one
  // another's files.
  std::string at(const std::string& rel) const { return (dir.path() / rel).string(); }
};

// A first start on a path three folders deep: every missing folder is made, the temporary file is
// gone, and the seed holds one baseline scenario, one settings row whose projection ends 40 years
// after the current year, one chart with one series, and no amount changes.
TEST_F(Bootstrap, FirstStartCreatesFoldersAndASeededFile) {
  const auto path = at("a/b/data/tillora.db");
  EXPECT_EQ(run_bootstrap(path), "");
  ASSERT_TRUE(fs::is_regular_file(path));
  EXPECT_FALSE(fs::exists(creating_path(path)));
  EXPECT_EQ(first_text(path, "PRAGMA user_version"), std::to_string(SCHEMA_VERSION));
  EXPECT_EQ(first_text(path, "SELECT group_concat(id || ':' || name || ':' || is_baseline) FROM scenarios"),
            "1:Current:1");
  EXPECT_EQ(first_text(path, "SELECT count(*) || ':' || (min(projection_end_year) = "
                             "CAST(strftime('%Y', 'now') AS INTEGER) + 40) FROM user_settings"),
            "1:1");
  EXPECT_EQ(first_text(path, "SELECT group_concat(c.label || ':' || s.series_type || ':' || s.label_override) "
                             "FROM chart_configurations c JOIN chart_series s ON s.chart_id = c.id"),
            "Net worth overview:net_worth:Net worth");
  EXPECT_EQ(first_text(path, "SELECT count(*) FROM amount_changes"), "0");
  // The file is at the current shape: a read-write opening finds nothing to do.
  ASSERT_TRUE(open_rw(path, testdata::kToday).has_value());
  EXPECT_FALSE(fs::exists(pre_migration_backup_path(path)));
}

// Garbage left at the temporary path by an earlier crash must not stop creation; it is replaced
// and removed once the file is moved into place.
TEST_F(Bootstrap, LeftoverTemporaryFileIsReplaced) {
  const auto path = at("tillora.db");
  { std::ofstream(creating_path(path)) << "half-written garbage from a crash"; }
  EXPECT_EQ(run_bootstrap(path), "");
  EXPECT_EQ(first_text(path, "PRAGMA user_version"), std::to_string(SCHEMA_VERSION));
  EXPECT_FALSE(fs::exists(creating_path(path)));
}

TEST_F(Bootstrap, ExistingOlderFileIsBackedUpAndMigrated) {
  // A version-4 fixture: after start-up the file is at SCHEMA_VERSION while the backup still
  // reports 4, proving the copy was taken before migrating.
  const auto path = testdata::make_fixture(dir.path(), 4).string();
  EXPECT_EQ(run_bootstrap(path), "");
  EXPECT_EQ(first_text(path, "PRAGMA user_version"), std::to_string(SCHEMA_VERSION));
  EXPECT_EQ(first_text(pre_migration_backup_path(path), "PRAGMA user_version"), "4");
}

// The payment bill that the migration gives a version-0 file's card starts in
// the month of the opener's today, at start-up and on a command's opening
// alike; a day long past, so an opening that read the clock would show.
TEST_F(Bootstrap, AnOlderFileMigratesOnTheTodayOfItsContext) {
  // Both openers run on the same kind of file; each returns its complaint, so an empty string
  // means the opening succeeded.
  struct Case {
    const char* name;
    std::function<std::string(const CommandContext&)> open;  // the opener's complaint, or ""
  } cases[] = {
      {"start-up",
       [](const CommandContext& ctx) {
         std::ostringstream err;
         bootstrap_database(ctx, err);
         return err.str();
       }},
      {"command",
       [](const CommandContext& ctx) {
         Answer a = dispatch(ctx, "create_account", {{"body", {{"name", "Checking"}}}});
         return a.ok() ? std::string() : a.message();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path =
        testdata::make_fixture(dir.path(), 0, testdata::Rows::seed_only, std::string(c.name) + ".db").string();
    {
      auto db = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
      ASSERT_TRUE(db);
      // A credit-card account added to the version-0 fixture gives the migration a card to create
      // a payment bill for.
      ASSERT_TRUE(db->exec("INSERT INTO accounts (id, name, type, current_balance) VALUES (3, 'Visa', 'credit_card', 0)"));
    }
    // The expected start_month is day 1 of this date's month; a bill starting in the month the
    // clock reads would fail the check.
    const Date today{std::chrono::year{2019}, std::chrono::month{3}, std::chrono::day{9}};
    EXPECT_EQ(c.open(CommandContext{path, today}), "");
    EXPECT_EQ(first_text(path, "PRAGMA user_version"), std::to_string(SCHEMA_VERSION));
    EXPECT_EQ(first_text(path, "SELECT group_concat(label || ':' || start_month) FROM bills WHERE parent_account_id = 3"),
              "Visa payment:2019-03-01");
  }
}

// Whatever the process's file-creation mask, the data is private.
TEST_F(Bootstrap, TheFoldersItMakesAndTheFileArePrivate) {
  // With the mask cleared, any mode narrower than 0777/0666 must come from the bootstrap itself;
  // the old mask is restored before the checks so a failed check cannot leave it at 0.
  const mode_t saved = ::umask(0);
  const auto path = at("a/b/data/tillora.db");
  const auto outcome = outcome_at(path);
  ::umask(saved);
  EXPECT_EQ(outcome.problem, StartupProblem::none);
  for (const char* folder : {"a", "a/b", "a/b/data"}) EXPECT_EQ(mode_of(at(folder)), 0700u) << folder;
  EXPECT_EQ(mode_of(path), 0600u);
  // Only the group and other bits are compared: 0755 & 0077 is 055, so the folder that already
  // existed keeps its permissions.
  EXPECT_EQ(mode_of(dir.path().string()) & 0077, 0755u & 0077) << "a folder that was there is left as it was";
}

// A file with nothing in it cannot lose anything: it is set up as a new one,
// and a good backup beside it stays as it was.
TEST_F(Bootstrap, AnEmptyFileIsSetUpAsNew) {
  std::string blank;
  {
    const auto name = at("blank-source.db");
    { auto db = sqlite::Connection::open(name, sqlite::OpenMode::create); ASSERT_TRUE(db && db->exec("CREATE TABLE t (x); DROP TABLE t"));}
    blank = file_bytes(name);
  }
  // A version-4 file's bytes serve as a backup placed beside each blank file, to show setting up
  // the blank file never touches it.
  const std::string backup_bytes = file_bytes(testdata::make_fixture(dir.path(), 4).string());
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"0 bytes", ""}, {"no tables", blank}}) {
    SCOPED_TRACE(name);
    testdata::TempDir local;
    const auto path = (local.path() / "tillora.db").string();
    put_bytes(path, bytes);
    put_bytes(pre_migration_backup_path(path), backup_bytes);
    EXPECT_EQ(outcome_at(path).problem, StartupProblem::none);
    EXPECT_EQ(first_text(path, "PRAGMA user_version"), std::to_string(SCHEMA_VERSION));
    EXPECT_EQ(first_text(path, "SELECT count(*) FROM user_settings"), "1");
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_TRUE(file_bytes(pre_migration_backup_path(path)) == backup_bytes);
    EXPECT_FALSE(fs::exists(creating_path(path)));
  }
}

// A lasting problem says what happened, where, and what the person can do;
// the file is left as it was.
TEST_F(Bootstrap, LastingProblemsAreToldInPlainWords) {
  // One version past SCHEMA_VERSION, which this build must refuse to migrate.
  const auto newer = testdata::make_fixture(dir.path(), SCHEMA_VERSION + 1).string();
  const auto damaged = at("damaged/tillora.db");
  const auto damaged_with_backup = at("damaged-with-backup/tillora.db");
  for (const auto& p : {damaged, damaged_with_backup}) {
    fs::create_directories(fs::path(p).parent_path());
    std::string bytes = file_bytes(newer);
    // The first 16 bytes are SQLite's header string, so overwriting them leaves a file SQLite does
    // not recognise as a database.
    bytes.replace(0, 16, "not a database!!");
    put_bytes(p, bytes);
  }
  // Only this case has a sound backup beside it, so only its message may tell the person to copy
  // the backup into place.
  put_bytes(pre_migration_backup_path(damaged_with_backup), file_bytes(newer));
  const auto old = testdata::make_fixture(dir.path(), 4, testdata::Rows::sample, "old.db").string();
  // A non-empty folder at the backup's staging place stops the copy from being written, giving
  // backup_not_writable for an older file.
  fs::create_directories(fs::path(old + ".pre-migration.bak.partial") / "in-the-way");

  struct Case {
    std::expected<std::string, std::string> path;
    StartupProblem problem;
    std::string code;
    std::vector<std::string> words;
  } cases[] = {
      {newer, StartupProblem::newer_file, "data_file_newer", {newer, "newer version of Tillora", "Nothing in it was changed"}},
      {damaged, StartupProblem::damaged_file, "data_file_damaged",
       {damaged, "is damaged", "file is not a database", "left it as it is", "If you have a copy of it"}},
      {damaged_with_backup, StartupProblem::damaged_file, "data_file_damaged",
       {"copy " + pre_migration_backup_path(damaged_with_backup) + " in its place under the name tillora.db"}},
      {old, StartupProblem::backup_not_writable, "backup_not_writable",
       {old, "could not be written to " + pre_migration_backup_path(old), "Try again"}},
      {at("plain-file/data/tillora.db"), StartupProblem::not_writable, "data_not_writable",
       {"its data folder " + at("plain-file/data"), "Not a directory", "Try again"}},
      {std::unexpected(std::string("app_data_dir: could not find the home folder: HOME is not set")),
       StartupProblem::unresolved_path, "data_path_unknown", {"HOME is not set", "start Tillora again"}},
  };
  { std::ofstream(at("plain-file")) << "x"; }
  for (const auto& c : cases) {
    // The trace names the path, or the error text when the path was unresolved.
    SCOPED_TRACE(c.path ? *c.path : c.path.error());
    expect_told(c.path, c.problem, c.code, c.words);
  }
  // Reporting the damage must leave the backup byte for byte as it was.
  EXPECT_TRUE(file_bytes(pre_migration_backup_path(damaged_with_backup)) == file_bytes(newer));
}

// What is at the data file's place and is not a data file of Tillora's, or
// not a sound one, is told in plain words at start-up and left exactly as it
// was: nothing created through a link, no backup taken, nothing migrated.
TEST_F(Bootstrap, UnluckyFilesAreToldAndLeftAsTheyAre) {
  // Makes a real SQLite database from the given SQL in a folder of its own, throwing if that
  // fails.
  auto database = [&](const std::string& name, const std::string& sql) {
    const auto path = at(name + "/tillora.db");
    fs::create_directories(at(name));
    auto db = sqlite::Connection::open(path, sqlite::OpenMode::create);
    if (!db || !db->exec(sql)) throw std::runtime_error("could not make " + path);
    return path;
  };
  const auto dangling = at("dangling/tillora.db");
  fs::create_directories(at("dangling"));
  fs::create_symlink(at("unplugged-drive/tillora.db"), dangling);
  const auto loop = at("loop/tillora.db");
  fs::create_directories(at("loop"));
  // A link to itself cannot be resolved; it must be told as a link to nothing, like a dangling
  // one.
  fs::create_symlink(loop, loop);
  const auto folder = at("folder/tillora.db");
  fs::create_directories(folder + "/photos");
  const auto recipes = database("recipes", "CREATE TABLE recipes (name TEXT); INSERT INTO recipes VALUES ('bread');");
  // A schema holding only a view is not empty, so the file counts as foreign rather than blank.
  const auto view = database("view", "CREATE VIEW answer AS SELECT 42;");
  const auto damaged = testdata::make_fixture(at(""), SCHEMA_VERSION, testdata::Rows::sample, "damaged.db").string();
  // The backup is taken while the file is still sound, so the damaged case has a copy to name.
  put_bytes(pre_migration_backup_path(damaged), file_bytes(damaged));
  {
    // One page of the bills table overwritten: the file's header, and every
    // command that does not touch the page, read as before.
    auto db = sqlite::Connection::open(damaged, sqlite::OpenMode::read_only);
    // The rootpage number counts from 1, so with 4096-byte pages that page begins at (page − 1) ×
    // 4096; page 5 begins at byte 16384.
    const auto page = std::stoll(testing::text(*db, "SELECT rootpage FROM sqlite_master WHERE name = 'bills'"));
    std::string bytes = file_bytes(damaged);
    // Only the bills root page is filled; the header stays readable, so the damage is found by the
    // check rather than at opening.
    bytes.replace(std::size_t(page - 1) * 4096, 4096, 4096, '\x5a');
    put_bytes(damaged, bytes);
  }

  struct Case {
    std::string path;
    StartupProblem problem;
    std::string code;
    std::vector<std::string> words;
    std::string logged;
  } cases[] = {
      {dangling, StartupProblem::dangling_link, "data_file_missing",
       {dangling + " is a link to " + at("unplugged-drive/tillora.db") + ", where there is no file", "Try again"},
       "the data file " + dangling + " is a symbolic link to " + at("unplugged-drive/tillora.db") +
           ", where there is no file\n"},
      {loop, StartupProblem::dangling_link, "data_file_missing", {loop + " is a link to " + loop}, "symbolic link"},
      {folder, StartupProblem::foreign_file, "data_file_foreign",
       {"In place of the data file " + folder + " there is a folder", "left it as it is", "Try again"},
       "the data file " + folder + " is a folder\n"},
      {recipes, StartupProblem::foreign_file, "data_file_foreign",
       {recipes + " is a database, but not a Tillora data file", "no change and no copy", "TILLORA_DB"},
       "the data file " + recipes + " is not a Tillora data file: "},
      {view, StartupProblem::foreign_file, "data_file_foreign", {view + " is a database, but not a Tillora data file"},
       "is not a Tillora data file"},
      {damaged, StartupProblem::damaged_file, "data_file_damaged",
       {damaged + " is damaged", "left it as it is",
        "copy " + pre_migration_backup_path(damaged) + " in its place under the name damaged.db"},
       "the data file " + damaged + " is damaged: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string logged = expect_told(c.path, c.problem, c.code, c.words);
    EXPECT_TRUE(contains(logged, c.logged)) << logged;
    // Each problem is exactly one line on the error stream, whatever its kind.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    EXPECT_FALSE(fs::exists(creating_path(c.path)));
    // Neither a backup nor a numbered older backup may be made; the damaged case is excused from
    // the first check only because its backup was placed there by the test.
    EXPECT_FALSE(fs::exists(pre_migration_backup_path(c.path) + ".1"));
    if (c.path != damaged) {
      EXPECT_FALSE(fs::exists(pre_migration_backup_path(c.path)));
    }
  }
  // Damaged cells make SQLite's check write a line for each: what to do
  // comes first, and the finding after it, cut short.
  const auto cells = testdata::make_fixture(at(""), SCHEMA_VERSION, testdata::Rows::sample, "cells.db").string();
  put_bytes(pre_migration_backup_path(cells), file_bytes(cells));
  {
    auto db = sqlite::Connection::open(cells, sqlite::OpenMode::read_only);
    const auto page = std::stoll(testing::text(*db, "SELECT rootpage FROM sqlite_master WHERE name = 'bills'"));
    std::string bytes = file_bytes(cells);
    // Each cell pointer sent to the page's end.
    const std::size_t at = std::size_t(page - 1) * 4096;
    // Bytes 3 and 4 of a b-tree page header hold its cell count as a big-endian 16-bit number;
    // more than four cells are needed for a finding long enough to be cut.
    const int count = (static_cast<unsigned char>(bytes[at + 3]) << 8) | static_cast<unsigned char>(bytes[at + 4]);
    ASSERT_GT(count, 4);
    for (int i = 0; i < count; ++i) {
      // Each pointer follows the 8-byte header of a leaf page; 0x0f then 0xa0 + i gives offset
      // 4000 + i, so cell 2 points at 4002, all near the page's end.
      bytes[at + 8 + 2 * std::size_t(i)] = char(0x0f);
      bytes[at + 9 + 2 * std::size_t(i)] = char(0xa0 + i);
    }
    put_bytes(cells, bytes);
  }
  const StartupOutcome told = outcome_at(cells);
  EXPECT_EQ(told.problem, StartupProblem::damaged_file);
  // The advice must come before the check's finding, so it stays readable when the finding is
  // long.
  const std::size_t todo = told.message.find("To go back to your last backup");
  const std::size_t found = told.message.find("(What was found: quick check: ");
  ASSERT_NE(todo, std::string::npos) << told.message;
  ASSERT_NE(found, std::string::npos) << told.message;
  EXPECT_LT(todo, found) << told.message;
  // Measured in bytes from the finding's start: at most 200, including the three-byte ellipsis
  // that marks the cut.
  EXPECT_LE(told.message.size() - found, 200u) << told.message;
  EXPECT_TRUE(told.message.ends_with(" …)")) << "the finding was not long enough to show the cut: " << told.message;
  // The bootstrap must not create the link's target folder, and the link and the folder's contents
  // stay as they were.
  EXPECT_FALSE(fs::exists(at("unplugged-drive"))) << "a file was made through the link";
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dangling)));
  EXPECT_TRUE(fs::exists(folder + "/photos"));
}

// A migration that failed once (the disk was full) is tried again at the next
// start: the identical backup kept from the first try is enough, so no room
// for a second copy is needed (a folder in the copy's place stands for that).
TEST_F(Bootstrap, AnOlderFileWhoseBackupIsAlreadyKeptMigratesWithoutASecondCopy) {
  const auto path = testdata::make_fixture(dir.path(), 4).string();
  const auto backup = pre_migration_backup_path(path);
  put_bytes(backup, file_bytes(path));
  // A non-empty folder at the backup's staging place means any new copy would fail, so success
  // shows the existing identical backup was used.
  fs::create_directories(backup + ".partial/no-room");
  EXPECT_EQ(run_bootstrap(path), "");
  EXPECT_EQ(testdata::stored_version(path), SCHEMA_VERSION);
  EXPECT_EQ(testdata::stored_version(backup), 4);
  // No numbered older backup either: the kept copy was not moved aside for a new one.
  EXPECT_FALSE(fs::exists(older_backup_path(path, 1)));
}

// Runs the bootstrap as an ordinary account and gives its outcome's problem and words.
struct Told {
  // Held as an int because the outcome crosses back as text.
  int problem;
  std::string message;
  std::string logged;
};
// The outcome is flattened to "problem|message|log" inside the unprivileged run and split at the
// first two bars; everything after the second bar is the log.
Told outcome_as_unprivileged(const std::string& path) {
  const std::string text = testdata::as_unprivileged([&] {
    std::ostringstream err;
    const StartupOutcome outcome = bootstrap_database(CommandContext{path, testdata::kToday}, err);
    return std::to_string(int(outcome.problem)) + "|" + outcome.message + "|" + err.str();
  });
  const auto first = text.find('|'), second = text.find('|', first + 1);
  // Without two bars the run gave back something other than the flattened outcome, which would
  // make the split meaningless.
  if (second == std::string::npos) throw std::runtime_error("the unprivileged bootstrap did not report");
  return {std::stoi(text.substr(0, first)), text.substr(first + 1, second - first - 1), text.substr(second + 1)};
}

TEST_F(Bootstrap, AFolderOrFileThatCannotBeWrittenIsToldAtOnce) {
  // The test folder is opened to 0755 so the ordinary account can reach the folders below it.
  fs::permissions(dir.path(), fs::perms(0755));
  fs::create_directories(at("locked"));
  testdata::make_fixture(at("locked"), SCHEMA_VERSION, testdata::Rows::seed_only, "tillora.db");
  fs::permissions(at("locked/tillora.db"), fs::perms(0666));
  // A read-only folder with a writable file inside: creation under it fails, and even the current
  // file is told as unwritable through its folder.
  fs::permissions(at("locked"), fs::perms(0555));
  // An older file that cannot be written, in a folder that can: it would get
  // a backup for a migration that must fail.
  fs::create_directories(at("open"));
  // Here the folder is writable but the older file is read-only; the problem must be found before
  // a backup is made for a migration that could not finish.
  fs::permissions(at("open"), fs::perms(0777));
  testdata::make_fixture(at("open"), 4, testdata::Rows::sample, "tillora.db");
  fs::permissions(at("open/tillora.db"), fs::perms(0444));
  struct Case {
    std::string path;
    std::string where;
    std::string logged;
  } cases[] = {
      {at("locked/new/data/tillora.db"), "its data folder " + at("locked/new"),
       "first-run database creation failed: invalid: could not create the folder " + at("locked/new/data")},
      {at("locked/other.db"), "its data folder " + at("locked"), "first-run database creation failed: "},
      {at("locked/tillora.db"), "its data folder " + at("locked"),
       "the data folder " + at("locked") + " cannot be written (Permission denied)\n"},
      {at("open/tillora.db"), "the data file " + at("open/tillora.db"),
       "the data file " + at("open/tillora.db") + " cannot be written (Permission denied)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Told told = outcome_as_unprivileged(c.path);
    EXPECT_EQ(told.problem, int(StartupProblem::not_writable)) << told.message;
    EXPECT_TRUE(contains(told.message, "Tillora cannot write to " + c.where + " (Permission denied)")) << told.message;
    // rfind at position 0 returning 0 means the log starts with the expected text.
    EXPECT_EQ(told.logged.rfind(c.logged, 0), 0u) << told.logged;
  }
  // Write access is given back so the folder can be looked into and later removed.
  fs::permissions(at("locked"), fs::perms(0755));
  EXPECT_FALSE(fs::exists(at("locked/new")));
  EXPECT_FALSE(fs::exists(pre_migration_backup_path(at("open/tillora.db"))));
  // The read-only older file keeps version 4: nothing was migrated.
  EXPECT_EQ(testdata::stored_version(at("open/tillora.db")), 4);
}

// Each kind of problem still ends with a single line on the error stream and a normal return, so
// start-up carries on.
TEST_F(Bootstrap, ProblemsArePrintedAndStartUpGoesOn) {
  const auto newer = testdata::make_fixture(dir.path(), SCHEMA_VERSION + 1).string();
  fs::create_directory(at("a-folder.db"));
  { std::ofstream(at("plain-file")) << "x"; }
  // A folder in the temporary file's place that cannot be removed.
  fs::create_directories(at("blocked.db.creating/inside"));

  struct Case {
    std::expected<std::string, std::string> path;
    std::string line_start;
  } cases[] = {
      {std::unexpected(std::string("app_data_dir: could not find the home folder")),
       "could not resolve the database path: app_data_dir: could not find the home folder\n"},
      {newer,
       "startup migration failed (will retry on first write): invalid: " + testdata::too_new_text() + "\n"},
      {at("a-folder.db"), "the data file " + at("a-folder.db") + " is a folder\n"},
      {at("plain-file/data/tillora.db"),
       "first-run database creation failed: invalid: could not create the folder " + at("plain-file/data") + " ("},
      {at("blocked.db"), "first-run database creation failed: sqlite: "},
  };
  for (const auto& c : cases) {
    const std::string out = run_bootstrap(c.path);
    EXPECT_EQ(out.rfind(c.line_start, 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.back(), '\n');
  }
  // The newer file keeps its version and gets no backup: a refused migration writes nothing.
  EXPECT_EQ(first_text(newer, "PRAGMA user_version"), std::to_string(SCHEMA_VERSION + 1));
  EXPECT_FALSE(fs::exists(pre_migration_backup_path(newer)));
  // Failed creation leaves no half-made folders or file behind.
  EXPECT_FALSE(fs::exists(at("plain-file/data")));
  EXPECT_FALSE(fs::exists(at("blocked.db")));
}

TEST_F(Bootstrap, ResolvesThePathFromTheEnvironment) {
  const auto path = at("env/tillora.db");
  // The old value is copied out because setenv may invalidate the pointer getenv returned; it is
  // restored whether or not the check below passes.
  const char* saved = std::getenv("TILLORA_DB");
  const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("TILLORA_DB", path.c_str(), 1);
  bootstrap_database();
  if (restore) setenv("TILLORA_DB", restore->c_str(), 1); else unsetenv("TILLORA_DB");
  EXPECT_EQ(first_text(path, "PRAGMA user_version"), std::to_string(SCHEMA_VERSION));
}

}  // namespace
}  // namespace tillora
