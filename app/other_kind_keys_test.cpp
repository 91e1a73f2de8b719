// Every optional body key of every write, sent as a JSON kind other than its
// own, generated from the operation table: the write either does exactly
// what it does without that key (the key counts as absent, so a stored value
// the person did not touch stays), or is refused naming the key and changes
// nothing. Each case starts from the same file and is compared with a dump of
// every table.
#include "app/command_table.h"
#include "app/command_test_support.h"
#include "app/dispatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

// Its own namespace: the folder's test files are compiled together.
namespace tillora::other_kind_keys {
namespace {

using nlohmann::json;

// The path arguments of the writes: rows of the sample file (and the few
// made by the fixture below) that each command accepts, chosen with their
// optional references set, so that emptying one shows in the dump.
const std::map<std::string, json, std::less<>> kPathArgs = {
    {"update_account", {{"accountId", 2}}},
    {"update_balance", {{"accountId", 1}}},
    {"set_statement_window", {{"accountId", 6}}},
    {"cc_set_mode", {{"accountId", 2}}},
    {"update_scenario", {{"scenarioId", 2}}},
    {"update_income_stream", {{"streamId", 1}}},
    {"update_income_adjustment", {{"adjId", 1}}},
    {"update_scenario_switch", {{"switchId", 2}}},
    {"update_bill", {{"billId", 1}}},
    {"create_spending", {{"billId", 3}}},
    {"upsert_bill_override", {{"billId", 1}, {"monthNumber", 7}}},
    {"update_one_time_income", {{"itemId", 1}}},
    {"update_one_time_expense", {{"itemId", 2}}},
    {"update_one_time_transfer", {{"itemId", 1}}},
    {"update_milestone", {{"milestoneId", 1}}},
    {"update_sandbox", {{"sandboxId", 1}}},
    {"duplicate_sandbox", {{"sandboxId", 1}}},
    {"create_sandbox_stream", {{"sandboxId", 1}}},
    {"update_sandbox_stream", {{"sandboxId", 1}, {"streamId", 3}}},
    {"create_sandbox_bill", {{"sandboxId", 1}}},
    {"update_sandbox_bill", {{"sandboxId", 1}, {"billId", 6}}},
    {"update_bill_schedule", {{"entryId", 5}}},
    {"update_chart", {{"chartId", 1}}},
    {"add_chart_series", {{"chartId", 1}}},
};

// A value of its own kind for each required key, by name.
const std::map<std::string, json, std::less<>> kRequiredValues = {
    {"name", "Case"},          {"label", "Case"},         {"amount", 10},
    {"default_amount", 10},    {"new_amount", 10},        {"current_balance", 10},
    {"start_month", "2026-01"}, {"planned_month", "2026-05"}, {"effective_month", "2026-04"},
    {"switch_month", "2030-01"}, {"month", "2026-02"},     {"scenario_id", 1},
    {"to_scenario_id", 2},     {"income_stream_id", 1},   {"bill_id", 1},
    {"series_type", "account"}, {"mode", "fixed"},    {"cutoff_month", "2027-01"},
    {"stop_month", "2027-01"}, {"attack_order", json::array({2})},
};

// A value of every JSON kind; each key gets those that are not of its own.
const json& kinds() {
  static const json all = json::array({"2", 2, 2.5, true, json::array({2}), json{{"id", 2}}});
  return all;
}

bool of_kind(const json& v, BodyKind kind) {
  switch (kind) {
    case BodyKind::integer: return v.is_number_integer();
    case BodyKind::number: return v.is_number();
    case BodyKind::text: return v.is_string();
    case BodyKind::boolean: return v.is_boolean();
    case BodyKind::list: return v.is_array();
  }
  return false;
}

// Every row of every table, as stored; the time a row was written is left
// out, as two runs of one create differ there and nowhere else.
std::string dump(const std::string& path) {
  auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_only).value();
  std::vector<std::string> tables;
  auto ok = each_row(c, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
                     {}, [&](Cols& k) { tables.push_back(k.text(0)); });
  if (!ok) throw std::runtime_error(ok.error().message);
  std::string out;
  for (const std::string& table : tables) {
    std::string columns;
    auto cols = each_row(c, fmt::format("SELECT name FROM pragma_table_info('{}') ORDER BY cid", table), {},
                         [&](Cols& k) {
                           const std::string name = k.text(0);
                           if (name.ends_with("_at")) return;
                           columns += (columns.empty() ? "" : " || '|' || ") + fmt::format("quote(\"{}\")", name);
                         });
    if (!cols) throw std::runtime_error(cols.error().message);
    out += "## " + table + "\n" + testing::lines(c, fmt::format("SELECT {} FROM \"{}\" ORDER BY 1", columns, table));
  }
  return out;
}

class OtherKindKeys : public ::testing::Test {
 protected:
  testing::InMemoryTmpDir tmp;
  testdata::TempDir dir;
  std::string pristine = testdata::make_fixture(dir.path(), SCHEMA_VERSION).string();
  std::string path = (dir.path() / "case.db").string();
  testing::ScopedDbEnv env{path};

  // The pristine file, once every opening has brought it up to date and the
  // rows the sample lacks are there.
  void SetUp() override {
    testing::ScopedDbEnv setup(pristine);
    const std::pair<const char*, json> rows[] = {
        {"create_milestone", {{"body", {{"label", "Move"}, {"planned_month", "2027-01"}, {"sandbox_session_id", 1}}}}},
        {"create_chart", {{"body", {{"label", "Chart"}, {"sandbox_session_id", 1}}}}},
        // Account 6: a card paid in full, whose statement window can be set.
        {"create_account",
         {{"body", {{"name", "Full card"}, {"type", "credit_card"}, {"current_balance", 500}, {"cc_payment_type", "full"}}}}},
    };
    for (const auto& [name, args] : rows) ASSERT_TRUE(dispatch(name, args).ok()) << name;
  }

  Answer run_on_pristine(std::string_view name, const json& args) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix);
    std::filesystem::copy_file(pristine, path, std::filesystem::copy_options::overwrite_existing);
    return dispatch(name, args);
  }
};

TEST_F(OtherKindKeys, AKeyOfAnotherKindChangesNothingTheWriteWithoutItWouldNot) {
  const std::string untouched = dump(pristine);
  int cases = 0;
  for (const Command* command : command_table().http_operations()) {
    const HttpForm& form = *command->http;
    if (!form.writes() || !form.body) continue;
    json base_body = json::object();
    std::vector<const BodyKey*> optional;
    for (const BodyKey& k : form.body_keys) {
      if (!k.required) {
        optional.push_back(&k);
        continue;
      }
      auto value = kRequiredValues.find(k.key);
      ASSERT_NE(value, kRequiredValues.end()) << command->name << " needs a value for " << k.key;
      base_body[k.key] = value->second;
    }
    if (optional.empty()) continue;
    auto path_args = kPathArgs.find(command->name);
    json args = path_args == kPathArgs.end() ? json::object() : path_args->second;

    args[*form.body] = base_body;
    const Answer without = run_on_pristine(command->name, args);
    if (!without.ok()) {
      ADD_FAILURE() << command->name << " " << base_body.dump() << ": " << without.message();
      continue;
    }
    const std::string want = dump(path);

    for (const BodyKey* key : optional) {
      for (const json& value : kinds()) {
        if (of_kind(value, key->kind)) continue;
        json body = base_body;
        body[key->key] = value;
        args[*form.body] = body;
        const Answer a = run_on_pristine(command->name, args);
        ++cases;
        const std::string where = command->name + " " + body.dump();
        if (a.ok()) {
          EXPECT_EQ(dump(path), want) << where << " wrote what the write without " << key->key << " does not";
        } else {
          EXPECT_TRUE(a.value.value("field", "") == key->key) << where << " refused: " << a.value.dump();
          EXPECT_EQ(dump(path), untouched) << where << " refused but changed the file";
        }
      }
    }
  }
  EXPECT_GT(cases, 500);
}

}  // namespace
}  // namespace tillora::other_kind_keys
