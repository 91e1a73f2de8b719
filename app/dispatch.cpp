#include "app/dispatch.h"

#include "app/api_error.h"
#include "app/json_kinds.h"
#include "app/required_keys.h"

#include <fmt/format.h>

#include <exception>
#include <utility>

namespace tillora {
namespace {

// How the argument reader names a value of the wrong kind.
std::string describe(const nlohmann::json& v) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::null: return "null";
    case T::boolean: return fmt::format("boolean `{}`", v.get<bool>());
    case T::number_integer:
    case T::number_unsigned: return fmt::format("integer `{}`", v.dump());
    case T::number_float: return fmt::format("floating point `{}`", v.dump());
    case T::string: return fmt::format("string {}", v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    case T::array: return "sequence";
    case T::object: return "map";
    default: return "bytes";
  }
}

std::string kind_wanted(ArgKind kind) {
  switch (kind) {
    case ArgKind::integer: return "a 64-bit integer";
    case ArgKind::optional_integer: return "an optional 64-bit integer";
    case ArgKind::text: return "a string";
    case ArgKind::optional_text: return "an optional string";
    case ArgKind::json: return "any JSON value";
  }
  return "a value";
}

// Why `v` is not a value of `kind`, or empty when it is one.
std::string kind_fault(const nlohmann::json& v, ArgKind kind) {
  switch (kind) {
    case ArgKind::optional_integer:
      if (v.is_null()) return {};
      [[fallthrough]];
    case ArgKind::integer:
      if (json_int64(v)) return {};
      if (v.is_number_unsigned())
        return fmt::format("invalid value: {}, expected {}", describe(v), kind_wanted(kind));
      break;
    case ArgKind::optional_text:
      if (v.is_null()) return {};
      [[fallthrough]];
    case ArgKind::text:
      if (v.is_string()) return {};
      break;
    case ArgKind::json:
      return {};
  }
  return fmt::format("invalid type: {}, expected {}", describe(v), kind_wanted(kind));
}

bool is_optional(ArgKind kind) {
  return kind == ArgKind::optional_integer || kind == ArgKind::optional_text;
}

// A refusal before any command runs travels as its text alone.
Answer refusal(Answer::Kind kind, Error error) {
  nlohmann::json text = error_detail(error);
  return Answer{kind, std::move(text), std::nullopt, std::move(error)};
}

Answer invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return refusal(Answer::Kind::invalid_args,
                 Error{ErrorCode::bad_argument, fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason),
                       std::string(command)});
}

Answer not_found(std::string_view command) {
  return refusal(Answer::Kind::command_not_found,
                 Error{ErrorCode::unknown_command, fmt::format("Command {} not found", command), std::string(command)});
}

// The one place a command's name joins its error.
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
  const Command* command = table.find(name);
  if (command == nullptr) return not_found(name);

  Args args;
  for (const ArgSpec& spec : command->args) {
    const nlohmann::json* v = body_value(call_args, spec.key);
    const bool integer = spec.kind == ArgKind::integer || spec.kind == ArgKind::optional_integer;
    if (v == nullptr) {
      if (is_optional(spec.kind)) {
        if (integer) args.put_integer(spec, std::nullopt);
        else args.put_ref(spec, nullptr);
        continue;
      }
      return invalid_args(spec.key, name, fmt::format("command {} missing required key {}", name, spec.key));
    }
    if (auto fault = kind_fault(*v, spec.kind); !fault.empty()) return invalid_args(spec.key, name, fault);
    if (integer)
      args.put_integer(spec, json_int64(*v));
    else
      args.put_ref(spec, v);
  }
  // The body's values are held to the kinds its keys are declared with here,
  // once for every command, before the command reads any of them.
  if (command->http && command->http->body) {
    auto body = call_args.is_object() ? call_args.find(*command->http->body) : call_args.end();
    if (body != call_args.end()) {
      if (auto r = check_declared_values(*body, command->http->body_keys); !r)
        return error_answer(*command, std::move(r.error()));
    }
  }
  return run(*command, ctx, args);
}

Answer dispatch(const CommandContext& ctx, std::string_view name, const nlohmann::json& args) {
  return dispatch(command_table(), ctx, name, args);
}

Answer dispatch(std::string_view name, const nlohmann::json& args) {
  return dispatch(command_table(), process_context(), name, args);
}

}  // namespace tillora
