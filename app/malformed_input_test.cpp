// Malformed input through the dispatch: every registered command called with
// arguments drawn from a seeded generator (every JSON kind in every place,
// huge and negative ids, non-finite and extreme numbers, invalid UTF-8, very
// long and very deep values). Every call must come back as an answer of its
// documented shape, and a call that is refused must leave the file as it was.
#include "app/api_error.h"
#include "app/command_table.h"
#include "app/command_test_support.h"
#include "app/dispatch.h"
#include "rows/testdata/test_db.h"
#include "schema/testdata/fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>

// Its own namespace: the folder's test files are compiled together.
namespace tillora::malformed_input {
namespace {

using nlohmann::json;

constexpr std::uint32_t kSeed = 0xf022'0016;
constexpr int kCalls = 12'000;

// The keys that the commands read from `body` and `req`, and a few that none reads.
const char* const kBodyKeys[] = {
    "amount", "attack_order", "bill_id", "birth_year", "category", "cc_closing_day", "cc_fixed_amount",
    "cc_is_autopay", "cc_monthly_payment", "cc_payment_account_id", "cc_payment_day", "cc_payment_type",
    "chart_type", "color", "color_hex", "confirm_wipe_schedule", "credit_limit", "current_balance",
    "date_range_months", "default_account_id", "default_amount", "deposit_account_id", "description",
    "effective_month", "emoji", "end_month", "entries", "escalation_rate", "fixed_amount", "frequency",
    "from_scenario_id", "income_stream_id", "interest_rate", "is_active", "is_archived", "is_baseline",
    "is_default", "is_envelope", "is_milestone", "is_seasonal", "label", "label_override", "loan_annual_rate",
    "loan_is_amortized", "loan_original_principal", "loan_origination_date", "loan_term_months",
    "loc_payment_type", "m1_amount", "m2_amount", "mode", "month", "monthly_budget", "name", "new_amount", "notes",
    "paid_this_month", "pay_from_account_id", "pay_to_account_id", "pending_amount", "planned_date",
    "planned_month", "posted_balance", "projection_end_year", "replace_month_override", "sandbox_id", "sandbox_session_id", "scenario_id",
    "series", "series_type", "show_sandbox_overlay", "sort_order", "source_id", "start_month", "switch_month",
    "to_scenario_id", "type", "id", "__proto__", ""};

using namespace std::string_view_literals;
const std::string_view kTexts[] = {"2026-03", "2026-03-15", "2025-13", "0000-00", "9999-12", "", " ", "monthly",
                              "credit_card", "checking", "full", "minimum", "fixed", "interest_only", "line",
                              "bill", "income", "confirm_required", "NaN", "1e999", "-1", "null", "\xff\xfe",
                              "caf\xe9", "a\0b"sv, "\xed\xa0\x80", "\xf4\x90\x80\x80"};

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return below(100) < percent; }

  // An id: mostly ones that may exist, else the extremes.
  json id() {
    switch (below(8)) {
      case 0: return std::numeric_limits<std::int64_t>::max();
      case 1: return std::numeric_limits<std::int64_t>::min();
      case 2: return std::numeric_limits<std::uint64_t>::max();
      case 3: return -below(5);
      default: return below(12);
    }
  }

  json number() {
    switch (below(10)) {
      case 0: return std::numeric_limits<double>::infinity();
      case 1: return -std::numeric_limits<double>::infinity();
      case 2: return std::numeric_limits<double>::quiet_NaN();
      case 3: return 1e308;
      case 4: return -0.0;
      case 5: return 5e-324;
      case 6: return -1234.5;
      default: return below(3000) / 4.0;
    }
  }

  std::string text() {
    switch (below(6)) {
      case 0: return std::string(std::size_t(below(200'000)), char('a' + below(26)));
      case 1: return std::string(std::size_t(1 + below(5000)), '\xff');
      default: return std::string(kTexts[below(int(std::size(kTexts)))]);
    }
  }

  // Nested arrays or objects, built without recursion.
  json deep() {
    const int depth = chance(50) ? 10'000 + below(90'000) : 50 + below(100);
    const bool objects = chance(50);
    json v = id();
    for (int i = 0; i < depth; ++i) {
      json outer = objects ? json::object() : json::array();
      if (objects) outer["a"] = std::move(v);
      else outer.push_back(std::move(v));
      v = std::move(outer);
    }
    return v;
  }

  // Any JSON value, of any kind.
  json any(int level = 0) {
    switch (below(level > 1 ? 7 : 10)) {
      case 0: return nullptr;
      case 1: return chance(50);
      case 2: return id();
      case 3: return number();
      case 4: return text();
      case 5: return chance(50) ? json(below(1000)) : json(std::to_string(below(1000)));
      case 6: return json::array();
      case 7: return deep();
      case 8: {
        json a = json::array();
        for (int i = below(6); i > 0; --i) a.push_back(chance(70) ? id() : any(level + 1));
        return a;
      }
      default: return body(level + 1);
    }
  }

  // An object of body keys with values of any kind.
  json body(int level = 0) {
    json b = json::object();
    for (int i = below(8); i > 0; --i) b[kBodyKeys[below(int(std::size(kBodyKeys)))]] = any(level + 1);
    return b;
  }

  // The value of a declared argument: usually its kind, often not.
  json argument(ArgKind kind) {
    if (chance(25)) return any();
    switch (kind) {
      case ArgKind::integer:
      case ArgKind::optional_integer: return chance(90) ? id() : json(nullptr);
      case ArgKind::text:
      case ArgKind::optional_text: return text();
      case ArgKind::json: return chance(85) ? body() : any();
    }
    return nullptr;
  }

 private:
  std::mt19937 rng_;
};

// The answer's shape: a value, the error object, or the shell's plain text.
std::string shape_fault(const Answer& a) {
  switch (a.kind) {
    case Answer::Kind::ok:
      return {};
    case Answer::Kind::api_error: {
      const json& e = a.value;
      if (!e.is_object() || !e.contains("code") || !e.contains("detail") || !e["code"].is_string() ||
          !e["detail"].is_string() || !e.contains("reason") || !e["reason"].is_string() || !e.contains("message") ||
          !e["message"].is_string())
        return "an error that is not {code, detail, reason, message}";
      // Beside those only the refusal's rule, its field and its bounds, each
      // present only when it says something.
      for (const auto& [key, v] : e.items()) {
        if (key == "code" || key == "detail" || key == "reason" || key == "message") continue;
        if (key == "rule" || key == "field") {
          if (!v.is_string() || v.get<std::string>().empty() || v == "none") return "an empty " + key;
        } else if (key == "low" || key == "high") {
          if (!v.is_number_integer() || !e.contains("rule")) return "a bound " + key + " without its rule";
        } else {
          return "an error with the key " + key;
        }
      }
      const std::string code = e["code"];
      if (code != "error" && code != "confirm_required" && code != "budget_below_minimum")
        return "an unknown code " + code;
      if (e["detail"].get<std::string>().empty()) return "an empty detail";
      return {};
    }
    case Answer::Kind::invalid_args:
      if (!a.value.is_string() || !a.value.get<std::string>().starts_with("invalid args `"))
        return "an argument refusal of another form";
      return {};
    case Answer::Kind::command_not_found:
      return "a registered command not found";
  }
  return "an answer of no kind";
}

class MalformedInput : public ::testing::Test {
 protected:
  testing::InMemoryTmpDir tmp;
  testdata::TempDir dir;
  std::string path = testdata::make_fixture(dir.path(), SCHEMA_VERSION).string();
  testing::ScopedDbEnv env{path};
};

TEST_F(MalformedInput, EveryCommandAnswersAndARefusalLeavesTheFileAsItWas) {
  // A first write brings the file to what every read-write opening expects,
  // so that no opening below changes it on its own.
  ASSERT_TRUE(dispatch("update_settings", {{"body", json::object()}}).ok());
  auto watch = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
  ASSERT_TRUE(watch);
  // Changes by other connections are what data_version counts.
  auto version = [&] { return testing::scalar(*watch, "PRAGMA data_version"); };

  const CommandTable& table = command_table();
  const std::vector<std::string> names = table.names();
  Generator gen(kSeed);
  std::map<std::string, int> answered, accepted;
  for (int call = 0; call < kCalls; ++call) {
    // Every command in turn, then at random.
    const std::string& name = call < int(names.size()) * 4 ? names[call % names.size()]
                                                           : names[std::size_t(gen.below(int(names.size())))];
    const Command& command = *table.find(name);
    json args = json::object();
    for (const ArgSpec& spec : command.args)
      if (gen.chance(95)) args[spec.key] = gen.argument(spec.kind);
    if (gen.chance(5)) args["unexpected"] = gen.any();
    if (gen.chance(2)) args = gen.any();  // not an object at all

    const auto before = version();
    Answer a = dispatch(name, args);
    const std::string fault = shape_fault(a);
    ASSERT_EQ(fault, "") << "call " << call << " of " << name;
    ++answered[name];
    if (a.ok()) {
      ++accepted[name];
    } else {
      ASSERT_EQ(version(), before) << "call " << call << ": refused " << name << " changed the file: " << a.message();
    }
  }
  EXPECT_EQ(answered.size(), names.size()) << "every command was called";
  EXPECT_EQ(testing::scalar(*watch, "SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
  EXPECT_EQ(testing::scalar(*watch, "SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
  int total_accepted = 0;
  for (const auto& [_, n] : accepted) total_accepted += n;
  std::printf("%d calls of %zu commands, %d answered with a value\n", kCalls, names.size(), total_accepted);
}

}  // namespace
}  // namespace tillora::malformed_input
