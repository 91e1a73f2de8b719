// A failure of SQLite as the one error value: SQLite's own message, and the
// rule a person can act on read from its extended result code (a missing
// reference, a busy file, a refused CHECK), never from its text.
#pragma once

#include "errors/error.h"
#include "sqlite/sqlite.h"

namespace tillora {

ErrorRule sqlite_rule(int extended_code);

Error database_error(const sqlite::Error& e);

}  // namespace tillora
