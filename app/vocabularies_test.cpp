#include "engine/vocabulary.h"
#include "app/bills_applied.h"
#include "errors/error.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

namespace tillora {
namespace {

nlohmann::json list(std::span<const std::string_view> values) {
  nlohmann::json out = nlohmann::json::array();
  for (std::string_view v : values) out.push_back(std::string(v));
  return out;
}

// Every rule a refusal can name, in the enum's order: the names from the
// first rule on, up to the first value that has none.
nlohmann::json error_rules() {
  nlohmann::json out = nlohmann::json::array();
  for (int i = int(ErrorRule::none) + 1; error_rule_name(ErrorRule(i)) != "none"; ++i)
    out.push_back(std::string(error_rule_name(ErrorRule(i))));
  return out;
}

// The page's sets (frontend/src/answers.ts and the error rules of api.ts,
// checked against the same file by vocabularies.test.ts) must be these, value
// for value and in this order: the stored vocabularies, the rules a refusal
// names, and the forms of `project`'s `bills_applied`.
TEST(Vocabularies, ThePagesCopyIsTheBackEndsSets) {
  const std::filesystem::path file = std::filesystem::path(TILLORA_SOURCE_DIR) / "frontend" / "src" / "vocabularies.json";
  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  const nlohmann::json page = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  ASSERT_FALSE(page.is_discarded()) << file << " is not JSON";

  const nlohmann::json sets = {
      {"account_types", list(vocabulary::kAccountTypes)},
      {"bill_frequencies", list(vocabulary::kBillFrequencies)},
      {"bills_applied_forms", list(kBillsAppliedForms)},
      {"card_payment_types", list(vocabulary::kCardPaymentTypes)},
      {"chart_types", list(vocabulary::kChartTypes)},
      {"error_rules", error_rules()},
      {"event_types", list(vocabulary::kEventTypes)},
      {"income_frequencies", list(vocabulary::kIncomeFrequencies)},
      {"line_payment_types", list(vocabulary::kLinePaymentTypes)},
      {"schedule_sources", list(vocabulary::kScheduleSources)},
      {"series_types", list(vocabulary::kSeriesTypes)},
  };
  EXPECT_EQ(page, sets) << "the back end's sets, to compare with " << file << ":\n" << sets.dump(2);
}

}  // namespace
}  // namespace tillora
