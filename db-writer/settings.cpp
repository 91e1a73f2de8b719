#include "db-writer/settings.h"

#include "db-writer/enum_check.h"
#include "db-writer/present_fields.h"
#include "db-writer/read_back.h"
#include "rows/statements.h"
#include "rows/transaction.h"


#include <fmt/format.h>

#include <ctime>

namespace tillora::settings {

namespace {

constexpr std::string_view kReadBack =
    "SELECT id, birth_year, projection_end_year, default_account_id, created_at, updated_at "
    "FROM user_settings WHERE id = ?1";

// The row's fields, and what an update may change.
constexpr KeyColumn kSettingsFields[] = {
    {"id", ColumnKind::integer},
    {"birth_year", ColumnKind::optional_integer, Edit::update},
    {"projection_end_year", ColumnKind::integer, Edit::update},
    {"default_account_id", ColumnKind::optional_integer, Edit::update},
    {"created_at", ColumnKind::text},
    {"updated_at", ColumnKind::text},
};


}  // namespace

namespace {
Error late_end_year(std::int64_t limit) {
  Error e = rule_error(ErrorCode::invalid, ErrorRule::too_late, "projection_end_year",
                       fmt::format("projection_end_year cannot exceed {}", limit));
  e.high = limit;
  return e;
}
}  // namespace

std::expected<nlohmann::json, Error> update_settings(const sqlite::Connection& db, const SettingsPatch& patch,
                                                     int current_year) {
  if (patch.projection_end_year) {
    // The projection ends on January 1 of the end year and must end after
    // the current month, so the current year itself is refused too, in
    // words of its own: it is not in the past.
    if (*patch.projection_end_year <= current_year)
      return std::unexpected(rule_error(
          ErrorCode::invalid, ErrorRule::too_early, "projection_end_year",
          *patch.projection_end_year < current_year
              ? std::string("projection_end_year cannot be in the past")
              : fmt::format("projection_end_year must be after {}: the forecast ends in its January", current_year)));
    const std::int64_t limit = std::int64_t{current_year} + kEndYearSpan;
    if (*patch.projection_end_year > limit) return std::unexpected(late_end_year(limit));
  }

  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());

  auto id = query_int64(db, "SELECT id FROM user_settings ORDER BY id LIMIT 1");
  if (!id) return std::unexpected(invalid_error("user settings not initialised"));

  // The horizon is only ever set; the birth year and the default account
  // can also be emptied.
  RowPatch fields;
  if (patch.birth_year.given()) fields.put("birth_year", bound_value(patch.birth_year));
  fields.put_given("projection_end_year", patch.projection_end_year);
  if (patch.default_account_id.given()) fields.put("default_account_id", bound_value(patch.default_account_id));
  if (auto r = update_patch_fields(db, "user_settings", kSettingsFields, fields, *id); !r)
    return std::unexpected(r.error());

  auto row = read_back(db, kReadBack, {*id}, kSettingsFields);
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

}  // namespace tillora::settings
