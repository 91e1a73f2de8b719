/*
 * Reads values out of a request body by JSON kind. Every typed reader first calls body_value,
 * which looks the key up and also notes it in this thread's innermost BodyKeysRead when that
 * recorder watches the same body object. json_int64 decides what counts as an integer for both the
 * plain and the clearable integer readers. The required readers turn a missing value into
 * std::logic_error. Recorders form a per-thread stack: each one pushes itself when it starts and
 * restores the one below when it ends.
 */
#include "app/json_kinds.h"

#include <fmt/format.h>

#include <stdexcept>

#include <limits>

namespace tillora {

std::optional<std::int64_t> json_int64(const nlohmann::json& v) {
  // The parser keeps a number with a fraction or exponent as a float, a
  // non-negative integer above 2^63-1 as unsigned, and one beyond 64 bits as a float.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  // A signed value is taken as it is above; an unsigned one only up to 2^63-1, so
  // 9223372036854775807 is returned and 9223372036854775808 falls through to nullopt.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(u);
  }
  return std::nullopt;
}

namespace {
thread_local BodyKeysRead* keys_read = nullptr;
}  // namespace

BodyKeysRead::BodyKeysRead(const nlohmann::json& body) : body_(&body), outer_(keys_read) { keys_read = this; }
// Restoring the outer pointer requires recorders to end in reverse order of their start, as nested
// scopes do. The recorded body must outlive its recorder.
BodyKeysRead::~BodyKeysRead() { keys_read = outer_; }

const nlohmann::json* body_value(const nlohmann::json& body, std::string_view key) {
  // The key is noted before the object check and the lookup, so an absent key or a non-object body
  // is still recorded. A body is matched by address, so keys read from a nested object or from
  // another body are not noted.
  if (keys_read != nullptr && keys_read->body_ == &body) keys_read->keys_.emplace(key);
  if (!body.is_object()) return nullptr;
  auto it = body.find(key);
  if (it == body.end()) return nullptr;
  return &*it;
}

std::optional<std::int64_t> body_integer(const nlohmann::json& body, std::string_view key) {
  const auto* v = body_value(body, key);
  if (v == nullptr) return std::nullopt;
  return json_int64(*v);
}

std::optional<double> body_number(const nlohmann::json& body, std::string_view key) {
  const auto* v = body_value(body, key);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<std::string> body_text(const nlohmann::json& body, std::string_view key) {
  const auto* v = body_value(body, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<bool> body_bool(const nlohmann::json& body, std::string_view key) {
  const auto* v = body_value(body, key);
  if (v == nullptr || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

namespace {
template <class T>
T declared(std::optional<T> v, std::string_view key) {
  if (!v)
    throw std::logic_error(fmt::format("body key {} is read as required, but its operation does not declare it so", key));
  return std::move(*v);
}
}  // namespace

std::int64_t required_integer(const nlohmann::json& body, std::string_view key) {
  return declared(body_integer(body, key), key);
}
double required_number(const nlohmann::json& body, std::string_view key) {
  return declared(body_number(body, key), key);
}
std::string required_text(const nlohmann::json& body, std::string_view key) {
  return declared(body_text(body, key), key);
}
// Only an array counts; any other kind is missing and throws. The reference points into body and
// is valid as long as body is.
const nlohmann::json& required_list(const nlohmann::json& body, std::string_view key) {
  const nlohmann::json* v = body_value(body, key);
  return *declared(v != nullptr && v->is_array() ? std::optional(v) : std::nullopt, key);
}

// For example, 5 sets 5, null clears, and 5.5, "5" or 2^63 leave the column.
Clearable<std::int64_t> body_clearable_integer(const nlohmann::json& body, std::string_view key) {
  const auto* v = body_value(body, key);
  if (v == nullptr) return Clearable<std::int64_t>::leave();
  if (auto i = json_int64(*v)) return Clearable<std::int64_t>::set(*i);
  return v->is_null() ? Clearable<std::int64_t>::clear() : Clearable<std::int64_t>::leave();
}

Clearable<std::string> body_clearable_text(const nlohmann::json& body, std::string_view key) {
  const auto* v = body_value(body, key);
  if (v == nullptr) return Clearable<std::string>::leave();
  if (v->is_string()) return Clearable<std::string>::set(v->get<std::string>());
  return v->is_null() ? Clearable<std::string>::clear() : Clearable<std::string>::leave();
}


}  // namespace tillora
