// What a command depends on beyond its arguments, handed to it by the caller
// of the dispatch: the database path and today's date.
//
// The shell and the server build it (the path resolved once, where the
// process starts; today read from the clock for each call), so no command
// reads the environment or the clock, and a test fixes "today" by building
// its own context.
#pragma once

#include "engine/months.h"

#include <ctime>
#include <expected>
#include <string>

namespace tillora {

struct CommandContext {
  // The database file, or the reason it could not be found ("app_data_dir: ...").
  std::expected<std::string, std::string> db_path;
  Date today;

  Month current_month() const { return first_of_month(today); }
};

// The local date of the system clock: the one place the clock is read.
Date local_today();

// The date in the system time zone (TZ) at an instant.
Date local_date_at(std::time_t instant);

// A context for one call: the given path and today from the clock.
CommandContext context_at(std::expected<std::string, std::string> db_path);

// A context for one call, the path resolved from the process environment
// (db_path()), for callers that have not resolved it themselves (tests, tools).
CommandContext process_context();

}  // namespace tillora
