#include "app/required_keys.h"

#include "app/json_kinds.h"

#include <fmt/format.h>

#include <optional>

namespace tillora {

namespace {
template <class T>
std::expected<T, ApiError> required(std::optional<T> v, std::string_view key) {
  if (!v) return std::unexpected(api_error(fmt::format("{} required", key)));
  return std::move(*v);
}
}  // namespace

std::expected<std::int64_t, ApiError> require_integer(const nlohmann::json& body, std::string_view key) {
  return required(body_integer(body, key), key);
}
std::expected<double, ApiError> require_number(const nlohmann::json& body, std::string_view key) {
  return required(body_number(body, key), key);
}
std::expected<std::string, ApiError> require_text(const nlohmann::json& body, std::string_view key) {
  return required(body_text(body, key), key);
}
std::expected<bool, ApiError> require_bool(const nlohmann::json& body, std::string_view key) {
  return required(body_bool(body, key), key);
}

}  // namespace tillora
