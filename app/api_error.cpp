#include "app/api_error.h"

namespace tillora {

Error to_api_error(std::string message, ErrorCode code) { return Error{code, std::move(message)}; }

Error api_error(std::string_view text) { return to_api_error(std::string(text)); }

nlohmann::json error_to_value(const Error& error) {
  return nlohmann::json{{"code", answered_code(error.code)},
                        {"detail", error_detail(error)},
                        {"reason", error_code_name(error.code)},
                        {"message", error.message}};
}

}  // namespace tillora
