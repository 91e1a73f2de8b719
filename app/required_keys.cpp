#include "app/required_keys.h"

#include "app/call_check.h"
#include "app/json_kinds.h"

#include <fmt/format.h>

#include <optional>

namespace tillora {

namespace {
Error missing(std::string_view key) {
  return api_refusal(ErrorRule::required, std::string(key), fmt::format("{} required", key));
}

template <class T>
std::expected<T, Error> required(std::optional<T> v, std::string_view key) {
  if (!v) return std::unexpected(missing(key));
  return std::move(*v);
}
}  // namespace

std::expected<std::int64_t, Error> require_integer(const nlohmann::json& body, std::string_view key) {
  return required(body_integer(body, key), key);
}
std::expected<double, Error> require_number(const nlohmann::json& body, std::string_view key) {
  return required(body_number(body, key), key);
}
namespace {
bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }
}  // namespace

std::expected<std::string, Error> require_text(const nlohmann::json& body, std::string_view key) {
  auto text = body_text(body, key);
  if (text && blank(*text)) text.reset();
  return required(std::move(text), key);
}
std::expected<bool, Error> require_bool(const nlohmann::json& body, std::string_view key) {
  return required(body_bool(body, key), key);
}

std::expected<void, Error> check_numbers(const nlohmann::json& body) {
  if (!body.is_object()) return {};
  for (const auto& [key, v] : body.items()) {
    if (!v.is_number()) continue;
    if (auto r = check_amount(key, v.get<double>()); !r) return r;
  }
  return {};
}

namespace {

// The value of a field's own kind, or none.
std::optional<sqlite::Value> of_kind(const nlohmann::json& v, ColumnKind kind) {
  switch (kind) {
    case ColumnKind::integer:
    case ColumnKind::optional_integer:
      if (auto i = json_int64(v)) return sqlite::Value(*i);
      return std::nullopt;
    case ColumnKind::real:
    case ColumnKind::optional_real:
      if (v.is_number()) return sqlite::Value(v.get<double>());
      return std::nullopt;
    case ColumnKind::text:
    case ColumnKind::optional_text:
      if (v.is_string()) return sqlite::Value(v.get<std::string>());
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::expected<RowPatch, Error> body_patch(const nlohmann::json& body, std::span<const KeyColumn> fields) {
  if (auto r = check_numbers(body); !r) return std::unexpected(r.error());
  RowPatch patch;
  for (const KeyColumn& f : updatable(fields)) {
    const nlohmann::json* v = body_value(body, f.body_key());
    if (v == nullptr) continue;
    auto value = of_kind(*v, f.kind);
    if (f.optional()) {
      patch.put(f.key, value ? std::move(*value) : sqlite::Value(nullptr));
      continue;
    }
    if (v->is_null()) return std::unexpected(missing(f.body_key()));
    if (!value) continue;
    if (const auto* t = std::get_if<std::string>(&*value); t && blank(*t))
      return std::unexpected(missing(f.body_key()));
    patch.put(f.key, std::move(*value));
  }
  return patch;
}

}  // namespace tillora
