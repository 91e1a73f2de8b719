// The JSON document of one month checklist: the `this_month` answer.
#pragma once

#include "engine/this_month.h"

#include <nlohmann/json.hpp>

namespace tillora {

// Money is rounded to cents once more and written as null when not finite,
// months as "YYYY-MM-01", absent values as null; object keys come out in
// ascending byte order. Never fails.
nlohmann::json this_month_to_json(const ThisMonthView& view);

}  // namespace tillora
