/*
 * Builds a settings patch in which the birth year and default account are clearable and the
 * projection end year is a plain integer.
 */
#include "app/settings_patch.h"

#include "app/json_kinds.h"

namespace tillora::settings {

SettingsPatch patch_from_json(const nlohmann::json& body) {
  return SettingsPatch{
      body_clearable_integer(body, "birth_year"),
      body_integer(body, "projection_end_year"),
      body_clearable_integer(body, "default_account_id"),
  };
}

}  // namespace tillora::settings
