// A failure of SQLite as the one error value: SQLite's own message, and the
// rule a person can act on read from its extended result code (a missing
// reference, a busy file, a refused CHECK), never from its text.
#pragma once

#include "errors/error.h"
#include "sqlite/sqlite.h"

namespace tillora {

ErrorRule sqlite_rule(int extended_code);

// What a call answers when another window or program held the data file
// past the lock wait (code data_file_busy).
inline constexpr std::string_view kDataFileBusy =
    "the data file is busy: another Tillora window or program is using it. Nothing was changed; try again in a "
    "moment.";

// SQLite's failure as the one error value; a busy file is data_file_busy.
Error database_error(const sqlite::Error& e);

}  // namespace tillora
