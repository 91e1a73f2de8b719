// The body keys a command requires.
//
// The optional readers are those of app/json_kinds.h (`body_integer`,
// `body_number`, `body_text`, `body_bool`, `body_clearable_*`). A required key
// that is absent, of another kind or (a text) blank fails with "<key> required".
#pragma once

#include "app/api_error.h"
#include "app/value_bounds.h"
#include "db-writer/present_fields.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tillora {

std::expected<std::int64_t, Error> require_integer(const nlohmann::json& body, std::string_view key);
std::expected<double, Error> require_number(const nlohmann::json& body, std::string_view key);
std::expected<std::string, Error> require_text(const nlohmann::json& body, std::string_view key);
std::expected<bool, Error> require_bool(const nlohmann::json& body, std::string_view key);

// Every number at the top level of `body`, declared or not, is finite and
// within kAmountLimit either way (`check_amount`, app/call_check.h). A body
// that is not an object passes.
std::expected<void, Error> check_numbers(const nlohmann::json& body);

// The patch of an update, read by the record's field declaration (only its
// updatable fields count): a key left out is not given; a value of the
// field's kind sets it (a number only within check_numbers' range); a field
// of an optional kind is emptied by null or any other value; a required
// field refuses null and a blank text with "<key> required", and ignores a
// value of another kind, as every optional reader does.
std::expected<RowPatch, Error> body_patch(const nlohmann::json& body, std::span<const KeyColumn> fields);

}  // namespace tillora
