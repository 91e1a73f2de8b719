// Read-only opening with the schema-version gate.
//
// A read never changes the file: no repair, backup or migration happens here,
// so a file below SCHEMA_VERSION is read as it stands and the readers cope
// with its older shape. A file above it is refused.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "errors/error.h"
#include "sqlite/sqlite.h"

namespace tillora {

// The file's PRAGMA user_version.
std::expected<std::int64_t, Error> read_schema_version(const sqlite::Connection& conn);

// Reads PRAGMA user_version and refuses a version above SCHEMA_VERSION
// (negative and older versions pass).
std::expected<void, Error> check_schema_version(const sqlite::Connection& conn);

// Opens an existing file read-only (never creates it) and checks its version.
std::expected<sqlite::Connection, Error> open_readonly(const std::string& path);

}  // namespace tillora
