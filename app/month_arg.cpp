/*
 * Turns an optional month argument into "YYYY-MM-DD" text, using the current month when none is
 * given. A text that fails to parse becomes a bad_month refusal on the field month.
 */
#include "app/month_arg.h"

#include <fmt/format.h>

namespace tillora {

std::expected<std::string, Error> resolve_month_arg(const std::optional<std::string>& month,
                                                       Date current_month) {
  Date d = current_month;
  if (month) {
    auto parsed = parse_request_month(*month);
    if (!parsed)
      return std::unexpected(api_refusal(ErrorRule::bad_month, "month", fmt::format("bad month: {}", parsed.error())));
    d = *parsed;
  }
  return date_text(d);
}

}  // namespace tillora
