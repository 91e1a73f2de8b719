#include "app/bootstrap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "app/dispatch.h"
#include "database/testdata/fixtures.h"
#include "database/open_rw.h"

namespace tillora {
namespace {

namespace fs = std::filesystem;

std::string first_text(const std::string& path, const std::string& sql) {
  auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
  if (!c) throw std::runtime_error(c.error().message);
  auto st = c->prepare(sql);
  if (!st) throw std::runtime_error(st.error().message);
  auto row = st->step();
  if (!row || !*row) throw std::runtime_error("no row: " + sql);
  return st->raw_text(0);
}

std::string run_bootstrap(const std::expected<std::string, std::string>& path) {
  std::ostringstream err;
  bootstrap_database(CommandContext{path, testdata::kToday}, err);
  return err.str();
}

class Bootstrap : public ::testing::Test {
 protected:
  testdata::TempDir dir;
  std::string at(const std::string& rel) const { return (dir.path() / rel).string(); }
};

TEST_F(Bootstrap, FirstStartCreatesFoldersAndASeededFile) {
  const auto path = at("a/b/data/tillora.db");
  EXPECT_EQ(run_bootstrap(path), "");
  ASSERT_TRUE(fs::is_regular_file(path));
  EXPECT_FALSE(fs::exists(creating_path(path)));
  EXPECT_EQ(first_text(path, "PRAGMA user_version"), "6");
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

TEST_F(Bootstrap, LeftoverTemporaryFileIsReplaced) {
  const auto path = at("tillora.db");
  { std::ofstream(creating_path(path)) << "half-written garbage from a crash"; }
  EXPECT_EQ(run_bootstrap(path), "");
  EXPECT_EQ(first_text(path, "PRAGMA user_version"), "6");
  EXPECT_FALSE(fs::exists(creating_path(path)));
}

TEST_F(Bootstrap, ExistingOlderFileIsBackedUpAndMigrated) {
  const auto path = testdata::make_fixture(dir.path(), 4).string();
  EXPECT_EQ(run_bootstrap(path), "");
  EXPECT_EQ(first_text(path, "PRAGMA user_version"), "6");
  EXPECT_EQ(first_text(pre_migration_backup_path(path), "PRAGMA user_version"), "4");
}

// The payment bill that the migration gives a version-0 file's card starts in
// the month of the opener's today, at start-up and on a command's opening
// alike; a day long past, so an opening that read the clock would show.
TEST_F(Bootstrap, AnOlderFileMigratesOnTheTodayOfItsContext) {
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
      ASSERT_TRUE(db->exec("INSERT INTO accounts (id, name, type, current_balance) VALUES (3, 'Visa', 'credit_card', 0)"));
    }
    const Date today{std::chrono::year{2019}, std::chrono::month{3}, std::chrono::day{9}};
    EXPECT_EQ(c.open(CommandContext{path, today}), "");
    EXPECT_EQ(first_text(path, "PRAGMA user_version"), "6");
    EXPECT_EQ(first_text(path, "SELECT group_concat(label || ':' || start_month) FROM bills WHERE parent_account_id = 3"),
              "Visa payment:2019-03-01");
  }
}

TEST_F(Bootstrap, ProblemsArePrintedAndStartUpGoesOn) {
  const auto newer = testdata::make_fixture(dir.path(), 7).string();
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
       "startup migration failed (will retry on first write): invalid: this database (schema v7) is newer than this "
       "version of Tillora supports (schema v6) — update the app before opening it\n"},
      {at("a-folder.db"), "startup migration failed (will retry on first write): sqlite: "},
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
  EXPECT_EQ(first_text(newer, "PRAGMA user_version"), "7");
  EXPECT_FALSE(fs::exists(pre_migration_backup_path(newer)));
  EXPECT_FALSE(fs::exists(at("plain-file/data")));
  EXPECT_FALSE(fs::exists(at("blocked.db")));
}

TEST_F(Bootstrap, NeverReplacesAFileThatIsAlreadyNamedThere) {
  // A dangling symbolic link looks absent to the existence test, but the
  // name is taken: the fresh file must not replace it.
  const auto path = at("tillora.db");
  fs::create_symlink(at("elsewhere/target.db"), path);
  auto r = create_fresh_db(path);
  ASSERT_TRUE(r.has_value()) << r.error().display();
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(fs::read_symlink(path), fs::path(at("elsewhere/target.db")));
  EXPECT_FALSE(fs::exists(creating_path(path)));
}

TEST_F(Bootstrap, ResolvesThePathFromTheEnvironment) {
  const auto path = at("env/tillora.db");
  const char* saved = std::getenv("TILLORA_DB");
  const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("TILLORA_DB", path.c_str(), 1);
  bootstrap_database();
  if (restore) setenv("TILLORA_DB", restore->c_str(), 1); else unsetenv("TILLORA_DB");
  EXPECT_EQ(first_text(path, "PRAGMA user_version"), "6");
}

}  // namespace
}  // namespace tillora
