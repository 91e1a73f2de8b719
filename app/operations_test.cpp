#include "app/command_table.h"
#include "app/dispatch.h"
#include "app/json_kinds.h"
#include "app/value_bounds.h"
#include "rows/testdata/test_db.h"
#include "schema/testdata/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace tillora {
namespace {

// The page's copy of the operation table must be the table the commands
// declare: the same entries in the same order (keys in any order).
std::filesystem::path page_file(const char* name) {
  return std::filesystem::path(TILLORA_SOURCE_DIR) / "frontend" / "src" / name;
}

TEST(Operations, ThePagesCopyIsTheRegisteredTable) {
  const std::filesystem::path file = page_file("operations.json");
  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  const nlohmann::json page = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  ASSERT_FALSE(page.is_discarded()) << file << " is not JSON";

  const nlohmann::json table = http_operations_json(command_table());
  EXPECT_EQ(table.size(), 91u);
  EXPECT_EQ(page, table) << "the registered table, to compare with " << file << ":\n" << table.dump(2);
}

TEST(Operations, EntriesCarryTheirBodyAndQueryForms) {
  const nlohmann::json table = http_operations_json(command_table());
  auto entry = [&](std::string_view command) {
    for (const auto& e : table)
      if (e["command"] == command) return e;
    return nlohmann::json();
  };
  EXPECT_EQ(entry("project"), nlohmann::json::parse(R"({"command": "project", "method": "POST", "writes": false,
      "path": "/projection", "body": "req", "query": [], "body_keys": [
        {"key": "start_month", "kind": "text", "required": false, "nullable": true},
        {"key": "end_month", "kind": "text", "required": false, "nullable": true},
        {"key": "sandbox_id", "kind": "integer", "required": false, "nullable": true},
        {"key": "bills_applied", "kind": "text", "required": false, "nullable": true}]})"));
  EXPECT_EQ(entry("list_one_time_expenses"), nlohmann::json::parse(R"({"command": "list_one_time_expenses",
      "method": "GET", "path": "/one_time_expenses", "body": null, "writes": false,
      "query": [{"name": "sandbox_id", "key": "sandboxId", "integer": true}], "body_keys": []})"));
  EXPECT_EQ(entry("delete_sandbox_bill_stop")["path"], "/sandboxes/{sandboxId}/bill_stops/{billId}");
  // Commands without an HTTP form are not operations.
  EXPECT_TRUE(entry("ccpif_setup").is_null());
}

// A value of a declared kind that the command's own checks take (the store
// may still refuse it: no row 1, a month out of its range).
nlohmann::json sample(const BodyKey& k) {
  switch (k.kind) {
    case BodyKind::integer: return 1;
    case BodyKind::number: return 2.5;
    case BodyKind::boolean: return true;
    case BodyKind::list: return k.key == "attack_order" ? nlohmann::json::array({1}) : nlohmann::json::array();
    case BodyKind::text: break;
  }
  const std::string& key = k.key;
  if (key == "end_month") return "2090-01";  // after any start month, the current one included
  if (key == "month" || key.ends_with("_month")) return "2026-01";
  if (key.ends_with("_date")) return "2026-01-15";
  if (key == "frequency") return "monthly";
  if (key == "bills_applied") return "debt_payments";
  return "x";
}

bool refused(const Answer& a) {
  return !a.ok() && (a.error.code == ErrorCode::refused || a.error.code == ErrorCode::bad_argument);
}

// Each command's declared body keys are exactly the keys it reads from its
// body, a body of the declared kinds passes the command's own checks, each
// key declared required is refused when absent, and null is taken exactly
// where the table says it may be.
TEST(Operations, BodyKeysAreWhatEachCommandReads) {
  testdata::TempDir dir;
  const std::string path = testdata::make_fixture(dir.path(), SCHEMA_VERSION).string();
  const CommandContext ctx = context_at(path);
  int checked = 0;
  for (const Command* c : command_table().http_operations()) {
    const HttpForm& form = *c->http;
    if (!form.body) {
      EXPECT_TRUE(form.body_keys.empty()) << c->name;
      continue;
    }
    nlohmann::json full = nlohmann::json::object();
    std::set<std::string, std::less<>> declared;
    for (const BodyKey& k : form.body_keys) {
      full[k.key] = sample(k);
      EXPECT_TRUE(declared.insert(k.key).second) << c->name << " declares " << k.key << " twice";
    }
    auto call = [&](const nlohmann::json& body, std::set<std::string, std::less<>>* read = nullptr) {
      nlohmann::json args = nlohmann::json::object();
      for (const ArgSpec& a : c->args) args[a.key] = a.key == *form.body ? body : nlohmann::json(1);
      BodyKeysRead keys(args[*form.body]);
      Answer answer = dispatch(ctx, c->name, args);
      if (read != nullptr) *read = keys.keys();
      return answer;
    };
    std::set<std::string, std::less<>> read;
    Answer a = call(full, &read);
    EXPECT_FALSE(refused(a)) << c->name << " refused a body of its declared kinds: " << a.message();
    EXPECT_EQ(read, declared) << c->name << ": the keys it reads and the keys the table declares";
    for (const BodyKey& k : form.body_keys) {
      nlohmann::json without = full;
      without.erase(k.key);
      if (!k.unless.empty()) without.erase(k.unless);  // the key that would stand in for it
      if (k.required) {
        Answer r = call(without);
        EXPECT_TRUE(refused(r)) << c->name << " took a body without " << k.key;
        EXPECT_NE(r.message().find(k.key), std::string::npos) << c->name << ": " << r.message();
      }
      nlohmann::json with_null = full;
      with_null[k.key] = nullptr;
      EXPECT_EQ(refused(call(with_null)), !k.nullable && k.unless.empty()) << c->name << " with " << k.key << " null";
      // A text that shows nothing (a no-break and a zero-width space) is as
      // missing as an empty one, wherever null is refused.
      if (k.kind == BodyKind::text && !k.nullable) {
        nlohmann::json with_blank = full;
        with_blank[k.key] = "\u00a0\u200b";
        Answer r = call(with_blank);
        EXPECT_TRUE(refused(r)) << c->name << " took a blank " << k.key;
        EXPECT_EQ(r.error.rule, ErrorRule::required) << c->name << " " << k.key << ": " << r.message();
      }
    }
    // The keys declared required are all it needs: a command asks for no
    // other key itself.
    nlohmann::json least = nlohmann::json::object();
    for (const BodyKey& k : form.body_keys)
      if (k.required) least[k.key] = sample(k);
    Answer bare = call(least);
    EXPECT_FALSE(refused(bare)) << c->name << " refused a body of its required keys alone: " << bare.message();
    ++checked;
  }
  EXPECT_EQ(checked, 44);
}

// An operation marked as writing nothing (every GET, and the POSTs that only
// compute) leaves the data file as it was, byte for byte: the page keeps
// what it holds from the back end across them.
TEST(Operations, ThoseMarkedWritingNothingLeaveTheFileAsItWas) {
  testdata::TempDir dir;
  const std::string path = testdata::make_fixture(dir.path(), SCHEMA_VERSION).string();
  const CommandContext ctx = context_at(path);
  auto bytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::set<std::string> computing;
  for (const Command* c : command_table().http_operations()) {
    const HttpForm& form = *c->http;
    if (form.writes()) continue;
    if (form.method != "GET") computing.insert(c->name);
    nlohmann::json body = nlohmann::json::object();
    for (const BodyKey& k : form.body_keys) body[k.key] = sample(k);
    nlohmann::json args = nlohmann::json::object();
    for (const ArgSpec& a : c->args)
      args[a.key] = form.body && a.key == *form.body ? body
                    : a.kind == ArgKind::text || a.kind == ArgKind::optional_text ? nlohmann::json("2026-01")
                                                                                   : nlohmann::json(1);
    const std::string before = bytes();
    Answer a = dispatch(ctx, c->name, args);
    EXPECT_FALSE(refused(a)) << c->name << ": " << a.message();
    EXPECT_EQ(bytes(), before) << c->name << " is marked as writing nothing but changed the file";
  }
  EXPECT_EQ(computing, (std::set<std::string>{"project", "strategy_preview"}));
}

// Every key a command declares as an integer refuses a fraction, and every
// text key a text over the limit, with the rule and key as data and before
// anything is written, for each command alike (a chart's series included).
TEST(Operations, DeclaredKindsHoldEveryBodysValues) {
  testdata::TempDir dir;
  const std::string path = testdata::make_fixture(dir.path(), 6).string();
  const CommandContext ctx = context_at(path);
  const std::string too_long(std::size_t(kTextLimit) + 1, 'x');
  int checked = 0;
  for (const Command* c : command_table().http_operations()) {
    const HttpForm& form = *c->http;
    if (!form.body) continue;
    nlohmann::json full = nlohmann::json::object();
    for (const BodyKey& k : form.body_keys) full[k.key] = sample(k);
    auto call = [&](const nlohmann::json& body) {
      nlohmann::json args = nlohmann::json::object();
      for (const ArgSpec& a : c->args) args[a.key] = a.key == *form.body ? body : nlohmann::json(1);
      return dispatch(ctx, c->name, args);
    };
    for (const BodyKey& k : form.body_keys) {
      if (k.kind != BodyKind::integer && k.kind != BodyKind::text) continue;
      nlohmann::json body = full;
      body[k.key] = k.kind == BodyKind::integer ? nlohmann::json(1.5) : nlohmann::json(too_long);
      const Answer a = call(body);
      ASSERT_FALSE(a.ok()) << c->name << " took " << k.key;
      EXPECT_EQ(a.error.code, ErrorCode::refused) << c->name << " " << k.key << ": " << a.message();
      EXPECT_EQ(a.error.rule, k.kind == BodyKind::integer ? ErrorRule::not_whole_number : ErrorRule::too_long)
          << c->name << " " << k.key;
      EXPECT_EQ(a.error.field, k.key) << c->name;
      ++checked;
    }
    // Every number a command declares lies within the amount bound, in the
    // creates and the updates alike.
    for (const BodyKey& k : form.body_keys) {
      if (k.kind != BodyKind::integer && k.kind != BodyKind::number) continue;
      nlohmann::json body = full;
      body[k.key] = 2'000'000'000'000;
      const Answer a = call(body);
      ASSERT_FALSE(a.ok()) << c->name << " took " << k.key << " past the bound";
      EXPECT_EQ(a.error.rule, ErrorRule::out_of_range) << c->name << " " << k.key << ": " << a.message();
      EXPECT_EQ(a.error.field, k.key) << c->name;
    }
  }
  EXPECT_GT(checked, 150);

  // A new chart's series are held to the same kinds as a series added alone.
  auto db = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
  ASSERT_TRUE(db);
  const std::int64_t charts = testing::scalar(*db, "SELECT COUNT(*) FROM chart_configurations");
  auto chart = [&](nlohmann::json series) {
    return dispatch(ctx, "create_chart",
                    {{"body", {{"label", "Chart"}, {"series", nlohmann::json::array({std::move(series)})}}}});
  };
  const Answer fraction = chart({{"series_type", "account"}, {"source_id", 1.5}});
  EXPECT_EQ(fraction.error.rule, ErrorRule::not_whole_number) << fraction.message();
  EXPECT_EQ(fraction.error.field, "source_id");
  const Answer long_label = chart({{"series_type", "account"}, {"label_override", too_long}});
  EXPECT_EQ(long_label.error.rule, ErrorRule::too_long) << long_label.message();
  EXPECT_EQ(testing::scalar(*db, "SELECT COUNT(*) FROM chart_configurations"), charts);
}

// The limit counts characters, not bytes: the longest text is taken whole
// in any script.
TEST(Operations, TheTextLimitCountsCharacters) {
  testdata::TempDir dir;
  const std::string path = testdata::make_fixture(dir.path(), 6).string();
  const CommandContext ctx = context_at(path);
  std::string name;
  for (int i = 0; i < kTextLimit; ++i) name += "\xC3\xA9";  // é, two bytes
  const Answer at_limit = dispatch(ctx, "create_account", {{"body", {{"name", name}}}});
  ASSERT_TRUE(at_limit.ok()) << at_limit.message();
  EXPECT_EQ(at_limit.json()["name"], name);
  const Answer over = dispatch(ctx, "create_account", {{"body", {{"name", name + "x"}}}});
  EXPECT_EQ(over.error.rule, ErrorRule::too_long) << over.message();
  EXPECT_EQ(over.error.high, kTextLimit);
}

// The page's types of the request bodies, as the table gives them.
std::string page_body_types(const CommandTable& table) {
  std::ostringstream out;
  out << "// The request body of each command that takes one: its keys, their kinds,\n"
         "// which are required and which may be null. Generated from the operation\n"
         "// table (operations.json); app/operations_test.cpp checks it is that table.\n"
         "export interface Bodies {\n";
  for (const Command* c : table.http_operations()) {
    if (!c->http->body) continue;
    out << "  " << c->name << ": {\n";
    for (const BodyKey& k : c->http->body_keys) {
      const char* type = k.kind == BodyKind::text      ? "string"
                         : k.kind == BodyKind::boolean ? "boolean"
                         : k.kind == BodyKind::list    ? "unknown[]"
                                                       : "number";
      out << "    " << k.key << (k.required && k.unless.empty() ? "" : "?") << ": " << type << (k.nullable ? " | null" : "") << ";\n";
    }
    out << "  };\n";
  }
  out << "}\n";
  return out.str();
}

TEST(Operations, ThePagesBodyTypesAreTheTables) {
  const std::filesystem::path file = page_file("bodies.ts");
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string expected = page_body_types(command_table());
  EXPECT_EQ(text.str(), expected) << "the registered bodies, to write to " << file << ":\n" << expected;
}

}  // namespace
}  // namespace tillora
