/*
 * Parses a stored month or date with parse_ymd and turns any failure into a month_parse load
 * error.
 */
#include "db-loader/stored_month.h"

#include "schema/load_error.h"

#include <string>

namespace tillora {

std::expected<Date, Error> parse_stored_month(std::string_view text) {
  auto d = parse_ymd(text);
  if (!d) return std::unexpected(load_error::month_parse(std::string(date_parse_failure_text(d.error()))));
  return *d;
}

}  // namespace tillora
