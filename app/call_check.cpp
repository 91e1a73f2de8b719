#include "app/call_check.h"

#include "app/json_kinds.h"
#include "app/value_bounds.h"

#include <fmt/format.h>

#include <algorithm>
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
  const std::string digits = fmt::format("{:.0f}", bound);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::expected<void, Error> check_key_bound(std::string_view command, std::string_view key, double d) {
  for (const NumberBound& b : kNumberBounds) {
    if (b.key != key || (d >= b.low && d <= b.high)) continue;
    if (!b.commands.empty() && std::ranges::find(b.commands, command) == b.commands.end()) continue;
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

// A number is finite and within kAmountLimit either way, whatever its key.
std::expected<void, Error> check_amount(std::string_view key, double d) {
  if (!std::isfinite(d) || std::fabs(d) > kAmountLimit)
    return std::unexpected(
        out_of_range_error(ErrorCode::refused, std::string(key), -kAmountBound, kAmountBound,
                           fmt::format("{} must be between -{} and {}", key, grouped(kAmountLimit), grouped(kAmountLimit))));
  return {};
}

// The bounds and kinds of the declared keys' values, whether or not the key
// is required: a fraction for an integer key, a number out of its bounds, a
// text over the length limit. A list's elements are held to its item keys.
std::expected<void, Error> check_values(std::string_view command, const nlohmann::json& body,
                                        std::span<const BodyKey> keys) {
  if (!body.is_object()) return {};
  for (const BodyKey& k : keys) {
    // Looked up directly: what a command reads is noted by body_value alone.
    auto it = body.find(k.key);
    if (it == body.end()) continue;
    // A number past any 64-bit integer (2^63, or 1e309 held as the largest
    // double) is refused by its range below, whatever its form: whether it
    // is whole says nothing of use.
    if (k.kind == BodyKind::integer && it->is_number() && !json_int64(*it) &&
        std::fabs(it->get<double>()) < 0x1p63)
      return std::unexpected(
          api_refusal(ErrorRule::not_whole_number, k.key, fmt::format("{} must be a whole number", k.key)));
    if ((k.kind == BodyKind::number || k.kind == BodyKind::integer) && it->is_number()) {
      const double d = it->get<double>();
      // The key's own range first: it is the one a person can act on.
      if (auto r = check_key_bound(command, k.key, d); !r) return r;
      if (auto r = check_amount(k.key, d); !r) return r;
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
    if (k.kind == BodyKind::list && it->is_array() && !k.items.empty())
      for (const nlohmann::json& element : *it)
        if (auto r = check_values(command, element, k.items); !r) return r;
  }
  return {};
}

// Whether `v` is a value of the key's own kind (a command reads any other
// value as not given).
bool holds_kind(const nlohmann::json& v, BodyKind kind) {
  switch (kind) {
    case BodyKind::integer: return json_int64(v).has_value();
    case BodyKind::number: return v.is_number();
    case BodyKind::text: return v.is_string();
    case BodyKind::boolean: return v.is_boolean();
    case BodyKind::list: return v.is_array();
  }
  return false;
}

// The few required keys whose refusals keep words of their own, which
// callers have always been answered: any other reads "<key> required".
struct OwnWords {
  std::string_view command;
  std::string_view key;
  ErrorRule rule;
  std::string_view missing;     // absent (or null, where the key takes none)
  ErrorRule wrong_kind_rule;
  std::string_view wrong_kind;  // a value of another kind
  bool under_command;           // the detail is the command's name, ": " and the words
};
constexpr OwnWords kOwnWords[] = {
    {"cc_set_mode", "mode", ErrorRule::required, "mode is required", ErrorRule::required, "mode is required", true},
    // A terminator is asked for by null, so a missing amount says how.
    {"create_bill_schedule", "amount", ErrorRule::required, "amount required (null = terminator)",
     ErrorRule::not_number, "amount must be a number or null", false},
    {"set_month_override", "amount", ErrorRule::not_number, "amount must be a number", ErrorRule::not_number,
     "amount must be a number", false},
};

Error key_refused(std::string_view command, const BodyKey& k, bool wrong_kind) {
  for (const OwnWords& w : kOwnWords) {
    if (w.command != command || w.key != k.key) continue;
    Error e = api_refusal(wrong_kind ? w.wrong_kind_rule : w.rule, k.key,
                          std::string(wrong_kind ? w.wrong_kind : w.missing));
    if (w.under_command) e.step = std::string(command);
    return e;
  }
  return api_refusal(ErrorRule::required, k.key, fmt::format("{} required", k.key));
}

// The declared keys' presence, in their declared order: a required key
// absent (unless its `unless` key holds a value), or of another kind; null
// for a key that takes none; a blank text (app/value_bounds.h) for a key
// that takes no null, as a person sees no text there. A body that is not an
// object holds no keys.
std::expected<void, Error> check_presence(std::string_view command, const nlohmann::json& body,
                                          std::span<const BodyKey> keys) {
  for (const BodyKey& k : keys) {
    auto lookup = [&](std::string_view key) -> const nlohmann::json* {
      if (!body.is_object()) return nullptr;
      auto it = body.find(key);
      return it == body.end() ? nullptr : &*it;
    };
    const nlohmann::json* v = lookup(k.key);
    if (v == nullptr || (v->is_null() && !k.nullable)) {
      if (v != nullptr || k.required) {
        const nlohmann::json* other = k.unless.empty() ? nullptr : lookup(k.unless);
        const bool covered = other != nullptr && std::ranges::any_of(keys, [&](const BodyKey& o) {
          return o.key == k.unless && holds_kind(*other, o.kind);
        });
        if (!covered) return std::unexpected(key_refused(command, k, false));
      }
      continue;
    }
    if (v->is_null()) continue;
    if (!holds_kind(*v, k.kind)) {
      if (k.required) return std::unexpected(key_refused(command, k, true));
      continue;
    }
    if (k.kind == BodyKind::text && !k.nullable && is_blank_text(v->get_ref<const std::string&>()))
      return std::unexpected(key_refused(command, k, false));
    if (k.kind == BodyKind::list && !k.items.empty())
      for (const nlohmann::json& element : *v)
        if (auto r = check_presence(command, element, k.items); !r) return r;
  }
  return {};
}

}  // namespace

std::expected<void, Error> check_declared_values(std::string_view command, const nlohmann::json& body,
                                                 std::span<const BodyKey> keys) {
  if (auto r = check_values(command, body, keys); !r) return r;
  return check_presence(command, body, keys);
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
  // The body is held to the keys its command declares here, once for every
  // command, before the command reads any of them. (The body is a declared
  // argument of every command that takes one, so it is there by now.)
  if (command->http && command->http->body) {
    const nlohmann::json* body = body_value(call_args, *command->http->body);
    if (body != nullptr)
      if (auto r = check_declared_values(command->name, *body, command->http->body_keys); !r)
        return call_refused(CallRefusal::Kind::body_value, std::move(r.error()), command->name);
  }
  return call;
}

}  // namespace tillora
