/*
 * Runs the create, update, delete and list commands of every one-time kind from one table, so each
 * check holds for income, expenses and transfers alike. Tests start from the fixture's rows: each
 * table holds two items, and transfer 1 has a recorded completion. The tests check which key a
 * create reports first and how months and values are stored. They also check that a refused write
 * keeps nothing, that an update never moves an item to another layer, and that a list shows live
 * rows plus at most one sandbox.
 */
#include "app/record_command_test.h"

namespace tillora {
namespace {

using nlohmann::json;

// The three kinds, with the account key the tests set and the table name of
// their not-found text.
struct Kind {
  // The suffix of the create, update and delete command names.
  const char* noun;
  // The whole list command name, since the lists use plurals the other commands do not.
  const char* list;
  // Used in the not-found text and in the count queries.
  const char* table;
  // One account column to set: the transfer row names only its to side here.
  const char* account_key;
  // Whether the kind's rows carry is_milestone; only the transfer's do not.
  bool has_milestone;
};
// The order is relied on: kKinds[2] is the transfer, the one kind whose amount is unsigned and
// whose from side is tested.
const Kind kKinds[] = {
    {"income", "list_one_time_income", "one_time_income", "deposit_account_id", true},
    {"expense", "list_one_time_expenses", "one_time_expenses", "pay_from_account_id", true},
    {"transfer", "list_one_time_transfers", "one_time_transfers", "to_account_id", false},
};

class OneTimeCommands : public testing::RecordCommandTest {
 protected:
  // Builds only the create, update and delete names; lists take k.list because their plural
  // differs.
  static std::string cmd(const char* action, const Kind& k) { return fmt::format("{}_one_time_{}", action, k.noun); }
  json create(const Kind& k, json body) { return ok(cmd("create", k), {{"body", std::move(body)}}); }
  json update(const Kind& k, std::int64_t id, json body) {
    return ok(cmd("update", k), {{"itemId", id}, {"body", std::move(body)}});
  }
};

// An amount sent as the string "12" counts as missing, and a body that is not an object reports
// the label first.
TEST_F(OneTimeCommands, CreateRequiresLabelAmountAndMonthInThatOrder) {
  const std::pair<json, const char*> cases[] = {
      {json::object(), "label required"},
      {json::array(), "label required"},
      {json("text"), "label required"},
      {{{"amount", 1}, {"planned_month", "2030-07"}}, "label required"},
      {{{"label", "x"}, {"amount", "12"}, {"planned_month", "2030-07"}}, "amount required"},
      {{{"label", "x"}, {"amount", 12}}, "planned_month required"},
  };
  for (const auto& k : kKinds)
    for (const auto& [body, message] : cases) EXPECT_EQ(fails(cmd("create", k), {{"body", body}}), message) << k.noun;
}

TEST_F(OneTimeCommands, CreateStoresTheMonthFormAndValuesAsGiven) {
  for (const auto& k : kKinds) {
    // A transfer has its direction in its accounts, so its amount has no sign.
    const double amount = &k == &kKinds[2] ? 5 : -5;
    // The boolean true is not read as an integer, so is_milestone falls back to 0, and
    // "2030-07-15" is stored as "2030-07-01".
    json row = create(k, {{"label", "Thing"}, {"amount", amount}, {"planned_month", "2030-07-15"}, {"is_milestone", true}});
    EXPECT_EQ(row["planned_month"], "2030-07-01") << k.noun;
    EXPECT_EQ(row["amount"], amount) << k.noun;
    EXPECT_TRUE(row[k.account_key].is_null()) << k.noun;
    EXPECT_TRUE(row["sandbox_session_id"].is_null()) << k.noun;
    // A transfer's row has no is_milestone member even when the body sends one.
    EXPECT_EQ(row.contains("is_milestone"), k.has_milestone) << k.noun;
    if (k.has_milestone) {
      EXPECT_EQ(row["is_milestone"], 0) << k.noun;  // a boolean is not an integer
    }

    // An is_milestone of 5 is kept as 5, not narrowed to 1.
    json full = create(k, {{"label", "Thing"}, {"amount", 10}, {"planned_month", "2030-07"}, {k.account_key, 5},
                           {"sandbox_session_id", 2}, {"notes", "n"}, {"is_milestone", 5}});
    EXPECT_EQ(full[k.account_key], 5) << k.noun;
    EXPECT_EQ(full["sandbox_session_id"], 2) << k.noun;
    EXPECT_EQ(full["notes"], "n") << k.noun;
    if (k.has_milestone) {
      EXPECT_EQ(full["is_milestone"], 5) << k.noun;
    }
  }
}

// Each case changes one key of a valid base; after all of them the table still holds only its two
// starting rows.
TEST_F(OneTimeCommands, CreateRefusalsWriteNothing) {
  for (const auto& k : kKinds) {
    const std::string name = cmd("create", k);
    const json base = {{"label", "x"}, {"amount", 1}, {"planned_month", "2030-07"}};
    const std::pair<json, std::string> cases[] = {
        {{{"planned_month", "2030/07"}}, name + ": invalid: bad month: 2030/07"},
        {{{k.account_key, 99}}, name + ": sqlite: FOREIGN KEY constraint failed"},
        {{{"sandbox_session_id", 99}}, name + ": sqlite: FOREIGN KEY constraint failed"},
    };
    for (const auto& [change, message] : cases) {
      json body = base;
      // json::update replaces the base's key, so each body differs from the valid one in that key
      // alone.
      body.update(change);
      EXPECT_EQ(fails(name, {{"body", body}}), message);
    }
    EXPECT_EQ(count(fmt::format("SELECT COUNT(*) FROM {}", k.table)), 2) << k.noun;
  }
}

TEST_F(OneTimeCommands, UpdateChangesGivenColumnsOnly) {
  for (const auto& k : kKinds) {
    json before = create(k, {{"label", "A"}, {"amount", 1}, {"planned_month", "2030-07"}, {k.account_key, 1},
                             {"notes", "n"}, {"sandbox_session_id", 1}});
    const std::int64_t id = before["id"];
    // An empty body answers the row unchanged.
    EXPECT_EQ(update(k, id, json::object()), before) << k.noun;
    // Null empties an optional column, and the layer never changes.
    json emptied = before;
    emptied["notes"] = nullptr;
    emptied[k.account_key] = nullptr;
    EXPECT_EQ(update(k, id, {{"notes", nullptr}, {k.account_key, nullptr}, {"sandbox_session_id", nullptr}}), emptied)
        << k.noun;
    // "2031-01-31" is stored as "2031-01-01".
    json body = {{"label", "B"}, {"amount", 2.5}, {"planned_month", "2031-01-31"}, {k.account_key, 5}, {"notes", "m"}};
    if (k.has_milestone) body["is_milestone"] = 1;
    json after = update(k, id, body);
    EXPECT_EQ(after["label"], "B") << k.noun;
    EXPECT_EQ(after["amount"], 2.5) << k.noun;
    EXPECT_EQ(after["planned_month"], "2031-01-01") << k.noun;
    EXPECT_EQ(after[k.account_key], 5) << k.noun;
    EXPECT_EQ(after["notes"], "m") << k.noun;
    EXPECT_EQ(after["sandbox_session_id"], 1) << k.noun;
    if (k.has_milestone) {
      EXPECT_EQ(after["is_milestone"], 1) << k.noun;
      // A false is not taken as 0, so the flag keeps the 1 set just before.
      EXPECT_EQ(update(k, id, {{"is_milestone", false}})["is_milestone"], 1) << k.noun;
    }
  }
}

// The month is refused even for id 99, and a missing id is reported with the table's name. A
// foreign-key failure also discards the label change sent in the same body.
TEST_F(OneTimeCommands, UpdateAndDeleteRefusals) {
  for (const auto& k : kKinds) {
    const std::string update_name = cmd("update", k);
    const std::string delete_name = cmd("delete", k);
    // The month is checked before the item is looked for.
    EXPECT_EQ(fails(update_name, {{"itemId", 99}, {"body", {{"planned_month", "July"}}}}),
              update_name + ": invalid: bad month: July");
    EXPECT_EQ(fails(update_name, {{"itemId", 99}, {"body", json::object()}}),
              fmt::format("{}: invalid: {} 99 not found", update_name, k.table));
    EXPECT_EQ(fails(update_name, {{"itemId", 1}, {"body", {{k.account_key, 99}, {"label", "changed"}}}}),
              update_name + ": sqlite: FOREIGN KEY constraint failed");
    EXPECT_EQ(count(fmt::format("SELECT COUNT(*) FROM {} WHERE label = 'changed'", k.table)), 0);

    // Deletes the fixture's item 1 of each kind; a second delete finds nothing.
    EXPECT_TRUE(ok(delete_name, {{"itemId", 1}}).is_null());
    EXPECT_EQ(fails(delete_name, {{"itemId", 1}}), fmt::format("{}: invalid: {} 1 not found", delete_name, k.table));
  }
  // A completion of a deleted item stays.
  EXPECT_EQ(count("SELECT COUNT(*) FROM event_completions WHERE event_type = 'one_time_transfer' AND event_id = 1"), 1);
}

// A transfer from an account to itself is refused however it comes about:
// created so, or either side changed to match the other; nothing is kept.
TEST_F(OneTimeCommands, ATransferNeedsTwoDifferentAccounts) {
  // Gives the fixture's transfer 1 two different accounts, 1 to 2, as the starting point.
  sql("UPDATE one_time_transfers SET from_account_id = 1, to_account_id = 2 WHERE id = 1");
  const std::string refusal = ": invalid: a transfer cannot go from an account to itself";
  const json same = {{"label", "Loop"}, {"amount", 5}, {"planned_month", "2030-07"}, {"from_account_id", 2},
                     {"to_account_id", 2}};
  EXPECT_EQ(fails("create_one_time_transfer", {{"body", same}}), "create_one_time_transfer" + refusal);
  EXPECT_EQ(count("SELECT COUNT(*) FROM one_time_transfers WHERE label = 'Loop'"), 0);
  // Setting to 1 matches the from side and setting from 2 matches the to side; the second body's
  // label change is refused with it.
  for (const json& body : {json{{"to_account_id", 1}}, json{{"from_account_id", 2}, {"label", "changed"}}})
    EXPECT_EQ(fails("update_one_time_transfer", {{"itemId", 1}, {"body", body}}), "update_one_time_transfer" + refusal)
        << body.dump();
  // The refused updates left transfer 1 exactly as it was.
  EXPECT_EQ(count("SELECT COUNT(*) FROM one_time_transfers WHERE id = 1 AND from_account_id = 1 AND to_account_id = 2 "
                  "AND label <> 'changed'"),
            1);
  // One side alone, or none, is still a transfer the person is filling in.
  EXPECT_EQ(update(kKinds[2], 1, {{"from_account_id", nullptr}})["to_account_id"], 2);
  EXPECT_EQ(create(kKinds[2], {{"label", "Half"}, {"amount", 5}, {"planned_month", "2030-07"}})["from_account_id"],
            nullptr);
}

// Each kind gets Early in sandbox 1 (2024-01) and Late in the live data (2040-01).
TEST_F(OneTimeCommands, ListsShowLiveRowsAndOneSandbox) {
  for (const auto& k : kKinds) {
    create(k, {{"label", "Early"}, {"amount", 1}, {"planned_month", "2024-01"}, {"sandbox_session_id", 1}});
    create(k, {{"label", "Late"}, {"amount", 1}, {"planned_month", "2040-01"}});
  }
  auto labels = [&](const char* list, const json& args) {
    std::vector<std::string> out;
    for (const auto& r : ok(list, args)) out.push_back(r["label"]);
    return out;
  };
  using V = std::vector<std::string>;
  // Without a sandbox only live rows appear: the fixture's Bonus and the new Late, not Early.
  EXPECT_EQ(labels("list_one_time_income", json::object()), (V{"Bonus", "Late"}));
  // Sandbox 1 adds its own rows, Early and the fixture's Layer windfall, among the live ones;
  // Early in 2024 comes first and Late in 2040 last.
  EXPECT_EQ(labels("list_one_time_income", {{"sandboxId", 1}}), (V{"Early", "Bonus", "Layer windfall", "Late"}));
  // A null sandboxId lists the same rows as an absent one.
  EXPECT_EQ(labels("list_one_time_expenses", {{"sandboxId", nullptr}}), (V{"Trip", "Late"}));
  // Sandbox 2 shows its own trip but not Early, which belongs to sandbox 1.
  EXPECT_EQ(labels("list_one_time_expenses", {{"sandboxId", 2}}), (V{"Other layer trip", "Trip", "Late"}));
  // A sandbox with no rows is not refused; the list is just the live rows.
  EXPECT_EQ(labels("list_one_time_transfers", {{"sandboxId", 9}}), (V{"To brokerage", "Late"}));
  json row = ok("list_one_time_transfers", json::object())[0];
  // The fixture's live transfer, to account 5, comes first, and the list gives every column of the
  // table.
  EXPECT_EQ(row.size(), 9u);  // every column of the table
  EXPECT_EQ(row["to_account_id"], 5);
}

}  // namespace
}  // namespace tillora
