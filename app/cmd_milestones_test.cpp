/*
 * Drives the milestone commands through the fixture's ok and fails helpers, which run a command by
 * name with JSON arguments and give its answer or its error text. The tests cover the order in
 * which a create refuses its body, the stored form of the month, and an update that leaves unsent
 * fields alone. They also cover the order of the list and the errors for missing ids.
 */
#include "app/record_command_test.h"

namespace tillora {
namespace {

using nlohmann::json;

class MilestoneCommands : public testing::RecordCommandTest {
 protected:
  json create(const json& body) { return ok("create_milestone", {{"body", body}}); }
};

TEST_F(MilestoneCommands, CreateChecksKeysThenTheMonth) {
  // Label is read before planned_month, so a body lacking both, holding numbers or not being an
  // object at all reports the label. A label of spaces counts as missing. The month's form is
  // checked only once both keys pass, and sandbox 9 does not exist.
  const std::pair<json, const char*> cases[] = {
      {{{"label", "Retire"}}, "planned_month required"},
      {{{"planned_month", "2026-05"}}, "label required"},
      {{{"label", 1}, {"planned_month", 2}}, "label required"},
      {{{"label", "  "}, {"planned_month", "2026-05"}}, "label required"},
      {json::array(), "label required"},
      {{{"label", "Retire"}, {"planned_month", "May 2026"}}, "create_milestone: invalid: bad month: May 2026"},
      {{{"label", "Retire"}, {"planned_month", "2026-05"}, {"sandbox_session_id", 9}},
       "create_milestone: sqlite: FOREIGN KEY constraint failed"},
  };
  for (const auto& [body, message] : cases) EXPECT_EQ(fails("create_milestone", {{"body", body}}), message);
  // None of the refused creates leaves a row behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM milestones"), 0);
}

TEST_F(MilestoneCommands, CreateStoresTheMonthAndTheRestAsGiven) {
  // Every month form is stored as its first day: "2026-05-17" and the padded "  2026-05  " both
  // become "2026-05-01".
  for (const char* month : {"2026-05", "2026-05-17", "  2026-05  "}) {
    json bare = create({{"label", "R"}, {"planned_month", month}});
    EXPECT_EQ(bare["planned_month"], "2026-05-01") << month;
    for (const char* key : {"planned_date", "emoji", "notes", "sandbox_session_id"})
      EXPECT_TRUE(bare[key].is_null()) << key;
    // The answer is the whole stored row, the same eight members whatever form the month came in.
    EXPECT_EQ(bare.size(), 8u);
  }
  // planned_date is stored as sent and never read as a month, so "17/05/2026" comes back verbatim,
  // and the emoji bytes come back unchanged.
  json full = create({{"label", "Retire"}, {"planned_month", "2029-06"}, {"planned_date", "17/05/2026"},
                      {"emoji", "\xF0\x9F\x8E\x89"}, {"notes", "n"}, {"sandbox_session_id", 1}});
  EXPECT_EQ(full["planned_date"], "17/05/2026");
  EXPECT_EQ(full["emoji"], "\xF0\x9F\x8E\x89");
  EXPECT_EQ(full["sandbox_session_id"], 1);
}

TEST_F(MilestoneCommands, UpdateDeleteAndList) {
  json made = create({{"label", "B"}, {"planned_month", "2026-05"}, {"notes", "keep"}});
  const std::int64_t id = made["id"];
  auto update = [&](const json& body) { return ok("update_milestone", {{"milestoneId", id}, {"body", body}}); };
  // An empty body changes nothing and answers the same row.
  EXPECT_EQ(update(json::object()), made);
  // The day is dropped from planned_month, "2027-01-09" becoming "2027-01-01", while planned_date
  // keeps "2027-01-09".
  json changed = update({{"label", "A"}, {"planned_month", "2027-01-09"}, {"planned_date", "2027-01-09"}});
  EXPECT_EQ(changed["label"], "A");
  EXPECT_EQ(changed["planned_month"], "2027-01-01");
  EXPECT_EQ(changed["notes"], "keep");
  // A null empties notes, and planned_date, which this body does not mention, keeps its value.
  json emptied = update({{"notes", nullptr}, {"emoji", 5}});
  EXPECT_TRUE(emptied["notes"].is_null());
  EXPECT_EQ(emptied["planned_date"], "2027-01-09");

  // The month is checked before the milestone is looked for.
  EXPECT_EQ(fails("update_milestone", {{"milestoneId", 99}, {"body", {{"planned_month", "2027"}}}}),
            "update_milestone: invalid: bad month: 2027");
  // With nothing to check in the body, the missing id is what gets reported.
  EXPECT_EQ(fails("update_milestone", {{"milestoneId", 99}, {"body", json::object()}}),
            "update_milestone: invalid: milestone 99 not found");

  create({{"label", "C"}, {"planned_month", "2027-01"}, {"sandbox_session_id", 2}});
  create({{"label", "Z"}, {"planned_month", "2026-12"}});
  std::vector<std::string> labels;
  for (const auto& m : ok("list_milestones", json::object())) labels.push_back(m["label"]);
  // Z (2026-12) comes before A and C (both 2027-01), and A before C by label; C lives in sandbox 2
  // yet is listed.
  EXPECT_EQ(labels, (std::vector<std::string>{"Z", "A", "C"}));  // by month, then label; every layer

  // A delete answers null, and a second delete of the same id finds nothing.
  EXPECT_TRUE(ok("delete_milestone", {{"milestoneId", id}}).is_null());
  EXPECT_EQ(fails("delete_milestone", {{"milestoneId", id}}),
            fmt::format("delete_milestone: invalid: milestone {} not found", id));
  // With no rows the list is an empty array rather than null.
  sql("DELETE FROM milestones");
  EXPECT_EQ(ok("list_milestones", json::object()), json::array());
}

}  // namespace
}  // namespace tillora
