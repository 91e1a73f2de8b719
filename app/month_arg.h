// The month argument of a request, as the commands that take one read it.
#pragma once

#include "app/api_error.h"
#include "engine/months.h"

#include <expected>
#include <optional>
#include <string>

namespace tillora {

// A month argument as "YYYY-MM-DD": none gives `current_month`; a text goes
// through `parse_request_month` ("bad month: <reason>").
std::expected<std::string, Error> resolve_month_arg(const std::optional<std::string>& month,
                                                       Date current_month);

}  // namespace tillora
