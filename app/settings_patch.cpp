#include "app/settings_patch.h"

#include "app/json_kinds.h"

namespace tillora::settings {

std::expected<SettingsPatch, Error> patch_from_json(const nlohmann::json& body) {
  if (const auto* year = body_value(body, "projection_end_year")) {
    if (year->is_null())
      return std::unexpected(api_refusal(ErrorRule::required, "projection_end_year", "projection_end_year required"));
  }
  return SettingsPatch{
      body_integer(body, "birth_year"),
      body_integer(body, "projection_end_year"),
      body_clearable_integer(body, "default_account_id"),
  };
}

}  // namespace tillora::settings
