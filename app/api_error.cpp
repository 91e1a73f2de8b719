/*
 * Builds the command layer's Error values and turns an Error into the JSON object a caller
 * receives, adding the optional parts only when they are set.
 */
#include "app/api_error.h"

namespace tillora {

Error to_api_error(std::string message, ErrorCode code) { return Error{code, std::move(message)}; }

Error api_error(std::string_view text) { return to_api_error(std::string(text)); }

Error api_refusal(ErrorRule rule, std::string field, std::string message) {
  return rule_error(ErrorCode::refused, rule, std::move(field), std::move(message));
}

nlohmann::json error_to_value(const Error& error) {
  nlohmann::json out{{"code", answered_code(error.code)},
                     {"detail", error_detail(error)},
                     {"reason", error_code_name(error.code)},
                     {"message", error.message}};
  // Rule, field, low and high are written only when present, so a plain refusal carries just code,
  // detail, reason and message.
  if (error.rule != ErrorRule::none) out["rule"] = error_rule_name(error.rule);
  if (!error.field.empty()) out["field"] = error.field;
  if (error.low) out["low"] = *error.low;
  if (error.high) out["high"] = *error.high;
  return out;
}

}  // namespace tillora
