#include "app/api_error.h"

#include <fmt/format.h>

namespace tillora {

ApiError to_api_error(std::string message, ErrorCode code) {
  return ApiError{std::string(error_code_text(code)), std::move(message)};
}

ApiError api_error(std::string_view text) { return to_api_error(std::string(text)); }

nlohmann::json error_to_value(ApiError error) {
  return nlohmann::json{{"code", std::move(error.code)}, {"detail", std::move(error.detail)}};
}

ApiError command_error(std::string_view command, const WriteError& error) {
  return to_api_error(fmt::format("{}: {}", command, write_error_display(error)), error.code);
}

ApiError command_error(std::string_view command, const LoadError& error) {
  return to_api_error(fmt::format("{}: {}", command, load_error_display(error)));
}

}  // namespace tillora
