// The migration ladder: brings a file of an older schema version up to 6.
#pragma once

#include <expected>

#include "sqlite/sqlite.h"
#include "errors/sqlite_error.h"
#include "engine/months.h"

namespace tillora::migrate {

// Runs every step above the stored version in one transaction and sets
// user_version to 6; a failure rolls everything back and is returned
// unchanged. At version 6 or above it does nothing. The steps that start or
// end something "from this month" take the month of `today`.
std::expected<void, Error> run(const sqlite::Connection& db, const Date& today);

}  // namespace tillora::migrate
