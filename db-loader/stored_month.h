// The read side's month texts: a stored month or date is read with the date
// grammar of engine/months.h, and a failure becomes the loader's error.
#pragma once

#include <expected>
#include <string_view>

#include "errors/error.h"
#include "engine/months.h"

namespace tillora {

// A stored month or date text as the full date it names (the day is kept);
// a failure is a month_parse error carrying the failure text alone.
std::expected<Date, Error> parse_stored_month(std::string_view text);

}  // namespace tillora
