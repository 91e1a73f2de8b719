// The body check on keys of its own, apart from any command: what no
// command's declaration happens to combine (a key needed unless another is
// given, a list whose elements have keys, a bound that is one command's
// alone, a text counted in characters, a value refused before a missing key).
#include "app/call_check.h"

#include <gtest/gtest.h>

#include <string>

// Its own namespace: the folder's test files are compiled together.
namespace tillora::call_check_rules {
namespace {

using nlohmann::json;

const std::vector<BodyKey>& keys() {
  static const std::vector<BodyKey> k = {
      {"name", BodyKind::text, /*required=*/true, /*nullable=*/false},
      {"balance", BodyKind::number, /*required=*/true, /*nullable=*/true, /*unless=*/"posted"},
      {"posted", BodyKind::number},
      {"amount", BodyKind::number},
      {"is_baseline", BodyKind::integer},
      {"notes", BodyKind::text},
      {"steps", BodyKind::list, false, true, "",
       {{"month", BodyKind::text, true, false}, {"new_amount", BodyKind::number}}},
  };
  return k;
}

// The refusal's detail, or "" when the body passes.
std::string refusal(std::string_view command, const json& body) {
  auto r = check_declared_values(command, body, keys());
  return r ? "" : r.error().message;
}

TEST(CallCheck, HoldsABodyToItsKeysInOnePlace) {
  const json named = {{"name", "A"}, {"balance", 1}};
  auto with = [&](json extra) {
    json b = named;
    b.update(extra);
    return b;
  };
  const std::string e_acute = "\xc3\xa9";
  auto repeated = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    const char* what;
    const char* command;
    json body;
    std::string refused;  // "" when it passes
  } cases[] = {
      {"everything given", "any", named, ""},
      // A key needed unless another holds a value of its own kind.
      {"no balance, a posted one instead", "any", {{"name", "A"}, {"posted", 5}}, ""},
      {"no balance, the other key of another kind", "any", {{"name", "A"}, {"posted", "5"}}, "balance required"},
      {"no balance and no other key", "any", {{"name", "A"}}, "balance required"},
      // A required text that shows nothing; a blank optional one is the person's.
      {"a name of a zero-width space", "any", {{"name", "\u200b"}, {"balance", 1}}, "name required"},
      {"a name of a halfwidth Hangul filler", "any", {{"name", "\uffa0"}, {"balance", 1}}, "name required"},
      {"a name of a blank Braille pattern", "any", {{"name", "\u2800\u2800"}, {"balance", 1}}, "name required"},
      {"a name of a variation selector", "any", {{"name", "\ufe0f"}, {"balance", 1}}, "name required"},
      {"a name of a tag space", "any", {{"name", "\U000e0020"}, {"balance", 1}}, "name required"},
      {"a name of a Mongolian selector", "any", {{"name", "\u180b"}, {"balance", 1}}, "name required"},
      {"a name of a Khmer inherent vowel", "any", {{"name", "\u17b4 "}, {"balance", 1}}, "name required"},
      {"a name of an emoji with its selector", "any", {{"name", "\u2764\ufe0f"}, {"balance", 1}}, ""},
      {"blank notes", "any", with({{"notes", " "}}), ""},
      // A text is as long as its characters, not its bytes.
      {"4,000 two-byte characters", "any", with({{"notes", repeated(e_acute, 4000)}}), ""},
      {"4,001 two-byte characters", "any", with({{"notes", repeated(e_acute, 4001)}}),
       "notes can be at most 4000 characters long"},
      // A bound that is some commands' alone.
      {"a transfer's amount below 0", "create_one_time_transfer", with({{"amount", -1}}),
       "amount must be non-negative"},
      {"another command's amount below 0", "create_one_time_income", with({{"amount", -1}}), ""},
      {"a flag of 2", "any", with({{"is_baseline", 2}}), "is_baseline must be 0 or 1"},
      {"a flag of 1.5", "any", with({{"is_baseline", 1.5}}), "is_baseline must be a whole number"},
      // A list's elements are held to its item keys.
      {"a step without its month", "any", with({{"steps", json::array({{{"month", "2026-01"}}, json::object()})}}),
       "month required"},
      {"a step's amount out of its bound", "any",
       with({{"steps", json::array({{{"month", "2026-01"}, {"new_amount", -3}}})}}), "new_amount must be non-negative"},
      // Every value is held to its bounds before any key is missed.
      {"a bad value and a missing name", "any", {{"amount", 2e12}},
       "amount must be between -1,000,000,000,000 and 1,000,000,000,000"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.command, c.body), c.refused) << c.what;
}

}  // namespace
}  // namespace tillora::call_check_rules
