// The body keys a command requires.
//
// The optional readers are those of app/json_kinds.h (`body_integer`,
// `body_number`, `body_text`, `body_bool`, `body_clearable_*`). A required key
// that is absent or of another kind fails with "<key> required".
#pragma once

#include "app/api_error.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tillora {

std::expected<std::int64_t, ApiError> require_integer(const nlohmann::json& body, std::string_view key);
std::expected<double, ApiError> require_number(const nlohmann::json& body, std::string_view key);
std::expected<std::string, ApiError> require_text(const nlohmann::json& body, std::string_view key);
std::expected<bool, ApiError> require_bool(const nlohmann::json& body, std::string_view key);

}  // namespace tillora
