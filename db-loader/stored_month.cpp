#include "db-loader/stored_month.h"

#include <string>

namespace tillora {

std::expected<Date, LoadError> parse_stored_month(std::string_view text) {
  auto d = parse_ymd(text);
  if (!d) return std::unexpected(LoadError::month_parse(std::string(date_parse_failure_text(d.error()))));
  return *d;
}

}  // namespace tillora
