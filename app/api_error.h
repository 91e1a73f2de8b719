// What a command answers: a JSON value, or the one error value
// (errors/error.h) of the layer where the failure arose. The command's name
// is not written by the command: the dispatch adds it once, to every error.
#pragma once

#include "errors/sqlite_error.h"
#include "errors/error.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace tillora {

// The name the shell and the server have always used for a command's error.
using ApiError = Error;

// What every command answers: a JSON value (null for the commands that
// answer nothing) or the error.
using CommandResult = std::expected<nlohmann::json, Error>;
// The answer of a command that writes its large document as JSON text itself
// (the projection and the checklist), or the error.
using WrittenResult = std::expected<std::string, Error>;

// A refusal of the request itself ("label required"), or a message with
// another code.
Error to_api_error(std::string message, ErrorCode code = ErrorCode::refused);
Error api_error(std::string_view text);
// A refusal of the request itself with the rule it broke and the key it is
// about.
Error api_refusal(ErrorRule rule, std::string field, std::string message);

// The object the caller receives: {"code", "detail"} as always ("code" is
// "confirm_required", "budget_below_minimum" or "error"; "detail" the whole
// text), and the parts it is built from: "reason" (the error's own code,
// errors/error.h) and "message" (the text of the layer where it arose), so
// the page words a refusal without reading the detail apart; then, only when
// set, "rule" (its name), "field", "low" and "high".
nlohmann::json error_to_value(const Error& error);

}  // namespace tillora
