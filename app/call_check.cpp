#include "app/call_check.h"

#include "app/json_kinds.h"
#include "app/value_bounds.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace tillora {
namespace {

// ---- the named arguments ---------------------------------------------------

// How the argument check names a value of the wrong kind.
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

std::unexpected<CallRefusal> call_refused(CallRefusal::Kind kind, Error error, std::string_view command) {
  error.command = std::string(command);
  return std::unexpected(CallRefusal{kind, std::move(error)});
}

std::unexpected<CallRefusal> invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return call_refused(
      CallRefusal::Kind::invalid_args,
      Error{ErrorCode::bad_argument, fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason)},
      command);
}

// ---- the body's values -----------------------------------------------------

// The bound as the refusal names it.
constexpr std::int64_t kAmountBound = std::int64_t(kAmountLimit);
static_assert(double(kAmountBound) == kAmountLimit);

// A bound as the refusal names it: 1000000000000 as 1,000,000,000,000.
std::string grouped(double bound) {
  std::string digits = fmt::format("{:.0f}", bound);
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(std::size_t(i), ",");
  return digits;
}

std::expected<void, Error> check_key_bound(std::string_view key, double d) {
  for (const NumberBound& b : kNumberBounds) {
    if (b.key != key || (d >= b.low && d <= b.high)) continue;
    if (b.low == 0 && b.high == kAmountLimit && d < 0)
      return std::unexpected(
          api_refusal(ErrorRule::negative, std::string(key), fmt::format("{} must be non-negative", key)));
    // A flag's two values are named as such.
    if (b.low == 0 && b.high == 1)
      return std::unexpected(out_of_range_error(ErrorCode::refused, std::string(key), 0, 1,
                                                fmt::format("{} must be 0 or 1", key)));
    return std::unexpected(out_of_range_error(
        ErrorCode::refused, std::string(key), std::int64_t(b.low), std::int64_t(b.high),
        fmt::format("{} must be between {} and {}", key, grouped(b.low), grouped(b.high))));
  }
  return {};
}

// Characters of UTF-8 text: every byte that does not continue one.
std::int64_t characters(std::string_view text) {
  std::int64_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::expected<void, Error> check_amount(std::string_view key, double d) {
  if (!std::isfinite(d) || std::fabs(d) > kAmountLimit)
    return std::unexpected(
        out_of_range_error(ErrorCode::refused, std::string(key), -kAmountBound, kAmountBound,
                           fmt::format("{} must be between -{} and {}", key, grouped(kAmountLimit), grouped(kAmountLimit))));
  return {};
}

std::expected<void, Error> check_declared_values(const nlohmann::json& body, std::span<const BodyKey> keys) {
  if (!body.is_object()) return {};
  for (const BodyKey& k : keys) {
    // Looked up directly: what a command reads is noted by body_value alone.
    auto it = body.find(k.key);
    if (it == body.end()) continue;
    if (k.kind == BodyKind::integer && it->is_number() && !json_int64(*it))
      return std::unexpected(
          api_refusal(ErrorRule::not_whole_number, k.key, fmt::format("{} must be a whole number", k.key)));
    if ((k.kind == BodyKind::number || k.kind == BodyKind::integer) && it->is_number()) {
      const double d = it->get<double>();
      if (auto r = check_amount(k.key, d); !r) return r;
      if (auto r = check_key_bound(k.key, d); !r) return r;
    }
    if (k.kind == BodyKind::text && it->is_string()) {
      const auto& text = it->get_ref<const std::string&>();
      if (std::int64_t(text.size()) > kTextLimit && characters(text) > kTextLimit) {
        Error e = api_refusal(ErrorRule::too_long, k.key,
                              fmt::format("{} can be at most {} characters long", k.key, kTextLimit));
        e.high = kTextLimit;
        return std::unexpected(std::move(e));
      }
    }
  }
  return {};
}

std::expected<CheckedCall, CallRefusal> check_call(const CommandTable& table, std::string_view name,
                                                   const nlohmann::json& call_args) {
  const Command* command = table.find(name);
  if (command == nullptr)
    return call_refused(CallRefusal::Kind::not_found,
                        Error{ErrorCode::unknown_command, fmt::format("Command {} not found", name)}, name);

  CheckedCall call{command, {}};
  for (const ArgSpec& spec : command->args) {
    const nlohmann::json* v = body_value(call_args, spec.key);
    const bool integer = spec.kind == ArgKind::integer || spec.kind == ArgKind::optional_integer;
    if (v == nullptr) {
      if (is_optional(spec.kind)) {
        if (integer) call.args.put_integer(spec, std::nullopt);
        else call.args.put_ref(spec, nullptr);
        continue;
      }
      return invalid_args(spec.key, name, fmt::format("command {} missing required key {}", name, spec.key));
    }
    if (auto fault = kind_fault(*v, spec.kind); !fault.empty()) return invalid_args(spec.key, name, fault);
    if (integer)
      call.args.put_integer(spec, json_int64(*v));
    else
      call.args.put_ref(spec, v);
  }
  // The body's values are held to the kinds its keys are declared with here,
  // once for every command, before the command reads any of them.
  if (command->http && command->http->body) {
    auto body = call_args.is_object() ? call_args.find(*command->http->body) : call_args.end();
    if (body != call_args.end())
      if (auto r = check_declared_values(*body, command->http->body_keys); !r)
        return call_refused(CallRefusal::Kind::body_value, std::move(r.error()), command->name);
  }
  return call;
}

}  // namespace tillora
