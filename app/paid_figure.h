// What a ticked payment paid: the figure the bill's row of the month's
// checklist (month_checklist, as the `this_month` command builds it) shows,
// read on the tick's own connection inside its transaction.
#pragma once

#include "db-writer/completions.h"
#include "engine/months.h"

namespace tillora {

// The row's figure of `bill_id` in `month` (a stored "YYYY-MM-DD" text), the
// forecast starting at `current_month`; none when the month lists no such
// row, or the month is not a first of month (the checklist finds no tick
// there).
WriteResult<std::optional<double>> shown_payment(const sqlite::Connection& db, Month current_month,
                                                 std::int64_t bill_id, std::string_view month);

// shown_payment as a tick's completions::PaidFigure.
completions::PaidFigure shown_payment_at(const sqlite::Connection& db, Month current_month);

}  // namespace tillora
