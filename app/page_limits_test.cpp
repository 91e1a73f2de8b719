// The page's copy of the commands' limits (frontend/src/limits.json): the
// page's fields refuse what the commands refuse because they read these very
// numbers (and the characters that make a text blank), so a limit changed
// here and not there fails this test, which prints the file to write.
#include "app/value_bounds.h"
#include "db-writer/settings.h"
#include "schema/schema.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace tillora {
namespace {

// A whole bound as an integer, so the file reads 1000000000000, not 1e12.
nlohmann::json bound_value(double v) {
  if (std::trunc(v) == v) return static_cast<std::int64_t>(v);
  return v;
}

nlohmann::json command_limits() {
  nlohmann::json blank = nlohmann::json::array();
  for (const CodePointRange& r : kBlankCharacters) blank.push_back({std::uint32_t(r.first), std::uint32_t(r.last)});
  nlohmann::json bounds = nlohmann::json::object();
  for (const NumberBound& b : kNumberBounds) {
    nlohmann::json& bound = bounds[std::string(b.key)] = {{"low", bound_value(b.low)}, {"high", bound_value(b.high)}};
    // A key bounded only in some commands says which.
    for (std::string_view command : b.commands) bound["commands"].push_back(command);
  }
  return {
      {"amount_limit", bound_value(kAmountLimit)},
      {"rate_limit", bound_value(kRateLimit)},
      {"number_bounds", bounds},
      {"text_limit", kTextLimit},
      {"blank_characters", blank},
      {"end_year_span", settings::kEndYearSpan},
      {"default_horizon_years", kDefaultHorizonYears},
  };
}

TEST(PageLimits, ThePagesCopyIsTheCommandsLimits) {
  const std::filesystem::path file = std::filesystem::path(TILLORA_SOURCE_DIR) / "frontend" / "src" / "limits.json";
  const nlohmann::json limits = command_limits();
  std::ifstream in(file);
  ASSERT_TRUE(in) << file << " is missing; write it as:\n" << limits.dump(2);
  const nlohmann::json page = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  ASSERT_FALSE(page.is_discarded()) << file << " is not JSON";
  EXPECT_EQ(page, limits) << "the commands' limits, to write to " << file << ":\n" << limits.dump(2);
}

}  // namespace
}  // namespace tillora
