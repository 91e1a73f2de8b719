#include "app/settings_patch.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tillora::settings {
namespace {

using nlohmann::json;
using Account = Clearable<std::int64_t>;

TEST(SettingsPatch, ReadsEachKeyOnlyInItsKind) {
  struct Case {
    const char* body;
    SettingsPatch want;
  };
  const Case cases[] = {
      {R"({})", SettingsPatch{}},
      {R"(null)", SettingsPatch{}},
      {R"([1, 2])", SettingsPatch{}},
      {R"("birth_year")", SettingsPatch{}},
      {R"({"birth_year": 1980, "projection_end_year": 2060, "default_account_id": 3})",
       SettingsPatch{Account::set(1980), 2060, Account::set(3)}},
      {R"({"birth_year": -12})", SettingsPatch{Account::set(-12), std::nullopt, Account::leave()}},
      // Texts and booleans are not integers. (A number that is not one, and
      // a null horizon year, never get here: the call's check refuses them.)
      {R"({"birth_year": "1980", "projection_end_year": true})", SettingsPatch{}},
      {R"({"projection_end_year": 9223372036854775807})", SettingsPatch{Account::leave(), INT64_MAX, Account::leave()}},
      // null empties the birth year, as the operation table says it takes null.
      {R"({"birth_year": null})", SettingsPatch{Account::clear(), std::nullopt, Account::leave()}},
      // Only null clears the default account: a value of another kind leaves it.
      {R"({"default_account_id": null})", SettingsPatch{Account::leave(), std::nullopt, Account::clear()}},
      {R"({"default_account_id": "7"})", SettingsPatch{}},
      {R"({"default_account_id": [7]})", SettingsPatch{}},
      {R"({"default_account_id": true})", SettingsPatch{}},
  };
  for (const auto& c : cases) EXPECT_EQ(patch_from_json(json::parse(c.body)), c.want) << c.body;
}

}  // namespace
}  // namespace tillora::settings
