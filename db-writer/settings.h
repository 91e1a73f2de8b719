// The user's settings: the single row of `user_settings` (the lowest id when
// there are several). `update_settings` checks the horizon year, then writes
// the patch and reads the row back inside one transaction, so a refused patch
// leaves the row as it was.
#pragma once

#include "sqlite/sqlite.h"
#include "db-writer/clearable.h"
#include "errors/sqlite_error.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>

namespace tillora::settings {

struct SettingsPatch {
  Clearable<std::int64_t> birth_year;
  std::optional<std::int64_t> projection_end_year;
  Clearable<std::int64_t> default_account_id;

  bool operator==(const SettingsPatch&) const = default;
};

// The furthest the horizon's end year may lie after the current year.
inline constexpr int kEndYearSpan = 100;

// The horizon must lie after the current year and at most kEndYearSpan years
// on: a horizon of the current year would make the default projection end
// before it starts. Answers the row {id, birth_year, projection_end_year,
// default_account_id, created_at, updated_at}.
std::expected<nlohmann::json, Error> update_settings(const sqlite::Connection& db, const SettingsPatch& patch,
                                                     int current_year);

}  // namespace tillora::settings
