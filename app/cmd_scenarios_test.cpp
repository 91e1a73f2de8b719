#include "app/record_command_test.h"

namespace tillora {
namespace {

using nlohmann::json;

class ScenarioCommands : public testing::RecordCommandTest {
 protected:
  // The ids whose flag is not 0, in id order.
  std::vector<std::int64_t> baselines() {
    std::vector<std::int64_t> out;
    for (const auto& s : ok("list_scenarios", json::object()))
      if (s["is_baseline"] != 0) out.push_back(s["id"]);
    std::sort(out.begin(), out.end());
    return out;
  }
  json create(const json& body) { return ok("create_scenario", {{"body", body}}); }
  json update(std::int64_t id, const json& body) { return ok("update_scenario", {{"scenarioId", id}, {"body", body}}); }
};

TEST_F(ScenarioCommands, CreateKeepsOneBaseline) {
  EXPECT_EQ(fails("create_scenario", {{"body", {{"name", 5}}}}), "name required");
  EXPECT_EQ(fails("create_scenario", {{"body", json::array()}}), "name required");

  EXPECT_EQ(fails("create_scenario", {{"body", {{"name", ""}}}}), "name required");
  // A number that is no integer is refused, never read as "not given".
  EXPECT_EQ(fails("create_scenario", {{"body", {{"name", "Plain"}, {"is_baseline", 1.0}}}}),
            "is_baseline must be a whole number");
  json plain = create({{"name", "Plain"}});
  EXPECT_EQ(plain["name"], "Plain");
  EXPECT_EQ(plain["is_baseline"], 0);
  EXPECT_TRUE(plain["description"].is_null());
  EXPECT_EQ(baselines(), (std::vector<std::int64_t>{1}));

  json made = create({{"name", "Alt"}, {"description", "d"}, {"is_baseline", 1}});
  EXPECT_EQ(made["is_baseline"], 1);
  EXPECT_EQ(baselines(), (std::vector<std::int64_t>{made["id"].get<std::int64_t>()}));
}

// The flag is stored as 0 or 1 and nothing else: any other value was read as
// the baseline by the projection and as no baseline by a sandbox stream's
// write, so the stream landed under a scenario the projection did not count.
TEST_F(ScenarioCommands, BaselineFlagIsZeroOrOne) {
  const std::int64_t scenarios = count("SELECT COUNT(*) FROM scenarios");
  for (const json& flag : {json(2), json(7), json(-1), json(1.5)}) {
    const std::string words = flag.is_number_integer() ? "is_baseline must be 0 or 1" : "is_baseline must be a whole number";
    EXPECT_EQ(fails("create_scenario", {{"body", {{"name", "Job"}, {"is_baseline", flag}}}}), words) << flag;
    EXPECT_EQ(fails("update_scenario", {{"scenarioId", 2}, {"body", {{"is_baseline", flag}}}}), words) << flag;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM scenarios"), scenarios);
  EXPECT_EQ(baselines(), (std::vector<std::int64_t>{1}));
  Answer refused = dispatch("create_scenario", {{"body", {{"name", "Job"}, {"is_baseline", 7}}}});
  EXPECT_EQ(refused.value["rule"], "out_of_range");
  EXPECT_EQ(refused.value["field"], "is_baseline");

  // The case: a new baseline "Job" paying 100, and a sandbox stream
  // of 50. The sandbox's income is 150 whichever way the flag was stored,
  // 1 by the commands or 7 by an older program.
  for (std::int64_t stored : {1, 7}) {
    SCOPED_TRACE(stored);
    const std::int64_t job = create({{"name", "Job"}, {"is_baseline", 1}})["id"];
    sql(fmt::format("UPDATE scenarios SET is_baseline = {} WHERE id = {}", stored, job));
    ok("create_income_stream",
       {{"body", {{"scenario_id", job}, {"label", "Pay"}, {"amount", 100}, {"start_month", "2026-01-01"}}}});
    const std::int64_t box = ok("create_sandbox", {{"body", {{"label", "Side"}}}})["id"];
    json stream = ok("create_sandbox_stream",
                     {{"sandboxId", box}, {"body", {{"label", "Gig"}, {"amount", 50}, {"start_month", "2026-01-01"}}}});
    EXPECT_EQ(count(fmt::format("SELECT scenario_id FROM income_streams WHERE id = {}", stream["id"].get<std::int64_t>())),
              job);
    json months = ok("project", {{"req", {{"start_month", "2026-01"}, {"end_month", "2026-02"}, {"sandbox_id", box}}}})["months"];
    EXPECT_EQ(months["2026-01-01"]["total_income"], 150.0);
    sql(fmt::format("UPDATE scenarios SET is_baseline = 0 WHERE id = {}; UPDATE scenarios SET is_baseline = 1 WHERE id = 1", job));
  }
}

// The database always keeps exactly one baseline: a flag of 1 moves the
// baseline, and the only baseline's flag cannot be cleared.
TEST_F(ScenarioCommands, UpdateNeverLeavesTheDatabaseWithoutABaseline) {
  EXPECT_EQ(fails("update_scenario", {{"scenarioId", 1}, {"body", {{"is_baseline", 0}, {"name", "Renamed"}}}}),
            "update_scenario: invalid: Cannot unset the baseline scenario. Set another as baseline first.");
  EXPECT_EQ(ok("list_scenarios", json::object())[0]["name"], "Current");  // nothing of it was written
  EXPECT_EQ(baselines(), (std::vector<std::int64_t>{1}));

  json two = update(2, {{"is_baseline", 1}});
  EXPECT_EQ(two["is_baseline"], 1);
  EXPECT_EQ(baselines(), (std::vector<std::int64_t>{2}));
  update(1, {{"is_baseline", 1}});
  EXPECT_EQ(baselines(), (std::vector<std::int64_t>{1}));
  // A flag of 0 on a scenario that is not the baseline, or while another
  // baseline remains, is stored as given.
  EXPECT_EQ(update(2, {{"is_baseline", 0}})["is_baseline"], 0);
  sql("UPDATE scenarios SET is_baseline = 1 WHERE id = 2");  // an older file with two baselines
  EXPECT_EQ(update(1, {{"is_baseline", 0}})["is_baseline"], 0);
  EXPECT_EQ(baselines(), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(ok("project", {{"req", {{"start_month", "2030-01"}, {"end_month", "2030-02"}}}})["months"].size(), 2u);
}

TEST_F(ScenarioCommands, UpdateChangesOnlyWhatIsGiven) {
  json before = ok("list_scenarios", json::object())[1];  // "Retirement" sorts after "Current"
  ASSERT_EQ(before["id"], 2);
  EXPECT_EQ(fails("update_scenario", {{"scenarioId", 2}, {"body", {{"name", nullptr}}}}), "name required");
  json same = update(2, {{"name", 5}, {"description", 4}});
  EXPECT_EQ(same["name"], "Retirement");
  EXPECT_TRUE(same["description"].is_null());
  json changed = update(2, {{"name", "Early retirement"}, {"description", "at 55"}});
  EXPECT_EQ(changed["name"], "Early retirement");
  EXPECT_EQ(changed["description"], "at 55");
  EXPECT_EQ(fails("update_scenario", {{"scenarioId", 9}, {"body", json::object()}}),
            "update_scenario: invalid: scenario 9 not found");
}

TEST_F(ScenarioCommands, DeleteRefusesTheBaselineAndTakesItsStreamsAndSwitches) {
  EXPECT_EQ(fails("delete_scenario", {{"scenarioId", 1}}),
            "delete_scenario: invalid: Cannot delete the baseline scenario. Set another as baseline first.");
  EXPECT_EQ(fails("delete_scenario", {{"scenarioId", 9}}), "delete_scenario: invalid: scenario 9 not found");
  ok("create_income_adjustment", {{"body", {{"income_stream_id", 2}, {"effective_month", "2030-01"}, {"new_amount", 1}}}});

  EXPECT_TRUE(ok("delete_scenario", {{"scenarioId", 2}}).is_null());
  // Stream 2 (its only stream) and its adjustment go; switches into it go,
  // the switch out of it keeps a null from_scenario_id.
  EXPECT_EQ(count("SELECT COUNT(*) FROM income_streams WHERE scenario_id = 2"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM amount_changes WHERE item_type = 'income' AND item_id = 2"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM scenario_switches"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM scenario_switches WHERE id = 3 AND from_scenario_id IS NULL"), 1);
}

TEST_F(ScenarioCommands, SwitchesCreateUpdateDelete) {
  const std::pair<json, const char*> refused[] = {
      {json("x"), "to_scenario_id required"},
      {{{"switch_month", "2026-07"}}, "to_scenario_id required"},
      {{{"to_scenario_id", 2}}, "switch_month required"},
      {{{"to_scenario_id", 2}, {"switch_month", "2026-7"}}, "create_scenario_switch: invalid: bad month: 2026-7"},
      {{{"to_scenario_id", 42}, {"switch_month", "2026-07"}}, "create_scenario_switch: sqlite: FOREIGN KEY constraint failed"},
  };
  for (const auto& [body, message] : refused) EXPECT_EQ(fails("create_scenario_switch", {{"body", body}}), message);
  EXPECT_EQ(count("SELECT COUNT(*) FROM scenario_switches"), 3);

  json made = ok("create_scenario_switch", {{"body", {{"to_scenario_id", 2}, {"switch_month", "2026-07-15"}}}});
  EXPECT_EQ(made["switch_month"], "2026-07-01");
  EXPECT_TRUE(made["from_scenario_id"].is_null());
  const std::int64_t id = made["id"];

  auto update = [&](const json& body) { return ok("update_scenario_switch", {{"switchId", id}, {"body", body}}); };
  EXPECT_EQ(update({{"from_scenario_id", nullptr}, {"sandbox_session_id", 1}}), made);
  json changed = update({{"from_scenario_id", 1}, {"to_scenario_id", 1}, {"switch_month", "2027-02"}, {"notes", "n"}});
  EXPECT_EQ(changed["from_scenario_id"], 1);
  EXPECT_EQ(changed["to_scenario_id"], 1);
  EXPECT_EQ(changed["switch_month"], "2027-02-01");
  EXPECT_EQ(changed["notes"], "n");
  EXPECT_EQ(fails("update_scenario_switch", {{"switchId", 99}, {"body", {{"switch_month", "bad"}}}}),
            "update_scenario_switch: invalid: bad month: bad");
  EXPECT_EQ(fails("update_scenario_switch", {{"switchId", 99}, {"body", json::object()}}),
            "update_scenario_switch: invalid: scenario_switch 99 not found");

  EXPECT_TRUE(ok("delete_scenario_switch", {{"switchId", 2}}).is_null());  // a sandbox's switch
  EXPECT_EQ(fails("delete_scenario_switch", {{"switchId", 2}}),
            "delete_scenario_switch: invalid: scenario_switch 2 not found");
}

TEST_F(ScenarioCommands, ListsOrderAndLayers) {
  auto ids = [](const json& rows) {
    std::vector<std::int64_t> out;
    for (const auto& r : rows) out.push_back(r["id"]);
    return out;
  };
  EXPECT_EQ(ids(ok("list_scenarios", json::object())), (std::vector<std::int64_t>{1, 2}));  // by name
  EXPECT_EQ(ids(ok("list_switches", json::object())), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(ok("list_switches", {{"sandboxId", nullptr}}), ok("list_switches", json::object()));
  EXPECT_EQ(ids(ok("list_switches", {{"sandboxId", 1}})), (std::vector<std::int64_t>{2, 1}));  // by month
  EXPECT_EQ(ids(ok("list_switches", {{"sandboxId", 7}})), (std::vector<std::int64_t>{1}));
}

}  // namespace
}  // namespace tillora
