/*
 * Tests update_settings on a fresh schema whose settings row is seeded with end year 2066, birth
 * year 1970 and an old updated_at, next to accounts 5 and 6. The tests cover the horizon bounds,
 * the exact row answered, setting, keeping and clearing the default account against its foreign
 * key, the order of the horizon check and the row lookup, and that only the lowest-id row changes.
 */
#include "db-writer/settings.h"

#include "schema/schema.h"
#include "rows/testdata/test_db.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tillora::settings {
namespace {

using nlohmann::json;
using tillora::testing::make_db;
using tillora::testing::scalar;
using tillora::testing::TempDir;
using tillora::testing::text;

// Passed as current_year, so the messages name 2026 and the upper limit is 2026 + 100 = 2126.
constexpr int kYear = 2026;

using Account = Clearable<std::int64_t>;

class UpdateSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.emplace(make_db(dir_.file("t.db")));
    ASSERT_TRUE(db_->exec(FRESH_SCHEMA_SQL));
    // Setting updated_at to a past date lets the tests see it refreshed to today; it is set again
    // after the account inserts.
    ASSERT_TRUE(db_->exec("PRAGMA foreign_keys = ON;"
                          "UPDATE user_settings SET projection_end_year = 2066, birth_year = 1970,"
                          " updated_at = '2001-01-01';"
                          "INSERT INTO accounts (id, name) VALUES (5, 'Checking'), (6, 'Savings');"
                          "UPDATE user_settings SET updated_at = '2001-01-01';"));
  }
  const sqlite::Connection& db() { return *db_; }
  // Joins every field with '|' and shows a null account as 'null', so a before-and-after compare
  // catches any change, updated_at included.
  std::string row_text() {
    return text(db(),
                "SELECT birth_year || '|' || projection_end_year || '|' || IFNULL(default_account_id, 'null') || "
                "'|' || updated_at FROM user_settings");
  }

  TempDir dir_;
  std::optional<sqlite::Connection> db_;
};

TEST_F(UpdateSettings, HorizonMustFallAfterThisYearAndWithinAHundredYears) {
  struct Case {
    std::int64_t year;
    const char* error;  // null: accepted
  };
  // 2025 is in the past; 2026 equals the current year and gets its own message; 2027 is accepted;
  // 2126 is exactly at the limit and accepted; 2127 is refused. The int64 extremes are refused in
  // the same two ways.
  const Case cases[] = {
      {kYear - 1, "projection_end_year cannot be in the past"},
      // The current year would end the projection before the current month.
      {kYear, "projection_end_year must be after 2026: the forecast ends in its January"},
      {kYear + 1, nullptr},
      {kYear + 100, nullptr},
      {kYear + 101, "projection_end_year cannot exceed 2126"},
      {INT64_MIN, "projection_end_year cannot be in the past"},
      {INT64_MAX, "projection_end_year cannot exceed 2126"},
  };
  for (const auto& c : cases) {
    const std::string before = row_text();
    // Both clearables are left alone, so the horizon is the only field in the patch.
    auto r = update_settings(db(), SettingsPatch{Account::leave(), c.year, Account::leave()}, kYear);
    if (c.error == nullptr) {
      ASSERT_TRUE(r) << c.year << ": " << error_detail(r.error());
      EXPECT_EQ((*r)["projection_end_year"], c.year);
      EXPECT_EQ(scalar(db(), "SELECT projection_end_year FROM user_settings"), c.year);
    } else {
      ASSERT_FALSE(r) << c.year;
      EXPECT_EQ(error_detail(r.error()), std::string("invalid: ") + c.error) << c.year;
      EXPECT_EQ(row_text(), before) << "a refused horizon changes nothing";
    }
  }
}

// Even with nothing to change, the call answers the full row and updated_at moves to today.
TEST_F(UpdateSettings, AnswersTheRowAndRefreshesUpdatedAtEvenForAnEmptyPatch) {
  auto r = update_settings(db(), SettingsPatch{}, kYear);
  ASSERT_TRUE(r) << error_detail(r.error());
  const std::string today = text(db(), "SELECT date('now')");
  EXPECT_EQ(*r, json({{"id", 1},
                      {"birth_year", 1970},
                      {"projection_end_year", 2066},
                      {"default_account_id", nullptr},
                      {"created_at", text(db(), "SELECT created_at FROM user_settings")},
                      {"updated_at", today}}));
  EXPECT_EQ(text(db(), "SELECT updated_at FROM user_settings"), today);
}

TEST_F(UpdateSettings, DefaultAccountIsSetKeptClearedAndCheckedAgainstAccounts) {
  ASSERT_TRUE(update_settings(db(), SettingsPatch{Account::leave(), std::nullopt, Account::set(5)}, kYear));
  EXPECT_EQ(scalar(db(), "SELECT default_account_id FROM user_settings"), 5);

  // The birth year is set with the same Clearable type; the account is left alone, so it keeps 5.
  auto kept = update_settings(db(), SettingsPatch{Account::set(1990), std::nullopt, Account::leave()}, kYear);
  ASSERT_TRUE(kept);
  EXPECT_EQ((*kept)["default_account_id"], 5);
  EXPECT_EQ((*kept)["birth_year"], 1990);

  const std::string before = row_text();
  // Account 99 does not exist, so the foreign key fails with a database error, and the row is
  // unchanged because the write was not committed.
  auto missing = update_settings(db(), SettingsPatch{Account::leave(), std::nullopt, Account::set(99)}, kYear);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().code == ErrorCode::database);
  EXPECT_THAT(missing.error().message, ::testing::HasSubstr("FOREIGN KEY constraint failed"));
  EXPECT_EQ(row_text(), before);

  // A clear writes null rather than leaving the old account.
  auto cleared = update_settings(db(), SettingsPatch{Account::leave(), std::nullopt, Account::clear()}, kYear);
  ASSERT_TRUE(cleared);
  EXPECT_TRUE((*cleared)["default_account_id"].is_null());
}

TEST_F(UpdateSettings, HorizonIsCheckedBeforeTheRowIsLookedFor) {
  // With no settings row, an out-of-range horizon still gets its range message, which shows the
  // check runs before the lookup; a valid horizon then reaches the lookup and gets "not
  // initialised".
  ASSERT_TRUE(db().exec("DELETE FROM user_settings"));
  auto out_of_range = update_settings(db(), SettingsPatch{Account::leave(), kYear, Account::leave()}, kYear);
  ASSERT_FALSE(out_of_range);
  EXPECT_EQ(out_of_range.error().message, "projection_end_year must be after 2026: the forecast ends in its January");

  auto no_row = update_settings(db(), SettingsPatch{Account::leave(), kYear + 5, Account::leave()}, kYear);
  ASSERT_FALSE(no_row);
  EXPECT_EQ(no_row.error(), invalid_error("user settings not initialised"));
  EXPECT_EQ(scalar(db(), "SELECT count(*) FROM user_settings"), 0);
}

TEST_F(UpdateSettings, OnlyTheLowestIdRowChanges) {
  // Row 9 sorts after row 1, so the patch goes only to row 1 and row 9 keeps its null birth year.
  ASSERT_TRUE(db().exec("INSERT INTO user_settings (id, projection_end_year) VALUES (9, 2050)"));
  auto r = update_settings(db(), SettingsPatch{Account::set(1999), std::nullopt, Account::leave()}, kYear);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["id"], 1);
  EXPECT_EQ(scalar(db(), "SELECT count(*) FROM user_settings WHERE birth_year = 1999"), 1);
  EXPECT_EQ(scalar(db(), "SELECT IFNULL(birth_year, -1) FROM user_settings WHERE id = 9"), -1);
}

}  // namespace
}  // namespace tillora::settings
