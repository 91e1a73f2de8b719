/*
 * Tests drive the sandbox layer commands by name through the record-command fixture against the
 * sample file, then check answers, refusal messages and the tables by direct SQL. Each test starts
 * with an empty sandbox 3, so items created there are the only rows of that layer. Refusal tests
 * snapshot every item row with items() before the calls and compare it after, which shows that a
 * refused command stored nothing. Projection tests compare a sandbox's projection with the live
 * one month by month, so the layer's bill and cutoff must be the only difference.
 */
#include "app/record_command_test.h"

namespace tillora {
namespace {

using nlohmann::json;

// The sample file: live streams 1 (Salary) and 2, live bills 1-5 and 8;
// sandbox 1 holds stream 3 and bill 6, sandbox 2 stream 4 and bill 7.
// Sandbox 3 is made empty for each test.
class SandboxLayerCommands : public testing::RecordCommandTest {
 protected:
  // Inserted with no streams, bills or markers, so sandbox 3's lists start empty and a later
  // list's first row is the item the test created.
  SandboxLayerCommands() { sql("INSERT INTO sandbox_sessions (id, label) VALUES (3, 'Empty')"); }

  // The smallest bodies a create accepts: label, amount and start_month, the three keys the
  // creates require, with frequency and every optional key left out.
  static json stream_body() { return {{"label", "Lodger"}, {"amount", 700}, {"start_month", "2026-03-01"}}; }
  static json bill_body() { return {{"label", "Mortgage"}, {"amount", 1500}, {"start_month", "2026-03-01"}}; }
  json create_stream(std::int64_t sandbox, const json& body) {
    return ok("create_sandbox_stream", {{"sandboxId", sandbox}, {"body", body}});
  }
  json create_bill(std::int64_t sandbox, const json& body) {
    return ok("create_sandbox_bill", {{"sandboxId", sandbox}, {"body", body}});
  }
  // Counts the rows of a table that match a SQL condition; the default "1" is always true, so
  // rows("bills") counts the whole table.
  std::int64_t rows(std::string_view table, std::string_view where = "1") {
    return count(fmt::format("SELECT COUNT(*) FROM {} WHERE {}", table, where));
  }
  // Every row of the item tables, so a refusal can be shown to change nothing.
  std::string items() {
    // Opened read-only, so taking the snapshot cannot itself change the file.
    auto c = sqlite::Connection::open(path_, sqlite::OpenMode::read_only).value();
    // Joins each row's columns into one string per table, and the three tables with '|'. ifnull
    // gives null columns a visible '-', because in SQLite concatenating a null yields null, and
    // group_concat would then drop that whole row from the snapshot.
    return testing::text(c, "SELECT (SELECT group_concat(id || label || amount || frequency || start_month || "
                            "ifnull(end_month, '-') || ifnull(sandbox_session_id, '-'), ';') FROM income_streams) || "
                            "'|' || (SELECT group_concat(id || label || default_amount || frequency || start_month || "
                            "ifnull(sandbox_session_id, '-'), ';') FROM bills) || '|' || (SELECT group_concat(id || "
                            "item_type || item_id || effective_month || kind || ifnull(sandbox_session_id, '-'), ';') "
                            "FROM amount_changes)");
  }
};

// The frequency 4 is not text and falls back to the default monthly; the start month "2026-03" is
// stored as "2026-03-01". Unset optional keys come back as null.
TEST_F(SandboxLayerCommands, CreatesTakeDefaultsAndStoreMonthsAsFirstDays) {
  json stream = create_stream(3, {{"label", "Lodger"}, {"amount", 700}, {"start_month", "2026-03"}, {"frequency", 4}});
  EXPECT_EQ(stream, (json{{"id", stream["id"]},
                          {"label", "Lodger"},
                          {"amount", 700.0},
                          {"frequency", "monthly"},
                          {"start_month", "2026-03-01"},
                          {"end_month", nullptr},
                          {"deposit_account_id", nullptr},
                          {"sandbox_session_id", 3},
                          {"escalation_rate", nullptr}}));
  // The answer leaves out scenario_id, so the check reads it from the table and expects the new
  // stream to carry scenario 1.
  EXPECT_EQ(count(fmt::format("SELECT scenario_id FROM income_streams WHERE id = {}", stream["id"].get<int>())), 1);

  // A mid-month start 2026-03-15 is stored as 2026-03-01 and the end 2030-12 as 2030-12-01. The
  // body's amount comes back as default_amount, and the missing frequency defaults to monthly.
  json bill = create_bill(3, {{"label", "Mortgage"}, {"amount", 120}, {"start_month", "2026-03-15"},
                              {"end_month", "2030-12"}, {"category", "Housing"}, {"pay_from_account_id", 1}});
  EXPECT_EQ(bill["default_amount"], 120.0);
  EXPECT_EQ(bill["start_month"], "2026-03-01");
  EXPECT_EQ(bill["end_month"], "2030-12-01");
  EXPECT_EQ(bill["category"], "Housing");
  EXPECT_EQ(bill["pay_from_account_id"], 1);
  EXPECT_EQ(bill["frequency"], "monthly");

  // Income takes weekly and biweekly; bills take neither.
  for (const char* f : {"weekly", "biweekly"}) {
    json body = stream_body();
    body["frequency"] = f;
    EXPECT_EQ(create_stream(3, body)["frequency"], f);
  }
  // The sandbox's projection loads what was stored.
  Answer p = dispatch("project", {{"req", {{"start_month", "2026-03"}, {"end_month", "2026-04"}, {"sandbox_id", 3}}}});
  ASSERT_TRUE(p.ok()) << p.message();
  EXPECT_EQ(p.json()["months"]["2026-03-01"]["bills_applied"][std::to_string(bill["id"].get<int>())], 120.0);
}

TEST_F(SandboxLayerCommands, BodyRefusalsNameTheFirstMissingKey) {
  // Each body misses or mistypes one key, and the message names the first missing one in the order
  // label, amount, start_month. A key of the wrong JSON type counts as absent: an array body lacks
  // label, the string "12" is no amount, and the number 202601 is no start_month.
  const std::pair<json, const char*> item_cases[] = {
      {json::object(), "label required"},
      {json::array(), "label required"},
      {{{"amount", 1}, {"start_month", "2026-01-01"}}, "label required"},
      {{{"label", "x"}, {"amount", nullptr}, {"start_month", "2026-01-01"}}, "amount required"},
      {{{"label", "x"}, {"amount", "12"}}, "amount required"},
      {{{"label", "x"}, {"amount", 1}, {"start_month", 202601}}, "start_month required"},
  };
  // Both creates read their common keys through read_recurring_fields, so each body gets the same
  // message from either command.
  for (const auto& [body, message] : item_cases) {
    EXPECT_EQ(fails("create_sandbox_stream", {{"sandboxId", 3}, {"body", body}}), message) << body.dump();
    EXPECT_EQ(fails("create_sandbox_bill", {{"sandboxId", 3}, {"body", body}}), message) << body.dump();
  }
  // The marker keys go through required_integer and required_text: 1.0 gets its own whole-number
  // message, while the string "1" counts as missing.
  const std::tuple<const char*, json, const char*> marker_cases[] = {
      {"create_sandbox_cutoff", json::object(), "income_stream_id required"},
      {"create_sandbox_cutoff", {{"income_stream_id", 1.0}, {"cutoff_month", "2026-01-01"}}, "income_stream_id must be a whole number"},
      {"create_sandbox_cutoff", {{"income_stream_id", "1"}, {"cutoff_month", "2026-01-01"}}, "income_stream_id required"},
      {"create_sandbox_cutoff", {{"income_stream_id", 1}}, "cutoff_month required"},
      {"create_sandbox_bill_stop", {{"stop_month", "2026-01-01"}}, "bill_id required"},
      {"create_sandbox_bill_stop", {{"bill_id", 1}, {"stop_month", nullptr}}, "stop_month required"},
  };
  for (const auto& [command, body, message] : marker_cases)
    EXPECT_EQ(fails(command, {{"sandboxId", 3}, {"body", body}}), message) << command << body.dump();
  // The sample's 4 streams, 8 bills and 13 amount changes are unchanged, so no refused body stored
  // anything.
  EXPECT_EQ(rows("income_streams"), 4);
  EXPECT_EQ(rows("bills"), 8);
  EXPECT_EQ(rows("amount_changes"), 13);
}

// These refusals come after the body was read, from the store or from SQLite; unlike the body
// refusals above, each message carries the command name as a prefix.
TEST_F(SandboxLayerCommands, WriteRefusalsCarryTheCommandPrefixAndStoreNothing) {
  const std::string before = items();
  // The cutoff for sandbox 99 is refused even though stream 1 is live, and "2026-1" is not taken
  // as a month. The unknown account 77 passes the store's own checks and fails only at SQLite's
  // foreign key.
  const std::tuple<const char*, json, std::string> cases[] = {
      {"create_sandbox_stream", {{"sandboxId", 99}, {"body", stream_body()}},
       "create_sandbox_stream: invalid: sandbox_session 99 not found"},
      {"create_sandbox_bill", {{"sandboxId", 99}, {"body", bill_body()}},
       "create_sandbox_bill: invalid: sandbox_session 99 not found"},
      {"create_sandbox_cutoff", {{"sandboxId", 99}, {"body", {{"income_stream_id", 1}, {"cutoff_month", "2026-01-01"}}}},
       "create_sandbox_cutoff: invalid: sandbox_session 99 not found"},
      {"create_sandbox_stream", {{"sandboxId", 3}, {"body", {{"label", "x"}, {"amount", 1}, {"start_month", "2026-1"}}}},
       "create_sandbox_stream: invalid: bad month: 2026-1"},
      {"create_sandbox_bill",
       {{"sandboxId", 3}, {"body", {{"label", "x"}, {"amount", 1}, {"start_month", "2026-01-01"}, {"end_month", "never"}}}},
       "create_sandbox_bill: invalid: bad month: never"},
      {"create_sandbox_bill_stop", {{"sandboxId", 3}, {"body", {{"bill_id", 1}, {"stop_month", "soon"}}}},
       "create_sandbox_bill_stop: invalid: bad month: soon"},
      {"create_sandbox_stream",
       {{"sandboxId", 3}, {"body", {{"label", "x"}, {"amount", 1}, {"start_month", "2026-01-01"}, {"frequency", "daily"}}}},
       R"(create_sandbox_stream: invalid: frequency must be one of ["weekly", "biweekly", "monthly", "bimonthly", "quarterly", "semiannual", "annual"])"},
      {"create_sandbox_bill",
       {{"sandboxId", 3}, {"body", {{"label", "x"}, {"amount", 1}, {"start_month", "2026-01-01"}, {"frequency", "weekly"}}}},
       R"(create_sandbox_bill: invalid: bill frequency must be one of ["monthly", "bimonthly", "quarterly", "semiannual", "annual"])"},
      {"create_sandbox_bill",
       {{"sandboxId", 3}, {"body", {{"label", "x"}, {"amount", 1}, {"start_month", "2026-01-01"}, {"pay_from_account_id", 77}}}},
       "create_sandbox_bill: sqlite: FOREIGN KEY constraint failed"},
  };
  for (const auto& [command, args, message] : cases) EXPECT_EQ(fails(command, args), message) << command;
  // The snapshot matches after every case, the foreign key failure included, so no refused write
  // left a partial row.
  EXPECT_EQ(items(), before);
}

// A patch changes only the keys it gives: the bill's annual frequency, end month, category and
// account stay as created.
TEST_F(SandboxLayerCommands, UpdateKeepsWhatTheBodyLeavesOut) {
  json bill = create_bill(3, {{"label", "Car insurance"}, {"amount", 600}, {"frequency", "annual"},
                              {"start_month", "2026-03"}, {"end_month", "2030-12"}, {"category", "Insurance"},
                              {"pay_from_account_id", 1}});
  json changed = ok("update_sandbox_bill", {{"sandboxId", 3},
                                            {"billId", bill["id"]},
                                            {"body", {{"label", "Insurance"}, {"amount", 650}, {"start_month", "2027-03"}}}});
  // The expected bill is the created one with just the three patched fields replaced; the body's
  // amount maps to default_amount and its start month 2027-03 to 2027-03-01.
  json want = bill;
  want.update({{"label", "Insurance"}, {"default_amount", 650.0}, {"start_month", "2027-03-01"}});
  EXPECT_EQ(changed, want);
  // Still once a year in the what-if, not every month.
  Answer p = dispatch("project", {{"req", {{"start_month", "2027-03"}, {"end_month", "2028-02"}, {"sandbox_id", 3}}}});
  ASSERT_TRUE(p.ok()) << p.message();
  const json months = p.json()["months"];
  double paid = 0;
  for (const auto& [month, m] : months.items())
    paid += m["bills_applied"].value(std::to_string(bill["id"].get<int>()), 0.0);
  EXPECT_EQ(paid, 650.0);

  json stream = create_stream(3, {{"label", "Lodger"}, {"amount", 700}, {"frequency", "weekly"},
                                  {"start_month", "2026-03"}, {"end_month", "2030-01"}, {"deposit_account_id", 1},
                                  {"escalation_rate", 0.03}});
  // Only the amount is patched: weekly, the end month, the deposit account and the escalation rate
  // of 0.03 all stay.
  want = stream;
  want["amount"] = 750.0;
  EXPECT_EQ(ok("update_sandbox_stream", {{"sandboxId", 3}, {"streamId", stream["id"]}, {"body", {{"amount", 750}}}}),
            want);
  // An end month before the kept start month is refused.
  EXPECT_EQ(fails("update_sandbox_stream", {{"sandboxId", 3}, {"streamId", stream["id"]}, {"body", {{"end_month", "2026-01"}}}}),
            "update_sandbox_stream: invalid: end month cannot be before the start month");
  // This message has no command prefix, like the create body refusals, while the store's refusals
  // around it carry one.
  EXPECT_EQ(fails("update_sandbox_bill", {{"sandboxId", 3}, {"billId", bill["id"]}, {"body", {{"amount", -1}}}}),
            "amount must be non-negative");
  // A patched frequency is checked against the bill frequencies just as a create's is.
  EXPECT_EQ(fails("update_sandbox_bill", {{"sandboxId", 3}, {"billId", bill["id"]}, {"body", {{"frequency", "weekly"}}}}),
            R"(update_sandbox_bill: invalid: bill frequency must be one of ["monthly", "bimonthly", "quarterly", "semiannual", "annual"])");
  // The refused updates left the earlier 650 in place.
  EXPECT_EQ(ok("list_sandbox_bills", {{"sandboxId", 3}})[0]["default_amount"], 650.0);
}

// Both ids must match: a live item (1), another sandbox's item (4 or 7) and an unknown id (500)
// are refused as not found, and for the unknown sandbox 99 the sandbox is named rather than the
// item, even though item 3 or 6 exists.
TEST_F(SandboxLayerCommands, UpdatesAndDeletesReachOnlyTheSandboxsOwnItems) {
  const std::string before = items();
  const std::tuple<const char*, json, const char*> cases[] = {
      // a live item, another sandbox's item, an id that names nothing, a sandbox that does not exist
      {"update_sandbox_stream", {{"sandboxId", 1}, {"streamId", 1}, {"body", stream_body()}},
       "update_sandbox_stream: invalid: income_stream 1 not found"},
      {"update_sandbox_stream", {{"sandboxId", 1}, {"streamId", 4}, {"body", stream_body()}},
       "update_sandbox_stream: invalid: income_stream 4 not found"},
      {"update_sandbox_stream", {{"sandboxId", 1}, {"streamId", 500}, {"body", stream_body()}},
       "update_sandbox_stream: invalid: income_stream 500 not found"},
      {"update_sandbox_stream", {{"sandboxId", 99}, {"streamId", 3}, {"body", stream_body()}},
       "update_sandbox_stream: invalid: sandbox_session 99 not found"},
      {"update_sandbox_bill", {{"sandboxId", 1}, {"billId", 1}, {"body", bill_body()}},
       "update_sandbox_bill: invalid: bill 1 not found"},
      {"update_sandbox_bill", {{"sandboxId", 1}, {"billId", 7}, {"body", bill_body()}},
       "update_sandbox_bill: invalid: bill 7 not found"},
      {"update_sandbox_bill", {{"sandboxId", 99}, {"billId", 6}, {"body", bill_body()}},
       "update_sandbox_bill: invalid: sandbox_session 99 not found"},
      {"delete_sandbox_stream", {{"sandboxId", 1}, {"streamId", 1}}, "delete_sandbox_stream: invalid: income_stream 1 not found"},
      {"delete_sandbox_stream", {{"sandboxId", 1}, {"streamId", 4}}, "delete_sandbox_stream: invalid: income_stream 4 not found"},
      {"delete_sandbox_stream", {{"sandboxId", 99}, {"streamId", 3}}, "delete_sandbox_stream: invalid: sandbox_session 99 not found"},
      {"delete_sandbox_bill", {{"sandboxId", 1}, {"billId", 1}}, "delete_sandbox_bill: invalid: bill 1 not found"},
      {"delete_sandbox_bill", {{"sandboxId", 1}, {"billId", 7}}, "delete_sandbox_bill: invalid: bill 7 not found"},
      {"delete_sandbox_bill", {{"sandboxId", 1}, {"billId", 500}}, "delete_sandbox_bill: invalid: bill 500 not found"},
      {"delete_sandbox_bill", {{"sandboxId", 99}, {"billId", 6}}, "delete_sandbox_bill: invalid: sandbox_session 99 not found"},
  };
  for (const auto& [command, args, message] : cases) EXPECT_EQ(fails(command, args), message) << args.dump();
  EXPECT_EQ(items(), before);

  // The sandbox's own bill goes, with every amount change of it.
  Answer a = dispatch("delete_sandbox_bill", {{"sandboxId", 1}, {"billId", 6}});
  ASSERT_TRUE(a.ok()) << a.message();
  EXPECT_TRUE(a.value.is_null());
  EXPECT_EQ(rows("bills", "id = 6"), 0);
  EXPECT_EQ(rows("amount_changes", "item_type = 'bill' AND item_id = 6"), 0);
  // With stream 3 gone, sandbox 1 has no streams left, and its list answers an empty array rather
  // than null.
  EXPECT_TRUE(ok("delete_sandbox_stream", {{"sandboxId", 1}, {"streamId", 3}}).is_null());
  EXPECT_EQ(ok("list_sandbox_streams", {{"sandboxId", 1}}), json::array());
}

// A second cutoff of the same stream in the same sandbox replaces the first: the later month
// 2026-09 is answered, and the list still holds one row.
TEST_F(SandboxLayerCommands, OneCutoffPerStreamAndSandbox) {
  auto cut = [&](std::int64_t sandbox, std::int64_t stream, const char* month) {
    return ok("create_sandbox_cutoff",
              {{"sandboxId", sandbox}, {"body", {{"income_stream_id", stream}, {"cutoff_month", month}}}});
  };
  cut(3, 1, "2026-05-01");
  EXPECT_EQ(cut(3, 1, "2026-09"),
            (json{{"cutoff_month", "2026-09-01"}, {"income_stream_id", 1}, {"sandbox_session_id", 3}}));
  json listed = ok("list_sandbox_cutoffs", {{"sandboxId", 3}});
  ASSERT_EQ(listed.size(), 1u);
  // The list names the month effective_month where the create answered cutoff_month, and each
  // listed row has four fields.
  EXPECT_EQ(listed[0]["effective_month"], "2026-09-01");
  EXPECT_EQ(listed[0]["income_stream_id"], 1);
  EXPECT_EQ(listed[0].size(), 4u);

  // The same stream cut in another sandbox is that sandbox's own cutoff.
  cut(2, 1, "2027-01-01");
  EXPECT_TRUE(ok("delete_sandbox_cutoff", {{"sandboxId", 3}, {"streamId", 1}}).is_null());
  EXPECT_EQ(ok("list_sandbox_cutoffs", {{"sandboxId", 3}}), json::array());
  EXPECT_EQ(ok("list_sandbox_cutoffs", {{"sandboxId", 2}}).size(), 1u);

  // A stop needs a live item or one of the same sandbox.
  EXPECT_EQ(cut(1, 3, "2026-01-01")["income_stream_id"], 3);
  const std::string before = items();
  EXPECT_EQ(fails("create_sandbox_cutoff", {{"sandboxId", 3}, {"body", {{"income_stream_id", 3}, {"cutoff_month", "2026-01-01"}}}}),
            "create_sandbox_cutoff: invalid: income_stream 3 not found");
  EXPECT_EQ(fails("create_sandbox_cutoff", {{"sandboxId", 3}, {"body", {{"income_stream_id", 42}, {"cutoff_month", "2026-01-01"}}}}),
            "create_sandbox_cutoff: invalid: income_stream 42 not found");
  EXPECT_EQ(fails("create_sandbox_bill_stop", {{"sandboxId", 3}, {"body", {{"bill_id", 6}, {"stop_month", "2026-01-01"}}}}),
            "create_sandbox_bill_stop: invalid: bill 6 not found");
  EXPECT_EQ(items(), before);

  json stop = ok("create_sandbox_bill_stop", {{"sandboxId", 3}, {"body", {{"bill_id", 1}, {"stop_month", "2026-04-01"}}}});
  EXPECT_EQ(stop, (json{{"bill_id", 1}, {"sandbox_session_id", 3}, {"stop_month", "2026-04-01"}}));
  json stops = ok("list_sandbox_bill_stops", {{"sandboxId", 3}});
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0]["bill_id"], 1);
  // The bill stop is not written as a live 'ends' amount change of bill 1, so the live bill's own
  // schedule is untouched.
  EXPECT_EQ(rows("amount_changes", "item_type = 'bill' AND item_id = 1 AND sandbox_session_id IS NULL AND kind = 'ends'"), 0);
}

// Removing a marker that does not exist, in the empty sandbox 3 or the unknown sandbox 99, still
// answers null and changes nothing.
TEST_F(SandboxLayerCommands, MarkerDeletesAndListsAnswerEmptyForAnythingElse) {
  const std::string before = items();
  for (const auto& [command, key] : {std::pair{"delete_sandbox_cutoff", "streamId"}, {"delete_sandbox_bill_stop", "billId"}}) {
    for (std::int64_t sandbox : {3, 99}) {
      Answer a = dispatch(command, {{"sandboxId", sandbox}, {key, 1}});
      ASSERT_TRUE(a.ok()) << command << ": " << a.message();
      EXPECT_TRUE(a.value.is_null());
    }
  }
  // Sandbox 1 stops its own bill 6; another sandbox's removal leaves that stop.
  EXPECT_TRUE(ok("delete_sandbox_bill_stop", {{"sandboxId", 2}, {"billId", 6}}).is_null());
  EXPECT_EQ(items(), before);
  EXPECT_TRUE(ok("delete_sandbox_bill_stop", {{"sandboxId", 1}, {"billId", 6}}).is_null());
  EXPECT_EQ(ok("list_sandbox_bill_stops", {{"sandboxId", 1}}), json::array());

  // Every layer list of the unknown sandbox 99 answers an empty array rather than a refusal.
  for (const char* list : {"list_sandbox_streams", "list_sandbox_bills", "list_sandbox_cutoffs", "list_sandbox_bill_stops"})
    EXPECT_EQ(ok(list, {{"sandboxId", 99}}), json::array()) << list;
  // The sample's labels show each list reads only the named sandbox's rows.
  EXPECT_EQ(ok("list_sandbox_streams", {{"sandboxId", 1}})[0]["label"], "Side gig");
  EXPECT_EQ(ok("list_sandbox_bills", {{"sandboxId", 2}})[0]["label"], "Other layer bill");
}

// A sandbox's projection is the live projection plus exactly its layer: one
// added bill and one live stream cut off.
// A sandbox bill's schedule is written by the live bill's commands, but its
// rows belong to the bill's layer: they were stored as live rows, which a
// duplicate of the sandbox left behind. Within the layer the entries follow
// the schedule's own rules, and a live bill's schedule is untouched.
TEST_F(SandboxLayerCommands, ScheduleOfASandboxBillBelongsToItsLayer) {
  // The bill belongs to sandbox 3. The schedule and override commands below take no sandbox
  // argument, yet layer_of reads their rows back as sandbox 3's.
  const std::int64_t bill = create_bill(3, bill_body())["id"];
  auto layer_of = [&](const json& entry) {
    return testing::text(sqlite::Connection::open(path_, sqlite::OpenMode::read_only).value(),
                         fmt::format("SELECT ifnull(sandbox_session_id, 'live') FROM amount_changes WHERE id = {}",
                                     entry["id"].get<std::int64_t>()));
  };
  // Counted beforehand, so only the live bill 8's entry may add a live row.
  const std::int64_t live_rows = rows("amount_changes", "sandbox_session_id IS NULL");
  json entry = ok("create_bill_schedule", {{"body", {{"bill_id", bill}, {"effective_month", "2026-06"}, {"amount", 1600}}}});
  // A second entry for the same bill and month replaces the first in place: same id, amount 1650.
  json again = ok("create_bill_schedule", {{"body", {{"bill_id", bill}, {"effective_month", "2026-06"}, {"amount", 1650}}}});
  json month = ok("set_month_override", {{"body", {{"bill_id", bill}, {"effective_month", "2026-08"}, {"amount", 20}}}});
  json live = ok("create_bill_schedule", {{"body", {{"bill_id", 8}, {"effective_month", "2026-06"}, {"amount", 1300}}}});
  EXPECT_EQ(layer_of(entry), "3");
  EXPECT_EQ(again["id"], entry["id"]);  // the same month's entry, replaced in place
  EXPECT_EQ(again["amount"], 1650.0);
  EXPECT_EQ(layer_of(month), "3");
  EXPECT_EQ(layer_of(live), "live");
  EXPECT_EQ(rows("amount_changes", "sandbox_session_id IS NULL"), live_rows + 1);
  // The layer's entry is the user's to change, as a live bill's is.
  EXPECT_EQ(ok("update_bill_schedule", {{"entryId", entry["id"]}, {"body", {{"effective_month", "2026-07"}}}})["effective_month"],
            "2026-07-01");

  auto project = [&](std::optional<std::int64_t> sandbox) {
    json req = {{"start_month", "2026-06"}, {"end_month", "2026-08"}};
    if (sandbox) req["sandbox_id"] = *sandbox;
    return ok("project", {{"req", req}})["months"];
  };
  // With the entry moved to July, June shows the bill's base 1500, July the scheduled 1650 and
  // August the one-month override of 20.
  json months = project(3);
  const std::string key = std::to_string(bill);
  EXPECT_EQ(months["2026-06-01"]["bills_applied"][key], 1500.0);
  EXPECT_EQ(months["2026-07-01"]["bills_applied"][key], 1650.0);
  EXPECT_EQ(months["2026-08-01"]["bills_applied"][key], 20.0);
  // The live projection carries no sandbox bill in any month.
  EXPECT_FALSE(project(std::nullopt)["2026-07-01"]["bills_applied"].contains(key));
}

// Sandbox 3 adds a 250 bill from 2030-06, paid from account 1, and cuts live stream 1 from
// 2030-04; each month of 2030 must match the live projection except for these two changes.
TEST_F(SandboxLayerCommands, ProjectionDiffersFromTheLiveOneExactlyByTheLayer) {
  sql("DELETE FROM scenario_switches");  // keep the salary's scenario active throughout
  const std::int64_t bill = create_bill(3, {{"label", "Boat"}, {"amount", 250}, {"start_month", "2030-06-01"},
                                            {"pay_from_account_id", 1}})["id"];
  ok("create_sandbox_cutoff", {{"sandboxId", 3}, {"body", {{"income_stream_id", 1}, {"cutoff_month", "2030-04-01"}}}});
  auto project = [&](const json& sandbox) {
    json req = {{"start_month", "2030-01"}, {"end_month", "2030-12"}};
    if (!sandbox.is_null()) req["sandbox_id"] = sandbox;
    return ok("project", {{"req", req}});
  };
  const json live = project(nullptr);
  const json layer = project(3);
  EXPECT_EQ(layer["sandbox_id"], 3);
  ASSERT_EQ(layer["months"].size(), 12u);

  const std::string bill_key = std::to_string(bill);
  double gap = 0;  // live minus sandbox, carried month to month
  for (const auto& [month, m] : live["months"].items()) {
    const json& s = layer["months"][month];
    json expected_income = m["income_applied"];
    json expected_bills = m["bills_applied"];
    double income_delta = 0, bill_delta = 0;
    // From April the cutoff removes stream 1's income. Comparing the month strings works because
    // the keys are zero-padded dates.
    if (month >= "2030-04-01") {
      ASSERT_TRUE(expected_income.contains("1")) << month;
      income_delta = expected_income["1"].get<double>();
      expected_income.erase("1");
    }
    // From June the layer's bill adds its 250 to the bills and to the expenses.
    if (month >= "2030-06-01") {
      expected_bills[bill_key] = 250.0;
      bill_delta = 250;
    }
    EXPECT_EQ(s["income_applied"], expected_income) << month;
    EXPECT_EQ(s["bills_applied"], expected_bills) << month;
    EXPECT_NEAR(m["total_income"].get<double>() - s["total_income"].get<double>(), income_delta, 0.005) << month;
    EXPECT_NEAR(s["total_expenses"].get<double>() - m["total_expenses"].get<double>(), bill_delta, 0.005) << month;
    // Balances carry over, so the gap keeps growing: by June it is the income removed in April,
    // May and June plus the 250 bill.
    gap += income_delta + bill_delta;
    // The running gap shows up whole in account 1's balance and in net worth.
    EXPECT_NEAR(m["account_balances"]["1"].get<double>() - s["account_balances"]["1"].get<double>(), gap, 0.005)
        << month;
    EXPECT_NEAR(m["net_worth"].get<double>() - s["net_worth"].get<double>(), gap, 0.005) << month;
  }
  // A positive gap shows that the window reaches past both start months of the layer.
  EXPECT_GT(gap, 0);

  // An id that names no sandbox projects the live data under that id.
  json nobody = project(77);
  EXPECT_EQ(nobody["sandbox_id"], 77);
  nobody["sandbox_id"] = nullptr;
  EXPECT_EQ(nobody, live);
}

}  // namespace
}  // namespace tillora
