// The reader every update uses: an update's body read as the patch of a
// record's fields.
#pragma once

#include "app/api_error.h"
#include "db-writer/present_fields.h"

#include <nlohmann/json.hpp>

#include <span>

namespace tillora {

// The patch of an update, read by the record's field declaration (only its
// updatable fields count): a key left out is not given; a value of the
// field's kind sets it; null empties a field of an optional kind; a value of
// another kind counts as not given, so the field keeps what it holds. The call's check has already held the body to the
// update's keys (`update_body_keys`, app/body_keys.h): a number within its
// bounds, and no null or blank text for a required field.
RowPatch body_patch(const nlohmann::json& body, std::span<const KeyColumn> fields);

}  // namespace tillora
