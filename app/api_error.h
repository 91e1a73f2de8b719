// The error answer of a command, and what a command answers.
//
// A failure becomes one message where it arises, and that message becomes the
// `ApiError` the caller receives; its code comes from the error itself.
#pragma once

#include "schema/load_error.h"
#include "db-writer/write_error.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace tillora {

// The error answer: `code` is "confirm_required", "budget_below_minimum" or
// "error", taken from the error where it arose (never from the message);
// `detail` is the whole message.
struct ApiError {
  std::string code;
  std::string detail;

  bool operator==(const ApiError&) const = default;
};

// What every command answers: a JSON value (null for the commands that
// answer nothing) or the error.
using CommandResult = std::expected<nlohmann::json, ApiError>;
// The answer of a command that writes its large document as JSON text itself
// (the projection and the checklist), or the error.
using WrittenResult = std::expected<std::string, ApiError>;

// A message as an error with the given code ("error" unless the failure
// itself said otherwise).
ApiError to_api_error(std::string message, ErrorCode code = ErrorCode::error);
// A fixed text ("label required") as an error.
ApiError api_error(std::string_view text);
// The JSON object {"code", "detail"} the caller receives.
nlohmann::json error_to_value(ApiError error);

// A failure of a command's work: "<command>: <the lower layer's text>",
// keeping the lower layer's code.
ApiError command_error(std::string_view command, const WriteError& error);
ApiError command_error(std::string_view command, const LoadError& error);

}  // namespace tillora
