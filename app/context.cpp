/*
 * Builds each call's command context by pairing a database path with today's local date, read from
 * the clock once per context.
 */
#include "app/context.h"

#include "app/db_path.h"

#include <ctime>

namespace tillora {

Date local_today() { return local_date_at(std::time(nullptr)); }

Date local_date_at(std::time_t instant) {
  std::tm local{};
  localtime_r(&instant, &local);
  // tm_year counts from 1900 and tm_mon from zero, so both are shifted.
  return Date{std::chrono::year{local.tm_year + 1900}, std::chrono::month{unsigned(local.tm_mon + 1)},
              std::chrono::day{unsigned(local.tm_mday)}};
}

CommandContext context_at(std::expected<std::string, std::string> db_path) {
  return CommandContext{std::move(db_path), local_today()};
}

CommandContext process_context() { return context_at(db_path()); }

}  // namespace tillora
