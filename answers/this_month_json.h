// The JSON document of one month checklist: the `this_month` answer, written
// straight to text.
#pragma once

#include "engine/this_month.h"

#include <string>

namespace tillora {

// Money is rounded to cents once more and written as null when not finite,
// months as "YYYY-MM-01", absent values as null; object keys come out in
// ascending byte order, and the text is the one the value model would write
// (answers/json_text.h). Never fails.
std::string this_month_json_text(const ThisMonthView& view);

}  // namespace tillora
