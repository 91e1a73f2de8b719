/*
 * Tests the scenario and switch writers on a fresh database. They check that inserted switches get
 * a normalized month and null optional fields, and that a bad month or an unknown scenario or
 * sandbox id is refused without leaving a row. They also read the seeded baseline scenario and a
 * bare one.
 */
#include "db-writer/scenarios.h"

#include <gtest/gtest.h>

#include "db-writer/bills_test_db.h"

namespace tillora {
namespace {

using testing::insert;
using testing::scalar;

class ScenarioStore : public testing::FreshDbTest {};

TEST_F(ScenarioStore, SwitchMonthIsNormalisedAndAbsentFieldsAreNull) {
  auto other = insert(db, "scenarios", "name", "'Retired'");
  for (const char* month : {"2032-01", "2032-01-31"}) {
    // The fields go in the order from, to, month, sandbox and notes; the empty braces leave the
    // optional ones absent.
    auto row = scenarios::insert_switch(db, {{}, other, month, {}, {}});
    ASSERT_TRUE(row) << error_detail(row.error());
    EXPECT_EQ((*row)["switch_month"], "2032-01-01");
    EXPECT_TRUE((*row)["from_scenario_id"].is_null());
    EXPECT_TRUE((*row)["sandbox_session_id"].is_null());
    EXPECT_TRUE((*row)["notes"].is_null());
    EXPECT_EQ((*row)["to_scenario_id"], other);
  }
  // Scenario 1 is the seeded baseline, so it passes the foreign key check as a source.
  auto full = scenarios::insert_switch(db, {1, other, "2033-02", {}, "retire"});
  ASSERT_TRUE(full);
  EXPECT_EQ((*full)["from_scenario_id"], 1);
  EXPECT_EQ((*full)["notes"], "retire");
  // The getter answers the same JSON that the insert answered.
  EXPECT_EQ(*scenarios::get_switch(db, (*full)["id"].get<std::int64_t>()), *full);
}

TEST_F(ScenarioStore, RefusedSwitchesLeaveNoRow) {
  struct Case {
    scenarios::NewScenarioSwitch in;
    const char* message;
  } cases[] = {
      {{{}, 1, "2032-1", {}, {}}, "invalid: bad month: 2032-1"},
      {{{}, 42, "2032-01", {}, {}}, "sqlite: FOREIGN KEY constraint failed"},
      {{42, 1, "2032-01", {}, {}}, "sqlite: FOREIGN KEY constraint failed"},
      {{{}, 1, "2032-01", 3, {}}, "sqlite: FOREIGN KEY constraint failed"},
  };
  for (const auto& c : cases) {
    auto r = scenarios::insert_switch(db, c.in);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(error_detail(r.error()), c.message);
  }
  // None of the four refused inserts left a row behind.
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM scenario_switches"), 0);
  // So id 1 was never used, and the getter reports it in the "not found" text.
  EXPECT_EQ(error_detail(scenarios::get_switch(db, 1).error()), "invalid: scenario_switch 1 not found");
}

TEST_F(ScenarioStore, GetScenarioReadsTheSeededBaseline) {
  auto seeded = scenarios::get_scenario(db, 1);
  ASSERT_TRUE(seeded);
  EXPECT_EQ((*seeded)["name"], "Current");
  EXPECT_EQ((*seeded)["is_baseline"], 1);
  EXPECT_EQ((*seeded)["description"], "My current income and employment");
  auto bare = scenarios::get_scenario(db, insert(db, "scenarios", "name", "'Bare'"));
  ASSERT_TRUE(bare);
  EXPECT_TRUE((*bare)["description"].is_null());
  EXPECT_EQ(error_detail(scenarios::get_scenario(db, 9).error()), "invalid: scenario 9 not found");
}

}  // namespace
}  // namespace tillora
