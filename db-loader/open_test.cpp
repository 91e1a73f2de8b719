/*
 * Tests the read-only open and the date parse against fixture files built in temporary
 * directories. file_bytes snapshots a file, so a test can show that a read or a refused open left
 * it byte for byte unchanged. set_version rewrites user_version through a read-write connection to
 * move a fixture across the version gate. The parse tests run tables of texts through parse_ymd
 * and parse_stored_month, checking the date or the exact failure text that load_error_display
 * shows.
 */
#include "db-loader/open.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "db-loader/testdata/fixtures.h"

namespace tillora {
namespace {

namespace fs = std::filesystem;
using testdata::make_fixture;
using testdata::Rows;
using testdata::TempDir;

// Reads the whole file in binary mode, so the comparison covers every byte.
std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// An ASSERT failing inside this void helper returns only from the helper, and the calling test
// goes on.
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
    ASSERT_TRUE(conn) << load_error_display(conn.error());
    auto st = conn->prepare("PRAGMA user_version");
    ASSERT_TRUE(st && st->step().value());
    // The version is still 3 after the open, so no migration ran.
    EXPECT_EQ(st->column_int64(0).value(), 3);
    // The connection cannot write.
    EXPECT_FALSE(conn->exec("DELETE FROM accounts"));
  }
  EXPECT_EQ(file_bytes(path), before);
  EXPECT_FALSE(fs::exists(path.string() + ".pre-migration.bak"));
}

TEST(OpenReadonly, VersionGate) {
  TempDir dir;
  auto path = make_fixture(dir.path(), 6, Rows::seed_only);
  // Negative, zero and the current version all pass the gate.
  for (int v : {-1, 0, 6}) {
    set_version(path, v);
    EXPECT_TRUE(open_readonly(path.string())) << v;
  }
  // One past SCHEMA_VERSION (6) is refused, and the refusal leaves the file's bytes unchanged.
  set_version(path, 7);
  auto before = file_bytes(path);
  auto conn = open_readonly(path.string());
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.error().kind, LoadError::Kind::SchemaTooNew);
  EXPECT_EQ(conn.error().found, 7);
  EXPECT_EQ(conn.error().supported, 6);
  EXPECT_EQ(load_error_display(conn.error()),
            "this database (schema v7) is newer than this version of Tillora supports (schema v6) — update the app "
            "before opening it");
  EXPECT_EQ(file_bytes(path), before);
}

TEST(OpenReadonly, VersionSevenFixtureIsRefused) {
  TempDir dir;
  // A fixture built at version 7 is refused the same way as a file whose version was set by hand.
  auto conn = open_readonly(make_fixture(dir.path(), 7).string());
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.error().kind, LoadError::Kind::SchemaTooNew);
}

TEST(OpenReadonly, MissingFileIsNotCreated) {
  TempDir dir;
  auto path = (dir.path() / "absent.db").string();
  auto conn = open_readonly(path);
  ASSERT_FALSE(conn);
  // The read-only mode never creates the file, so the open fails with sqlite's text followed by
  // the path.
  EXPECT_EQ(load_error_display(conn.error()), "sqlite: unable to open database file: " + path);
  EXPECT_FALSE(fs::exists(path));
}

TEST(LoadErrorDisplay, Texts) {
  EXPECT_EQ(load_error_display(LoadError::sqlite({1, "no such table: x"})), "sqlite: no such table: x");
  EXPECT_EQ(load_error_display(LoadError::month_parse("trailing input")), "month parse: trailing input");
  EXPECT_EQ(load_error_display(LoadError::no_baseline_scenario()),
            "no baseline scenario found (set is_baseline = 1 on one scenario)");
}

TEST(ParseYmd, Table) {
  using std::chrono::day;
  using std::chrono::month;
  using std::chrono::year;
  struct Ok {
    const char* text;
    Date date;
  };
  // A one-digit month and day parse, and a signed year may be longer than four digits or negative.
  const Ok oks[] = {
      {"2024-05-01", year{2024} / month{5} / day{1}},
      {"2024-05-15", year{2024} / month{5} / day{15}},  // the day is kept
      {"2024-5-1", year{2024} / month{5} / day{1}},
      {"0099-12-31", year{99} / month{12} / day{31}},
      {"2024-02-29", year{2024} / month{2} / day{29}},
      {"+12024-01-01", year{12024} / month{1} / day{1}},
      {"-0044-03-15", year{-44} / month{3} / day{15}},
  };
  for (const auto& c : oks) {
    auto d = parse_ymd(c.text);
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(*d, c.date) << c.text;
  }
  struct Bad {
    const char* text;
    const char* failure;
  };
  // Each text fails at the first step that meets a problem: running out of text is TooShort, a
  // wrong character Invalid, extra text TooLong, and a bad value OutOfRange. Twenty year digits
  // overflow long long inside read_number, before any year range check.
  const Bad bads[] = {
      {"", "premature end of input"},
      {"2024-05", "premature end of input"},
      {"2024-05-", "premature end of input"},
      {"2024", "premature end of input"},
      {"2024-05-01x", "trailing input"},
      {"2024-05-01 ", "trailing input"},
      {"2024-05-011", "trailing input"},
      {"2024-13-01", "input is out of range"},
      {"2024-00-01", "input is out of range"},
      {"2024-05-32", "input is out of range"},
      {"2023-02-29", "input is out of range"},
      {"+99999999999999999999-01-01", "input is out of range"},
      {"+40000-01-01", "input is out of range"},
      {"May 2024", "input contains invalid characters"},
      {" 2024-05-01", "input contains invalid characters"},
      {"2024/05/01", "input contains invalid characters"},
      {"20245-01-01", "input contains invalid characters"},
      {"2024-xx-01", "input contains invalid characters"},
  };
  // These go through parse_stored_month, so each expected text follows the "month parse: " prefix.
  for (const auto& c : bads) {
    auto d = parse_stored_month(c.text);
    ASSERT_FALSE(d) << c.text;
    EXPECT_EQ(d.error().kind, LoadError::Kind::MonthParse);
    EXPECT_EQ(load_error_display(d.error()), std::string("month parse: ") + c.failure) << c.text;
  }
}

TEST(ParseYmd, EveryFailureHasItsText) {
  // This covers the three failures parse_ymd never returns, so every enum value is shown to have
  // its text.
  const std::pair<DateParseFailure, const char*> texts[] = {
      {DateParseFailure::OutOfRange, "input is out of range"},
      {DateParseFailure::Impossible, "no possible date and time matching input"},
      {DateParseFailure::NotEnough, "input is not enough for unique date and time"},
      {DateParseFailure::Invalid, "input contains invalid characters"},
      {DateParseFailure::TooShort, "premature end of input"},
      {DateParseFailure::TooLong, "trailing input"},
      {DateParseFailure::BadFormat, "bad or unsupported format string"},
  };
  for (const auto& [f, text] : texts) EXPECT_EQ(date_parse_failure_text(f), text);
}

}  // namespace
}  // namespace tillora
