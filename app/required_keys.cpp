/*
 * Reads required keys from a request body and checks the values it carries. The require_*
 * functions wrap the optional readers of app/json_kinds.h and turn a missing value into a "<key>
 * required" refusal. check_numbers and check_declared_values walk the body's top-level keys and
 * refuse out-of-bound numbers, non-whole integers and over-long texts. body_patch runs
 * check_numbers first, then builds a RowPatch from the updatable fields.
 */
#include "app/required_keys.h"

#include "app/json_kinds.h"

#include <fmt/format.h>

#include <cmath>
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
  // A text of only spaces, tabs or line breaks is treated as absent, so "  " fails with "<key>
  // required" just as a missing key does.
  if (text && blank(*text)) text.reset();
  return required(std::move(text), key);
}
std::expected<bool, Error> require_bool(const nlohmann::json& body, std::string_view key) {
  return required(body_bool(body, key), key);
}

namespace {
// The bound as the refusal names it.
constexpr std::int64_t kAmountBound = std::int64_t(kAmountLimit);
// Compilation fails unless the limit survives the trip to int64 and back unchanged, so the
// refusal's integer bounds name the same limit the double comparison uses.
static_assert(double(kAmountBound) == kAmountLimit);

// A bound as the refusal names it: 1000000000000 as 1,000,000,000,000.
std::string grouped(double bound) {
  std::string digits = fmt::format("{:.0f}", bound);
  // Commas are inserted from the right so earlier positions do not shift. For example,
  // "1000000000000" has 13 digits, so commas go in at 10, 7, 4 and 1, giving 1,000,000,000,000.
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(std::size_t(i), ",");
  return digits;
}

std::expected<void, Error> check_amount_bound(std::string_view key, double d) {
  // NaN and the infinities fail isfinite. The test is symmetric: exactly ±kAmountLimit passes, and
  // anything beyond either side is refused.
  if (!std::isfinite(d) || std::fabs(d) > kAmountLimit)
    return std::unexpected(out_of_range_error(
        ErrorCode::refused, std::string(key), -kAmountBound, kAmountBound,
        fmt::format("{} must be between -{} and {}", key, grouped(kAmountLimit), grouped(kAmountLimit))));
  return {};
}

std::expected<void, Error> check_key_bound(std::string_view key, double d) {
  for (const NumberBound& b : kNumberBounds) {
    // Only entries for this key count, and a value within [low, high] skips on. A key with no
    // entry passes. If several entries share a key, the first one the value falls outside decides
    // the refusal.
    if (b.key != key || (d >= b.low && d <= b.high)) continue;
    // An entry spanning 0 to the amount limit gets the "negative" refusal for a value below zero,
    // rather than a range refusal: -5 gives "<key> must be non-negative".
    if (b.low == 0 && b.high == kAmountLimit && d < 0)
      return std::unexpected(
          api_refusal(ErrorRule::negative, std::string(key), fmt::format("{} must be non-negative", key)));
    return std::unexpected(out_of_range_error(
        ErrorCode::refused, std::string(key), std::int64_t(b.low), std::int64_t(b.high),
        fmt::format("{} must be between {} and {}", key, grouped(b.low), grouped(b.high))));
  }
  return {};
}
}  // namespace

std::expected<void, Error> check_numbers(const nlohmann::json& body) {
  if (!body.is_object()) return {};
  for (const auto& [key, v] : body.items()) {
    // Only top-level numbers are checked; numbers nested in arrays or objects are not reached.
    if (!v.is_number()) continue;
    if (auto r = check_amount_bound(key, v.get<double>()); !r) return r;
  }
  return {};
}

namespace {
// Characters of UTF-8 text: every byte that does not continue one.
std::int64_t characters(std::string_view text) {
  std::int64_t n = 0;
  // Counts every byte whose top two bits are not 10, that is ASCII and lead bytes, so the two-byte
  // "é" counts as one.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}
}  // namespace

std::expected<void, Error> check_declared_values(const nlohmann::json& body, std::span<const BodyKey> keys) {
  if (!body.is_object()) return {};
  for (const BodyKey& k : keys) {
    // Looked up directly: what a command reads is noted by body_value alone.
    auto it = body.find(k.key);
    if (it == body.end()) continue;
    // The whole-number refusal comes before the bound checks, so a non-whole integer is never
    // reported as out of range.
    if (k.kind == BodyKind::integer && it->is_number() && !json_int64(*it))
      return std::unexpected(
          api_refusal(ErrorRule::not_whole_number, k.key, fmt::format("{} must be a whole number", k.key)));
    if ((k.kind == BodyKind::number || k.kind == BodyKind::integer) && it->is_number()) {
      const double d = it->get<double>();
      if (auto r = check_amount_bound(k.key, d); !r) return r;
      if (auto r = check_key_bound(k.key, d); !r) return r;
    }
    if (k.kind == BodyKind::text && it->is_string()) {
      const auto& text = it->get_ref<const std::string&>();
      // Characters never outnumber bytes, so counting runs only when the byte length already
      // exceeds the limit.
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

namespace {

// The value of a field's own kind, or none.
std::optional<sqlite::Value> of_kind(const nlohmann::json& v, ColumnKind kind) {
  switch (kind) {
    case ColumnKind::integer:
    case ColumnKind::optional_integer:
      // Integer kinds take only what json_int64 reads, real kinds any JSON number, and text kinds
      // only strings; anything else gives none.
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
  // One out-of-bound number anywhere at the top level refuses the whole patch, even on a key no
  // field names.
  if (auto r = check_numbers(body); !r) return std::unexpected(r.error());
  RowPatch patch;
  for (const KeyColumn& f : updatable(fields)) {
    const nlohmann::json* v = body_value(body, f.body_key());
    if (v == nullptr) continue;
    auto value = of_kind(*v, f.kind);
    if (f.optional()) {
      // For an optional field, null or a value of another kind is stored as null, which empties
      // the field.
      patch.put(f.key, value ? std::move(*value) : sqlite::Value(nullptr));
      continue;
    }
    if (v->is_null()) return std::unexpected(missing(f.body_key()));
    // A required field ignores a value of another kind instead of refusing it.
    if (!value) continue;
    if (const auto* t = std::get_if<std::string>(&*value); t && blank(*t))
      return std::unexpected(missing(f.body_key()));
    patch.put(f.key, std::move(*value));
  }
  return patch;
}

}  // namespace tillora
