// The settings patch a request body asks for.
#pragma once

#include "app/api_error.h"
#include "db-writer/settings.h"

#include <expected>

#include <nlohmann/json.hpp>

namespace tillora::settings {

// `projection_end_year` counts only as a JSON integer that fits 64 bits;
// `birth_year` and `default_account_id` absent are left, such an integer sets
// them and null empties them (another kind leaves them). A body that is not an object changes
// nothing. (The call's check, app/call_check.h, has refused before a number
// that is no whole year, and a null horizon year: the row requires one, and
// read as nothing the save would report success and keep the old horizon.)
SettingsPatch patch_from_json(const nlohmann::json& body);

}  // namespace tillora::settings
