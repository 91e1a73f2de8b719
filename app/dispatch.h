// The command layer's one entry point, shared by the desktop shell and the
// loopback HTTP server: a command name and its JSON argument object in, one
// answer out.
//
// A call is first checked against its command's declaration, once
// (app/call_check.h, which also words each refusal); an unknown name or a
// missing or ill-typed argument is answered as its plain text, as callers
// have always received it, a refused body value as the error object.
// Everything after that is the command's own answer: its JSON value, or the
// error object (app/api_error.h `error_to_value`). Every failure is the one
// error value (errors/error.h) and names the command.
#pragma once

#include "app/api_error.h"
#include "app/command_table.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tillora {

struct Answer {
  enum class Kind {
    ok,                 // value: the command's answer (null for commands that answer nothing)
    api_error,          // value: the object {"code", "detail"}
    command_not_found,  // value: the refusal text as a JSON string
    invalid_args,       // value: the refusal text as a JSON string
  };

  Kind kind = Kind::ok;
  nlohmann::json value;
  // The answer of a command that wrote it as JSON text itself (`value` is
  // then null): carried to the caller as it is.
  std::optional<std::string> text = std::nullopt;
  // The failure itself, for every kind but ok.
  Error error = {};

  bool ok() const { return kind == Kind::ok; }
  // The text of a failure: the refusal text or the error's `detail`.
  std::string message() const;
  // The answer as JSON text: `text`, or `value` written (invalid UTF-8
  // replaced, so a stored text that is not UTF-8 cannot make it unsendable).
  std::string json_text() const&;
  // The same, moving a written text out instead of copying it (a projection
  // is hundreds of kilobytes).
  std::string json_text() &&;
  // The answer as a value: `value`, or `text` read back (for checks).
  nlohmann::json json() const;
};

// Dispatches through the application's table (`command_table()`), the
// command running in `ctx`. `args` is normally a JSON object keyed by the
// camelCase argument names; any other value has no keys. Never throws.
Answer dispatch(const CommandContext& ctx, std::string_view command, const nlohmann::json& args);
Answer dispatch(const CommandTable& table, const CommandContext& ctx, std::string_view command,
                const nlohmann::json& args);
// The same in `process_context()`, for callers that hold no context (tests, tools).
Answer dispatch(std::string_view command, const nlohmann::json& args);

}  // namespace tillora
