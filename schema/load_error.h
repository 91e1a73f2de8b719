// The read side's failures (openings for reading, the version gate, the
// readers, loaders and list queries), built as the one error value
// (errors/error.h) with the code of each: a stored month that cannot be read,
// no baseline scenario, a file newer than this version. A database failure is
// errors/sqlite_error.h's `database_error`, as on the write side.
#pragma once

#include <cstdint>
#include <string>

#include "errors/error.h"
#include "schema/schema.h"
#include "sqlite/sqlite.h"

namespace tillora {

namespace load_error {

// The month parser's failure text alone; reads "month parse: <text>".
Error month_parse(std::string text);
// A stored row the readers cannot use, by what it holds; reads "stored row: <text>".
Error bad_stored_row(std::string text);
Error no_baseline_scenario();
Error schema_too_new(std::int64_t found, std::int64_t supported = SCHEMA_VERSION);

}  // namespace load_error

// The newer-schema text alone; the read-write opening reports it too.
std::string schema_too_new_text(std::int64_t found, std::int64_t supported);

}  // namespace tillora
