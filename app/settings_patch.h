// The settings patch a request body asks for.
#pragma once

#include "app/api_error.h"
#include "db-writer/settings.h"

#include <expected>

#include <nlohmann/json.hpp>

namespace tillora::settings {

// `birth_year` and `projection_end_year` count only as JSON integers that fit
// 64 bits; `default_account_id` absent leaves the account, such an integer
// sets it and anything else clears it. A body that is not an object changes
// nothing. The horizon year is required by the row, so null is refused
// ("projection_end_year required"): read as nothing, the save would report
// success and keep the old horizon. (A number that is no whole year is
// refused before, by the call's check of the declared integer keys, app/call_check.h.)
std::expected<SettingsPatch, Error> patch_from_json(const nlohmann::json& body);

}  // namespace tillora::settings
