// The migration ladder: brings a file of an older schema version up to
// SCHEMA_VERSION.
#pragma once

#include <expected>
#include <functional>

#include "sqlite/sqlite.h"
#include "errors/sqlite_error.h"
#include "engine/months.h"

namespace tillora::migrate {

// What an older file may lack that the steps rely on, added first.
using Repair = std::function<std::expected<void, Error>(const sqlite::Connection&)>;

// Runs `repair` (when given) and every step above the stored version in one
// transaction and sets user_version to SCHEMA_VERSION; a failure rolls
// everything back, the repairs included, and is returned unchanged. At
// SCHEMA_VERSION or above it does nothing. Every step that needs the date
// takes it from `today` (the month of a payment bill or an ended Prune
// amount, the created_at of a legacy amount row without one).
std::expected<void, Error> run(const sqlite::Connection& db, const Date& today, const Repair& repair = nullptr);

}  // namespace tillora::migrate
