/*
 * Exercises the income stream and adjustment commands against the seeded database, which the
 * counts show holds four streams and thirteen amount_changes rows. Tests call commands through ok,
 * which answers JSON, and fails, which answers the refusal text, then check answers and raw
 * counts. They cover the order in which bad keys are reported, and months stored as the first of
 * their month. They also cover which body keys an update applies or ignores, adjustments sharing
 * one row per month and layer, paycheck counts in the adjustment list, and deletes that take a
 * stream's changes with it.
 */
#include "app/record_command_test.h"

namespace tillora {
namespace {

using nlohmann::json;

class IncomeCommands : public testing::RecordCommandTest {
 protected:
  // The four keys creation requires; scenario 1 exists in the seed.
  json stream_body() {
    return {{"scenario_id", 1}, {"label", "Consulting"}, {"amount", 1200}, {"start_month", "2026-02"}};
  }
  json create(const json& body) { return ok("create_income_stream", {{"body", body}}); }
  json update(std::int64_t id, const json& body) {
    return ok("update_income_stream", {{"streamId", id}, {"body", body}});
  }
  // The seed holds four streams, the count every refusal must leave.
  std::int64_t streams() { return count("SELECT COUNT(*) FROM income_streams"); }
};

// Keys are checked in the order scenario_id, label, amount, start_month, and a value of the wrong
// kind reads as missing, so a numeric label or a string amount is "required". A body that is an
// array is read as having no keys.
TEST_F(IncomeCommands, CreateStreamReportsTheFirstMissingKey) {
  const std::pair<json, const char*> cases[] = {
      {json::object(), "scenario_id required"},
      {json::array(), "scenario_id required"},
      // A number that is no 64-bit integer is refused before any key is read.
      {{{"scenario_id", 5.0}, {"label", "x"}, {"amount", 1}, {"start_month", "2026-01"}},
       "scenario_id must be a whole number"},
      // Past any 64-bit integer: its range, whole or not.
      {{{"scenario_id", 18446744073709551615ULL}, {"label", "x"}, {"amount", 1}, {"start_month", "2026-01"}},
       "scenario_id must be between -1,000,000,000,000 and 1,000,000,000,000"},
      {{{"scenario_id", 1}, {"label", 7}, {"amount", 1}, {"start_month", "2026-01"}}, "label required"},
      {{{"scenario_id", 1}, {"label", "x"}, {"amount", "12"}, {"start_month", "2026-01"}}, "amount required"},
      {{{"scenario_id", 1}, {"label", "x"}, {"amount", 1}}, "start_month required"},
  };
  for (const auto& [body, message] : cases)
    EXPECT_EQ(fails("create_income_stream", {{"body", body}}), message) << body.dump();
  EXPECT_EQ(streams(), 4);
}

// A null or non-string frequency falls back to monthly, and start_month drops its day to the first
// of the month. end_month stays null, and a sandbox_session_id in the body is ignored, leaving
// that column NULL.
TEST_F(IncomeCommands, CreateStreamStoresALiveMonthlyStream) {
  for (const json& frequency : {json(nullptr), json(12)}) {
    json body = stream_body();
    body["frequency"] = frequency;
    body["start_month"] = "2025-03-17";
    body["sandbox_session_id"] = 1;  // not a key of this command
    json row = create(body);
    EXPECT_EQ(row["frequency"], "monthly");
    EXPECT_EQ(row["start_month"], "2025-03-01");
    EXPECT_TRUE(row["end_month"].is_null());
    EXPECT_EQ(count(fmt::format("SELECT COUNT(*) FROM income_streams WHERE id = {} AND sandbox_session_id IS NULL",
                                row["id"].get<std::int64_t>())),
              1);
  }
}

// Each case overrides one key of a valid body. Frequency matching is exact, and a month like
// "2025-3" is refused. A missing scenario is found by a check, while a missing deposit account
// surfaces only as the database's foreign key error.
TEST_F(IncomeCommands, CreateStreamRefusals) {
  const std::pair<json, const char*> cases[] = {
      {{{"frequency", "Monthly"}},
       "create_income_stream: invalid: frequency must be one of [\"weekly\", \"biweekly\", \"monthly\", "
       "\"bimonthly\", \"quarterly\", \"semiannual\", \"annual\"]"},
      {{{"start_month", "2025-3"}}, "create_income_stream: invalid: bad month: 2025-3"},
      {{{"end_month", "later"}}, "create_income_stream: invalid: bad month: later"},
      {{{"scenario_id", 99}}, "create_income_stream: invalid: scenario 99 not found"},
      {{{"deposit_account_id", 99}}, "create_income_stream: sqlite: FOREIGN KEY constraint failed"},
  };
  for (const auto& [change, message] : cases) {
    json body = stream_body();
    body.update(change);
    EXPECT_EQ(fails("create_income_stream", {{"body", body}}), message);
  }
  EXPECT_EQ(streams(), 4);
}

TEST_F(IncomeCommands, UpdateStreamChangesOnlyWhatIsGiven) {
  json before = create(stream_body());
  const std::int64_t id = before["id"];
  // An empty body, a required column in another kind, and a scenario (which
  // a stream never changes) leave the row as it was.
  EXPECT_EQ(update(id, json::object()), before);
  ASSERT_TRUE(update(id, {{"deposit_account_id", 1}, {"notes", "n"}})["deposit_account_id"] == 1);
  // A label of the wrong kind and a scenario_id both leave their columns as they were, and the
  // notes and deposit account set just before are kept.
  json kept = update(id, {{"label", 5}, {"scenario_id", 2}});
  EXPECT_EQ(kept["label"], "Consulting");
  EXPECT_EQ(kept["notes"], "n");
  EXPECT_EQ(kept["deposit_account_id"], 1);
  EXPECT_EQ(kept["scenario_id"], 1);
  // Null empties both optional columns.
  json emptied = update(id, {{"notes", nullptr}, {"deposit_account_id", nullptr}});
  EXPECT_TRUE(emptied["notes"].is_null());
  EXPECT_TRUE(emptied["deposit_account_id"].is_null());

  // A fractional amount is kept as given, and both month columns are stored as the first of their
  // month.
  json changed = update(id, {{"amount", 1300.5}, {"frequency", "biweekly"}, {"start_month", "2026-05-09"},
                             {"end_month", "2027-01-31"}});
  EXPECT_EQ(changed["amount"], 1300.5);
  EXPECT_EQ(changed["frequency"], "biweekly");
  EXPECT_EQ(changed["start_month"], "2026-05-01");
  EXPECT_EQ(changed["end_month"], "2027-01-01");
  // An optional column is emptied by null alone: a value of another kind keeps it.
  update(id, {{"end_month", "2027-01"}});
  EXPECT_EQ(update(id, {{"end_month", 7}})["end_month"], "2027-01-01");
  EXPECT_TRUE(update(id, {{"end_month", nullptr}})["end_month"].is_null());
}

// Stream 99 does not exist, yet each bad value is reported before that; only the empty body
// reaches the lookup. Stream 1 exists, so account 77 fails at the foreign key.
TEST_F(IncomeCommands, UpdateStreamChecksValuesBeforeTheStream) {
  const std::pair<json, const char*> cases[] = {
      {{{"frequency", "daily"}},
       "update_income_stream: invalid: frequency must be one of [\"weekly\", \"biweekly\", \"monthly\", "
       "\"bimonthly\", \"quarterly\", \"semiannual\", \"annual\"]"},
      {{{"start_month", "soon"}}, "update_income_stream: invalid: bad month: soon"},
      {{{"end_month", "2027"}}, "update_income_stream: invalid: bad month: 2027"},
      {json::object(), "update_income_stream: invalid: income_stream 99 not found"},
  };
  for (const auto& [body, message] : cases)
    EXPECT_EQ(fails("update_income_stream", {{"streamId", 99}, {"body", body}}), message);
  EXPECT_EQ(fails("update_income_stream", {{"streamId", 1}, {"body", {{"deposit_account_id", 77}}}}),
            "update_income_stream: sqlite: FOREIGN KEY constraint failed");
}

// Lists are sorted by label. The full list shows the created stream with two seeded ones, scenario
// 1 holds Consulting and Salary, and an unknown scenario answers an empty array rather than
// failing.
TEST_F(IncomeCommands, ListsShowLiveStreamsByLabel) {
  create(stream_body());
  auto labels = [](const json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r["label"]);
    return out;
  };
  EXPECT_EQ(labels(ok("list_income_streams", json::object())),
            (std::vector<std::string>{"Consulting", "Pension", "Salary"}));
  json scenario1 = ok("list_scenario_income_streams", {{"scenarioId", 1}});
  EXPECT_EQ(labels(scenario1), (std::vector<std::string>{"Consulting", "Salary"}));
  EXPECT_EQ(scenario1[1]["escalation_rate"], 0.03);  // every column is listed
  EXPECT_EQ(ok("list_scenario_income_streams", {{"scenarioId", 42}}), json::array());
}

// An adjustment for the same stream, month and layer updates the existing row. The second keeps
// the first's id and takes 1950, and since it was sent without a label it keeps "COLA". The same
// month with sandbox_session_id 1 is its own row, making two for stream 2.
TEST_F(IncomeCommands, AdjustmentsOfOneMonthAndLayerShareOneRow) {
  auto adjust = [&](const json& body) { return ok("create_income_adjustment", {{"body", body}}); };
  json first = adjust({{"income_stream_id", 2}, {"effective_month", "2030-01"}, {"new_amount", 1900}, {"label", "COLA"}});
  EXPECT_EQ(first["effective_month"], "2030-01-01");
  EXPECT_EQ(first["income_stream_id"], 2);
  json second = adjust({{"income_stream_id", 2}, {"effective_month", "2030-01-20"}, {"new_amount", 1950}});
  EXPECT_EQ(second["id"], first["id"]);
  EXPECT_EQ(second["new_amount"], 1950.0);
  EXPECT_EQ(second["label"], "COLA");
  json layer = adjust({{"income_stream_id", 2}, {"effective_month", "2030-01"}, {"new_amount", 2000},
                       {"sandbox_session_id", 1}});
  EXPECT_NE(layer["id"], first["id"]);
  EXPECT_EQ(count("SELECT COUNT(*) FROM amount_changes WHERE item_type = 'income' AND item_id = 2"), 2);

  // A sandbox's cut-off holds its month in that layer only.
  sql("INSERT INTO amount_changes (item_type, item_id, effective_month, kind, sandbox_session_id) "
                 "VALUES ('income', 2, '2031-01-01', 'ends', 2)");
  // The 'ends' row inserted for sandbox 2 in 2031-01 refuses an adjustment there within that
  // sandbox. The same month in the base layer, below, is accepted.
  EXPECT_EQ(fails("create_income_adjustment",
                  {{"body", {{"income_stream_id", 2}, {"effective_month", "2031-01"}, {"new_amount", 1}, {"sandbox_session_id", 2}}}}),
            "create_income_adjustment: invalid: this scenario ends the income that month; remove the end first");
  adjust({{"income_stream_id", 2}, {"effective_month", "2031-01"}, {"new_amount", 1}});
}

// Required keys are reported in the order stream, month, amount, and a boolean amount counts as
// missing. The seed's thirteen amount_changes rows are untouched afterwards.
TEST_F(IncomeCommands, CreateAdjustmentRefusals) {
  const std::pair<json, const char*> cases[] = {
      {{{"effective_month", "2030-01"}, {"new_amount", 1}}, "income_stream_id required"},
      {{{"income_stream_id", 2}, {"new_amount", 1}}, "effective_month required"},
      {{{"income_stream_id", 2}, {"effective_month", "2030-01"}, {"new_amount", true}}, "new_amount required"},
      {{{"income_stream_id", 99}, {"effective_month", "2030-01"}, {"new_amount", 1}},
       "create_income_adjustment: invalid: income_stream 99 not found"},
      {{{"income_stream_id", 2}, {"effective_month", "2030/01"}, {"new_amount", 1}},
       "create_income_adjustment: invalid: bad month: 2030/01"},
      {{{"income_stream_id", 2}, {"effective_month", "2030-01"}, {"new_amount", 1}, {"sandbox_session_id", 9}},
       "create_income_adjustment: sqlite: FOREIGN KEY constraint failed"},
  };
  for (const auto& [body, message] : cases) EXPECT_EQ(fails("create_income_adjustment", {{"body", body}}), message);
  EXPECT_EQ(count("SELECT COUNT(*) FROM amount_changes"), 13);
}

TEST_F(IncomeCommands, UpdateAdjustmentMovesAndChangesOnlyIncomeRows) {
  // income_stream_id in the body is not applied, so the row stays on stream 1, and the month drops
  // its day. An empty body then answers the same row unchanged.
  json moved = ok("update_income_adjustment", {{"adjId", 1}, {"body", {{"effective_month", "2025-02-14"}, {"new_amount", 2650}, {"income_stream_id", 2}}}});
  EXPECT_EQ(moved["effective_month"], "2025-02-01");
  EXPECT_EQ(moved["new_amount"], 2650.0);
  EXPECT_EQ(moved["income_stream_id"], 1);
  EXPECT_EQ(ok("update_income_adjustment", {{"adjId", 1}, {"body", json::object()}}), moved);

  // Stream 1 already has a live base row in 2026-01 (a percent change).
  EXPECT_EQ(fails("update_income_adjustment", {{"adjId", 1}, {"body", {{"effective_month", "2026-01"}}}}),
            "update_income_adjustment: invalid: income_stream 1 already has an adjustment for 2026-01-01");
  // Row 5 exists but belongs to a bill, so the income command reports it not found.
  EXPECT_EQ(fails("update_income_adjustment", {{"adjId", 5}, {"body", {{"new_amount", 1}}}}),
            "update_income_adjustment: invalid: income_adjustment 5 not found");
  // The month is checked before row 99 is looked up.
  EXPECT_EQ(fails("update_income_adjustment", {{"adjId", 99}, {"body", {{"effective_month", "x"}}}}),
            "update_income_adjustment: invalid: bad month: x");
}

// The paychecks each adjustment's first month holds, as the forecast counts
// them: January 2027 has five Fridays, February 2027 four.
TEST_F(IncomeCommands, TheAdjustmentListCountsThePaychecksOfEachMonth) {
  // paychecks is a count only for weekly and biweekly streams, and null for monthly or annual
  // ones. A date such as 2027-02-15 counts its month, February.
  const struct {
    const char* frequency;
    const char* month;
    json paychecks;
  } cases[] = {
      {"weekly", "2027-01", 5},       {"weekly", "2027-02-15", 4}, {"biweekly", "2027-01", 2},
      {"biweekly", "2027-02", 2},     {"monthly", "2027-01", nullptr}, {"annual", "2027-01", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.frequency, c.month));
    json body = stream_body();
    body["frequency"] = c.frequency;
    // Each case creates its own stream so its list holds just the one adjustment.
    const std::int64_t id = create(body)["id"];
    ok("create_income_adjustment",
       {{"body", {{"income_stream_id", id}, {"effective_month", c.month}, {"new_amount", 900}}}});
    const json listed = ok("list_adjustments", {{"streamId", id}});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["paychecks"], c.paychecks);
  }
}

TEST_F(IncomeCommands, DeletesAndTheAdjustmentList) {
  // Every 'set' row of the stream, in every layer; percent rows are not listed.
  ok("create_income_adjustment", {{"body", {{"income_stream_id", 1}, {"effective_month", "2027-01"}, {"new_amount", 3000}, {"sandbox_session_id", 2}}}});
  // Stream 1 lists its seeded set row, 2600, first and the sandbox 2 row just created second. Each
  // listed row has eight keys.
  json listed = ok("list_adjustments", {{"streamId", 1}});
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["id"], 1);
  EXPECT_EQ(listed[0]["new_amount"], 2600);
  EXPECT_EQ(listed[1]["sandbox_session_id"], 2);
  EXPECT_EQ(listed[0].size(), 8u);

  EXPECT_EQ(fails("delete_income_adjustment", {{"adjId", 5}}),
            "delete_income_adjustment: invalid: income_adjustment 5 not found");  // a bill's change
  EXPECT_TRUE(ok("delete_income_adjustment", {{"adjId", 2}}).is_null());  // any kind of income change
  EXPECT_EQ(fails("delete_income_adjustment", {{"adjId", 2}}),
            "delete_income_adjustment: invalid: income_adjustment 2 not found");

  // Deleting the stream removes its adjustments too, leaving the list empty and no income rows for
  // it in amount_changes.
  EXPECT_TRUE(ok("delete_income_stream", {{"streamId", 1}}).is_null());
  EXPECT_EQ(ok("list_adjustments", {{"streamId", 1}}), json::array());
  EXPECT_EQ(count("SELECT COUNT(*) FROM amount_changes WHERE item_type = 'income' AND item_id = 1"), 0);
  EXPECT_EQ(fails("delete_income_stream", {{"streamId", 1}}), "delete_income_stream: invalid: income_stream 1 not found");
}

}  // namespace
}  // namespace tillora
