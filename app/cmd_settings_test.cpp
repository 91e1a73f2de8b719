/*
 * Drives get_settings and update_settings through dispatch against a sample database file, then
 * checks both the answer and the stored row. The fixture's path_ is used for direct SQL through
 * run_sql and query_int. year_ comes from the local clock so the horizon cases move with the
 * current year, while one test dates its own CommandContext to show that the handlers use the
 * context's today instead. Other tests use ScopedDbEnv to point the environment at older-schema,
 * newer-schema or missing files, checking that reads never migrate, writes migrate with a backup,
 * and opening failures carry the "open db" prefix.
 */
#include "app/command_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tillora {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::query_int;
using testing::run_sql;
using testing::ScopedDbEnv;

class SettingsCommands : public testing::SampleFileTest {
 protected:
  Answer update(const json& body) { return dispatch("update_settings", json{{"body", body}}); }

  // Taken once per fixture, so every horizon case compares against the same year.
  const int year_ = int(local_today().year());
};

TEST_F(SettingsCommands, GetAnswersEveryColumnOfTheFirstRow) {
  run_sql(path_, "UPDATE user_settings SET birth_year = 1975, default_account_id = 1, projection_end_year = 2061");
  Answer a = dispatch("get_settings", json::object());
  ASSERT_TRUE(a.ok()) << a.value.dump();
  EXPECT_EQ(a.value["id"], 1);
  EXPECT_EQ(a.value["birth_year"], 1975);
  EXPECT_EQ(a.value["default_account_id"], 1);
  EXPECT_EQ(a.value["projection_end_year"], 2061);
  EXPECT_TRUE(a.value["created_at"].is_string());
  EXPECT_TRUE(a.value["updated_at"].is_string());
  // Exactly six keys: the answer carries the row's columns and nothing added.
  EXPECT_EQ(a.value.size(), 6u);

  run_sql(path_, "DELETE FROM user_settings");
  EXPECT_EQ(testing::code_and_detail(dispatch("get_settings", json::object()).value),
            json({{"code", "error"}, {"detail", "get_settings: sqlite: Query returned no rows"}}));
  // With no row an update is refused as invalid rather than by sqlite, so the store checks for the
  // row itself.
  EXPECT_EQ(update(json::object()).message(), "update_settings: invalid: user settings not initialised");
}

TEST_F(SettingsCommands, UpdateRefusesAHorizonThatIsNotAfterThisYear) {
  struct Case {
    std::int64_t year;
    std::string detail;  // empty: accepted
  };
  // With year_ = 2025: 2024 is in the past, 2025 is refused because the forecast ends in the
  // January of that year, 2026 and 2125 pass, and 2126 is beyond the hundred-year limit.
  const Case cases[] = {
      {year_ - 1, "update_settings: invalid: projection_end_year cannot be in the past"},
      {year_, fmt::format("update_settings: invalid: projection_end_year must be after {}: the forecast ends in its January", year_)},
      {year_ + 1, ""},
      {year_ + 100, ""},
      {year_ + 101, fmt::format("update_settings: invalid: projection_end_year cannot exceed {}", year_ + 100)},
  };
  for (const auto& c : cases) {
    Answer a = update(json{{"projection_end_year", c.year}});
    if (c.detail.empty()) {
      ASSERT_TRUE(a.ok()) << c.year << ": " << a.value.dump();
      EXPECT_EQ(a.value["projection_end_year"], c.year);
    } else {
      EXPECT_EQ(testing::code_and_detail(a.value), json({{"code", "error"}, {"detail", c.detail}})) << c.year;
      // A refused year leaves the stored value unchanged.
      EXPECT_NE(query_int(path_, "SELECT projection_end_year FROM user_settings"), c.year);
    }
  }
  // A year written as a fraction is refused, not dropped with a success.
  Answer fraction = update(json::parse(fmt::format(R"({{"projection_end_year": {}.0}})", year_ + 5)));
  EXPECT_EQ(testing::code_and_detail(fraction.value), json({{"code", "error"}, {"detail", "projection_end_year must be a whole number"}}));
  // So is null: the row requires a year, and the save must not report success.
  Answer cleared = update(json{{"projection_end_year", nullptr}});
  EXPECT_EQ(testing::code_and_detail(cleared.value), json({{"code", "error"}, {"detail", "projection_end_year required"}}));
  // The last accepted year, year_ + 100, survives both the fraction and the null.
  EXPECT_EQ(query_int(path_, "SELECT projection_end_year FROM user_settings"), year_ + 100);
}

TEST_F(SettingsCommands, UpdateChangesOnlyWhatTheBodyGives) {
  Answer set = update(json{{"default_account_id", 2}, {"birth_year", -40}});
  ASSERT_TRUE(set.ok()) << set.value.dump();
  EXPECT_EQ(set.value["default_account_id"], 2);
  EXPECT_EQ(set.value["birth_year"], -40);

  // Bodies that are not objects, or that give birth_year as a string, still succeed and change
  // nothing: a value of the wrong kind is passed over, unlike a fractional projection_end_year,
  // which is refused.
  for (const char* body : {R"({})", R"(null)", R"([])", R"({"birth_year": "1980"})"}) {
    Answer kept = update(json::parse(body));
    ASSERT_TRUE(kept.ok()) << body;
    EXPECT_EQ(kept.value["default_account_id"], 2) << body;
    EXPECT_EQ(kept.value["birth_year"], -40) << body;
  }

  // An account id with no matching row fails on the foreign key, and the stored 2 is kept.
  Answer bad_account = update(json{{"default_account_id", 999}});
  EXPECT_THAT(bad_account.message(), StartsWith("update_settings: sqlite: "));
  EXPECT_THAT(bad_account.message(), HasSubstr("FOREIGN KEY constraint failed"));
  EXPECT_EQ(query_int(path_, "SELECT default_account_id FROM user_settings"), 2);

  Answer other_kind = update(json{{"default_account_id", "7"}});
  ASSERT_TRUE(other_kind.ok());
  EXPECT_EQ(other_kind.value["default_account_id"], 2);

  Answer cleared = update(json{{"default_account_id", nullptr}});
  ASSERT_TRUE(cleared.ok());
  EXPECT_TRUE(cleared.value["default_account_id"].is_null());
  EXPECT_EQ(cleared.value["birth_year"], -40);

  // The operation table says birth_year takes null: null empties it.
  Answer no_birth_year = update(json{{"birth_year", nullptr}});
  ASSERT_TRUE(no_birth_year.ok()) << no_birth_year.value.dump();
  EXPECT_TRUE(no_birth_year.value["birth_year"].is_null());
  EXPECT_EQ(query_int(path_, "SELECT birth_year IS NULL FROM user_settings"), 1);
}

TEST_F(SettingsCommands, ReadsNeverMigrateAndWritesDo) {
  const std::string v5 = testdata::make_fixture(dir_.path(), 5).string();
  // Version 5 is older than SCHEMA_VERSION, so the first write must migrate it.
  ScopedDbEnv old(v5);
  ASSERT_TRUE(dispatch("get_settings", json::object()).ok());
  EXPECT_EQ(query_int(v5, "PRAGMA user_version"), 5);
  EXPECT_FALSE(std::filesystem::exists(v5 + ".pre-migration.bak"));

  // Even an empty update opens the file read-write, which migrates it and leaves a
  // .pre-migration.bak copy.
  ASSERT_TRUE(update(json::object()).ok());
  EXPECT_EQ(query_int(v5, "PRAGMA user_version"), SCHEMA_VERSION);
  EXPECT_TRUE(std::filesystem::exists(v5 + ".pre-migration.bak"));
}

TEST_F(SettingsCommands, OpeningFailuresReadOpenDb) {
  const std::string v7 = testdata::make_fixture(dir_.path(), SCHEMA_VERSION + 1).string();
  {
    ScopedDbEnv newer(v7);
    const std::string too_new =
        testdata::too_new_text();
    EXPECT_EQ(dispatch("get_settings", json::object()).message(), "open db: " + too_new);
    // get_settings reports the too-new text directly after "open db: ", while update_settings
    // wraps it as invalid.
    EXPECT_THAT(update(json::object()).message(), StartsWith("open db: invalid: "));
    EXPECT_THAT(update(json::object()).message(), HasSubstr(too_new));
  }
  ScopedDbEnv missing((dir_.path() / "missing.db").string());
  EXPECT_THAT(dispatch("get_settings", json::object()).message(), StartsWith("open db: sqlite: "));
  EXPECT_THAT(update(json::object()).message(), StartsWith("open db: sqlite: "));
  // Opening a missing path fails without creating the file.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "missing.db"));
}

// "Today" is the call's: a context dated 2070 refuses a horizon the clock's
// year would accept, and a month left out is the context's month.
TEST_F(SettingsCommands, TodayIsTheContextsNotTheClocks) {
  const CommandContext in_2070{path_, std::chrono::year{2070} / 6 / 15};
  Answer refused = dispatch(in_2070, "update_settings", json{{"body", {{"projection_end_year", 2069}}}});
  EXPECT_EQ(testing::code_and_detail(refused.value),
            json({{"code", "error"}, {"detail", "update_settings: invalid: projection_end_year cannot be in the past"}}));
  Answer accepted = dispatch(in_2070, "update_settings", json{{"body", {{"projection_end_year", 2071}}}});
  ASSERT_TRUE(accepted.ok()) << accepted.message();
  EXPECT_EQ(accepted.value["projection_end_year"], 2071);

  Answer bill = dispatch(in_2070, "create_bill",
                         json{{"body", {{"label", "Rent"}, {"default_amount", 900}, {"start_month", "2070-01"}}}});
  ASSERT_TRUE(bill.ok()) << bill.message();
  Answer marked = dispatch(in_2070, "mark_complete", json{{"eventType", "bill"}, {"eventId", bill.value["id"]}});
  ASSERT_TRUE(marked.ok()) << marked.message();
  // mark_complete was given no month, so it uses the context's: 2070-06-15 becomes "2070-06-01".
  EXPECT_EQ(marked.value["month"], "2070-06-01");

  // A context whose path is an error answers that error text unchanged as the detail.
  const CommandContext no_path{std::unexpected(std::string("app_data_dir: no home")), in_2070.today};
  EXPECT_EQ(testing::code_and_detail(dispatch(no_path, "get_settings", json::object()).value),
            json({{"code", "error"}, {"detail", "app_data_dir: no home"}}));
}

}  // namespace
}  // namespace tillora
