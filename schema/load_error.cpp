/*
 * Builds the read side's Error values, one code per failure, and the newer-schema message text.
 * schema_too_new and the read-write opening both use that text, so the two report the same words.
 */
#include "schema/load_error.h"

#include <fmt/format.h>

#include <utility>

namespace tillora {

// found 10, supported 9 reads "this database (schema v10) is newer than this version of Tillora
// supports (schema v9)…".
std::string schema_too_new_text(std::int64_t found, std::int64_t supported) {
  return fmt::format(
      "this database (schema v{}) is newer than this version of Tillora supports (schema v{}) — update the app "
      "before opening it",
      found, supported);
}

namespace load_error {

// Each message without the marker of its kind: error_detail adds it.
Error month_parse(std::string text) { return Error{ErrorCode::month_parse, std::move(text)}; }

Error bad_stored_row(std::string text) { return Error{ErrorCode::bad_stored_row, std::move(text)}; }

Error no_baseline_scenario() {
  return Error{ErrorCode::no_baseline_scenario, "no baseline scenario found (set is_baseline = 1 on one scenario)"};
}

Error schema_too_new(std::int64_t found, std::int64_t supported) {
  return Error{ErrorCode::schema_too_new, schema_too_new_text(found, supported)};
}

}  // namespace load_error

}  // namespace tillora
