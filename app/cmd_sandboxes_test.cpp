#include "app/record_command_test.h"

#include <map>

namespace tillora {
namespace {

using nlohmann::json;

// The sample file holds sandboxes 1 ("Retire 2029": stream 3, bill 6, amount
// changes 3, 10, 12, 13, switch 2) and 2 ("Other layer").
class SandboxCommands : public testing::RecordCommandTest {
 protected:
  json create(const json& body) { return ok("create_sandbox", {{"body", body}}); }
  json update(std::int64_t id, const json& body) { return ok("update_sandbox", {{"sandboxId", id}, {"body", body}}); }
  std::vector<std::int64_t> listed() {
    std::vector<std::int64_t> ids;
    for (const json& row : ok("list_sandboxes", json::object())) ids.push_back(row["id"]);
    return ids;
  }
  // The database's own date: the schema stamps rows with SQLite's UTC clock.
  std::string today() {
    auto c = sqlite::Connection::open(path_, sqlite::OpenMode::read_only).value();
    return testing::text(c, "SELECT date('now')");
  }

  // Rows per table that carry `sandbox_session_id` = id, for every table of the file with that column.
  std::map<std::string, std::int64_t> layer_rows(std::int64_t id) {
    std::vector<std::string> tables;
    {
      auto c = sqlite::Connection::open(path_, sqlite::OpenMode::read_only).value();
      auto ok = each_row(c,
                         "SELECT m.name FROM sqlite_master m JOIN pragma_table_info(m.name) p "
                         "WHERE m.type = 'table' AND p.name = 'sandbox_session_id' ORDER BY m.name",
                         {}, [&](Cols& k) { tables.push_back(k.text(0)); });
      if (!ok) throw std::runtime_error(ok.error().message);
    }
    std::map<std::string, std::int64_t> rows;
    for (const auto& table : tables)
      rows[table] = count(fmt::format("SELECT COUNT(*) FROM {} WHERE sandbox_session_id = {}", table, id));
    return rows;
  }
  std::int64_t total(const std::map<std::string, std::int64_t>& rows) {
    std::int64_t n = 0;
    for (const auto& [_, k] : rows) n += k;
    return n;
  }
};

TEST_F(SandboxCommands, CreateAnswersTheStoredRowAndListsItFirst) {
  json row = create({{"label", "Move abroad"}, {"color", "#D97706"}});
  EXPECT_EQ(row["label"], "Move abroad");
  EXPECT_EQ(row["color"], "#D97706");
  EXPECT_EQ(row["is_archived"], 0);
  EXPECT_TRUE(row["notes"].is_null());
  EXPECT_EQ(row["created_at"], today());
  EXPECT_EQ(row["updated_at"], today());
  EXPECT_EQ(row.size(), 7u);
  // The sample sandboxes were made the same day; the new one ties with them at most.
  EXPECT_EQ(listed().size(), 3u);
  sql("UPDATE sandbox_sessions SET created_at = '2020-01-01' WHERE id IN (1, 2)");
  EXPECT_EQ(listed().front(), row["id"]);

  // A blank label is refused; the other keys take what they are given.
  EXPECT_EQ(fails("create_sandbox", {{"body", {{"label", " "}}}}), "label required");
  json blank = create({{"label", "B"}, {"notes", "n"}, {"is_archived", -3}, {"color", 7}});
  EXPECT_EQ(blank["label"], "B");
  EXPECT_EQ(blank["notes"], "n");
  EXPECT_EQ(blank["is_archived"], -3);
  EXPECT_TRUE(blank["color"].is_null());
}

TEST_F(SandboxCommands, ArchivingHidesFromTheListOnly) {
  json hidden = create({{"label", "Hidden"}, {"is_archived", 1}});
  const std::int64_t id = hidden["id"];
  EXPECT_EQ(listed(), (std::vector<std::int64_t>{1, 2}));
  // A fractional flag is refused: read as absent, it stored the default.
  EXPECT_EQ(fails("create_sandbox", {{"body", {{"label", "Shown"}, {"is_archived", 1.5}}}}),
            "is_archived must be a whole number");
  EXPECT_EQ(create({{"label", "Shown"}})["is_archived"], 0);
  EXPECT_EQ(update(id, {{"is_archived", 0}})["is_archived"], 0);
  EXPECT_EQ(listed().size(), 4u);
}

TEST_F(SandboxCommands, BodyWithoutAStringLabelIsRefusedBeforeAnyWrite) {
  for (const json& body : {json::object(), json::array(), json(nullptr), json{{"label", 5}}, json{{"label", nullptr}}}) {
    EXPECT_EQ(fails("create_sandbox", {{"body", body}}), "label required") << body.dump();
    EXPECT_EQ(fails("duplicate_sandbox", {{"sandboxId", 1}, {"body", body}}), "label required") << body.dump();
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM sandbox_sessions"), 2);
}

TEST_F(SandboxCommands, UpdateChangesOnlyWhatIsGiven) {
  json before = update(1, {{"notes", "keep me"}, {"color", "#111111"}});
  sql("UPDATE sandbox_sessions SET updated_at = '2020-01-01' WHERE id = 1");
  // A required column in another kind keeps its value; the row is still touched.
  json after = update(1, {{"label", 5}, {"is_archived", "1"}});
  EXPECT_EQ(after["label"], "Retire 2029");
  EXPECT_EQ(after["notes"], "keep me");
  EXPECT_EQ(after["color"], "#111111");
  EXPECT_EQ(after["is_archived"], 0);
  EXPECT_EQ(after["updated_at"], today());
  EXPECT_EQ(update(1, json::object())["created_at"], before["created_at"]);
  EXPECT_EQ(fails("update_sandbox", {{"sandboxId", 1}, {"body", {{"label", ""}}}}), "label required");
  EXPECT_TRUE(update(1, {{"notes", nullptr}, {"color", false}})["color"].is_null());
}

TEST_F(SandboxCommands, UnknownSandboxIsNotFoundAndChangesNothing) {
  const std::int64_t sandboxes = count("SELECT COUNT(*) FROM sandbox_sessions");
  EXPECT_EQ(fails("update_sandbox", {{"sandboxId", 99}, {"body", {{"label", "x"}}}}),
            "update_sandbox: invalid: sandbox_session 99 not found");
  EXPECT_EQ(fails("delete_sandbox", {{"sandboxId", 99}}), "delete_sandbox: invalid: sandbox_session 99 not found");
  EXPECT_EQ(fails("duplicate_sandbox", {{"sandboxId", 99}, {"body", {{"label", "x"}}}}),
            "duplicate_sandbox: invalid: sandbox_session 99 not found");
  EXPECT_EQ(count("SELECT COUNT(*) FROM sandbox_sessions"), sandboxes);
}

TEST_F(SandboxCommands, DeleteLeavesNoRowOfTheSandboxBehind) {
  // Every kind of row a sandbox can hold, plus another sandbox's cutoff of
  // this sandbox's stream, which goes with the stream.
  sql("INSERT INTO one_time_income (label, amount, planned_month, sandbox_session_id) VALUES ('Gift', 5, '2030-01-01', 1);"
      "INSERT INTO one_time_expenses (label, amount, planned_month, sandbox_session_id) VALUES ('Car', 5, '2030-01-01', 1);"
      "INSERT INTO one_time_transfers (label, amount, planned_month, sandbox_session_id) VALUES ('Move', 5, '2030-01-01', 1);"
      "INSERT INTO milestones (label, planned_month, sandbox_session_id) VALUES ('Retire', '2030-01-01', 1);"
      "INSERT INTO income_adjustments (income_stream_id, effective_month, new_amount, sandbox_session_id) "
      "  VALUES (1, '2030-01-01', 1, 1);"
      "INSERT INTO chart_configurations (label, sandbox_session_id) VALUES ('What-if', 1);"
      "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, sandbox_session_id) "
      "  VALUES ('income', 3, '2031-01-01', 'ends', 2);");
  ASSERT_GT(total(layer_rows(1)), 10);
  const auto other = layer_rows(2);
  const std::int64_t live_streams = count("SELECT COUNT(*) FROM income_streams WHERE sandbox_session_id IS NULL");
  const std::int64_t live_changes = count("SELECT COUNT(*) FROM amount_changes WHERE sandbox_session_id IS NULL");

  Answer a = dispatch("delete_sandbox", {{"sandboxId", 1}});
  ASSERT_TRUE(a.ok()) << a.message();
  EXPECT_TRUE(a.value.is_null());
  for (const auto& [table, n] : layer_rows(1)) EXPECT_EQ(n, 0) << table;
  EXPECT_EQ(count("SELECT COUNT(*) FROM sandbox_sessions WHERE id = 1"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM amount_changes WHERE item_type = 'income' AND item_id = 3"), 0);
  // A chart that named the sandbox falls back to the live data.
  EXPECT_EQ(count("SELECT COUNT(*) FROM chart_configurations WHERE label = 'What-if' AND sandbox_session_id IS NULL"),
            1);
  // The other sandbox lost only the cutoff of the deleted stream; live rows stayed.
  auto other_after = layer_rows(2);
  EXPECT_EQ(other_after["amount_changes"], other.at("amount_changes") - 1);
  other_after["amount_changes"] = other.at("amount_changes");
  EXPECT_EQ(other_after, other);
  EXPECT_EQ(count("SELECT COUNT(*) FROM income_streams WHERE sandbox_session_id IS NULL"), live_streams);
  EXPECT_EQ(count("SELECT COUNT(*) FROM amount_changes WHERE sandbox_session_id IS NULL"), live_changes);

  EXPECT_EQ(fails("delete_sandbox", {{"sandboxId", 1}}), "delete_sandbox: invalid: sandbox_session 1 not found");
}

TEST_F(SandboxCommands, DuplicateCopiesTheLayerAndItsProjection) {
  // Sandbox 1 gets a cutoff of the live salary; it already holds stream 3
  // with an adjustment, and bill 6 with an adjustment and a stop.
  ok("create_sandbox_cutoff", {{"sandboxId", 1}, {"body", {{"income_stream_id", 1}, {"cutoff_month", "2027-03-01"}}}});
  const std::int64_t source_changes = count("SELECT COUNT(*) FROM amount_changes WHERE sandbox_session_id = 1");

  json copy = ok("duplicate_sandbox",
                 {{"sandboxId", 1}, {"body", {{"label", "Copy"}, {"notes", "from body"}, {"color", "#00FF00"}, {"is_archived", 1}}}});
  const std::int64_t id = copy["id"];
  EXPECT_EQ(copy["label"], "Copy");
  EXPECT_EQ(copy["notes"], "from body");
  EXPECT_EQ(copy["color"], "#00FF00");
  EXPECT_EQ(copy["is_archived"], 0);

  json streams = ok("list_sandbox_streams", {{"sandboxId", id}});
  json bills = ok("list_sandbox_bills", {{"sandboxId", id}});
  ASSERT_EQ(streams.size(), 1u);
  ASSERT_EQ(bills.size(), 1u);
  EXPECT_NE(streams[0]["id"], 3);
  EXPECT_NE(bills[0]["id"], 6);
  EXPECT_EQ(streams[0]["label"], "Side gig");
  EXPECT_EQ(bills[0]["label"], "Layer bill");
  EXPECT_EQ(ok("list_sandbox_cutoffs", {{"sandboxId", id}}).size(), 1u);
  EXPECT_EQ(count(fmt::format("SELECT COUNT(*) FROM amount_changes WHERE sandbox_session_id = {}", id)),
            source_changes);
  // One-time items and switches stay with the source, which is unchanged.
  EXPECT_EQ(count(fmt::format("SELECT COUNT(*) FROM scenario_switches WHERE sandbox_session_id = {}", id)), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM amount_changes WHERE sandbox_session_id = 1"), source_changes);
  EXPECT_EQ(count("SELECT COUNT(*) FROM income_streams WHERE sandbox_session_id = 1"), 1);

  // Without switches the copy's projection matches the source's in every
  // amount: the salary stops, and the own items carry their adjustments and
  // stop under their new ids.
  sql("DELETE FROM scenario_switches WHERE sandbox_session_id = 1");
  auto project = [&](std::int64_t sandbox) {
    return ok("project", {{"req", {{"start_month", "2027-01"}, {"end_month", "2027-12"}, {"sandbox_id", sandbox}}}});
  };
  json source = project(1);
  json copied = project(id);
  const std::string s_stream = "3", c_stream = std::to_string(streams[0]["id"].get<std::int64_t>());
  const std::string s_bill = "6", c_bill = std::to_string(bills[0]["id"].get<std::int64_t>());
  for (const auto& [month, m] : source["months"].items()) {
    const json& c = copied["months"][month];
    EXPECT_FALSE(m["income_applied"].contains("1") && month >= "2027-03-01") << month;
    EXPECT_EQ(c["income_applied"].contains("1"), m["income_applied"].contains("1")) << month;
    EXPECT_EQ(c["income_applied"].value(c_stream, json()), m["income_applied"].value(s_stream, json())) << month;
    EXPECT_EQ(c["bills_applied"].value(c_bill, json()), m["bills_applied"].value(s_bill, json())) << month;
    EXPECT_EQ(c["net_worth"], m["net_worth"]) << month;
  }
  EXPECT_EQ(source["months"]["2027-01-01"]["income_applied"][s_stream], 350.0);  // the adjusted amount
}

TEST_F(SandboxCommands, ListOfAFileWithoutSandboxesIsEmpty) {
  sql("DELETE FROM sandbox_sessions");
  EXPECT_EQ(ok("list_sandboxes", json::object()), json::array());
}

}  // namespace
}  // namespace tillora
