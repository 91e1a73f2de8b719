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
      {R"({})", {}},
      {R"(null)", {}},
      {R"([1, 2])", {}},
      {R"("birth_year")", {}},
      {R"({"birth_year": 1980, "projection_end_year": 2060, "default_account_id": 3})",
       {1980, 2060, Account::set(3)}},
      {R"({"birth_year": -12})", {-12, std::nullopt, Account::leave()}},
      // Fractions, exponents, texts, booleans and integers beyond 64 bits are not integers.
      {R"({"birth_year": 1980.0, "projection_end_year": 2.06e3})", {}},
      {R"({"birth_year": "1980", "projection_end_year": true})", {}},
      {R"({"projection_end_year": 9223372036854775808})", {}},
      {R"({"projection_end_year": 9223372036854775807})", {std::nullopt, INT64_MAX, Account::leave()}},
      {R"({"birth_year": null})", {}},
      // A present default account that is not an integer clears it.
      {R"({"default_account_id": null})", {std::nullopt, std::nullopt, Account::clear()}},
      {R"({"default_account_id": "7"})", {std::nullopt, std::nullopt, Account::clear()}},
      {R"({"default_account_id": 7.5})", {std::nullopt, std::nullopt, Account::clear()}},
      {R"({"default_account_id": 18446744073709551615})", {std::nullopt, std::nullopt, Account::clear()}},
  };
  for (const auto& c : cases) EXPECT_EQ(patch_from_json(json::parse(c.body)), c.want) << c.body;
}

}  // namespace
}  // namespace tillora::settings
