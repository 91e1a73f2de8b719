// Read-only opening with the schema-version gate, and the parse of stored
// month and date texts.
//
// A read never changes the file: no repair, backup or migration happens here,
// so a file below version 6 is read as it stands and the readers cope with
// its older shape. A file above version 6 is refused.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "db-loader/load_error.h"
#include "db-loader/sqlite.h"
#include "engine/model.h"

namespace tillora {

// The file's PRAGMA user_version.
std::expected<std::int64_t, LoadError> read_schema_version(const sqlite::Connection& conn);

// Reads PRAGMA user_version and refuses a version above SCHEMA_VERSION
// (negative and older versions pass).
std::expected<void, LoadError> check_schema_version(const sqlite::Connection& conn);

// Opens an existing file read-only (never creates it) and checks its version.
std::expected<sqlite::Connection, LoadError> open_readonly(const std::string& path);

// Why a "%Y-%m-%d" text did not parse. The fixed pattern of stored dates can
// only fail in the first four ways; the others complete the set of texts that
// a date failure can show.
enum class DateParseFailure {
  OutOfRange,
  Impossible,
  NotEnough,
  Invalid,
  TooShort,
  TooLong,
  BadFormat,
};
std::string_view date_parse_failure_text(DateParseFailure f);

// Parses "%Y-%m-%d": a year (1 to 4 digits, or any digits after a + or -
// sign), a hyphen, a month (1 or 2 digits), a hyphen, a day (1 or 2 digits),
// nothing after it. The date must exist.
std::expected<Date, DateParseFailure> parse_ymd(std::string_view text);

// A stored month or date text as the full date it names (the day is kept);
// a failure is LoadError::MonthParse carrying the failure text alone.
std::expected<Date, LoadError> parse_stored_month(std::string_view text);

}  // namespace tillora
