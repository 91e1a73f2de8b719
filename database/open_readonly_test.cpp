#include "database/open_readonly.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "schema/load_error.h"
#include "schema/testdata/fixtures.h"
#include "errors/sqlite_error.h"

namespace tillora {
namespace {

namespace fs = std::filesystem;
using testdata::make_fixture;
using testdata::Rows;
using testdata::TempDir;

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void set_version(const fs::path& p, int v) {
  auto c = sqlite::Connection::open(p.string(), sqlite::OpenMode::read_write);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->exec("PRAGMA user_version = " + std::to_string(v)));
}

TEST(OpenReadonly, OlderFileIsReadAsItStands) {
  TempDir dir;
  auto path = make_fixture(dir.path(), 3);
  auto before = file_bytes(path);
  {
    auto conn = open_readonly(path.string());
    ASSERT_TRUE(conn) << error_detail(conn.error());
    EXPECT_EQ(read_schema_version(*conn).value(), 3);
    // The connection cannot write.
    EXPECT_FALSE(conn->exec("DELETE FROM accounts"));
  }
  EXPECT_EQ(file_bytes(path), before);
  EXPECT_FALSE(fs::exists(path.string() + ".pre-migration.bak"));
}

TEST(OpenReadonly, VersionGate) {
  TempDir dir;
  auto path = make_fixture(dir.path(), 6, Rows::seed_only);
  for (int v : {-1, 0, 6}) {
    set_version(path, v);
    EXPECT_TRUE(open_readonly(path.string())) << v;
  }
  set_version(path, 7);
  auto before = file_bytes(path);
  auto conn = open_readonly(path.string());
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.error().code, ErrorCode::schema_too_new);
  EXPECT_EQ(error_detail(conn.error()),
            "this database (schema v7) is newer than this version of Tillora supports (schema v6) — update the app "
            "before opening it");
  EXPECT_EQ(file_bytes(path), before);
}

TEST(OpenReadonly, VersionSevenFixtureIsRefused) {
  TempDir dir;
  auto conn = open_readonly(make_fixture(dir.path(), 7).string());
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.error().code, ErrorCode::schema_too_new);
}

TEST(OpenReadonly, MissingFileIsNotCreated) {
  TempDir dir;
  auto path = (dir.path() / "absent.db").string();
  auto conn = open_readonly(path);
  ASSERT_FALSE(conn);
  EXPECT_EQ(error_detail(conn.error()), "sqlite: unable to open database file: " + path);
  EXPECT_FALSE(fs::exists(path));
}

TEST(ReadSideErrors, Texts) {
  EXPECT_EQ(error_detail(database_error({1, "no such table: x"})), "sqlite: no such table: x");
  EXPECT_EQ(error_detail(load_error::month_parse("trailing input")), "month parse: trailing input");
  EXPECT_EQ(error_detail(load_error::no_baseline_scenario()),
            "no baseline scenario found (set is_baseline = 1 on one scenario)");
}

}  // namespace
}  // namespace tillora
