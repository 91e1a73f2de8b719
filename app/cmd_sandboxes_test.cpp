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
  // Rows per table of the whole file, the layered tables and every other one.
  std::map<std::string, std::int64_t> file_rows() {
    std::vector<std::string> tables;
    {
      auto c = sqlite::Connection::open(path_, sqlite::OpenMode::read_only).value();
      auto ok = each_row(c, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'", {},
                         [&](Cols& k) { tables.push_back(k.text(0)); });
      if (!ok) throw std::runtime_error(ok.error().message);
    }
    std::map<std::string, std::int64_t> rows;
    for (const auto& table : tables) rows[table] = count(fmt::format("SELECT COUNT(*) FROM {}", table));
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
  json emptied = update(1, {{"notes", nullptr}, {"color", false}});
  EXPECT_TRUE(emptied["notes"].is_null());
  EXPECT_EQ(emptied["color"], "#111111");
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

// Sandbox 1 of the sample holds stream 3 (with an adjustment), bill 6 (with
// an adjustment and a stop), a change of the live rent, a switch, a one-time
// income and a transfer. Everything else a person can file under a sandbox
// is added through the commands, and the odd columns and rows the commands
// do not reach by SQL: the copy must hold it all and project as its source.
TEST_F(SandboxCommands, DuplicateHoldsEveryRowOfTheLayerAndProjectsAsItsSource) {
  const json sandbox = {{"sandbox_session_id", 1}};
  auto with_sandbox = [&](json body) {
    body.update(sandbox);
    return body;
  };
  ok("create_sandbox_cutoff", {{"sandboxId", 1}, {"body", {{"income_stream_id", 1}, {"cutoff_month", "2027-03-01"}}}});
  ok("create_sandbox_bill_stop", {{"sandboxId", 1}, {"body", {{"bill_id", 8}, {"stop_month", "2027-06-01"}}}});
  // The own bill runs on, so its schedule below shows.
  ok("delete_sandbox_bill_stop", {{"sandboxId", 1}, {"billId", 6}});
  json trip = ok("create_one_time_expense",
                 {{"body", with_sandbox({{"label", "Trip"}, {"amount", 400}, {"planned_month", "2026-05-01"}})}});
  ok("create_one_time_income",
     {{"body", with_sandbox({{"label", "Gift"}, {"amount", 120}, {"planned_month", "2026-07-01"}})}});
  ok("create_milestone", {{"body", with_sandbox({{"label", "Retire"}, {"planned_month", "2029-01-01"}})}});
  ok("create_scenario_switch",
     {{"body", with_sandbox({{"from_scenario_id", 2}, {"to_scenario_id", 1}, {"switch_month", "2030-01-01"}})}});
  // An adjustment of a live stream inside the sandbox, and one of the
  // sandbox's own stream that names no sandbox.
  ok("create_income_adjustment",
     {{"body", with_sandbox({{"income_stream_id", 1}, {"effective_month", "2026-02-01"}, {"new_amount", 2700}})}});
  json own_adjustment = ok("create_income_adjustment",
                           {{"body", {{"income_stream_id", 3}, {"effective_month", "2026-04-01"}, {"new_amount", 410}}}});
  // A schedule entry and a month's amount of the sandbox's own bill.
  json entry = ok("create_bill_schedule",
                  {{"body", {{"bill_id", 6}, {"effective_month", "2026-03-01"}, {"amount", 95}}}});
  json month_amount = ok("set_month_override",
                         {{"body", {{"bill_id", 6}, {"effective_month", "2026-09-01"}, {"amount", 130}}}});
  for (const json& change : {own_adjustment, entry, month_amount})
    EXPECT_EQ(count(fmt::format("SELECT sandbox_session_id FROM amount_changes WHERE id = {}", change["id"].get<std::int64_t>())), 1)
        << change.dump();
  // Columns and rows the sandbox commands do not write: a raise, seasonal
  // amounts, a ticked item.
  const std::int64_t heating =
      ok("create_sandbox_bill",
         {{"sandboxId", 1}, {"body", {{"label", "Heating"}, {"amount", 50}, {"start_month", "2025-06-01"}}}})["id"];
  sql("UPDATE bills SET escalation_rate = 0.1, raise_month = 4 WHERE id = 6;"
      "UPDATE bills SET is_seasonal = 1 WHERE id = " + std::to_string(heating) + ";"
      "INSERT INTO monthly_overrides (bill_id, month_number, amount) VALUES (" + std::to_string(heating) + ", 1, 200);"
      "INSERT INTO event_completions (event_type, event_id, month) VALUES ('one_time_expense', " +
      std::to_string(trip["id"].get<std::int64_t>()) + ", '2026-05-01');");
  // Rows that hang off the sandbox's own items by id, not by layer: a tick of
  // its bill, the first and the fifth paycheck of a weekly stream in a month
  // of five Fridays (January 2026), and the bill's spending.
  const std::int64_t side_job =
      ok("create_sandbox_stream", {{"sandboxId", 1},
                                   {"body", {{"label", "Side job"}, {"amount", 100}, {"frequency", "weekly"},
                                             {"start_month", "2025-06-01"}}}})["id"];
  sql(fmt::format("INSERT INTO event_completions (event_type, event_id, month) VALUES ('bill', 6, '2026-02-01'), "
                  "('paycheck', {0}1, '2026-01-01'), ('paycheck', {0}5, '2026-01-01');"
                  "INSERT INTO spending_entries (bill_id, month, amount, label) VALUES (6, '2026-02-01', 35, 'fuel');",
                  side_job));
  const auto source_rows = layer_rows(1);
  // What the copy must add to each table of the file: the layer's rows, and
  // the rows owned by its bills and ticks of its items.
  std::map<std::string, std::int64_t> expected_added = {{"sandbox_sessions", 1}};
  for (const auto& [table, n] : source_rows)
    if (n > 0 && table != "chart_configurations") expected_added[table] = n;
  const std::string own_bills = "(SELECT id FROM bills WHERE sandbox_session_id = 1)";
  expected_added["monthly_overrides"] = count("SELECT COUNT(*) FROM monthly_overrides WHERE bill_id IN " + own_bills);
  expected_added["spending_entries"] = count("SELECT COUNT(*) FROM spending_entries WHERE bill_id IN " + own_bills);
  expected_added["event_completions"] = count(
      "SELECT COUNT(*) FROM event_completions c WHERE (c.event_type = 'bill' AND c.event_id IN " + own_bills +
      ") OR (c.event_type IN ('income', 'paycheck') AND (CASE c.event_type WHEN 'paycheck' THEN c.event_id / 10 "
      "ELSE c.event_id END) IN (SELECT id FROM income_streams WHERE sandbox_session_id = 1)) OR "
      "(c.event_type = 'one_time_expense' AND c.event_id IN (SELECT id FROM one_time_expenses WHERE sandbox_session_id = 1)) "
      "OR (c.event_type = 'one_time_income' AND c.event_id IN (SELECT id FROM one_time_income WHERE sandbox_session_id = 1)) "
      "OR (c.event_type = 'one_time_transfer' AND c.event_id IN (SELECT id FROM one_time_transfers WHERE sandbox_session_id = 1))");
  EXPECT_EQ(expected_added["spending_entries"], 1);
  EXPECT_EQ(expected_added["event_completions"], 4);
  const auto rows_before = file_rows();

  json copy = ok("duplicate_sandbox",
                 {{"sandboxId", 1}, {"body", {{"label", "Copy"}, {"notes", "from body"}, {"color", "#00FF00"}, {"is_archived", 1}}}});
  const std::int64_t id = copy["id"];
  EXPECT_EQ(copy["label"], "Copy");
  EXPECT_EQ(copy["notes"], "from body");
  EXPECT_EQ(copy["color"], "#00FF00");
  EXPECT_EQ(copy["is_archived"], 0);
  // Row for row, in every layered table but the charts, which stay with the
  // source; the source is unchanged.
  auto copied_rows = layer_rows(id);
  EXPECT_EQ(layer_rows(1), source_rows);
  for (const auto& [table, n] : source_rows)
    if (table != "chart_configurations") {
      EXPECT_EQ(copied_rows[table], n) << table;
    }
  // And across every table of the file, nothing more and nothing less.
  std::map<std::string, std::int64_t> added;
  for (const auto& [table, n] : file_rows())
    if (n != rows_before.at(table)) added[table] = n - rows_before.at(table);
  EXPECT_EQ(added, expected_added);

  // The copy's own ids, found by label, for each id-keyed part of a month.
  auto ids_by_label = [&](const std::string& command, std::int64_t sandbox) {
    std::map<std::string, std::int64_t> out;
    for (const json& row : ok(command, {{"sandboxId", sandbox}}))
      if (row["sandbox_session_id"] == sandbox) out[row["label"]] = row["id"];
    return out;
  };
  auto copy_to_source = [&](const std::string& command) {
    std::map<std::string, std::string> out;
    const auto source = ids_by_label(command, 1), copied = ids_by_label(command, id);
    EXPECT_EQ(copied.size(), source.size()) << command;
    for (const auto& [label, copied_id] : copied) out[std::to_string(copied_id)] = std::to_string(source.at(label));
    return out;
  };
  const auto streams = copy_to_source("list_sandbox_streams");
  const auto bills = copy_to_source("list_sandbox_bills");
  for (const auto& [c, s] : streams) EXPECT_NE(c, s);
  const std::map<std::string, std::map<std::string, std::string>> items = {
      {"one_time_income", copy_to_source("list_one_time_income")},
      {"one_time_expenses", copy_to_source("list_one_time_expenses")},
      {"one_time_transfers", copy_to_source("list_one_time_transfers")}};
  auto renamed = [](const json& amounts, const std::map<std::string, std::string>& ids) {
    json out = json::object();
    for (const auto& [key, v] : amounts.items()) out[ids.contains(key) ? ids.at(key) : key] = v;
    return out;
  };

  auto project = [&](std::int64_t sandbox) {
    return ok("project", {{"req", {{"start_month", "2025-06"}, {"end_month", "2031-12"}, {"sandbox_id", sandbox}}}});
  };
  json source = project(1);
  json copied = project(id);
  ASSERT_EQ(copied["months"].size(), source["months"].size());
  for (const auto& [month, m] : source["months"].items()) {
    json c = copied["months"][month];
    c["income_applied"] = renamed(c["income_applied"], streams);
    c["bills_applied"] = renamed(c["bills_applied"], bills);
    for (const auto& [kind, ids] : items)
      for (json& item : c[kind]) item["id"] = std::stoll(ids.at(std::to_string(item["id"].get<std::int64_t>())));
    EXPECT_EQ(c, m) << month;
  }
  // What the added rows do, so the comparison above compares something: the
  // trip is ticked, so May is the month before without it; the sandbox's own
  // stream carries its adjustment, the own bills their entry, month's amount,
  // raise and seasonal amount.
  const json& months = source["months"];
  EXPECT_TRUE(months["2026-05-01"]["one_time_expenses"].empty());
  EXPECT_EQ(months["2026-04-01"]["income_applied"]["3"], 410.0);
  EXPECT_EQ(months["2026-03-01"]["bills_applied"]["6"], 95.0);
  EXPECT_EQ(months["2026-09-01"]["bills_applied"]["6"], 130.0);
  EXPECT_EQ(months["2026-12-01"]["bills_applied"]["6"], 104.5);
  EXPECT_EQ(months["2026-01-01"]["bills_applied"][std::to_string(heating)], 200.0);
  EXPECT_EQ(months["2026-07-01"]["one_time_income"].size(), 1u);
  EXPECT_FALSE(months["2027-06-01"]["bills_applied"].contains("8"));
  EXPECT_EQ(months["2030-01-01"]["active_scenario_id"], 1);
}

// A ticked one-time item has already moved its money: the balances the
// person keeps hold it. The copy's ticks must keep each of its one-time items
// out as the source's do, or the copy moves the money again; so the copy
// closes every month with every account where the source does.
TEST_F(SandboxCommands, DuplicateOfTickedOneTimeItemsClosesEachMonthAsItsSource) {
  sql("INSERT INTO accounts (id, name, type, current_balance) VALUES (6, 'Savings', 'savings', 1000)");
  const std::int64_t box = ok("create_sandbox", {{"body", {{"label", "Move"}}}})["id"];
  auto in_box = [&](json body) {
    body["sandbox_session_id"] = box;
    body["planned_month"] = "2026-03-01";
    return body;
  };
  const std::int64_t bonus =
      ok("create_one_time_income", {{"body", in_box({{"label", "Bonus"}, {"amount", 800}, {"deposit_account_id", 1}})}})["id"];
  const std::int64_t repair = ok("create_one_time_expense",
                                 {{"body", in_box({{"label", "Repair"}, {"amount", 300}, {"pay_from_account_id", 1}})}})["id"];
  const std::int64_t move =
      ok("create_one_time_transfer",
         {{"body", in_box({{"label", "Move"}, {"amount", 1500}, {"from_account_id", 1}, {"to_account_id", 6}})}})["id"];
  sql(fmt::format("INSERT INTO event_completions (event_type, event_id, month) VALUES "
                  "('one_time_income', {}, '2026-03-01'), ('one_time_expense', {}, '2026-03-01'), "
                  "('one_time_transfer', {}, '2026-03-01')",
                  bonus, repair, move));

  const std::int64_t copy = ok("duplicate_sandbox", {{"sandboxId", box}, {"body", {{"label", "Copy"}}}})["id"];
  auto balances = [&](std::int64_t sandbox) {
    return ok("project", {{"req", {{"start_month", "2026-01"}, {"end_month", "2026-06"}, {"sandbox_id", sandbox}}}})
        ["months"];
  };
  const json source = balances(box), copied = balances(copy);
  ASSERT_EQ(source.size(), 6u);
  for (const auto& [month, m] : source.items())
    for (const auto& [account, balance] : m["account_balances"].items())
      EXPECT_EQ(copied[month]["account_balances"][account], balance) << month << " account " << account;
  // The ticks are what keeps the items out: the transfer's 1,500 does not
  // arrive in Savings (which moves only by its growth) in March.
  const json& feb = source["2026-02-01"]["account_balances"];
  const json& march = source["2026-03-01"]["account_balances"];
  EXPECT_LT(march["6"].get<double>() - feb["6"].get<double>(), 1500.0);
  for (const char* kind : {"one_time_income", "one_time_expenses", "one_time_transfers"})
    EXPECT_TRUE(source["2026-03-01"][kind].empty()) << kind;
}

TEST_F(SandboxCommands, ListOfAFileWithoutSandboxesIsEmpty) {
  sql("DELETE FROM sandbox_sessions");
  EXPECT_EQ(ok("list_sandboxes", json::object()), json::array());
}

}  // namespace
}  // namespace tillora
