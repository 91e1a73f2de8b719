/*
 * Tests the read-only open. An older file opens without its bytes changing and without a
 * pre-migration backup appearing. Versions up to SCHEMA_VERSION pass while one above is refused, a
 * missing path is not created, and the read-side error texts are fixed. Fixtures are built in a
 * temporary directory, and file bytes are compared before and after to show nothing was written.
 */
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

// Rewrites the version through a separate read-write connection, whose scope ends before the next
// open.
void set_version(const fs::path& p, std::int64_t v) {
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
  // No backup file appears, because the read path never migrates.
  EXPECT_FALSE(fs::exists(path.string() + ".pre-migration.bak"));
}

TEST(OpenReadonly, VersionGate) {
  TempDir dir;
  auto path = make_fixture(dir.path(), SCHEMA_VERSION, Rows::seed_only);
  // -1 and 0 pass as well as the current version, since the gate refuses only versions above
  // SCHEMA_VERSION.
  for (std::int64_t v : {std::int64_t{-1}, std::int64_t{0}, SCHEMA_VERSION}) {
    set_version(path, v);
    EXPECT_TRUE(open_readonly(path.string())) << v;
  }
  set_version(path, SCHEMA_VERSION + 1);
  auto before = file_bytes(path);
  auto conn = open_readonly(path.string());
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.error().code, ErrorCode::schema_too_new);
  EXPECT_EQ(error_detail(conn.error()), testdata::too_new_text());
  EXPECT_EQ(file_bytes(path), before);
}

TEST(OpenReadonly, NewerFixtureIsRefused) {
  TempDir dir;
  auto conn = open_readonly(make_fixture(dir.path(), SCHEMA_VERSION + 1).string());
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.error().code, ErrorCode::schema_too_new);
}

TEST(OpenReadonly, MissingFileIsNotCreated) {
  TempDir dir;
  auto path = (dir.path() / "absent.db").string();
  auto conn = open_readonly(path);
  ASSERT_FALSE(conn);
  // The error names the path, and the file is still absent afterward because read-only opening
  // never creates it.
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
