#include "app/dispatch.h"

#include "app/api_error.h"
#include "app/call_check.h"

#include <exception>
#include <utility>

namespace tillora {
namespace {

// A call its check refused: an unknown name or a bad argument travels as its
// text alone, a body value's refusal as the error object.
Answer refusal(CallRefusal refused) {
  Answer::Kind kind = Answer::Kind::api_error;
  switch (refused.kind) {
    case CallRefusal::Kind::not_found: kind = Answer::Kind::command_not_found; break;
    case CallRefusal::Kind::invalid_args: kind = Answer::Kind::invalid_args; break;
    case CallRefusal::Kind::body_value: break;
  }
  nlohmann::json value =
      kind == Answer::Kind::api_error ? error_to_value(refused.error) : nlohmann::json(error_detail(refused.error));
  return Answer{kind, std::move(value), std::nullopt, std::move(refused.error)};
}

// The one place a command's name joins the error the command returned (the
// call's check names its own refusals).
Answer error_answer(const Command& command, Error error) {
  error.command = command.name;
  nlohmann::json value = error_to_value(error);
  return Answer{Answer::Kind::api_error, std::move(value), std::nullopt, std::move(error)};
}

Answer run(const Command& command, const CommandContext& ctx, const Args& args) {
  try {
    if (command.run_written) {
      WrittenResult written = command.run_written(ctx, args);
      if (!written) return error_answer(command, std::move(written.error()));
      return Answer{Answer::Kind::ok, nullptr, std::move(*written)};
    }
    CommandResult result = command.run(ctx, args);
    if (!result) return error_answer(command, std::move(result.error()));
    return Answer{Answer::Kind::ok, std::move(*result)};
  } catch (const std::exception& e) {
    // Commands report failures as values; an exception that still escapes is
    // a fault of ours, answered as the command's error rather than a crash.
    return error_answer(command, Error{ErrorCode::internal, e.what()});
  }
}

}  // namespace

std::string Answer::json_text() const& {
  if (text) return *text;
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Answer::json_text() && {
  if (text) return std::move(*text);
  return std::as_const(*this).json_text();
}

nlohmann::json Answer::json() const { return text ? nlohmann::json::parse(*text) : value; }

std::string Answer::message() const {
  if (value.is_string()) return value.get<std::string>();
  if (kind == Kind::api_error && value.is_object() && value.contains("detail") && value["detail"].is_string())
    return value["detail"].get<std::string>();
  return {};
}

Answer dispatch(const CommandTable& table, const CommandContext& ctx, std::string_view name,
                const nlohmann::json& call_args) {
  auto call = check_call(table, name, call_args);
  if (!call) return refusal(std::move(call.error()));
  return run(*call->command, ctx, call->args);
}

Answer dispatch(const CommandContext& ctx, std::string_view name, const nlohmann::json& args) {
  return dispatch(command_table(), ctx, name, args);
}

Answer dispatch(std::string_view name, const nlohmann::json& args) {
  return dispatch(command_table(), process_context(), name, args);
}

}  // namespace tillora
