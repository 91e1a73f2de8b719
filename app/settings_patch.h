// The settings patch a request body asks for.
#pragma once

#include "db-writer/settings.h"

#include <nlohmann/json.hpp>

namespace tillora::settings {

// `birth_year` and `projection_end_year` count only as JSON integers that fit
// 64 bits; `default_account_id` absent leaves the account, such an integer
// sets it and anything else clears it. A body that is not an object changes nothing.
SettingsPatch patch_from_json(const nlohmann::json& body);

}  // namespace tillora::settings
